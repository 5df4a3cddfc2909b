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
#   test carries the same SKIP_RETURN_CODE);
# - its output (standard output and error together) does not match the
#   --pass regular expression, or matches the --fail one (POSIX extended
#   expressions, searched anywhere in the output, as CTest searches);
# - a sanitizer reported anything in its output, or in the log of any
#   process it started (the runner points every sanitizer's log_path into a
#   folder of its own, so the report of a `vym` whose output a test keeps to
#   itself, or pipes away, is seen too); under AddressSanitizer an abort is
#   such a report;
# - a process of the test started a thread (VYM_THREAD_LOG: see
#   common/kqtthrd.h) and the test is not labelled `threads` (--threads):
#   ThreadSanitizer runs only the labelled tests.
# The output is passed through as it comes, so a test that times out still
# shows how far it got.
set -uo pipefail

usage() {
    echo "usage: vymrun.sh NAME [--status N] [--skip N] [--pass RE] [--fail RE] [--threads] -- COMMAND [ARG...]" >&2
    exit 2
}

[[ $# -ge 1 ]] || usage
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
        --status) [[ $# -ge 2 ]] || usage; want="$2"; shift 2 ;;
        --skip) [[ $# -ge 2 ]] || usage; skip="$2"; shift 2 ;;
        --pass) [[ $# -ge 2 ]] || usage; pass="$2"; has_pass=1; shift 2 ;;
        --fail) [[ $# -ge 2 ]] || usage; fail="$2"; has_fail=1; shift 2 ;;
        --threads) threads=1; shift ;;
        *) usage ;;
    esac
done
[[ $# -ge 2 && "$1" == "--" ]] || usage
shift

# The sanitizer logs and thread records of this test's processes. Processes
# of the test that run as another user (the shared folder tests) write here
# too: the folders are sticky and open to all, like /tmp.
work="$(mktemp -d "${TMPDIR:-/tmp}/vymrun.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -m 1777 "$work/san" "$work/threads"
chmod 0711 "$work"
chmod 1777 "$work/san" "$work/threads"
for var in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS; do
    export "$var=${!var:+${!var}:}log_path=$work/san/log"
done
# An abort (an uncaught exception's, an assertion's) becomes a report too,
# however the test looks at the status of the process that aborted.
export ASAN_OPTIONS="$ASAN_OPTIONS:handle_abort=1"
export VYM_THREAD_LOG="$work/threads"

"$@" 2>&1 | tee "$work/out"
rc="${PIPESTATUS[0]}"
# From here on, the output is looked at byte by byte.
export LC_ALL=C

failed=()

# A sanitizer's report, in the output or in a log (a log's first lines are
# shown, whatever it holds).
report='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|WARNING: ThreadSanitizer|ERROR: ThreadSanitizer|SUMMARY: UndefinedBehaviorSanitizer'
if grep -Eaq "$report" "$work/out"; then
    failed+=("a sanitizer report in the output")
fi
for log in "$work"/san/log*; do
    [[ -e "$log" ]] || continue
    echo "vymrun: sanitizer log ${log##*/} (pid ${log##*.}):"
    head -c 65536 "$log"
    if grep -Eaq "$report" "$log"; then
        failed+=("a sanitizer report in the log of process ${log##*.}")
    fi
done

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

# The output as one string (NUL bytes dropped, trailing newlines kept).
if [[ "$skipped" -eq 0 && ( "$has_pass" -eq 1 || "$has_fail" -eq 1 ) ]]; then
    IFS= read -r -d '' out < <(tr -d '\0' <"$work/out")
    if [[ "$has_pass" -eq 1 ]] && ! [[ $out =~ $pass ]]; then
        failed+=("the output does not match: $pass")
    fi
    if [[ "$has_fail" -eq 1 ]] && [[ $out =~ $fail ]]; then
        failed+=("the output matches what it must not: $fail")
    fi
fi

if [[ "$threads" -eq 0 ]]; then
    starters=()
    for rec in "$work"/threads/*; do
        [[ -e "$rec" ]] || continue
        starters+=("$(head -c 64 "$rec" | tr -d '\n') (pid ${rec##*/})")
    done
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
