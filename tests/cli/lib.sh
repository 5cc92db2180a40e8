# Shared by the command-line tests: a temporary folder removed at exit, a private home folder,
# and the checks with their count.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config"
mkdir -p "$HOME"
passed=0
failed=0

check() {  # check NAME EXPECTED ACTUAL
    if [[ "$2" == "$3" ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
    fi
}

finish() {  # prints the closing count; fails when a check failed
    echo "$passed passed, $failed failed"
    [[ $failed -eq 0 ]]
}
