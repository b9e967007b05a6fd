#!/usr/bin/env bash
# olvar-render.exe under Wine with file names in several scripts: outputs (-o, --plot and the
# names made next to an input) and inputs in Han, kana, Cyrillic, Greek and accented Latin,
# with spaces and a character outside the Basic Multilingual Plane; an existing output
# replaced; no temporary file left behind.
# Usage: file-names.sh WINE_RUNNER WINDOWS_RENDER_TOOL WINDOWS_BUNDLE
set -euo pipefail

wine_runner=$1 tool=$2 bundle=$3

# Wine reads the command line in the locale's character set.
export LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/olvar-file-names.XXXXXX")
trap 'rm -rf "$work"' EXIT

status=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        status=1
    fi
}

render() {
    "$wine_runner" "$tool" --plugin "Z:$bundle" "$@" > "$work/out.txt" 2> "$work/err.txt"
}

names=("曲" "песня" "τραγούδι é" "🎵 ノート")

for name in "${names[@]}"; do
    check "the demo written as $name.wav" render --enable off --length 0.3 -o "Z:$work/$name.wav"
    check "$name.wav and its plot exist" test -s "$work/$name.wav" -a -s "$work/$name-response.png"
    check "$name.wav rendered next to itself" render --readout +40 "Z:$work/$name.wav"
    check "$name-olvar.wav and its plot exist" test -s "$work/$name-olvar.wav" -a -s "$work/$name-olvar-response.png"
done

check "-o and --plot with accented names" render --readout -30 -o "Z:$work/out é.wav" --plot "Z:$work/plot é.png" "Z:$work/曲.wav"
check "out é.wav and plot é.png exist" test -s "$work/out é.wav" -a -s "$work/plot é.png"

echo "an older render" > "$work/again 曲.wav"
check "an existing output replaced" render --readout +10 -o "Z:$work/again 曲.wav" "Z:$work/песня.wav"
check "the replaced output is audio" test "$(head -c 4 "$work/again 曲.wav")" = RIFF

check "no temporary file left" test -z "$(find "$work" -name '.*.tmp-*')"

if [ $status -ne 0 ]; then
    cat "$work/err.txt" >&2
fi
exit $status
