#!/usr/bin/env python3
"""Every option and argument of vym and ixbuild tried by its kind, as the help declares it.

The kinds are read from the programs' own help (the type each entry shows:
FILE, OUT, DIR, NAME, DDNAME, TABLE, TABLE...OUT, PATTERN, TEXT, CHOICE and
the numbers INT, UINT, FLOAT); an entry of a kind this test does not know
fails it. Each command gets a command line its parser takes (every required
entry, and every argument before the one tried, given a value of its kind),
and then, one case a run, the entry tried given:
- every kind: an empty value and one of blanks only: 105 (a number's
  104), naming the entry; a number written in another base than ten (010,
  0x10): 104;
- FILE: a missing file, a folder, a FIFO (unless read once: "a pipe will
  do"), /dev/null: exit 1, naming the file;
- OUT: an existing file without --force, the command's own input, a
  folder, a FIFO, /dev/null (with --force where the command has it), the
  home's directory, an alias's database and its journals (the home's
  stores, with --force; ixbuild's home is $VYM_HOME), vym's: the stores of
  the batch's own home, which its line's --home does not replace, and,
  where the command writes segmented files, another of its outputs'
  segment's name (its other outputs given) and, as root, another user's file
  in a sticky folder (with --force; root is refused too): exit 1, naming
  the file;
- DIR: a file: exit 1; TABLE: "x." (no name after the dot): 105.
The exit codes are those of the README's table of kinds. Each case must
write nothing and leave every file there (the input included) as it was:
inode, bytes and mode. The parser refuses all of it before a command runs,
so no home or database is made: vym's cases run as the lines of a few
`vym batch --mark` runs (each line as vym runs it alone), the others (ixbuild,
another user's) one process a case.

The README's table of every option and argument with its kind (between
"<!-- option kinds -->" and "<!-- end of option kinds -->") must be the one
this test makes from the help: README given, it is compared; with --write
it is rewritten.

Usage: optioncheck.py VYM IXBUILD WORKDIR [README [--write]]
"""
import os
import re
import shlex
import shutil
import sqlite3
import stat
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
import vymhelp  # noqa: E402

VYM, IXBUILD, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
README = sys.argv[4] if len(sys.argv) > 4 else None
WRITE = sys.argv[5:6] == ["--write"]
BEGIN, END = "<!-- option kinds -->", "<!-- end of option kinds -->"
PROGRAMS = {"vym": VYM, "ixbuild": IXBUILD}
KINDS = {"FILE", "OUT", "DIR", "NAME", "DDNAME", "TABLE", "TABLE...OUT", "PATTERN", "TEXT", "CHOICE",
         "INT", "UINT", "FLOAT"}
NUMBERS = {"INT", "UINT", "FLOAT"}
OTHER = 65534
# The home of every `vym batch` the cases run in, whose stores are open
# while each line runs with a --home of its own.
BATCH_HOME = os.path.join(WORK, "batch-home")
faults = []


def fail(what):
    print("FAIL: " + what)
    faults.append(what)


def run(argv, cwd=None, env=None):
    p = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       timeout=120, cwd=cwd, env=env)
    return p.returncode, p.stdout.decode(errors="replace")


def help_of(prog, path):
    """([entry], [subcommand]): entry = dict(name, kind, needs, choices, required, positional, desc)."""
    status, text = vymhelp.help_text(PROGRAMS[prog], path)
    if status != 0:
        fail("%s %s --help exits %d" % (prog, " ".join(path), status))
        return [], []
    entries, subs = vymhelp.parse_help(text)
    for e in entries:
        words, kind = e.pop("words"), e["kind"]
        choices = re.findall(r"\{([^}]*)\}", kind)
        needs = []
        if "Needs:" in words:
            for w in words[words.index("Needs:") + 1:]:
                if not w.startswith("-"):
                    break
                needs.append(w)
        e.update(kind=re.split(r"[:=]", kind)[0], needs=needs, choices=choices[0].split(",") if choices else [],
                 required="REQUIRED" in words)
    return entries, subs


def commands(prog, path=()):
    entries, subs = help_of(prog, path)
    # A group's own options (vym --home) are tried at the group.
    own = [e for e in entries if e["name"] not in ("--help", "-h")]
    found = [(prog, tuple(path), entries)] if not subs or own else []
    for s in subs:
        found += commands(prog, tuple(path) + (s,))
    return found


def sample(e, files):
    """The words of a value the parser takes for entry `e`."""
    k = e["kind"]
    if k == "FILE":
        return [files["input"]]
    if k == "OUT":
        return [files["out"]]
    if k == "TABLE...OUT":
        return ["C.T", files["out"]]
    if k == "DIR":
        return [files["dir"]]
    if k in NUMBERS:
        return ["1"]
    if k == "CHOICE":
        return [e["choices"][0] if e["choices"] else "both"]
    if k == "TABLE":
        return ["C.T"]
    if k == "PATTERN":
        return ["%"]
    # A value of a shape its help gives first ("NAME=COLUMN[,COLUMN...]").
    m = re.match(r"([A-Z]+)=([A-Z]+)", e["desc"])
    if m:
        return ["X1=X1"]
    return ["X1"]


def snapshot(folder):
    seen = {}
    for root, dirs, names in os.walk(folder):
        # The environment's home, which a command that checks its own files
        # starts before it refuses them, is not the user's.
        dirs[:] = [d for d in dirs if not (root == folder and d == "home")]
        for n in dirs + names:
            p = os.path.join(root, n)
            st = os.lstat(p)
            data = b""
            if stat.S_ISREG(st.st_mode):
                with open(p, "rb") as f:
                    data = f.read()
            seen[p] = (st.st_ino, st.st_mode, st.st_uid, data)
    return seen


def case_files(case_dir):
    os.makedirs(case_dir)
    files = {"input": os.path.join(case_dir, "in.dat"), "out": os.path.join(case_dir, "new.out"),
             "dir": os.path.join(case_dir, "folder")}
    with open(files["input"], "wb") as f:
        f.write(b"1,A\n2,B\n")
    os.makedirs(files["dir"])
    return files


def prepare_case(n, prog, path, entries, target, what, value, code):
    """The case of command `path` with `target` given `value` (a function of the case's files): its
    files made, its command line and what is there before it runs."""
    case_dir = os.path.join(WORK, "c%04d" % n)
    files = case_files(case_dir)
    val = value(files, case_dir)
    home = ["--home", os.path.join(case_dir, "home")] if prog == "vym" and target["name"] != "--home" else []
    argv = [PROGRAMS[prog]] + home + list(path)
    outputs = target["kind"] in ("OUT", "TABLE...OUT") or what == "the command's input"
    force = any(e["name"] == "--force" for e in entries) and outputs and what not in (
        "exists", "empty", "segment: an existing file") and not what.endswith("without --force")
    # The options the given ones need (as the help says), given too.
    named = {e["name"]: e for e in entries}
    wanted, todo = set(), list(target["needs"]) + (named["--force"]["needs"] if force else [])
    while todo:
        n = todo.pop()
        if n not in wanted and n in named and named[n] is not target:
            wanted.add(n)
            todo += named[n]["needs"]
    positionals = [e for e in entries if e["positional"]]
    positional_input = any(e["kind"] == "FILE" for e in positionals)
    for e in positionals:
        if e is target:
            argv += val
        else:   # every argument given: a command may say which is missing before it looks at the files
            argv += sample(e, files)
    for e in entries:
        if e["positional"]:
            continue
        if e is target:
            argv += [e["name"]] + val
        elif e["required"] or (what == "the command's input" and e["kind"] == "FILE" and not positional_input) \
                or e["name"] in wanted or (what == "another output's segment" and e["kind"] == "OUT"):
            argv += [e["name"]] + (sample(e, files) if e["kind"] else [])
    if force:
        argv.append("--force")
    if (what.startswith("segment") or what == "another output's segment") and "--segmented" not in argv:
        argv.append("--segmented")
    other_user = what.startswith("his")
    if other_user:   # as another user than the file's: uid 1
        os.chmod(case_dir, 0o777)
        argv = ["setpriv", "--reuid=1", "--regid=1", "--clear-groups"] + argv
    # The home's stores a case names lie in the home, which the snapshot
    # leaves out: they are compared too.
    stores = [v for v in val if v.startswith(os.path.join(case_dir, "home") + os.sep) or
              v.startswith(BATCH_HOME + os.sep)]
    named = target["name"] if what in ("empty", "blank", "noname") or what.startswith("decimal") else val[-1]
    if what.startswith("segment"):   # the refusal names the segment's name
        named = os.path.join(case_dir, "seg_1.xf")
    return dict(dir=case_dir, argv=argv, code=code, stores=stores,
                before=(snapshot(case_dir), [file_state(v) for v in stores]),
                label="%s %s %s given %s (%s)" % (prog, " ".join(path), target["name"], what, " ".join(argv[1:])),
                named=named, batch=prog == "vym" and not other_user)


def check_case(case, status, out):
    """The refusal of a case that has run: its code, the entry named, nothing written."""
    label, named, before = case["label"], case["named"], case["before"]
    after = snapshot(case["dir"]), [file_state(v) for v in case["stores"]]
    if status != case["code"]:
        fail("%s: exit %d, not %d:\n%s" % (label, status, case["code"], out))
    elif "sticky folder, without --force" in label and "--force" in out:
        fail("%s: proposes --force, which never replaces another user's file:\n%s" % (label, out))
    elif named not in out:
        fail("%s: the refusal does not name %s:\n%s" % (label, named, out))
    elif after != before:
        fail("%s: wrote or changed %s" % (label, sorted(set(after[0].items()) ^ set(before[0].items()))
                                          or case["stores"]))
    else:
        print("ok: %s: %s" % (label, out.strip().splitlines()[0] if out.strip() else ""))
    shutil.rmtree(case["dir"], ignore_errors=True)


def run_alone(case):
    status, out = run(case["argv"], cwd=case["dir"], env=dict(os.environ, VYM_HOME=os.path.join(case["dir"], "home")))
    check_case(case, status, out)


# A table of vym's cases runs as the lines of one `vym batch --mark` (each
# line as vym runs it alone; the parser refuses every case before a command
# runs): one start of the program for many cases.
MARK = "== optioncheck exit"
BATCH_LINES = 40


def run_batch(number, cases):
    cwd = os.path.join(WORK, "batch%d" % number)
    os.makedirs(cwd)
    lines = "".join(" ".join(shlex.quote(w) for w in c["argv"][1:]) + "\n" for c in cases)
    p = subprocess.run([VYM, "--home", BATCH_HOME, "batch", "--mark", MARK],
                       input=lines.encode(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600, cwd=cwd)
    out = p.stdout.decode(errors="replace")
    pos, done = 0, 0
    for m in re.finditer(re.escape(MARK) + r" (\d+)\n", out):
        if done == len(cases):
            break
        check_case(cases[done], int(m.group(1)), out[pos:m.start()])
        pos, done = m.end(), done + 1
    for c in cases[done:]:
        fail("%s: not run: the batch ended after %d of its %d commands with exit %d:\n%s"
             % (c["label"], done, len(cases), p.returncode, out[pos:]))
    if p.returncode != 0:
        fail("the batch of %d cases exits %d:\n%s" % (len(cases), p.returncode, out[pos:]))
    left = os.listdir(cwd)
    if left:
        fail("the batch of %d cases wrote %s in its folder" % (len(cases), left))


def file_state(p):
    st = os.lstat(p)
    with open(p, "rb") as f:
        return st.st_ino, st.st_mode, f.read()


def home_stores(case_dir):
    """A home whose directory names one SQLite alias: {directory, database}."""
    home = os.path.join(case_dir, "home")
    os.makedirs(home, exist_ok=True)
    database = os.path.join(case_dir, "alias.db")
    with sqlite3.connect(database) as db:
        db.execute("CREATE TABLE t (a)")
    directory = os.path.join(home, "directory.db")
    with sqlite3.connect(directory) as db:
        db.execute("CREATE TABLE dss_alias (name TEXT, connectstr TEXT)")
        db.execute("INSERT INTO dss_alias VALUES ('S', ?)", ("Driver=SQLite3;Database=" + database,))
    return {"directory": directory, "database": database}


def journal_of(database, suffix):
    """SQLite's journal `suffix` of `database`, there with bytes of its own."""
    put_file(database + suffix, None, b"journal")
    return database + suffix


def batch_home():
    """BATCH_HOME, whose directory names one SQLite alias (BATCH_HOME-alias.db)."""
    os.makedirs(BATCH_HOME)
    with sqlite3.connect(BATCH_HOME + "-alias.db") as db:
        db.execute("CREATE TABLE t (a)")
    with sqlite3.connect(os.path.join(BATCH_HOME, "directory.db")) as db:
        db.execute("CREATE TABLE dss_alias (name TEXT, connectstr TEXT)")
        db.execute("INSERT INTO dss_alias VALUES ('B', ?)", ("Driver=SQLite3;Database=" + BATCH_HOME + "-alias.db",))


def at_segment(make):
    """An output seg.xf whose first segment's name, seg_1.xf, holds what `make(path, files)` puts there."""
    def value(files, case_dir):
        make(os.path.join(case_dir, "seg_1.xf"), files)
        return [os.path.join(case_dir, "seg.xf")]
    return value


def put_file(p, files, data=b"kept"):
    with open(p, "wb") as f:
        f.write(data)


def his_segment(p, files):
    os.chmod(os.path.dirname(p), 0o1777)
    put_file(p, files, b"his")
    os.chown(p, OTHER, OTHER)


def existing(files, case_dir):
    with open(files["out"], "wb") as f:
        f.write(b"kept")
    return [files["out"]]


def fifo(files, case_dir):
    p = os.path.join(case_dir, "fifo")
    os.mkfifo(p)
    return [p]


def his_in_sticky(files, case_dir):
    d = os.path.join(case_dir, "shared")
    os.makedirs(d)
    os.chmod(d, 0o1777)
    p = os.path.join(d, "his.out")
    with open(p, "wb") as f:
        f.write(b"his")
    os.chown(p, OTHER, OTHER)
    return [p]


def cases_of(e, root, segmented=False, reads=False, prog="vym", outputs=1):
    """(what, value, exit code) of every case of entry `e`'s kind; `segmented`: its command writes
    segmented files (--segmented), each of whose segments' names is an output too; `outputs`: the
    number of its OUT entries."""
    k = e["kind"]
    one = lambda v: (lambda files, case_dir: [v(files, case_dir)])
    tablesout = k == "TABLE...OUT"
    wrap = (lambda f: (lambda files, case_dir: ["C.T"] + f(files, case_dir))) if tablesout else (lambda f: f)
    out = []
    if k == "DDNAME":   # "" asks for a generated name
        pass
    elif k in NUMBERS:
        out.append(("empty", one(lambda f, d: ""), 104))
        out += [("decimal only: " + v, one(lambda f, d, v=v: v), 104) for v in ("010", "0x10")]
    else:
        out.append(("empty", wrap(one(lambda f, d: "")) if not tablesout else one(lambda f, d: ""), 105))
    if k not in NUMBERS:
        out.append(("blank", one(lambda f, d: "  "), 105))
    if k == "FILE":
        out += [("missing", one(lambda f, d: os.path.join(d, "no-such-file")), 1),
                ("folder", one(lambda f, d: f["dir"]), 1),
                ("devnull", one(lambda f, d: "/dev/null"), 1)]
        if "a pipe will do" not in e["desc"]:
            out.append(("fifo", fifo, 1))
    if k in ("OUT", "TABLE...OUT"):
        out += [("exists", wrap(existing), 1),
                ("folder", wrap(one(lambda f, d: f["dir"])), 1),
                ("devnull", wrap(one(lambda f, d: "/dev/null")), 1),
                ("fifo", wrap(fifo), 1),
                ("the home's directory", wrap(lambda f, d: [home_stores(d)["directory"]]), 1),
                ("an alias's database", wrap(lambda f, d: [home_stores(d)["database"]]), 1)]
        out += [("an alias's database's " + j, wrap(lambda f, d, j=j: [journal_of(home_stores(d)["database"], j)]), 1)
                for j in ("-journal", "-wal", "-shm")]
        if prog == "vym":
            out += [("the batch's home's directory", wrap(lambda f, d: [os.path.join(BATCH_HOME, "directory.db")]), 1),
                    ("the batch's home's alias database", wrap(lambda f, d: [BATCH_HOME + "-alias.db"]), 1)]
        if segmented and outputs > 1 and k == "OUT":   # new_1.out: a segment's name of new.out, the others
            out.append(("another output's segment", one(lambda f, d: os.path.join(d, "new_1.out")), 1))
        if segmented:   # an earlier segment's name, there now
            out += [("segment: an existing file", wrap(at_segment(put_file)), 1),
                    ("segment: a folder", wrap(at_segment(lambda p, f: os.makedirs(p))), 1),
                    ("segment: a FIFO", wrap(at_segment(lambda p, f: os.mkfifo(p))), 1)]
            if reads:
                out.append(("segment: the input", wrap(at_segment(lambda p, f: os.link(f["input"], p))), 1))
            if root:
                out.append(("segment: his file in a sticky folder, as root", wrap(at_segment(his_segment)), 1))
        if root:   # as another user, and as root, whom the sticky folder refuses too
            out += [("his file in a sticky folder", wrap(his_in_sticky), 1),
                     ("as root, his file in a sticky folder", wrap(his_in_sticky), 1),
                     ("as root, his file in a sticky folder, without --force", wrap(his_in_sticky), 1)]
    if k == "DIR":
        out.append(("a file", one(lambda f, d: f["input"]), 1))
    if k in ("TABLE", "TABLE...OUT"):
        out.append(("noname", one(lambda f, d: "x.") if k == "TABLE" else
                    (lambda f, d: ["x.", f["out"]]), 105))
    return out


def option_table(cmds):
    """The README's table: each command, its arguments and options with their kinds."""
    lines = ["| Command | Arguments and options (kind) |", "|---------|------------------------------|"]
    for prog, path, entries in cmds:
        shown = ["`%s` %s" % (e["name"], e["kind"] or "flag") for e in entries if e["name"] not in ("--help", "-h")]
        lines.append("| `%s` | %s |" % (" ".join((prog,) + path), ", ".join(shown) or "(none)"))
    return "\n".join(lines) + "\n"


def readme_table(cmds):
    with open(README) as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        fail("%s has no %s ... %s block" % (README, BEGIN, END))
        return
    head, rest = text.split(BEGIN, 1)
    body, tail = rest.split(END, 1)
    table = option_table(cmds)
    if WRITE:
        with open(README, "w") as f:
            f.write(head + BEGIN + "\n" + table + END + tail)
    elif body.strip() != table.strip():
        fail("the README's table of option kinds is not the one the help gives; run optioncheck.py with "
             "README --write:\n" + table)


def main():
    if os.path.exists(WORK):
        shutil.rmtree(WORK)
    os.makedirs(WORK)
    os.chmod(WORK, 0o755)
    batch_home()
    root = os.geteuid() == 0
    if not root:
        print("note: another user's file in a sticky folder is not tried (it needs root)")
    cmds = commands("vym") + commands("ixbuild")
    if README:
        readme_table(cmds)
        if WRITE:
            return 0
    jobs = []
    for prog, path, entries in cmds:
        for e in entries:
            if e["kind"] == "" or e["name"] in ("--help", "-h"):
                continue
            if e["kind"] not in KINDS:
                fail("%s %s %s: its help shows the kind %s, which this test does not know: add its cases"
                     % (prog, " ".join(path), e["name"], e["kind"]))
                continue
            segmented = any(x["name"] == "--segmented" for x in entries)
            reads = any(x["kind"] == "FILE" for x in entries)
            outputs = sum(1 for x in entries if x["kind"] == "OUT")
            for what, value, code in cases_of(e, root, segmented, reads, prog, outputs):
                jobs.append((prog, path, entries, e, what, value, code))
        # The command's own input named as its output.
        ins = [e for e in entries if e["kind"] == "FILE"]
        for e in entries:
            if e["kind"] in ("OUT", "TABLE...OUT") and ins:
                v = (lambda f, d: [f["input"]]) if e["kind"] == "OUT" else (lambda f, d: ["C.T", f["input"]])
                jobs.append((prog, path, entries, e, "the command's input", v, 1))
    print("%d commands, %d cases" % (len(cmds), len(jobs)))
    cases = [prepare_case(n, *job) for n, job in enumerate(jobs)]
    batched = [c for c in cases if c["batch"]]
    chunks = [batched[i:i + BATCH_LINES] for i in range(0, len(batched), BATCH_LINES)]
    with ThreadPoolExecutor(max_workers=4) as pool:
        work = [pool.submit(run_batch, i, chunk) for i, chunk in enumerate(chunks)]
        work += [pool.submit(run_alone, c) for c in cases if not c["batch"]]
        for w in work:
            w.result()
    return vymhelp.finish(faults, "options: every entry refused by its kind, nothing written")


if __name__ == "__main__":
    sys.exit(main())
