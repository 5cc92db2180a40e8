#!/usr/bin/env python3
"""tessavo-cli on a small generated camera library: a sort on every processor and a sort on one
(one collecting worker, the duplicate search on one thread) give the same tree byte for byte and
the same count, every distinct file lands exactly once, and a dry run names the very
destinations the sort fills, each with the bytes of its source.

Usage: repeatable_sort_test.py TESSAVO_CLI GENERATE_LIBRARY
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []
passed = 0


def check(name, expected, actual):
    global passed
    if expected == actual:
        passed += 1
    else:
        failures.append(name)
        print(f"FAIL {name}\n  expected: {expected!r}\n  actual:   {actual!r}")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def tree(root):
    """Relative path -> SHA-256 of every file below root."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = digest(path)
    return found


def stamped(root):
    """Relative path -> (SHA-256, modification time in nanoseconds) of every file below root."""
    return {path: (h, os.stat(os.path.join(root, path)).st_mtime_ns)
            for path, h in tree(root).items()}


def main():
    cli, generator = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, HOME=os.path.join(tmp, "home"),
                   XDG_CONFIG_HOME=os.path.join(tmp, "home", ".config"), TZ="UTC")
        library = os.path.join(tmp, "library")
        dates = os.path.join(tmp, "dates.txt")
        manifest = subprocess.run([sys.executable, generator, library, "--files", "300", "--size", "3M",
                                   "--seed", "7", "--dates", dates], check=True, capture_output=True,
                                  text=True)
        expected = dict(line.split("=") for line in manifest.stdout.split())
        before = tree(library)

        settings = os.path.join(tmp, "settings.ini")
        with open(settings, "w") as f:
            f.write('[SETTINGS]\nLevels=( "$YYYY" "$MM" "$DD")\nUndefFileEdit=unsorted\n')

        def sort(result, *extra, processors=None):
            # Restricted to one processor, the job runs its collection on one worker and its
            # duplicate search on one thread: the reference the threaded run must equal.
            narrow = (lambda: os.sched_setaffinity(0, processors)) if processors else None
            return subprocess.run([cli, "--quiet", "--settings", settings, "--result", result,
                                   *extra, library], capture_output=True, text=True, env=env,
                                  preexec_fn=narrow)

        runs = []
        one = {min(os.sched_getaffinity(0))}
        for name, processors in (("first", None), ("one-processor", one)):
            result = os.path.join(tmp, name)
            done = sort(result, processors=processors)
            check(f"{name} run: status", 0, done.returncode)
            check(f"{name} run: summary",
                  f"Обработка завершена, найдено {expected['duplicates']} дубликатов.\n",
                  done.stdout)
            runs.append(tree(result))
        check("the run on one processor gives the same tree", runs[0], runs[1])

        first = runs[0]
        # Each file the checks below follow is looked up in the result by its bytes: the sort
        # may have kept a copy of it under another name (the first in its order).
        landed_at = {h: path for path, h in first.items()}

        # Phone videos have no companion and were copied off the phone days later: their own
        # header dates them (VID_YYYYMMDD_HHMMSS.mp4, taken at that UTC time), not their file time.
        phone_name = re.compile(r"VID_(\d{4})(\d\d)(\d\d)_\d{6}\.mp4")
        phone = []
        misplaced = []
        for path, h in before.items():
            match = phone_name.fullmatch(os.path.basename(path))
            if path.startswith("Phone backup/") and match:
                phone.append(path)
                landed = landed_at.get(h, "")
                if not landed.startswith("video/{}/{}/{}/".format(*match.groups())):
                    misplaced.append(f"{path}: {landed}")
        check("phone videos land in the folders of their header dates", [], misplaced)
        check("the library has phone videos", True, len(phone) > 0)
        # HEIC, TIFF, DNG, JPEG with XMP and no Exif, JPEG with its Exif after a large preview:
        # only their metadata dates them (no date in the name, file times days later, no date
        # text in the first 10000 bytes). Each lands in the folder of its capture day.
        wrong_day = []
        kinds = set()
        with open(dates) as f:
            for line in f:
                taken, path = line.rstrip("\n").split("\t")
                kinds.add(os.path.splitext(path)[1].lower())
                landed = landed_at.get(before[path])
                if landed is None or not landed.startswith(taken[:10].replace(":", "/") + "/"):
                    wrong_day.append(f"{path} taken {taken}: {landed}")
        check("files dated only by their metadata land in the folders of their days", [], wrong_day)
        check("the library has HEIC, TIFF, DNG and JPEG files dated only by metadata",
              [".dng", ".heic", ".jpg", ".tif"], sorted(kinds))
        media = {path: h for path, h in first.items() if not path.upper().endswith(".THM")}
        check("one copy of every distinct file", int(expected["distinct"]), len(media))
        check("no two copies alike", len(media), len(set(media.values())))
        check("the sources are untouched", before, tree(library))

        # With deletion of the sources: the same tree, and every source that went has its bytes
        # in the result.
        moving = os.path.join(tmp, "moving")
        shutil.copytree(library, moving)
        deleting = os.path.join(tmp, "deleting.ini")
        with open(deleting, "w") as f:
            f.write('[SETTINGS]\nLevels=( "$YYYY" "$MM" "$DD")\nUndefFileEdit=unsorted\n'
                    'DeleteOriginalFile=1\n')
        moved = os.path.join(tmp, "moved")
        done = subprocess.run([cli, "--quiet", "--settings", deleting, "--result", moved, moving],
                              capture_output=True, text=True, env=env)
        check("deleting run: status", 0, done.returncode)
        check("deleting run gives the same tree", first, tree(moved))
        left = tree(moving)
        lost = [path for path, h in before.items() if path not in left and h not in first.values()]
        check("no source goes without its bytes in the result", [], lost)
        check("the copied sources are gone", True, len(left) < len(before) // 2)

        # Undone from its journal, the deleting run leaves the sources as they were, times and
        # all, and nothing in the result.
        journal = os.path.join(tmp, "journals")
        undone = subprocess.run([cli, "--settings", deleting, "--undo"], capture_output=True,
                                text=True, env=env)
        check("undo: status", 0, undone.returncode)
        check("undo: the sources as they were", stamped(library), stamped(moving))
        check("undo: nothing left in the result", [], sorted(tree(moved)))
        again = subprocess.run([cli, "--settings", deleting, "--undo"], capture_output=True,
                               text=True, env=env)
        check("undo again: nothing to do", True,
              again.returncode == 0 and " 0 files restored, 0 copies removed" in again.stdout)
        check("undo: each undo keeps its own journal", 2,
              len([name for name in os.listdir(journal) if name.endswith("-undo.tsv")]))

        dry_result = os.path.join(tmp, "dry")
        dry = sort(dry_result, "--dry-run")
        check("dry run: status", 0, dry.returncode)
        check("dry run creates nothing", False, os.path.exists(dry_result))
        planned = {}
        companions = {}
        duplicates = 0
        untold = []
        for line in dry.stdout.splitlines():
            if " -> " not in line:
                continue
            if line.startswith("  + "):
                source, destination = line[4:].split(" -> ", 1)
                companions[os.path.relpath(destination, dry_result)] = source
                continue
            source, destination = line.split(" -> ", 1)
            if destination.startswith("(duplicate of "):
                duplicates += 1
                continue
            # Each placed file ends with where its date came from: "  [DATE ORIGIN]".
            destination, _, note = destination.rpartition("  [")
            if not destination or not note.endswith("]"):
                untold.append(line)
            planned[os.path.relpath(destination, dry_result)] = source
        check("dry run: duplicates", int(expected["duplicates"]), duplicates)
        check("dry run: every placed file tells its date's origin", [], untold)
        check("dry run names the destinations the sort fills", sorted(media), sorted(planned))
        check("dry run names each companion where the sort puts it",
              sorted(path for path in first if path not in media), sorted(companions))
        wrong = [path for path, source in {**planned, **companions}.items()
                 if path in first and digest(source) != first[path]]
        check("each destination holds its planned source", [], wrong)

    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
