#!/usr/bin/env python3
"""Tessavo's capture dates against exiftool's, over files made up at random.

The fixtures of differential_test.py show one case each. This test writes many more: the
fixtures' photos (JPEG, PNG, TIFF in both byte orders, HEIC, AVIF, DNG) stripped of their
metadata, then given a random mix of dates where cameras, scanners and editors put them (the
Exif IFD and IFD0, XMP, IPTC), real and damaged values (month 13, hour 24, blanks, zones,
fractions), JPEG comments that push the Exif block past the first 10000 bytes; and the fixtures'
videos with random movie-header and QuickTime-key dates (before 1970, in the future) and ".THM"
companions. Each file's date and source must equal what differential_test.py's oracle makes of
exiftool's tags. The seed is fixed, so a failure comes back on the next run; each one is printed
with the exiftool arguments that made it.

Usage: varied_dates_test.py TESSAVO_DATE_PROBE FIXTURE_FOLDER [PHOTOS VIDEOS [SEED]]
Exits 77 (skipped) when exiftool is missing.
"""

import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import differential_test as oracle  # noqa: E402

SKIPPED = 77
PHOTO_BASES = ["no-date.jpg", "exif.png", "little-endian.tif", "big-endian.tif", "photo.heic",
               "photo.avif", "raw.dng"]
VIDEO_BASES = ["clip.mp4", "phone.mov"]
PHOTO_TAGS = ["ExifIFD:DateTimeOriginal", "IFD0:DateTimeOriginal", "ExifIFD:CreateDate",
              "IFD0:ModifyDate", "XMP-exif:DateTimeOriginal", "XMP-photoshop:DateCreated",
              "XMP-xmp:CreateDate", "XMP-xmp:ModifyDate", "IPTC:DateCreated"]


class Exiftool:
    """One exiftool process for every command (-stay_open): a process per file costs 0.2 s."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["exiftool", "-stay_open", "True", "-@", "-"], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, encoding="utf-8")

    def run(self, *args):
        """exiftool's standard output for one command. (With -q it would not say "{ready}".)"""
        for arg in args:
            self.process.stdin.write(arg + "\n")
        self.process.stdin.write("-execute\n")
        self.process.stdin.flush()
        out = []
        for line in self.process.stdout:
            if line.strip() == "{ready}":
                return "".join(out)
            out.append(line)
        raise RuntimeError("exiftool ended early")

    def close(self):
        self.process.stdin.write("-stay_open\nFalse\n")
        self.process.stdin.close()
        self.process.wait()


def date_value(rng, xmp=False, zone=False):
    """A date text as a camera or a damaged file may hold it."""
    year = rng.choice([1900, 1904, 1969, 1970, 1999, 2005, 2012, 2020, 2038, 2100])
    parts = [rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23), rng.randint(0, 59),
             rng.randint(0, 59)]
    roll = rng.random()
    if roll < 0.05:
        return "0000:00:00 00:00:00"
    if roll < 0.08:
        return "    :  :     :  :  "
    if roll < 0.3:  # one part out of its range
        which = rng.randrange(5)
        parts[which] = rng.choice([[0, 13], [0, 32], [24], [60], [61]][which])
    month, day, hour, minute, second = parts
    if xmp and rng.random() < 0.5:
        return (f"{year:04d}-{month:02d}-{day:02d}T{hour:02d}:{minute:02d}:{second:02d}" +
                rng.choice(["", ".123", "+02:00", "Z", "-05:30", ".5+01:00"]))
    text = f"{year:04d}:{month:02d}:{day:02d} {hour:02d}:{minute:02d}:{second:02d}"
    return text + (rng.choice(["", "Z", "+02:00", "-05:30"]) if zone else "")


def photo_arguments(rng):
    args = []
    for tag in PHOTO_TAGS:
        if rng.random() >= 0.35:
            continue
        if tag == "IPTC:DateCreated":
            args.append(f"-{tag}#={date_value(rng).split(' ')[0]}")
            if rng.random() < 0.7:
                args.append(f"-IPTC:TimeCreated#={rng.randint(0, 23):02d}:"
                            f"{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d}" +
                            rng.choice(["", "+02:00", "-0500"]))
        else:
            args.append(f"-{tag}#={date_value(rng, xmp=tag.startswith('XMP'))}")
    if rng.random() < 0.3:
        args.append("-Comment=" + "x" * rng.choice([100, 5000, 9900, 12000, 30000]))
    if rng.random() < 0.3:
        args.append("-ExifByteOrder=" + rng.choice(["II", "MM"]))
    return args


def video_arguments(rng):
    args = ["-api", "QuickTimeUTC", "-QuickTime:CreateDate=", "-Keys:CreationDate=",
            "-TrackCreateDate=", "-MediaCreateDate="]
    if rng.random() < 0.6:
        args.append(f"-QuickTime:CreateDate#={date_value(rng, zone=True)}")
    if rng.random() < 0.4:
        args.append(f"-Keys:CreationDate#={date_value(rng, zone=True)}")
    return args


def make_files(tool, rng, fixtures, work, photos, videos):
    """The files made, each with the arguments that made it."""
    bases = {}
    for name in PHOTO_BASES:
        bases[name] = os.path.join(work, "base-" + name)
        tool.run("-m", "-all=", "-o", bases[name], os.path.join(fixtures, name))
    made = {}
    for i in range(photos):
        base = rng.choice(PHOTO_BASES)
        path = os.path.join(work, f"photo{i:03d}" + os.path.splitext(base)[1])
        args = photo_arguments(rng)
        tool.run("-m", "-o", path, *args, bases[base])
        made[path] = args
    for i in range(videos):
        base = rng.choice(VIDEO_BASES)
        stem = f"video{i:03d}"
        if rng.random() < 0.3:  # a phone's name, for the name rule after the header
            stem = f"VID_2019{rng.randint(1, 12):02d}{rng.randint(10, 28)}_101010"
        path = os.path.join(work, stem + os.path.splitext(base)[1])
        args = video_arguments(rng)
        tool.run("-m", "-o", path, *args, os.path.join(fixtures, base))
        if rng.random() < 0.3:
            companion = f"-DateTimeOriginal#={date_value(rng)}"
            tool.run("-m", "-o", os.path.join(work, stem + ".THM"), companion,
                     bases["no-date.jpg"])
            args = args + ["(companion " + companion + ")"]
        made[path] = args
    return {path: args for path, args in made.items() if os.path.exists(path)}


def main():
    if len(sys.argv) not in (3, 5, 6):
        sys.exit(__doc__.split("Usage: ")[1])
    probe, fixtures = sys.argv[1], sys.argv[2]
    photos, videos = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) >= 5 else (400, 150)
    seed = int(sys.argv[5]) if len(sys.argv) == 6 else 1
    if shutil.which("exiftool") is None:
        print("exiftool is missing (Debian: libimage-exiftool-perl): skipped")
        return SKIPPED
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as work:
        tool = Exiftool()
        try:
            made = make_files(tool, rng, fixtures, work, photos, videos)
            paths = sorted(made)
            companions = [os.path.join(work, name) for name in os.listdir(work)
                          if name.endswith(".THM")]
            tags_of = {entry["SourceFile"]: entry for entry in json.loads(tool.run(
                "-j", "-n", "-a", "-G1", "-api", "QuickTimeUTC", *paths, *companions))}
        finally:
            tool.close()
        done = subprocess.run([probe, *paths], check=True, capture_output=True, text=True)
        probed = {}
        for line in done.stdout.splitlines():
            path, date, source = line.split("\t")
            probed[path] = (date, source)
        failures = 0
        for path in paths:
            expected = oracle.expected(path, tags_of)
            if probed.get(path) != expected:
                failures += 1
                shown = [arg if len(arg) <= 60 else f"{arg[:20]}... ({len(arg)} characters)"
                         for arg in made[path]]
                print(f"FAIL {os.path.basename(path)}: Tessavo reads {probed.get(path)}, "
                      f"exiftool reads {expected}; made with {' '.join(shown)}")
    print(f"{len(paths)} files (seed {seed}), {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
