#!/usr/bin/env python3
"""tessavo-cli over small camera folders and settings chosen at random: no photo is ever lost.

Each run writes a folder of photos, raw files, edit files (".xmp", ".AAE"), Live Photos, camera
videos with their ".THM" companions, duplicates, equal names in several folders and files the
job does not take; picks the settings at random (levels, the video folder, renaming, edit files,
deletion, dating options, the result folder beside the sources or inside them, a result that
already holds files under the names the sort wants, some with the same bytes); sorts; and checks
that:
- the job reports no failure (status 0), and a dry run before it names exactly the files it
  makes;
- the bytes of every source file are still somewhere, in the sources or in the result;
- without deletion the sources are untouched, and a second sort into the same result beside them
  changes nothing in it;
- the undo of each sort, the last first, puts every source back as it was, times included, and
  leaves the result as it was.
The seeds are fixed, so a failure comes back on the next run; each is printed with its settings.

Usage: random_jobs_test.py TESSAVO_CLI FIXTURE_FOLDER [RUNS [FIRST_SEED]]
"""

import hashlib
import os
import random
import subprocess
import sys
import tempfile

DATES = ["2012:05:04 21:49:19", "2012:05:04 08:00:00", "2019:12:31 23:59:59",
         "2020:01:01 00:00:00"]
FOLDERS = ["DCIM/100CANON", "DCIM/101CANON", "Phone", "Old scans", "Отпуск"]


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def tree(root, skip=None):
    """Relative path -> (SHA-256, modification time) of every file below root, but `skip`."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if name != ".tessavo.lock" and not (skip and relative.startswith(skip + os.sep)):
                found[relative] = (digest(path), os.stat(path).st_mtime_ns)
    return found


def photo(rng, date):
    """JPEG-like bytes with `date` as the date text of their head (none when None)."""
    text = f" {date} ".encode() if date else b" no date "
    return b"\xff\xd8\xff\xe1" + text + rng.randbytes(48)


def make_library(rng, root, fixtures):
    with open(os.path.join(fixtures, "photo.heic"), "rb") as f:
        heic = f.read()
    with open(os.path.join(fixtures, "phone.mov"), "rb") as f:
        movie = f.read()
    files = {}
    contents = []
    for _ in range(rng.randint(10, 30)):
        folder = rng.choice(FOLDERS)
        stem = rng.choice([f"IMG_{rng.randint(1, 12):04d}", f"DSC_{rng.randint(1, 5):04d}",
                           "photo", "IMG_20180725_163423"])
        base = f"{folder}/{stem}"
        kind = rng.random()
        if kind < 0.5:
            content = photo(rng, rng.choice(DATES + [None]))
            if contents and rng.random() < 0.25:
                content = rng.choice(contents)  # a duplicate
            contents.append(content)
            files[base + rng.choice([".JPG", ".jpg"])] = content
            if rng.random() < 0.4:
                files[base + ".xmp"] = b"<x:xmpmeta>" + rng.randbytes(8).hex().encode()
            if rng.random() < 0.2:
                files[base + ".AAE"] = b"aae " + rng.randbytes(8).hex().encode()
            if rng.random() < 0.3:  # a raw file of that photo, or of another day
                files[base + ".CR2"] = b"II*\0" + photo(rng, rng.choice(DATES))
        elif kind < 0.7:
            files[base + ".HEIC"] = heic + rng.randbytes(8)
            if rng.random() < 0.6:
                files[base + ".MOV"] = movie + rng.randbytes(8)
        elif kind < 0.85:
            video = f"{folder}/MVI_{rng.randint(1, 6):04d}"
            files[video + rng.choice([".AVI", ".MOV"])] = b"RIFF" + rng.randbytes(64)
            if rng.random() < 0.7:
                files[video + ".THM"] = photo(rng, rng.choice(DATES))
        else:
            files[f"{folder}/{rng.choice(['notes.txt', 'Thumbs.db'])}"] = rng.randbytes(40)
    for relative, content in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        stamp = rng.randint(1_300_000_000, 1_700_000_000)
        os.utime(path, (stamp, stamp))


def fill_result(rng, sources, result):
    """Files already in the result under names the sort may want: the names of a few sources in
    the folders the settings may choose, holding other bytes or the source's own."""
    listed = sorted(tree(sources))
    for relative in rng.sample(listed, k=min(5, len(listed))):
        with open(os.path.join(sources, relative), "rb") as f:
            own = f.read()
        for level in ["", "2012", "2012/05", "2012-05-04", "unsorted", "video"]:
            path = os.path.join(result, level, os.path.basename(relative))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(own if rng.random() < 0.5 else rng.randbytes(30))


def random_settings(rng):
    levels = rng.choice([[], ["$YYYY"], ["$YYYY", "$MM"], ["$YYYY-$MM-$DD"],
                         ["$YYYY", "$Month", "$DD"]])
    return {
        "Levels": "(" + "".join(f' "{level}"' for level in levels) + ")",
        "UndefFileEdit": rng.choice(["unsorted", "без даты"]),
        "UndefFileBox": rng.choice([0, 1]),
        "VideoWithPhotoCheckBox": rng.choice([0, 1]),
        "VideoPathEdit": "video",
        "Sidecars": rng.choice([0, 1]),
        "NameDate": rng.choice([0, 1]),
        "MetadataDate": rng.choice([0, 1]),
        "ExtendedFormats": rng.choice([0, 1]),
        "RenameOriginalFile": rng.choice([0, 1]),
        "RenameExpression": rng.choice(["$NAME", "$YYYY$MM$DD", "photo", "$DD-$NAME"]),
        "DeleteOriginalFile": rng.choice([0, 1]),
    }


def run(cli, fixtures, seed):
    """The problems of one run, none when it went right."""
    rng = random.Random(seed)
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, HOME=os.path.join(tmp, "home"),
                   XDG_CONFIG_HOME=os.path.join(tmp, "home", ".config"))
        sources = os.path.join(tmp, "sources")
        make_library(rng, sources, fixtures)
        settings = random_settings(rng)
        ini = os.path.join(tmp, "settings.ini")
        with open(ini, "w", encoding="utf-8") as f:
            f.write("[SETTINGS]\n" + "".join(f"{key}={value}\n" for key, value in settings.items()))
        inside = rng.random() < 0.3
        result = os.path.join(sources, "sorted") if inside else os.path.join(tmp, "result")
        skip = "sorted" if inside else None
        if not inside and rng.random() < 0.5:
            fill_result(rng, sources, result)
        before = tree(sources)
        result_before = tree(result) if os.path.exists(result) else {}

        journals = os.path.join(tmp, "journals")
        written = []  # the journal of each sort, in order

        def sort():
            known = set(os.listdir(journals)) if os.path.isdir(journals) else set()
            done = subprocess.run([cli, "--quiet", "--settings", ini, "--result", result, sources],
                                  capture_output=True, text=True, env=env)
            written.extend(os.path.join(journals, name)
                           for name in set(os.listdir(journals)) - known)
            return done

        # The dry run names the very files the sort then makes.
        dry = subprocess.run([cli, "--dry-run", "--settings", ini, "--result", result, sources],
                             capture_output=True, text=True, env=env)
        planned = set()
        for line in dry.stdout.splitlines():
            if " -> " in line and "(duplicate of " not in line and "(already in place)" not in line:
                destination = line.split(" -> ", 1)[1].rsplit("  [", 1)[0]
                planned.add(os.path.relpath(destination, result))
        planned -= set(result_before)  # a companion found in place is named all the same
        done = sort()
        made = set(tree(result)) - set(result_before)
        if planned != made:
            problems.append(f"the dry run planned {sorted(planned - made)[:4]} where the sort "
                            f"made {sorted(made - planned)[:4]}")
        if done.returncode != 0:
            problems.append(f"status {done.returncode}: {done.stdout}{done.stderr}")
        changed = [path for path, state in result_before.items() if tree(result).get(path) != state]
        if changed:
            problems.append(f"files already in the result changed: {changed[:4]}")
        kept = {h for h, _ in tree(sources, skip).values()} | {h for h, _ in tree(result).values()}
        lost = sorted(path for path, (h, _) in before.items() if h not in kept)
        if lost:
            problems.append(f"bytes lost: {lost}")
        if not settings["DeleteOriginalFile"]:
            if tree(sources, skip) != before:
                problems.append("the sources changed although none was to be deleted")
            # (A result inside the sources is sorted again with them: renamed by an expression
            # of $NAME, its files take new names.)
            if not inside:
                sorted_once = tree(result)
                again = sort()
                if again.returncode != 0 or tree(result) != sorted_once:
                    problems.append("a second sort changed the result: "
                                    f"{again.stdout}{again.stderr}")
        for journal in reversed(written):  # the last sort first
            undone = subprocess.run([cli, "--settings", ini, "--undo", journal],
                                    capture_output=True, text=True, env=env)
            if undone.returncode != 0:
                problems.append(f"undo status {undone.returncode}: "
                                f"{undone.stdout}{undone.stderr}")
        after = tree(sources, skip)
        if after != before:
            differ = sorted(set(after.items()) ^ set(before.items()))[:4]
            problems.append(f"undo: the sources differ: {differ}")
        left = tree(result) if os.path.exists(result) else {}
        if left != result_before:
            differ = sorted(set(left.items()) ^ set(result_before.items()))[:4]
            problems.append(f"undo: the result is not as it was: {differ}")
    if problems:
        print(f"FAIL seed {seed}, result {'inside' if inside else 'beside'} the sources, "
              f"settings {settings}")
        for problem in problems:
            print("    " + problem[:800])
    return problems


def main():
    if len(sys.argv) not in (3, 4, 5):
        sys.exit(__doc__.split("Usage: ")[1])
    cli, fixtures = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) >= 4 else 40
    first = int(sys.argv[4]) if len(sys.argv) == 5 else 1
    failed = sum(1 for seed in range(first, first + runs) if run(cli, fixtures, seed))
    print(f"{runs} runs (seeds {first} to {first + runs - 1}), {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
