#!/usr/bin/env bash
# tessavo-cli end to end on temporary trees: exit statuses, where each message goes, the file
# type filter and the duplicate count of the final message.
set -u
cli=${TESSAVO_CLI:?set TESSAVO_CLI to the tessavo-cli binary}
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

run() {  # run ARGS...: sets out, err, status
    out=$("$cli" "$@" 2>"$tmp/stderr")
    status=$?
    err=$(cat "$tmp/stderr")
}

# A small camera library: two identical photos in different folders, a video with a companion,
# a text file, and a folder whose name has a dot.
lib="$tmp/Camera Roll"
mkdir -p "$lib/DCIM/100CANON" "$lib/Holiday.2010" "$lib/.hidden"
printf 'Exif 2012:05:04 21:49:19 body' >"$lib/DCIM/100CANON/IMG_0001.JPG"
printf 'Exif 2012:05:04 21:49:19 body' >"$lib/Holiday.2010/copy of IMG_0001.jpg"
printf 'other photo 2011:01:01 00:00:00' >"$lib/.hidden/IMG_0002.JPG"
printf 'video' >"$lib/DCIM/100CANON/MVI_0003.AVI"
printf 'thumb 2012:05:04 21:49:19' >"$lib/DCIM/100CANON/MVI_0003.THM"
printf 'notes' >"$lib/notes.txt"

run --quiet --result "$tmp/out" "$lib"
check "whole library: status" 0 "$status"
check "whole library: summary on stdout" "Обработка завершена, найдено 1 дубликатов." "$out"
check "whole library: quiet stderr" "" "$err"
[[ -d "$tmp/out" ]] && check "result folder created" yes yes || check "result folder created" yes no

run --quiet --result "$tmp/out-videos" --type videos "$lib"
check "videos only" "Обработка завершена, найдено 0 дубликатов." "$out"

run --quiet --result="$tmp/out-named" "$lib/Holiday.2010" "$lib/DCIM/100CANON/IMG_0001.JPG" "$lib/notes.txt"
check "dotted folder is scanned, named photo taken: status" 0 "$status"
check "dotted folder is scanned, named photo taken" "Обработка завершена, найдено 1 дубликатов." "$out"

run --quiet --result "$tmp/out" "$lib/notes.txt" "$tmp/missing"
check "nothing to sort: status" 1 "$status"
check "nothing to sort: stdout" "" "$out"
check "nothing to sort: message on stderr" "Необходимо добавить файлы для обработки" "$err"

run --quiet --result "   " "$lib"
check "blank result: status" 1 "$status"
check "blank result: message" "Выберите директорию, в которой будет расположена структура фотографий." "$err"

run --frobnicate "$lib"
check "unknown option: status" 2 "$status"
[[ "$err" == *"Usage: tessavo-cli"* ]] && check "usage text" yes yes || check "usage text" yes no
run --type pictures "$lib"
check "bad type: status" 2 "$status"
run --result
check "missing value: status" 2 "$status"

run --help
check "help: status" 0 "$status"
[[ "$out" == *"--dry-run"* || "$out" == *"--result DIR"* ]] && check "help text" yes yes || check "help text" yes no
run --version
check "version" "tessavo-cli 1.0.1" "$out"

# Without --result the documents folder is used (and created).
run --quiet "$lib/DCIM"
check "default result: status" 0 "$status"
[[ -d "$HOME/Documents" ]] && check "documents folder created" yes yes || check "documents folder created" yes no

# Accepted for scripts written against later versions.
run --quiet --result "$tmp/out" --settings "$tmp/none.ini" --events "$tmp/none.list" --langs "$tmp/none.ini" "$lib/DCIM"
check "state-file options accepted" 0 "$status"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
