#!/usr/bin/env bash
# The stage budgets of scripts/test.sh (scripts/budget.sh) against what
# README.md's "Test budget" and its fuzz stage state, and the fuzz stage
# held to its seconds for the fuzz targets fuzz/CMakeLists.txt declares, on
# every number of cores from 2 up, and for half as many targets again.
# Usage: budget_check.sh SOURCE_ROOT
set -uo pipefail
root="$1"
. "$root/scripts/budget.sh"
faults=0
fail() {
    echo "FAIL: $*"
    faults=$((faults + 1))
}

# A number the README states, its thousands separators dropped.
readme_number() {
    tr '\n' ' ' <"$root/README.md" | sed -E 's/ +/ /g' | grep -oE "$1" | head -1 | grep -oE '[0-9][0-9,]*' |
        head -1 | tr -d ,
}
tests_2cores="$(readme_number "stage's budget is [0-9,]+ s on 2 cores")"
fuzz_stage="$(readme_number "the fuzz stage's [0-9,]+ s")"
[[ -n "$tests_2cores" ]] || fail "README.md states no \"stage's budget is N s on 2 cores\""
[[ -n "$fuzz_stage" ]] || fail "README.md states no \"the fuzz stage's N s\""

unset VYM_TEST_BUDGET VYM_FUZZ_SECONDS
if [[ -n "$tests_2cores" ]]; then
    for case in "2 $tests_2cores" "1 $((tests_2cores * 2))" "4 $((tests_2cores / 2))" "16 $((tests_2cores / 2))"; do
        set -- $case
        got="$(test_budget "$1")"
        [[ "$got" == "$2" ]] || fail "test_budget on $1 cores is $got s, not $2 s"
    done
fi
got="$(VYM_TEST_BUDGET=77 test_budget 2)"
[[ "$got" == 77 ]] || fail "VYM_TEST_BUDGET=77 gives a budget of $got s"

targets="$(grep -c '^vym_fuzz_target(' "$root/fuzz/CMakeLists.txt")"
((targets > 0)) || fail "fuzz/CMakeLists.txt declares no fuzz target"
if [[ -n "$fuzz_stage" ]]; then
    for count in "$targets" $((targets + targets / 2)); do
        for cores in 2 3 4 6 8 12 16 32; do
            secs="$(fuzz_seconds "$count" "$cores")"
            rounds=$(((count + cores - 1) / cores))
            if (((secs + VYM_FUZZ_START_SECONDS) * rounds > fuzz_stage)); then
                fail "$count fuzz targets on $cores cores: $rounds rounds of $secs s and $VYM_FUZZ_START_SECONDS s to start," \
                     "over the stage's $fuzz_stage s"
            fi
            if ((secs < VYM_FUZZ_MIN_SECONDS || secs > VYM_FUZZ_MAX_SECONDS)); then
                fail "$count fuzz targets on $cores cores: $secs s each, outside $VYM_FUZZ_MIN_SECONDS to $VYM_FUZZ_MAX_SECONDS s"
            fi
        done
    done
    echo "budget: $targets fuzz targets, $(fuzz_seconds "$targets" 2) s each on 2 cores"
fi
got="$(VYM_FUZZ_SECONDS=3 fuzz_seconds "$targets" 2)"
[[ "$got" == 3 ]] || fail "VYM_FUZZ_SECONDS=3 gives $got s a target"

((faults == 0)) && echo "budget: all as they should be"
exit $((faults > 0))
