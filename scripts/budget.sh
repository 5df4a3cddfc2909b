# The time budgets of scripts/test.sh's stages, sourced by it and by the
# test that holds them to README.md ("Test budget"). Nothing runs here.

# The AddressSanitizer test stage on 2 cores, in seconds.
VYM_ASAN_TESTS_BUDGET_2CORES=2400
# The fuzz stage, in seconds, whatever the cores; each target gets between
# these two numbers of seconds.
VYM_FUZZ_STAGE_SECONDS=180
VYM_FUZZ_MIN_SECONDS=5
VYM_FUZZ_MAX_SECONDS=60
# What a target takes beside its fuzzing: its start, its seed corpus read,
# its leak check at exit (15 rounds of 20 s took 327 s on 2 cores).
VYM_FUZZ_START_SECONDS=2

# The AddressSanitizer test stage's budget on $1 cores: VYM_TEST_BUDGET
# seconds, by default the 2-core budget scaled by 2 / cores, but never below
# half of it (with more cores the longest tests, not the cores, set the time)
# nor above twice it (one core).
test_budget() {
    if [[ -n "${VYM_TEST_BUDGET:-}" ]]; then
        echo "$VYM_TEST_BUDGET"
        return
    fi
    local base=$VYM_ASAN_TESTS_BUDGET_2CORES cores="$1"
    ((cores < 1)) && cores=1
    local b=$((base * 2 / cores))
    ((b < base / 2)) && b=$((base / 2))
    ((b > base * 2)) && b=$((base * 2))
    echo "$b"
}

# The seconds each of $1 fuzz targets runs on $2 cores: VYM_FUZZ_SECONDS,
# by default the stage's seconds shared out over the rounds in which the
# cores run the targets (as many at a time as there are cores), less each
# target's start, so that the stage takes its budget however many targets
# there are; never fewer than VYM_FUZZ_MIN_SECONDS (then the stage goes
# over) nor more than VYM_FUZZ_MAX_SECONDS.
fuzz_seconds() {
    if [[ -n "${VYM_FUZZ_SECONDS:-}" ]]; then
        echo "$VYM_FUZZ_SECONDS"
        return
    fi
    local targets="$1" cores="$2"
    ((targets < 1)) && targets=1
    ((cores < 1)) && cores=1
    local rounds=$(((targets + cores - 1) / cores))
    local s=$((VYM_FUZZ_STAGE_SECONDS / rounds - VYM_FUZZ_START_SECONDS))
    ((s < VYM_FUZZ_MIN_SECONDS)) && s=$VYM_FUZZ_MIN_SECONDS
    ((s > VYM_FUZZ_MAX_SECONDS)) && s=$VYM_FUZZ_MAX_SECONDS
    echo "$s"
}
