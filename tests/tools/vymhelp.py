"""The arguments and options of every command of vym and ixbuild, read from their help.

Shared by the checkers that find what each command reads (inputcheck.py) or
writes (outputcheck.py) in the help itself, so that a new input or output is
tried as soon as it is added.
"""
import re
import subprocess

ENTRY = re.compile(r"^  (\S.*?)(?:\s{2,}(\S.*))?$")


def help_entries(program, path):
    """({name: (type, description)} of a command's arguments and options, [subcommands], error or None)."""
    try:
        p = subprocess.run([program] + list(path) + ["--help"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=60)
        status, text = p.returncode, p.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired:
        status, text = 124, ""
    if status != 0:
        return {}, [], "--help exits %d" % status
    entries, subs, section, last = {}, [], None, None
    for line in text.splitlines():
        if line.endswith(":") and not line.startswith(" "):
            section, last = line[:-1], None
            continue
        if section == "Subcommands":
            m = re.match(r"^  (\S+)", line)
            if m:
                subs.append(m.group(1))
            continue
        if section not in ("Positionals", "Options"):
            continue
        if line.startswith("    ") and last:   # a description on a line of its own
            entries[last] = (entries[last][0], (entries[last][1] + " " + line.strip()).strip())
            continue
        m = ENTRY.match(line)
        if not m:
            continue
        words = m.group(1).split()
        name = words[0].split(",")[-1]
        kind = words[1] if len(words) > 1 and not words[1].startswith(("Excludes", "Needs", "REQUIRED")) else ""
        entries[name] = (kind, m.group(2) or "")
        last = name
    return entries, subs, None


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
