#!/usr/bin/env bash
# The LV2 plug-in binary is the core alone: as shipped (stripped) it is under 256 kB, it needs no
# library but glibc's (libcurl is opened at run time, when the update check runs), holds no JUCE
# and asks for no GUI library, and leaves the editor to the UI binary beside it.
# Usage: plugin-binary-is-lean.sh PLUGIN.so UI.so STRIP
set -euo pipefail
source "$(dirname "$0")/../release/checks.sh"

plugin=$1
ui=$2
strip=$3
largest=$((256 * 1024))

work=$(mktemp -d "${TMPDIR:-/tmp}/olvar-lean-lv2.XXXXXX")
trap 'rm -rf "$work"' EXIT

underTheSizeAsShipped() {
    local size
    "$strip" --remove-section=.comment --remove-section=.note --strip-unneeded -o "$work/Olvar.so" "$plugin"
    size=$(stat -c %s "$work/Olvar.so")
    echo "$size bytes stripped ($(stat -c %s "$plugin") as built)"
    [ "$size" -lt $largest ]
}

needsGlibcAlone() {
    local needed
    needed=$(readelf -d --wide "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    echo $needed
    ! grep -Ev '^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|ld-linux-(x86-64|aarch64)\.so\.[12])$' <<< "$needed"
}

holdsNoJuceOrGui() {
    # JUCE's symbols stay in the unstripped binary's symbol table; a GUI library opened at run
    # time would be named in its strings.
    ! grep -m 3 -E '(_ZN|_ZNK|_ZTV|_ZTI|_ZTS)4juce' <<< "$(readelf -s --wide "$plugin")" &&
        ! grep -m 3 -E 'lib(X11|Xext|GL|freetype|fontconfig|gtk)' <<< "$(strings -a "$plugin")"
}

opensLibcurlOnlyByName() {
    grep -qx 'libcurl\.so\.4' <<< "$(strings -a "$plugin")" || { echo "no libcurl.so.4 to open"; return 1; }
    ! grep -i 'curl' <<< "$(readelf -d --wide "$plugin")"
}

editorIsInTheUiBinary() {
    local plugin_exports ui_exports
    plugin_exports=$(readelf --dyn-syms --wide "$plugin" | awk '$7 != "UND" && $5 == "GLOBAL" { print $8 }')
    ui_exports=$(readelf --dyn-syms --wide "$ui" | awk '$7 != "UND" && $5 == "GLOBAL" { print $8 }')
    same_text lv2_descriptor "$plugin_exports" && same_text lv2ui_descriptor "$ui_exports"
}

check "under 256 kB as shipped" underTheSizeAsShipped
check "needs glibc's libraries alone" needsGlibcAlone
check "holds no JUCE and no GUI library" holdsNoJuceOrGui
check "libcurl is opened by name at run time, not linked" opensLibcurlOnlyByName
check "the plug-in exports lv2_descriptor, the UI binary lv2ui_descriptor" editorIsInTheUiBinary
finish
