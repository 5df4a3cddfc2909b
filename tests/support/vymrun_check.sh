#!/usr/bin/env bash
# vymrun_check.sh CTEST PROBES - runs the test runner's probes
# (tests/support/CMakeLists.txt) with ctest and checks that each is judged
# as it must be: passed, or failed for the reason given here. Prints one
# line a probe and, when all are right, "runner probes: all as they should
# be". The probes' own output stays in PROBES/out.txt: it holds sanitizer
# reports, which would fail this test itself.
set -uo pipefail
ctest="$1"
dir="$2"
rm -rf "$dir/Testing"
"$ctest" --test-dir "$dir" --output-on-failure -j 4 >"$dir/out.txt" 2>&1
rc=$?
bad=0

# NAME VERDICT [REASON]: VERDICT is Passed, Failed or Skipped; a failure's
# reason is a part of the runner's "vymrun: NAME FAILED: ..." line, or of
# its refusal of its arguments ("vymrun.sh: ...").
expect() {
    local name="$1" verdict="$2" reason="${3:-}" line
    line="$(grep -F " $name " "$dir/out.txt" | grep -E 'Test +#[0-9]+:' | head -1)"
    if [[ -z "$line" ]]; then
        echo "probe $name: not run"
        bad=1
    elif [[ "$verdict" == Passed && "$line" != *" Passed "* ]]; then
        echo "probe $name: not passed: $line"
        bad=1
    elif [[ "$verdict" == Failed && "$line" != *"***Failed"* ]]; then
        echo "probe $name: not failed: $line"
        bad=1
    elif [[ "$verdict" == Skipped && "$line" != *"***Skipped"* ]]; then
        echo "probe $name: not skipped: $line"
        bad=1
    elif [[ "$reason" == "vymrun.sh: "* ]] && ! grep -Fq -- "$reason" "$dir/out.txt"; then
        echo "probe $name: refused, but not for its reason: $reason"
        bad=1
    elif [[ -n "$reason" && "$reason" != "vymrun.sh: "* ]] && ! grep -Fq -- "vymrun: $name FAILED: $reason" "$dir/out.txt"; then
        echo "probe $name: failed, but not for its reason: $reason"
        bad=1
    else
        echo "probe $name: $verdict${reason:+ ($reason)}"
    fi
}

expect vymrun_probe:ProbeOk Passed
expect vymrun_probe:ProbeThread Failed "its processes started threads (vymrun_probe"
expect vymrun_probe:ProbeForkThread Failed "its processes started threads (vymrun_probe"
expect vymrun_probe:ProbeExit Failed "exit status 1, expected 0"
expect vymrun_probe:ProbeReport Failed "a sanitizer report in the log of process"
expect script:ok Passed
expect script:exit1 Failed "exit status 1, expected 0"
expect script:status Failed "exit status 0, expected 2"
expect script:unmatched Failed "the output does not match: expected line"
expect script:forbidden Failed "the output matches what it must not: FAIL"
expect script:badregex Failed "--fail is no regular expression: ("
expect script:skipone Failed "vymrun.sh: --skip 1: expected 3 to 255"
expect script:skipped Skipped
expect script:lingering Failed "processes it started still ran 10 s after it ended: killed"
expect script:report Failed "a sanitizer report in the log of process"
expect script:thread Failed "its processes started threads (vymrun_probe"
expect script:labelled Passed

if [[ "$rc" -eq 0 ]]; then
    echo "ctest passed the probes' run as a whole"
    bad=1
fi
if [[ "$bad" -ne 0 ]]; then
    echo "the probes' run is in $dir/out.txt"
    exit 1
fi
echo "runner probes: all as they should be"
