#!/usr/bin/env bash
# Sets the machine up, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ (clang) and runs every test against a throwaway PostgreSQL
# cluster, then builds with ThreadSanitizer in build-tsan/ what the tests
# labelled `threads` run (target vym_threads: the tests whose processes start
# threads) and runs them, then builds the libFuzzer targets in build-asan/
# (target vym_fuzz, on the compile of the product the tests used) and runs
# each for a bounded time (VYM_FUZZ_SECONDS, by default the stage's 180 s
# shared out over the rounds the cores run them in, 5 to 60 s each: see
# scripts/budget.sh). Tests run in
# parallel, one per core; a test that fails once fails its stage, under load
# or not.
# Compilations go through ccache where it is installed, with the source root
# as the base folder, so that a fresh clone reuses what earlier builds made.
# Prints the time of each stage as it ends and a summary at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

ncpu="$(nproc)"
# The stages' budgets: test_budget, fuzz_seconds.
. scripts/budget.sh

# Ninja where installed (it schedules a build better than make); ccache
# with paths taken relative to the source root and no build folder in the
# hash, so that another clone's trees hit the cache.
generator=()
if command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
# The test programs' precompiled header is cached too: ccache needs to be
# told that no __DATE__ or __TIME__ and no definition given only to the
# header changes what it compiles to (pch_defines, time_macros), and that a
# freshly cloned header is not one being written (include_file_*time).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# Every compilation that uses a precompiled header hashes the header (90 to
# 120 MB): ccache's inode cache keeps that hash by the file's inode, size and
# times, so that only the first compilation after the header is made pays for
# it (a warm build took half the time).
export CCACHE_INODECACHE="${CCACHE_INODECACHE:-1}"
# Depend mode: ccache takes a compilation's headers from the compiler's own
# dependency file instead of running the preprocessor first, which a cold
# cache paid for on every source (a twentieth of the build).
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
status=0
summary=()
run_start=$SECONDS

# Runs a stage in a subshell with errexit in force, prints its time and
# records it; its status is left in stage_rc, and a failed stage fails the run.
# Call it as a plain command, never in a condition: there bash would ignore
# errexit inside the stage too.
stage_rc=0
stage() {
    local name="$1" start=$SECONDS
    shift
    echo "---- $name"
    set +e
    ( set -e; "$@" )
    stage_rc=$?
    set -e
    local took=$((SECONDS - start)) result=ok
    if [[ "$stage_rc" -ne 0 ]]; then
        result="FAILED (exit $stage_rc)"
        status=1
        echo "stage: $name $took s FAILED"
    else
        echo "stage: $name $took s"
    fi
    summary+=("$(printf '  %-12s %6d s  %s' "$name" "$took" "$result")")
}

# A stage that does not run, and why.
skip_stage() {
    echo "stage: $1 skipped ($2)"
    summary+=("$(printf '  %-12s %8s  %s' "$1" "-" "skipped: $2")")
}

print_summary() {
    echo "---- summary"
    if [[ "${#summary[@]}" -gt 0 ]]; then
        printf '%s\n' "${summary[@]}"
    fi
    printf '  %-12s %6d s  on %s cores\n' total $((SECONDS - run_start)) "$ncpu"
    if command -v ccache >/dev/null; then
        echo "  ccache: $(ccache --print-stats 2>/dev/null | awk -F'\t' '$1 ~ /^(direct_cache_hit|preprocessed_cache_hit|cache_miss)$/ {printf "%s %s  ", $1, $2}')"
    fi
    # The names of failed tests, last: a long log is often read from its end.
    local dir
    for dir in build-asan build-tsan; do
        if [[ -s "$dir/Testing/Temporary/LastTestsFailed.log" ]]; then
            echo "  tests in $dir that failed:"
            sed 's/^/    /' "$dir/Testing/Temporary/LastTestsFailed.log"
        fi
    done
}

# ---- throwaway PostgreSQL cluster -------------------------------------------
# PostgreSQL refuses to run as root: as root, initdb and pg_ctl run as the
# postgres user in a folder that user owns.
pg_dir="$(mktemp -d /tmp/vym-pg.XXXXXX)"

# The server programs of the newest PostgreSQL installed (the client's
# pg_config may name another release than the server's).
find_pg_bin() {
    local dir found=""
    for dir in $(printf '%s\n' /usr/lib/postgresql/*/bin | sort -V); do
        if [[ -x "$dir/initdb" && -x "$dir/pg_ctl" ]]; then
            found="$dir"
        fi
    done
    if [[ -z "$found" ]]; then
        echo "test: no PostgreSQL server programs (initdb and pg_ctl in /usr/lib/postgresql/*/bin);" \
             "install Debian's postgresql package (scripts/setup.sh --test does)" >&2
        return 1
    fi
    echo "$found"
}

as_pg() {
    if [[ "$(id -u)" -eq 0 ]]; then
        (cd "$pg_dir" && runuser -u postgres -- "$@")
    else
        "$@"
    fi
}

start_pg() {
    if [[ "$(id -u)" -eq 0 ]]; then
        chown postgres:postgres "$pg_dir"
    fi
    as_pg "$pg_bin/initdb" -D "$pg_dir/data" -U postgres -A trust --no-sync >"$pg_dir/initdb.log"
    if ! as_pg "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w \
            -o "-k $pg_dir -p $pg_port -c listen_addresses=127.0.0.1" start; then
        cat "$pg_dir/server.log" >&2 || true
        return 1
    fi
}

finish() {
    if [[ -n "${pg_bin:-}" && -f "$pg_dir/data/postmaster.pid" ]]; then
        as_pg "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop >/dev/null || true
    fi
    rm -rf "$pg_dir"
    print_summary
}
trap finish EXIT

# ---- stages -----------------------------------------------------------------
# clang: its AddressSanitizer tree also holds the fuzz targets (VYM_FUZZ is
# on by default there), so that the product is compiled once for both; they
# are built after the tests (fuzz_build). A tree configured before with
# another compiler is configured anew (CMake keeps a tree's compiler).
asan_build() {
    if [[ -f build-asan/CMakeCache.txt ]] &&
           ! grep -Eq '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang\+\+(-[0-9]+)?$' build-asan/CMakeCache.txt; then
        echo "test: build-asan/ was configured with another compiler; configuring it anew with clang"
        rm -rf build-asan/CMakeCache.txt build-asan/CMakeFiles
    fi
    CC=clang CXX=clang++ cmake "${generator[@]}" -S . -B build-asan -DVYM_SANITIZE=address -DVYM_FUZZ=ON
    cmake --build build-asan -j "$ncpu"
}

# Runs ctest in the current build folder with all tests in parallel, the
# command given first (setarch, say) in front of it and the ctest arguments
# after "--". Any failure fails the stage: a test that fails only under the
# load of the parallel run has found a race or a test fault, not bad luck.
# The slowest tests are listed after the run.
run_ctest() {
    local pre=()
    while [[ "$1" != "--" ]]; do pre+=("$1"); shift; done
    shift
    rm -f Testing/Temporary/LastTestsFailed.log
    # ctest starts the longest tests first when it knows their times: a new
    # tree takes them from tests/support/testcosts.txt, a copy of CTest's
    # record of a run (Testing/Temporary/CTestCostData.txt; copy it back to
    # refresh). Groups it does not name start after them, largest first.
    if [[ ! -f Testing/Temporary/CTestCostData.txt && -f ../tests/support/testcosts.txt ]]; then
        mkdir -p Testing/Temporary
        cp ../tests/support/testcosts.txt Testing/Temporary/CTestCostData.txt
    fi
    local rc=0
    "${pre[@]}" ctest --output-on-failure -j "$ncpu" "$@" || rc=$?
    slowest_tests
    return "$rc"
}

# The ten slowest tests of the last run, from CTest's record of it (the
# last filter reads all its input: a pipe closed early would fail the stage
# under pipefail).
slowest_tests() {
    local log=Testing/Temporary/LastTest.log
    [[ -f "$log" ]] || return 0
    echo "test: the slowest tests"
    awk '/^[0-9]+\/[0-9]+ Testing: / {name=$3} /^"[^"]*" end time:/ {next}
         /^Test time = / {printf "%10.2f s  %s\n", $4, name}' "$log" | sort -rn | awk 'NR <= 10'
}

asan_tests() {
    local start=$SECONDS budget rc=0
    budget="$(test_budget "$ncpu")"
    cd build-asan
    # Component libraries with thread-local data are loaded and unloaded at
    # run time. LeakSanitizer's walk of such dynamic thread-local blocks read
    # a stale range at exit and crashed its tracer ("Tracer caught signal 11")
    # after the test had passed; without the interception the blocks are
    # plain heap memory reached from the thread, and are still checked.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"
    run_ctest -- || rc=$?
    # Over the budget fails the stage even when every test passed: the tests
    # have grown past what CI can run in its time (see "Test budget" in
    # README.md); the slowest are listed above.
    local took=$((SECONDS - start))
    if ((took > budget)); then
        echo "test: the AddressSanitizer tests took $took s, over their budget of $budget s on $ncpu cores" \
             "($VYM_ASAN_TESTS_BUDGET_2CORES s on 2 cores; VYM_TEST_BUDGET sets another)" >&2
        return 1
    fi
    echo "test: the AddressSanitizer tests took $took s of their budget of $budget s on $ncpu cores"
    return "$rc"
}

tsan_build() {
    cmake "${generator[@]}" -S . -B build-tsan -DVYM_SANITIZE=thread
    cmake --build build-tsan -j "$ncpu" --target vym_threads
}

tsan_tests() {
    # ThreadSanitizer needs a predictable address layout on kernels with many
    # random mmap bits; run without address randomisation where that is allowed.
    local no_aslr=()
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        no_aslr=(setarch "$(uname -m)" -R)
    fi
    cd build-tsan
    # No test found is a failure: the label lost would pass in silence.
    run_ctest "${no_aslr[@]}" -- -L '^threads$' --no-tests=error
}

# The fuzz targets, in the AddressSanitizer tree: what they add to the
# product built for the tests (their mains and the modules some carry).
fuzz_build() {
    cmake --build build-asan -j "$ncpu" --target vym_fuzz
}

# One fuzz target for VYM_FUZZ_SECONDS on a copy of its seed corpus (the
# checked-in seeds stay as they are); a crash, leak, timeout or running out
# of memory leaves its input in build-asan/artifacts/ and fails the target.
fuzz_one() {
    local prog="$1" work="$2" name
    name="$(basename "$prog")"
    local seeds="fuzz/corpus/${name#fuzz_}"
    mkdir -p "$work/$name/corpus" "$work/$name/home" build-asan/artifacts
    if [[ -d "$seeds" ]]; then
        cp -R "$seeds/." "$work/$name/corpus/"
    fi
    local rc=0
    # -timeout: a single input running this long is a hang, not slow work.
    VYM_HOME="$work/$name/home" TZ=UTC "$prog" \
        -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=60 \
        -artifact_prefix="$PWD/build-asan/artifacts/$name-" \
        "$work/$name/corpus" >"$work/$name.log" 2>&1 || rc=$?
    echo "$rc" >"$work/$name.rc"
}

# Every build-asan/bin/fuzz_* program, as many at a time as there are cores.
fuzz_run() {
    local progs=(build-asan/bin/fuzz_*) prog name rc failed=0
    if [[ ! -x "${progs[0]}" ]]; then
        echo "fuzz: no build-asan/bin/fuzz_* programs" >&2
        return 1
    fi
    # Not local: the stage's subshell removes it on its way out.
    work="$(mktemp -d /tmp/vym-fuzz.XXXXXX)"
    trap 'rm -rf "$work"' EXIT
    # The stage's 180 s shared out over the rounds (scripts/budget.sh)
    # unless VYM_FUZZ_SECONDS says otherwise.
    fuzz_seconds="$(fuzz_seconds "${#progs[@]}" "$ncpu")"
    echo "fuzz: ${#progs[@]} targets, $fuzz_seconds s each, $ncpu at a time"
    for prog in "${progs[@]}"; do
        while [[ "$(jobs -rp | wc -l)" -ge "$ncpu" ]]; do
            wait -n || true
        done
        fuzz_one "$prog" "$work" &
    done
    wait
    for prog in "${progs[@]}"; do
        name="$(basename "$prog")"
        rc="$(cat "$work/$name.rc" 2>/dev/null || echo missing)"
        if [[ "$rc" == 0 ]]; then
            echo "fuzz: $name ok: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$name.log" | tail -1)"
        else
            echo "fuzz: $name FAILED (exit $rc); the end of its output:" >&2
            tail -n 60 "$work/$name.log" >&2 || true
            failed=1
        fi
    done
    return "$failed"
}

# ---- the run ------------------------------------------------------------------
stage setup scripts/setup.sh --test
[[ "$stage_rc" -eq 0 ]] || exit 1

pg_bin="$(find_pg_bin)"
# A free loopback port.
pg_port=55432
while (exec 3<>"/dev/tcp/127.0.0.1/$pg_port") 2>/dev/null; do
    pg_port=$((pg_port + 1))
done
stage postgres start_pg
[[ "$stage_rc" -eq 0 ]] || exit 1
export VYM_PG="Driver=PostgreSQL Unicode;Servername=$pg_dir;Port=$pg_port;Database=postgres;UID=postgres"
echo "test: PostgreSQL of $pg_bin on port $pg_port, socket in $pg_dir"

stage asan-build asan_build
asan_rc="$stage_rc"
if [[ "$asan_rc" -eq 0 ]]; then
    stage asan-tests asan_tests
else
    skip_stage asan-tests "the build failed"
fi

stage tsan-build tsan_build
if [[ "$stage_rc" -eq 0 ]]; then
    stage tsan-tests tsan_tests
else
    skip_stage tsan-tests "the build failed"
fi

if [[ "$asan_rc" -eq 0 ]]; then
    stage fuzz-build fuzz_build
    if [[ "$stage_rc" -eq 0 ]]; then
        stage fuzz fuzz_run
    else
        skip_stage fuzz "the build failed"
    fi
else
    skip_stage fuzz-build "the AddressSanitizer build failed"
    skip_stage fuzz "the AddressSanitizer build failed"
fi

if [[ "$status" -ne 0 ]]; then
    echo "test: FAILED" >&2
else
    echo "test: all passed"
fi
exit "$status"
