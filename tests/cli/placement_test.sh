#!/usr/bin/env bash
# tessavo-cli sorting for real on a small generated library: the tree it produces, the final
# count, --dry-run changing nothing, and a run killed midway then run again losing nothing.
set -u
cli=${TESSAVO_CLI:?set TESSAVO_CLI to the tessavo-cli binary}
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
export TZ=UTC

tree_of() {  # the files below a folder, relative, sorted
    (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}

# A small library: dated photos (one duplicated under another name), a video with a companion,
# an undated photo whose file time is 2005-05-05, and a text file.
lib="$tmp/lib"
mkdir -p "$lib/DCIM/100CANON" "$lib/old"
printf 'Exif 2012:05:04 21:49:19 first' >"$lib/DCIM/100CANON/IMG_0001.JPG"
printf 'Exif 2012:05:04 21:49:19 first' >"$lib/old/copy.jpg"
printf 'Exif 2011:12:31 23:59:59 2012:01:01 00:00:00 second' >"$lib/DCIM/100CANON/IMG_0002.JPG"
printf 'video' >"$lib/DCIM/100CANON/MVI_0003.AVI"
printf 'thumb 2012:05:04 21:49:19' >"$lib/DCIM/100CANON/MVI_0003.THM"
printf 'no date' >"$lib/old/scan.jpg"
touch -d '2005-05-05 12:00:00' "$lib/old/scan.jpg"
printf 'notes' >"$lib/notes.txt"
before=$(cd "$lib" && find . -type f -exec md5sum {} + | LC_ALL=C sort)

settings="$tmp/settings.ini"
printf '[SETTINGS]\r\nLevels=( "$YYYY" "$MM" "$DD")\r\nUndefFileBox=1\r\nVideoWithPhotoCheckBox=1\r\nVideoPathEdit=video\r\n' >"$settings"
events="$tmp/events.list"
printf '%200s:%2d:%2d:%4d:%d\r\n' "Birthday" 4 5 2000 1 >"$events"
cli() { "$cli" --settings "$settings" --events "$events" "$@"; }

out=$(cli --quiet --dry-run --result "$tmp/dry" "$lib" 2>&1)
check "dry run: status" 0 "$?"
[[ ! -e "$tmp/dry" ]] && check "dry run creates nothing" yes yes || check "dry run creates nothing" yes no
[[ "$out" == *"$lib/DCIM/100CANON/IMG_0001.JPG -> $tmp/dry/2012/05/04/Birthday/IMG_0001.JPG"* ]] \
    && check "dry run line" yes yes || check "dry run line" yes "$out"
[[ "$out" == *"$lib/old/copy.jpg -> (duplicate of $lib/DCIM/100CANON/IMG_0001.JPG: not copied)"* ]] \
    && check "dry run duplicate" yes yes || check "dry run duplicate" yes "$out"
check "dry run changes no source" "$before" "$(cd "$lib" && find . -type f -exec md5sum {} + | LC_ALL=C sort)"

out=$(cli --quiet --result "$tmp/out" "$lib")
check "sort: status" 0 "$?"
check "sort: summary" "Обработка завершена, найдено 1 дубликатов." "$out"
expected="2005/05/05/scan.jpg
2011/12/31/IMG_0002.JPG
2012/05/04/Birthday/IMG_0001.JPG
video/2012/05/04/Birthday/MVI_0003.AVI
video/2012/05/04/Birthday/MVI_0003.THM"
check "sort: tree" "$expected" "$(tree_of "$tmp/out")"

out=$(cli --quiet --result "$tmp/out" "$lib")
check "again: every file already in place" "Обработка завершена, найдено 5 дубликатов." "$out"
check "again: tree unchanged" "$expected" "$(tree_of "$tmp/out")"

# A result folder that cannot be made: nothing is copied, the job says so and exits with 3.
printf 'x' >"$tmp/blocker"
out=$(cli --quiet --result "$tmp/blocker/sorted" "$lib" 2>"$tmp/err")
check "copy failures: status" 3 "$?"
check "copy failures: summary" "Обработка завершена, найдено 1 дубликатов.
Не удалось скопировать файлов: 4" "$out"
check "copy failures: one line each on stderr" 4 "$(grep -c 'not copied' "$tmp/err")"
check "copy failures: sources kept" "$before" "$(cd "$lib" && find . -type f -exec md5sum {} + | LC_ALL=C sort)"

# A run killed midway, then run again: the big file ends up whole, the sources untouched.
big="$tmp/big"
mkdir -p "$big"
head -c 300000000 /dev/zero >"$big/MVI_0009.MOV"
printf 'thumb 2010:03:17 10:00:00' >"$big/MVI_0009.THM"
"$cli" --settings "$settings" --quiet --result "$tmp/killed" "$big" >/dev/null 2>&1 &
pid=$!
if $windows; then
    # Wine takes a while to start the program: it is killed once its copy has begun, with every
    # program of its Wine folder.
    for _ in $(seq 200); do
        [[ -n "$(find "$tmp/killed" -name '.tessavo-partial-*' 2>/dev/null)" ]] && break
        sleep 0.05
    done
    wineserver -k
else
    sleep 0.2
fi
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
partial=$(tree_of "$tmp/killed" 2>/dev/null | grep -c . || true)
out=$(cli --quiet --result "$tmp/killed" "$big")
check "after a kill: status" 0 "$?"
check "after a kill: whole copy" "$(md5sum <"$big/MVI_0009.MOV")" "$(md5sum <"$tmp/killed/video/2010/03/17/MVI_0009.MOV")"
leftovers=$(find "$tmp/killed" -name '.tessavo-partial-*' | wc -l)
check "after a kill: no temporary left" 0 "$leftovers"
echo "(files present after the kill: $partial)"

finish
