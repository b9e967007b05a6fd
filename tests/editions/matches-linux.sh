#!/usr/bin/env bash
# A cross-built edition (Windows under Wine, Linux arm64 under qemu-user) against the Linux x86-64
# edition built beside it.
#   info:   what a host sees of the edition's VST3 (name, vendor, version, category, class
#           identifier, channels, precision, parameters), read by olvar-info through JUCE's VST3
#           hosting, is what it sees of the Linux VST3. Only the bundle's path differs, and the
#           hash of that path which JUCE puts in front of the class identifier.
#   render: audio rendered by olvar-render through the edition's VST3 is byte for byte the audio
#           rendered through the Linux VST3 (the same input files and settings, single and double
#           precision, loudness matching too), and the tool prints the same figures.
# Usage: matches-linux.sh info|render RUNNER PATH_PREFIX TOOL BUNDLE LINUX_TOOL LINUX_BUNDLE
#   RUNNER runs the edition's programs (Wine's runner, qemu-aarch64); PATH_PREFIX is put in front of
#   the machine's paths as the edition sees them (Z: under Wine, empty otherwise).
set -euo pipefail

mode=$1 runner=$2 prefix=$3 edition_tool=$4 edition_bundle=$5 linux_tool=$6 linux_bundle=$7

for file in "$linux_tool" "$linux_bundle"; do
    if [ ! -e "$file" ]; then
        echo "no Linux build to compare with: $file is missing (scripts/build.sh builds it)" >&2
        exit 1
    fi
done

onEdition() {
    "$runner" "$edition_tool" "$@" | tr -d '\r'
}

compareInfo() {
    withoutPaths() {
        grep -v '^Bundle:' | sed 's/^\(Identifier: *VST3-Olvar-\)[0-9a-f]*-/\1-/'
    }

    local linux edition
    linux=$("$linux_tool" "$linux_bundle" | withoutPaths)
    edition=$(onEdition "$prefix$edition_bundle" | withoutPaths)
    echo "$edition"

    if [ "$linux" != "$edition" ]; then
        echo "the edition differs from the Linux x86-64 one:" >&2
        diff <(echo "$linux") <(echo "$edition") >&2 || true
        return 1
    fi
}

compareRender() {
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
    "$linux_tool" --plugin "$linux_bundle" --enable off --length 2 -o "$work/demo.wav" > /dev/null

    # The report without the lines that name files.
    withoutPaths() {
        grep -v -E '^(Olvar .* from |Audio: |Plot: )'
    }

    local status=0 input precision settings name
    for input in float demo; do
        for precision in single double; do
            for settings in "--readout +50 --pitch 0.3" "--readout -80 --pitch 0.9 --block-size 441" \
                            "--readout +60 --match-loudness"; do
                name="$input-$precision-$(echo "$settings" | tr -c 'a-z0-9' '_')"
                # shellcheck disable=SC2086
                "$linux_tool" --plugin "$linux_bundle" $settings --precision "$precision" \
                    -o "$work/$name-linux.wav" "$work/$input.wav" > "$work/$name-linux.txt"
                # shellcheck disable=SC2086
                onEdition --plugin "$prefix$edition_bundle" $settings --precision "$precision" \
                    -o "$prefix$work/$name-edition.wav" "$prefix$work/$input.wav" > "$work/$name-edition.txt"

                if ! cmp -s "$work/$name-linux.wav" "$work/$name-edition.wav"; then
                    echo "DIFFERENT AUDIO: $input.wav, $precision precision, $settings" >&2
                    cmp "$work/$name-linux.wav" "$work/$name-edition.wav" | head -n 1 >&2 || true
                    status=1
                elif ! diff <(withoutPaths < "$work/$name-linux.txt") <(withoutPaths < "$work/$name-edition.txt") >&2; then
                    echo "DIFFERENT REPORT: $input.wav, $precision precision, $settings" >&2
                    status=1
                else
                    echo "same: $input.wav, $precision precision, $settings"
                fi
            done
        done
    done

    return $status
}

case $mode in
    info) compareInfo ;;
    render) compareRender ;;
    *) echo "usage: $0 info|render RUNNER PATH_PREFIX TOOL BUNDLE LINUX_TOOL LINUX_BUNDLE" >&2; exit 2 ;;
esac
