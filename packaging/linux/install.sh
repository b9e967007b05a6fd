#!/bin/sh
# Installs Olvar from the folder this script is in, for the user running it or (--system) for
# everyone, and removes it again (--uninstall). Every destination folder is checked before
# anything changes; each bundle is copied beside its place, then renamed into it, so an older
# version's files never mix with this one's. OLVAR_SYSTEM_PREFIX replaces /usr/local, for tests.
set -eu

version='@VERSION@'
arch='@ARCH@'

usage() {
    cat <<EOF
usage: ./install.sh [--system] [--uninstall]

Installs Olvar $version for Linux $arch from this folder, in place of any Olvar
installed there before:
  (no option)   for you alone, without root: the plug-ins in ~/.vst3 and
                ~/.lv2, the programs olvar and olvar-render in ~/.local/bin, the
                menu entry, icon, manual pages, manual and licences under
                ~/.local/share
  --system      for everyone, as root (sudo ./install.sh --system): the
                plug-ins in /usr/local/lib/vst3 and /usr/local/lib/lv2, the
                programs in /usr/local/bin, the rest under /usr/local/share
  --uninstall   remove the files that install put there, and nothing else
  -h, --help    show this text
VST3 and LV2 hosts find the plug-ins there when they next scan for plug-ins.
OLVAR_SYSTEM_PREFIX, when set, takes the place of /usr/local (for testing).
EOF
}

fail() {
    echo "install.sh: $*" >&2
    exit 1
}

system=0
uninstall=0
for option in "$@"; do
    case $option in
        --system) system=1 ;;
        --uninstall) uninstall=1 ;;
        -h | --help)
            usage
            exit 0
            ;;
        *)
            echo "install.sh: unknown option: $option (see ./install.sh --help)" >&2
            exit 2
            ;;
    esac
done

here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)
# Folders made and files copied are readable by everyone, whatever the caller's umask.
umask 022

if [ $system = 1 ]; then
    root=${OLVAR_SYSTEM_PREFIX:-/usr/local}
    vst3_dir=$root/lib/vst3
    lv2_dir=$root/lib/lv2
    bin_dir=$root/bin
    share=$root/share
    for_whom=everyone
else
    root=${HOME:-}
    vst3_dir=$root/.vst3
    lv2_dir=$root/.lv2
    bin_dir=$root/.local/bin
    share=$root/.local/share
    for_whom="$(id -un 2> /dev/null || echo you) alone"
fi
case $root in
    /*) ;;
    *)
        if [ $system = 1 ]; then
            fail "OLVAR_SYSTEM_PREFIX is not an absolute path: $root"
        fi
        fail "HOME is not set to an absolute path: nowhere to install for you"
        ;;
esac
doc_dir=$share/doc/olvar

# What goes where: KIND|FILE IN THIS FOLDER|WHAT IT IS|DESTINATION. A tree (a bundle, a folder)
# is replaced whole; the user's menu entry starts the app by its full path, which a desktop
# session finds even when ~/.local/bin is not on its PATH.
if [ $system = 1 ]; then desktop_kind='file'; else desktop_kind='desktop'; fi
items="tree|Olvar.vst3|VST3 plug-in|$vst3_dir/Olvar.vst3
tree|Olvar.lv2|LV2 plug-in|$lv2_dir/Olvar.lv2
program|olvar|app|$bin_dir/olvar
program|olvar-render|render tool|$bin_dir/olvar-render
$desktop_kind|olvar.desktop|menu entry|$share/applications/olvar.desktop
file|olvar.png|icon|$share/icons/hicolor/256x256/apps/olvar.png
file|olvar.1|manual page|$share/man/man1/olvar.1
file|olvar-render.1|manual page|$share/man/man1/olvar-render.1
file|olvar-manual.html|manual|$doc_dir/olvar-manual.html
file|LICENSE|licence|$doc_dir/LICENSE
tree|licenses|licences|$doc_dir/licenses"

# Installing and removing leave these beside a destination for a moment; one left by an
# interrupted run is cleared by the next.
new_of() { echo "${1%/*}/.${1##*/}.olvar-new"; }
old_of() { echo "${1%/*}/.${1##*/}.olvar-old"; }

# Whether a folder can be written, or made: the nearest part of its path that exists (left in
# path) is a folder this user may write in.
writable_folder() {
    path=$1
    while [ ! -e "$path" ] && [ ! -L "$path" ]; do
        path=${path%/*}
        [ -n "$path" ] || path=/
    done
    [ -d "$path" ] && [ -w "$path" ] && [ -x "$path" ]
}

# Refuses for a folder that cannot be written to, or made where the given path blocks it.
refuse_folder() {
    if [ "$2" = "$1" ]; then
        reason="cannot write to $1"
    elif [ -d "$2" ]; then
        reason="cannot make $1: cannot write to $2"
    else
        reason="cannot make $1: $2 is not a folder"
    fi
    hint=
    if [ $system = 1 ] && [ "$(id -u)" -ne 0 ]; then
        hint=" (for everyone, run it as root: sudo ./install.sh --system)"
    fi
    fail "$reason; nothing was changed$hint"
}

# Every check first, so that a refusal leaves everything as it was.
check_item() {
    destination=$4
    writable_folder "${destination%/*}" || refuse_folder "${destination%/*}" "$path"
    if [ "$1" = tree ] && [ -d "$destination" ] && [ ! -L "$destination" ]; then
        # An existing tree goes whole, so every folder in it must let its entries go.
        stuck=$(find "$destination" -type d ! -exec test -w {} -a -x {} \; -print 2> /dev/null | head -n 1)
        [ -z "$stuck" ] || refuse_folder "$stuck" "$stuck"
    elif [ "$1" != tree ] && [ -d "$destination" ] && [ ! -L "$destination" ]; then
        fail "$destination is a folder where a file goes: nothing was changed"
    fi
}

# An interrupted install leaves no half-copied file behind, and puts back what it had moved aside.
pending=
aside=
cleanup() {
    [ -z "$pending" ] || rm -rf "$pending"
    if [ -n "$aside" ] && [ ! -e "$destination" ] && [ ! -L "$destination" ]; then
        mv "$aside" "$destination"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The menu entry's command is the app's full path, quoted as desktop entries quote.
desktop_exec() {
    case $1 in
        *[!A-Za-z0-9/._+-]*)
            printf '"%s"' "$(printf '%s' "$1" | sed 's/\\/\\\\\\\\/g; s/["`$]/\\\\&/g; s/%/%%/g')"
            ;;
        *) printf '%s' "$1" ;;
    esac
}

install_item() {
    kind=$1 source=$here/$2 destination=$4
    new=$(new_of "$destination")
    old=$(old_of "$destination")
    mkdir -p "${destination%/*}"
    rm -rf "$new" "$old"
    pending=$new
    case $kind in
        tree)
            cp -R "$source" "$new"
            chmod -R a+rX,u+w,go-w "$new"
            ;;
        desktop)
            exec_line="Exec=$(desktop_exec "$bin_dir/olvar")"
            while IFS= read -r line; do
                case $line in
                    Exec=olvar) line=$exec_line ;;
                esac
                printf '%s\n' "$line"
            done < "$source" > "$new"
            chmod 644 "$new"
            ;;
        program)
            cp "$source" "$new"
            chmod 755 "$new"
            ;;
        *)
            cp "$source" "$new"
            chmod 644 "$new"
            ;;
    esac
    if [ "$kind" = tree ]; then
        # A folder cannot be renamed over another: the old one steps aside first.
        if [ -e "$destination" ] || [ -L "$destination" ]; then
            mv "$destination" "$old"
            aside=$old
        fi
        mv "$new" "$destination"
        aside=
        rm -rf "$old"
    else
        # mv would move the file into a folder a link points to, not over the link.
        if [ -L "$destination" ] && [ -d "$destination" ]; then
            rm -f "$destination"
        fi
        mv -f "$new" "$destination"
    fi
    pending=
    printf '  %-13s %s\n' "$3" "$destination"
}

remove_item() {
    destination=$4
    if [ -e "$destination" ] || [ -L "$destination" ]; then
        rm -rf "$destination"
        printf '  %-13s %s\n' "$3" "$destination"
        removed=$((removed + 1))
    fi
    rm -rf "$(new_of "$destination")" "$(old_of "$destination")"
}

if [ $uninstall = 1 ]; then
    while IFS='|' read -r kind source what destination; do
        if [ -e "$destination" ] || [ -L "$destination" ]; then
            check_item "$kind" "$source" "$what" "$destination"
        fi
    done <<EOF
$items
EOF
    echo "Removing Olvar, installed for $for_whom:"
    removed=0
    while IFS='|' read -r kind source what destination; do
        remove_item "$kind" "$source" "$what" "$destination"
    done <<EOF
$items
EOF
    # Our own folder goes when it is empty; the shared ones stay.
    rmdir "$doc_dir" 2> /dev/null || true
    if [ $removed = 0 ]; then
        echo "  nothing: no file of Olvar's was there"
    fi
    exit 0
fi

machine=$(uname -m)
if [ "$machine" != "$arch" ]; then
    fail "these files are for $arch Linux and this machine is $machine: nothing was changed"
fi
while IFS='|' read -r kind source what destination; do
    if [ ! -e "$here/$source" ]; then
        fail "$here/$source is missing: run the install.sh of a whole unpacked olvar-$version-linux-$arch folder"
    fi
    check_item "$kind" "$source" "$what" "$destination"
done <<EOF
$items
EOF

echo "Installing Olvar $version for $for_whom:"
while IFS='|' read -r kind source what destination; do
    install_item "$kind" "$source" "$what" "$destination"
done <<EOF
$items
EOF
echo "VST3 and LV2 hosts find the plug-ins when they next scan for plug-ins; the app is in the menu as Olvar."

if [ $system = 0 ]; then
    case ":${PATH:-}:" in
        *":$bin_dir:"* | *":$bin_dir/:"*) ;;
        *) echo "Note: $bin_dir is not on your PATH, so the commands olvar and olvar-render need their full path until it is (many systems add it at the next login; or add it in ~/.profile)." ;;
    esac
    if [ "$(id -u)" -eq 0 ]; then
        echo "Note: that was for root alone; for everyone: ./install.sh --system"
    fi
fi
