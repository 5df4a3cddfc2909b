#!/usr/bin/env bash
# Installs the Debian 12 packages a task needs, and only those still missing.
#   scripts/setup.sh          what building vym and running `vym demo` and the
#                             README's examples need
#   scripts/setup.sh --test   that and what the tests and fuzz targets need
#   scripts/setup.sh --bench  that and what the benchmarks need
# The options combine. apt-get runs only when a package is missing, through
# sudo when not run as root; without root and without sudo the script names
# the packages to install and fails. VYM_SKIP_APT=1 skips the package step.
set -euo pipefail

usage() {
    echo "usage: scripts/setup.sh [--test] [--bench]" >&2
    exit 2
}

# The compiler, the build tools and the libraries of vym and its components,
# the SQLite ODBC driver the demo connects through, and the sqlite3 command
# line the README's examples use.
packages=(
    build-essential cmake pkg-config
    zlib1g-dev unixodbc-dev libsqliteodbc libsqlite3-dev libcli11-dev libinih-dev
    sqlite3
)

for arg in "$@"; do
    case "$arg" in
        --test)
            packages+=(
                # GoogleTest, and the checkers of tests/tools
                libgtest-dev libgmock-dev python3
                # the PostgreSQL server of the test run and its ODBC driver
                postgresql odbc-postgresql
                # the fuzz targets: clang (14 on Debian 12) and its libFuzzer
                # runtime, which clang only recommends
                clang libclang-rt-14-dev
                # the benchmarks, which a plain test tree builds too
                libbenchmark-dev pigz
                # a compiler cache shared by the test trees, Ninja, which
                # scripts/test.sh builds them with where it is installed, and
                # LLVM's linker, which links the test trees' programs
                ccache ninja-build lld
            )
            ;;
        --bench)
            # Google Benchmark, the baselines (gzip and dd come with the
            # system) and GNU time for the peak memory figures
            packages+=(libbenchmark-dev pigz time)
            ;;
        *)
            usage
            ;;
    esac
done

if [[ "${VYM_SKIP_APT:-0}" == 1 ]]; then
    echo "setup: package step skipped (VYM_SKIP_APT=1)"
    exit 0
fi

# The packages not installed yet, each once.
missing=()
for pkg in $(printf '%s\n' "${packages[@]}" | sort -u); do
    status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
    if [[ "$status" != "install ok installed" ]]; then
        missing+=("$pkg")
    fi
done

if [[ "${#missing[@]}" -eq 0 ]]; then
    echo "setup: every package is installed"
    exit 0
fi

sudo=()
if [[ "$(id -u)" -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
        echo "setup: these packages are missing, and neither root nor sudo can install them here:" >&2
        echo "  apt-get install ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi

echo "setup: installing ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
