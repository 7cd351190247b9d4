#!/usr/bin/env bash
# Installs what is missing, builds the command line, and runs the main job: the
# full experiment of parameter set A on the bundled example network.
#
#   scripts/run-example.sh [DIR]    # results in DIR (default: results), taken
#                                   # from the folder the command is typed in
# TESSARAN_JOBS=N limits the build to N parallel jobs (default: every core).
set -euo pipefail
dir=${1:-results}
[[ $dir == /* ]] || dir=$PWD/$dir
cd "$(dirname "$0")/.."
scripts/install-deps.sh build core cli plots
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release \
  -DTESSARAN_GUI=OFF -DTESSARAN_TESTS=OFF -DTESSARAN_BENCH=OFF
cmake --build build/release -j"${TESSARAN_JOBS:-$(nproc)}" --target tessaran-cli
./build/release/tessaran-cli experiment --dir "$dir"
