#!/usr/bin/env bash
# olvar-render's throughput: files per second over a set of generated files for --jobs 1, 2 and
# the core count (also without plot and loudness: "bare"), beside the same work as one
# olvar-render per file under xargs -P and as sox (five comparable bands) one file after another
# and under xargs -P (how far this machine's cores scale); then
# one long file through sox and through olvar-render with and without its plot and loudness table. Entries run side by side in rounds,
# each round in a new shuffled order; the table gives each one's median.
# Usage: scripts/benchmark-render.sh [rounds (default 5)] [files (default 24)] [seconds each (default 20)]
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
count=${2:-24}
seconds=${3:-20}

scripts/install-deps.sh sox
scripts/build.sh --target olvar-render Olvar_VST3

build_dir=${OLVAR_BUILD_DIR:-build}
render=$PWD/$build_dir/tools/olvar-render
plugin=$PWD/$build_dir/Olvar_artefacts/Release/VST3/Olvar.vst3
cores=$(nproc)
source scripts/offline.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/olvar-render-benchmark.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Stereo 24-bit 48 kHz files: pink noise under a tone, each file its own.
mkdir -p "$work/in"
for i in $(seq 1 "$count"); do
    sox -R -n -r 48000 -c 2 -b 24 "$work/in/take$i.wav" synth "$seconds" pinknoise synth "$seconds" sine mix $((100 * i)) vol 0.4
done
sox -R -n -r 48000 -c 2 -b 24 "$work/long.wav" synth 600 pinknoise synth 600 sine mix 440 vol 0.4

# The nearest sox gets to Olvar at readout +50, Pitch 0.5: its five bands as four peaks and a shelf.
sox_bands=(bass 4 68 equalizer 20 1q -2 equalizer 128 1q 3 equalizer 6000 1q 4 equalizer 8000 1q 3)
settings=(--plugin "$plugin" --readout +50)

run_entry() {
    local out=$work/out
    rm -rf "$out" && mkdir -p "$out"
    case $1 in
        jobs-1) "$render" "${settings[@]}" --jobs 1 --output-dir "$out" "$work/in" ;;
        jobs-2) "$render" "${settings[@]}" --jobs 2 --output-dir "$out" "$work/in" ;;
        jobs-cores) "$render" "${settings[@]}" --jobs "$cores" --output-dir "$out" "$work/in" ;;
        bare-jobs-1) "$render" "${settings[@]}" --jobs 1 --no-plot --no-loudness --output-dir "$out" "$work/in" ;;
        bare-jobs-2) "$render" "${settings[@]}" --jobs 2 --no-plot --no-loudness --output-dir "$out" "$work/in" ;;
        xargs-olvar) ls "$work"/in/*.wav | xargs -P "$cores" -I{} "$render" "${settings[@]}" --jobs 1 --output-dir "$out" {} ;;
        sox-one-by-one) ls "$work"/in/*.wav | xargs -P 1 -I{} bash -c 'sox "$1" "$2/$(basename "$1")" "${@:3}"' sox {} "$out" "${sox_bands[@]}" ;;
        xargs-sox) ls "$work"/in/*.wav | xargs -P "$cores" -I{} bash -c 'sox "$1" "$2/$(basename "$1")" "${@:3}"' sox {} "$out" "${sox_bands[@]}" ;;
        long-sox) sox "$work/long.wav" "$out/long.wav" "${sox_bands[@]}" ;;
        long-default) "$render" "${settings[@]}" --jobs 1 --output-dir "$out" "$work/long.wav" ;;
        long-bare) "$render" "${settings[@]}" --jobs 1 --no-plot --no-loudness --output-dir "$out" "$work/long.wav" ;;
    esac > /dev/null
}

entries=(jobs-1 jobs-2 jobs-cores bare-jobs-1 bare-jobs-2 xargs-olvar sox-one-by-one xargs-sox long-sox long-default long-bare)
declare -A times

for round in $(seq 1 "$rounds"); do
    for entry in $(printf '%s\n' "${entries[@]}" | shuf); do
        start=$(date +%s.%N)
        run_entry "$entry"
        times[$entry]+="$(awk -v a="$(date +%s.%N)" -v b="$start" 'BEGIN { print a - b }') "
    done
    echo "round $round of $rounds done" >&2
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$count files of $seconds s (stereo, 24-bit, 48 kHz), $cores cores, median of $rounds rounds:"
echo
echo "| Entry | seconds | files/s | x --jobs 1 |"
echo "|---|---|---|---|"
base=$(echo "${times[jobs-1]}" | median)
for entry in jobs-1 jobs-2 jobs-cores bare-jobs-1 bare-jobs-2 xargs-olvar sox-one-by-one xargs-sox; do
    t=$(echo "${times[$entry]}" | median)
    awk -v e="$entry" -v t="$t" -v n="$count" -v b="$base" 'BEGIN { printf "| %s | %.2f | %.1f | %.2f |\n", e, t, n / t, b / t }'
done
echo
echo "One 10-minute file:"
echo
echo "| Entry | seconds | x sox |"
echo "|---|---|---|"
sox_time=$(echo "${times[long-sox]}" | median)
for entry in long-sox long-default long-bare; do
    t=$(echo "${times[$entry]}" | median)
    awk -v e="$entry" -v t="$t" -v s="$sox_time" 'BEGIN { printf "| %s | %.2f | %.2f |\n", e, t, t / s }'
done
