#!/usr/bin/env bash
# Cross-builds the Linux arm64 edition into build-arm64/ on this x86-64 machine: the VST3 bundle
# (Olvar_artefacts/Release/VST3/Olvar.vst3, with Contents/aarch64-linux/Olvar.so), the LV2 bundle,
# the Standalone app, the tools and the tests, which CTest runs under qemu-user. Installs what is
# missing first (scripts/arm64/install-deps.sh). Incremental after the first run.
# Usage: scripts/build-arm64.sh [cmake --build arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${OLVAR_ARM64_BUILD_DIR:-build-arm64}

scripts/arm64/install-deps.sh

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    juce_dir=$(dpkg -L "juce-modules-source:$(dpkg --print-architecture)" | grep -E '/cmake/JUCE-[0-9.]+$' | head -n 1)
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
        -DJUCE_DIR="$juce_dir" \
        -DOLVAR_LINUX_BUILD_DIR="$PWD/${OLVAR_BUILD_DIR:-build}" \
        -DOLVAR_BUILD_BENCHMARKS=OFF > /dev/null
fi

cmake --build "$build_dir" -j2 "$@"
