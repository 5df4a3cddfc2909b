#!/usr/bin/env bash
# Sets the machine up for the benchmarks and builds them, with vym and the
# component libraries they measure, in a release tree in build-bench/ (no
# tests). Benchmarks named as arguments are run after the build, each with
# its own defaults (see bench/README.md):
#   scripts/bench.sh                       build only
#   scripts/bench.sh bench_osio bench_aps  build, then run these two
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVYM_BENCH=ON
cmake --build build-bench -j "$(nproc)"
for name in "$@"; do
    if [[ ! -x "build-bench/bin/$name" ]]; then
        echo "bench: no benchmark $name; built: $(cd build-bench/bin && ls bench_* | tr '\n' ' ')" >&2
        exit 2
    fi
    echo "---- $name"
    "build-bench/bin/$name"
done
