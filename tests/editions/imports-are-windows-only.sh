#!/usr/bin/env bash
# Every DLL the Windows edition's files import ships with Windows itself: the MinGW runtime
# (libgcc, libstdc++, winpthread) and the codecs are linked in, so nothing else must be copied
# beside the plug-in.
# Usage: imports-are-windows-only.sh OBJDUMP FILE...
set -euo pipefail

objdump=$1
shift

# Lower-case names of the system DLLs the edition may use.
allowed=(advapi32.dll comctl32.dll comdlg32.dll crypt32.dll dwmapi.dll gdi32.dll imm32.dll
    kernel32.dll msvcrt.dll ole32.dll oleaut32.dll rpcrt4.dll setupapi.dll shell32.dll shlwapi.dll
    user32.dll uuid.dll version.dll winhttp.dll wininet.dll winmm.dll ws2_32.dll d2d1.dll dwrite.dll
    dxgi.dll d3d11.dll opengl32.dll bcrypt.dll wsock32.dll)

status=0
for file in "$@"; do
    imports=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    echo "$(basename "$file"): $(echo $imports)"

    for dll in $imports; do
        if [[ " ${allowed[*]} " != *" $dll "* ]]; then
            echo "  imports $dll, which does not ship with Windows" >&2
            status=1
        fi
    done
done

exit $status
