#!/usr/bin/env bash
# vymrun.sh - runs one test for ctest and judges it on its exit status and
# on its output, never on one alone (CTest's PASS_REGULAR_EXPRESSION ignores
# the status, so no test uses it).
#
#   vymrun.sh NAME [--status N] [--skip N] [--pass RE] [--fail RE] [--threads]
#             -- COMMAND [ARG...]
#
# The test fails when:
# - COMMAND exits with another status than N (0 unless --status says), or
#   ends on a signal; an exit with the --skip status skips the test (the
#   test carries the same SKIP_RETURN_CODE; 1, the runner's own failure, and
#   2, its refusal of its arguments, cannot be one);
# - its output (standard output and error together) does not match the
#   --pass regular expression, or matches the --fail one (POSIX extended
#   expressions, searched anywhere in the output, as CTest searches; NUL
#   bytes are read as \001; an expression that does not compile fails);
# - a sanitizer reported anything in its output, or in the log of any
#   process it started (the runner points every sanitizer's log_path into a
#   folder of its own, so the report of a `vym` whose output a test keeps to
#   itself, or pipes away, is seen too); an abort is such a report;
# - a process of the test started a thread (VYM_THREAD_LOG: see
#   common/kqtthrd.h) and the test is not labelled `threads` (--threads):
#   ThreadSanitizer runs only the labelled tests.
# The output is passed through as it comes, so a test that times out still
# shows how far it got. The runner exits 0 (passed), 1 (failed), 2 (its
# arguments refused) or the --skip status.
set -uo pipefail

usage() {
    echo "usage: vymrun.sh NAME [--status N] [--skip N] [--pass RE] [--fail RE] [--threads] -- COMMAND [ARG...]"
    echo "Runs COMMAND as test NAME and judges it on its exit status and its output together"
    echo "(see the head of tests/support/vymrun.sh)."
}

refuse() {
    echo "vymrun.sh: $1" >&2
    usage >&2
    exit 2
}

if [[ $# -ge 1 && ( "$1" == "--help" || "$1" == "-h" ) ]]; then
    usage
    exit 0
fi
[[ $# -ge 1 ]] || refuse "the test's name is missing"
name="$1"
shift
want=0
skip=""
pass=""
fail=""
has_pass=0
has_fail=0
threads=0
while [[ $# -gt 0 && "$1" != "--" ]]; do
    case "$1" in
        --status|--skip|--pass|--fail) [[ $# -ge 2 ]] || refuse "$1 needs a value" ;;&
        --status) want="$2"; shift 2 ;;
        --skip) skip="$2"; shift 2 ;;
        --pass) pass="$2"; has_pass=1; shift 2 ;;
        --fail) fail="$2"; has_fail=1; shift 2 ;;
        --threads) threads=1; shift ;;
        *) refuse "$1: not an option of the runner" ;;
    esac
done
[[ $# -ge 2 && "$1" == "--" ]] || refuse "-- and the command are missing"
shift
[[ "$want" =~ ^[0-9]{1,3}$ && $((10#$want)) -le 255 ]] || refuse "--status $want: expected 0 to 255"
want=$((10#$want))
if [[ -n "$skip" ]]; then
    [[ "$skip" =~ ^[0-9]{1,3}$ && $((10#$skip)) -ge 3 && $((10#$skip)) -le 255 && $((10#$skip)) -ne "$want" ]] ||
        refuse "--skip $skip: expected 3 to 255, not the expected status (1 and 2 are the runner's own)"
    skip=$((10#$skip))
fi
if [[ "$has_pass" -eq 1 && -z "$pass" ]]; then
    refuse "--pass is empty: it would match any output"
fi

# The sanitizer logs and thread records of this test's processes. Processes
# of the test that run as another user (the shared folder tests) write here
# too: the folders are sticky, and others may make names there but not list
# them. What another user may put there is read without following a link
# and without waiting on a FIFO (a link is never read through, so no file of
# another is shown), and only its first bytes; any entry of the record
# folder, whatever it is, counts as a record (an entry planted at a
# process's name, which keeps it from writing its own, fails the test).
work="$(mktemp -d "${TMPDIR:-/tmp}/vymrun.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/san" "$work/threads"
chmod 0711 "$work"
chmod 1733 "$work/san" "$work/threads"

# The entries of folder $1 whose names match $2 (of any kind, hidden ones
# too), one a line.
entries() {
    local entry
    for entry in "$1"/$2; do
        [[ -e "$entry" || -L "$entry" ]] && printf '%s\n' "$entry"
    done
    return 0
}
shopt -s dotglob

# The first $2 bytes of entry $1, never through a link, never waiting.
first_bytes() {
    dd if="$1" iflag=nofollow,nonblock bs="$2" count=1 status=none 2>/dev/null
}
for var in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS; do
    export "$var=${!var:+${!var}:}log_path=$work/san/log"
done
# An abort (an uncaught exception's, an assertion's) becomes a report too,
# however the test looks at the status of the process that aborted.
export ASAN_OPTIONS="$ASAN_OPTIONS:handle_abort=1"
export TSAN_OPTIONS="$TSAN_OPTIONS:handle_abort=1"
export VYM_THREAD_LOG="$work/threads"

# The command runs in a process group of its own (its first process's id,
# written to group), so that the processes it leaves running can be found:
# a report they make later would be lost with the folder. setsid waits for
# it also where it has to fork (a runner started as a group leader). tee
# writes to a descriptor, so that no command line shows the folder.
exec 3>"$work/out"
setsid --wait sh -c 'echo $$ >"$0/group"; exec "$@"' "$work" "$@" 2>&1 | tee /dev/fd/3
rc="${PIPESTATUS[0]}"
exec 3>&-

# Those left running get 10 s to end; then the test fails and they are
# killed.
group=""
read -r group <"$work/group" 2>/dev/null
left=0
if [[ "$group" =~ ^[0-9]+$ ]]; then
    for ((i = 0; i < 100; i++)); do
        kill -0 -- "-$group" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 -- "-$group" 2>/dev/null; then
        left=1
        kill -KILL -- "-$group" 2>/dev/null
    fi
fi
# From here on, the output is looked at byte by byte.
export LC_ALL=C

failed=()
if [[ "$left" -eq 1 ]]; then
    failed+=("processes it started still ran 10 s after it ended: killed")
fi

# A sanitizer's report, in the output or in a log (a log's first lines are
# shown, whatever it holds).
report='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|WARNING: ThreadSanitizer|ERROR: ThreadSanitizer|SUMMARY: UndefinedBehaviorSanitizer'
if grep -Eaq "$report" "$work/out"; then
    failed+=("a sanitizer report in the output")
fi
while IFS= read -r log; do
    first_bytes "$log" 1048576 >"$work/log" || continue
    echo "vymrun: sanitizer log ${log##*/} (pid ${log##*.}):"
    head -c 65536 "$work/log"
    if grep -Eaq "$report" "$work/log"; then
        failed+=("a sanitizer report in the log of process ${log##*.}")
    fi
done < <(entries "$work/san" 'log.*')

skipped=0
if [[ -n "$skip" && "$rc" == "$skip" ]]; then
    skipped=1
elif [[ "$rc" != "$want" ]]; then
    if [[ "$rc" -gt 128 ]]; then
        failed+=("exit status $rc (signal $((rc - 128))), expected $want")
    else
        failed+=("exit status $rc, expected $want")
    fi
fi

# Judges the output by the --pass or --fail expression ($1 pass or fail,
# $2 the expression): bash's =~ answers 0 (a match), 1 (none) or 2 (the
# expression does not compile).
judge() {
    [[ $out =~ $2 ]]
    case "$1:$?" in
        *:2) failed+=("--$1 is no regular expression: $2") ;;
        pass:1) failed+=("the output does not match: $2") ;;
        fail:0) failed+=("the output matches what it must not: $2") ;;
    esac
}

# The output as one string: NUL bytes read as \001 (a shell string holds
# none), trailing newlines kept.
if [[ "$skipped" -eq 0 && ( "$has_pass" -eq 1 || "$has_fail" -eq 1 ) ]]; then
    out="$(tr '\0' '\001' <"$work/out"; echo .)"
    out="${out%.}"
    if [[ "$has_pass" -eq 1 ]]; then
        judge pass "$pass"
    fi
    if [[ "$has_fail" -eq 1 ]]; then
        judge fail "$fail"
    fi
fi

if [[ "$threads" -eq 0 ]]; then
    starters=()
    while IFS= read -r rec; do
        starters+=("$(first_bytes "$rec" 64 | tr -cd '[:alnum:]_.-') (pid ${rec##*/})")
    done < <(entries "$work/threads" '*')
    if [[ "${#starters[@]}" -gt 0 ]]; then
        failed+=("its processes started threads (${starters[*]}) but it is not labelled threads: name its suite in THREADS of vym_discover_tests, or give vym_test THREADS")
    fi
fi

if [[ "${#failed[@]}" -gt 0 ]]; then
    for why in "${failed[@]}"; do
        echo "vymrun: $name FAILED: $why"
    done
    exit 1
fi
if [[ "$skipped" -eq 1 ]]; then
    exit "$skip"
fi
exit 0
