#!/usr/bin/env bash
# Measures the times the documentation quotes and writes them, with the
# machine they were measured on, into docs/timings.md.
#
#   scripts/measure-readme-times.sh [--jobs-list "1 2 4 8"] [--with-tests] [--note TEXT]
#
# It times, in a fresh clone of the current commit (so nothing is built yet):
# scripts/run-example.sh (the set-up command and the whole set-A experiment),
# and with --with-tests scripts/run-tests.sh too. Then, with the release
# build that run-example made, the experiments alone: set A in the default
# mode, set A in the task mode for each N of --jobs-list, and set B. --note
# adds a sentence about the machine (e.g. "shared with other work").
# TESSARAN_JOBS=N limits the builds to N parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs_list="1 2 4 8"
with_tests=0
note=""
while [ $# -gt 0 ]; do
  case $1 in
    --jobs-list) jobs_list=$2; shift 2 ;;
    --with-tests) with_tests=1; shift ;;
    --note) note=$2; shift 2 ;;
    *) echo "usage: $0 [--jobs-list \"1 2 4 8\"] [--with-tests] [--note TEXT]" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$root" "$work/clone"
git -C "$work/clone" checkout -q "$(git rev-parse HEAD)"

# Wall seconds of a command, with one decimal.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >"$work/out" 2>&1 || { echo "measure: '$*' failed:" >&2; tail -n 20 "$work/out" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }'
}
human() {  # seconds as "1 min 16 s" or "20.2 s"
  awk -v s="$1" 'BEGIN { if (s >= 60) printf "%d min %d s", s / 60, s % 60 + 0.5; else printf "%.1f s", s }'
}

rows=()
t=$(cd "$work/clone" && seconds scripts/run-example.sh "$work/example")
rows+=("| \`scripts/run-example.sh\` in a fresh clone (build and the whole set-A experiment) | $(human "$t") |")
if [ $with_tests = 1 ]; then
  t=$(cd "$work/clone" && seconds scripts/run-tests.sh)
  rows+=("| \`scripts/run-tests.sh\` in a fresh clone (three builds and every test) | $(human "$t") |")
fi
cli=$work/clone/build/release/tessaran-cli
t=$(seconds "$cli" experiment --dir "$work/a")
rows+=("| \`tessaran-cli experiment\` (set A, default mode, one core) | $(human "$t") |")
for n in $jobs_list; do
  t=$(seconds "$cli" experiment --jobs "$n" --dir "$work/a$n")
  rows+=("| \`tessaran-cli experiment --jobs $n\` (set A, task mode) | $(human "$t") |")
done
t=$(seconds "$cli" --parameter-set B experiment --dir "$work/b")
rows+=("| \`tessaran-cli --parameter-set B experiment\` (set B, default mode, one core) | $(human "$t") |")

# The builds-side-by-side section (bench/side-by-side.sh) is kept as it is.
kept=$(awk '/<!-- side-by-side: begin/ { on = 1 } on { print } /<!-- side-by-side: end/ { on = 0 }' \
  "$root/docs/timings.md" 2>/dev/null || true)
cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
os=$(. /etc/os-release && echo "$PRETTY_NAME")
mem=$(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo)
{
  echo "# Timings"
  echo
  echo "<!-- Written by scripts/measure-readme-times.sh; run it again to measure your machine. -->"
  echo
  echo "Wall times measured by \`scripts/measure-readme-times.sh\` on $(date -u +%Y-%m-%d), commit"
  echo "$(git rev-parse --short HEAD), on this machine: $cpu, $(nproc) cores, $mem of memory,"
  echo "$os, $(g++ --version | head -n 1).${note:+ $note}"
  echo "The packages were installed already, so \`scripts/install-deps.sh\` installed nothing."
  echo
  echo "| What | Wall time |"
  echo "|---|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "The task mode writes the same bytes for every number of jobs; the default mode gives"
  echo "other numbers ([papers.md](papers.md))."
  if [ -n "$kept" ]; then
    echo
    printf '%s\n' "$kept"
  fi
} >"$root/docs/timings.md"
cat "$root/docs/timings.md"
