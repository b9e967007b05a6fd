#!/usr/bin/env bash
# The Linux binaries we ship run on any distribution with glibc 2.35 or later, whatever C++
# runtime a host brings: each given ELF file needs no C++ runtime or libgcc (no libstdc++ or
# libgcc_s, no GLIBCXX_, CXXABI_ or GCC_ symbol versions), no glibc symbol version newer than
# GLIBC_2.35, only libraries of the allowed set, no library search path (RPATH or RUNPATH), and a
# plug-in (a shared object) exports its entry points alone. readelf reads x86-64 and arm64 files alike.
# Usage: portable-binaries.sh ELF_FILE...
set -euo pipefail
source "$(dirname "$0")/checks.sh"

newest_glibc=2.35
# glibc's own libraries, and ALSA, which every desktop system has: JUCE opens X11 and JACK at
# run time, the update check libcurl, and the image, font, codec and loudness libraries are built in.
allowed_libraries='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux-(x86-64|aarch64)\.so\.[12]|libasound\.so\.2)$'
entry_points='^(GetPluginFactory|ModuleEntry|ModuleExit|lv2_descriptor|lv2ui_descriptor)$'

needed() {
    readelf -d --wide "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}

version_needs() {
    readelf -V --wide "$1" | sed -n 's/.*Name: \([^ ]*\) .*/\1/p' | sort -u
}

onlyAllowedLibraries() {
    local unexpected
    unexpected=$(needed "$1" | grep -Ev "$allowed_libraries" || true)
    [ -z "$unexpected" ] || { echo "needs $(echo $unexpected)"; return 1; }
}

noCppRuntimeVersions() {
    local found
    found=$(version_needs "$1" | grep -E '^(GLIBCXX|CXXABI|GCC)_' || true)
    [ -z "$found" ] || { echo "binds to $(echo $found)"; return 1; }
}

noNewerGlibc() {
    local newer
    newer=$(version_needs "$1" | sed -n 's/^GLIBC_//p' | grep -E '^[0-9.]+$' |
                while read -r version; do
                    [ "$(printf '%s\n%s\n' "$version" "$newest_glibc" | sort -V | tail -n 1)" = "$newest_glibc" ] ||
                        echo "GLIBC_$version"
                done)
    [ -z "$newer" ] || { echo "binds to $(echo $newer) (newest allowed: GLIBC_$newest_glibc)"; return 1; }
}

# A search path would name a folder of the machine that built it.
noLibrarySearchPath() {
    local paths
    paths=$(readelf -d --wide "$1" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
    [ -z "$paths" ] || { echo "searches $paths"; return 1; }
}

exportsEntryPointsAlone() {
    local extra
    extra=$(readelf --dyn-syms --wide "$1" | awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK" || $5 == "UNIQUE") && $4 != "NOTYPE" { print $8 }' |
                sed 's/@.*//' | grep -Ev "$entry_points" | sort -u || true)
    [ -z "$extra" ] || { echo "exports $(echo "$extra" | wc -l) more symbols, such as $(echo "$extra" | head -n 3 | tr '\n' ' ')"; return 1; }
}

for file in "$@"; do
    name=$(basename "$(dirname "$file")")/$(basename "$file")
    check "$name needs only allowed libraries" onlyAllowedLibraries "$file"
    check "$name carries its C++ runtime" noCppRuntimeVersions "$file"
    check "$name binds to nothing newer than glibc $newest_glibc" noNewerGlibc "$file"
    check "$name names no library search path" noLibrarySearchPath "$file"
    if readelf -h "$file" | grep -q 'DYN (Shared object file)' && ! readelf -l "$file" | grep -q 'INTERP'; then
        check "$name exports its entry points alone" exportsEntryPointsAlone "$file"
    fi
done
finish
