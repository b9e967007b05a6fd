#!/usr/bin/env bash
# The version is defined once, by project() in CMakeLists.txt; everything that shows one must
# show that one: what scripts/version.sh reads for the release files' names and the Debian and
# Windows packages, every program's --version (the Standalone app's and the tools'), the VST3's
# identity as a host reads it, and the LV2's version in its description.
# Usage: versions-agree.sh CMAKE_PROJECT_VERSION OLVAR_INFO VST3_BUNDLE LV2_BUNDLE PROGRAM...
set -euo pipefail
source "$(dirname "$0")/checks.sh"

version=$1 info=$2 vst3=$3 lv2=$4
shift 4
source "$(dirname "$0")/../../scripts/offline.sh"

releaseScriptsReadIt() {
    same_text "$version" "$("$(dirname "$0")/../../scripts/version.sh")"
}

# "olvar-render (Olvar) 1.1.0"; the Standalone app is built as Olvar and installed as olvar.
programShowsIt() {
    local name
    name=$(basename "$1" | tr 'A-Z' 'a-z')
    same_text "${name%.exe} (Olvar) $version" "$("$1" --version)"
}

vst3IdentityCarriesIt() {
    same_text "Version:      $version" "$("$info" "$vst3" | grep '^Version:')"
}

lv2DescriptionCarriesIt() {
    # LV2 versions have a minor and a micro number: the version's second and third, on both
    # plug-ins (stereo and mono); the project's release names the whole version.
    local minor micro description=$lv2/olvar.ttl
    IFS=. read -r _ minor micro <<< "$version"
    same_text "$(printf 'lv2:minorVersion %s ;\n' "$minor" "$minor")" "$(grep -o 'lv2:minorVersion .*' "$description")" &&
        same_text "$(printf 'lv2:microVersion %s ;\n' "$micro" "$micro")" "$(grep -o 'lv2:microVersion .*' "$description")" &&
        grep -q "doap:revision \"$version\"" "$description"
}

check "scripts/version.sh reads $version" releaseScriptsReadIt
for program in "$@"; do
    check "$(basename "$program") --version shows $version" programShowsIt "$program"
done
check "the VST3's identity carries $version" vst3IdentityCarriesIt
check "the LV2's description carries $version" lv2DescriptionCarriesIt
finish
