#!/usr/bin/env python3
"""`vym apply --restart` after a killed run, with each option of the help the same, changed, dropped and added.

The options come from `vym apply --help` (vymhelp.py): an option ROUNDS
has no variation for fails the test, so a new option is tried as soon as it
is added. Each round kills a run of an extract file (kill -9 once its nth
commit is made, by the preloaded aplkillat library), then restarts it
with one option varied, on SQLite and, with VYM_PG, PostgreSQL:
- the options that change what a row does (--mode, --deletes,
  --delete-all, --conflicts, --rule, --exit, --commit-every, --compiled)
  the same: the restart goes on, and the target ends as one uninterrupted
  run of the killed run's options leaves a fresh one (its status too);
- one of them changed, dropped or added, or --creator choosing another
  table: refused by name before anything is applied (a line saying
  "refused" that names the option or the tables), every table of the
  target and the journal's rows of the test's files unchanged;
- --error-limit and --truncate changed, dropped or added: goes on (the
  limit counts the restart's own error rows: the killed run's would reach
  the changed limit); a limit the restart's own errors pass stops it, and
  the command it proposes goes on;
- --restart dropped: a run without it over the killed run's committed rows
  is refused by name, proposing the restart, which goes on; --start-over in
  its place applies the file from its first row (one uninterrupted run's
  target), and beside --restart is a usage error;
- --validate-only: a trial, nothing changed, exiting as the restart would
  (a real restart then goes on), or refused by name as it would be;
- --compile and --force: a usage error naming the options;
- through another alias of the same database: goes on;
- a run stopped by SIGINT or SIGTERM proposes the restart, which goes on;
  after a commit that failed, a restart goes on.
Every command a command proposes ("... with: vym apply ...", to the end of
its line) is run as printed (bash -c, vym's folder first on PATH, the same
environment) on the state it was proposed in: it goes on or is refused by
name. Every command that fails says why on standard error (a "vym:" line).
A run killed at the same commit leaves the same target, so it is kept
after its first kill and put back for the next round of the same run; a
proposal that passed is not run again from the very same state.

Usage: restartcheck.py VYM KILLAT_LIB. One PASS or FAIL line a round,
"restart rounds: N passed" at the end when none failed (exit 1 otherwise).
The conflict resolution exit used for --exit is aplcrexit.so beside
KILLAT_LIB.
"""
import os
import re
import shlex
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
import vymhelp  # noqa: E402

VYM, KILLAT = (os.path.abspath(a) for a in sys.argv[1:3])
CREXIT = os.path.join(os.path.dirname(KILLAT), "aplcrexit.so")
HANG = 180
ROWS = 200                        # of each source table
SEEDED = list(range(1, 11)) + list(range(151, 161))   # parent keys already in a target
# Tables of names of this process's own: with VYM_PG, the default schema
# (public) gets a pair too, so that leaving --creator out chooses other
# tables, and no other test's.
PARENT, CHILD = "rsp%d" % os.getpid(), "rsc%d" % os.getpid()
DATA_TABLES = (PARENT, CHILD)
SCHEMA = ("CREATE TABLE {s}%s (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20));"
          "CREATE TABLE {s}%s (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES {s}%s (id),"
          " note VARCHAR(30));" % (PARENT, CHILD, PARENT))
SEED = "".join("INSERT INTO {s}%s VALUES (%d, 'old%d');" % (PARENT, k, k) for k in SEEDED)
WITH = re.compile(r"with: (.*\S)")
# Journal records of runs that did not end (no record of table -1): rows committed that a first run would apply again.
UNENDED = ("SELECT COUNT(*) FROM {j} a WHERE a.tbl >= 0 AND {ours} AND NOT EXISTS (SELECT 1 FROM {j} b"
           " WHERE b.file_hash = a.file_hash AND b.file_name = a.file_name AND b.tbl = -1)")

# ---- the rounds --------------------------------------------------------------------------------------------------

def awkward_names():
    """A handful of the outside list of awkward names (tests/fixtures/names/awkward.txt): a newline, quotes, $ and
    a leading dash in one; a tab; bytes that are no UTF-8."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "names", "awkward.txt")
    with open(path, "rb") as f:
        names = [l.rstrip(b"\n").decode("unicode_escape").encode("latin-1") for l in f if l.strip()
                 and not l.startswith(b"#")]
    wanted = [n for n in names if b"\n" in n and n.startswith(b"-")][:1] + [n for n in names if b"\t" in n][:1] + \
        [n for n in names if any(c >= 0x80 for c in n) and not n.decode("utf-8", "ignore") == n.decode("latin-1")][:1]
    return [os.fsdecode(n) for n in wanted]


AWKWARD = awkward_names()


def as_value(name):
    """A file's name as an option's value: one that reads as an option is given as ./NAME, as vym asks."""
    return "./" + name if name.startswith("-") else name

M = ["--commit-every", "50"]
C = ["--conflicts", "cr.xf"]
DA = ["--delete-all"]
INS = ["--mode", "insert"] + M


def rnd(what, base, restart, expect="go", names=(), file="run.xf", alias=0, creator=None, backends=None,
        stop="kill", plain=False):
    """A round: the killed run's options, the restart's (both without file, alias, --creator and --restart).

    `stop`: how the run is stopped: kill (-9 after a commit), SIGINT or
    SIGTERM (once a commit is made), fail (a commit fails). A restart of
    None is the command the stopped run proposes. `plain`: the restart is
    given without --restart (as is a "fresh" one)."""
    return dict(what=what, base=base, restart=restart, expect=expect, names=list(names), file=file, alias=alias,
                creator=creator, backends=backends, stop=stop, plain=plain or expect == "fresh")


def refused(what, base, restart, *names, **more):
    return rnd(what, base, restart, "refuse", names, **more)


# Each option of `vym apply --help` and its rounds. expect: go (the final
# target and status those of one uninterrupted run of the killed run's
# options), refuse (by a "refused" line naming `names`, nothing changed),
# usage (a "vym:" line naming `names`, nothing changed), trial (nothing
# changed, the status of the restart; a real restart then goes on), fresh
# (not a restart: the final target and status of one uninterrupted run),
# stops (a restart that stops at its error limit: what it proposes goes on).
ROUNDS = {
    # a run without --restart over the killed run's committed rows is refused, proposing the restart
    "--restart": [rnd("same", M, M), refused("dropped", M, M, "--restart", plain=True),
                  rnd("proposed after SIGINT", M, None, stop="SIGINT"),
                  rnd("proposed after SIGTERM", M, None, stop="SIGTERM"),
                  rnd("after a commit that failed", M, M, stop="fail")],
    # starting over, said explicitly: one uninterrupted run's target (the committed rows applied again)
    "--start-over": [rnd("instead of --restart", M, M + ["--start-over"], "fresh"),
                     rnd("with --restart", M, M + ["--start-over"], "usage", ["--start-over", "--restart"])],
    "--mode": [rnd("same", INS, INS), refused("changed", INS, ["--mode", "update"] + M, "--mode"),
               refused("dropped", INS, M, "--mode"), refused("added", M, INS, "--mode"),
               rnd("added as its default", M, ["--mode", "both"] + M)],
    "--deletes": [rnd("same", M + ["--deletes"], M + ["--deletes"]),
                  refused("dropped", M + ["--deletes"], M, "--deletes"),
                  refused("added", M, M + ["--deletes"], "--deletes")],
    "--creator": [
        refused("added", M, M, "--creator", creator=["--creator", "main"], backends=("sqlite",)),
        rnd("same", M, M, backends=("postgresql",)),
        refused("changed", M, M, "{s2}.", "{s1}.", creator=["--creator", "{s2}"], backends=("postgresql",)),
        refused("dropped", M, M, "public.", "{s1}.", creator=[], backends=("postgresql",))],
    # how often a run commits changes no row: the restart's own
    "--commit-every": [rnd("same", M, M), rnd("changed", M, ["--commit-every", "100"]),
                       rnd("dropped", M, []), rnd("added", [], M)],
    # the killed run commits 10 of the 20 error rows; the restart's own 10
    # stay under 15, all 20 do not
    "--error-limit": [rnd("same", INS + ["--error-limit", "25"], INS + ["--error-limit", "25"]),
                      rnd("changed", INS + ["--error-limit", "25"], INS + ["--error-limit", "15"]),
                      rnd("dropped", INS + ["--error-limit", "25"], INS),
                      rnd("added", INS, INS + ["--error-limit", "15"]),
                      # the restart's own errors past a lowered limit: it stops, and what it proposes goes on
                      rnd("lowered past the restart's own errors", INS + ["--error-limit", "25"],
                          INS + ["--error-limit", "5"], "stops")],
    "--delete-all": [rnd("same", M + DA, M + DA, file="dall.xf"),
                     refused("dropped", M + DA, M, "--delete-all", file="dall.xf"),
                     refused("added", M, M + DA, "--delete-all", file="dall.xf")],
    "--truncate": [rnd("same", M + DA + ["--truncate"], M + DA + ["--truncate"], file="dall.xf"),
                   rnd("dropped", M + DA + ["--truncate"], M + DA, file="dall.xf"),
                   rnd("added", M + DA, M + DA + ["--truncate"], file="dall.xf")],
    "--conflicts": [rnd("same", M + C, M + C), rnd("same, spelled ./cr.xf", M + C, M + ["--conflicts", "./cr.xf"]),
                    refused("changed", M + C, M + ["--conflicts", "cr2.xf"], "--conflicts"),
                    refused("dropped", M + C, M, "--conflicts"), refused("added", M, M + C, "--conflicts")]
    # an awkward name recorded, read back and proposed: the restart typed as proposed (the record's value
    # given again) goes on
    + [refused("dropped, named %r" % n, M + ["--conflicts", as_value(n)], M, "--conflicts") for n in AWKWARD],
    "--rule": [rnd("same", M + C + ["--rule", "A"], M + C + ["--rule", "A"]),
               refused("changed", M + C + ["--rule", "A"], M + C + ["--rule", "R"], "--rule"),
               refused("dropped", M + C + ["--rule", "A"], M + C, "--rule"),
               refused("added", M + C, M + C + ["--rule", "A"], "--rule")],
    # --exit goes with --rule X alone, which needs it: never added alone
    "--exit": [rnd("same", M + C + ["--rule", "X", "--exit", "crx"], M + C + ["--rule", "X", "--exit", "crx"]),
               rnd("same, named crx.so", M + C + ["--rule", "X", "--exit", "crx"],
                   M + C + ["--rule", "X", "--exit", "crx.so"]),
               refused("changed", M + C + ["--rule", "X", "--exit", "crx"], M + C + ["--rule", "X", "--exit", "crx2"],
                       "--exit"),
               refused("dropped", M + C + ["--rule", "X", "--exit", "crx"], M + C + ["--rule", "X"], "--exit")],
    "--validate-only": [rnd("a trial", M, M + ["--validate-only"], "trial"),
                        refused("a trial, --mode changed", M, INS + ["--validate-only"], "--mode")],
    "--compile": [rnd("given", M, ["--compile", "new.apo"], "usage", ["--compile", "--restart"])],
    "--force": [rnd("given with --compile", M, ["--compile", "new.apo", "--force"], "usage",
                    ["--restart", "--compile"]),
                rnd("given alone", M, ["--force"], "usage", ["--force"])],
    "--compiled": [rnd("same", M + ["--compiled", "obj.apo"], M + ["--compiled", "obj.apo"]),
                   rnd("same, spelled ./obj.apo", M + ["--compiled", "obj.apo"], M + ["--compiled", "./obj.apo"]),
                   refused("changed", M + ["--compiled", "obj.apo"], M + ["--compiled", "obj2.apo"], "--compiled"),
                   refused("dropped", M + ["--compiled", "obj.apo"], M, "--compiled"),
                   refused("added", M, M + ["--compiled", "obj.apo"], "--compiled")]
    + [refused("dropped, named %r" % (n + ".apo"), M + ["--compiled", as_value(n + ".apo")], M, "--compiled")
       for n in AWKWARD[:1]],
}
# The positional alias: a restart through another alias of the same database.
ALIAS_ROUNDS = [rnd("another alias of the database", M, M, alias=1),
                rnd("another alias of the database, --compiled", M + ["--compiled", "obj.apo"],
                    M + ["--compiled", "obj.apo"], alias=1),
                rnd("a third alias of the database", M, M, alias=2, backends=("sqlite",))]
NOT_VARIED = {"--help"}   # not an option of a run


def kill_point(base):
    """The commit the killed run is killed after: inside the parent table (100 rows in with --commit-every 50)."""
    return (3 if "--commit-every" in base else 2) + (2 if "--delete-all" in base else 0)


# ---- running -----------------------------------------------------------------------------------------------------

class Result:
    def __init__(self, text, status, out, err):
        self.text, self.status, self.out, self.err = text, status, out, err

    def lines(self):
        return (self.out + "\n" + self.err).splitlines()

    def says(self):
        """The first and the last "vym:" line of stderr (or its first line)."""
        said = [l for l in self.err.splitlines() if l.startswith("vym:")]
        if not said:
            return (self.err.strip().splitlines() or ["(nothing on stderr)"])[0]
        return said[0] if len(said) == 1 else "%s ... %s" % (said[0], said[-1])

    def brief(self):
        return "`%s` -> %s" % (self.text, self.status)


class Runner:
    """Commands of one backend: its home, its folder as the working directory."""

    def __init__(self, folder):
        self.folder = folder
        self.env = dict(os.environ)
        self.env["VYM_HOME"] = os.path.join(folder, "home")
        self.env["PATH"] = os.path.dirname(VYM) + os.pathsep + self.env.get("PATH", "")
        self.env.setdefault("TZ", "UTC")
        self.env.pop("LD_PRELOAD", None)

    def run(self, argv, text, extra=None, signal_after=None):
        """`signal_after`: (signal, commit log, n): the signal sent once the log has n commits."""
        env = dict(self.env, **(extra or {}))
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            p = subprocess.Popen(argv, cwd=self.folder, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                 start_new_session=True)
            try:
                if signal_after:
                    sig, log, n = signal_after
                    while p.poll() is None and commits(log) < n:
                        time.sleep(0.002)
                    if p.poll() is None:
                        p.send_signal(sig)
                status = p.wait(timeout=HANG)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
                status = "hang"
            out.seek(0)
            err.seek(0)
            # the bytes kept as they are (a proposal naming a file of bytes that are no UTF-8 runs as printed)
            return Result(text, status, out.read().decode(errors="surrogateescape"),
                          err.read().decode(errors="surrogateescape"))

    def vym(self, args, preload=None, signal_after=None):
        """vym with `args`; `preload`: aplkillat preloaded and told these variables."""
        text = "vym " + shlex.join(args)
        extra = None
        if preload:
            asan = (os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")
            extra = dict(preload, LD_PRELOAD=KILLAT, ASAN_OPTIONS=asan)
            text = "%s LD_PRELOAD=aplkillat.so %s" % (" ".join("%s=%s" % kv for kv in preload.items()), text)
            if signal_after:
                text = "%s, %s once commit %d is made" % (text, signal_after[0].name, signal_after[2])
        return self.run([VYM] + args, text, extra, signal_after)

    def shell(self, line):
        # bash: a word with a control byte is proposed as $'...'
        return self.run(["bash", "-c", line], line)


def commits(log):
    try:
        with open(log) as f:
            return sum(1 for _ in f)
    except FileNotFoundError:
        return 0


def check_says_why(r):
    """Rule: a command that fails (not killed) says why on standard error."""
    if r.status == 0 or r.status == -signal.SIGKILL:
        return []
    if not any(l.startswith("vym:") for l in r.err.splitlines()):
        return ["%s failed without a \"vym:\" line on stderr (stderr: %r)" % (r.brief(), r.err[-300:])]
    return []


def proposals(r):
    return [m.group(1) for m in (WITH.search(l) for l in r.lines()) if m]


def refusal(r, names):
    """The line of r's stderr saying "refused" and naming every name, or None."""
    for l in r.err.splitlines():
        if "refused" in l and all(n in l for n in names):
            return l
    return None


def named_refusal(r):
    """A "refused" line naming an option or a qualified table."""
    for l in r.err.splitlines():
        if "refused" in l and re.search(r"--[a-z]|\w\.\w", l):
            return l
    return None


def differences(before, after):
    out = []
    for t in sorted(set(before) | set(after)):
        b, a = before.get(t), after.get(t)
        if b != a:
            out.append("%s: %s rows -> %s rows%s" % (t, "no table" if b is None else len(b),
                                                      "no table" if a is None else len(a),
                                                      "" if b is None or a is None or len(a) != len(b) else
                                                      " (changed)"))
    return "; ".join(out)


# ---- backends ----------------------------------------------------------------------------------------------------

class Lite:
    label = "sqlite"

    def __init__(self, folder):
        self.folder, self.db = folder, os.path.join(folder, "target.db")
        self.runner = Runner(folder)
        self.aliases = ["T1", "T2", "T3"]

    def setup(self):
        conns = ["Driver=SQLite3;Database=" + self.db,
                 "Driver=SQLite3;  Database=" + self.db,                       # spaced otherwise
                 "Driver=SQLite3;Database=" + os.path.join(self.folder, ".", "target.db")]
        return [self.runner.vym(["alias", "add", a, "--odbc", c]) for a, c in zip(self.aliases, conns)]

    def creator(self):
        return []

    def names(self, text):
        return text

    def reset(self):
        for end in ("", "-journal", "-wal", "-shm"):
            if os.path.exists(self.db + end):
                os.unlink(self.db + end)
        with sqlite3.connect(self.db) as c:
            c.executescript(SCHEMA.format(s="") + SEED.format(s=""))
        c.close()

    def full(self):
        c = sqlite3.connect(self.db)
        try:
            c.execute("PRAGMA busy_timeout = 5000")
            names = [n for (n,) in c.execute("SELECT name FROM sqlite_master WHERE type = 'table'")]
            return {n: sorted(c.execute('SELECT * FROM "%s"' % n.replace('"', '""')).fetchall(), key=repr)
                    for n in names}
        finally:
            c.close()

    def data(self):
        f = self.full()
        return {t: f.get(t) for t in DATA_TABLES}

    def committed(self):
        """Whether the journal holds committed rows of a run of the test's files that did not end."""
        c = sqlite3.connect(self.db)
        try:
            c.execute("PRAGMA busy_timeout = 5000")
            if not c.execute("SELECT 1 FROM sqlite_master WHERE name = 'vym_xfm_journal'").fetchall():
                return False
            return c.execute(UNENDED.format(j="vym_xfm_journal", ours="1 = 1")).fetchone()[0] > 0
        finally:
            c.close()

    def keep(self, n):
        """The target as it is, kept as state n."""
        shutil.copyfile(self.db, "%s.kept%d" % (self.db, n))

    def restore(self, n):
        for end in ("-journal", "-wal", "-shm"):
            if os.path.exists(self.db + end):
                os.unlink(self.db + end)
        shutil.copyfile("%s.kept%d" % (self.db, n), self.db)

    def cleanup(self):
        pass


def odbc_fields(conn):
    out = {}
    for part in conn.split(";"):
        if "=" in part:
            k, v = part.split("=", 1)
            out[k.strip().lower()] = v.strip()
    return out


class Pg:
    label = "postgresql"

    def __init__(self, folder, conn):
        self.folder, self.conn = folder, conn
        self.runner = Runner(folder)
        self.aliases = ["P1", "P2"]
        tag = "rs%d" % os.getpid()
        self.s1, self.s2 = tag + "a", tag + "b"
        f = odbc_fields(conn)
        self.psql_env = dict(os.environ)
        for key, var in (("servername", "PGHOST"), ("server", "PGHOST"), ("host", "PGHOST"), ("port", "PGPORT"),
                         ("database", "PGDATABASE"), ("uid", "PGUSER"), ("username", "PGUSER"),
                         ("pwd", "PGPASSWORD"), ("password", "PGPASSWORD")):
            if key in f:
                self.psql_env[var] = f[key]
        self.host = self.psql_env.get("PGHOST", "")
        self.files = os.path.realpath(folder) + "/"
        self.kept = []   # schemas of kept states

    def psql(self, sql, env=None):
        p = subprocess.run(["psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-1", "-f", "-"],
                           input=sql.encode(), env=env or self.psql_env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=HANG)
        if p.returncode != 0:
            raise RuntimeError("psql: %s" % p.stderr.decode(errors="replace").strip())
        return p.stdout.decode(errors="replace")

    def other_conn(self):
        """The same database spelled otherwise: over TCP when it is reached by its socket, else spaced."""
        if self.host.startswith("/"):
            try:
                self.psql("SELECT 1", dict(self.psql_env, PGHOST="127.0.0.1"))
                return ";".join("Servername=127.0.0.1" if p.strip().lower().startswith(("servername=", "server="))
                                else p for p in self.conn.split(";"))
            except (RuntimeError, subprocess.TimeoutExpired):
                pass
        return "; ".join(self.conn.split(";"))

    def setup(self):
        return [self.runner.vym(["alias", "add", a, "--odbc", c])
                for a, c in zip(self.aliases, [self.conn, self.other_conn()])]

    def creator(self):
        return ["--creator", self.s1]

    def names(self, text):
        return text.format(s1=self.s1, s2=self.s2)

    def lit(self, text):
        return "'" + text.replace("'", "''") + "'"

    def journal_loop(self, body):
        """SQL running `body` (a format() of schema %1$I, table %2$I) on each journal table a run of the test
        can have made: in the default schema or a creator's."""
        return ("DO $$ DECLARE r record; BEGIN FOR r IN SELECT table_schema s, table_name t"
                " FROM information_schema.columns WHERE column_name = 'file_name' AND table_name LIKE 'vym%%'"
                " AND table_schema IN ('public', %s, %s)"
                " LOOP EXECUTE format(%s, r.s, r.t); END LOOP; END $$;\n"
                % (self.lit(self.s1), self.lit(self.s2), self.lit(body)))

    def ours(self):
        return "left(file_name, %d) = %s" % (len(self.files), self.lit(self.files))

    def drop_public(self):
        return "DROP TABLE IF EXISTS public.%s; DROP TABLE IF EXISTS public.%s;" % (CHILD, PARENT)

    def reset(self):
        sql = self.drop_public() + SCHEMA.format(s="public.") + SEED.format(s="public.")
        for s in (self.s1, self.s2):
            sql += "DROP SCHEMA IF EXISTS %s CASCADE; CREATE SCHEMA %s;" % (s, s)
            sql += SCHEMA.format(s=s + ".") + SEED.format(s=s + ".")
        sql += self.journal_loop("DELETE FROM %%1$I.%%2$I WHERE %s" % self.ours())
        self.psql(sql)

    def full(self):
        tables = self.psql(
            "SELECT table_schema || '.' || table_name FROM information_schema.tables WHERE table_schema IN (%s, %s)"
            " OR (table_schema = 'public' AND table_name IN (%s, %s))"
            " UNION SELECT ':' || table_schema || '.' || table_name FROM information_schema.columns"
            " WHERE column_name = 'file_name' AND table_name LIKE 'vym%%' AND table_schema IN ('public', %s, %s)"
            " ORDER BY 1" % (self.lit(self.s1), self.lit(self.s2), self.lit(PARENT), self.lit(CHILD),
                             self.lit(self.s1), self.lit(self.s2))).split()
        sql = ""
        for t in tables:
            journal = t.startswith(":")
            name = t.lstrip(":")
            s, n = name.split(".", 1)
            sql += "\\echo == %s\n" % name
            where = " WHERE " + self.ours() if journal else ""
            sql += 'SELECT t::text FROM "%s"."%s" t%s ORDER BY 1;\n' % (s, n, where)
        out, name = {}, None
        for line in self.psql(sql).splitlines():
            if line.startswith("== "):
                name = line[3:]
                out[name] = []
            elif line:
                out[name].append(line)
        return out

    def data(self):
        f = self.full()
        return {"%s.%s" % (s, t): f.get("%s.%s" % (s, t)) for s in (self.s1, self.s2, "public") for t in DATA_TABLES}

    def committed(self):
        """Whether a journal holds committed rows of a run of the test's files that did not end."""
        schemas = self.psql("SELECT table_schema FROM information_schema.tables WHERE table_name = 'vym_xfm_journal'"
                            " AND table_schema IN ('public', %s, %s)" % (self.lit(self.s1), self.lit(self.s2))).split()
        return any(int(self.psql(UNENDED.format(j='"%s".vym_xfm_journal' % sc, ours=self.ours().replace("file_name", "a.file_name"))).strip()) > 0
                   for sc in schemas)

    def keep(self, n):
        """The target as it is (the three schemas' tables, the journals' rows of the test's files) kept as
        state n, in a schema of its own."""
        k = "%sk%d" % (self.s1[:-1], n)
        sql = "DROP SCHEMA IF EXISTS %s CASCADE; CREATE SCHEMA %s;" % (k, k)
        for s in (self.s1, self.s2, "public"):
            for t in DATA_TABLES:
                sql += "CREATE TABLE %s.%s_%s AS SELECT * FROM %s.%s;" % (k, s, t, s, t)
        sql += self.journal_loop('CREATE TABLE %s."%%1$s_%%2$s" AS SELECT * FROM %%1$I.%%2$I WHERE %s'
                                 % (k, self.ours()))
        self.psql(sql)
        self.kept.append(k)

    def restore(self, n):
        k = "%sk%d" % (self.s1[:-1], n)
        sql = ""
        for s in (self.s1, self.s2, "public"):
            sql += "DELETE FROM %s.%s; DELETE FROM %s.%s;" % (s, CHILD, s, PARENT)
            for t in DATA_TABLES:
                sql += "INSERT INTO %s.%s SELECT * FROM %s.%s_%s;" % (s, t, k, s, t)
        sql += self.journal_loop('DELETE FROM %%1$I.%%2$I WHERE %s;'
                                 ' INSERT INTO %%1$I.%%2$I SELECT * FROM %s."%%1$s_%%2$s"' % (self.ours(), k))
        self.psql(sql)

    def cleanup(self):
        self.psql(self.drop_public() +
                  "".join("DROP SCHEMA IF EXISTS %s CASCADE;" % k for k in [self.s1, self.s2] + self.kept)
                  + self.journal_loop("DELETE FROM %%1$I.%%2$I WHERE %s" % self.ours()))


# ---- fixtures ----------------------------------------------------------------------------------------------------

def must(r, what):
    if r.status != 0:
        raise RuntimeError("%s: %s: %s" % (what, r.brief(), r.says()))


def make_extracts(work):
    """The source database and its extracts in `work` (run.xf, dall.xf, cr.xf, cr2.xf)."""
    runner = Runner(work)
    src = os.path.join(work, "source.db")
    with sqlite3.connect(src) as c:
        c.executescript(SCHEMA.format(s=""))
        c.executemany("INSERT INTO %s VALUES (?, ?)" % PARENT, [(i, "p%d" % i) for i in range(1, ROWS + 1)])
        c.executemany("INSERT INTO %s VALUES (?, ?, ?)" % CHILD,
                      [(i, ROWS + 1 - i, "c%d" % i) for i in range(1, ROWS + 1)])
    c.close()
    must(runner.vym(["alias", "add", "SRC", "--odbc", "Driver=SQLite3;Database=" + src]), "the source's alias")
    for out, more in (("run.xf", []), ("cr.xf", []), ("dall.xf", ["--delete-all"])):
        must(runner.vym(["extract", "SRC", PARENT, CHILD, out] + more), "extract " + out)
    with sqlite3.connect(src) as c:
        c.execute("UPDATE %s SET name = name || 'x' WHERE id <= 5" % PARENT)
    c.close()
    must(runner.vym(["extract", "SRC", PARENT, CHILD, "cr2.xf"]), "extract cr2.xf")


def prepare(backend, work):
    """The backend's folder: the extracts, its home's aliases and exits, its compiled objects."""
    os.makedirs(os.path.join(backend.folder, "home", "exits"))
    for n in ("run.xf", "cr.xf", "dall.xf", "cr2.xf"):
        shutil.copyfile(os.path.join(work, n), os.path.join(backend.folder, n))
    if os.path.exists(CREXIT):
        for n in ("crx", "crx2"):
            shutil.copyfile(CREXIT, os.path.join(backend.folder, "home", "exits", n + ".so"))
    backend.reset()
    for r in backend.setup():
        must(r, "alias")
    a = backend.aliases[0]
    must(backend.runner.vym(["apply", "run.xf", a] + backend.creator() + ["--compile", "obj.apo"]), "compile obj.apo")
    must(backend.runner.vym(["apply", "run.xf", a] + backend.creator() + ["--mode", "insert", "--compile", "obj2.apo"]),
         "compile obj2.apo")
    for n in AWKWARD:
        shutil.copyfile(os.path.join(work, "cr.xf"), os.path.join(backend.folder, n))
        shutil.copyfile(os.path.join(backend.folder, "obj.apo"), os.path.join(backend.folder, n + ".apo"))


# ---- a round -----------------------------------------------------------------------------------------------------

class Round:
    def __init__(self, backend, option, spec, shared):
        self.b, self.option, self.spec = backend, option, spec
        # what the backend's rounds share: references, killed runs, proposals run
        self.refs, self.killed, self.proposed = shared["refs"], shared["killed"], shared["proposed"]
        self.cmds, self.faults = [], []

    def run(self, args, preload=None, signal_after=None):
        r = self.b.runner.vym(args, preload, signal_after)
        self.cmds.append(r)
        self.faults += check_says_why(r) + self.check_advice(r)
        return r

    def check_advice(self, r):
        """Rule: where the journal shows committed rows of a run, no advice proposes a first run (a proposal
        without --restart, or words telling to apply the file as a first run)."""
        if r.status == -signal.SIGKILL:
            return []
        first = [p for p in proposals(r) if p.split()[:2] == ["vym", "apply"] and "--restart" not in p.split()
                 and "--compile" not in p.split()]
        told = [l for l in r.lines() if "as a first run" in l]
        if not (first or told) or not self.b.committed():
            return []
        return ["%s advises a first run over the committed rows of a run: %s" % (r.brief(), (first + told)[0])]

    def reference(self, file, base):
        """(status, data) of one uninterrupted run of the killed run's options into a fresh target."""
        key = (file, tuple(base))
        if key not in self.refs:
            self.b.reset()
            r = self.b.runner.vym(["apply", file, self.b.aliases[0]] + base + self.b.creator())
            self.refs[key] = (r.status, self.b.data(), r)
            self.faults += check_says_why(r)
        status, data, r = self.refs[key]
        if r.status not in (0, 1):
            raise RuntimeError("the uninterrupted run %s: %s" % (r.brief(), r.says()))
        return status, data

    def goes_on(self, r, status, data, what="the restart"):
        if r.status != status:
            self.faults.append("%s exits %s, an uninterrupted run %s: %s" % (what, r.status, status, r.says()))
        got = self.b.data()
        if got != data:
            self.faults.append("%s leaves the target unlike an uninterrupted run (%s): %s"
                               % (what, differences(data, got), r.says()))

    def unchanged(self, before, what):
        after = self.b.full()
        if after != before:
            self.faults.append("%s changed the target: %s" % (what, differences(before, after)))

    def check(self, r, args, before, status, data):
        s = self.spec
        names = [self.b.names(n) for n in s["names"]]
        if s["expect"] in ("go", "fresh"):
            self.goes_on(r, status, data)
        elif s["expect"] == "refuse":
            if r.status == 0 or not refusal(r, names):
                self.faults.append("not refused by name (status %s, wanted a \"refused\" line naming %s): %s"
                                   % (r.status, " and ".join(names), r.says()))
            self.unchanged(before, "the refused restart")
        elif s["expect"] == "usage":
            if r.status == 0 or not any(l.startswith("vym:") and all(n in l for n in names)
                                        for l in r.err.splitlines()):
                self.faults.append("no usage error naming %s (status %s): %s" % (" and ".join(names), r.status,
                                                                                 r.says()))
            self.unchanged(before, "the usage error")
            if os.path.exists(os.path.join(self.b.folder, "new.apo")):
                self.faults.append("new.apo written")
                os.unlink(os.path.join(self.b.folder, "new.apo"))
        elif s["expect"] == "stops":
            if r.status in (0, -signal.SIGKILL, "hang") or not proposals(r):
                self.faults.append("the restart did not stop at its error limit proposing a command that goes on "
                                   "(status %s): %s" % (r.status, r.says()))
        elif s["expect"] == "trial":
            if r.status != status:
                self.faults.append("the trial exits %s, the restart would %s: %s" % (r.status, status, r.says()))
            self.unchanged(before, "the trial")
            again = self.run([a for a in args if a != "--validate-only"])
            self.goes_on(again, status, data, "the restart after the trial")

    def follow(self, found, status, data, depth=0, must_go=False, last=False):
        """Each command proposed, run as printed on the state it was proposed in: it goes on, or (unless
        `must_go`) is refused by name, changing nothing. `last`: nothing runs after it in the round, so a
        proposal an earlier round ran from the same state, that passed proposing nothing, is not run again."""
        for line in found:
            before = self.b.full()
            key = (line, repr(sorted(before.items())))
            if last and key in self.proposed:
                self.cmds.append(self.proposed[key])
                continue
            p = self.b.runner.shell(line)
            self.cmds.append(p)
            faults = check_says_why(p) + self.check_advice(p)
            after = self.b.full()
            got = {t: after.get(t) for t in data}
            trial = "--validate-only" in line.split()
            if trial and p.status in (0, status) and after == before:
                pass   # a trial proposed: nothing changed
            elif not trial and p.status in (0, status) and got == data:
                pass
            elif not must_go and p.status != 0 and named_refusal(p) and after == before:
                pass
            else:
                how = differences(before, after) if trial else differences(data, got)
                faults.append("the proposed `%s` %s (status %s; %s): %s"
                              % (line, "did not go on" if must_go else
                                 "a trial that changed the target or exited otherwise than the restart" if trial
                                 else "neither went on nor was refused by name leaving the target unchanged",
                                 p.status, how or "the target as it should be", p.says()))
            self.faults += faults
            more = proposals(p)
            if not faults and not more:
                self.proposed[key] = p
            if depth < 1:
                self.follow(more, status, data, depth + 1)

    def stop(self, args):
        """The run of `args` stopped as the round says; true when it stopped where it should."""
        how, log = self.spec["stop"], os.path.join(self.b.folder, "commits.log")
        k = kill_point(self.spec["base"])
        if how == "kill":
            # the same run killed at the same commit leaves the same target: kept after its first kill
            key = (self.spec["file"], tuple(args))
            if key in self.killed:
                n, r = self.killed[key]
                self.b.restore(n)
                self.cmds.append(r)
                return True
            r = self.run(args, {"APLKILL_AFTER": str(k)})
            if r.status != -signal.SIGKILL:
                self.faults.append("the run was not killed at commit %d (status %s): %s" % (k, r.status, r.says()))
                return False
            self.b.keep(len(self.killed))
            self.killed[key] = (len(self.killed), r)
            return True
        if how == "fail":
            r = self.run(args, {"APLFAIL_AT": str(k)})
            if r.status in (0, -signal.SIGKILL, "hang"):
                self.faults.append("the run whose commit %d failed: status %s: %s" % (k, r.status, r.says()))
            return r.status not in (0, -signal.SIGKILL, "hang")
        # the signal once the first rows are committed; a run that ended before it reached it (a busy
        # machine) is tried again from a fresh target
        sig = signal.Signals[how]
        for _ in range(3):
            if os.path.exists(log):
                os.unlink(log)
            self.b.reset()
            r = self.run(args, {"APLKILL_LOG": log}, (sig, log, 2))
            if r.status != 0:
                break
        if r.status == 0:
            self.faults.append("the run ended before the %s sent once commit 2 was made reached it" % how)
        elif not proposals(r):
            self.faults.append("the run stopped by %s (status %s) proposes no command to go on with "
                               "(\"with: ...\"): %s" % (how, r.status, r.says()))
        return r.status != 0

    def play(self):
        s, b = self.spec, self.b
        file, alias = s["file"], b.aliases[0]
        status, data = self.reference(file, s["base"])
        b.reset()
        if not self.stop(["apply", file, alias] + s["base"] + b.creator()):
            return
        # what the stopped run proposes first, in the state it proposed it in
        proposed = proposals(self.cmds[-1])
        self.follow(proposed, status, data, must_go=True)
        restart = s["restart"]
        if restart is None:
            if proposed:
                return
            restart = s["base"]   # nothing proposed (a fault already): the restart a user would write
        creator = b.creator() if s["creator"] is None else [b.names(a) for a in s["creator"]]
        again = restart + ([] if s["plain"] else ["--restart"])
        before = b.full()
        args = ["apply", file, b.aliases[s["alias"]]] + again + creator
        at = len(self.cmds)
        r = self.run(args)
        self.check(r, args, before, status, data)
        found = []
        for c in self.cmds[at:]:
            found += [p for p in proposals(c) if p not in found]
        self.follow(found, status, data, must_go=s["expect"] == "stops", last=True)

    def line(self):
        head = "%s %s %s" % (self.b.label, self.option, self.spec["what"])
        cmds = "; ".join(c.brief() for c in self.cmds)
        if self.faults:
            return "FAIL %s: %s [%s]" % (head, " | ".join(self.faults), cmds)
        return "PASS %s [%s]" % (head, cmds)


# ---- main --------------------------------------------------------------------------------------------------------

LOCK = threading.Lock()
TALLY = {"pass": 0, "fail": 0}


def say(ok, text):
    with LOCK:
        TALLY["pass" if ok else "fail"] += 1
        print(text, flush=True)


def rounds_of(options, label):
    out = []
    for opt in options:
        for spec in ROUNDS.get(opt, []):
            if spec["backends"] is None or label in spec["backends"]:
                out.append((opt, spec))
    for spec in ALIAS_ROUNDS:
        if spec["backends"] is None or label in spec["backends"]:
            out.append(("alias", spec))
    return out


def play_backend(backend, work, options):
    try:
        prepare(backend, work)
    except (RuntimeError, OSError, subprocess.TimeoutExpired) as e:
        say(False, "FAIL %s fixtures: %s" % (backend.label, e))
        return
    shared = {"refs": {}, "killed": {}, "proposed": {}}
    try:
        for opt, spec in rounds_of(options, backend.label):
            if opt == "--exit" and not os.path.exists(CREXIT):
                say(False, "FAIL %s --exit %s: no exit library %s" % (backend.label, spec["what"], CREXIT))
                continue
            r = Round(backend, opt, spec, shared)
            try:
                r.play()
            except (RuntimeError, OSError, subprocess.TimeoutExpired, sqlite3.Error) as e:
                r.faults.append("setup: %s" % e)
            say(not r.faults, r.line())
    finally:
        try:
            backend.cleanup()
        except (RuntimeError, subprocess.TimeoutExpired) as e:
            print("note: %s cleanup: %s" % (backend.label, e), flush=True)


def main():
    sys.stdout.reconfigure(errors="backslashreplace")   # names of bytes that are no UTF-8 in a line
    entries, _, error = vymhelp.help_entries(VYM, ["apply"])
    if error:
        print("FAIL vym apply --help: %s" % error)
        return 1
    options = [n for n in entries if n.startswith("--") and n not in NOT_VARIED]
    for n in options:
        if n not in ROUNDS:
            say(False, "FAIL %s: no variation for %s" % (n, n))
    work = tempfile.mkdtemp(prefix="restartcheck-")
    try:
        os.makedirs(os.path.join(work, "home"))
        try:
            make_extracts(work)
        except (RuntimeError, OSError) as e:
            print("FAIL fixtures: %s" % e)
            return 1
        backends = [Lite(os.path.join(work, "sqlite"))]
        pg = os.environ.get("VYM_PG", "")
        # The ThreadSanitizer tree looks for races, not for the products' ways:
        # SQLite's rounds alone (VYM_RESTART_SAMPLE=1).
        if os.environ.get("VYM_RESTART_SAMPLE") == "1":
            print("PostgreSQL rounds skipped: a sample (VYM_RESTART_SAMPLE=1)", flush=True)
        elif pg and shutil.which("psql"):
            backends.append(Pg(os.path.join(work, "pg"), pg))
        else:
            print("PostgreSQL rounds skipped: %s" % ("no psql" if pg else "VYM_PG is not set"), flush=True)
        threads = [threading.Thread(target=play_backend, args=(b, work, options)) for b in backends]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if TALLY["fail"]:
        print("restart rounds: %d passed, %d FAILED" % (TALLY["pass"], TALLY["fail"]))
        return 1
    print("restart rounds: %d passed" % TALLY["pass"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
