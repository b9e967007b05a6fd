#!/usr/bin/env bash
# Draws the pictures the README and the user's manual show into docs/pictures/, with the
# project's own tools from a Release build folder: the editor at its defaults and at full boost
# (olvar-screenshot) and what the two sliders do (olvar-curves, from the built VST3).
# With --check it draws them into a temporary folder instead and fails, naming each picture
# that differs from the committed one, so that no picture goes stale (the test suite runs it).
# Usage: scripts/draw-pictures.sh [--check] [BUILD_DIR]   (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."

check=no
if [ "${1:-}" = --check ]; then
    check=yes
    shift
fi
build_dir=${1:-build}
pictures=docs/pictures
names=(editor-default.png editor-full-boost.png curves-level.png curves-pitch.png)

if [ "$check" = no ]; then
    scripts/build.sh --target olvar-screenshot olvar-curves Olvar_VST3 > /dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/olvar-pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT

run=()
if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi

source scripts/offline.sh
"${run[@]}" "$build_dir/tools/olvar-screenshot" "$work" > /dev/null
"$build_dir/tools/olvar-curves" --plugin "$build_dir/Olvar_artefacts/Release/VST3/Olvar.vst3" "$work"

if [ "$check" = no ]; then
    mkdir -p "$pictures"
    for name in "${names[@]}"; do
        cp "$work/$name" "$pictures/$name"
        echo "$pictures/$name"
    done
    exit 0
fi

stale=0
for name in "${names[@]}"; do
    if ! cmp -s "$work/$name" "$pictures/$name"; then
        echo "$pictures/$name is not what the tools draw now: run scripts/draw-pictures.sh"
        stale=1
    fi
done
[ "$stale" = 0 ] && echo "${#names[@]} pictures are what the tools draw"
exit "$stale"
