#!/usr/bin/env bash
# Builds the Debian package of Tessaran: the three programs, the example
# networks, the study files, the documentation, the man pages and the bash
# completion, installed under /usr. Writes build/package/tessaran_<version>_<arch>.deb.
# TESSARAN_JOBS=N limits the build to N parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build core cli window docs package
cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DTESSARAN_TESTS=OFF -DTESSARAN_BENCH=OFF
cmake --build build/package -j"${TESSARAN_JOBS:-$(nproc)}"
cd build/package
cpack -G DEB
