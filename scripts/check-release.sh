#!/usr/bin/env bash
# Are the release files reproducible? Builds them twice from one commit, each time in a fresh
# clone in a folder of its own (different names, different depths), with scripts/package.sh, and
# compares the two dist/ folders byte for byte. Where a file differs, Debian's diffoscope shows
# exactly what differs (its report goes to build-reproducible/diffoscope-FILE.txt). Two whole
# builds, Windows libraries included: about 30 minutes on two cores, too long for CI.
# Usage: scripts/check-release.sh [COMMIT]   (default: HEAD)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
commit=$(git rev-parse "${1:-HEAD}")

scripts/install-deps.sh diffoscope-minimal python3-debian xxd

work=$repo/build-reproducible
rm -rf "$work"
mkdir -p "$work"
echo "Building the release files of $commit twice, in $work"

build_in() {
    local folder=$1 started=$SECONDS
    git clone --quiet --no-hardlinks "$repo" "$folder"
    git -C "$folder" checkout --quiet --detach "$commit"
    if ! "$folder/scripts/package.sh" > "$folder.log" 2>&1; then
        tail -n 40 "$folder.log" >&2
        echo "check-release: the build in $folder failed (log: $folder.log)" >&2
        exit 1
    fi
    echo "  built in $folder in $((SECONDS - started)) s"
}

first=$work/first/olvar
second=$work/second/a/deeper/folder/olvar-source
build_in "$first"
build_in "$second"

status=0
for file in $(cd "$first/dist" && ls); do
    if cmp -s "$first/dist/$file" "$second/dist/$file"; then
        echo "same bytes: $file  $(sha256sum < "$first/dist/$file" | cut -d' ' -f1)"
    else
        status=1
        report=$work/diffoscope-$file.txt
        diffoscope --text "$report" --max-report-size 2000000 "$first/dist/$file" "$second/dist/$file" > /dev/null 2>&1 || true
        echo "DIFFERENT: $file (diffoscope: $report)"
        head -n 40 "$report" | sed 's/^/    /'
    fi
done

if [ $status -eq 0 ]; then
    echo "The release files are reproducible."
fi
exit $status
