# The helpers of tests/faults/run: the case runner with its count, the test files, the
# inventory of contents and the checks made on it. Expects $tmp, $cli and $events.

passed=0
failed=0
case_count=0
problems=()  # what went wrong in the current case
skipped=""   # why the current case cannot run here
work=""      # the current case's own folder
status=""    # the exit status of the last run_cli

problem() { problems+=("$*"); }
skip() { skipped=$*; }

run_case() {  # run_case NAME FUNCTION ARGS...: runs one case in a fresh folder, reports it
    local name=$1
    shift
    # FAULT_CASES=PATTERN runs only the cases whose name matches it (by hand, when debugging).
    [[ -z "${FAULT_CASES:-}" || "$name" == $FAULT_CASES ]] || return 0
    case_count=$((case_count + 1))
    work="$tmp/case-$case_count"
    mkdir -p "$work"
    problems=()
    skipped=""
    status=""
    "$@"
    unmount_all
    # Its files go now: some cases make large ones.
    chmod -R u+rwx "$work" 2>/dev/null
    rm -rf "$work"
    if [[ -n "$skipped" ]]; then
        echo "skipped: $name ($skipped)"
    elif ((${#problems[@]} > 0)); then
        failed=$((failed + 1))
        local joined
        joined=$(printf '%s; ' "${problems[@]}")
        echo "FAIL $name: ${joined%; }"
    else
        passed=$((passed + 1))
    fi
}

finish() {
    echo "$passed passed, $failed failed"
    [[ $failed -eq 0 ]]
}

# --- test files -----------------------------------------------------------------------------

folder_of() {  # folder_of FILE: makes the folder FILE goes in (a process only when missing)
    [[ -d "${1%/*}" ]] || mkdir -p "${1%/*}"
}

photo() {  # photo FILE DATE [TAG]: a small JPEG-like file dated DATE ("2012:05:04 21:49:19")
    folder_of "$1"
    printf '\xff\xd8\xff\xe1 Exif %s %s\n' "$2" "${3:-$1}" >"$1"
}

undated() {  # undated FILE: a photo without a date in it, with an old file time
    folder_of "$1"
    printf '\xff\xd8\xff\xe0 no date in %s\n' "$1" >"$1"
    touch -d '2005-05-05 12:00:00' "$1"
}

video() {  # video FILE DATE [TAG]: a video dated DATE by its companion FILE's stem .THM
    folder_of "$1"
    printf 'RIFF\0\0\0\0AVI LIST video %s\n' "${3:-$1}" >"$1"
    printf '\xff\xd8\xff\xe1 thumb Exif %s %s\n' "$2" "${3:-$1}" >"${1%.*}.THM"
}

sidecar() {  # sidecar FILE [TAG]: an edit file (".xmp", ".aae", ...) beside its photo
    folder_of "$1"
    printf '<x:xmpmeta> edits of %s </x:xmpmeta>\n' "${2:-$1}" >"$1"
}

settings() {  # settings KEY=VALUE...: the settings file of the case's runs
    {
        printf '[SETTINGS]\n'
        local line
        for line in "$@"; do
            printf '%s\n' "$line"
        done
    } >"$work/settings.ini"
}

# --- runs -----------------------------------------------------------------------------------

run_cli() {  # run_cli ARGS...: one run; sets status, leaves $work/stdout and $work/stderr
    "$cli" --quiet --settings "$work/settings.ini" --events "$events" "$@" \
        >"$work/stdout" 2>"$work/stderr"
    status=$?
}

run_cli_as_user() {  # run_cli_as_user ARGS...: the same, bound by the permission bits
    as_user "$cli" --quiet --settings "$work/settings.ini" --events "$events" "$@" \
        >"$work/stdout" 2>"$work/stderr"
    status=$?
}

needs_permissions() {
    [[ $permissions_enforced == yes ]] && return 0
    skip "permission bits do not bind the program here"
    return 1
}

needs_root() {
    [[ $EUID -eq 0 ]] && return 0
    skip "needs root"
    return 1
}

mount_or_skip() {  # mount_or_skip MOUNT-ARGS... DIR: mounts, or marks the case skipped
    needs_root || return 1
    local dir=${!#} error
    if ! error=$(mount "$@" 2>&1); then
        skip "needs root: mount failed here: ${error//$'\n'/ }"
        return 1
    fi
    mounts+=("$dir")
}

# --- contents -------------------------------------------------------------------------------

inventory_of() {  # inventory_of DIR...: "SHA256  PATH" for every file below the folders
    find "$@" -type f -print0 2>/dev/null | xargs -0 -r sha256sum
}

take_inventory() {  # take_inventory DIR...: the sources' contents before the run
    inventory_of "$@" >"$work/before"
}

missing_from() {  # missing_from DIR...: the sources whose content is nowhere below the folders
    awk 'NR == FNR { have[$1] = 1; next }
         !($1 in have) { sub(/^[0-9a-f]+  /, ""); print }' \
        <(inventory_of "$@") "$work/before"
}

same_content() {  # same_content DIR HASH...: for each content, its files below DIR, "a = b"
    inventory_of "$1" | awk -v dir="$1/" -v wanted="${*:2}" '
        BEGIN { n = split(wanted, list, " "); for (i = 1; i <= n; i++) want[list[i]] = 1 }
        $1 in want { hash = $1; $0 = substr($0, 67)
                     if (index($0, dir) == 1) $0 = substr($0, length(dir) + 1)
                     names[hash] = names[hash] (names[hash] == "" ? "" : " = ") $0 }
        END { for (h in names) { printf "%s%s", sep, names[h]; sep = "; " } }'
}

expect_no_loss() {  # expect_no_loss [-m CONTEXT] DIR...: every content of the sources is kept
    local context=""
    if [[ $1 == -m ]]; then
        context="$2: "
        shift 2
    fi
    local lost
    lost=$(missing_from "$@")
    [[ -z "$lost" ]] || problem "${context}content lost: $(head -3 <<<"$lost" | tr '\n' ' ')"
}

expect_status() {  # expect_status N [CONTEXT]
    [[ "$status" == "$1" ]] && return
    problem "${2:+$2: }exit status $status, expected $1 (stderr: $(head -2 "$work/stderr" 2>/dev/null | tr '\n' ' '))"
}

expect_named() {  # expect_named PATH [WHAT]: stderr has a line "tessavo-cli: WHAT: PATH..."
    local what=${2:-}
    if [[ -n "$what" ]]; then
        grep -qF -- "tessavo-cli: $what: $1" "$work/stderr" || problem "stderr does not say \"$what: $1\""
    else
        grep -qF -- "$1" "$work/stderr" || problem "stderr does not name $1"
    fi
}
