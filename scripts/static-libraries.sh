#!/usr/bin/env bash
# Builds the third-party libraries the shipped binaries link, as static libraries into PREFIX, from
# Debian's source packages, so every edition uses the same library versions and patches as
# Debian's own packages:
#   windows        MinGW-w64: libjpeg-turbo, libpng, FLAC, Ogg, Vorbis, libebur128 (zlib comes
#                  packaged), for build-windows/
#   linux-amd64,   the same and zlib, FreeType, Expat and fontconfig, position-independent with
#   linux-arm64    Debian's build flags, so the Linux plug-ins and programs need none of them on
#                  the user's system (Debian's own .a files are not position-independent)
# Idempotent: a library whose stamp matches is not touched, so a second run takes a moment.
# Usage: scripts/static-libraries.sh PLATFORM PREFIX
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
platform=${1:?usage: static-libraries.sh windows|linux-amd64|linux-arm64 PREFIX}
prefix=${2:?usage: static-libraries.sh PLATFORM PREFIX}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

case $platform in
    windows)
        toolchain=$repo/cmake/toolchains/mingw-w64-x86_64.cmake
        triple=x86_64-w64-mingw32
        "$repo/scripts/install-deps.sh" \
            g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
            libz-mingw-w64-dev wine64 dpkg-dev nasm
        ;;
    linux-amd64 | linux-arm64)
        arch=${platform#linux-}
        triple=$(dpkg-architecture -a "$arch" -q DEB_HOST_MULTIARCH 2> /dev/null)
        toolchain=
        if [ "$arch" != "$(dpkg --print-architecture)" ]; then
            toolchain=$repo/cmake/toolchains/$triple.cmake
        fi
        "$repo/scripts/install-deps.sh" dpkg-dev nasm gperf pkg-config
        # Debian's flags for the architecture, as scripts/configure-release.sh gives the rest of
        # the build, and position-independent code for the plug-ins (shared objects).
        for flags in CFLAGS CXXFLAGS LDFLAGS; do
            export "$flags=$(DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all \
                DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --get "$flags")"
        done
        export CFLAGS="$CFLAGS $(DEB_HOST_ARCH=$arch dpkg-buildflags --get CPPFLAGS | sed 's/-Wdate-time//') -fPIC"
        export CXXFLAGS="$CXXFLAGS -fPIC"
        ;;
    *)
        echo "static-libraries.sh: unknown platform $platform (windows, linux-amd64 or linux-arm64)" >&2
        exit 2
        ;;
esac

work=$prefix/src
stamps=$prefix/stamps
logs=$work/logs
mkdir -p "$work" "$stamps" "$logs"

# A change to how the libraries are built (this script or the toolchain) rebuilds them all.
recipe=$(cat "$0" ${toolchain:+"$toolchain"} | sha256sum | cut -d' ' -f1)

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

# Configures, builds and installs the CMake project in $1 with the platform's toolchain into the
# staging folder $2; further arguments are the library's own options. Steps are chained with &&
# because this runs as an if condition, where set -e does not stop at a failure.
cmake_build() {
    local source=$1 stage=$2 build=$1-build
    shift 2
    rm -rf "$build"
    cmake -S "$source" -B "$build" -G Ninja \
        ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} \
        -DOLVAR_WINDOWS_DEPS_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DBUILD_SHARED_LIBS=OFF \
        "$@" &&
        cmake --build "$build" -j2 &&
        DESTDIR=$stage cmake --install "$build"
}

# Configures (with the libraries here only), builds and installs an Autotools project.
autotools_build() {
    local source=$1 stage=$2
    shift 2
    (cd "$source" &&
        PKG_CONFIG="pkg-config --static" PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH='' \
            ./configure --host="$triple" --prefix="$prefix" --libdir="$prefix/lib" \
            --disable-shared --enable-static --with-pic "$@" &&
        make -j2 &&
        make install DESTDIR="$stage")
}

# The headers and static library of the zlib here.
zlib_options() {
    echo "-DZLIB_INCLUDE_DIR=${zlib_include:-$prefix/include}" "-DZLIB_LIBRARY=$prefix/lib/libz.a"
}

build_zlib() {
    (cd "$1" && CHOST=$triple ./configure --static --prefix="$prefix" --libdir="$prefix/lib" &&
        make -j2 libz.a && make install DESTDIR="$2")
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
# Its library folder is named in full: it would choose lib64 itself.
build_libjpeg_turbo() {
    cmake_build "$@" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
        -DCMAKE_INSTALL_LIBDIR="$prefix/lib" &&
        cp "$1/jpegint.h" "$2$prefix/include/"
}

# The static zlib, so that users of libpng's CMake package do not import zlib1.dll.
build_libpng1_6() {
    cmake_build "$@" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
        $(zlib_options)
}

build_libebur128() {
    cmake_build "$@"
}

# The fonts users have are TrueType and OpenType, some compressed: FreeType without the
# libraries for colour bitmaps, WOFF2 and hinting by HarfBuzz, which the editor's text never needs.
build_freetype() {
    cmake_build "$@" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON $(zlib_options)
}

# The library is in the folder expat/; its hash salt from getrandom(), which glibc 2.25 has,
# rather than arc4random (glibc 2.36). Debian's security patches test XML_DTD == 1, as Debian's
# Autotools build defines it; CMake's template defines it empty, so it is made 1 there too.
build_expat() {
    sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$1/expat/expat_config.h.cmake" &&
        cmake_build "$1/expat" "$2" -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
        -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=ON -DEXPAT_SHARED_LIBS=OFF \
        -DHAVE_ARC4RANDOM=0 -DHAVE_ARC4RANDOM_BUF=0
}

# The system's own configuration and cache (/etc/fonts, /var/cache/fontconfig), as every
# distribution's fontconfig has them; no cache is built here.
build_fontconfig() {
    autotools_build "$@" --sysconfdir=/etc --localstatedir=/var \
        --with-default-fonts=/usr/share/fonts --with-cache-dir=/var/cache/fontconfig \
        --disable-docs --disable-nls --disable-cache-build \
        ac_cv_func_arc4random=no ac_cv_func_arc4random_buf=no
}

is_built() {
    [ -f "$stamps/$1" ] && [ "$(sed -n 2p "$stamps/$1")" = "$recipe" ]
}

# Builds source package $1 with build_<package> unless its stamp says it is done. Only
# headers, libraries and their pkg-config and CMake files go into the prefix; programs, manuals
# and documents stay in the staging folder.
build_library() {
    local package=$1 stamp=$stamps/$1 log=$logs/$1.log started=$SECONDS
    if is_built "$package"; then
        echo "$package $(sed -n 1p "$stamp"): up to date"
        return
    fi
    rm -f "$stamp"
    : > "$log"
    local source=$work/$package/source stage=$work/$package/stage
    rm -rf "$stage"
    if ! fetch_source "$package" "$source" "$log" ||
            ! "build_${package//[.-]/_}" "$source" "$stage" >> "$log" 2>&1; then
        echo "$package: FAILED (log: $log)" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
    mkdir -p "$prefix/include" "$prefix/lib" &&
        cp -a "$stage$prefix/include/." "$prefix/include/" &&
        cp -a "$stage$prefix/lib/." "$prefix/lib/" || exit 1
    printf '%s\n%s\n' "$source_version" "$recipe" > "$stamp"
    echo "$package $source_version: built ($((SECONDS - started)) s)"
}

# zlib for Windows is Debian's MinGW package. Its static library is copied beside the others
# because a search of the sysroot finds zlib1.dll's import library first; libpng's pkg-config file
# requires it by name. The header stays in the sysroot, which the compiler searches anyway.
install_mingw_zlib() {
    local sysroot=/usr/$triple version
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

# Two lanes side by side, as each library's configure step keeps one core busy: the Ogg codecs
# in order (Vorbis and FLAC build against Ogg), and the others (libpng and FreeType against
# zlib, fontconfig against FreeType and Expat).
if [ "$platform" = windows ]; then
    zlib_include=/usr/$triple/include
    install_mingw_zlib
    codecs=(libogg libvorbis flac)
    others=(libjpeg-turbo libpng1.6 libebur128)
else
    codecs=(libogg libvorbis flac libebur128)
    others=(zlib libpng1.6 libjpeg-turbo expat freetype fontconfig)
fi
# The indexes are brought up to date once, before the lanes share them.
for package in "${codecs[@]}" "${others[@]}"; do
    is_built "$package" || { update_source_indexes; break; }
done
build_lane() {
    local package
    for package in "$@"; do
        build_library "$package" || return
    done
}
build_lane "${codecs[@]}" &
codecs_lane=$!
build_lane "${others[@]}"
wait "$codecs_lane"
