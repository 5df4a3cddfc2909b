"""The arguments and options of every command of vym and ixbuild, read from their help.

Shared by the checkers that find what each command reads (inputcheck.py) or
writes (outputcheck.py) in the help itself, so that a new input or output is
tried as soon as it is added.
"""
import re
import subprocess

ENTRY = re.compile(r"^  (\S.*?)(?:\s{2,}(\S.*))?$")


def parse_help(text):
    """([entry], [subcommand]) of a command's help text, in its order: each entry a dict of name, kind
    (the type word as shown: "CHOICE:{a,b}", "" for a flag), words (the words before the
    description: "REQUIRED", "Needs: --x" ...), positional and desc."""
    entries, subs, section = [], [], None
    for line in text.splitlines():
        if line.endswith(":") and not line.startswith(" "):
            section = line[:-1]
            continue
        if section == "Subcommands":
            m = re.match(r"^  (\S+)", line)
            if m:
                subs.append(m.group(1))
            continue
        if section not in ("Positionals", "Options"):
            continue
        if line.startswith("    ") and entries:   # a description on a line of its own
            entries[-1]["desc"] = (entries[-1]["desc"] + " " + line.strip()).strip()
            continue
        m = ENTRY.match(line)
        if not m:
            continue
        words = m.group(1).split()
        kind = words[1] if len(words) > 1 and not words[1].startswith(("Excludes", "Needs", "REQUIRED")) else ""
        entries.append(dict(name=words[0].split(",")[-1], kind=kind, words=words,
                            positional=section == "Positionals", desc=m.group(2) or ""))
    return entries, subs


def help_text(program, path):
    """(exit status, text) of `program PATH... --help`."""
    try:
        p = subprocess.run([program] + list(path) + ["--help"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=60)
        return p.returncode, p.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return 124, ""


def help_entries(program, path):
    """({name: (type, description)} of a command's arguments and options, [subcommands], error or None)."""
    status, text = help_text(program, path)
    if status != 0:
        return {}, [], "--help exits %d" % status
    entries, subs = parse_help(text)
    return {e["name"]: (e["kind"], e["desc"]) for e in entries}, subs, None


def finish(faults, passed):
    """The exit status of a checker that found `faults`, said; `passed` said when none."""
    if faults:
        print("%d faults" % len(faults))
        return 1
    print(passed)
    return 0


def walk(programs, prog, path=()):
    """([(command path, entry name, type, description)] of every entry of every command, [errors]).

    `programs` maps a program's name ("vym", "ixbuild") to its file."""
    entries, subs, error = help_entries(programs[prog], path)
    found = [((prog,) + tuple(path), n, t, d) for n, (t, d) in entries.items()]
    errors = ["%s %s %s" % (prog, " ".join(path), error)] if error else []
    for s in subs:
        more, errs = walk(programs, prog, tuple(path) + (s,))
        found += more
        errors += errs
    return found, errors
