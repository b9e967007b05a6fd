#!/usr/bin/env bash
# Configures a Release build folder with Debian's build flags for an architecture (hardening, and
# the checkout's path mapped out of the files), so that the programs the test suite runs are the
# very ones the Debian package ships: debian/rules installs them from the folder. Three of
# Debian's flags are left out: -g (the package strips the symbols), -O2 (Release optimises with
# -O3, the build the benchmarks measure) and -Wdate-time (JUCE compiles __DATE__ into every
# program: builds from the folder export SOURCE_DATE_EPOCH instead). A folder configured with
# other flags or settings is configured again, afresh.
# Usage: scripts/configure-release.sh ARCH BUILD_DIR [cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

arch=$1 build_dir=$2
shift 2

debian_flags() {
    DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all \
        DEB_CFLAGS_MAINT_STRIP="-g -O2" DEB_CXXFLAGS_MAINT_STRIP="-g -O2" \
        DEB_CPPFLAGS_MAINT_STRIP=-Wdate-time dpkg-buildflags --get "$1"
}

# CMake takes no preprocessor flags of its own: they go with the compiler's, as debhelper does.
settings=(
    "CMAKE_C_FLAGS:STRING=$(debian_flags CFLAGS) $(debian_flags CPPFLAGS)"
    "CMAKE_CXX_FLAGS:STRING=$(debian_flags CXXFLAGS) $(debian_flags CPPFLAGS)"
)
for kind in EXE SHARED MODULE; do
    settings+=("CMAKE_${kind}_LINKER_FLAGS:STRING=$(debian_flags LDFLAGS)")
done
# And the typed settings given (NAME:TYPE=VALUE), as the cache records them.
for argument in "$@"; do
    if [[ $argument =~ ^-D[A-Za-z0-9_]+:[A-Z]+= ]]; then
        settings+=("${argument#-D}")
    fi
done

# Ninja keeps both cores busy to the end of a build, where make waits between targets (a folder
# keeps the generator it was first configured with).
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}

cache=$build_dir/CMakeCache.txt
for setting in "${settings[@]}"; do
    if [ ! -f "$cache" ] || ! grep -qxF -- "$setting" "$cache"; then
        # Afresh: what was found for other settings (libraries, flags) must not stay in the cache.
        cmake --fresh -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "${settings[@]/#/-D}" "$@"
        exit
    fi
done
