#!/usr/bin/env python3
"""Independent checker of segmented OSIO files.

Reads a segmented file from its last segment without any of the engine's
code: the 1024-byte header and trailer of every segment, their hashes, the
page length arrays, the filler after stopped compression, the manifest (a
"KQPS" portable string) and every compressed page (inflated with Python's
zlib), and compares the blocks with the input the file was written from.

    segcheck.py LAST_SEGMENT INPUT          check one file
    segcheck.py LAST_SEGMENT                check one file's format only
    segcheck.py --table VYM WORKDIR         write a table of files with
                                            `vym file write` and check each
"""
import os
import random
import re
import struct
import subprocess
import sys
import zlib

IDENT = b"Galvendor Quorvix Segmented File"
FIELDS = {  # name: (offset, width)
    "id": (0, 34), "version": (34, 6), "guid": (40, 40), "time": (80, 25), "kind": (105, 2),
    "last": (107, 2), "segno": (109, 4), "bs": (113, 8), "primary": (121, 10), "compressed": (131, 10),
    "uoffset": (141, 12), "algorithm": (153, 6), "pf": (159, 4), "plaoff": (163, 12), "placount": (175, 10),
    "plahash": (185, 14), "manoff": (199, 12), "manlen": (211, 10), "manhash": (221, 14), "hash": (235, 14),
    "extoff": (249, 14), "extcount": (263, 10), "name": (273, 256), "codepage": (529, 6), "staged": (535, 2),
    "chunks": (537, 8), "chunksize": (545, 12), "chunkoff": (557, 12), "chunkhash": (569, 14),
}
TEXTS = ("id", "version", "guid", "time", "kind", "last", "algorithm", "name", "staged")
HEADER_FIELDS = ("id", "version", "guid", "time", "kind", "segno", "bs", "name")
LAST_ONLY = ("manoff", "manlen", "manhash", "extoff", "extcount", "codepage")
PAGED = ("pf", "plaoff", "placount", "plahash")
STAGED = ("chunks", "chunksize", "chunkoff", "chunkhash")
DECIMAL = re.compile(r"-?[1-9][0-9]*\Z|0\Z")     # _itoa: no sign, blanks or leading zeros
GUID = re.compile(r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}\Z")
CTIME = re.compile(r"(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                   r"[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\Z")


class Bad(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Bad(what)


def make_table():
    table = []
    for n in range(256):
        c = n
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    return table


TABLE = make_table()


def seg_hash(data, h=0):
    """CRC register update, start 0, no final inversion."""
    for b in data:
        h = (h >> 8) ^ TABLE[(h ^ b) & 0xFF]
    return h


def field(block, name):
    off, width = FIELDS[name]
    raw = block[off:off + width]
    text = raw.split(b"\0", 1)[0]
    # ASCII text, its NUL, and NUL to the end of the field
    check(len(text) < width and raw[len(text):] == bytes(width - len(text)), "field %s not NUL filled" % name)
    check(all(32 <= b < 127 for b in text), "field %s not ASCII text" % name)
    return text.decode("ascii")


def num(block, name):
    text = field(block, name)
    check(text == "" or DECIMAL.match(text), "field %s: %r is not a plain decimal number" % (name, text))
    return int(text) if text else 0


def as_hash(value):
    return value & 0xFFFFFFFF


def parse_block(block, kind):
    check(len(block) == 1024, "block of %d bytes" % len(block))
    check(block[:32] == IDENT and block[32:34] == b"\0\0", "identification")
    check(field(block, "kind") == kind, "block kind %r, expected %r" % (field(block, "kind"), kind))
    check(block[583:] == bytes(441), "bytes 583 to 1023 not zero")
    check(field(block, "version") == "100", "version")
    for name in FIELDS:     # every field is text, NUL, then NUL; numbers plain decimal
        if name in TEXTS:
            field(block, name)
        else:
            num(block, name)
    check(GUID.match(field(block, "guid")), "GUID text %r" % field(block, "guid"))
    check(CTIME.match(field(block, "time")), "time stamp %r" % field(block, "time"))
    if kind == "H":
        for name in FIELDS:
            check(name in HEADER_FIELDS or field(block, name) == "", "header field %s written" % name)
        return block
    check(field(block, "last") in ("T", "F"), "last segment flag")
    check(field(block, "algorithm") in ("ZLib", "None"), "compression algorithm")
    check(field(block, "staged") in ("T", "F"), "staged flag")
    for name in ("primary", "compressed", "uoffset", "hash"):
        check(field(block, name) != "", "trailer field %s empty" % name)
    if field(block, "algorithm") == "None":
        for name in PAGED:
            check(field(block, name) == "", "%s written without compression" % name)
    else:
        for name in PAGED:
            check(field(block, name) != "", "%s missing with compression" % name)
    if field(block, "staged") == "F":
        for name in STAGED:
            check(field(block, name) == "", "%s written for a segment that is not staged" % name)
    for name in LAST_ONLY:
        present = field(block, name) != ""
        check(present == (field(block, "last") == "T"), "%s %s" % (name, "missing" if not present else "written"))
    if kind == "T":
        stored = as_hash(num(block, "hash"))
        cleared = block[:235] + bytes(14) + block[249:]
        check(seg_hash(cleared) == stored, "trailer hash")
    return block


# ---- the portable string ----------------------------------------------------------------

def read_struct(data, pos):
    sid, count = struct.unpack_from("<HH", data, pos)
    pos += 4
    fields = {"types": {}}
    for _ in range(count):
        fid, ftype, length = struct.unpack_from("<HBI", data, pos)
        pos += 7
        check(fid not in fields["types"], "field %d twice" % fid)
        fields["types"][fid] = (ftype, length)
        value = data[pos:pos + length]
        check(len(value) == length, "portable string cut short")
        pos += length
        if ftype == 9:
            value, end = read_struct(value, 0)
            check(end == length, "nested structure length")
        elif ftype == 5:
            value = struct.unpack("<h", value)[0]
        elif ftype == 8:
            value = struct.unpack("<I", value)[0]
        elif ftype in (2, 3):
            value = value.decode("ascii")
        fields[fid] = value
    return (sid, fields), pos


# The field tables: id -> (type, length of a fixed value or None, required).
MANIFEST_TABLE = {1: (2, None, True), 2: (2, None, True), 3: (2, None, True), 4: (8, 4, True), 5: (8, 4, True),
                  6: (8, 4, True), 7: (8, 4, True), 8: (3, None, False), 9: (3, None, False), 10: (9, None, True)}
# pNext ends the chain by its absence.
ENTRY_TABLE = {1: (9, None, False), 2: (5, 2, True), 3: (5, 2, True), 4: (1, 1, True), 5: (1, 3, True),
               6: (8, 4, True), 7: (8, 4, True), 8: (8, 4, True), 9: (3, None, True), 10: (3, None, True),
               11: (3, None, True), 12: (3, None, False), 13: (3, None, False), 14: (3, None, False),
               15: (3, None, False)}
CHAR_WIDTH = {1: 34, 2: 4, 3: 40}     # character arrays of the manifest: at most width - 1 characters


def table_check(fields, types, table, what):
    for fid, (ftype, length) in types.items():
        check(fid in table, "%s: field %d not in the table" % (what, fid))
        check(ftype == table[fid][0], "%s: field %d of type %d" % (what, fid, ftype))
        check(table[fid][1] is None or length == table[fid][1], "%s: field %d of %d bytes" % (what, fid, length))
    for fid, (_, _, required) in table.items():
        check(not required or fid in fields, "%s: field %d missing" % (what, fid))


def parse_manifest(data):
    check(data[:5] == b"KQPS\x01", "portable string magic")
    (sid, m), end = read_struct(data, 5)
    check(end == len(data), "trailing bytes after the manifest")
    check(sid == 1, "manifest structure id")
    table_check(m, m.pop("types"), MANIFEST_TABLE, "manifest")
    check(m[1] == IDENT.decode() and m[2] == "1.0", "manifest head")
    for fid, width in CHAR_WIDTH.items():
        check(len(m[fid]) < width, "manifest field %d too long" % fid)
    check(m[5] in (0, 1) and m[7] == 0, "manifest bBuiltOnUNIX or ReservedI1")
    check(len(m.get(9, "")) <= 15, "machine name longer than 15 characters")
    entries = []
    node = m.get(10)
    while node:
        sid, e = node
        check(sid == 2, "entry structure id")
        table_check(e, e.pop("types"), ENTRY_TABLE, "manifest entry %d" % len(entries))
        check(e[5] == bytes(3) and e[8] == 0 and e[7] == 0, "entry %d: reserved or deleted set" % len(entries))
        check(e[4] in b"123456789AB" and len(e[4]) == 1, "entry %d: device type %r" % (len(entries), e[4]))
        entries.append({"segno": e[2], "device": e[4], "blocks": e[6], "deleted": e[7], "name": e[9]})
        node = e.get(1)
    check(len(entries) == m[4], "segment count %d, %d entries" % (m[4], len(entries)))
    return m, entries


# ---- segments ---------------------------------------------------------------------------

def inflate_page(data, i):
    """One complete zlib stream (RFC 1950) at the library's default level."""
    check(data[:2] == b"\x78\x9c", "page %d: zlib header %s, not the default level" % (i, data[:2].hex()))
    d = zlib.decompressobj()
    raw = d.decompress(data)
    check(d.eof and not d.unused_data, "page %d: not one complete stream of its length" % i)
    return raw


def segment_blocks(path, segno, last, guid, expect_blocks, limit=None):
    with open(path, "rb") as f:
        data = f.read()
    check(len(data) >= 2048, "%s: shorter than a header and a trailer" % path)
    head = parse_block(data[:1024], "H")
    tail = parse_block(data[-1024:], "T")
    for name in HEADER_FIELDS:
        check(field(head, name) == field(tail, name) or name == "kind", "%s: header and trailer %s" % (path, name))
    check(field(tail, "guid") == guid, "%s: GUID" % path)
    check(num(tail, "segno") == segno, "%s: segment number" % path)
    check(field(tail, "name") == path or path.endswith(os.sep + field(tail, "name")),
          "%s: file name field %r" % (path, field(tail, "name")))
    check(field(tail, "last") == ("T" if last else "F"), "%s: last segment flag" % path)
    check(field(tail, "staged") == "F", "%s: staged segments are not checked here" % path)
    bs = num(tail, "bs")
    check(bs > 0, "block size")
    primary, comp = num(tail, "primary"), num(tail, "compressed")
    check(primary == expect_blocks, "%s: %d primary blocks, manifest says %d" % (path, primary, expect_blocks))
    check(comp <= primary, "compressed count above primary count")
    uoff = num(tail, "uoffset")
    blocks = []
    stats = {"pages": 0, "time": field(tail, "time")}
    pla_end = 1024
    if field(tail, "algorithm") == "ZLib":
        pf = num(tail, "pf")
        check(1 <= pf <= 15, "page factor %d" % pf)
        pla_off, count = num(tail, "plaoff"), num(tail, "placount")
        pla = data[pla_off:pla_off + 4 * count]
        check(len(pla) == 4 * count, "page length array outside the file")
        check(seg_hash(pla) == as_hash(num(tail, "plahash")), "page length array hash")
        lengths = struct.unpack("<%dI" % count, pla)     # little-endian 32-bit
        pos = 1024
        page_blocks = 1 << pf
        for i, n in enumerate(lengths):
            raw = inflate_page(data[pos:pos + n], i)
            check(len(raw) % bs == 0 and raw, "page %d not whole blocks" % i)
            check(len(raw) <= page_blocks * bs, "page %d too long" % i)
            if i < count - 1:
                check(len(raw) == page_blocks * bs, "page %d short before the last page" % i)
            blocks += [raw[k:k + bs] for k in range(0, len(raw), bs)]
            pos += n
            stats["pages"] += 1
        check(len(blocks) == comp, "%d blocks in pages, trailer says %d" % (len(blocks), comp))
        if pla_off == 0:
            # written after compression stopped: plain blocks only
            check(count == 0 and comp == 0 and uoff == 1024, "segment after stopped compression")
        else:
            # the array follows the last page
            check(pos == pla_off, "pages do not end where the page length array starts")
            pla_end = pla_off + 4 * count
            if uoff == 0:
                check(comp == primary, "a segment in pages only has no uncompressed offset")
            else:
                # compression stopped in this segment: filler up to a multiple of 512
                check(uoff % 512 == 0 and 1 <= uoff - pla_end <= 512, "filler length")
                pattern = (b"FILL \0" * 100)[:uoff - pla_end]
                check(data[pla_end:uoff] == pattern, "filler bytes")
    else:
        check(comp == 0 and uoff == 1024, "uncompressed segment: compressed count and offset")
    plain = primary - comp
    data_end = uoff + plain * bs if uoff else pla_end
    if plain:
        body = data[uoff:uoff + plain * bs]
        check(len(body) == plain * bs, "plain blocks outside the file")
        blocks += [body[k:k + bs] for k in range(0, len(body), bs)]
    # What follows the data: the manifest and the extended blocks in the
    # last segment, then the trailer; nothing in between.
    if last:
        manoff, manlen = num(tail, "manoff"), num(tail, "manlen")
        check(manoff == data_end, "%s: manifest at %d, data end at %d" % (path, manoff, data_end))
        ext = num(tail, "extcount")
        xo = num(tail, "extoff")
        check(xo == manoff + manlen, "extended block offset is not the end of the manifest")
        body = data[xo:xo + ext * bs]
        check(len(body) == ext * bs, "extended blocks outside the file")
        blocks += [body[k:k + bs] for k in range(0, len(body), bs)]
        check(xo + ext * bs == len(data) - 1024, "trailer does not follow the last block")
    else:
        check(data_end == len(data) - 1024, "%s: trailer at %d, data end at %d" % (path, len(data) - 1024, data_end))
        if limit:
            # the limit counts the header, the data and 4 bytes per page
            check(data_end <= limit, "%s: %d bytes of data over the limit %d" % (path, data_end, limit))
            if field(tail, "algorithm") == "None":
                check(data_end + bs > limit, "%s: room for another block" % path)
    return tail, blocks, stats


def segment_name(last_path, i):
    """Segment i before the last: the last one's name with _i+1 before the extension."""
    folder, base = os.path.split(last_path)
    stem, dot, ext = base.rpartition(".")
    if not dot:
        stem, ext = base, ""
    return os.path.join(folder, "%s_%d%s" % (stem, i + 1, "." + ext if dot else ""))


def check_file(last_path, input_path, limit=None):
    with open(last_path, "rb") as f:
        f.seek(-1024, 2)
        tail = parse_block(f.read(1024), "T")
        check(field(tail, "last") == "T", "not the last segment")
        f.seek(num(tail, "manoff"))
        manifest = f.read(num(tail, "manlen"))
    check(len(manifest) == num(tail, "manlen"), "manifest outside the file")
    check(seg_hash(manifest) == as_hash(num(tail, "manhash")), "manifest hash")
    m, entries = parse_manifest(manifest)
    check(m[3] == field(tail, "guid"), "manifest GUID")
    folder = os.path.dirname(last_path)
    blocks, pages, times = [], 0, set()
    for i, e in enumerate(entries):
        check(e["segno"] == i, "entry %d has segment number %d" % (i, e["segno"]))
        name = os.path.join(folder, e["name"])     # relative names: beside the last segment
        last = i == len(entries) - 1
        if not last:
            check(os.path.abspath(name) == os.path.abspath(segment_name(last_path, i)),
                  "segment %d named %s" % (i, e["name"]))
        seg_tail, b, stats = segment_blocks(name, i, last, m[3], e["blocks"], limit)
        check(num(seg_tail, "bs") == num(tail, "bs"), "segment %d: block size" % i)
        blocks += b
        pages += stats["pages"]
        times.add(stats["time"])
    check(len(times) == 1, "segments of different time stamps")
    bs = num(tail, "bs")
    if input_path is None:
        return len(entries), len(blocks), pages
    with open(input_path, "rb") as f:
        want = f.read()
    if len(want) % bs:
        want += bytes(bs - len(want) % bs)
    got = b"".join(blocks)
    check(got == want, "blocks differ from the input (%d bytes read, %d expected)" % (len(got), len(want)))
    return len(entries), len(blocks), pages


# ---- the table ------------------------------------------------------------------------------

def sample(path, size, seed):
    rnd = random.Random(seed)
    words = b"segment trailer manifest page block zlib extract archive row column table ".split()
    out = bytearray()
    while len(out) < size:
        if rnd.random() < 0.3:
            out += bytes(rnd.getrandbits(8) for _ in range(rnd.randint(100, 3000)))
        else:
            out += b" ".join(rnd.choice(words) for _ in range(rnd.randint(50, 500))) + b"\n"
    with open(path, "wb") as f:
        f.write(out[:size])


CASES = [  # block size, page factor, segment size, compress, stop compression at, input bytes
    (8192, 2, 0, True, None, 300000),
    (4096, 2, 16384, False, None, 100000),
    (4096, 1, 20000, True, None, 200000),
    (1024, 3, 16384, True, 17, 150000),
    (2048, 4, 65536, True, 0, 120000),
    (512, 15, 16384, True, None, 90000),
    (32000, 2, 100000, True, 5, 500000),
    (1000, 2, 16384, True, 64, 77777),
]


def run_table(vym, work):
    env = dict(os.environ, TZ="UTC")
    failures = 0
    for n, (bs, pf, seg, comp, stop, size) in enumerate(CASES):
        d = os.path.join(work, "case%d" % n)
        os.makedirs(d, exist_ok=True)
        for f in os.listdir(d):
            os.remove(os.path.join(d, f))
        src = os.path.join(work, "in%d.bin" % n)
        sample(src, size, n)
        out = os.path.join(d, "out.xf")
        cmd = [vym, "--home", os.path.join(work, "home"), "file", "write", src, out, "--segmented",
               "--block-size", str(bs), "--page-factor", str(pf)]
        if seg:  # 0: the default, the room on the volume
            cmd += ["--segment-size", str(seg)]
        if comp:
            cmd.append("--compress")
        if stop is not None:
            cmd += ["--stop-compression", str(stop)]
        done = subprocess.run(cmd, env=env, capture_output=True, text=True)
        label = "bs=%d pf=%d seg=%d compress=%s stop=%s" % (bs, pf, seg, comp, stop)
        if done.returncode != 0:
            print("FAIL %s: vym: %s%s" % (label, done.stdout, done.stderr))
            failures += 1
            continue
        try:
            limit = max(seg, 16384) if seg > 0 else None
            segs, blocks, pages = check_file(out, src, limit)
            print("ok   %s: %d segments, %d blocks, %d pages" % (label, segs, blocks, pages))
        except (Bad, zlib.error, OSError, KeyError, struct.error) as e:
            print("FAIL %s: %s" % (label, e))
            failures += 1
    return failures


def main(argv):
    if len(argv) == 4 and argv[1] == "--table":
        return 1 if run_table(argv[2], argv[3]) else 0
    if len(argv) in (2, 3):
        try:
            segs, blocks, pages = check_file(argv[1], argv[2] if len(argv) == 3 else None)
        except (Bad, zlib.error, OSError, KeyError, struct.error) as e:
            print("FAIL: %s" % e)
            return 1
        print("ok: %d segments, %d blocks, %d pages" % (segs, blocks, pages))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
