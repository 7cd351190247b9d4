#!/usr/bin/env bash
# Installs what is missing, builds everything (any compiler warning fails) and
# runs every test. Then builds the command line with clang-14 and checks that
# it writes the same bytes as the build above (scripts/compare-compilers.sh).
# Last, builds the core, the command line, the window and their tests once
# more with AddressSanitizer and UndefinedBehaviorSanitizer and runs those
# tests (the window's on the offscreen platform) and a short experiment under
# them: any write past an array, leak or undefined behaviour fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/ci -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARAN_WERROR=ON
cmake --build build/ci -j"$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/ci --output-on-failure -j"$jobs"

# The same bytes from the second compiler.
scripts/compare-compilers.sh build/ci/tessaran-cli

# The sanitizer build (the asan preset, at -O1 to keep it quick), the window
# included: its tests run offscreen like the others.
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTESSARAN_SANITIZE=ON -DTESSARAN_GUI=ON \
  -DTESSARAN_BENCH=OFF "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g"
cmake --build build/asan -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A test too slow for this build can carry the ctest label sanitizer-slow: it
# then runs in the build above only.
ctest --test-dir build/asan --output-on-failure -j"$jobs" -LE sanitizer-slow
experiment=$(mktemp -d)
trap 'rm -rf "$experiment"' EXIT
build/asan/tessaran-cli experiment --trials 1 --simulations 1 --dir "$experiment"
