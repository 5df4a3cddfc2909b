#!/usr/bin/env bash
# Sets the machine up, builds a release tree in build/ and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
build/bin/vym demo
