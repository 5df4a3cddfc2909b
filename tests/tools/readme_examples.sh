#!/usr/bin/env bash
# Runs the shell examples of README.md, in order, as a reader would after
# scripts/demo.sh: in a folder laid out like the source tree (its folders
# linked, build/ the tree of the vym given), where build/bin/vym demo has made
# a fresh home vym-home/.
#
# Every command of a ```sh block runs, except the scripts/ commands that set
# the machine up and build (the test runs on a built tree). A command may span
# lines (a trailing backslash, a here-document). It must exit 0 unless the
# comment at the end of its first line says otherwise:
#   # answers 7003 ...   it fails, and its output names that code
#   # fails ...          it fails
# Any other outcome fails the test, naming the README line.
#
# usage: readme_examples.sh SOURCE_DIR VYM WORK_DIR
set -uo pipefail

if [[ $# -ne 3 ]]; then
    echo "usage: readme_examples.sh SOURCE_DIR VYM WORK_DIR" >&2
    exit 2
fi
src="$(cd "$1" && pwd)"
tree="$(cd "$(dirname "$2")/.." && pwd)"
work="$3"

if [[ ! -x "$tree/bin/vym" ]]; then
    echo "readme: no program $tree/bin/vym" >&2
    exit 2
fi
# CTest counts exit 77 as skipped.
if ! command -v sqlite3 >/dev/null; then
    echo "readme: skipped: the examples use the sqlite3 command line (scripts/setup.sh installs it)"
    exit 77
fi

# A fresh folder in the source tree's image: its folders linked, build/ the
# tree under test, no home yet.
rm -rf "$work"
mkdir -p "$work"
for entry in "$src"/*; do
    name="$(basename "$entry")"
    case "$name" in
        build* | vym-home) ;;
        *) ln -s "$entry" "$work/$name" ;;
    esac
done
ln -s "$tree" "$work/build"
cd "$work" || exit 2

# The reader's environment: nothing of the test run's own.
unset VYM_HOME VYM_LIBDIR VYM_TRACE
export TZ=UTC

echo "readme: build/bin/vym demo"
if ! build/bin/vym demo >demo.log 2>&1; then
    cat demo.log
    echo "readme: FAIL: build/bin/vym demo" >&2
    exit 1
fi

# The examples as one script: each command in a brace group (so that cd and
# export carry over to the next), its output kept, then checked.
awk '
function flush() {
    if (cmd == "")
        return
    want = "ok"
    if (match(first, /#[ \t]+answers[ \t]+[0-9]+/)) {
        want = substr(first, RSTART, RLENGTH)
        sub(/.*answers[ \t]+/, "", want)
    } else if (first ~ /#[ \t]+fails/) {
        want = "fail"
    }
    shown = first
    gsub(/\047/, "\047\\\047\047", shown)
    printf "__begin %d %s \047%s\047\n{ %s\n} >\"$__out\" 2>&1\n__end $?\n", line, want, shown, cmd
    cmd = ""
}
/^[ \t]*```/ {
    if (!inblock && $0 ~ /^[ \t]*```sh[ \t]*$/) {
        inblock = 1
        match($0, /^[ \t]*/)
        indent = RLENGTH
    } else if (inblock && heredoc == "") {
        flush()
        inblock = 0
    }
    if (heredoc == "")
        next
}
!inblock { next }
{
    text = substr($0, indent + 1)
    if (heredoc != "") {
        cmd = cmd "\n" text
        if (text == heredoc) {
            heredoc = ""
            flush()
        }
        next
    }
    if (cmd != "") {
        # the line after a trailing backslash
        cmd = cmd "\n" text
        if (text !~ /\\$/)
            flush()
        next
    }
    if (text ~ /^[ \t]*(#|$)/ || text ~ /^scripts\//)
        next
    cmd = text
    first = text
    line = NR
    if (match(text, /<<-?[ \t]*\047?[A-Za-z_]+\047?/)) {
        heredoc = substr(text, RSTART, RLENGTH)
        gsub(/[<\047 \t-]/, "", heredoc)
        next
    }
    if (text !~ /\\$/)
        flush()
}
END {
    if (inblock)
        printf "echo \"readme: FAIL: a ```sh block is not closed\" >&2; __failed=$((__failed + 1))\n"
}
' "$src/README.md" >examples.sh

cat >run.sh <<'EOF'
set -o pipefail
__out="$PWD/out.txt" __count=0 __failed=0 __marked=0
# Starts a command: its README line, what it should do and its text.
__begin() {
    __line=$1 __want=$2 __text=$3
    __count=$((__count + 1))
    echo "---- README.md:$__line: $__text"
}
# Checks how the command ended against what the README says of it.
__end() {
    local rc=$1 verdict=""
    cat "$__out"
    case "$__want" in
        ok) [[ $rc -eq 0 ]] || verdict="exit $rc" ;;
        fail) [[ $rc -ne 0 ]] || verdict="exit 0, the README says it fails" ;;
        *)
            if [[ $rc -eq 0 ]]; then
                verdict="exit 0, the README says it answers $__want"
            elif ! grep -qw "$__want" "$__out"; then
                verdict="exit $rc without $__want in its output"
            fi
            ;;
    esac
    [[ "$__want" == ok ]] || __marked=$((__marked + 1))
    if [[ -n "$verdict" ]]; then
        echo "readme: FAIL: README.md:$__line: $verdict: $__text" >&2
        __failed=$((__failed + 1))
    fi
}
EOF
cat examples.sh >>run.sh
cat >>run.sh <<'EOF'
echo "readme: $__count commands ($__marked marked to fail), $__failed not as the README says"
[[ $__count -gt 0 && $__failed -eq 0 ]]
EOF

bash run.sh </dev/null
