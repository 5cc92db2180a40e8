#!/usr/bin/env bash
# tessavo-cli end to end on temporary trees: exit statuses, where each message goes, the file
# type filter, the duplicate count of the final message, and the state files it reads.
set -u
built=${TESSAVO_CLI:?set TESSAVO_CLI to the tessavo-cli binary}
langs=${TESSAVO_LANGS:?set TESSAVO_LANGS to the shipped langs.ini}
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The program reads its state files from its own folder, so each run uses a copy of it in a
# fresh folder: a settings.ini left in the build tree must not change the results.
install_at() {  # install_at FOLDER: copies the program into FOLDER
    mkdir -p "$1" && cp "$built" "$1/tessavo-cli"
    # The Windows program runs through a script beside it (tests/cli/wine-cli).
    if $windows; then cp "$built.exe" "$1/"; fi
}
install_at "$tmp/app"
cli="$tmp/app/tessavo-cli"

run() {  # run ARGS...: sets out, err, status
    run_program "$cli" "$@"
}

run_program() {  # run_program PROGRAM ARGS...: sets out, err, status
    local program=$1
    shift
    out=$("$program" "$@" 2>"$tmp/stderr")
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

run --quiet --result "$tmp/out-1" "$lib"
check "whole library: status" 0 "$status"
check "whole library: summary on stdout" "Обработка завершена, найдено 1 дубликатов." "$out"
check "whole library: quiet stderr" "" "$err"
[[ -d "$tmp/out-1" ]] && check "result folder created" yes yes || check "result folder created" yes no

run --quiet --result "$tmp/out-videos" --type videos "$lib"
check "videos only" "Обработка завершена, найдено 0 дубликатов." "$out"

run --quiet --result="$tmp/out-named" "$lib/Holiday.2010" "$lib/DCIM/100CANON/IMG_0001.JPG" "$lib/notes.txt"
check "dotted folder is scanned, named photo taken: status" 0 "$status"
check "dotted folder is scanned, named photo taken" "Обработка завершена, найдено 1 дубликатов." "$out"

run --quiet --result "$tmp/out-2" "$lib/notes.txt" "$tmp/missing"
check "nothing to sort: status" 1 "$status"
check "nothing to sort: stdout" "" "$out"
check "nothing to sort: messages on stderr" "Необходимо добавить файлы для обработки
tessavo-cli: cannot read: $tmp/missing: No such file or directory" "$err"

# Whatever could not be read is named with its reason, counted, and makes the status 3; the rest
# is sorted.
mkdir -p "$tmp/locked/inner"
printf 'Exif 2012:05:04 21:49:19 locked' >"$tmp/locked/inner/IMG_0009.JPG"
chmod 000 "$tmp/locked/inner"
run_program setpriv --inh-caps=-all --bounding-set=-dac_override,-dac_read_search \
    "$cli" --quiet --result "$tmp/out-unread" "$lib/DCIM" "$tmp/typo.jpg" "$tmp/locked"
chmod 700 "$tmp/locked/inner"
check "not read: status" 3 "$status"
check "not read: each named with its reason" \
    "tessavo-cli: cannot read: $tmp/locked/inner: Permission denied
tessavo-cli: cannot read: $tmp/typo.jpg: No such file or directory" "$(sort <<<"$err")"
check "not read: counted in the summary" "Обработка завершена, найдено 0 дубликатов.
Не удалось прочитать: 2" "$out"

# Another job holds the result folder: --no-wait gives up at once; otherwise the job waits.
if $windows; then
    skip "busy" "the lock held by flock here is not seen by LockFileEx under Wine"
else
    mkdir -p "$tmp/out-busy"
    (exec 9>"$tmp/out-busy/.tessavo.lock" && flock 9 && exec sleep 30) >/dev/null 2>&1 &
    holder=$!  # the sleep, which holds the lock until it is killed
    for _ in $(seq 100); do flock -n "$tmp/out-busy/.tessavo.lock" true || break; sleep 0.05; done
    run --quiet --no-wait --result "$tmp/out-busy" "$lib"
    check "busy: status" 1 "$status"
    check "busy: message" "Папка результата занята другой сортировкой: $tmp/out-busy" "$err"
    "$cli" --quiet --result "$tmp/out-busy" "$lib" >"$tmp/waiter.out" 2>"$tmp/waiter.err" &
    waiter=$!
    for _ in $(seq 50); do [[ -s "$tmp/waiter.err" ]] && break; sleep 0.1; done
    kill "$holder"
    wait "$waiter"
    check "busy: the waiter runs once it is free" 0 "$?"
    check "busy: the waiter says what it waits for" "Ожидание другой сортировки в папке $tmp/out-busy" "$(cat "$tmp/waiter.err")"
    check "busy: no lock file left" "" "$(ls -A "$tmp/out-busy" | grep lock)"

    # An undo holds the result folder as a job does: with --no-wait it gives up while another
    # job works there, and it undoes the waiter's sort once the folder is free.
    (exec 9>"$tmp/out-busy/.tessavo.lock" && flock 9 && exec sleep 30) >/dev/null 2>&1 &
    holder=$!
    for _ in $(seq 100); do flock -n "$tmp/out-busy/.tessavo.lock" true || break; sleep 0.05; done
    sorted=$(find "$tmp/out-busy" -type f ! -name .tessavo.lock | sort)
    run --no-wait --undo
    check "busy undo: status" 1 "$status"
    check "busy undo: message" "tessavo-cli: cannot undo now: another job works on $tmp/out-busy" "$err"
    check "busy undo: nothing undone" "$sorted" "$(find "$tmp/out-busy" -type f ! -name .tessavo.lock | sort)"
    kill "$holder"
    run --undo
    check "busy undo: undone once the folder is free" 0 "$status"
    check "busy undo: the copies and their folders gone, no lock file left" "" "$(ls -A "$tmp/out-busy")"
fi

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
if $windows; then
    skip "default result" "the Documents folder is the Wine user's, not $HOME/Documents"
else
    run --quiet "$lib/DCIM"
    check "default result: status" 0 "$status"
    [[ -d "$HOME/Documents" ]] && check "documents folder created" yes yes || check "documents folder created" yes no
fi

# State files named on the command line that do not exist: a warning each, then the defaults.
run --quiet --result "$tmp/out-3" --settings "$tmp/none.ini" --events "$tmp/none.list" --langs "$tmp/none.ini" "$lib/DCIM"
check "missing state files: status" 0 "$status"
check "missing state files: Russian" "Обработка завершена, найдено 0 дубликатов." "$out"
check "missing state files: warnings" 3 "$(grep -c 'cannot be read; using the defaults' <<<"$err")"

# settings.ini, events.list and langs.ini beside the program (a portable install): the options,
# the result folder and the language of the messages come from there, and no file is changed.
portable="$tmp/portable"
install_at "$portable"
cp "$langs" "$portable/langs.ini"
cat >"$portable/settings.ini" <<EOF
; kept as it is
[SETTINGS]
PATH=$tmp/from settings
LangBox=1
MonthLangBox=1
VideoWithPhotoCheckBox=1
VideoPathEdit=clips
Levels=( "\$YYYY" "\$MM-\$Month")
UndefFileBox=1
EOF
printf '%200s:%2d:%2d:%4d:%d\r\n' "Birthday" 4 5 1980 1 >"$portable/events.list"
(cd "$portable" && md5sum settings.ini events.list langs.ini >"$tmp/state.md5")
run_program "$portable/tessavo-cli" --quiet "$lib"
check "portable: status" 0 "$status"
check "portable: English summary" "Sorting finished, 1 duplicate(s) found." "$out"
[[ -d "$tmp/from settings" ]] && check "portable: PATH is the result" yes yes || check "portable: PATH is the result" yes no
check "portable: levels, month names, video folder and birthday" \
    "2011/01-January/IMG_0002.JPG
2012/05-May/Birthday/IMG_0001.JPG
clips/2012/05-May/Birthday/MVI_0003.AVI
clips/2012/05-May/Birthday/MVI_0003.THM" \
    "$(cd "$tmp/from settings" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
(cd "$portable" && md5sum --quiet -c "$tmp/state.md5" >/dev/null 2>&1) && check "portable: state files unchanged" yes yes || check "portable: state files unchanged" yes no
check "portable: nothing written beside the program but the job's journal" "events.list journals langs.ini settings.ini tessavo-cli" "$(ls "$portable" | grep -vx "tessavo-cli.exe" | tr '\n' ' ' | sed 's/ $//')"
check "portable: one journal" 1 "$(find "$portable/journals" -name '*.tsv' | wc -l)"

run_program "$portable/tessavo-cli" --quiet --result "$tmp/out-4" "$lib/notes.txt"
check "portable: English start check" "Please add the files to sort first" "$err"

# An explicit --settings wins; LangBox 3 is Spanish, an index out of range is Russian.
printf '[SETTINGS]\r\nLangBox=3\r\n' >"$tmp/es.ini"
printf '[SETTINGS]\nLangBox=9\n' >"$tmp/odd.ini"
run_program "$portable/tessavo-cli" --quiet --result "$tmp/out-5" --settings "$tmp/es.ini" "$lib"
check "--settings: Spanish" "Ordenación terminada, 1 duplicado(s) encontrado(s)." "$out"
run_program "$portable/tessavo-cli" --quiet --result "$tmp/out-6" --settings "$tmp/odd.ini" "$lib"
check "--settings: LangBox out of range" "Обработка завершена, найдено 1 дубликатов." "$out"

# The build tree has langs.ini beside the program.
run_program "$built" --quiet --result "$tmp/out-7" --settings "$tmp/es.ini" "$lib"
check "build tree finds langs.ini" "Ordenación terminada, 1 duplicado(s) encontrado(s)." "$out"

if $windows; then
    skip "installed" "a program installed under share/ and ~/.config is the Linux layout"
else
    # An installed program finds it in share/tessavo.
    install_at "$tmp/usr/bin"
    mkdir -p "$tmp/usr/share/tessavo" && cp "$langs" "$tmp/usr/share/tessavo/langs.ini"
    printf '[SETTINGS]\nLangBox=4\n' >"$tmp/de.ini"
    run_program "$tmp/usr/bin/tessavo-cli" --quiet --result "$tmp/out-8" --settings "$tmp/de.ini" "$lib"
    check "installed: German" "Sortierung abgeschlossen, 1 Duplikat(e) gefunden." "$out"
    # Its state is the user's, in ~/.config/tessavo, even when its own folder could be written (run
    # by root, or installed under the user's home): settings.ini is read and the journal kept there.
    mkdir -p "$HOME/.config/tessavo" && cp "$tmp/de.ini" "$HOME/.config/tessavo/settings.ini"
    run_program "$tmp/usr/bin/tessavo-cli" --quiet --result "$tmp/out-8b" "$lib"
    check "installed: settings.ini from ~/.config/tessavo" "Sortierung abgeschlossen, 1 Duplikat(e) gefunden." "$out"
    check "installed: the journal in ~/.config/tessavo" 1 "$(find "$HOME/.config/tessavo/journals" -name '*.tsv' 2>/dev/null | wc -l)"
    check "installed: nothing written beside the program" "tessavo-cli" "$(ls "$tmp/usr/bin" | grep -vx "tessavo-cli.exe" | tr '\n' ' ' | sed 's/ $//')"
    rm -r "$HOME/.config/tessavo"
fi

# --langs with a table written in Windows-1251, as older ones are.
printf '"Обработка завершена, найдено" "Done:" "" "" ""\r\n"дубликатов." "duplicates." "" "" ""\r\n' |
    iconv -f UTF-8 -t CP1251 >"$tmp/cp1251.ini"
run_program "$portable/tessavo-cli" --quiet --result "$tmp/out-9" --langs "$tmp/cp1251.ini" "$lib"
check "--langs in Windows-1251" "Done: 1 duplicates." "$out"

# The modern formats, and where each date came from: a dry run tells the date and its origin
# after the destination. With ExtendedFormats=0 a folder scan leaves the modern formats out.
modern="$tmp/modern"
mkdir -p "$modern"
printf 'Exif 2012:05:04 21:49:19 heic' >"$modern/IMG_0001.HEIC"
printf 'no date' >"$modern/IMG_20180725_163423.jpg"
printf 'stream' >"$modern/VID_20190821_105723.MTS"
printf 'no date either' >"$modern/scan.jpg"
touch -d '2005-05-05 12:00:00' "$modern/scan.jpg"
dated_lines() {  # the dry run's lines of placed files, sorted
    grep ' -> ' <<<"$out" | LC_ALL=C sort
}
printf '[SETTINGS]\nLevels=( "$YYYY")\n' >"$tmp/modern.ini"
run --quiet --dry-run --result "$tmp/dry-modern" --settings "$tmp/modern.ini" "$modern"
check "dates told: status" 0 "$status"
check "dates told: each with its origin" \
    "$modern/IMG_0001.HEIC -> $tmp/dry-modern/2012/IMG_0001.HEIC  [2012:05:04 21:49:19 head]
$modern/IMG_20180725_163423.jpg -> $tmp/dry-modern/2018/IMG_20180725_163423.jpg  [2018:07:25 16:34:23 name]
$modern/VID_20190821_105723.MTS -> $tmp/dry-modern/video/2019/VID_20190821_105723.MTS  [2019:08:21 10:57:23 name]
$modern/scan.jpg -> $tmp/dry-modern/2005/scan.jpg  [2005:05:05 12:00:00 file times]" "$(dated_lines)"
printf '[SETTINGS]\nLevels=( "$YYYY")\nExtendedFormats=0\nNameDate=0\nUndefFileBox=0\n' >"$tmp/classic.ini"
run --quiet --dry-run --result "$tmp/dry-modern" --settings "$tmp/classic.ini" "$modern"
check "classic formats only, no name or file-time dates" \
    "$modern/IMG_20180725_163423.jpg -> $tmp/dry-modern/IMG_20180725_163423.jpg  [no date]
$modern/scan.jpg -> $tmp/dry-modern/scan.jpg  [no date]" "$(dated_lines)"

# Edit files travel with their photo: a dry run lists each under its file, where it would go.
printf 'raw edits' >"$modern/IMG_0001.HEIC.xmp"
printf 'edits' >"$modern/img_0001.aae"
run --quiet --dry-run --result "$tmp/dry-modern" --settings "$tmp/modern.ini" "$modern"
check "companions listed under their file" \
    "$modern/IMG_0001.HEIC -> $tmp/dry-modern/2012/IMG_0001.HEIC  [2012:05:04 21:49:19 head]
  + $modern/IMG_0001.HEIC.xmp -> $tmp/dry-modern/2012/IMG_0001.HEIC.xmp
  + $modern/img_0001.aae -> $tmp/dry-modern/2012/IMG_0001.aae" \
    "$(grep -A2 'IMG_0001.HEIC ->' <<<"$out")"

finish
