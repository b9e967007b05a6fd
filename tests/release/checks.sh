# Sourced by the release checks: runs named checks, each a shell function, shows what each
# printed under its result, and ends with the count.
#   check NAME FUNCTION [ARGUMENTS...]    run one check
#   finish                                print "N passed, N failed" and exit 1 if any failed

passed=0
failed=0

check() {
    local name=$1 output status=0
    shift
    output=$("$@" 2>&1) || status=$?
    if [ $status -eq 0 ]; then
        passed=$((passed + 1))
        echo "ok    $name"
    else
        failed=$((failed + 1))
        echo "FAIL  $name"
    fi
    if [ -n "$output" ]; then
        echo "$output" | sed 's/^/      /'
    fi
}

finish() {
    echo "$passed passed, $failed failed"
    [ $failed -eq 0 ]
}

# Compares two texts, showing the difference when they differ.
same_text() {
    if [ "$1" != "$2" ]; then
        diff <(echo "$1") <(echo "$2")
        return 1
    fi
}
