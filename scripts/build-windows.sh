#!/usr/bin/env bash
# Cross-builds the Windows x64 edition into build-windows/ with MinGW-w64: the VST3 bundle
# (build-windows/Olvar_artefacts/Release/VST3/Olvar.vst3), the Standalone app
# (.../Standalone/Olvar.exe), the tools (build-windows/tools/olvar-render.exe, olvar-info.exe,
# build-windows/validation/olvar-validate.exe) and the tests, which CTest runs under Wine.
# Installs what is missing first, and builds the third-party libraries for Windows from Debian's
# source packages (once). Incremental after the first run.
# Usage: scripts/build-windows.sh [cmake --build arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

# JUCE compiles __DATE__ and __TIME__ into every program; GCC takes them from SOURCE_DATE_EPOCH.
# One fixed moment, so that no build, fresh or incremental, puts its own time into the files.
export SOURCE_DATE_EPOCH=0

build_dir=${OLVAR_WINDOWS_BUILD_DIR:-build-windows}
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)

scripts/static-libraries.sh windows "$build_dir/deps"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    # Debian's JUCE package: its CMake files and Linux helper programs serve the cross build.
    juce_dir=$(dpkg -L juce-modules-source | grep -E '/cmake/JUCE-[0-9.]+$' | head -n 1)
    cmake -S . -B "$build_dir" -G "${CMAKE_GENERATOR:-Ninja}" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
        -DOLVAR_WINDOWS_DEPS_PREFIX="$build_dir/deps" \
        -DJUCE_DIR="$juce_dir" \
        -DOLVAR_LINUX_BUILD_DIR="$PWD/${OLVAR_BUILD_DIR:-build}" \
        -DOLVAR_BUILD_BENCHMARKS=OFF > /dev/null
fi

cmake --build "$build_dir" -j2 "$@"
