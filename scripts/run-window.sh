#!/usr/bin/env bash
# Installs what is missing, builds the window and opens it.
#
#   scripts/run-window.sh [--parameter-set B] [WINDOW OPTIONS...]
#
# The window options go to the program as they are (tessaran --help lists
# them), e.g. --open examples/small-a.txt or --screenshot window.png; relative
# paths are taken from the folder the command is typed in. --parameter-set B
# opens tessaran-b, the window of parameter set B. The build is the one of
# scripts/run-example.sh (build/release), with the window added.
set -euo pipefail
program=tessaran
if [ "${1:-}" = --parameter-set ]; then
  case ${2:-} in
    A) program=tessaran ;;
    B) program=tessaran-b ;;
    *) echo "run-window: --parameter-set takes A or B" >&2; exit 2 ;;
  esac
  shift 2
fi
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh build core cli window
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release \
  -DTESSARAN_GUI=ON -DTESSARAN_TESTS=OFF -DTESSARAN_BENCH=OFF >/dev/null
cmake --build build/release -j"${TESSARAN_JOBS:-$(nproc)}" --target "$program"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run-window: no display to open the window on (DISPLAY is not set)." >&2
  echo "  On a machine without a screen: xvfb-run -a scripts/run-window.sh --screenshot window.png" >&2
  exit 1
fi
cd "$here"
exec "$root/build/release/src/gui/$program" "$@"
