#!/usr/bin/env bash
# Builds the release files into dist/, VERSION being the CMake project version:
#   olvar_VERSION-1_amd64.deb               the Debian package (debian/, dpkg-buildpackage -b)
#   olvar_VERSION-1_arm64.deb               the same for Linux arm64, cross-built (dpkg-buildpackage -a arm64)
#   Olvar-VERSION-windows-x64-setup.exe     the Windows installer (packaging/windows/, makensis)
#   Olvar-VERSION-windows-x64.zip           the same Windows files, to copy by hand
#   olvar-VERSION-linux-x86_64.tar.xz       the Linux programs and plug-ins to install without a
#                                           package manager (packaging/linux/, install.sh)
#   olvar-VERSION-linux-aarch64.tar.xz      the same for Linux arm64
#   olvar_VERSION.orig.tar.gz               the source all of them were built from
#   SHA256SUMS                              over all of them
# It installs what is missing and packages the programs of the folders scripts/test.sh tests,
# building what they lack: build/ and build-arm64/ (built with Debian's flags) for the Debian
# packages (which dpkg-buildpackage makes from the source archive in build-package/) and the Linux
# tarballs, and build-windows/ for the Windows files. The files are reproducible: their dates are
# the last commit's (SOURCE_DATE_EPOCH) and nothing else of the moment or the folder goes in.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh debhelper help2man nsis zip xz-utils

version=$(scripts/version.sh)
dist=$(realpath -m "${OLVAR_DIST_DIR:-dist}")
work=$(realpath -m "${OLVAR_PACKAGE_BUILD_DIR:-build-package}")
windows_build=$(realpath -m "${OLVAR_WINDOWS_BUILD_DIR:-build-windows}")
native_build=$(realpath -m "${OLVAR_BUILD_DIR:-build}")
arm64_build=$(realpath -m "${OLVAR_ARM64_BUILD_DIR:-build-arm64}")

# The source is the checkout's tracked files: the last commit, or, with uncommitted changes, a
# commit of them that git makes without touching the checkout (such files are not a release).
if [ -e .git ]; then
    source_commit=$(git stash create)
    if [ -n "$source_commit" ]; then
        echo "package.sh: the checkout has uncommitted changes; they are built in, so these files are not a release" >&2
    fi
    source_commit=${source_commit:-HEAD}
    epoch=$(git log -1 --format=%ct HEAD)
else
    # An unpacked source archive: its files carry the commit's time.
    epoch=$(stat -c %Y CMakeLists.txt)
fi
export SOURCE_DATE_EPOCH=$epoch TZ=UTC LC_ALL=C.UTF-8

timed() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "== package $name: $((SECONDS - start)) s"
}

# --- The source archive --------------------------------------------------------------------------
source_archive=olvar_$version.orig.tar.gz

make_source_archive() {
    if [ -n "${source_commit:-}" ]; then
        git archive --format=tar --prefix="olvar-$version/" "$source_commit"
    else
        find . -path ./.git -prune -o -path './build*' -prune -o -path ./dist -prune -o -print0 |
            LC_ALL=C sort -z |
            tar --null --no-recursion --files-from=- --transform="s,^\.,olvar-$version," \
                --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu -cf -
    fi | gzip -9n > "$work/$source_archive"
}

# --- The Debian packages -------------------------------------------------------------------------
native_arch=$(dpkg --print-architecture)
debian_package() {
    echo "olvar_$version-1_$1.deb"
}

# debian/changelog is written here, from the version and the commit's date: the version stays in
# one place and the package's dates are the commit's.
write_debian_changelog() {
    local maintainer
    maintainer=$(sed -n 's/^Maintainer: //p' debian/control)
    cat > "$1/debian/changelog" <<EOF
olvar ($version-1) bookworm; urgency=medium

  * Olvar $version.

 -- $maintainer  $(date -u -R -d "@$epoch")
EOF
}

# The programs are installed from a build folder (debian/rules, OLVAR_BUILT_TREE), the one the
# test suite runs. For another architecture, Debian's cross conventions apply (its libraries of
# that architecture, the cross build profile); help2man runs the programs through qemu.
# The manual too: what the packages carry is built here, whatever a folder holds already.
shipped_targets=(Olvar_VST3 Olvar_LV2 Olvar_Standalone olvar-render olvar_manual)

build_debian_package() {
    local arch=$1 built_tree=$2 folder=$work/debian-$1
    local tree=$folder/olvar-$version cross=()
    if [ "$arch" != "$native_arch" ]; then
        cross=(-a "$arch" -Pcross,nocheck)
    fi
    rm -rf "$folder"
    mkdir -p "$folder"
    tar -xzf "$work/$source_archive" -C "$folder"
    write_debian_changelog "$tree"
    (cd "$tree" && dpkg-checkbuilddeps "${cross[@]}" &&
        OLVAR_BUILT_TREE=$built_tree DEB_BUILD_OPTIONS="parallel=2 ${DEB_BUILD_OPTIONS:-}" \
            dpkg-buildpackage -b -us -uc "${cross[@]}") \
        > "$folder/build.log" 2>&1 || {
        tail -n 60 "$folder/build.log" >&2
        echo "package.sh: the Debian package for $arch failed (log: $folder/build.log)" >&2
        exit 1
    }
    cp "$folder/$(debian_package "$arch")" "$work/"
}

# --- The libraries' licences ---------------------------------------------------------------------
# Debian's copyright file of a source package, from one of its installed binary packages: the
# licences of what the Windows and Linux editions link in, built from the same Debian sources.
copyright_of_source() {
    local package
    for package in $(dpkg-query -W -f='${db:Status-Abbrev}|${source:Package}|${Package}\n' |
                         awk -F'|' -v source="$1" '$1 ~ /^ii/ && $2 == source { print $3 }'); do
        if [ -f "/usr/share/doc/$package/copyright" ]; then
            echo "/usr/share/doc/$package/copyright"
            return
        fi
    done
    echo "package.sh: no installed package of the Debian source $1 to take its licence from" >&2
    exit 1
}

# Each library built into or linked by the programs and plug-ins: its licence file's name, and
# the Debian source package the licence comes from in the Windows and the Linux edition ("-":
# not in that edition).
library_licenses=(
    # name              windows           linux
    "JUCE               juce              juce"
    "libpng             libpng1.6         libpng1.6"
    "libjpeg-turbo      libjpeg-turbo     libjpeg-turbo"
    "zlib               libz-mingw-w64    zlib"
    "FreeType           -                 freetype"
    "Fontconfig         -                 fontconfig"
    "Expat              -                 expat"
    "FLAC               flac              flac"
    "Ogg                libogg            libogg"
    "Vorbis             libvorbis         libvorbis"
    "libebur128         libebur128        libebur128"
    "MinGW-w64-runtime  mingw-w64         -"
    "GCC-runtime        gcc-mingw-w64     gcc-12"
)

# Writes an edition's (windows or linux) licence files into FOLDER as NAME.txt, each through
# FILTER.
# Usage: stage_licenses EDITION FOLDER FILTER
stage_licenses() {
    local edition=$1 folder=$2 filter=$3 entry name windows linux source file
    for entry in "${library_licenses[@]}"; do
        read -r name windows linux <<< "$entry"
        case $edition in
            windows) source=$windows ;;
            linux) source=$linux ;;
        esac
        [ "$source" != - ] || continue
        file=$(copyright_of_source "$source")
        "$filter" < "$file" > "$folder/$name.txt"
    done
}

# --- The Windows files ---------------------------------------------------------------------------
windows_name=Olvar-$version-windows-x64

windows_text() {
    sed 's/\r*$/\r/'
}

stage_windows_files() {
    local stage=$work/windows/$windows_name artefacts=$windows_build/Olvar_artefacts/Release
    rm -rf "$work/windows"
    mkdir -p "$stage/VST3" "$stage/licenses"
    cp -r "$artefacts/VST3/Olvar.vst3" "$stage/VST3/"
    cp "$artefacts/Standalone/Olvar.exe" "$windows_build/tools/olvar-render.exe" "$windows_build/docs/olvar-manual.html" "$stage/"
    sed "s/@VERSION@/$version/g" packaging/windows/README.txt | windows_text > "$stage/README.txt"
    # The licence page shows this file: which version applies first, then the licence itself.
    {
        echo "Olvar is free software: you can redistribute it and/or modify it under the terms of the"
        echo "GNU General Public License as published by the Free Software Foundation, either version 3"
        echo "of the License, or (at your option) any later version. It contains JUCE and the VST3 SDK,"
        echo "used under version 3 of the same licence; the licences of the other libraries built into"
        echo "it are in the folder licenses."
        echo
        cat LICENSE
    } | windows_text > "$stage/LICENSE.txt"
    stage_licenses windows "$stage/licenses" windows_text

    find "$stage" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
    find "$stage" -exec touch -h -d "@$epoch" {} +
}

make_windows_zip() {
    rm -f "$work/$windows_name.zip"
    (cd "$work/windows" && find "$windows_name" -type f | LC_ALL=C sort |
        zip -q -X -D -9 "$work/$windows_name.zip" -@)
}

make_windows_installer() {
    makensis -V2 -DVERSION="$version" -DSTAGE="$work/windows/$windows_name" \
        -DOUTFILE="$work/$windows_name-setup.exe" packaging/windows/Olvar.nsi
}

# --- The Linux tarballs --------------------------------------------------------------------------
# A build folder's programs and plug-ins as its Debian package ships them (the same install rules,
# stripped as dh_strip strips), with their manual pages, the licences and install.sh, in one
# folder named as the tarball. The architecture is named as uname -m names it.
linux_cpu() {
    dpkg-architecture -a "$1" -qDEB_HOST_GNU_CPU 2> /dev/null
}

linux_name() {
    echo "olvar-$version-linux-$(linux_cpu "$1")"
}

stage_linux_files() {
    local arch=$1 built_tree=$2 cpu name folder stage installed strip entry left=()
    cpu=$(linux_cpu "$arch")
    name=$(linux_name "$arch")
    folder=$work/linux-$cpu
    stage=$folder/$name
    installed=$folder/installed
    strip=$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2> /dev/null)-strip
    rm -rf "$folder"
    mkdir -p "$stage/licenses"

    # Every file the install rules install has a place in the folder: one they add stops here
    # until it has one.
    DESTDIR=$installed cmake --install "$built_tree" --prefix /usr > /dev/null
    for entry in lib/vst3/Olvar.vst3:Olvar.vst3 lib/lv2/Olvar.lv2:Olvar.lv2 bin/olvar:olvar \
                 bin/olvar-render:olvar-render share/applications/olvar.desktop:olvar.desktop \
                 share/icons/hicolor/256x256/apps/olvar.png:olvar.png \
                 share/doc/olvar/olvar-manual.html:olvar-manual.html; do
        mv "$installed/usr/${entry%%:*}" "$stage/${entry#*:}"
    done
    mapfile -t left < <(find "$installed" ! -type d)
    if [ ${#left[@]} -gt 0 ]; then
        echo "package.sh: the Linux tarball has no place for ${left[*]#"$installed"}" >&2
        exit 1
    fi
    rm -rf "$installed"
    # The bundle holds this architecture's binary alone.
    find "$stage/Olvar.vst3/Contents" -mindepth 1 -maxdepth 1 \( -name '*-linux' -o -name '*-win' \) \
        ! -name "$cpu-linux" -exec rm -rf {} +
    "$strip" --remove-section=.comment --remove-section=.note "$stage/olvar" "$stage/olvar-render"
    "$strip" --remove-section=.comment --remove-section=.note --strip-unneeded \
        "$stage/Olvar.vst3/Contents/$cpu-linux/Olvar.so" "$stage/Olvar.lv2/Olvar.so" "$stage/Olvar.lv2/OlvarUI.so"

    scripts/man-pages.sh "$stage" "$stage"
    cp LICENSE "$stage/"
    stage_licenses linux "$stage/licenses" cat
    sed "s/@VERSION@/$version/g; s/@ARCH@/$cpu/g" packaging/linux/README.txt > "$stage/README.txt"
    sed "s/@VERSION@/$version/g; s/@ARCH@/$cpu/g" packaging/linux/install.sh > "$stage/install.sh"

    find "$stage" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
    chmod 755 "$stage/olvar" "$stage/olvar-render" "$stage/install.sh"
}

make_linux_tarball() {
    local cpu name
    cpu=$(linux_cpu "$1")
    name=$(linux_name "$1")
    stage_linux_files "$@"
    (cd "$work/linux-$cpu" &&
        tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu -cf - "$name") |
        xz -9 -T1 > "$work/$name.tar.xz"
}

# --- All of it -----------------------------------------------------------------------------------
mkdir -p "$work"
timed "source archive" make_source_archive
build_quietly() {
    local log=$1
    shift
    "$@" > "$log" 2>&1 || {
        tail -n 40 "$log" >&2
        exit 1
    }
}

timed "$native_arch build" build_quietly "$work/$native_arch-build.log" \
    scripts/build.sh --target "${shipped_targets[@]}"
timed "debian $native_arch" build_debian_package "$native_arch" "$native_build"
timed "linux $native_arch tarball" make_linux_tarball "$native_arch" "$native_build"
timed "arm64 build" build_quietly "$work/arm64-build.log" \
    scripts/build-arm64.sh --target "${shipped_targets[@]}"
scripts/arm64/enable-binfmt.sh
timed "debian arm64" build_debian_package arm64 "$arm64_build"
timed "linux arm64 tarball" make_linux_tarball arm64 "$arm64_build"
timed "windows build" build_quietly "$work/windows-build.log" \
    scripts/build-windows.sh --target Olvar_VST3 Olvar_Standalone olvar-render olvar_manual
timed "windows files" stage_windows_files
timed "windows zip" make_windows_zip
timed "windows installer" make_windows_installer

files=("$source_archive" "$(debian_package "$native_arch")" "$(debian_package arm64)" "$windows_name-setup.exe"
       "$windows_name.zip" "$(linux_name "$native_arch").tar.xz" "$(linux_name arm64).tar.xz")
rm -rf "$dist"
mkdir -p "$dist"
for file in "${files[@]}"; do
    cp "$work/$file" "$dist/"
done
(cd "$dist" && sha256sum "${files[@]}" > SHA256SUMS)

echo "Release files in $dist:"
(cd "$dist" && ls -l --time-style=+ "${files[@]}" SHA256SUMS | awk '{ printf "  %-42s %10d bytes\n", $NF, $5 }')
