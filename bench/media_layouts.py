"""Byte layouts of the media files bench/generate-library writes: JPEG with Exif, XMP or a large
segment before its Exif, TIFF and DNG, HEIC, PNG, AVI and MP4. Each is the smallest structure
that exiftool and Tessavo's readers parse as that format; the pixel data is filler from the
library's pool of random bytes (`content.body(n)`), so nothing here decodes to a picture."""

import datetime
import struct

# The bytes of a file's head that the date search reads; the layouts that must keep their dates
# out of it put at least this much before them.
HEAD_LIMIT = 10000

# Seconds from 1904-01-01, where the movie header's clock starts, to 1970-01-01.
SECONDS_FROM_1904 = 2082844800

# TIFF field types.
BYTE, ASCII, SHORT, LONG = 1, 2, 3, 4


def field(endian, tag, kind, value):
    """One IFD entry (tag, type, count, value bytes): `value` is bytes for BYTE and ASCII, an int
    or a list of ints for SHORT and LONG."""
    if kind in (SHORT, LONG):
        numbers = [value] if isinstance(value, int) else list(value)
        code = "H" if kind == SHORT else "I"
        return tag, kind, len(numbers), struct.pack(f"{endian}{len(numbers)}{code}", *numbers)
    return tag, kind, len(value), value


def directory(endian, entries, at, next_ifd=0):
    """An IFD at offset `at` (from the TIFF header), its entries sorted by tag, followed by the
    values that do not fit in an entry."""
    entries = sorted(entries, key=lambda e: e[0])
    values_at = at + 2 + 12 * len(entries) + 4
    out = struct.pack(endian + "H", len(entries))
    values = b""
    for tag, kind, count, data in entries:
        if len(data) <= 4:
            out += struct.pack(endian + "HHI", tag, kind, count) + data.ljust(4, b"\0")
        else:
            out += struct.pack(endian + "HHII", tag, kind, count, values_at + len(values))
            values += data
    return out + struct.pack(endian + "I", next_ifd) + values


def tiff_directories(endian, ifd0, exif, at):
    """IFD0 at `at` with a pointer to the Exif IFD, which follows IFD0's values."""
    pointer = field(endian, 0x8769, LONG, 0)
    exif_at = at + len(directory(endian, ifd0 + [pointer], at))
    pointer = field(endian, 0x8769, LONG, exif_at)
    return directory(endian, ifd0 + [pointer], at) + directory(endian, exif, exif_at)


def date_fields(endian, dates, make, model):
    """IFD0 Make, Model and DateTime, and the Exif IFD's DateTimeOriginal and
    DateTimeDigitized. `dates` maps tag names to 19-byte texts; missing ones are left out."""
    ifd0 = [field(endian, 0x010F, ASCII, make + b"\0"), field(endian, 0x0110, ASCII, model + b"\0")]
    if "DateTime" in dates:
        ifd0.append(field(endian, 0x0132, ASCII, dates["DateTime"] + b"\0"))
    exif = []
    if "DateTimeOriginal" in dates:
        exif.append(field(endian, 0x9003, ASCII, dates["DateTimeOriginal"] + b"\0"))
    if "DateTimeDigitized" in dates:
        exif.append(field(endian, 0x9004, ASCII, dates["DateTimeDigitized"] + b"\0"))
    return ifd0, exif


def exif_tiff(dates, make, model):
    """The TIFF structure of an Exif block (little-endian), as date_fields lays out its tags."""
    ifd0, exif = date_fields("<", dates, make, model)
    return b"II*\0" + struct.pack("<I", 8) + tiff_directories("<", ifd0, exif, 8)


def segment(marker, payload):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(payload) + 2) + payload


def exif_block(dates, make, model):
    """An APP1 Exif segment holding exif_tiff."""
    return segment(0xE1, b"Exif\0\0" + exif_tiff(dates, make, model))


def jpeg(size, content, app1=b"", tail=b""):
    """A JPEG of exactly `size` bytes (or its smallest form): SOI, APP1 (or JFIF APP0), DQT,
    SOF0, SOS, scan data, EOI. `app1` is every segment between SOI and DQT; `tail` goes just
    before EOI."""
    head = b"\xff\xd8" + (app1 or b"\xff\xe0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0")
    head += b"\xff\xdb\x00\x43\x00" + content.body(64)
    head += b"\xff\xc0\x00\x11\x08\x0b\xb8\x0f\xa0\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01"
    head += b"\xff\xda\x00\x0c\x03\x01\x00\x02\x11\x03\x11\x00\x3f\x00"
    fill = max(0, size - len(head) - len(tail) - 2)
    return head + content.body(fill) + tail + b"\xff\xd9"


def jpeg_exif_after_preview(size, content, exif):
    """A JPEG whose APP1 Exif segment `exif` follows an APP2 segment with a large preview (a
    quarter of the file, 10 to 60 KB), so that the Exif block starts after the first
    HEAD_LIMIT bytes."""
    preview_size = min(60000, max(HEAD_LIMIT + 200, size // 4))
    preview = segment(0xE2, b"PREVIEW\0" + content.body(preview_size))
    jfif = b"\xff\xe0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0"
    return jpeg(size, content, jfif + preview + exif)


def xmp_packet(properties, elements):
    """An XMP packet whose one rdf:Description carries the xmp, exif and photoshop
    `properties` ((name, value) pairs) as attributes, or as elements when `elements` is set, as
    the two kinds of editors write them."""
    if elements:
        body = ">" + "".join(f"<{name}>{value}</{name}>" for name, value in properties)
        body += "</rdf:Description>"
    else:
        body = "".join(f'\n   {name}="{value}"' for name, value in properties) + "/>"
    return ('<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
            '<x:xmpmeta xmlns:x="adobe:ns:meta/">\n'
            ' <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n'
            '  <rdf:Description rdf:about=""\n'
            '   xmlns:xmp="http://ns.adobe.com/xap/1.0/"\n'
            '   xmlns:exif="http://ns.adobe.com/exif/1.0/"\n'
            '   xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/"\n'
            '   xmp:CreatorTool="Photo Export 2.1"' + body + "\n"
            " </rdf:RDF>\n"
            "</x:xmpmeta>\n"
            '<?xpacket end="w"?>').encode()


def xmp_block(properties, elements=False):
    """An APP1 XMP segment."""
    return segment(0xE1, b"http://ns.adobe.com/xap/1.0/\0" + xmp_packet(properties, elements))


def tiff_file(size, content, endian, dates, make, model, dng=False):
    """A TIFF (or, with `dng`, a DNG: a DNGVersion 1.4.0.0 tag) of about `size` bytes: the
    header, one strip of 8-bit grey pixels 64 wide, then IFD0 and the Exif IFD, as many
    writers lay it out. The strip is at least HEAD_LIMIT bytes, so the dates lie beyond the
    head."""
    width = 64
    height = max(HEAD_LIMIT // width + 1, (size - 600) // width)
    strip = content.body(width * height)
    at = 8 + len(strip)
    ifd0, exif = date_fields(endian, dates, make, model)
    ifd0 += [field(endian, 0x0100, SHORT, width), field(endian, 0x0101, LONG, height),
             field(endian, 0x0102, SHORT, 8), field(endian, 0x0103, SHORT, 1),
             field(endian, 0x0106, SHORT, 1), field(endian, 0x0111, LONG, 8),
             field(endian, 0x0115, SHORT, 1), field(endian, 0x0116, LONG, height),
             field(endian, 0x0117, LONG, len(strip))]
    if dng:
        ifd0.append(field(endian, 0xC612, BYTE, bytes([1, 4, 0, 0])))
    magic = b"II*\0" if endian == "<" else b"MM\0*"
    return magic + struct.pack(endian + "I", at) + strip + tiff_directories(endian, ifd0, exif, at)


def box(kind, payload):
    return struct.pack(">I4s", 8 + len(payload), kind) + payload


def full_box(kind, version, flags, payload):
    return box(kind, struct.pack(">I", version << 24 | flags) + payload)


def heic(size, content, exif):
    """A HEIF still image of about `size` bytes: ftyp "heic", a meta box (hdlr "pict", pitm,
    iloc, iinf with an "hvc1" image item and an "Exif" item, iref "cdsc" from the Exif item to
    the image), then mdat with the coded image (filler, at least HEAD_LIMIT bytes) followed by
    the Exif item: its offset to the TIFF header (6), "Exif\\0\\0", then the TIFF structure
    `exif`."""
    ftyp = box(b"ftyp", b"heic" + bytes(4) + b"mif1heic")
    item = struct.pack(">I", 6) + b"Exif\0\0" + exif
    image = content.body(max(HEAD_LIMIT, size - len(item) - 300))

    def infe(item_id, kind):
        return full_box(b"infe", 2, 0, struct.pack(">HH", item_id, 0) + kind + b"\0")

    def meta(image_at, item_at):
        # iloc version 0: 4-byte offsets and lengths, no base offset; one extent per item.
        iloc = full_box(b"iloc", 0, 0, bytes([0x44, 0x00]) + struct.pack(">H", 2) +
                        struct.pack(">HHHII", 1, 0, 1, image_at, len(image)) +
                        struct.pack(">HHHII", 2, 0, 1, item_at, len(item)))
        return full_box(b"meta", 0, 0,
                        full_box(b"hdlr", 0, 0, bytes(4) + b"pict" + bytes(12) + b"\0") +
                        full_box(b"pitm", 0, 0, struct.pack(">H", 1)) + iloc +
                        full_box(b"iinf", 0, 0, struct.pack(">H", 2) + infe(1, b"hvc1") +
                                 infe(2, b"Exif")) +
                        full_box(b"iref", 0, 0, box(b"cdsc", struct.pack(">HHH", 2, 1, 1))))

    image_at = len(ftyp) + len(meta(0, 0)) + 8
    return ftyp + meta(image_at, image_at + len(image)) + box(b"mdat", image + item)


def png(size, content):
    head = b"\x89PNG\r\n\x1a\n" + b"\0\0\0\x0dIHDR" + content.body(17)
    return head + content.body(max(0, size - len(head)))


def avi(size, content):
    head = b"RIFF" + struct.pack("<I", max(0, size - 8)) + b"AVI LIST"
    return head + content.body(max(0, size - len(head)))


def mp4(size, content, taken=None):
    """An MP4 file; with `taken` (UTC) its movie header, after the media data as phones write
    it, holds that creation time."""
    head = b"\0\0\0\x18ftypisom\0\0\x02\0isomiso2"
    if taken is None:
        return head + content.body(max(0, size - len(head)))
    seconds = int(taken.replace(tzinfo=datetime.timezone.utc).timestamp()) + SECONDS_FROM_1904
    # Version and flags, creation and modification time, time scale, duration, rate, volume,
    # reserved bytes, the unity matrix, pre-defined fields and the next track id: 100 bytes.
    matrix = struct.pack(">9I", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000)
    mvhd = box(b"mvhd", struct.pack(">I4I", 0, seconds, seconds, 1000, 0) +
               struct.pack(">IH10x", 0x10000, 0x100) + matrix + bytes(24) + struct.pack(">I", 2))
    movie = box(b"moov", mvhd)
    data_size = max(8, size - len(head) - len(movie))
    return head + struct.pack(">I4s", data_size, b"mdat") + content.body(data_size - 8) + movie
