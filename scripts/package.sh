#!/usr/bin/env bash
# Builds the release files into dist/, VERSION being the CMake project version:
#   olvar_VERSION-1_amd64.deb               the Debian package (debian/, dpkg-buildpackage -b)
#   olvar_VERSION-1_arm64.deb               the same for Linux arm64, cross-built (dpkg-buildpackage -a arm64)
#   Olvar-VERSION-windows-x64-setup.exe     the Windows installer (packaging/windows/, makensis)
#   Olvar-VERSION-windows-x64.zip           the same Windows files, to copy by hand
#   olvar_VERSION.orig.tar.gz               the source all of them were built from
#   SHA256SUMS                              over the five
# It installs what is missing and packages the programs of the folders scripts/test.sh tests,
# building what they lack: build/ and build-arm64/ (built with Debian's flags) for the Debian
# packages, which dpkg-buildpackage makes from the source archive in build-package/, and
# build-windows/ for the Windows files. The files are reproducible: their dates are the last
# commit's (SOURCE_DATE_EPOCH) and nothing else of the moment or the folder goes in.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh debhelper help2man nsis zip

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

# --- The Windows files ---------------------------------------------------------------------------
windows_name=Olvar-$version-windows-x64

# Debian's copyright file of a source package, from one of its installed binary packages: the
# licences of what the Windows edition links in, built from the same Debian sources.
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

    # The licence files' names, and the Debian source packages they come from.
    local name file
    local -A sources=(
        [JUCE]=juce [libpng]=libpng1.6 [libjpeg-turbo]=libjpeg-turbo [FLAC]=flac [Ogg]=libogg
        [Vorbis]=libvorbis [libebur128]=libebur128 [zlib]=libz-mingw-w64
        [MinGW-w64-runtime]=mingw-w64 [GCC-runtime]=gcc-mingw-w64
    )
    for name in "${!sources[@]}"; do
        file=$(copyright_of_source "${sources[$name]}")
        windows_text < "$file" > "$stage/licenses/$name.txt"
    done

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
timed "arm64 build" build_quietly "$work/arm64-build.log" \
    scripts/build-arm64.sh --target "${shipped_targets[@]}"
scripts/arm64/enable-binfmt.sh
timed "debian arm64" build_debian_package arm64 "$arm64_build"
timed "windows build" build_quietly "$work/windows-build.log" \
    scripts/build-windows.sh --target Olvar_VST3 Olvar_Standalone olvar-render olvar_manual
timed "windows files" stage_windows_files
timed "windows zip" make_windows_zip
timed "windows installer" make_windows_installer

files=("$source_archive" "$(debian_package "$native_arch")" "$(debian_package arm64)" "$windows_name-setup.exe"
       "$windows_name.zip")
rm -rf "$dist"
mkdir -p "$dist"
for file in "${files[@]}"; do
    cp "$work/$file" "$dist/"
done
(cd "$dist" && sha256sum "${files[@]}" > SHA256SUMS)

echo "Release files in $dist:"
(cd "$dist" && ls -l --time-style=+ "${files[@]}" SHA256SUMS | awk '{ printf "  %-42s %10d bytes\n", $NF, $5 }')
