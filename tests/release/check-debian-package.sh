#!/usr/bin/env bash
# The Debian package against what it promises and against the build tree it was not built in:
# lintian has nothing to say beyond our overrides; it holds exactly the files a user expects and
# nothing else; its Depends names only Debian packages and no -dev package, and every library its
# programs and plug-ins import comes from a package it names; its version is the
# project's; and unpacked, its VST3 loads through JUCE's VST3 hosting with the same identity and
# parameters as the build tree's, its tools and plug-in render byte for byte the audio the build
# tree's do, and its LV2 describes itself as the build tree's does.
# Usage: check-debian-package.sh PACKAGE.deb LINUX_BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/checks.sh"

deb=$(realpath "$1")
build=$(realpath "$2")
version=$("$(dirname "$0")/../../scripts/version.sh")

work=$(mktemp -d "${TMPDIR:-/tmp}/olvar-check-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"

# Every plug-in instance asks a closed loopback port for updates.
source "$(dirname "$0")/../../scripts/offline.sh"

cpu=$(dpkg-architecture -a "$(dpkg-deb -f "$deb" Architecture)" -qDEB_HOST_GNU_CPU 2>/dev/null)
build_vst3=$build/Olvar_artefacts/Release/VST3/Olvar.vst3
build_lv2=$build/Olvar_artefacts/Release/LV2/Olvar.lv2

programsAndPluginsArePortable() {
    bash "$(dirname "$0")/portable-binaries.sh" "$root"/usr/bin/* "$root"/usr/lib/vst3/Olvar.vst3/Contents/*/Olvar.so \
        "$root"/usr/lib/lv2/Olvar.lv2/*.so | grep -v '^ok'
}

lintianIsQuiet() {
    # Errors and warnings fail; the overrides in debian/ each say why they are there.
    # Its warning that it runs as root, as CI does, is left out.
    local output status=0
    output=$(lintian --fail-on error,warning --pedantic "$deb" 2>&1) || status=$?
    echo "$output" | grep -v '^running with root privileges' || true
    return $status
}

holdsExactlyTheExpectedFiles() {
    local expected=(
        ./usr/bin/olvar
        ./usr/bin/olvar-render
        ./usr/lib/lv2/Olvar.lv2/Olvar.so
        ./usr/lib/lv2/Olvar.lv2/OlvarUI.so
        ./usr/lib/lv2/Olvar.lv2/manifest.ttl
        ./usr/lib/lv2/Olvar.lv2/olvar.ttl
        ./usr/lib/lv2/Olvar.lv2/ui.ttl
        "./usr/lib/vst3/Olvar.vst3/Contents/$cpu-linux/Olvar.so"
        ./usr/share/applications/olvar.desktop
        ./usr/share/doc/olvar/changelog.Debian.gz
        ./usr/share/doc/olvar/changelog.gz
        ./usr/share/doc/olvar/copyright
        ./usr/share/doc/olvar/olvar-manual.html
        ./usr/share/icons/hicolor/256x256/apps/olvar.png
        ./usr/share/lintian/overrides/olvar
        ./usr/share/man/man1/olvar-render.1.gz
        ./usr/share/man/man1/olvar.1.gz
    )
    # The files, and the folders that hold them, and nothing more.
    local want
    want=$(for file in "${expected[@]}"; do
               echo "$file"
               while file=$(dirname "$file") && [ "$file" != . ]; do echo "$file/"; done
           done | LC_ALL=C sort -u)
    same_text "$want" "$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '^\./$' | LC_ALL=C sort)"
}

ownedByRootWithPlainModes() {
    # Programs 755, everything else 644 (folders 755), all root's.
    dpkg-deb -c "$deb" | awk '
        $2 != "root/root" { print "not root'\''s: " $6; bad = 1 }
        $6 ~ /\/$/ && $1 != "drwxr-xr-x" { print $1 " " $6; bad = 1 }
        $6 ~ /^\.\/usr\/bin\/./ && $6 !~ /\/$/ && $1 != "-rwxr-xr-x" { print $1 " " $6; bad = 1 }
        $6 !~ /\/$/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" { print $1 " " $6; bad = 1 }
        END { exit bad }'
}

dependsOnlyOnDebianRuntimePackages() {
    local depends name status=0
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for name in $(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/:any//' | xargs -n 1); do
        if [[ $name == *-dev ]]; then
            echo "a development package: $name"
            status=1
        elif ! apt-cache show --no-all-versions "$name" > /dev/null 2>&1; then
            echo "not a package of the machine's Debian archive: $name"
            status=1
        fi
    done
    return $status
}

# Every library a shipped program or plug-in imports (readelf's NEEDED entries) comes from a
# package that Depends names, for the package's own architecture.
importsComeFromDeclaredPackages() {
    local multiarch depends file library owner status=0
    multiarch=$(dpkg-architecture -a "$(dpkg-deb -f "$deb" Architecture)" -qDEB_HOST_MULTIARCH 2>/dev/null)
    depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/:any//' | xargs -n 1)
    for file in "$root/usr/bin/olvar" "$root/usr/bin/olvar-render" "$root"/usr/lib/lv2/Olvar.lv2/*.so \
                "$root/usr/lib/vst3/Olvar.vst3/Contents/$cpu-linux/Olvar.so"; do
        for library in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
            owner=$(dpkg -S "/lib/$multiarch/$library" "/usr/lib/$multiarch/$library" 2>/dev/null |
                        head -n 1 | cut -d: -f1)
            if [ -z "$owner" ] || ! grep -qx "$owner" <<< "$depends"; then
                echo "${file#"$root"} imports $library (package: ${owner:-none}), which Depends does not name"
                status=1
            fi
        done
    done
    return $status
}

carriesTheProjectVersion() {
    same_text "$version-1" "$(dpkg-deb -f "$deb" Version)" &&
        same_text "olvar (Olvar) $version" "$("$root/usr/bin/olvar" --version)" &&
        same_text "olvar-render (Olvar) $version" "$("$root/usr/bin/olvar-render" --version)" &&
        grep -q '^usage: olvar' <<< "$("$root/usr/bin/olvar" --help)" &&
        grep -q "^\.TH OLVAR .*\"Olvar $version\"" <<< "$(zcat "$root/usr/share/man/man1/olvar.1.gz")" &&
        grep -q "^\.TH OLVAR-RENDER .*\"Olvar $version\"" <<< "$(zcat "$root/usr/share/man/man1/olvar-render.1.gz")"
}

# olvar-info's report without the lines that name the bundle's place: its path, and the hash of
# the path that JUCE puts into the identifier.
hostView() {
    "$build/tools/olvar-info" "$1" | grep -v '^Bundle:' | sed 's/^\(Identifier: *VST3-Olvar-\)[0-9a-f]*-/\1-/'
}

vst3ShowsTheBuildTreesIdentityAndParameters() {
    local packaged
    packaged=$(hostView "$root/usr/lib/vst3/Olvar.vst3")
    echo "$packaged"
    same_text "$(hostView "$build_vst3")" "$packaged"
}

# The report without the lines that name files.
renderReport() {
    grep -v -E '^(Olvar .* from |Audio: |Plot: )'
}

packagedToolAndPluginRenderTheBuildTreesAudio() {
    local settings status=0 name=0
    for settings in "--readout +50 --pitch 0.3" "--readout -80 --pitch 0.9 --precision double --block-size 441"; do
        name=$((name + 1))
        # shellcheck disable=SC2086
        "$build/tools/olvar-render" --plugin "$build_vst3" --length 2 $settings -o "$work/built-$name.wav" \
            | renderReport > "$work/built-$name.txt"
        # shellcheck disable=SC2086
        "$root/usr/bin/olvar-render" --plugin "$root/usr/lib/vst3/Olvar.vst3" --length 2 $settings \
            -o "$work/packaged-$name.wav" | renderReport > "$work/packaged-$name.txt"
        if ! cmp "$work/built-$name.wav" "$work/packaged-$name.wav" ||
                ! diff "$work/built-$name.txt" "$work/packaged-$name.txt"; then
            echo "different with $settings"
            status=1
        fi
    done
    return $status
}

lv2DescribesItselfAsTheBuildTreesDoes() {
    local file status=0
    for file in manifest.ttl olvar.ttl ui.ttl; do
        cmp "$build_lv2/$file" "$root/usr/lib/lv2/Olvar.lv2/$file" || status=1
    done
    return $status
}

# Through lilv's lv2apply, which runs on this machine's architecture only.
packagedLv2RendersTheBuildTreesAudio() {
    local uri
    uri=$(sed -n 's/^<\([^>#]*\)>$/\1/p' "$build_lv2/manifest.ttl" | head -n 1)
    "$build/tools/olvar-render" --plugin "$build_vst3" --length 2 --enable off -o "$work/lv2-in.wav" > /dev/null
    renderWith() {
        LV2_PATH=$1/.. lv2apply -c dbMain 0.9 -c dbPitch 0.2 -i "$work/lv2-in.wav" -o "$2" "$uri"
    }
    renderWith "$build_lv2" "$work/lv2-built.wav" && renderWith "$root/usr/lib/lv2/Olvar.lv2" "$work/lv2-packaged.wav" &&
        cmp "$work/lv2-built.wav" "$work/lv2-packaged.wav"
}

echo "Checking $(basename "$deb")"
check "lintian: no errors, no warnings" lintianIsQuiet
check "holds exactly the expected files and folders" holdsExactlyTheExpectedFiles
check "root's files, programs 755, the rest 644" ownedByRootWithPlainModes
check "programs and plug-ins portable: glibc 2.35 and ALSA at most, no C++ runtime" programsAndPluginsArePortable
check "Depends: Debian packages only, no -dev package" dependsOnlyOnDebianRuntimePackages
check "every library imported comes from a package Depends names" importsComeFromDeclaredPackages
check "package, app and manual page carry version $version" carriesTheProjectVersion
check "VST3 shows the build tree's identity and parameters" vst3ShowsTheBuildTreesIdentityAndParameters
check "packaged olvar-render and VST3 render the build tree's audio" packagedToolAndPluginRenderTheBuildTreesAudio
check "LV2 describes itself as the build tree's does" lv2DescribesItselfAsTheBuildTreesDoes
if [ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ]; then
    check "packaged LV2 renders the build tree's audio" packagedLv2RendersTheBuildTreesAudio
fi
finish
