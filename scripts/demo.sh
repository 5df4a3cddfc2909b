#!/usr/bin/env bash
# Sets the machine up, builds the host program vym and the component libraries
# in a release tree in build/ (no tests, no benchmarks) and runs the main job,
# `vym demo`, in the home ./vym-home.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVYM_BENCH=OFF
cmake --build build -j "$(nproc)"
build/bin/vym demo
