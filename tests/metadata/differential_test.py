#!/usr/bin/env python3
"""Tessavo's capture dates against exiftool's, fixture by fixture.

For every fixture of the folder (a video's ".THM" companion is read with its video, not on its
own) exiftool reads the raw tags, and this script applies the program's precedence to them:

- a photo: Exif DateTimeOriginal (Exif IFD, then IFD0), Exif DateTimeDigitized, XMP
  exif:DateTimeOriginal, XMP photoshop:DateCreated, IPTC DateCreated with TimeCreated, XMP
  xmp:CreateDate; then the earliest "YYYY:MM:DD HH:MM:SS" text of the first 10000 bytes, as it
  stands (only the zero date is none); then the date in the file name;
- a video: its ".THM" companion, read like a photo; the QuickTime creationdate item (the
  wall-clock time written); the movie header's creation time and the Matroska DateUTC (UTC, as
  local time); the AVI IDIT text; then the date in the file name.

A value that is not a real date and time is skipped, and so is a video date at or before
1970-01-01 00:00:00 (UTC for a UTC value, as written for a wall-clock one) or more than a day
after now. Zone offsets of photo dates are ignored (the wall-clock time written is
the time taken). exiftool has no name rule: the name stand-in here knows the phones' pattern
YYYYMMDD_HHMMSS (IMG_20180725_163423.jpg), the one the name fixtures use.

The date and its source must equal what tessavo_date_probe prints for the file, and the table
in the folder's README.md, which must list every fixture. Run with the same TZ for both (CTest
sets TZ=UTC).

Usage: differential_test.py TESSAVO_DATE_PROBE FIXTURE_FOLDER
Exits 77 (skipped) when exiftool is missing.
"""

import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import time

HEAD_LIMIT = 10000
ONE_DAY = 24 * 60 * 60
SKIPPED = 77
NOT_FIXTURES = {"README.md", "make-fixtures"}
VIDEO_EXTENSIONS = {".avi", ".mpeg", ".3gp", ".mpg", ".mp4", ".mov", ".mkv", ".webm", ".mts",
                    ".m2ts", ".m4v"}

DATE_TIME = re.compile(
    r"(\d{4})[:-](\d{2})[:-](\d{2})"          # the date
    r"(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?"     # a time, its seconds optional
    r"(?:\.\d+)?)?"                            # fractions of a second
    r"\s*(Z|[+-]\d{2}:?\d{2})?\s*\x00*$")      # a zone
HEAD_DATE = re.compile(rb"\d{4}:\d{2}:\d{2} \d{2}:\d{2}:\d{2}")
NAME_DATE = re.compile(r"(?<!\d)(\d{4})(\d{2})(\d{2})_(\d{2})(\d{2})(\d{2})(?!\d)")


def parse(value):
    """(naive datetime, zone text) of an Exif, XMP or QuickTime date value, or None when it is
    not a real date and time."""
    if not isinstance(value, str):
        return None
    match = DATE_TIME.match(value.strip())
    if not match:
        return None
    year, month, day, hour, minute, second, zone = match.groups()
    try:
        when = datetime.datetime(int(year), int(month), int(day), int(hour or 0), int(minute or 0),
                                 int(second or 0))
    except ValueError:
        return None
    return (when, zone) if 1800 <= when.year else None


def text(when):
    return when.strftime("%Y:%m:%d %H:%M:%S")


def wall_clock(value):
    """The date text of the time as written, its zone ignored."""
    parsed = parse(value)
    return text(parsed[0]) if parsed else None


def utc_as_local(value):
    """A UTC date (exiftool's value with -api QuickTimeUTC carries the zone) as local time, or
    None at or before the start of 1970."""
    parsed = parse(value)
    if not parsed:
        return None
    when, zone = parsed
    if zone in (None, "Z"):
        zone = "+00:00"
    offset = int(zone[1:3]) * 60 + int(zone[-2:])
    aware = when.replace(tzinfo=datetime.timezone(
        datetime.timedelta(minutes=offset if zone[0] == "+" else -offset)))
    if not 0 < aware.timestamp() <= time.time() + ONE_DAY:
        return None
    return text(aware.astimezone().replace(tzinfo=None))


def video_wall_clock(value):
    """A video's wall-clock date text, or None when it lies at or before the start of 1970 or
    more than a day after now (local time)."""
    date = wall_clock(value)
    latest = text(datetime.datetime.fromtimestamp(time.time() + ONE_DAY))
    return date if date and "1970:01:01 00:00:00" < date <= latest else None


def iptc(tags):
    day = parse(tags.get("IPTC:DateCreated"))
    if not day:
        return None
    clock = re.match(r"(\d{2}):(\d{2}):(\d{2})", str(tags.get("IPTC:TimeCreated", "")))
    hour, minute, second = (int(part) for part in clock.groups()) if clock else (0, 0, 0)
    try:
        return text(day[0].replace(hour=hour, minute=minute, second=second))
    except ValueError:
        return None


def head_date(path):
    with open(path, "rb") as f:
        head = f.read(HEAD_LIMIT)
    found = [m.group().decode() for m in HEAD_DATE.finditer(head)]
    # The earliest text is taken as it stands, a month 13 or an hour 25 included; only the zero
    # date means no date.
    earliest = min(found) if found else None
    return None if earliest == "0000:00:00 00:00:00" else earliest


def name_date(path):
    match = NAME_DATE.search(os.path.basename(path))
    if not match:
        return None
    return wall_clock("{}:{}:{} {}:{}:{}".format(*match.groups()))


def photo_date(path, tags):
    """(date, source) by the photo precedence, (None, "") when there is none."""
    metadata = [
        ("exif", lambda: wall_clock(tags.get("ExifIFD:DateTimeOriginal"))),
        ("exif", lambda: wall_clock(tags.get("IFD0:DateTimeOriginal"))),
        ("exif", lambda: wall_clock(tags.get("ExifIFD:CreateDate"))),
        ("exif", lambda: wall_clock(tags.get("IFD0:CreateDate"))),
        ("xmp", lambda: wall_clock(tags.get("XMP-exif:DateTimeOriginal"))),
        ("xmp", lambda: wall_clock(tags.get("XMP-photoshop:DateCreated"))),
        ("iptc", lambda: iptc(tags)),
        ("xmp", lambda: wall_clock(tags.get("XMP-xmp:CreateDate"))),
        ("head", lambda: head_date(path)),
    ]
    for source, read in metadata:
        date = read()
        if date:
            return date, source
    return None, ""


def video_date(path, tags, companion, companion_tags):
    if companion:
        date, _ = photo_date(companion, companion_tags)
        if date:
            return date, "companion"
    for read in (lambda: video_wall_clock(tags.get("Keys:CreationDate")),
                 lambda: utc_as_local(tags.get("QuickTime:CreateDate")),
                 lambda: utc_as_local(tags.get("Matroska:DateTimeOriginal")),
                 lambda: video_wall_clock(tags.get("RIFF:DateTimeOriginal"))):
        date = read()
        if date:
            return date, "video"
    return None, ""


def expected(path, tags_of):
    stem, extension = os.path.splitext(path)
    if extension.lower() in VIDEO_EXTENSIONS:
        companion = next((stem + e for e in (".THM", ".thm") if os.path.exists(stem + e)), None)
        date, source = video_date(path, tags_of[path], companion, tags_of.get(companion, {}))
    else:
        date, source = photo_date(path, tags_of[path])
    if not date:
        date = name_date(path)
        source = "name" if date else ""
    return date or "", source


def readme_table(folder):
    """file name -> (date, source) from the table of README.md; "—" stands for nothing."""
    rows = {}
    with open(os.path.join(folder, "README.md"), encoding="utf-8") as f:
        for line in f:
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if len(cells) >= 3 and re.fullmatch(r"`[^`]+`", cells[0]):
                date, source = (("" if cell == "—" else cell) for cell in cells[1:3])
                rows[cells[0].strip("`")] = (date, source)
    return rows


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("Usage: ")[1])
    probe, folder = sys.argv[1], sys.argv[2]
    if shutil.which("exiftool") is None:
        print("exiftool is missing (Debian: libimage-exiftool-perl): skipped")
        return SKIPPED
    names = sorted(name for name in os.listdir(folder)
                   if name not in NOT_FIXTURES and not name.upper().endswith(".THM"))
    paths = [os.path.join(folder, name) for name in names]
    companions = [os.path.join(folder, name) for name in os.listdir(folder)
                  if name.upper().endswith(".THM")]

    raw = subprocess.run(["exiftool", "-j", "-n", "-a", "-G1", "-api", "QuickTimeUTC",
                          *paths, *companions], check=True, capture_output=True, text=True)
    tags_of = {entry["SourceFile"]: entry for entry in json.loads(raw.stdout)}
    done = subprocess.run([probe, *paths], check=True, capture_output=True, text=True)
    probed = {}
    for line in done.stdout.splitlines():
        path, date, source = line.split("\t")
        probed[path] = (date, source)

    table = readme_table(folder)
    failures = []
    for name, path in zip(names, paths):
        oracle = expected(path, tags_of)
        if table.get(name) != oracle:
            failures.append(f"{name}: README.md says {table.get(name)}, exiftool reads {oracle}")
        if probed.get(path) != oracle:
            failures.append(f"{name}: Tessavo reads {probed.get(path)}, exiftool reads {oracle}")
    for name in sorted(set(table) - set(names)):
        failures.append(f"{name}: in README.md but not in the folder")

    for failure in failures:
        print("FAIL " + failure)
    print(f"{len(names)} fixtures, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
