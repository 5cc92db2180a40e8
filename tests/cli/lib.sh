# Shared by the command-line tests: a temporary folder removed at exit, a private home folder,
# and the checks with their count.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config"
mkdir -p "$HOME"
passed=0
failed=0
skipped=0

# The Windows program is run under Wine through a script beside it (tests/cli/wine-cli), named
# like the Linux program; a few checks there need what only Linux has.
windows=false
if [[ -f "${TESSAVO_CLI:-}.exe" ]]; then windows=true; fi

check() {  # check NAME EXPECTED ACTUAL
    if [[ "$2" == "$3" ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
    fi
}

skip() {  # skip NAME REASON: a check left out on this system
    skipped=$((skipped + 1))
    printf 'SKIP %s: %s\n' "$1" "$2"
}

finish() {  # prints the closing count; fails when a check failed
    echo "$passed passed, $failed failed, $skipped skipped"
    [[ $failed -eq 0 ]]
}
