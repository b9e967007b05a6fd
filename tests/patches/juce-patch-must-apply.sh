#!/usr/bin/env bash
# A JUCE patch that does not apply stops the configuration with a message naming it, and leaves
# no half-patched copy of JUCE behind.
# Usage: juce-patch-must-apply.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/patches"
cat > "$work/patches/stale.patch" <<'PATCH'
--- a/juce_core/juce_core.h
+++ b/juce_core/juce_core.h
@@ -1,3 +1,3 @@
-a line that is not in JUCE
+its replacement
 and two more
 that are not there either
PATCH

if cmake -S "$source_dir" -B "$work/build" -DOLVAR_JUCE_PATCH_DIR="$work/patches" > "$work/log" 2>&1; then
    echo "FAIL: the configuration went on with a patch that does not apply"
    exit 1
fi

grep -q "stale.patch does not apply to the JUCE modules" "$work/log" \
    || { echo "FAIL: the configuration stopped without naming the patch:"; cat "$work/log"; exit 1; }

[ ! -e "$work/build/juce" ] || { echo "FAIL: a half-patched copy of JUCE was left in the build folder"; exit 1; }
echo "ok: the stale patch stopped the configuration"
