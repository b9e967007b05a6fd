#!/usr/bin/env bash
# Lets the kernel start aarch64 programs directly, through Debian's qemu-user-binfmt entry, as
# the tests that start the arm64 tools as child processes need. Idempotent; uses sudo when not
# run as root.
set -euo pipefail

binfmt=/proc/sys/fs/binfmt_misc
entry=/usr/lib/binfmt.d/qemu-aarch64.conf

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

if [ ! -e "$binfmt/register" ]; then
    "${sudo[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
fi

if [ ! -e "$binfmt/qemu-aarch64" ]; then
    "${sudo[@]}" sh -c "cat '$entry' > '$binfmt/register'"
fi
