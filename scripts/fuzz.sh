#!/usr/bin/env bash
# Fuzzes the topology file reader with libFuzzer for a given time (seconds, default 1800).
# Seeds: the bundled examples and the test fixtures. Findings land in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-1800}"
scripts/install-deps.sh build core cli clang fuzz
CXX=clang++-14 cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARAN_FUZZ=ON \
  -DTESSARAN_GUI=OFF -DTESSARAN_TESTS=OFF -DTESSARAN_BENCH=OFF
cmake --build build/fuzz -j"$(nproc)" --target topology_reader_fuzz
mkdir -p build/fuzz/corpus build/fuzz/artifacts
cp examples/*.txt tests/fixtures/*.txt build/fuzz/corpus/
workers=$(( $(nproc) > 4 ? 3 : 1 ))
build/fuzz/fuzz/topology_reader_fuzz -fork="$workers" -max_total_time="$seconds" -max_len=65536 \
  -timeout=10 -artifact_prefix=build/fuzz/artifacts/ build/fuzz/corpus
