#!/usr/bin/env bash
# Every program's --help reads right in a terminal and in the manual page help2man makes from it
# (the Debian package's pages): no line wider than 80 columns, no word or file name broken at
# the end of a line (help2man joins such pieces: "flac-" and "response.png" became
# "flacresponse.png"), and every name in the help (options, files, hyphenated words) whole in
# the rendered page.
# Usage: help-reads-right.sh PROGRAM...
set -euo pipefail
source "$(dirname "$0")/checks.sh"

source "$(dirname "$0")/../../scripts/offline.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/olvar-help.XXXXXX")
trap 'rm -rf "$work"' EXIT

fitsEightyColumns() {
    "$1" --help | awk 'length($0) > 80 { print "line " NR " is " length($0) " columns: " $0; wide = 1 } END { exit wide }'
}

breaksNoWord() {
    "$1" --help | awk '/[[:alnum:]]-$/ { print "line " NR " ends inside a word or name: " $0; broken = 1 } END { exit broken }'
}

# The names: tokens with a letter or digit next to a hyphen, a dot or a slash, without the
# punctuation around them.
names() {
    tr -s ' \t' '\n\n' | sed -E 's/^[("'\''`]+//; s/[)"'\'',.;:`]+$//' | grep -E '[[:alnum:]][-./]|[-./][[:alnum:]]' | sort -u
}

namesSurviveTheManualPage() {
    local page=$work/$(basename "$1").1
    help2man --no-info --no-discard-stderr --section=1 --name="test" --output="$page" "$1"
    # Rendered as a pager shows it, on lines too long to break and without hyphenation.
    groff -man -Tascii -P-cbou -rLL=2000n -rHY=0 "$page" 2> /dev/null | names > "$work/page-names"
    "$1" --help | names > "$work/help-names"
    local missing
    missing=$(comm -23 "$work/help-names" "$work/page-names")
    if [ -n "$missing" ]; then
        echo "not in the manual page as in the help:"
        echo "$missing"
        return 1
    fi
}

for program in "$@"; do
    name=$(basename "$program")
    check "$name: no help line wider than 80 columns" fitsEightyColumns "$program"
    check "$name: no help line ends inside a word or name" breaksNoWord "$program"
    check "$name: every name in the help is whole in the manual page" namesSurviveTheManualPage "$program"
done
finish
