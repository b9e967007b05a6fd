#!/usr/bin/env bash
# The engine's hot loop (both channels through all five bands, CDSP::runSteady<5>) works on both
# channels in one vector register: its multiplications and additions are two-lane vector
# instructions, not scalar ones, in the built plug-in itself.
# Usage: engine-uses-vector-lanes.sh OBJDUMP MODULE
set -euo pipefail

objdump=$1 module=$2

body=$("$objdump" -d --no-show-raw-insn -C "$module" \
       | awk '/^[0-9a-f]+ <void CDSP::runSteady<5, (double|float)>\(.*>:$/ { inside = 1; next }
              inside && /^$/ { inside = 0 }
              inside')

if [ -z "$body" ]; then
    echo "CDSP::runSteady<5> not found in $module" >&2
    exit 1
fi

vector=$(grep -cE '\s(fmul|fadd|fsub)\s+v[0-9]+\.2d' <<< "$body" || true)
scalar=$(grep -cE '\s(fmul|fadd|fsub)\s+d[0-9]+,' <<< "$body" || true)
echo "$(basename "$module"): runSteady<5>: $vector two-lane vector multiplications/additions, $scalar scalar ones"

if [ "$vector" -eq 0 ] || [ "$scalar" -ne 0 ]; then
    echo "the hot loop is not vectorised" >&2
    exit 1
fi
