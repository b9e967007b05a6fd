#!/usr/bin/env bash
# Audio rendered through the Windows VST3 under Wine is byte for byte the audio rendered through
# the Linux VST3: the same input files, the same settings, in single and double precision; and
# the tools print the same gains and loudness figures.
# Usage: render-matches-linux.sh WINE_RUNNER WINDOWS_RENDER WINDOWS_BUNDLE LINUX_RENDER LINUX_BUNDLE
set -euo pipefail

wine_runner=$1 windows_render=$2 windows_bundle=$3 linux_render=$4 linux_bundle=$5

for file in "$linux_render" "$linux_bundle"; do
    if [ ! -e "$file" ]; then
        echo "no Linux build to compare with: $file is missing (scripts/build.sh builds it)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/olvar-render-match.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Inputs: a 32-bit float WAV, so no difference can hide below an integer format's resolution,
# and the built-in demo as a 24-bit WAV (rendered switched off: the demo itself).
perl -e '
    my ($rate, $frames) = (48000, 96000);
    srand (1);
    my ($pink, $data) = (0, "");
    for my $i (0 .. $frames - 1) {
        $pink = 0.97 * $pink + 0.03 * (2 * rand() - 1);
        my $t = $i / $rate;
        my $left = 0.3 * sin (6.283185307 * 60 * $t) + 0.1 * sin (6.283185307 * 7000 * $t) + 0.8 * $pink;
        my $right = 0.3 * sin (6.283185307 * 130 * $t) + 0.05 * (2 * rand() - 1) + 0.6 * $pink;
        $data .= pack ("f<f<", $left, $right);
    }
    print "RIFF", pack ("V", 36 + length $data), "WAVEfmt ",
          pack ("VvvVVvv", 16, 3, 2, $rate, $rate * 8, 8, 32), "data", pack ("V", length $data), $data;
' > "$work/float.wav"
"$linux_render" --plugin "$linux_bundle" --enable off --length 2 -o "$work/demo.wav" > /dev/null

# The report without the lines that name files.
withoutPaths() {
    tr -d '\r' | grep -v -E '^(Olvar .* from |Audio: |Plot: )'
}

status=0
for input in float demo; do
    for precision in single double; do
        for settings in "--readout +50 --pitch 0.3" "--readout -80 --pitch 0.9 --block-size 441" \
                        "--readout +60 --match-loudness"; do
            name="$input-$precision-$(echo "$settings" | tr -c 'a-z0-9' '_')"
            # shellcheck disable=SC2086
            "$linux_render" --plugin "$linux_bundle" $settings --precision "$precision" \
                -o "$work/$name-linux.wav" "$work/$input.wav" > "$work/$name-linux.txt"
            # shellcheck disable=SC2086
            "$wine_runner" "$windows_render" --plugin "Z:$windows_bundle" $settings --precision "$precision" \
                -o "Z:$work/$name-windows.wav" "Z:$work/$input.wav" > "$work/$name-windows.txt"

            if ! cmp -s "$work/$name-linux.wav" "$work/$name-windows.wav"; then
                echo "DIFFERENT AUDIO: $input.wav, $precision precision, $settings" >&2
                cmp "$work/$name-linux.wav" "$work/$name-windows.wav" | head -n 1 >&2 || true
                status=1
            elif ! diff <(withoutPaths < "$work/$name-linux.txt") <(withoutPaths < "$work/$name-windows.txt") >&2; then
                echo "DIFFERENT REPORT: $input.wav, $precision precision, $settings" >&2
                status=1
            else
                echo "same: $input.wav, $precision precision, $settings"
            fi
        done
    done
done

exit $status
