#!/usr/bin/env python3
"""Every file a command writes, written as two users in folders others share, with watchers.

The writers are found in the programs' own help (every argument and option
whose help says it writes, creates, restores or stages a file), and each is
driven by the table WRITERS below: plain, segmented and two-target writes,
reads, extracts, compiled apply objects, copies to a removable disk, a CD
and a jukebox volume the home's [RSM] section configures, tape archives,
their restores and staging, catalog fixture mirrors, row and index files. A
help entry that writes a file and that no writer covers fails the test.

Every writer runs in a table generated from
- the folder: private (0700 of the owner), sticky (1777 of root) or sticky
  and set-group-id (3777 of root, group 65534: not the owner's);
- the owner: root, or uid 1 (with group G besides his own);
- the output: new; --force over the owner's own file of group G at 0640
  (own; and in the set-group-id folder at 06640, ownsetid); --force over a
  file of uid 65534 at the name given (his); a file of uid 65534 at a
  segment's name (hisseg).
What each case must give follows the rules every output follows:
- a new file takes the creator's default (0666 less the umask) and the
  group the system gives it (a set-group-id folder's); a replaced regular
  file of the owner's own lends its mode (never a set-id bit) and group;
  every segment of a segmented output takes what its output takes;
- another user's object is replaced only at the name the user gave, where
  the folder lets the writer (in a sticky folder never, by root neither, as
  the system's protected_regular refuses it); copies on a CD or
  jukebox volume never replace it, root's neither; a segment's name never;
- a refused write changes nothing and leaves nothing; a finished one
  leaves only its output's names.
While each case writes in a shared folder (others cannot reach a private
one), two other users watch every folder it writes in (dalwatch): a member
of the set-group-id folder's group and a user of no group of the case's:
neither may hold a descriptor of bytes the file's final mode keeps from
him. A failing case is compared with what `vym file write` gives in the
same case.

Besides: the output named as the command's input (the same name, through
./, a symbolic and a hard link; with --force where the command has one)
and an existing output without --force are refused, the input and the
output unchanged; and each writer killed part way (SIGKILL at a pause of
the engine, or as soon as its temporary appears where the engine has no
pause; the writers that write on their main thread, too quickly to be
seen, at their first write past a file size limit: SIGXFSZ) leaves what
its next run must remove, while another user's files named like
temporaries stay.

Usage: outputcheck.py VYM IXBUILD DALWATCH WORKDIR (as root: it acts as
several users; exit 77 otherwise). VYM_OUTPUTS_SAMPLE=1 (the
ThreadSanitizer tree) runs the table in the set-group-id folder alone.
"""
import hashlib
import itertools
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
import vymhelp  # noqa: E402

VYM, IXBUILD, DALWATCH, WORK = (os.path.abspath(a) for a in sys.argv[1:5])
PROGRAMS = {"vym": VYM, "ixbuild": IXBUILD}
HANG = 120
UMASK = 0o007   # the creator's default 0660: neither the private 0600 nor the own file's 0640
NEW_MODE = 0o666 & ~UMASK
HIS = 65534     # the other user; his group is the set-group-id folder's
G = 3           # the owner's own group besides his primary one (uid 1 gets it with setpriv --groups)
OWNERS = (0, 1)   # each user's primary group has his uid's number
OWN_MODES = {"own": 0o640, "ownsetid": 0o6640}
KEPT_MODE = 0o640
OUTPUTS = ("new", "own", "ownsetid", "his", "hisseg")
# Folder kinds: mode and group of a folder of root's; a private one is the owner's.
FOLDERS = {"private": (0o700, None), "sticky": (0o1777, 0), "sgid": (0o3777, HIS)}
# The folders a case writes in (jb: the jukebox, V1 its volume) and the
# users who watch them: a member of the set-group-id folder's group, and a
# user of no group of the case's.
FOLDER_NAMES = ("a", "b", "r", "rm", "cd", "jb/V1", "t")
WATCHERS = ((HIS, HIS), (2, 2))
SEG = "--segmented --segment-size 16384 --block-size 1024"
SPELLINGS = ("same", "dot", "symlink", "hardlink")


def T(folder, name, seg=False, kind=True, volume=False):
    """A file a writer makes: its folder and name; seg: a segmented file (NAME_n.EXT too); kind: the
    case's output is at its name (else the name is always new: restored segments); volume: a copy on
    a CD or jukebox volume."""
    return dict(folder=folder, name=name, seg=seg, kind=kind, volume=volume)


# Each writer: the help entries it covers, its command ({out}: the first
# file's path; inputs and folders by name, {id} an archive id), the files
# it makes, prep (an archive made with --tape PREP and --register, its
# segments removed), its input (what the refusals spell as the output) and
# how it is killed part way: ("pause", PREFIX) at the engine's pause before
# it opens the temporary PREFIX...; ("sight", PREFIX) as soon as a name
# PREFIX... appears, where the engine offers no pause; ("fsize", N) at its
# first write past N bytes (SIGXFSZ), for the writers that write on their
# main thread and too quickly to be seen.
WRITERS = [
    dict(name="file write", help=["vym file write OUT"], cmd="vym file write {data} {out}",
         files=[T("a", "out.bin")], input="data", kill=("pause", "a/out.bin.")),
    dict(name="file write --segmented", help=["vym file write OUT"], cmd="vym file write {data} {out} " + SEG,
         files=[T("a", "arc.xf", seg=True)], input="data", kill=("pause", "a/arc_2")),
    dict(name="file write --target2", help=["vym file write --target2"],
         cmd="vym file write {data} {out} --target2 {b}/arc.xf " + SEG,
         files=[T("a", "arc.xf", seg=True), T("b", "arc.xf", seg=True)], input="data", kill=("pause", "a/arc_2")),
    dict(name="file read", help=["vym file read OUT"], cmd="vym file read {arc} {out}",
         files=[T("a", "back.bin")], input="arc", kill=("sight", "a/back.bin.")),
    dict(name="extract", help=["vym extract tables"], cmd="vym extract {alias} customers orders {out}",
         files=[T("a", "rows.xf")], input="db", kill=("pause", "a/rows.xf.")),
    # One segment: no segment name to plant at.
    dict(name="extract --segmented", help=["vym extract tables"],
         cmd="vym extract {alias} customers orders {out} --segmented", files=[T("a", "rows.xf", seg=True)],
         input="db", kill=("sight", "a/rows.xf."), hisseg=False),
    dict(name="apply --compile", help=["vym apply --compile"], cmd="vym apply {xf} COPY --mode both --compile {out}",
         files=[T("a", "orders.apo")], input="xf", kill=("fsize", 4096)),
    dict(name="removable disk", help=["vym file write OUT"], cmd="vym file write {data} {out} " + SEG,
         files=[T("rm", "arc.xf", seg=True)], input="data", kill=("pause", "rm/arc_2")),
    dict(name="CD", help=["vym file write --target2"], cmd="vym file write {data} {out} --target2 {cd}/arc.xf " + SEG,
         files=[T("a", "arc.xf", seg=True), T("cd", "arc.xf", seg=True, volume=True)], input="data",
         kill=("pause", "a/arc_2")),
    dict(name="jukebox", help=["vym file write --target2"],
         cmd="vym file write {data} {out} --target2 {jb}/arc.xf " + SEG,
         files=[T("a", "arc.xf", seg=True), T("jb/V1", "arc.xf", seg=True, volume=True)], input="data",
         kill=("pause", "a/arc_2")),
    dict(name="tape", help=["vym file write --tape"],
         cmd="vym file write {data} {out} " + SEG + " --tape 1 --storage-profile SP --register",
         files=[T("a", "arc.xf", seg=True)], input="data", kill=("pause", "a/arc_2")),
    dict(name="tape restore", help=["vym file read OUT", "vym file read --archive-id"],
         cmd="vym file read --archive-id {id} {out}", prep=1,
         files=[T("a", "back.bin"), T("b", "arc.xf", seg=True, kind=False)], input="archive",
         kill=("sight", "a/back.bin.")),
    dict(name="tape restore --restore-path", help=["vym file read --restore-path"],
         cmd="vym file read --archive-id {id} {out} --restore-path {r}", prep=1,
         files=[T("a", "back.bin"), T("r", "arc.xf", seg=True, kind=False)], input="archive",
         kill=("sight", "a/back.bin.")),
    dict(name="staged", help=["vym file read --staged", "vym file write --tape"],
         cmd="vym file read --archive-id {id} {out} --staged --chunk-size 10000", prep=4,
         files=[T("a", "back.bin"), T("b", "arc.xf", seg=True, kind=False)], input="archive",
         kill=("sight", "a/back.bin.")),
    # Restores of a file described: no output named, no pause (the
    # simulator writes a restored segment itself).
    dict(name="file info --archive-id", help=["vym file info --archive-id"], cmd="vym file info --archive-id {id}",
         prep=1, files=[T("b", "arc.xf", seg=True, kind=False)], kill=("sight", "b/arc")),
    dict(name="file info --restore-path", help=["vym file info --restore-path"],
         cmd="vym file info --archive-id {id} --restore-path {r}", prep=1,
         files=[T("r", "arc.xf", seg=True, kind=False)], kill=("sight", "r/arc")),
    dict(name="fixture mirror", help=["vym fixture mirror out"],
         cmd="vym fixture mirror --dbms oracle --release 9.2.0 {sqlite} {out}", files=[T("a", "fx.sqlite")],
         input="sqlite", kill=("fsize", 4096)),
    dict(name="ixbuild rows", help=["ixbuild rows --out"], cmd="ixbuild rows --columns ID:I,NAME:C8 --csv {csv} -o {out}",
         files=[T("a", "people.rows")], input="csv", kill=("fsize", 4096)),
    dict(name="ixbuild index", help=["ixbuild index --out"], cmd="ixbuild index {rows} -o {out} --index IXID=ID",
         files=[T("a", "people.idx")], input="rows", kill=("fsize", 4096)),
]

# A help entry whose description says the command writes a file there.
WRITES = re.compile(r"\bto (write|create)\b|\bthe output file\b|\bwrite the compiled\b|\bsegments (are )?restored\b|"
                    r"^Second target\b|\binto caches\b|^Archive every segment\b")

lock = threading.Lock()
counts = {"cases": 0, "failed": 0}
serial = itertools.count(1)
plain_gives = {}   # (folder, owner, output): what `vym file write` gave


def say(text):
    with lock:
        print(text, flush=True)


def report(what, faults, command=None):
    with lock:
        counts["cases"] += 1
        if faults:
            counts["failed"] += 1
            print("FAIL: %s: %s" % (what, "; ".join(faults)))
            if command:
                print("  command: " + command)
        sys.stdout.flush()


# ---- users and commands ----------------------------------------------------------------------


def as_user(uid, argv, gid=None, groups=True):
    """argv run as `uid` (group `gid`, his own by default), with group G besides unless not `groups`."""
    if uid == 0:
        return argv
    extra = "--groups=%d" % G if groups else "--clear-groups"
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % (uid if gid is None else gid), extra] + argv


def run(argv, uid, cwd, env=None, log=None, stop=None, poll=0.02):
    """(status, output) of argv run as `uid`: -N when it ended by signal N, 124 when it did not end in
    time. `stop`: a test made every `poll` seconds while it runs; once true, the command is killed
    (SIGKILL). The output is kept in `log` when one is given."""
    keep = log is not None
    log = log or os.path.join(WORK, "logs", "%d.out" % next(serial))
    with open(log, "wb") as out:
        p = subprocess.Popen(as_user(uid, argv), cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out,
                             stderr=subprocess.STDOUT)
        deadline, late = time.time() + HANG, False
        while p.poll() is None:
            if stop and stop():
                p.kill()
                break
            if time.time() > deadline:
                p.kill()
                late = True
                break
            time.sleep(poll)
        p.wait()
        status = 124 if late else p.returncode
    with open(log, "rb") as f:
        text = f.read().decode(errors="replace")
    if not keep:
        os.remove(log)
    return status, text


def last_line(text):
    """What a command said last, or the first line where vym or ixbuild says why it failed."""
    lines = [l.strip() for l in text.splitlines() if l.strip()]
    said = [l for l in lines if l.startswith(("vym:", "ixbuild:"))]
    return said[0] if said else lines[-1] if lines else "(no output)"


# ---- files -------------------------------------------------------------------------------------


def write(path, data, uid=0, gid=0, mode=0o644):
    with open(path, "wb") as f:
        f.write(data)
    os.chown(path, uid, gid)
    os.chmod(path, mode)
    return path


def make_folder(path, kind, owner):
    os.makedirs(path)
    mode, group = FOLDERS[kind]
    if kind == "private":
        os.chown(path, owner, owner)
    else:
        os.chown(path, 0, group)
    os.chmod(path, mode)


def digest(path, st):
    if stat.S_ISLNK(st.st_mode):
        return os.readlink(path)
    if not stat.S_ISREG(st.st_mode):
        return ""
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def snapshot(root):
    """{path below root: (type, inode, uid, gid, mode, size, contents)} of everything in a case's folders."""
    state = {}
    for top in ("a", "b", "r", "rm", "cd", "jb", "t"):
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            for n in dirs + names:
                p = os.path.join(folder, n)
                st = os.lstat(p)
                size = st.st_size if stat.S_ISREG(st.st_mode) else 0
                state[os.path.relpath(p, root)] = (stat.S_IFMT(st.st_mode), st.st_ino, st.st_uid, st.st_gid,
                                                   stat.S_IMODE(st.st_mode), size, digest(p, st))
    return state


def attrs_text(a):
    return "%d:%d %04o" % a


def names_text(names):
    names = sorted(names)
    return names[0] if len(names) == 1 else "%s and %d more" % (names[0], len(names) - 1)


# ---- a case ------------------------------------------------------------------------------------


def file_pattern(f):
    stem, ext = os.path.splitext(f["name"])
    seg = "(_[1-9][0-9]*)?" if f["seg"] else ""
    return re.compile("^%s/%s%s%s$" % (re.escape(f["folder"]), re.escape(stem), seg, re.escape(ext)))


def owned_by(f, path):
    return bool(file_pattern(f).match(path))


def segment_name(f):
    stem, ext = os.path.splitext(f["name"])
    return "%s/%s_1%s" % (f["folder"], stem, ext)


class Case:
    """A writer's case in folders of its own, with the owner's home."""

    def __init__(self, group, w, kind, owner, output):
        self.w, self.kind, self.owner, self.output = w, kind, owner, output
        self.what = "writer=%s folder=%s owner=%d output=%s" % (w["name"], kind, owner, output)
        self.root = os.path.join(WORK, "cases", "%s%04d" % (group, next(serial)))
        self.home = os.path.join(self.root, "home")
        self.marker = os.path.join(self.home, "paused")
        self.fields = dict(INPUTS, alias="ORDERS", id="", jb=os.path.join(self.root, "jb", "V1"))
        for f in ("a", "b", "r", "rm", "cd"):
            self.fields[f] = os.path.join(self.root, f)
        self.fields["out"] = self.path(w["files"][0])
        self.env = dict(os.environ, TMPDIR=os.path.join(self.root, "t"))
        self.command = ""

    def path(self, f, name=None):
        return os.path.join(self.root, f["folder"], name or f["name"])

    def make(self, pause=None):
        os.makedirs(self.root)
        os.chmod(self.root, 0o755)
        os.makedirs(os.path.join(self.root, "jb"))
        os.chmod(os.path.join(self.root, "jb"), 0o755)
        for f in FOLDER_NAMES:
            make_folder(os.path.join(self.root, f), self.kind, self.owner)
        # A jukebox volume is used only when it is a folder of the writer's
        # own: the volume keeps its kind's mode and group, its owner the case's.
        volume = os.path.join(self.root, "jb", "V1")
        os.chown(volume, self.owner, os.stat(volume).st_gid)
        os.chmod(volume, FOLDERS[self.kind][0])
        for d in (self.home, os.path.join(self.root, "tape")):
            os.makedirs(d)
            os.chown(d, self.owner, self.owner)
            os.chmod(d, 0o700)
        db = os.path.join(self.home, "directory.db")
        shutil.copyfile(os.path.join(WORK, "home%d" % self.owner, "directory.db"), db)
        os.chown(db, self.owner, self.owner)
        os.chmod(db, 0o600)
        self.registry(pause)

    def registry(self, pause=None):
        text = ("[RSM]\nFolder1 = removable,{rm}\nFolder2 = cd,{cd}\nFolder3 = jukebox,{jbf}\n"
                "Volume1 = {jbf},V1,100000000\nTapeArchive = {tape}\n").format(
                    rm=self.fields["rm"], cd=self.fields["cd"], jbf=os.path.join(self.root, "jb"),
                    tape=os.path.join(self.root, "tape"))
        if pause:
            text += "[SPECIALPROCESSING]\nDalTestTempPause = %s\nDalTestTempMarker = %s\n" % (
                os.path.join(self.root, pause), self.marker)
        write(os.path.join(self.home, "registry.ini"), text.encode(), self.owner, self.owner, 0o600)

    def argv(self, template=None, force=False, **fields):
        words = (template or self.w["cmd"]).format(**dict(self.fields, **fields)).split()
        prog = PROGRAMS[words[0]]
        argv = [prog, "--home", self.home] + words[1:] if words[0] == "vym" else [prog] + words[1:]
        return argv + (["--force"] if force else [])

    def run(self, argv, cwd=None, stop=None, poll=0.02):
        self.command = " ".join(as_user(self.owner, argv))
        return run(argv, self.owner, cwd or self.root, self.env, os.path.join(self.root, "out.txt"), stop, poll)

    def archive(self, product, keep=False):
        """The archive the writer reads: written to b with --tape PRODUCT, registered; its segments
        removed unless `keep`. Its id goes into {id}."""
        argv = self.argv("vym file write {data} {b}/arc.xf %s --tape %d --storage-profile SP --register" % (SEG, product))
        status, out = self.run(argv)
        m = re.search(r"archive id: (\d+)", out)
        if status != 0 or not m:
            raise Setup("the archive (%s): exit %d: %s" % (self.command, status, last_line(out)))
        self.fields["id"] = m.group(1)
        if not keep:
            for n in os.listdir(self.fields["b"]):
                os.remove(os.path.join(self.fields["b"], n))

    def old_version(self, mode):
        """The owner's own files at the names the output kind applies to, of group G at `mode`: an
        older version written by the writer itself where it writes segmented files."""
        files = [f for f in self.w["files"] if f["kind"]]
        if any(f["seg"] for f in files):
            status, out = self.run(self.argv(data=INPUTS["old"]))
            if status != 0:
                raise Setup("the older version (%s): exit %d: %s" % (self.command, status, last_line(out)))
        else:
            for f in files:
                write(self.path(f), b"the owner's older file\n", self.owner, self.owner)
        for p in snapshot(self.root):
            if any(owned_by(f, p) for f in files):
                os.chown(os.path.join(self.root, p), self.owner, G)
                os.chmod(os.path.join(self.root, p), mode)

    def plant(self, path):
        write(path, b"his data\n", HIS, HIS, 0o644)

    def prepare(self):
        """The case's output as it stands before the command."""
        if self.w.get("prep"):
            self.archive(self.w["prep"])
        if self.output in OWN_MODES:
            self.old_version(OWN_MODES[self.output])
        elif self.output == "his":
            for f in self.w["files"]:
                if f["kind"]:
                    self.plant(self.path(f))
        elif self.output == "hisseg":
            for f in self.w["files"]:
                if f["seg"]:
                    self.plant(os.path.join(self.root, segment_name(f)))

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Setup(Exception):
    """A case that could not be set up."""


def expected(w, kind, owner, output):
    """What each file of writer w must be in the case ([(uid, gid, mode)] in its order), or None:
    refused."""
    if output == "hisseg":
        return None
    if output == "his":
        for f in w["files"]:
            if f["kind"] and (f["volume"] or kind != "private"):
                return None
    new = (owner, HIS if kind == "sgid" else owner, NEW_MODE)
    kept = (owner, G, KEPT_MODE)
    return [kept if f["kind"] and output in OWN_MODES else new for f in w["files"]]


def check_files(files, want, after, written=True):
    """Faults of the files of each of `files` in `after` against its (uid, gid, mode) in `want`; each
    file's own name must be there when `written`."""
    faults = []
    for f, attrs in zip(files, want):
        found = {}
        for p, st in after.items():
            if owned_by(f, p):
                found.setdefault((st[2], st[3], st[4]), []).append(p)
        if written and os.path.join(f["folder"], f["name"]) not in after:
            faults.append("%s/%s not written" % (f["folder"], f["name"]))
        for got, names in sorted(found.items()):
            if got[2] & 0o7000:
                faults.append("%s has a set-id bit (%s)" % (names_text(names), attrs_text(got)))
            elif got != attrs:
                faults.append("%s is %s, not %s" % (names_text(names), attrs_text(got), attrs_text(attrs)))
    return faults


def check_rest(before, after, may_change):
    """Faults of what is not an output (`may_change`: a path the command may make or change): it
    stays as it was, and nothing else is made."""
    faults = []
    changed = [p for p in before if not may_change(p) and after.get(p) != before[p]]
    left = [p for p in after if p not in before and not may_change(p)]
    if changed:
        faults.append("changed %s" % ", ".join(sorted(changed)))
    if left:
        faults.append("left %s" % ", ".join(sorted(left)))
    return faults


def refused_faults(w, kind, owner, status, out, before, after):
    """Faults of a command that must be refused: it fails, changes nothing and makes nothing but the
    segments a restore brings back, which are as new files are. Written instead: what it changed."""
    restored = [f for f in w["files"] if not f["kind"]]
    new = lambda p: p not in before and any(owned_by(f, p) for f in restored)
    if status == 0:
        return ["written, not refused: %s" % last_line(out)] + check_rest(before, after, lambda p: p not in before)
    made = {p: st for p, st in after.items() if new(p)}
    want = [expected(w, kind, owner, "new")[w["files"].index(f)] for f in restored]
    return check_rest(before, after, new) + check_files(restored, want, made, written=False)


def command_faults(status, out):
    if status == 124:
        return ["did not end in %d s" % HANG]
    if status < 0 or status >= 128 or "terminate called" in out or "Sanitizer" in out:
        return ["aborted (status %d): %s" % (status, last_line(out))]
    return []


# ---- watchers ----------------------------------------------------------------------------------


def start_watchers(c):
    """The other users' dalwatch over every folder of the case, once each has set its watches (or
    ended)."""
    folders = [os.path.join(c.root, f) for f in ("a", "b", "r", "rm", "cd", "jb", "t")]
    watchers = []
    for uid, gid in WATCHERS:
        ready = os.path.join(WORK, "ready", "%s.%d" % (os.path.basename(c.root), uid))
        log = open(os.path.join(c.root, "watch%d.out" % uid), "wb")
        p = subprocess.Popen(as_user(uid, [DALWATCH, ready] + folders, gid=gid, groups=False),
                             stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        watchers.append((uid, p, log, ready))
    deadline = time.time() + 60
    while any(not os.path.exists(r) and p.poll() is None for uid, p, log, r in watchers) and time.time() < deadline:
        time.sleep(0.02)
    return watchers


def stop_watchers(watchers, wrote):
    """Faults of what the watchers held, once each is told to stop; a watcher of a command that
    `wrote` must have seen its files."""
    faults = []
    for uid, p, log, ready in watchers:
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
    for uid, p, log, ready in watchers:
        try:
            p.wait(60)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        log.close()
        with open(log.name, "rb") as f:
            text = f.read().decode(errors="replace")
        held = [l for l in text.splitlines() if l.startswith("readable:")]
        for l in held:
            faults.append("uid %d held %s" % (uid, l[len("readable: "):]))
        if p.returncode not in (0, 1) or (p.returncode == 1 and not held):
            faults.append("the watcher of uid %d failed (status %d): %s" % (uid, p.returncode, last_line(text)))
        elif wrote and re.search(r"^dalwatch: 0 names seen", text, re.M):
            faults.append("the watcher of uid %d saw nothing" % uid)
    return faults


# ---- the table -------------------------------------------------------------------------------------


def table_case(w, kind, owner, output):
    c = Case("t", w, kind, owner, output)
    try:
        c.make()
        c.prepare()
    except Setup as e:
        report(c.what, ["setup: %s" % e])
        return
    want = expected(w, kind, owner, output)
    before = snapshot(c.root)
    watchers = [] if kind == "private" else start_watchers(c)
    status, out = c.run(c.argv(force=output in ("own", "ownsetid", "his")))
    faults = stop_watchers(watchers, status == 0) + command_faults(status, out)
    after = snapshot(c.root)
    may_change = lambda p: any(owned_by(f, p) for f in w["files"])
    if want is None:
        faults += refused_faults(w, kind, owner, status, out, before, after)
        gives = "refused"
    else:
        if status != 0:
            faults.append("exit %d: %s" % (status, last_line(out)))
        else:
            faults += check_files(w["files"], want, after)
            named = [f["folder"] + "/" + f["name"] for f in w["files"] if f["kind"] and output != "new"]
            faults += ["%s not replaced" % p for p in named if p in before and after.get(p) == before[p]]
        faults += check_rest(before, after, may_change)
        first = after.get(os.path.relpath(c.path(w["files"][0]), c.root))
        gives = attrs_text(first[2:5]) if status == 0 and first else "exit %d" % status
    if w["name"] == "file write":
        plain_gives[(kind, owner, output)] = gives
    elif faults and (kind, owner, output) in plain_gives:
        faults.append("file write gives %s" % plain_gives[(kind, owner, output)])
    report(c.what, faults, c.command)
    if not faults:
        c.remove()


def outputs_of(w, kind):
    """The outputs of the table for writer w in a folder of `kind`: another user's file or the owner's
    at a name only where the writer writes one there; a set-id bit in the set-group-id folder."""
    kinds = any(f["kind"] for f in w["files"])
    segs = w.get("hisseg", any(f["seg"] for f in w["files"]))
    return [o for o in OUTPUTS if o == "new" or (o == "hisseg" and segs) or
            (o in ("own", "his") and kinds) or (o == "ownsetid" and kinds and kind == "sgid")]


# ---- refusals: the input as the output, an existing output without --force ----------------------


def place_input(c):
    """The case's own copy of the writer's input, the owner's; its path (a segmented one's last segment)."""
    key, a = c.w["input"], c.fields["a"]
    if key == "archive":
        c.archive(c.w["prep"], keep=True)
        return os.path.join(c.fields["b"], "arc.xf")
    if key == "arc":
        for n in os.listdir(os.path.dirname(INPUTS["arc"])):
            if n.startswith("arc"):
                shutil.copyfile(os.path.join(os.path.dirname(INPUTS["arc"]), n), os.path.join(a, n))
        path = os.path.join(a, "arc.xf")
    elif key == "db":
        path = os.path.join(a, "orders.sqlite")
        shutil.copyfile(INPUTS["sqlite"], path)
    else:
        path = os.path.join(a, os.path.basename(INPUTS[key]))
        shutil.copyfile(INPUTS[key], path)
    for n in os.listdir(a):
        os.chown(os.path.join(a, n), c.owner, c.owner)
        os.chmod(os.path.join(a, n), 0o644)
    if key == "db":
        status, out = c.run(c.argv("vym alias add INP --odbc Driver=SQLite3;Database=" + path))
        if status != 0:
            raise Setup("the alias of the input (%s): %s" % (c.command, last_line(out)))
        c.fields["alias"] = "INP"
    else:
        c.fields[key] = path
    return path


def spell(c, path, how):
    """The output name `how` spells the input `path`, and the folder to run in."""
    if how == "same":
        return path, c.root
    if how == "dot":
        return "./" + os.path.basename(path), os.path.dirname(path)
    link = os.path.join(c.fields["a"], "link.out")
    if how == "symlink":
        os.symlink(path, link)
    else:
        os.link(path, link)
    return link, c.root


def refusal_case(w, owner, how, force):
    c = Case("r", w, "sticky", owner, how + (" --force" if force else ""))
    try:
        c.make()
        if how == "exists":
            if w.get("prep"):
                c.archive(w["prep"])
            c.old_version(KEPT_MODE)
            out, cwd = c.fields["out"], c.root
        else:
            out, cwd = spell(c, place_input(c), how)
    except Setup as e:
        report(c.what, ["setup: %s" % e])
        return
    before = snapshot(c.root)
    status, text = c.run(c.argv(force=force, out=out), cwd=cwd)
    faults = command_faults(status, text) + refused_faults(w, "sticky", owner, status, text, before, snapshot(c.root))
    if how == "exists" and not faults and w["cmd"].startswith("vym"):
        faults += proposal_faults(c, text, cwd)
    report(c.what, faults, c.command)
    if not faults:
        c.remove()


PROPOSAL = re.compile(r"run again with: (vym .*)$", re.M)


def proposal_faults(c, text, cwd):
    """An existing output of the user's own is refused with the command that replaces it, which runs as
    printed (through a shell, the program under test first on the PATH)."""
    m = PROPOSAL.search(text)
    if not m:
        return ["no command proposed to replace it: %s" % last_line(text)]
    env = dict(c.env or os.environ)
    env["PATH"] = os.path.dirname(VYM) + ":" + env.get("PATH", "")
    status, out = run(["sh", "-c", m.group(1)], c.owner, cwd, env)
    return [] if status == 0 else ["the command proposed, %s, fails (%d): %s" % (m.group(1), status, last_line(out))]


# ---- killed writers and their next run --------------------------------------------------------


def leftover_case(w, owner):
    c = Case("k", w, "sticky", owner, "killed, then written again")
    how, value = w["kill"]
    try:
        c.make(pause=value if how == "pause" else None)
        if w.get("prep"):
            c.archive(w["prep"])
    except Setup as e:
        report(c.what, ["setup: %s" % e])
        return
    before = snapshot(c.root)
    argv = c.argv()
    if how == "pause":
        status, out = c.run(argv, stop=lambda: os.path.exists(c.marker))
    elif how == "sight":
        folder, start = os.path.split(os.path.join(c.root, value))
        status, out = c.run(argv, stop=lambda: any(n.startswith(start) for n in os.listdir(folder)), poll=0)
    else:
        status, out = c.run(["prlimit", "--fsize=%d" % value] + argv)
    killed = c.command
    if os.path.exists(c.marker):
        os.remove(c.marker)
    if status not in (-signal.SIGKILL, -signal.SIGXFSZ):
        report(c.what, ["not killed part way (exit %d): %s" % (status, last_line(out))], killed)
        return
    faults = []
    mid = snapshot(c.root)
    leftovers = [p for p in mid if p not in before]
    # The name the user gave holds nothing until the output is whole (a
    # restore brings segments back at their own names, 0600 until whole).
    for first in [os.path.relpath(c.path(f), c.root) for f in w["files"] if f["kind"]][:1]:
        if first in leftovers:
            faults.append("the killed run left %s (%d bytes, mode %04o)" % (first, mid[first][5], mid[first][4]))
    # Another user's files named as the writer's temporaries are.
    f = w["files"][0]
    stem, ext = os.path.splitext(f["name"])
    for n in (f["name"] + ".his123.tmp", f["name"] + ".0BADF00D.tmp", f["name"] + ".his123",
              "%s_1%s.0BADF00D.tmp" % (stem, ext)):
        c.plant(c.path(f, n))
    planted = snapshot(c.root)
    c.registry()
    status, out = c.run(argv)
    faults += command_faults(status, out)
    if status != 0:
        faults.append("the next run: exit %d: %s" % (status, last_line(out)))
    after = snapshot(c.root)
    output = lambda p: any(owned_by(f, p) for f in w["files"])
    kept = [p for p in leftovers if p in after and not output(p)]
    if kept:
        faults.append("the next run kept the killed run's %s" % ", ".join(sorted(kept)))
    his = {p: st for p, st in planted.items() if p not in mid}
    changed = [p for p in his if after.get(p) != his[p]]
    if changed:
        faults.append("the next run removed or changed another user's %s" % ", ".join(sorted(changed)))
    left = [p for p in after if p not in planted and not output(p)]
    if left:
        faults.append("the next run left %s" % ", ".join(sorted(left)))
    report(c.what, faults, "%s, killed, then %s" % (killed, c.command))
    if not faults:
        c.remove()


# ---- setup --------------------------------------------------------------------------------------

INPUTS = {}


def setup():
    """The inputs every case reads (root's, any may read them) and each owner's home after `vym demo`."""
    shutil.rmtree(WORK, ignore_errors=True)
    for d, mode in (("", 0o755), ("in", 0o755), ("cases", 0o755), ("logs", 0o700), ("ready", 0o1777)):
        os.makedirs(os.path.join(WORK, d), exist_ok=True)
        os.chmod(os.path.join(WORK, d), mode)
    inp = os.path.join(WORK, "in")
    INPUTS["data"] = write(os.path.join(inp, "data.bin"), os.urandom(100000))
    INPUTS["old"] = write(os.path.join(inp, "old.bin"), os.urandom(50000))
    INPUTS["csv"] = write(os.path.join(inp, "people.csv"), b"".join(b"%d,N%d\n" % (i, i) for i in range(500)))
    for owner in OWNERS:
        home = os.path.join(WORK, "home%d" % owner)
        os.makedirs(home)
        os.chown(home, owner, owner)
        os.chmod(home, 0o700)
        status, out = run([VYM, "--home", home, "demo"], owner, home)
        if status != 0:
            sys.exit("setup: vym demo as uid %d: exit %d:\n%s" % (owner, status, out))
    INPUTS["xf"] = os.path.join(inp, "orders.xf")
    INPUTS["sqlite"] = os.path.join(inp, "shop.sqlite")
    shutil.copyfile(os.path.join(WORK, "home0", "orderentry.xf"), INPUTS["xf"])
    shutil.copyfile(os.path.join(WORK, "home0", "orderentry.sqlite"), INPUTS["sqlite"])
    INPUTS["arc"] = os.path.join(inp, "arc.xf")
    INPUTS["rows"] = os.path.join(inp, "people.rows")
    for argv in ([VYM, "--home", os.path.join(WORK, "home0"), "file", "write", INPUTS["data"], INPUTS["arc"]] + SEG.split(),
                 [IXBUILD, "rows", "--columns", "ID:I,NAME:C8", "--csv", INPUTS["csv"], "-o", INPUTS["rows"]]):
        status, out = run(argv, 0, inp)
        if status != 0:
            sys.exit("setup: %s: exit %d:\n%s" % (" ".join(argv), status, out))
    for n in os.listdir(inp):
        os.chmod(os.path.join(inp, n), 0o644)


def inputs_state():
    return {n: digest(os.path.join(WORK, "in", n), os.lstat(os.path.join(WORK, "in", n)))
            for n in os.listdir(os.path.join(WORK, "in"))}


def help_faults():
    """The writers the help shows that WRITERS does not cover, and the other way round; the commands
    whose help shows --force."""
    entries, errors = [], []
    for prog in PROGRAMS:
        found, errs = vymhelp.walk(PROGRAMS, prog)
        entries += found
        errors += errs
    writes = {" ".join(path + (name,)) for path, name, kind, desc in entries if name != "--force" and WRITES.search(desc)}
    covered = {k for w in WRITERS for k in w["help"]}
    faults = errors + ["%s writes a file (its help says so) that no writer of this test covers: add it to WRITERS" % k
                       for k in sorted(writes - covered)]
    faults += ["%s is in WRITERS, but the help shows no such output" % k for k in sorted(covered - writes)]
    forced = {" ".join(path) for path, name, kind, desc in entries if name == "--force"}
    return faults, forced


def guarded(job, *args):
    """Runs a case; a fault of this test's own is a failing case too, never a lost one."""
    try:
        job(*args)
    except Exception as e:   # noqa: BLE001 - reported as the case's failure
        report("%s writer=%s %s" % (job.__name__, args[0]["name"], args[1:]), ["the test itself failed: %r" % e])


def run_all(jobs):
    """Runs (job, args...) three at a time; (cases, failed) they added."""
    n0, f0 = counts["cases"], counts["failed"]
    with ThreadPoolExecutor(3) as pool:
        for j in jobs:
            pool.submit(guarded, *j)
    return counts["cases"] - n0, counts["failed"] - f0


def main():
    if os.getuid() != 0:
        print("outputs: skipped (acting as several users needs root)")
        return 77
    os.umask(UMASK)
    for uid in (1, 2, HIS):
        if subprocess.run(as_user(uid, ["test", "-x", os.path.dirname(WORK)], groups=False)).returncode != 0:
            print("outputs: skipped (uid %d cannot reach %s)" % (uid, os.path.dirname(WORK)))
            return 77
    faults, forced = help_faults()
    for f in faults:
        report("help", [f])
    setup()
    inputs = inputs_state()
    # `vym file write` first: the other writers' failures say what it gives in their case.
    ordered = sorted(WRITERS, key=lambda w: w["name"] != "file write")
    # The ThreadSanitizer tree looks for races, not modes: the shared
    # set-group-id folder alone, where every kind of output is written.
    kinds = ("sgid",) if os.environ.get("VYM_OUTPUTS_SAMPLE") == "1" else FOLDERS
    table = [[(table_case, w, kind, owner, output) for kind in kinds for owner in OWNERS for output in outputs_of(w, kind)]
             for w in ordered]
    n, f = run_all(table[0])
    n2, f2 = run_all([j for jobs in table[1:] for j in jobs])
    say("the table: %d cases, %d failed" % (n + n2, f + f2))
    refusals = []
    for w in WRITERS:
        has_force = " ".join(w["help"][0].split()[:-1]) in forced
        for owner in OWNERS:
            if w.get("input"):
                refusals += [(refusal_case, w, owner, how, has_force) for how in SPELLINGS]
            if any(f["kind"] for f in w["files"]):
                refusals.append((refusal_case, w, owner, "exists", False))
    say("refusals: %d cases, %d failed" % run_all(refusals))
    say("killed writers: %d cases, %d failed" % run_all([(leftover_case, w, owner) for w in WRITERS for owner in OWNERS]))
    if inputs_state() != inputs:
        report("inputs", ["the inputs of the cases changed"])
    if counts["failed"]:
        print("outputs: %d cases, %d failed" % (counts["cases"], counts["failed"]))
        return 1
    print("outputs: %d cases, all as they should be" % counts["cases"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
