#!/usr/bin/env bash
# Makes the programs' manual pages from their --help and --version with help2man: the pages the
# Debian packages (debian/rules) and the Linux tarballs (scripts/package.sh) ship. It runs the
# programs, so those of another architecture need qemu-user's binfmt entry
# (scripts/arm64/enable-binfmt.sh). help2man dates the pages by SOURCE_DATE_EPOCH when set.
# Usage: scripts/man-pages.sh BIN_DIR OUT_DIR
#   BIN_DIR holds the programs as installed (olvar, olvar-render); OUT_DIR gets olvar.1 and
#   olvar-render.1.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BIN_DIR OUT_DIR" >&2
    exit 2
fi
bin=$1 out=$2

# Each program and the one line that describes it in its page's NAME section.
pages=(
    "olvar|stereo equaliser (standalone application)"
    "olvar-render|render audio through the Olvar VST3 plug-in"
)

mkdir -p "$out"
for page in "${pages[@]}"; do
    program=${page%%|*}
    help2man --no-info --section=1 --name="${page#*|}" --output="$out/$program.1" "$bin/$program"
done
