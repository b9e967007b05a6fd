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

# olvar-info always prints its table or one error line, and a crash under Wine prints a report.
# Once, in a full parallel run, it ended with none of these; such a run gets one more try.
run_with_bundle() {
    run_status=0
    out=$("$wine_runner" "$tool" 2> "$err_file" | tr -d '\r') || run_status=$?
}
err_file=$(mktemp "${TMPDIR:-/tmp}/olvar-default-plugin.XXXXXX")
trap 'rm -rf "$installed" "$err_file"' EXIT
run_with_bundle
if [ -z "$out" ] && [ ! -s "$err_file" ]; then
    echo "note: Wine ended olvar-info with no output at all (exit status $run_status); trying again" >&2
    run_with_bundle
fi
if [ $run_status -ne 0 ] || ! echo "$out" | grep -qF 'Bundle:       C:\Program Files\Common Files\VST3\Olvar.vst3'; then
    echo "with the bundle in place (exit status $run_status): $out" >&2
    cat "$err_file" >&2
    status=1
fi

[ $status -eq 0 ] && echo "ok: looks in and loads from %CommonProgramFiles%\\VST3"
exit $status
