#!/usr/bin/env bash
# A user's install of the Debian package on a system that has none of the build's packages: a
# minimal Debian root (debootstrap --variant=minbase) of the given release (this machine's by
# default; the package serves Debian 12 and 13 alike) from the package archives this machine's
# apt uses, in which `apt-get install ./PACKAGE.deb` pulls in what the package needs; there every
# shipped program finds its libraries, the Standalone app starts far enough to answer --version,
# olvar-render without --plugin finds the bundle where VST3 hosts look and renders the demo
# through it, and `apt-get purge olvar` leaves no file of ours behind.
# Given the Linux tarball and the build tree it was made from, the bare root first takes the
# tarball as another distribution's user would, before any package is added: a user's
# `./install.sh` puts everything under their home, where the plug-ins and olvar-render find every
# library they need, olvar-render finds the VST3 where hosts look and renders the build tree's
# audio; with lilv-utils added, lv2apply finds the LV2 there and renders the build tree's LV2
# audio; `./install.sh --uninstall` leaves no file of ours.
# A fresh root is kept for a day in OLVAR_ROOT_CACHE (default /var/cache/olvar-test-roots), so
# that runs on one machine do not each download a system.
# `--make-root CODENAME` only makes the cached root, so that a run can have it made early.
# Needs root (debootstrap, chroot).
# Usage: check-clean-install.sh PACKAGE.deb [CODENAME [TARBALL LINUX_BUILD_DIR]]
#        check-clean-install.sh --make-root CODENAME
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$0" "$@"
fi
source "$(dirname "$0")/checks.sh"
# The update checks of the programs run in the root go to a closed loopback port.
source "$(dirname "$0")/../../scripts/offline.sh"

make_root_only=0
if [ "$1" = --make-root ]; then
    make_root_only=1
else
    deb=$(realpath "$1")
    package_file=$(basename "$deb")
fi

. /etc/os-release
codename=${2:-$VERSION_CODENAME}
architecture=$(dpkg --print-architecture)

# The machine's own archives (main, updates, security) for the release, as its apt reads them
# for its own: one "URI suite" line each. The first is the release itself.
archives=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(IDENTIFIER) $(ARCHITECTURE)' |
               awk -v machine="$VERSION_CODENAME" -v codename="$codename" -v arch="$architecture" '
                   $3 == "Packages" && $4 == arch && index($2, machine) == 1 {
                       print $1, codename substr($2, length(machine) + 1) }' |
               sort -u | sort -k2,2)
mirror=$(echo "$archives" | awk -v codename="$codename" '$2 == codename { print $1; exit }')
if [ -z "$mirror" ]; then
    echo "no archive for $codename in this machine's apt configuration" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/olvar-clean-root.XXXXXX")
root=$work/root
cleanup() {
    umount "$root/proc" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cache=${OLVAR_ROOT_CACHE:-/var/cache/olvar-test-roots}
cached_root=$cache/$codename-$architecture.tar
started=$SECONDS
mkdir -p "$root" "$cache"
if [ -n "$(find "$cached_root" -mmin -1440 2> /dev/null)" ]; then
    [ $make_root_only = 0 ] || exit 0
    echo "Unpacking a clean $codename root made less than a day ago ($cached_root)"
    tar -xpf "$cached_root" -C "$root"
else
    echo "Making a clean $codename root from $mirror"
    if ! debootstrap --variant=minbase "$codename" "$root" "$mirror" > "$work/debootstrap.log" 2>&1; then
        tail -n 20 "$work/debootstrap.log" >&2
        exit 1
    fi
    tar -cpf "$cached_root.$$" -C "$root" . && mv "$cached_root.$$" "$cached_root"
    if [ $make_root_only = 1 ]; then
        echo "  made in $((SECONDS - started)) s"
        exit 0
    fi
fi
echo "$archives" | awk '{ print "deb " $1 " " $2 " main" }' > "$root/etc/apt/sources.list"
mount -t proc proc "$root/proc"
echo "  root made in $((SECONDS - started)) s"

inRoot() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive OLVAR_UPDATE_ENDPOINT="$OLVAR_UPDATE_ENDPOINT" no_proxy='*' "$@"
}

installedPackages() {
    inRoot dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | LC_ALL=C sort
}

files_before=$(cd "$root" && find . -xdev | LC_ALL=C sort)

if [ -n "${3:-}" ]; then
    tarball=$(realpath "$3")
    build=$(realpath "${4:?the build tree the tarball was made from}")
    folder=$(tar -tf "$tarball" | awk -F/ 'NR == 1 { print $1 }')
    build_vst3=$build/Olvar_artefacts/Release/VST3/Olvar.vst3
    build_lv2=$build/Olvar_artefacts/Release/LV2/Olvar.lv2
    user=listener
    home=/home/$user

    asTheUser() {
        chroot --userspec="$user:$user" "$root" env -i PATH="$home/.local/bin:/usr/bin:/bin" HOME="$home" \
            LANG=C.UTF-8 OLVAR_UPDATE_ENDPOINT="$OLVAR_UPDATE_ENDPOINT" no_proxy='*' "$@"
    }

    everythingInHome() {
        (cd "$root$home" && find . ! -type d | LC_ALL=C sort)
    }

    userInstallsTheTarball() {
        tar -xf "$tarball" -C "$root$home" && chown -R "$owner" "$root$home/$folder" &&
            asTheUser sh -c "cd ~/$folder && ./install.sh" > "$work/tarball.txt" 2>&1 || {
            cat "$work/tarball.txt"
            return 1
        }
        cat "$work/tarball.txt"
    }

    # The bare system has no ALSA: the Standalone app alone may need it.
    tarballProgramsFindTheirLibraries() {
        local status=0 files file missing
        # The globs are the root's.
        files=$(inRoot sh -c "ls -d $home/.local/bin/olvar $home/.local/bin/olvar-render \
                              $home/.vst3/Olvar.vst3/Contents/*/Olvar.so $home/.lv2/Olvar.lv2/*.so") || return 1
        for file in $files; do
            missing=$(inRoot ldd "$file" | awk '/not found/ { print $1 }')
            if [ "$file" = "$home/.local/bin/olvar" ]; then
                missing=$(echo "$missing" | grep -vx 'libasound.so.2' || true)
            fi
            [ -z "$missing" ] || { echo "$file: $missing"; status=1; }
        done
        return $status
    }

    # The demo through the VST3 that olvar-render finds in ~/.vst3, as the build tree renders it.
    tarballRendersTheBuildTreesAudio() {
        local settings=(--length 2 --readout +50 --pitch 0.3)
        "$build/tools/olvar-render" --plugin "$build_vst3" "${settings[@]}" --no-plot -o "$work/built.wav" > /dev/null &&
            asTheUser sh -c "mkdir -p ~/render && cd ~/render && olvar-render ${settings[*]} -o tarball.wav" \
                > "$work/render.txt" 2>&1 || {
            cat "$work/render.txt"
            return 1
        }
        grep -E '^(Olvar |Audio: )' "$work/render.txt"
        grep -q "^Olvar .* from $home/.vst3/Olvar.vst3\$" "$work/render.txt" &&
            cmp "$work/built.wav" "$root$home/render/tarball.wav"
    }

    # lilv's lv2apply, added to the root as a user would add it, finds the LV2 in ~/.lv2.
    tarballLv2RendersTheBuildTreesAudio() {
        local uri controls=(-c dbMain 0.9 -c dbPitch 0.2)
        uri=$(sed -n 's/^<\([^>#]*\)>$/\1/p' "$build_lv2/manifest.ttl" | head -n 1)
        inRoot apt-get install -y -q --no-install-recommends lilv-utils >> "$work/apt.log" 2>&1 || {
            tail -n 30 "$work/apt.log"
            return 1
        }
        "$build/tools/olvar-render" --plugin "$build_vst3" --length 2 --enable off --no-plot -o "$work/lv2-in.wav" \
            > /dev/null &&
            LV2_PATH=$build_lv2/.. lv2apply "${controls[@]}" -i "$work/lv2-in.wav" -o "$work/lv2-built.wav" "$uri" &&
            install -m 644 "$work/lv2-in.wav" "$root$home/render/lv2-in.wav" && chown "$owner" "$root$home/render/lv2-in.wav" &&
            asTheUser lv2apply "${controls[@]}" -i "$home/render/lv2-in.wav" -o "$home/render/lv2.wav" "$uri" &&
            cmp "$work/lv2-built.wav" "$root$home/render/lv2.wav"
    }

    userUninstallLeavesNoFileOfOurs() {
        asTheUser sh -c "cd ~/$folder && ./install.sh --uninstall" > "$work/uninstall.txt" 2>&1 || {
            cat "$work/uninstall.txt"
            return 1
        }
        # The renders are the user's, the unpacked tarball what they downloaded.
        rm -rf "$root$home/render" "$root$home/$folder"
        same_text "$home_before" "$(everythingInHome)" || return 1
        # Nor anywhere else: only the packages the user added may have brought files.
        new=$(LC_ALL=C comm -13 <(echo "$files_before") <(cd "$root" && find . -xdev | LC_ALL=C sort))
        if echo "$new" | grep -i olvar | grep -v -E '^\./var/(log|cache/apt|lib/apt)/'; then
            return 1
        fi
    }

    inRoot useradd --create-home --shell /bin/sh "$user"
    owner=$(inRoot id -u "$user"):$(inRoot id -g "$user")
    inRoot apt-get update -q > "$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; exit 1; }
    home_before=$(everythingInHome)
    check "$(basename "$tarball") in the bare root: a user's ./install.sh" userInstallsTheTarball
    check "the tarball's plug-ins and programs find their libraries (the app all but ALSA)" tarballProgramsFindTheirLibraries
    check "olvar-render finds ~/.vst3/Olvar.vst3 and renders the build tree's audio" tarballRendersTheBuildTreesAudio
    check "with lilv-utils added, lv2apply finds ~/.lv2/Olvar.lv2 and renders the build tree's audio" \
        tarballLv2RendersTheBuildTreesAudio
    check "./install.sh --uninstall leaves no file of ours" userUninstallLeavesNoFileOfOurs
fi

# The system before the package (with lilv-utils, when the tarball came first).
files_before=$(cd "$root" && find . -xdev | LC_ALL=C sort)
packages_before=$(installedPackages)
cp "$deb" "$root/tmp/"

installsWithAptAsAUserDoes() {
    local started=$SECONDS pulled
    inRoot apt-get update -q > "$work/apt.log" 2>&1 &&
        inRoot apt-get install -y -q "./tmp/$package_file" >> "$work/apt.log" 2>&1 || {
        tail -n 30 "$work/apt.log"
        return 1
    }
    pulled=$(LC_ALL=C comm -13 <(echo "$packages_before") <(installedPackages))
    echo "apt-get install ./$package_file: $(echo "$pulled" | wc -l) packages in $((SECONDS - started)) s:"
    echo "$pulled" | xargs | fold -s -w 96
    # What the package needs, not what building it needed.
    if echo "$pulled" | grep -E -e '-dev$' -e '^(cmake|g\+\+|gcc|juce-modules-source|make|pkg-config)'; then
        echo "build packages came along"
        return 1
    fi
}

everyProgramFindsItsLibraries() {
    local status=0 file library
    for file in /usr/bin/olvar /usr/bin/olvar-render /usr/lib/vst3/Olvar.vst3/Contents/*/Olvar.so \
                /usr/lib/lv2/Olvar.lv2/*.so; do
        if inRoot sh -c "ldd $file" | grep 'not found'; then
            echo "in $file"
            status=1
        fi
    done
    # And the X libraries JUCE opens at run time.
    local known
    known=$(inRoot ldconfig -p)
    for library in libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrandr.so.2 libXrender.so.1; do
        grep -qF "$library " <<< "$known" || { echo "missing: $library"; status=1; }
    done
    return $status
}

standaloneAnswersItsVersion() {
    inRoot olvar --version
}

renderFindsThePackagedPluginAndRendersTheDemo() {
    inRoot sh -c 'mkdir -p /tmp/render && cd /tmp/render && olvar-render --length 2 --readout +50' > "$work/render.txt" 2>&1 || {
        cat "$work/render.txt"
        return 1
    }
    grep -E '^(Olvar |Audio: )' "$work/render.txt"
    grep -q '^Olvar .* from /usr/lib/vst3/Olvar.vst3$' "$work/render.txt" && [ -s "$root/tmp/render/olvar-demo.wav" ]
}

purgeLeavesNoFileOfOurs() {
    local new path status=0
    inRoot apt-get purge -y -q olvar >> "$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; return 1; }
    # What the user made (the rendered demo) and the package file they downloaded are theirs.
    rm -rf "$root/tmp/render" "$root/tmp/$package_file"
    if inRoot dpkg-query -W olvar > /dev/null 2>&1; then
        echo "dpkg still knows olvar"
        return 1
    fi

    # No path of the package that was not there before, unless a package that came along owns it.
    new=$(LC_ALL=C comm -13 <(echo "$files_before") <(cd "$root" && find . -xdev | LC_ALL=C sort))
    for path in $(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's,/$,,'); do
        if grep -qxF "$path" <<< "$new" && ! inRoot dpkg-query -S "${path#.}" > /dev/null 2>&1; then
            echo "left behind: $path"
            status=1
        fi
    done
    # Nor anything else named after it, but for apt's and dpkg's records of what happened.
    if echo "$new" | grep -i olvar | grep -v -E '^\./var/(log|cache/apt|lib/apt)/'; then
        status=1
    fi
    return $status
}

check "apt-get install ./$package_file pulls in its runtime packages only" installsWithAptAsAUserDoes
check "every shipped program and plug-in finds its libraries" everyProgramFindsItsLibraries
check "olvar --version runs" standaloneAnswersItsVersion
check "olvar-render without --plugin finds /usr/lib/vst3/Olvar.vst3 and renders the demo" renderFindsThePackagedPluginAndRendersTheDemo
check "apt-get purge olvar leaves no file of ours" purgeLeavesNoFileOfOurs
echo "  whole check: $((SECONDS - started)) s"
finish
