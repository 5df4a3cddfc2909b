#!/usr/bin/env python3
"""Independent checker of segmented OSIO files.

Reads a segmented file from its last segment without any of the engine's
code: the 1024-byte header and trailer of every segment, their hashes, the
page length arrays, the filler after stopped compression, the manifest (a
"KQPS" portable string) and every compressed page (inflated with Python's
zlib), and compares the blocks with the input the file was written from.

    segcheck.py LAST_SEGMENT INPUT          check one file
    segcheck.py --table VYM WORKDIR         write a table of files with
                                            `vym file write` and check each
"""
import os
import random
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
}
LAST_ONLY = ("manoff", "manlen", "manhash", "extoff", "extcount", "codepage")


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
    check(raw[-1] == 0, "field %s not terminated" % name)
    return raw.split(b"\0", 1)[0].decode("ascii")


def num(block, name):
    text = field(block, name)
    return int(text) if text else 0


def as_hash(value):
    return value & 0xFFFFFFFF


def parse_block(block, kind):
    check(len(block) == 1024, "block of %d bytes" % len(block))
    check(block[:32] == IDENT and block[32:34] == b"\0\0", "identification")
    check(field(block, "kind") == kind, "block kind %r, expected %r" % (field(block, "kind"), kind))
    check(block[583:] == bytes(441), "bytes 583 to 1023 not zero")
    check(field(block, "version") == "100", "version")
    if kind == "T":
        stored = as_hash(num(block, "hash"))
        cleared = block[:235] + bytes(14) + block[249:]
        check(seg_hash(cleared) == stored, "trailer hash")
    return block


# ---- the portable string ----------------------------------------------------------------

def read_struct(data, pos):
    sid, count = struct.unpack_from("<HH", data, pos)
    pos += 4
    fields = {}
    for _ in range(count):
        fid, ftype, length = struct.unpack_from("<HBI", data, pos)
        pos += 7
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


def parse_manifest(data):
    check(data[:5] == b"KQPS\x01", "portable string magic")
    (sid, m), end = read_struct(data, 5)
    check(end == len(data), "trailing bytes after the manifest")
    check(sid == 1 and m[1] == IDENT.decode() and m[2] == "1.0", "manifest head")
    entries = []
    node = m.get(10)
    while node:
        sid, e = node
        check(sid == 2, "entry structure id")
        entries.append({"segno": e[2], "device": e[4], "blocks": e[6], "deleted": e[7], "name": e[9]})
        node = e.get(1)
    check(len(entries) == m[4], "segment count %d, %d entries" % (m[4], len(entries)))
    return m, entries


# ---- segments ---------------------------------------------------------------------------

def segment_blocks(path, segno, last, guid, expect_blocks):
    with open(path, "rb") as f:
        data = f.read()
    check(len(data) >= 2048, "%s: shorter than a header and a trailer" % path)
    head = parse_block(data[:1024], "H")
    tail = parse_block(data[-1024:], "T")
    for b, what in ((head, "header"), (tail, "trailer")):
        check(field(b, "guid") == guid, "%s of %s: GUID" % (what, path))
        check(num(b, "segno") == segno, "%s of %s: segment number" % (what, path))
    check(field(tail, "last") == ("T" if last else "F"), "%s: last segment flag" % path)
    if not last:
        for name in LAST_ONLY:
            check(field(tail, name) == "", "%s: %s set in a segment that is not the last" % (path, name))
    bs = num(tail, "bs")
    primary, comp = num(tail, "primary"), num(tail, "compressed")
    check(primary == expect_blocks, "%s: %d primary blocks, manifest says %d" % (path, primary, expect_blocks))
    check(comp <= primary, "compressed count above primary count")
    blocks = []
    stats = {"pages": 0}
    if field(tail, "algorithm") == "ZLib":
        pf = num(tail, "pf")
        check(1 <= pf <= 15, "page factor %d" % pf)
        pla_off, count = num(tail, "plaoff"), num(tail, "placount")
        pla = data[pla_off:pla_off + 4 * count]
        check(len(pla) == 4 * count, "page length array outside the file")
        check(seg_hash(pla) == as_hash(num(tail, "plahash")), "page length array hash")
        lengths = struct.unpack("<%dI" % count, pla)
        pos = 1024
        page_blocks = 1 << pf
        for i, n in enumerate(lengths):
            raw = zlib.decompress(data[pos:pos + n])   # one complete stream per page
            check(len(raw) % bs == 0, "page %d not whole blocks" % i)
            check(len(raw) <= page_blocks * bs, "page %d too long" % i)
            if i < count - 1:
                check(len(raw) == page_blocks * bs, "page %d short before the last page" % i)
            blocks += [raw[k:k + bs] for k in range(0, len(raw), bs)]
            pos += n
            stats["pages"] += 1
        check(pos == pla_off or count == 0, "pages do not end where the page length array starts")
        check(len(blocks) == comp, "%d blocks in pages, trailer says %d" % (len(blocks), comp))
        uoff = num(tail, "uoffset")
        if pla_off == 0:
            # written after compression stopped: plain blocks only
            check(count == 0 and comp == 0 and uoff == 1024, "segment after stopped compression")
        elif comp < primary:
            # compression stopped in this segment: filler up to a multiple of 512
            fill_from = pla_off + 4 * count
            check(uoff % 512 == 0 and 1 <= uoff - fill_from <= 512, "filler length")
            pattern = (b"FILL \0" * 100)[:uoff - fill_from]
            check(data[fill_from:uoff] == pattern, "filler bytes")
    else:
        check(comp == 0, "compressed blocks in an uncompressed file")
        uoff = num(tail, "uoffset")
    plain = primary - comp
    if plain:
        check(uoff >= 1024, "uncompressed offset")
        body = data[uoff:uoff + plain * bs]
        check(len(body) == plain * bs, "plain blocks outside the file")
        blocks += [body[k:k + bs] for k in range(0, len(body), bs)]
    if last:
        ext = num(tail, "extcount")
        xo = num(tail, "extoff")
        body = data[xo:xo + ext * bs]
        check(len(body) == ext * bs, "extended blocks outside the file")
        blocks += [body[k:k + bs] for k in range(0, len(body), bs)]
        check(xo + ext * bs == len(data) - 1024, "trailer does not follow the last block")
    return tail, blocks, stats


def check_file(last_path, input_path):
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
    blocks, pages = [], 0
    for i, e in enumerate(entries):
        check(e["segno"] == i, "entry %d has segment number %d" % (i, e["segno"]))
        seg_tail, b, stats = segment_blocks(e["name"], i, i == len(entries) - 1, m[3], e["blocks"])
        check(os.path.getsize(e["name"]) > 0, "empty segment")
        blocks += b
        pages += stats["pages"]
    bs = num(tail, "bs")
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
               "--block-size", str(bs), "--page-factor", str(pf), "--segment-size", str(seg)]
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
            segs, blocks, pages = check_file(out, src)
            print("ok   %s: %d segments, %d blocks, %d pages" % (label, segs, blocks, pages))
        except (Bad, zlib.error, OSError, KeyError, struct.error) as e:
            print("FAIL %s: %s" % (label, e))
            failures += 1
    return failures


def main(argv):
    if len(argv) == 4 and argv[1] == "--table":
        return 1 if run_table(argv[2], argv[3]) else 0
    if len(argv) == 3:
        try:
            segs, blocks, pages = check_file(argv[1], argv[2])
        except (Bad, zlib.error, OSError, KeyError, struct.error) as e:
            print("FAIL: %s" % e)
            return 1
        print("ok: %d segments, %d blocks, %d pages" % (segs, blocks, pages))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
