#!/usr/bin/env bash
# What a host sees of the Windows VST3 under Wine (name, vendor, version, category, class
# identifier, channels, precision, parameters), read through JUCE's VST3 hosting, is what it sees
# of the Linux VST3. Only the bundle's path differs, and the hash of that path which JUCE puts in
# front of the class identifier.
# Usage: info-matches-linux.sh WINE_RUNNER WINDOWS_INFO WINDOWS_BUNDLE LINUX_INFO LINUX_BUNDLE
set -euo pipefail

wine_runner=$1 windows_info=$2 windows_bundle=$3 linux_info=$4 linux_bundle=$5

for file in "$linux_info" "$linux_bundle"; do
    if [ ! -e "$file" ]; then
        echo "no Linux build to compare with: $file is missing (scripts/build.sh builds it)" >&2
        exit 1
    fi
done

withoutPaths() {
    grep -v '^Bundle:' | sed 's/^\(Identifier: *VST3-Olvar-\)[0-9a-f]*-/\1-/'
}

linux=$("$linux_info" "$linux_bundle" | withoutPaths)
windows=$("$wine_runner" "$windows_info" "Z:$windows_bundle" | tr -d '\r' | withoutPaths)
echo "$windows"

if [ "$linux" != "$windows" ]; then
    echo "the Windows edition differs from the Linux one:" >&2
    diff <(echo "$linux") <(echo "$windows") >&2 || true
    exit 1
fi
