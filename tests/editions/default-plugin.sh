#!/usr/bin/env bash
# Without --plugin, olvar-info.exe under Wine looks where Windows hosts look,
# %CommonProgramFiles%\VST3: it says so when the bundle is not there, and loads it from there.
# Usage: default-plugin.sh WINE_RUNNER WINDOWS_INFO_TOOL WINDOWS_BUNDLE
set -euo pipefail

wine_runner=$1 tool=$2 bundle=$3
prefix=${OLVAR_WINE_PREFIX:?the Wine prefix is named by OLVAR_WINE_PREFIX}

# The prefix is made on first use; a first run makes it.
"$wine_runner" "$tool" --version > /dev/null

installed="$prefix/drive_c/Program Files/Common Files/VST3/Olvar.vst3"
rm -rf "$installed"
trap 'rm -rf "$installed"' EXIT

status=0
err=$("$wine_runner" "$tool" 2>&1 > /dev/null) && status=1
expected='olvar-info: no plug-in found: looked for C:\Program Files\Common Files\VST3\Olvar.vst3; name the bundle with --plugin PATH'
if [ "$(echo "$err" | tr -d '\r')" != "$expected" ]; then
    echo "without a bundle in place: $err" >&2
    status=1
fi

mkdir -p "$(dirname "$installed")"
cp -r "$bundle" "$installed"
out=$("$wine_runner" "$tool" | tr -d '\r') || status=1
if ! echo "$out" | grep -qF 'Bundle:       C:\Program Files\Common Files\VST3\Olvar.vst3'; then
    echo "with the bundle in place: $out" >&2
    status=1
fi

[ $status -eq 0 ] && echo "ok: looks in and loads from %CommonProgramFiles%\\VST3"
exit $status
