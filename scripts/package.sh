#!/usr/bin/env bash
# Builds the Debian package of Tessaran: the three programs, the example
# networks and the README, installed under /usr. Writes build/package/tessaran_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build core cli window package
cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DTESSARAN_TESTS=OFF -DTESSARAN_BENCH=OFF
cmake --build build/package -j"$(nproc)"
cd build/package
cpack -G DEB
