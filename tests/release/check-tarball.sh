#!/usr/bin/env bash
# A Linux tarball and its install.sh, as a user takes them: the tarball holds one folder with
# exactly the expected files, root's, in plain modes and one date, its programs and plug-ins for
# its architecture; install.sh, called from any folder, puts every file in its place for the user
# (HOME) and for everyone (--system, under a stand-in for /usr/local), where olvar-render finds
# the plug-in without being told and renders through it and lilv finds the LV2 bundle;
# --uninstall removes exactly what it installed and leaves the user's own files; a newer version
# replaces an older one's bundles whole; and it refuses, changing nothing, where it cannot write
# and on another architecture. Each check unpacks the tarball into a folder of its own. On a
# machine of another architecture install.sh is told the tarball's by a stand-in uname, and the
# programs run through qemu-user's binfmt entry, or not at all when it is not enabled.
# Usage: check-tarball.sh olvar-VERSION-linux-ARCH.tar.xz
set -euo pipefail
source "$(dirname "$0")/checks.sh"
umask 022

tarball=$(realpath "$1")
version=$("$(dirname "$0")/../../scripts/version.sh")
top=$(basename "$tarball" .tar.xz)
arch=${top##*-linux-}
if [ "$top" != "olvar-$version-linux-x86_64" ] && [ "$top" != "olvar-$version-linux-aarch64" ]; then
    echo "check-tarball.sh: not an olvar-$version-linux-ARCH.tar.xz: $1" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/olvar-check-tarball.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The refusal checks run install.sh as another user, who reads the unpacked files.
chmod 755 "$work"

# Every plug-in instance asks a closed loopback port for updates.
source "$(dirname "$0")/../../scripts/offline.sh"

# uname -m answering another machine's name, for install.sh.
pretend_machine() {
    local folder=$work/machine-$1
    if [ ! -d "$folder" ]; then
        mkdir -m 755 "$folder"
        # shellcheck disable=SC2016
        printf '#!/bin/sh\nif [ "$1" = -m ]; then echo %s; else exec %s "$@"; fi\n' "$1" "$(command -v uname)" \
            > "$folder/uname"
        chmod 755 "$folder/uname"
    fi
    echo "$folder"
}

machine=$(uname -m)
installer_path=$PATH
if [ "$arch" != "$machine" ]; then
    installer_path=$(pretend_machine "$arch"):$PATH
fi
other_arch=aarch64
[ "$arch" != aarch64 ] || other_arch=x86_64

runs_here=1
skip_note=
if [ "$arch" != "$machine" ] && ! grep -qx enabled "/proc/sys/fs/binfmt_misc/qemu-$arch" 2> /dev/null; then
    runs_here=0
    skip_note="not run: the $arch programs need qemu-user's binfmt entry, which is not enabled (scripts/arm64/enable-binfmt.sh)"
fi

licenses=(JUCE libpng libjpeg-turbo zlib FreeType Fontconfig Expat FLAC Ogg Vorbis libebur128 GCC-runtime)
expected_files=(
    LICENSE README.txt install.sh olvar olvar-render olvar.1 olvar-render.1 olvar.desktop olvar.png
    olvar-manual.html "Olvar.vst3/Contents/$arch-linux/Olvar.so"
    Olvar.lv2/Olvar.so Olvar.lv2/OlvarUI.so Olvar.lv2/manifest.ttl Olvar.lv2/olvar.ttl Olvar.lv2/ui.ttl
)
for license in "${licenses[@]}"; do
    expected_files+=("licenses/$license.txt")
done
programs=(install.sh olvar olvar-render)
elf_files=(olvar olvar-render "Olvar.vst3/Contents/$arch-linux/Olvar.so" Olvar.lv2/Olvar.so Olvar.lv2/OlvarUI.so)

# A folder of the check's own under $work, with the tarball unpacked in it: sets dir and files.
unpack() {
    dir=$(mktemp -d "$work/check.XXXXXX")
    chmod 755 "$dir"
    tar -xJf "$tarball" -C "$dir"
    files=$dir/$top
}

# install.sh with its arguments, from another folder than its own, as on the tarball's machine.
install_sh() {
    (cd / && PATH=$installer_path "$files/install.sh" "$@")
}

# Every file under a folder, with its checksum: what the user had, to compare after.
snapshot() {
    (cd "$1" && find . ! -type d -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

# Everything under a folder, folders too.
everything_under() {
    (cd "$1" && find . | LC_ALL=C sort)
}

# Where install.sh puts each file of the folder, as "FILE DESTINATION" lines, given the layout's
# VST3, LV2, program and data folders.
placements() {
    local vst3=$1 lv2=$2 bin=$3 share=$4 file
    for file in "${expected_files[@]}"; do
        case $file in
            Olvar.vst3/*) echo "$file $vst3/$file" ;;
            Olvar.lv2/*) echo "$file $lv2/$file" ;;
            olvar | olvar-render) echo "$file $bin/$file" ;;
            olvar.desktop) echo "$file $share/applications/$file" ;;
            olvar.png) echo "$file $share/icons/hicolor/256x256/apps/$file" ;;
            *.1) echo "$file $share/man/man1/$file" ;;
            olvar-manual.html | LICENSE | licenses/*) echo "$file $share/doc/olvar/$file" ;;
        esac
    done
}

user_placements() {
    placements "$1/.vst3" "$1/.lv2" "$1/.local/bin" "$1/.local/share"
}

system_placements() {
    placements "$1/lib/vst3" "$1/lib/lv2" "$1/bin" "$1/share"
}

# Each placed file holds the folder's bytes (the user's menu entry starts the app by its full
# path), programs 755 and the rest 644; the folders on the way are readable by everyone.
installedAsPlaced() {
    local placements=$1 desktop_exec=$2 file destination status=0 mode want
    while read -r file destination; do
        if [ ! -f "$destination" ]; then
            echo "missing: $destination"
            status=1
            continue
        fi
        if [ "$file" = olvar.desktop ] && [ -n "$desktop_exec" ]; then
            same_text "$(sed "s|^Exec=olvar\$|Exec=$desktop_exec|" "$files/$file")" "$(cat "$destination")" || status=1
        else
            cmp "$files/$file" "$destination" || status=1
        fi
        want=644
        if [ "$file" = olvar ] || [ "$file" = olvar-render ]; then want=755; fi
        mode=$(stat -c %a "$destination")
        [ "$mode" = "$want" ] || { echo "mode $mode, not $want: $destination"; status=1; }
    done <<< "$placements"
    return $status
}

# The placed files and nothing else beside the given ones.
onlyThesePlaced() {
    local root=$1 placements=$2 own=$3
    same_text "$( (cut -d' ' -f2- <<< "$placements" | sed "s|^$root/|./|"; [ -z "$own" ] || echo "$own") | LC_ALL=C sort)" \
        "$(cd "$root" && find . ! -type d | LC_ALL=C sort)"
}

lv2_uri() {
    sed -n 's/^<\([^>#]*\)>$/\1/p' "$files/Olvar.lv2/manifest.ttl" | head -n 1
}

lv2FoundIn() {
    local uri found
    uri=$(lv2_uri)
    found=$(LV2_PATH=$1 lv2ls)
    grep -qxF "$uri" <<< "$found" || { echo "lv2ls with LV2_PATH=$1 lists no $uri: $found"; return 1; }
    echo "lilv finds $uri in $1"
}

# The installed programs start and carry the version, and olvar-render renders through the
# installed bundle: named with --plugin, and, when FOUND_IN is given, found there without it.
installedProgramsRender() {
    local bin=$1 vst3=$2 home=$3 found_in=${4:-} report
    if [ $runs_here = 0 ]; then
        echo "$skip_note"
        return 0
    fi
    same_text "olvar (Olvar) $version" "$(HOME=$home "$bin/olvar" --version)" || return 1
    same_text "olvar-render (Olvar) $version" "$(HOME=$home "$bin/olvar-render" --version)" || return 1
    report=$(cd "$dir" && HOME=$home "$bin/olvar-render" --plugin "$vst3/Olvar.vst3" --length 2 --readout +50 \
                 --no-plot -o "$dir/named.wav") || { echo "$report"; return 1; }
    head -n 1 <<< "$report"
    [ -s "$dir/named.wav" ] || { echo "no audio written"; return 1; }
    if [ -n "$found_in" ]; then
        report=$(cd "$dir" && HOME=$home "$bin/olvar-render" --length 2 --readout +50 --no-plot -o "$dir/found.wav") ||
            { echo "$report"; return 1; }
        head -n 1 <<< "$report"
        grep -q "^Olvar .* from $found_in/Olvar.vst3\$" <<< "$report" ||
            { echo "olvar-render did not load $found_in/Olvar.vst3"; return 1; }
        cmp "$dir/named.wav" "$dir/found.wav"
    fi
}

# --- The tarball ---------------------------------------------------------------------------------
holdsOneFolderWithExactlyTheExpectedFiles() {
    local want file
    want=$(for file in "${expected_files[@]}"; do
               echo "$top/$file"
               while file=$(dirname "$file") && [ "$file" != . ]; do echo "$top/$file/"; done
           done
           echo "$top/"
    )
    same_text "$(LC_ALL=C sort -u <<< "$want")" "$(tar -tJf "$tarball" | LC_ALL=C sort)"
}

rootsFilesInPlainModesOneDateInNameOrder() {
    local listing names
    listing=$(tar --numeric-owner -tvJf "$tarball")
    awk -v top="$top/" -v programs=" ${programs[*]} " '
        { path = $6; file = substr(path, length(top) + 1) }
        $2 != "0/0" { print "not 0/0: " path; bad = 1 }
        NR == 1 { date = $4 " " $5 }
        $4 " " $5 != date { print "another date: " path; bad = 1 }
        path ~ /\/$/ { if ($1 != "drwxr-xr-x") { print $1 " " path; bad = 1 }; next }
        index(programs, " " file " ") { if ($1 != "-rwxr-xr-x") { print $1 " " path; bad = 1 }; next }
        $1 != "-rw-r--r--" { print $1 " " path; bad = 1 }
        END { exit bad }' <<< "$listing" || return 1
    # Each folder's entries in name order, as tar --sort=name writes them.
    names=$(tar -tJf "$tarball")
    same_text "$(tr '/' '\001' <<< "$names" | LC_ALL=C sort | tr '\001' '/')" "$names"
}

programsAndPluginsArePortable() {
    unpack
    bash "$(dirname "$0")/portable-binaries.sh" "${elf_files[@]/#/$files/}" | grep -v '^ok'
}

programsAndPluginsAreStrippedForTheArchitecture() {
    local machine_name file header status=0
    case $arch in
        x86_64) machine_name="Advanced Micro Devices X86-64" ;;
        aarch64) machine_name=AArch64 ;;
    esac
    unpack
    for file in "${elf_files[@]}"; do
        header=$(readelf -h "$files/$file" | sed -n 's/^ *Machine: *//p')
        [ "$header" = "$machine_name" ] || { echo "$file: $header"; status=1; }
        if readelf -S --wide "$files/$file" | grep -q ' \.symtab '; then
            echo "$file: not stripped"
            status=1
        fi
    done
    return $status
}

textsNameTheVersionAndArchitecture() {
    unpack
    same_text "Olvar $version for Linux ($arch)" "$(head -n 1 "$files/README.txt")" || return 1
    if grep -n '@[A-Z]*@' "$files/README.txt" "$files/install.sh"; then
        return 1
    fi
    sh -n "$files/install.sh" || return 1
    grep -q "^Installs Olvar $version for Linux $arch " <<< "$(install_sh --help)" || return 1
    grep -q "^\.TH OLVAR .*\"Olvar $version\"" "$files/olvar.1" &&
        grep -q "^\.TH OLVAR-RENDER .*\"Olvar $version\"" "$files/olvar-render.1"
}

# --- install.sh for the user ---------------------------------------------------------------------
userInstallPutsEveryFileInPlace() {
    unpack
    local home=$dir/home placed
    mkdir "$home"
    HOME=$home install_sh || return 1
    placed=$(user_placements "$home")
    installedAsPlaced "$placed" "$home/.local/bin/olvar" && onlyThesePlaced "$home" "$placed" ""
}

userInstallRendersAndIsFoundWhereHostsLook() {
    unpack
    local home=$dir/home
    mkdir "$home"
    HOME=$home install_sh > /dev/null || return 1
    installedProgramsRender "$home/.local/bin" "$home/.vst3" "$home" "$home/.vst3" &&
        lv2FoundIn "$home/.lv2"
}

uninstallRemovesExactlyWhatWasInstalled() {
    unpack
    local home=$dir/home before folder
    # The user's own files, some in folders install.sh writes to and one in the manual's folder.
    for folder in .vst3/Other.vst3/Contents .lv2/other.lv2 .local/bin .local/share/applications \
                  .local/share/man/man1 .local/share/doc/olvar; do
        mkdir -p "$home/$folder"
        echo "the user's" > "$home/$folder/own-file"
    done
    before=$(snapshot "$home")
    HOME=$home install_sh > /dev/null || return 1
    HOME=$home install_sh --uninstall || return 1
    same_text "$before" "$(snapshot "$home")" || return 1
    # Again: nothing left to remove, and no complaint.
    HOME=$home install_sh --uninstall
}

uninstallLeavesNoEmptyManualFolder() {
    unpack
    local home=$dir/home
    mkdir "$home"
    HOME=$home install_sh > /dev/null && HOME=$home install_sh --uninstall > /dev/null || return 1
    if [ -n "$(snapshot "$home")" ] || [ -e "$home/.local/share/doc/olvar" ]; then
        echo "left:"
        everything_under "$home"
        return 1
    fi
}

newerVersionReplacesTheOlderOnesBundlesWhole() {
    unpack
    local home=$dir/home newer=$dir/newer folder status=0
    mkdir "$home"
    # The newer version's bundles lack a file of the older's and hold one it has not.
    cp -a "$files" "$newer"
    rm "$newer/Olvar.lv2/ui.ttl" "$newer/licenses/Expat.txt"
    mkdir "$newer/Olvar.vst3/Contents/Resources"
    echo '{}' > "$newer/Olvar.vst3/Contents/Resources/moduleinfo.json"
    echo '# newer' > "$newer/Olvar.lv2/newer.ttl"
    sed -i "s/^version='$version'\$/version='$version.1'/" "$newer/install.sh"
    compare() {
        diff -r "$1/Olvar.vst3" "$home/.vst3/Olvar.vst3" &&
            diff -r "$1/Olvar.lv2" "$home/.lv2/Olvar.lv2" &&
            diff -r "$1/licenses" "$home/.local/share/doc/olvar/licenses"
    }
    HOME=$home install_sh > /dev/null || return 1
    (cd / && HOME=$home PATH=$installer_path "$newer/install.sh") || return 1
    compare "$newer" || { echo "the newer over the older differs"; status=1; }
    # And back: the older's files over the newer's.
    HOME=$home install_sh > /dev/null || return 1
    compare "$files" || { echo "the older over the newer differs"; status=1; }
    onlyThesePlaced "$home" "$(user_placements "$home")" "" || status=1
    return $status
}

# --- install.sh refusing -------------------------------------------------------------------------
# Runs as an unprivileged user (65534) when this is root, who writes anywhere.
as_other_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
    else
        "$@"
    fi
}

# install.sh as another user: it fails with one line on stderr and nothing on stdout, and what is
# under the given folder stays as it was.
refusedWithOneLine() {
    local folder=$1 before status=0 out err
    shift
    before=$(everything_under "$folder")
    as_other_user env "$@" PATH="$installer_path" "$files/install.sh" ${install_options[@]+"${install_options[@]}"} \
        > "$dir.out" 2> "$dir.err" || status=$?
    out=$(cat "$dir.out")
    err=$(cat "$dir.err")
    echo "exit status $status: $err"
    [ $status -ne 0 ] || { echo "not refused"; return 1; }
    [ -z "$out" ] || { echo "and on stdout: $out"; return 1; }
    [ "$(wc -l < "$dir.err")" = 1 ] || { echo "not one line"; return 1; }
    same_text "$before" "$(everything_under "$folder")"
}

# Refused with one line, nothing changed, in a HOME that the given function has readied. Run as
# root, the folders named after HOME go to an unprivileged user, for whom permissions count.
refusedInAHomeThat() {
    unpack
    local home=$dir/home
    mkdir -p "$home"
    "$1" "$home"
    install_options=()
    local status=0
    refusedWithOneLine "$home" HOME="$home" || status=$?
    chmod -R u+w "$home"
    return $status
}

givenToTheUser() {
    if [ "$(id -u)" -eq 0 ]; then
        chown 65534:65534 "$@"
    fi
}

cannotBeWritten() {
    chmod 555 "$1"
}

# One destination deep in HOME that cannot be written: refused before any other is touched.
hasOneUnwritableFolderDeepInside() {
    mkdir -p "$1/.local/share/man"
    chmod 555 "$1/.local/share/man"
    givenToTheUser "$1" "$1/.local" "$1/.local/share"
}

# An installed bundle with a folder the user cannot empty would go only in part.
holdsABundleTheUserCannotReplace() {
    local contents=$1/.vst3/Olvar.vst3/Contents/$arch-linux
    mkdir -p "$contents"
    echo "an older plug-in" > "$contents/Olvar.so"
    chmod 555 "$contents"
    givenToTheUser "$1" "$1/.vst3"
}

refusesASystemInstallWithoutRoot() {
    unpack
    local prefix=$dir/prefix home=$dir/home
    mkdir -m 555 "$prefix"
    mkdir -m 777 "$home"
    install_options=(--system)
    refusedWithOneLine "$dir" HOME="$home" OLVAR_SYSTEM_PREFIX="$prefix" &&
        grep -q 'sudo' "$dir.err"
}

refusesAnotherArchitecture() {
    unpack
    local home=$dir/home status=0
    mkdir "$home"
    (cd / && HOME=$home PATH=$(pretend_machine "$other_arch"):$PATH "$files/install.sh") \
        > "$dir/out" 2> "$dir/err" || status=$?
    cat "$dir/err"
    [ $status -ne 0 ] && [ ! -s "$dir/out" ] && [ "$(wc -l < "$dir/err")" = 1 ] &&
        grep -q "$arch" "$dir/err" && same_text "" "$(everything_under "$home" | grep -vx '\.')"
}

helpAndUnknownOptions() {
    unpack
    local status=0
    grep -q '^usage: \./install\.sh \[--system\] \[--uninstall\]$' <<< "$(install_sh --help)" ||
        { echo "no usage line"; return 1; }
    install_sh --frobnicate > "$dir/out" 2> "$dir/err" || status=$?
    cat "$dir/err"
    [ $status -eq 2 ] && [ ! -s "$dir/out" ] && grep -q -- --frobnicate "$dir/err"
}

# --- install.sh for everyone ---------------------------------------------------------------------
systemInstallAndUninstall() {
    unpack
    local prefix=$dir/usr-local home=$dir/home before placed stray
    mkdir -p "$home" "$prefix/bin" "$prefix/lib/vst3/Other.vst3"
    echo "another program" > "$prefix/bin/other"
    echo "another plug-in" > "$prefix/lib/vst3/Other.vst3/file"
    before=$(snapshot "$prefix")
    # A root with a tight umask still installs files everyone can read.
    (umask 077 && HOME=$home OLVAR_SYSTEM_PREFIX=$prefix install_sh --system) || return 1
    placed=$(system_placements "$prefix")
    installedAsPlaced "$placed" "" || return 1
    onlyThesePlaced "$prefix" "$placed" "$(printf './bin/other\n./lib/vst3/Other.vst3/file')" || return 1
    stray=$(find "$prefix" -type d ! -perm 755)
    [ -z "$stray" ] || { echo "folders not 755: $stray"; return 1; }
    same_text "" "$(everything_under "$home" | grep -vx '\.')" || { echo "HOME was written to"; return 1; }
    installedProgramsRender "$prefix/bin" "$prefix/lib/vst3" "$home" || return 1
    lv2FoundIn "$prefix/lib/lv2" || return 1
    HOME=$home OLVAR_SYSTEM_PREFIX=$prefix install_sh --system --uninstall || return 1
    same_text "$before" "$(snapshot "$prefix")"
}

echo "Checking $(basename "$tarball")"
[ $runs_here = 1 ] || echo "($skip_note)"
check "one folder with exactly the expected files" holdsOneFolderWithExactlyTheExpectedFiles
check "root's files, programs 755, the rest 644, one date, in name order" rootsFilesInPlainModesOneDateInNameOrder
check "programs and plug-ins stripped, for $arch" programsAndPluginsAreStrippedForTheArchitecture
check "programs and plug-ins portable: glibc 2.35 and ALSA at most, no C++ runtime" programsAndPluginsArePortable
check "README, install.sh and manual pages name $version and $arch" textsNameTheVersionAndArchitecture
check "user install: every file in its place, nothing more" userInstallPutsEveryFileInPlace
check "user install: olvar-render finds the VST3 and renders, lilv finds the LV2" userInstallRendersAndIsFoundWhereHostsLook
check "uninstall removes exactly what was installed, the user's files stay" uninstallRemovesExactlyWhatWasInstalled
check "uninstall leaves no empty manual folder" uninstallLeavesNoEmptyManualFolder
check "a newer version replaces the older one's bundles whole, and back" newerVersionReplacesTheOlderOnesBundlesWhole
check "refused, nothing changed: a HOME the user cannot write" refusedInAHomeThat cannotBeWritten
check "refused, nothing changed: one unwritable folder deep in HOME" refusedInAHomeThat hasOneUnwritableFolderDeepInside
check "refused, nothing changed: an installed bundle the user cannot replace" refusedInAHomeThat holdsABundleTheUserCannotReplace
check "refused, nothing changed: --system without root" refusesASystemInstallWithoutRoot
check "refused, nothing changed: another architecture ($other_arch)" refusesAnotherArchitecture
check "--help shows the usage; an unknown option exits 2" helpAndUnknownOptions
check "--system: every file in its place for everyone, renders, uninstalls" systemInstallAndUninstall
finish
