#!/usr/bin/env bash
# Builds the third-party libraries the Windows edition links (libjpeg-turbo, libpng, FLAC, Ogg,
# Vorbis, libebur128) as static MinGW-w64 libraries into PREFIX, from Debian's source packages, so
# the Windows build uses the same library versions and patches as the Linux one. zlib comes
# packaged.
# Idempotent: a library whose stamp matches is not touched, so a second run takes a moment.
# Usage: scripts/windows/build-dependencies.sh [PREFIX]   (default build-windows/deps)
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
prefix=${1:-$repo/build-windows/deps}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

toolchain=$repo/cmake/toolchains/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
sysroot=/usr/$triple

"$repo/scripts/install-deps.sh" \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    libz-mingw-w64-dev wine64 dpkg-dev nasm

work=$prefix/src
stamps=$prefix/stamps
logs=$work/logs
mkdir -p "$work" "$stamps" "$logs"

# A change to how the libraries are built (this script or the toolchain) rebuilds them all.
recipe=$(cat "$0" "$toolchain" | sha256sum | cut -d' ' -f1)

# --- Debian source packages, through a private apt configuration -----------------------------
# The system's apt configuration is left alone: deb-src entries for the archives it uses go into a
# private sources list, with private index and cache folders.
apt_dir=$work/apt
apt_options=(
    -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
    -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
)

# One-line deb-src entries for every archive in the system's sources (one-line and deb822 files).
system_deb_src_entries() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk '
            function flush(    options, i, j, n, m, u, s) {
                if (types ~ /(^|[ \t])deb([ \t]|$)/ && tolower(enabled) != "no" && uris != "") {
                    options = (signed ~ /^\//) ? " [signed-by=" signed "]" : ""
                    n = split(uris, u, " ")
                    m = split(suites, s, " ")
                    for (i = 1; i <= n; i++)
                        for (j = 1; j <= m; j++)
                            print "deb-src" options " " u[i] " " s[j] " " components
                }
                types = uris = suites = components = signed = enabled = ""
            }
            /^#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { next }
            {
                colon = index($0, ":")
                key = tolower(substr($0, 1, colon - 1))
                value = substr($0, colon + 1)
                gsub(/^[ \t]+|[ \t]+$/, "", value)
                if (key == "types") types = value
                else if (key == "uris") uris = value
                else if (key == "suites") suites = value
                else if (key == "components") components = value
                else if (key == "signed-by") signed = value
                else if (key == "enabled") enabled = value
            }
            END { flush() }
        ' "$file"
    done
}

source_indexes_ready=no
update_source_indexes() {
    [ "$source_indexes_ready" = yes ] && return
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    system_deb_src_entries | sort -u > "$apt_dir/sources.list"
    if [ ! -s "$apt_dir/sources.list" ]; then
        echo "No Debian archive found in /etc/apt to take source packages from" >&2
        exit 1
    fi
    if ! apt-get "${apt_options[@]}" update > "$logs/apt-update.log" 2>&1; then
        echo "Updating the private source package indexes failed:" >&2
        tail -n 20 "$logs/apt-update.log" >&2
        exit 1
    fi
    source_indexes_ready=yes
}

# Versions of a source package the indexes list, newest first.
source_versions() {
    local versions=() version i
    while read -r version; do
        i=${#versions[@]}
        versions+=("$version")
        while [ "$i" -gt 0 ] && dpkg --compare-versions "${versions[i - 1]}" lt "$version"; do
            versions[i]=${versions[i - 1]}
            i=$((i - 1))
        done
        versions[i]=$version
    done < <(apt-cache "${apt_options[@]}" showsrc --only-source "$1" |
                 sed -n 's/^Version: //p' | sort -u)
    printf '%s\n' "${versions[@]}"
}

# Downloads the newest version of source package $1 whose files the archive still has (a security
# update's files can be missing from a mirror) and unpacks it, with Debian's patches, into $2.
# Sets source_version.
fetch_source() {
    local package=$1 destination=$2 log=$3 downloads=$work/downloads/$1 version versions
    update_source_indexes
    mkdir -p "$downloads"
    versions=$(source_versions "$package")
    for version in $versions; do
        echo "Downloading $package=$version" >> "$log"
        if (cd "$downloads" && apt-get "${apt_options[@]}" source --download-only --only-source \
                "$package=$version") >> "$log" 2>&1; then
            source_version=$version
            rm -rf "$destination"
            mkdir -p "$(dirname "$destination")"
            dpkg-source --extract "$downloads/${package}_${version#*:}.dsc" "$destination" \
                >> "$log" 2>&1
            return
        fi
    done
    # Some versions lack only Debian's packaging files; their upstream tarball is still good.
    for version in $versions; do
        if extract_upstream_tarball "$downloads/${package}_${version#*:}.dsc" "$destination" \
                >> "$log" 2>&1; then
            source_version="$version (upstream tarball only: its Debian files are missing)"
            return
        fi
    done
    echo "No version of the source package $package could be downloaded" >> "$log"
    return 1
}

# Unpacks the upstream tarball that the downloaded .dsc $1 names into $2, once its checksum matches
# the .dsc's (which apt checked against the signed index).
extract_upstream_tarball() {
    local dsc=$1 destination=$2 checksum tarball
    [ -f "$dsc" ] || return 1
    read -r checksum tarball < <(awk '
        /^Checksums-Sha256:/ { listed = 1; next }
        /^[^ ]/ { listed = 0 }
        listed && $3 ~ /\.orig\.tar\./ { print $1, $3 }' "$dsc")
    [ -n "${tarball:-}" ] && [ -f "$(dirname "$dsc")/$tarball" ] || return 1
    (cd "$(dirname "$dsc")" && echo "$checksum  $tarball" | sha256sum --check --quiet) || return 1
    rm -rf "$destination"
    mkdir -p "$destination"
    echo "Unpacking $tarball alone"
    tar -xf "$(dirname "$dsc")/$tarball" -C "$destination" --strip-components=1
}

# --- Building ----------------------------------------------------------------------------------

# Configures, builds and installs the CMake project in $1 with the MinGW toolchain into the staging
# folder $2; further arguments are the library's own options. Steps are chained with && because
# this runs as an if condition, where set -e does not stop at a failure.
cmake_build() {
    local source=$1 stage=$2 build=$1-build
    shift 2
    rm -rf "$build"
    cmake -S "$source" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DOLVAR_WINDOWS_DEPS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF \
        "$@" &&
        cmake --build "$build" -j2 &&
        DESTDIR=$stage cmake --install "$build"
}

build_libogg() {
    cmake_build "$@" -DINSTALL_DOCS=OFF
}

build_libvorbis() {
    cmake_build "$@"
}

# Without the stack protector, which needs libssp on MinGW, as the other libraries here are built.
# A static libFLAC's users must say so with FLAC__NO_DLL, or its header declares dllimport.
build_flac() {
    cmake_build "$@" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON \
        -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF &&
        sed -i 's/^Cflags:.*/& -DFLAC__NO_DLL/' "$2$prefix/lib/pkgconfig/flac.pc"
}

# With jpegint.h, as Debian's package installs it: JUCE's JPEG reader asks for JPEG_INTERNALS.
build_libjpeg_turbo() {
    cmake_build "$@" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF &&
        cp "$1/jpegint.h" "$2$prefix/include/"
}

# The static zlib, so that users of libpng's CMake package do not import zlib1.dll.
build_libpng1_6() {
    cmake_build "$@" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
        -DZLIB_INCLUDE_DIR="$sysroot/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
}

build_libebur128() {
    cmake_build "$@"
}

is_built() {
    [ -f "$stamps/$1" ] && [ "$(sed -n 2p "$stamps/$1")" = "$recipe" ]
}

# Builds source package $1 (shown as $2) with build_<package> unless its stamp says it is done. Only
# headers, libraries and their pkg-config and CMake files go into the prefix; programs, manuals
# and documents stay in the staging folder.
build_library() {
    local package=$1 name=$2 stamp=$stamps/$1 log=$logs/$1.log started=$SECONDS
    if is_built "$package"; then
        echo "$name $(sed -n 1p "$stamp"): up to date"
        return
    fi
    rm -f "$stamp"
    : > "$log"
    local source=$work/$package/source stage=$work/$package/stage
    rm -rf "$stage"
    if ! fetch_source "$package" "$source" "$log" ||
            ! "build_${package//[.-]/_}" "$source" "$stage" >> "$log" 2>&1; then
        echo "$name: FAILED (log: $log)" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
    mkdir -p "$prefix/include" "$prefix/lib"
    cp -a "$stage$prefix/include/." "$prefix/include/"
    cp -a "$stage$prefix/lib/." "$prefix/lib/"
    printf '%s\n%s\n' "$source_version" "$recipe" > "$stamp"
    echo "$name $source_version: built ($((SECONDS - started)) s)"
}

# zlib is Debian's MinGW package. Its static library is copied beside the others because a search
# of the sysroot finds zlib1.dll's import library first; libpng's pkg-config file requires it by
# name. The header stays in the sysroot, which the compiler searches anyway.
install_zlib() {
    local version
    version=$(sed -n 's/^Version: //p' "$sysroot/lib/pkgconfig/zlib.pc")
    mkdir -p "$prefix/lib/pkgconfig"
    cp -p "$sysroot/lib/libz.a" "$prefix/lib/libz.a"
    cat > "$prefix/lib/pkgconfig/zlib.pc" <<EOF
libdir=$prefix/lib

Name: zlib
Description: zlib compression library (static, from Debian's libz-mingw-w64-dev)
Version: $version
Libs: -L\${libdir} -lz
Cflags:
EOF
    echo "zlib $version: packaged (libz-mingw-w64-dev)"
}

# One build at a time per prefix.
exec 9> "$prefix/.lock"
flock 9

install_zlib
# The indexes are brought up to date once, before the lanes below share them.
for package in libogg libvorbis flac libjpeg-turbo libpng1.6 libebur128; do
    is_built "$package" || { update_source_indexes; break; }
done
# Two lanes side by side, as each library's configure step keeps one core busy: the Ogg codecs
# in order (Vorbis and FLAC build against Ogg), and the others.
build_library libogg libogg && build_library libvorbis libvorbis && build_library flac flac &
ogg_lane=$!
build_library libjpeg-turbo libjpeg-turbo
build_library libpng1.6 libpng
build_library libebur128 libebur128
wait "$ogg_lane"

