#!/usr/bin/env bash
# The bookkeeping of large studies in the task mode: plan, a task's start-up
# and collect at 1,000, 10,000 and 100,000 tasks (or the sizes given), with
# simulations so small (two topologies a trial, the fewest that the growth of
# a trial allows, one simulation of a short run, no data traffic) that the
# measure is the plan, the files and the report, not the engine. Prints one table row per size:
#
#   tasks  points  plan s  plan MB  start-up ms (first/middle/last task)  run ms
#   collect s  collect MB  files per folder (the most in one folder, and where)
#
#   bench/large-study-bench.sh TESSARAN_CLI [--sizes 1000,10000,100000]
#                              [--trials T] [--variants N] [--topologies K]
#                              [--jobs J] [--dir WORK]
#
# A point holds N variants x T trials tasks (default 5 x 20 = 100), so the
# sizes grow by points; --trials 1000 --variants 7 --sizes 7000 makes one
# point as large as a point gets. --topologies K grows each trial to K
# topologies (default 2; the base has 6 non-GW nodes, set A adds 4 a step), so
# that a trial has K set files, as a trial of set B has 24. A run of more
# than 200 trials keeps its files in trial folders, a study of more than 500
# points its points in point folders (docs/cluster.md): the last column shows
# that no folder holds more than a few thousand. start-up is the wall time of
# `run-task --task I` on a task that is done (read the plan, check the task's
# files, skip); "run" of one that is not (the same plus its one simulation).
# The tasks between are run by `study --jobs J` on the planned folder. Peak
# memory is the resident high-water mark (/usr/bin/time, else getrusage).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 TESSARAN_CLI [--sizes LIST] [--trials T] [--variants N] [--topologies K] [--jobs J] [--dir WORK]" >&2; exit 2; }
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
sizes=1000,10000,100000
trials=20
nvariants=5
topologies=2
jobs=4
work=""
while [ $# -gt 0 ]; do
  case $1 in
    --sizes) sizes=$2; shift 2 ;;
    --trials) trials=$2; shift 2 ;;
    --variants) nvariants=$2; shift 2 ;;
    --topologies) topologies=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --dir) work=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
here=$(cd "$(dirname "$0")/.." && pwd)
base=$here/examples/base-a.txt
[ -x /usr/bin/time ] || { echo "error: /usr/bin/time is needed (Debian package time: scripts/install-deps.sh bench)" >&2; exit 1; }
if [ -z "$work" ]; then
  work=$(mktemp -d -t tessaran-large-study.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
variants=$(seq 2 $((1 + nvariants)) | paste -sd, -)

# "seconds MB" of a command (its output to $work/last.log).
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >"$work/last.log" 2>&1 || {
    echo "error: $* failed:" >&2; tail -n 5 "$work/last.log" >&2; exit 1; }
  awk '{ printf "%.2f %.1f\n", $1, $2 / 1024 }' "$work/time.txt"
}
# Milliseconds of one run of a command.
millis() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "error: $* failed" >&2; exit 1; }
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
# The folder with the most entries under $1: "count path".
fullest() {
  find "$1" -type d -print0 | while IFS= read -r -d '' d; do
    echo "$(find "$d" -mindepth 1 -maxdepth 1 | wc -l) ${d#"$1"}"
  done | sort -n | tail -n 1
}

printf '%8s %6s %7s %7s %20s %7s %9s %10s  %s\n' tasks points "plan s" "plan MB" \
  "start-up ms f/m/l" "run ms" "collect s" "collect MB" "files in the fullest folder"
for size in ${sizes//,/ }; do
  per=$((trials * nvariants))
  points=$(((size + per - 1) / per))
  dir=$work/study-$size
  rm -rf "$dir"
  {
    echo "base = \"$base\""
    echo "trials = $trials"
    echo "simulations = 1"
    echo "variants = [$variants]"
    echo "[model]"
    echo "MaxNumOfNonGWNodes = $((6 + 4 * (topologies - 1)))"
    echo "SimulationDuration = 30"
    echo "VideoDuration = 8"
    echo "DataTrafficEnabled = false"
    if [ "$points" -gt 1 ]; then
      echo "[sweep]"
      # Data traffic is off: the points differ in name only.
      echo "DataGenerationInterval = [$(seq 10001 $((10000 + points)) | paste -sd, - | sed 's/,/, /g')]"
    fi
  } >"$work/study-$size.toml"
  read -r plan_s plan_mb < <(measure "$cli" plan --study "$work/study-$size.toml" --dir "$dir")
  tasks=$("$cli" run-task --dir "$dir" --check | awk '{ print $1 }')
  first=1
  middle=$(((tasks + 1) / 2))
  last=$tasks
  run_ms=$(millis "$cli" run-task --dir "$dir" --task "$middle")
  "$cli" run-task --dir "$dir" --task "$first" >/dev/null 2>&1
  "$cli" run-task --dir "$dir" --task "$last" >/dev/null 2>&1
  # start-up: the median of three on each done task.
  startup=""
  for t in "$first" "$middle" "$last"; do
    m=$(for _ in 1 2 3; do millis "$cli" run-task --dir "$dir" --task "$t"; done | sort -n | sed -n 2p)
    startup+="${startup:+/}$m"
  done
  # The other tasks, in one process.
  "$cli" study "$work/study-$size.toml" --dir "$dir" --jobs "$jobs" >"$work/study.log" 2>&1 || {
    echo "error: study --jobs $jobs failed:" >&2; tail -n 5 "$work/study.log" >&2; exit 1; }
  read -r collect_s collect_mb < <(measure "$cli" collect --dir "$dir")
  printf '%8s %6s %7s %7s %20s %7s %9s %10s  %s\n' "$tasks" "$points" "$plan_s" "$plan_mb" \
    "$startup" "$run_ms" "$collect_s" "$collect_mb" "$(fullest "$dir")"
  rm -rf "$dir"
done
