#!/usr/bin/env bash
# Sets the machine up, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ and runs every test against a throwaway PostgreSQL cluster, then
# builds the thread-heavy tests (environment, catalog services, file allocation)
# with ThreadSanitizer in build-tsan/ and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs="$(nproc)"

# ---- throwaway PostgreSQL cluster -------------------------------------------
# PostgreSQL refuses to run as root: as root, initdb and pg_ctl run as the
# postgres user in a folder that user owns.
pg_bin=/usr/lib/postgresql/15/bin
pg_dir="$(mktemp -d /tmp/vym-pg.XXXXXX)"
pg_started=0

as_pg() {
    if [[ "$(id -u)" -eq 0 ]]; then
        (cd "$pg_dir" && runuser -u postgres -- "$@")
    else
        "$@"
    fi
}

stop_pg() {
    if [[ "$pg_started" -eq 1 ]]; then
        as_pg "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop >/dev/null || true
    fi
    rm -rf "$pg_dir"
}
trap stop_pg EXIT

# A free loopback port.
pg_port=55432
while (exec 3<>"/dev/tcp/127.0.0.1/$pg_port") 2>/dev/null; do
    pg_port=$((pg_port + 1))
done

if [[ "$(id -u)" -eq 0 ]]; then
    chown postgres:postgres "$pg_dir"
fi
as_pg "$pg_bin/initdb" -D "$pg_dir/data" -U postgres -A trust --no-sync >"$pg_dir/initdb.log"
as_pg "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w \
    -o "-k $pg_dir -p $pg_port -c listen_addresses=127.0.0.1" start
pg_started=1
export VYM_PG="Driver=PostgreSQL Unicode;Servername=$pg_dir;Port=$pg_port;Database=postgres;UID=postgres"
echo "test: PostgreSQL on port $pg_port, socket in $pg_dir"

status=0

# ---- AddressSanitizer and UndefinedBehaviorSanitizer: every test ------------
cmake -S . -B build-asan -DVYM_SANITIZE=address
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure) || status=1

# ---- ThreadSanitizer: the thread-heavy tests ---------------------------------
cmake -S . -B build-tsan -DVYM_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target test_env test_css test_cssint test_dal test_dalint test_osio vym_cli
# ThreadSanitizer needs a predictable address layout on kernels with many
# random mmap bits; run without address randomisation where that is allowed.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    no_aslr=(setarch "$(uname -m)" -R)
fi
(cd build-tsan && "${no_aslr[@]}" ctest --output-on-failure -L "env|css|dal") || status=1

if [[ "$status" -ne 0 ]]; then
    echo "test: FAILED" >&2
else
    echo "test: all passed"
fi
exit "$status"
