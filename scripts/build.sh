#!/usr/bin/env bash
# Configures and builds the project in Release into build/ (incremental after the first run),
# with Debian's build flags: the Debian package ships these programs (scripts/configure-release.sh).
# The third-party libraries they link are built from Debian's sources first (once).
# Usage: scripts/build.sh [cmake --build arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

# JUCE compiles __DATE__ and __TIME__ into every program; GCC takes them from SOURCE_DATE_EPOCH.
# One fixed moment, so that no build, fresh or incremental, puts its own time into the files.
export SOURCE_DATE_EPOCH=0

build_dir=${OLVAR_BUILD_DIR:-build}

arch=$(dpkg --print-architecture)
scripts/static-libraries.sh "linux-$arch" "$build_dir/static-libraries"
scripts/configure-release.sh "$arch" "$build_dir" \
    -DOLVAR_STATIC_LIBRARIES_PREFIX:PATH="$(realpath "$build_dir/static-libraries")"
cmake --build "$build_dir" -j2 "$@"
