#!/usr/bin/env bash
# Configures and builds the project in Release into build/ (incremental after the first run),
# with Debian's build flags: the Debian package ships these programs (scripts/configure-release.sh).
# Usage: scripts/build.sh [cmake --build arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

# JUCE compiles __DATE__ and __TIME__ into every program; GCC takes them from SOURCE_DATE_EPOCH.
# One fixed moment, so that no build, fresh or incremental, puts its own time into the files.
export SOURCE_DATE_EPOCH=0

build_dir=${OLVAR_BUILD_DIR:-build}

scripts/configure-release.sh "$(dpkg --print-architecture)" "$build_dir"
cmake --build "$build_dir" -j2 "$@"
