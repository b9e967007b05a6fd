#!/usr/bin/env bash
# The version is defined once, by project() in CMakeLists.txt; everything that shows one must
# show that one: what scripts/version.sh reads for the release files' names and the Debian and
# Windows packages, the Standalone app's --version, the VST3's identity as a host reads it, and
# the LV2's version in its description.
# Usage: versions-agree.sh CMAKE_PROJECT_VERSION STANDALONE OLVAR_INFO VST3_BUNDLE LV2_BUNDLE
set -euo pipefail
source "$(dirname "$0")/checks.sh"

version=$1 standalone=$2 info=$3 vst3=$4 lv2=$5
export OLVAR_UPDATE_ENDPOINT=http://127.0.0.1:9/olvar_update.php no_proxy='*'

releaseScriptsReadIt() {
    same_text "$version" "$("$(dirname "$0")/../../scripts/version.sh")"
}

standaloneShowsIt() {
    same_text "olvar $version" "$("$standalone" --version)"
}

vst3IdentityCarriesIt() {
    same_text "Version:      $version" "$("$info" "$vst3" | grep '^Version:')"
}

lv2DescriptionCarriesIt() {
    # LV2 versions have a minor and a micro number: the version's second and third.
    local minor micro
    IFS=. read -r _ minor micro <<< "$version"
    grep -q "lv2:minorVersion $minor ;" "$lv2/dsp.ttl" && grep -q "lv2:microVersion $micro ;" "$lv2/dsp.ttl"
}

check "scripts/version.sh reads $version" releaseScriptsReadIt
check "olvar --version shows $version" standaloneShowsIt
check "the VST3's identity carries $version" vst3IdentityCarriesIt
check "the LV2's description carries $version" lv2DescriptionCarriesIt
finish
