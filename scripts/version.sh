#!/usr/bin/env bash
# Prints the project's version, which is defined once: the VERSION of project() in CMakeLists.txt.
set -euo pipefail

version=$(sed -n 's/^project *(Olvar VERSION \([0-9][0-9.]*\) .*/\1/p' "$(dirname "$0")/../CMakeLists.txt")

if [ -z "$version" ]; then
    echo "version.sh: no 'project (Olvar VERSION x.y.z ...)' line in CMakeLists.txt" >&2
    exit 1
fi

echo "$version"
