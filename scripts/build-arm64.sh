#!/usr/bin/env bash
# Cross-builds the Linux arm64 edition into build-arm64/ on this x86-64 machine: the VST3 bundle
# (Olvar_artefacts/Release/VST3/Olvar.vst3, with Contents/aarch64-linux/Olvar.so), the LV2 bundle,
# the Standalone app, the tools and the tests, which CTest runs under qemu-user. Installs what is
# missing first: Debian's cross toolchain, qemu-user and Debian's arm64 libraries beside the
# machine's own (multiarch). Incremental after the first run.
# Usage: scripts/build-arm64.sh [cmake --build arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${OLVAR_ARM64_BUILD_DIR:-build-arm64}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo[@]}" dpkg --add-architecture arm64
fi

# The build's libraries for arm64 (as scripts/install-deps.sh lists them for the machine), the
# C++ runtime every emulated program needs, and X and fonts for the editor's tests.
arm64_packages=(
    libasound2-dev libcurl4-openssl-dev libfreetype-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev
    libfontconfig-dev libebur128-dev libstdc++6
)
scripts/install-deps.sh crossbuild-essential-arm64 qemu-user qemu-user-binfmt "${arm64_packages[@]/%/:arm64}"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    juce_dir=$(dpkg -L juce-modules-source | grep -E '/cmake/JUCE-[0-9.]+$' | head -n 1)
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
        -DJUCE_DIR="$juce_dir" \
        -DOLVAR_LINUX_BUILD_DIR="$PWD/${OLVAR_BUILD_DIR:-build}" \
        -DOLVAR_BUILD_BENCHMARKS=OFF > /dev/null
fi

cmake --build "$build_dir" -j2 "$@"
