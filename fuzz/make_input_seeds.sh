#!/usr/bin/env bash
# Writes the input fuzzer's seed corpus, fuzz/corpus/input/ (kept in the repository; rerun to
# regenerate): small WAV, AIFF and FLAC files made by sox, each after the byte that tells the
# fuzzer its format (0 WAV, 1 AIFF, 2 FLAC), and the two damaged files that once stalled
# olvar-render, in fuzz/regressions/input/.
set -euo pipefail
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p corpus/input regressions/input

seed() { # name, format byte, sox output options...
    local name=$1 format=$2
    shift 2
    sox -R -n "$@" "$work/$name" synth 0.003 sine 1000
    { printf "\\x0$format"; cat "$work/$name"; } > "corpus/input/$name"
}

seed stereo-16-bit.wav 0 -r 44100 -c 2 -b 16
seed float-96k.wav 0 -r 96000 -c 2 -e floating-point -b 32
seed stereo-24-bit.aiff 1 -r 48000 -c 2 -b 24
seed mono-8-bit.aiff 1 -r 8000 -c 1 -b 8
seed mono-24-bit.flac 2 -r 48000 -c 1 -b 24
seed stereo-16-bit.flac 2 -r 44100 -c 2 -b 16

# 26,384 bits per sample in the AIFF header made JUCE's reader loop for ever; a FLAC header
# claiming 1.9 billion frames made the tool render hours of silence.
python3 - <<'PYTHON'
data = bytearray(open("corpus/input/stereo-24-bit.aiff", "rb").read())
common = data.index(b"COMM") + 14
data[common:common + 2] = (26384).to_bytes(2, "big")
open("regressions/input/aiff-sample-size-beyond-the-buffer", "wb").write(data)

data = bytearray(open("corpus/input/stereo-16-bit.flac", "rb").read())
count = 1 + 21  # the format byte, then STREAMINFO's sample count
frames = 1900000000
data[count] = (data[count] & 0xf0) | (frames >> 32)
data[count + 1:count + 5] = (frames & 0xffffffff).to_bytes(4, "big")
open("regressions/input/flac-claiming-twelve-hours", "wb").write(data)
PYTHON
