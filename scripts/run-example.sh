#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the full experiment of
# parameter set A on the bundled example network. Results go to ./results
# (or the folder given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTESSARAN_TESTS=OFF
cmake --build build/release -j"$(nproc)" --target tessaran-cli
./build/release/tessaran-cli experiment --dir "${1:-results}"
