#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite (under a virtual
# X display when there is no display): first the release files (scripts/package.sh, which builds
# what it ships itself) while the clean Debian 12 and 13 roots for their checks are made; then
# the Release build's tests and validation program, the Windows edition's tests under Wine
# (scripts/build-windows.sh), the Linux arm64 edition's tests under qemu-user
# (scripts/build-arm64.sh); then the release files' checks (tests/release/: the Debian packages,
# the Windows installer under Wine, the tarball and the package on the clean roots, the Linux
# tarballs' install.sh) side by side with the sanitizer builds' tests and the fuzz targets
# (scripts/validate.sh: two more builds of JUCE).
# OLVAR_RELEASE_ONLY=1 stops after the Release build's tests, for a quick check while working.
set -euo pipefail
cd "$(dirname "$0")/.."

start=$SECONDS
scripts/install-deps.sh
if [ "${OLVAR_RELEASE_ONLY:-0}" != 1 ]; then
    # The clean Debian roots the release checks use are made meanwhile, mostly waiting on the
    # archive; a check makes its own if this fails.
    scripts/install-deps.sh lintian debootstrap unzip
    roots_log=$(mktemp "${TMPDIR:-/tmp}/olvar-clean-roots.XXXXXX")
    root_pids=()
    for codename in bookworm trixie; do
        tests/release/check-clean-install.sh --make-root "$codename" >> "$roots_log" 2>&1 &
        root_pids+=($!)
    done

    # The release files first, from nothing but the clone: packaging builds what it ships itself.
    packages_start=$SECONDS
    scripts/package.sh
    echo "== packages: $((SECONDS - packages_start)) s"
fi
build_start=$SECONDS
scripts/build.sh
echo "== release build: $((SECONDS - build_start)) s"

build_dir=${OLVAR_BUILD_DIR:-build}
# Many tests spend their time waiting (time-outs, X, Wine and qemu starting): with twice as many
# tests as cores at once the cores stay busy.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$((2 * $(nproc)))}
run=()
if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi

tests_start=$SECONDS
"${run[@]}" ctest --test-dir "$build_dir" --output-on-failure
echo "== release tests: $((SECONDS - tests_start)) s"

if [ "${OLVAR_RELEASE_ONLY:-0}" != 1 ]; then
    windows_start=$SECONDS
    scripts/build-windows.sh
    echo "== windows build: $((SECONDS - windows_start)) s"

    windows_tests_start=$SECONDS
    "${run[@]}" ctest --test-dir "${OLVAR_WINDOWS_BUILD_DIR:-build-windows}" --output-on-failure
    echo "== windows tests: $((SECONDS - windows_tests_start)) s"

    arm64_start=$SECONDS
    scripts/build-arm64.sh
    echo "== arm64 build: $((SECONDS - arm64_start)) s"

    arm64_tests_start=$SECONDS
    scripts/arm64/enable-binfmt.sh
    "${run[@]}" ctest --test-dir "${OLVAR_ARM64_BUILD_DIR:-build-arm64}" --output-on-failure
    echo "== arm64 tests: $((SECONDS - arm64_tests_start)) s"

    # The release files' checks, against the builds just tested.
    for pid in "${root_pids[@]}"; do
        wait "$pid" || true
    done
    cat "$roots_log"
    rm -f "$roots_log"
    dist=${OLVAR_DIST_DIR:-dist}
    version=$(scripts/version.sh)
    # The checks are independent and mostly single-threaded or waiting (lintian, qemu, Wine,
    # apt in the roots): they run side by side, each into a log of its own with its time, while
    # the sanitizer builds start; their logs are shown in turn after the sanitizers'.
    checks=$(mktemp -d "${TMPDIR:-/tmp}/olvar-release-checks.XXXXXX")
    check_pids=()
    start_check() {
        local log=$checks/$1.log name=$1 started=$SECONDS
        shift
        { "$@" && echo "== release check $name: $((SECONDS - started)) s"; } > "$log" 2>&1 &
        check_pids+=($!)
    }
    start_check 1-deb-native tests/release/check-debian-package.sh \
        "$dist/olvar_${version}-1_$(dpkg --print-architecture).deb" "$build_dir"
    start_check 2-deb-arm64 tests/release/check-debian-package.sh \
        "$dist/olvar_${version}-1_arm64.deb" "${OLVAR_ARM64_BUILD_DIR:-build-arm64}"
    start_check 3-windows tests/release/check-windows-installer.sh "$dist/Olvar-$version-windows-x64-setup.exe" \
        "$dist/Olvar-$version-windows-x64.zip" "${OLVAR_WINDOWS_BUILD_DIR:-build-windows}" "$build_dir"
    # Debian 12 and 13 roots, each taking the tarball in its bare state, then the package.
    tarball_native=$dist/olvar-$version-linux-$(dpkg-architecture -qDEB_HOST_GNU_CPU).tar.xz
    for codename in bookworm trixie; do
        start_check "4-clean-root-$codename" tests/release/check-clean-install.sh \
            "$dist/olvar_${version}-1_$(dpkg --print-architecture).deb" "$codename" "$tarball_native" "$build_dir"
    done
    start_check 5-tarball-native tests/release/check-tarball.sh "$tarball_native"
    start_check 6-tarball-arm64 tests/release/check-tarball.sh "$dist/olvar-$version-linux-aarch64.tar.xz"
    validate_status=0
    scripts/validate.sh || validate_status=$?
    checks_failed=0
    for pid in "${check_pids[@]}"; do
        wait "$pid" || checks_failed=1
    done
    cat "$checks"/*.log
    rm -rf "$checks"
    [ "$checks_failed" = 0 ] && [ "$validate_status" = 0 ] || exit 1
fi

echo "== whole run: $((SECONDS - start)) s"
