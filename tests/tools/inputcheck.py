#!/usr/bin/env python3
"""Every file a command reads, tried as a new user would try it.

The inputs are found in the programs' own help: every argument and option of
every command of vym and ixbuild whose help shows FILE. Each is given, in a
command line that works with a sound file, a file that is not there, a
folder, a FIFO, /dev/null, a file this user may not read (run as another
user), a link that leads nowhere, an empty file, a file of another kind and
a sound file cut in half. Each must fail with exit 1 and the reason in
words, write nothing, and neither abort nor hang; a file read once from
start to end ("a pipe will do" in its help) must take a FIFO a producer
writes to. An input the help shows that the table below does not know, or
a help entry that names a file without FILE, fails the test: a new input
is tried as soon as it is added.

Usage: inputcheck.py VYM IXBUILD WORKDIR
"""
import os
import re
import shutil
import subprocess
import sys
import threading

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
import vymhelp  # noqa: E402

VYM, IXBUILD, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
PROGRAMS = {"vym": VYM, "ixbuild": IXBUILD}
HANG = 60
faults = []


def fail(what):
    print("FAIL: " + what)
    faults.append(what)


def run(argv, user=None, timeout=HANG, cwd=None):
    """(status, output); status 124 when it did not end in time."""
    if user is not None:
        argv = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups"] + argv
    try:
        p = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=timeout, cwd=cwd)
        return p.returncode, p.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired as e:
        return 124, (e.stdout or b"").decode(errors="replace")


# ---- the help ------------------------------------------------------------------------------


def walk(prog):
    """(command path, entry name, type, description) of every entry of every command."""
    found, errors = vymhelp.walk(PROGRAMS, prog)
    for e in errors:
        fail(e)
    return found


# ---- files ------------------------------------------------------------------------------------


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def sound(cmd, *args):
    status, out = run(cmd + list(args), timeout=300)
    if status != 0:
        sys.exit("setup: %s exits %d:\n%s" % (" ".join(cmd + list(args)), status, out))


def setup():
    """The home, sound files of every kind and the case files; {kind: sound file}."""
    if os.path.exists(WORK):
        shutil.rmtree(WORK)
    os.makedirs(WORK)
    os.chmod(WORK, 0o755)
    home = os.path.join(WORK, "home")
    vym = [VYM, "--home", home]
    sound(vym, "demo")
    s = os.path.join(WORK, "sound")
    os.makedirs(s)
    files = {"extract": os.path.join(home, "orderentry.xf"), "sqlite": os.path.join(home, "orderentry.sqlite")}
    files["compiled"] = os.path.join(s, "orders.apo")
    sound(vym, "apply", files["extract"], "COPY", "--mode", "both", "--compile", files["compiled"])
    files["fixture"] = os.path.join(s, "orders.fx")
    sound(vym, "fixture", "mirror", files["sqlite"], files["fixture"], "--dbms", "oracle", "--release", "9.2.0")
    files["csv"] = write(os.path.join(s, "people.csv"), b"".join(b"%d,N%d\n" % (i, i) for i in range(500)))
    files["rows"] = os.path.join(s, "people.rows")
    sound([IXBUILD, "rows", "--columns", "ID:I,NAME:C8", "--csv", files["csv"], "-o", files["rows"]])
    files["index"] = os.path.join(s, "people.idx")
    sound([IXBUILD, "index", files["rows"], "-o", files["index"], "--index", "IXID=ID"])
    files["data"] = write(os.path.join(s, "data.bin"), os.urandom(40000))
    files["archive"] = os.path.join(s, "arc.xf")
    sound(vym, "file", "write", files["data"], files["archive"], "--segmented", "--segment-size", "16384",
          "--block-size", "1024", "--compress")
    return home, files


# What each input is given and the command line it goes in ({} the input, OUT
# an output that must not be written when the input is refused), keyed by
# "program command... name" as the help shows them. `sound` names the sound
# file; `stream`: read once from start to end.
TABLE = {
    "vym apply file": dict(cmd="vym apply {} COPY --mode both --validate-only", sound="extract"),
    "vym apply --conflicts": dict(cmd="vym apply EXTRACT COPY --mode both --validate-only --conflicts {}",
                                  sound="extract"),
    "vym apply --compiled": dict(cmd="vym apply EXTRACT COPY --compiled {}", sound="compiled"),
    "vym query ROWFILE": dict(cmd="vym query {} --limit 1", sound="rows"),
    "vym query INDEXFILE": dict(cmd="vym query ROWS {} --limit 1 --where 'ID = 7'", sound="index"),
    "vym alias add --fixture": dict(cmd="vym alias add FX --fixture {} --dbms oracle --release 9.2.0 --force",
                                    sound="fixture"),
    "vym fixture mirror src": dict(cmd="vym fixture mirror {} OUT --dbms oracle --release 9.2.0", sound="sqlite"),
    "vym dal alloc PATH": dict(cmd="vym dal alloc DD1 {}", sound="data"),
    "vym file write IN": dict(cmd="vym file write {} OUT", sound="data", stream=True),
    "vym file read FILE": dict(cmd="vym file read {} OUT", sound="archive"),
    "vym file info FILE": dict(cmd="vym file info {}", sound="archive"),
    "vym file verify FILE": dict(cmd="vym file verify {}", sound="archive"),
    "ixbuild rows --csv": dict(cmd="ixbuild rows --columns ID:I,NAME:C8 --csv {} -o OUT", sound="csv", stream=True),
    "ixbuild index ROWFILE": dict(cmd="ixbuild index {} -o OUT --index IXID=ID", sound="rows"),
    "ixbuild show INDEXFILE": dict(cmd="ixbuild show {}", sound="index"),
}

# The words each kind of file must be refused with.
WORDS = {
    "missing": r"no such file",   # and the folder it was looked for in (try_case)
    "folder": r"it is a folder, not a file",
    "fifo": r"it is a FIFO, not a file",
    "devnull": r"it is a device, not a file",
    "unreadable": r"this user may not read it",
    "dangling": r"it is a link to \S+ that is not there",
    "empty": r"empty",
    "otherkind": r"\S",
    "cut": r"\S",
}
# What a file that is read once from start to end takes besides a sound
# file: its copy of an empty or cut file is a copy all the same (a CSV cut
# in the middle of a line is refused for the line).
# Likewise a DD name's allocation, which does not read the file, and a plain
# (unsegmented) file, which holds any bytes.
TAKES = {
    "vym file write IN": {"empty", "cut", "otherkind"},
    "vym dal alloc PATH": {"empty", "cut", "otherkind"},
    "vym file read FILE": {"empty", "otherkind"},
    "vym file info FILE": {"empty", "otherkind"},
}


def other_kind(sound_kind, files):
    """A file of another kind where `sound_kind` goes: text where a binary goes, binary where text goes."""
    return files["data"] if sound_kind == "csv" else files["csv"]


def make_case(kind, entry, files, case_dir):
    """The input file of case `kind` in `case_dir` (relative where the case needs it)."""
    name = os.path.join(case_dir, "input")
    src = files[entry["sound"]]
    if kind == "missing":
        return "no-such-input"   # relative: the message names the folder
    if kind == "folder":
        os.makedirs(name)
    elif kind == "fifo":
        os.mkfifo(name)
    elif kind == "devnull":
        return "/dev/null"
    elif kind == "unreadable":
        shutil.copyfile(src, name)
        os.chmod(name, 0o600)
    elif kind == "dangling":
        os.symlink(os.path.join(case_dir, "gone"), name)
    elif kind == "empty":
        write(name, b"")
    elif kind == "otherkind":
        shutil.copyfile(other_kind(entry["sound"], files), name)
    elif kind == "cut":
        with open(src, "rb") as f:
            data = f.read()
        write(name, data[: len(data) // 2])
    return name


def command(entry, home, files, value, out):
    # The home's own extract file: the other user's home holds his copy.
    text = entry["cmd"].replace("EXTRACT", os.path.join(home, "orderentry.xf")).replace("ROWS", files["rows"])
    argv = []
    for w in re.findall(r"'[^']*'|\S+", text):
        w = w.strip("'")
        argv.append(value if w == "{}" else out if w == "OUT" else w)
    prog = PROGRAMS[argv[0]]
    return [prog, "--home", home] + argv[1:] if argv[0] == "vym" else [prog] + argv[1:]


def try_case(key, entry, kind, home, files, user):
    case_dir = os.path.join(WORK, "cases", key.replace(" ", "_").replace("-", "") + "." + kind)
    os.makedirs(case_dir)
    os.chmod(case_dir, 0o755)
    if kind == "unreadable":
        os.chown(case_dir, user, user)   # his outputs may go there; the input stays root's
    out = os.path.join(case_dir, "out")
    value = make_case(kind, entry, files, case_dir)
    argv = command(entry, home, files, value, out)
    before = sorted(os.listdir(case_dir))
    what = "%s given %s (%s)" % (key, kind, " ".join(argv[1:]))
    producer = None
    if kind == "fifo" and entry.get("stream"):
        # A producer writes the sound file into the FIFO: the command must take it.
        def produce():
            with open(value, "wb") as f:
                with open(files[entry["sound"]], "rb") as g:
                    f.write(g.read())
        producer = threading.Thread(target=produce, daemon=True)
        producer.start()
    status, output = run(argv, user=user if kind == "unreadable" else None, cwd=case_dir)
    if producer:
        producer.join(5)
    accepted = (kind == "fifo" and entry.get("stream")) or kind in TAKES.get(key, ())
    if status == 124:
        fail(what + ": did not end in %d s" % HANG)
    elif status >= 128 or "terminate called" in output or "Sanitizer" in output:
        fail(what + ": aborted (status %d):\n%s" % (status, output))
    elif accepted:
        if status != 0:
            fail(what + ": refused (status %d), but the command takes such a file:\n%s" % (status, output))
        else:
            print("ok: %s: taken" % what)
    elif status != 1:
        fail(what + ": exit status %d, not 1:\n%s" % (status, output))
    elif not re.search(WORDS[kind], output):
        fail(what + ": the reason does not say /%s/:\n%s" % (WORDS[kind], output))
    elif kind == "missing" and case_dir not in output:
        fail(what + ": the reason does not name the folder %s it looked in:\n%s" % (case_dir, output))
    elif not accepted and sorted(os.listdir(case_dir)) != before:
        fail(what + ": wrote %s" % sorted(set(os.listdir(case_dir)) - set(before)))
    else:
        print("ok: %s: %s" % (what, output.strip().splitlines()[-1] if output.strip() else "(no output)"))


def main():
    entries = walk("vym") + walk("ixbuild")
    inputs = {" ".join(path + (name,)): desc for path, name, kind, desc in entries if kind == "FILE"}
    # A help entry that names a file it reads must show FILE.
    for path, name, kind, desc in entries:
        key = " ".join(path + (name,))
        if kind != "FILE" and not re.search(r"\bto (write|create)\b", desc) and re.search(r"\b(file|database|fixture) (to read|whose|to copy|to describe)\b|"
                                        r"\bthe row file\b|\bindex file\b|\bextract file\b|\bcomma-separated text\b",
                                        desc, re.I):
            fail("%s (%s): its help names a file it reads, but shows %s, not FILE" % (key, desc, kind or "nothing"))
    for key in sorted(set(inputs) - set(TABLE)):
        fail("%s reads a file (its help shows FILE) that this test does not try: add it to TABLE" % key)
    for key in sorted(set(TABLE) - set(inputs)):
        fail("%s is in TABLE, but the help shows no such input" % key)
    for key in TABLE:
        stream = "a pipe will do" in inputs.get(key, "")
        if stream != bool(TABLE[key].get("stream")):
            fail("%s: its help %s 'a pipe will do', the table says otherwise" % (key, "says" if stream else "lacks"))
    home, files = setup()
    user = 65534 if os.getuid() == 0 else None
    if user is None:
        print("note: the unreadable file is not tried (another user needs root)")
    else:
        # The other user reaches the files (not the unreadable one) and his home.
        shutil.copytree(home, home + ".other", symlinks=True)
        for root, dirs, names in os.walk(home + ".other"):
            for n in dirs + names:
                os.lchown(os.path.join(root, n), user, user)
        os.lchown(home + ".other", user, user)
    for key in sorted(set(TABLE) & set(inputs)):
        entry = TABLE[key]
        status, output = run(command(entry, home, files, files[entry["sound"]], os.path.join(WORK, "sound.out")))
        if os.path.exists(os.path.join(WORK, "sound.out")):
            os.remove(os.path.join(WORK, "sound.out"))
        if status != 0:
            fail("%s: the command line does not work with a sound file (status %d):\n%s" % (key, status, output))
            continue
        for kind in WORDS:
            if kind == "unreadable" and user is None:
                continue
            h = home + ".other" if kind == "unreadable" else home
            try_case(key, entry, kind, h, files, user)
    return vymhelp.finish(faults, "inputs: every file refused as it should be")


if __name__ == "__main__":
    sys.exit(main())
