#!/usr/bin/env bash
# Installs what building for Linux arm64 on this x86-64 machine needs: Debian's cross toolchain,
# qemu-user (and its binfmt entry) to run what it builds, and Debian's arm64 builds of the
# libraries the build links (scripts/install-deps.sh lists the machine's own), beside the
# machine's (multiarch). Quick when all are there.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" dpkg --add-architecture arm64
fi

# The C++ runtime comes too: every emulated program needs it and no -dev package pulls it in.
arm64_packages=(
    libasound2-dev libcurl4-openssl-dev libfreetype-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev
    libfontconfig-dev libebur128-dev libstdc++6
    lv2-dev liblilv-dev libsuil-dev
)
scripts/install-deps.sh crossbuild-essential-arm64 qemu-user qemu-user-binfmt "${arm64_packages[@]/%/:arm64}"
