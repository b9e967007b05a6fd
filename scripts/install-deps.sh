#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need, and any more named as
# arguments; quick when all are there. Prints one line per package it installs; apt's own output
# is kept back and shown in full only when something fails.
set -euo pipefail

packages=(
    cmake g++ make ninja-build pkg-config
    # dpkg-buildflags: the Release builds take Debian's flags (scripts/configure-release.sh).
    dpkg-dev
    # JUCE, and patch to apply patches/juce/ to a copy of its modules.
    juce-modules-source patch
    libasound2-dev libcurl4-openssl-dev libfreetype-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev
    libebur128-dev
    fontconfig-config fonts-dejavu-core libfontconfig-dev
    # Japanese text in a face JUCE 7.0.5 reads on Linux (.ttf or .otf, not .ttc) that also has
    # Latin letters: IPAGothic.
    fonts-ipafont-gothic
    libgtest-dev xvfb xauth
    # The LV2 edition's headers, and the LV2 hosts its tests load it in: lilv (and its
    # lv2apply), suil, lv2_validate (with sord_validate), ffmpeg and GStreamer.
    lv2-dev liblilv-dev libsuil-dev lilv-utils sordi
    ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    clang-14 libclang-rt-14-dev
    # The user's manual, Markdown to one HTML page; the help texts' manual pages, as the
    # Debian package makes them (help2man, rendered by groff).
    pandoc help2man groff-base
    "$@"
)

isInstalled() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for package in "${packages[@]}"; do
    isInstalled "$package" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

log=$(mktemp "${TMPDIR:-/tmp}/olvar-install-deps.XXXXXX")
trap 'rm -f "$log"' EXIT

echo "Installing ${#missing[@]} Debian packages..."
if ! { "${sudo[@]}" apt-get update -q && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q \
        -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"; } > "$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: apt-get failed (its output is above)" >&2
    exit 1
fi

for package in "${missing[@]}"; do
    echo "  installed $package $(dpkg-query -W -f='${Version}' "$package")"
done
