#!/usr/bin/env bash
# Cross-builds the Linux arm64 edition into build-arm64/ on this x86-64 machine: the VST3 bundle
# (Olvar_artefacts/Release/VST3/Olvar.vst3, with Contents/aarch64-linux/Olvar.so), the LV2 bundle,
# the Standalone app, the tools and the tests, which CTest runs under qemu-user. Installs what is
# missing first (scripts/arm64/install-deps.sh) and the third-party libraries from Debian's
# sources (once, scripts/static-libraries.sh). Debian's arm64 build flags, as for build/: the
# arm64 Debian package ships these programs (scripts/configure-release.sh). Incremental after the
# first run.
# Usage: scripts/build-arm64.sh [cmake --build arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

# As in scripts/build.sh: no build puts its own time into the files.
export SOURCE_DATE_EPOCH=0

build_dir=${OLVAR_ARM64_BUILD_DIR:-build-arm64}

scripts/arm64/install-deps.sh

juce_dir=$(dpkg -L "juce-modules-source:$(dpkg --print-architecture)" | grep -E '/cmake/JUCE-[0-9.]+$' | head -n 1)
scripts/static-libraries.sh linux-arm64 "$build_dir/static-libraries"
scripts/configure-release.sh arm64 "$build_dir" \
    -DOLVAR_STATIC_LIBRARIES_PREFIX:PATH="$(realpath "$build_dir/static-libraries")" \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
    -DJUCE_DIR="$juce_dir" \
    -DOLVAR_LINUX_BUILD_DIR="$PWD/${OLVAR_BUILD_DIR:-build}" \
    -DOLVAR_BUILD_BENCHMARKS=OFF \
    -DOLVAR_VALIDATE_QUICK=ON > /dev/null

cmake --build "$build_dir" -j2 "$@"
