#!/usr/bin/env bash
# The Windows installer and zip under Wine, in a Wine prefix of their own, as a studio that
# deploys with scripts uses them: an older version is installed silently (/S), then this one over
# it, then this one again over itself. Each time the files, the Start-menu entries (the app and
# the manual) and the uninstall key are where they belong (wine reg query), the installed files
# are the zip's bytes, olvar-info.exe reads the installed bundle in Common Files with the Linux
# edition's identity, and the installed olvar-render.exe finds it there without being told and
# renders through it. Last the registered quiet uninstall string removes every file, folder and
# key the installers made.
# Usage: check-windows-installer.sh SETUP.exe WINDOWS.zip WINDOWS_BUILD_DIR LINUX_BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/checks.sh"

setup=$(realpath "$1")
zip=$(realpath "$2")
windows_build=$(realpath "$3")
linux_build=$(realpath "$4")
repo=$(cd "$(dirname "$0")/../.." && pwd)
version=$("$repo/scripts/version.sh")

work=$(mktemp -d "${TMPDIR:-/tmp}/olvar-check-setup.XXXXXX")
prefix=$work/prefix
export WINEPREFIX=$prefix
trap '/usr/lib/wine/wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$0")/../../scripts/offline.sh"

wine() {
    "$repo/scripts/windows/wine-run.sh" --prefix "$prefix" "$@"
}

# Wine's uninstaller hands its work to a copy of itself: wait until every Wine program is done.
settled() {
    /usr/lib/wine/wineserver -w
}

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Olvar'
drive=$prefix/drive_c
install_dir="$drive/Program Files/RAVEK-AUDIO/Olvar"
vst3_dir="$drive/Program Files/Common Files/VST3"
start_menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"

# The zip's files, and an older installer made from them with the same script.
mkdir -p "$work/zip"
unzip -q "$zip" -d "$work/zip"
stage=$(echo "$work/zip"/*/)
stage=${stage%/}
makensis -V1 -DVERSION=1.0.0 -DSTAGE="$stage" -DOUTFILE="$work/older-setup.exe" "$repo/packaging/windows/Olvar.nsi"

# The value of one entry of the uninstall key, or nothing.
registered() {
    wine reg query "$uninstall_key" /v "$1" 2> /dev/null | tr -d '\r' |
        awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

# Every file and folder under the places an installer writes to, for before and after.
snapshot() {
    (cd "$drive" && find "Program Files" "ProgramData/Microsoft/Windows/Start Menu" 2> /dev/null | LC_ALL=C sort)
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2> /dev/null | tr -d '\r' | grep -i olvar || true
}

installSilently() {
    wine "Z:$1" /S
    settled
}

isA64BitProgram() {
    local format
    format=$(x86_64-w64-mingw32-objdump -f "$setup" | sed -n 's/.*file format //p')
    echo "$format"
    [ "$format" = pei-x86-64 ]
}

filesAndStartMenuEntryAreInPlace() {
    local status=0 file
    for file in "$vst3_dir/Olvar.vst3/Contents/x86_64-win/Olvar.vst3" "$install_dir/Olvar.exe" \
                "$install_dir/olvar-render.exe" "$install_dir/LICENSE.txt" "$install_dir/uninstall.exe" \
                "$install_dir/olvar-manual.html" "$start_menu/Olvar.lnk" "$start_menu/Olvar manual.lnk"; do
        [ -f "$file" ] || { echo "missing: ${file#"$drive/"}"; status=1; }
    done
    return $status
}

uninstallKeyDescribesThisVersion() {
    wine reg query "$uninstall_key" | tr -d '\r'
    same_text "Olvar" "$(registered DisplayName)" &&
        same_text "$version" "$(registered DisplayVersion)" &&
        same_text "RAVEK-AUDIO" "$(registered Publisher)" &&
        same_text 'C:\Program Files\RAVEK-AUDIO\Olvar' "$(registered InstallLocation)" &&
        same_text '"C:\Program Files\RAVEK-AUDIO\Olvar\uninstall.exe" /S' "$(registered QuietUninstallString)" &&
        same_text '"C:\Program Files\RAVEK-AUDIO\Olvar\uninstall.exe"' "$(registered UninstallString)" &&
        [ $(( $(registered EstimatedSize) )) -gt 1000 ]
}

installedFilesAreTheZipsBytes() {
    local status=0 file target
    while IFS= read -r file; do
        case $file in
            VST3/*) target="$vst3_dir/${file#VST3/}" ;;
            *) target="$install_dir/$file" ;;
        esac
        cmp "$stage/$file" "$target" || status=1
    done < <(cd "$stage" && find . -type f | sed 's,^\./,,' | LC_ALL=C sort)

    # And nothing installed that the zip does not have, but the uninstaller.
    local installed zipped
    installed=$( (cd "$install_dir" && find . -type f ! -name uninstall.exe; cd "$vst3_dir" && find ./Olvar.vst3 -type f |
                  sed 's,^\./,./VST3/,') | LC_ALL=C sort)
    zipped=$(cd "$stage" && find . -type f | LC_ALL=C sort)
    same_text "$zipped" "$installed" || status=1
    return $status
}

# olvar-info's report without the lines that name the bundle's place (see tests/windows/).
hostView() {
    grep -v '^Bundle:' | sed 's/^\(Identifier: *VST3-Olvar-\)[0-9a-f]*-/\1-/'
}

infoReadsTheInstalledBundleAsOnLinux() {
    local installed
    installed=$(wine "Z:$windows_build/tools/olvar-info.exe" 'C:\Program Files\Common Files\VST3\Olvar.vst3' | tr -d '\r' | hostView)
    echo "$installed"
    same_text "$("$linux_build/tools/olvar-info" "$linux_build/Olvar_artefacts/Release/VST3/Olvar.vst3" | hostView)" "$installed"
}

# Without --plugin it looks where Windows hosts look, and finds the installed bundle there.
installedRenderToolFindsAndRendersThroughTheInstalledPlugin() {
    wine "Z:$install_dir/olvar-render.exe" --length 1 --readout +50 -o "Z:$work/rendered.wav" | tr -d '\r' > "$work/render.txt"
    grep -E '^(Olvar|Settings)' "$work/render.txt"
    grep -q '^Olvar .* from C:\\Program Files\\Common Files\\VST3\\Olvar.vst3$' "$work/render.txt" && [ -s "$work/rendered.wav" ]
}

onlyOneVersionIsRegistered() {
    local keys
    keys=$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' | tr -d '\r' | grep -ci olvar || true)
    same_text 1 "$keys"
}

quietUninstallRemovesEverythingItMade() {
    local command
    command=$(registered QuietUninstallString)
    echo "running: $command"
    # The registered string: the quoted uninstaller, then its arguments.
    local program=${command#\"}
    program=${program%%\"*}
    local arguments=${command##*\" }
    # shellcheck disable=SC2086
    wine "$program" $arguments
    settled
    same_text "$before" "$(snapshot)"
}

echo "Checking $(basename "$setup") and $(basename "$zip") under Wine"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion' /v ProgramFilesDir > /dev/null # makes the prefix
settled
before=$(snapshot)

check "the installer is a 64-bit Windows program" isA64BitProgram
installSilently "$work/older-setup.exe"
check "an older version (1.0.0) installs silently" filesAndStartMenuEntryAreInPlace
installSilently "$setup"
check "$version installs silently over it: files and Start-menu entry" filesAndStartMenuEntryAreInPlace
check "$version replaces it: one uninstall entry" onlyOneVersionIsRegistered
check "the uninstall entry describes $version" uninstallKeyDescribesThisVersion
installSilently "$setup"
check "$version installs again over itself" filesAndStartMenuEntryAreInPlace
check "one uninstall entry after reinstalling" onlyOneVersionIsRegistered
check "installed files are the zip's bytes, and no more" installedFilesAreTheZipsBytes
check "olvar-info.exe reads the installed bundle as on Linux" infoReadsTheInstalledBundleAsOnLinux
check "installed olvar-render.exe without --plugin finds the installed plug-in and renders" installedRenderToolFindsAndRendersThroughTheInstalledPlugin
check "the quiet uninstall string removes every file, folder and key" quietUninstallRemovesEverythingItMade
finish
