#!/usr/bin/env bash
# Runs a cross-built Windows program under Debian's 64-bit Wine, in a Wine prefix of the build's
# own, with its arguments, standard streams and exit status passed through. It is CMake's
# CMAKE_CROSSCOMPILING_EMULATOR, so CTest starts many at once: the prefix is made once, under a
# lock.
# Usage: wine-run.sh [--prefix DIR] PROGRAM.exe [ARGUMENTS...]
# (default prefix: $OLVAR_WINE_PREFIX, else build-windows/wine-prefix in the repository)
set -euo pipefail

prefix=${OLVAR_WINE_PREFIX:-$(cd "$(dirname "$0")/../.." && pwd)/build-windows/wine-prefix}
if [ "${1:-}" = "--prefix" ]; then
    prefix=$2
    shift 2
fi
if [ $# -eq 0 ]; then
    echo "usage: $0 [--prefix DIR] PROGRAM.exe [ARGUMENTS...]" >&2
    exit 2
fi
# Wine accepts only an absolute prefix.
prefix=$(realpath -m "$prefix")

wine=/usr/lib/wine/wine64
wineserver=$(dirname "$wine")/wineserver

export WINEPREFIX=$prefix WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko (Wine would offer to download them) and no menu entries or file associations on
# the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# The marker holds the Wine version, so an upgraded Wine gets a fresh prefix rather than a
# half-updated one.
ready_marker=$prefix/.olvar-wine-ready
wine_version=$("$wine" --version)

prefix_is_ready() {
    [ "$(cat "$ready_marker" 2>/dev/null)" = "$wine_version" ]
}

create_prefix() {
    rm -rf "$prefix"
    # Without a display, so no "updating configuration" window shows on the developer's screen.
    if ! env -u DISPLAY "$wine" wineboot --init > "$prefix.log" 2>&1; then
        cat "$prefix.log" >&2
        exit 1
    fi
    # The registry is written out when the server stops.
    "$wineserver" -w
    # Wine links Documents, Desktop and the like to the home folder; tests must not write there.
    local link
    find "$prefix/drive_c/users" -mindepth 2 -maxdepth 2 -type l -print0 |
        while IFS= read -r -d '' link; do
            rm "$link"
            mkdir "$link"
        done
    echo "$wine_version" > "$ready_marker"
}

if ! prefix_is_ready; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if ! prefix_is_ready; then
            create_prefix
        fi
    ) 9> "$prefix.lock"
fi

# The first Wine program of a prefix starts Wine's server and its background services, and they
# keep that program's output open until the last Wine program of the prefix has finished. A
# caller that reads the output to its end (CTest does) would wait that long, so away from a
# terminal the output goes through files, handed on once the program has ended.
if [ -t 1 ]; then
    exec "$wine" "$@"
fi

output=$(mktemp -d "${TMPDIR:-/tmp}/olvar-wine-run.XXXXXX")
trap 'rm -rf "$output"' EXIT
status=0
"$wine" "$@" > "$output/out" 2> "$output/err" || status=$?
cat "$output/out"
cat "$output/err" >&2
exit $status
