#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine.
# Set VYM_SKIP_APT=1 to skip the package step when everything is installed.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    zlib1g-dev unixodbc-dev libsqliteodbc odbc-postgresql postgresql libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libinih-dev python3
    # the fuzz targets: clang (14 on Debian 12) and its libFuzzer runtime,
    # which clang only recommends
    clang libclang-rt-14-dev
    # the benchmarks' baselines (gzip and dd come with the system)
    pigz
)

if [[ "${VYM_SKIP_APT:-0}" == 1 ]]; then
    echo "setup: package step skipped (VYM_SKIP_APT=1)"
    exit 0
fi

sudo=()
if [[ "$(id -u)" -ne 0 ]]; then
    sudo=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y "${packages[@]}"
