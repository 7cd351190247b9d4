#!/usr/bin/env bash
# Times `tessaran-cli experiment` of several builds side by side: each round
# runs every build once, in the order given, on the same pinned core, so that a
# change of the machine's load meets them alike. Prints, per parameter set and
# build, the median wall and user times of the rounds, every run's wall time,
# the ratios of each build's medians to the first build's, and the machine's
# load average (1 min) over the runs; whether each build's simulations gave
# the same bytes as the first build's (every file of the results folder but
# the report's, which change with the program's version). With --write the
# table goes into
# docs/timings.md, between its side-by-side markers.
#
#   bench/side-by-side.sh [--sets A,B] [--rounds R] [--core N] [--jobs J] [--trials T]
#                         [--write] NAME=CLI NAME=CLI ...
#
# NAME is what the table calls a build (a commit, say) and CLI its
# tessaran-cli. Defaults: both sets, 3 rounds, core 0, the default mode
# (one core), every trial of the set; --jobs J times `experiment --jobs J`
# instead (the task mode, pinned to J cores from N on); --trials T runs the
# first T trials only (for a quick look: the page takes whole experiments).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
sets=A,B
rounds=3
core=0
jobs=
trials=
write=0
builds=()
while [ $# -gt 0 ]; do
  case $1 in
    --sets) sets=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --trials) trials=$2; shift 2 ;;
    --write) write=1; shift ;;
    *=*) builds+=("$1"); shift ;;
    *) echo "usage: $0 [--sets A,B] [--rounds R] [--core N] [--jobs J] [--trials T] [--write] NAME=CLI ..." >&2
       exit 2 ;;
  esac
done
if [ ${#builds[@]} -lt 1 ]; then
  echo "side-by-side: name at least one build as NAME=CLI" >&2
  exit 2
fi
for b in "${builds[@]}"; do
  [ -x "${b#*=}" ] || { echo "side-by-side: ${b#*=} is not an executable" >&2; exit 2; }
done
command -v /usr/bin/time >/dev/null || { echo "side-by-side: needs /usr/bin/time (package time)" >&2; exit 2; }
cpus=$core
mode="one core"
extra=()
if [ -n "$jobs" ]; then
  cpus=$core-$((core + jobs - 1))
  mode="--jobs $jobs"
  extra=(--jobs "$jobs")
fi
if [ -n "$trials" ]; then
  extra+=(--trials "$trials")
  mode="$mode, $trials trial(s)"
  if [ $write = 1 ]; then
    echo "side-by-side: --write takes whole experiments (no --trials)" >&2
    exit 2
  fi
fi
# The simulations' files are compared; the report (plots, summaries, paired
# tests) and run-info.txt (which names the program) are left out, since they
# change with the program's version while the simulations do not.
report=(-x run-info.txt -x summary.txt -x summary.tex -x paired.csv -x '*.dat' -x '*.gp' -x '*.png'
        -x '*.pdf' -x '*.svg')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

table=$work/table
{
  echo "| Set | Build | Median wall s | Runs (wall s) | Median user s | Wall ÷ ${builds[0]%%=*}'s | User ÷ ${builds[0]%%=*}'s | Load (1 min) | Bytes |"
  echo "|---|---|---|---|---|---|---|---|---|"
} >"$table"
for set in ${sets//,/ }; do
  : >"$work/times"
  for _ in $(seq "$rounds"); do
    for i in "${!builds[@]}"; do
      cli=${builds[$i]#*=}
      rm -rf "$work/run$i"
      load=$(cut -d' ' -f1 /proc/loadavg)
      /usr/bin/time -f "%e %U" -o "$work/t" taskset -c "$cpus" "$cli" --parameter-set "$set" \
        experiment "${extra[@]}" --dir "$work/run$i" >"$work/log" 2>&1 ||
        { echo "side-by-side: ${builds[$i]} failed on set $set:" >&2; tail -n 5 "$work/log" >&2; exit 1; }
      echo "$i $(tail -n 1 "$work/t") $load" >>"$work/times"
    done
    for i in "${!builds[@]}"; do
      [ "$i" = 0 ] && continue
      if diff -rq "${report[@]}" "$work/run0" "$work/run$i" >/dev/null; then
        echo "$i same" >>"$work/bytes"
      else
        echo "$i differ" >>"$work/bytes"
      fi
    done
  done
  median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  first=$(awk '$1 == 0 { print $2 }' "$work/times" | median)
  firstUser=$(awk '$1 == 0 { print $3 }' "$work/times" | median)
  for i in "${!builds[@]}"; do
    wall=$(awk -v i="$i" '$1 == i { print $2 }' "$work/times" | median)
    user=$(awk -v i="$i" '$1 == i { print $3 }' "$work/times" | median)
    runs=$(awk -v i="$i" '$1 == i { printf "%s%.1f", n++ ? ", " : "", $2 }' "$work/times")
    loads=$(awk -v i="$i" '$1 == i { print $4 }' "$work/times" | sort -n | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%s-%s", a, b }')
    ratio=$(awk -v a="$wall" -v b="$first" 'BEGIN { printf "%.2f", a / b }')
    userRatio=$(awk -v a="$user" -v b="$firstUser" 'BEGIN { printf "%.2f", a / b }')
    bytes="-"
    if [ "$i" != 0 ]; then
      grep -q "^$i differ" "$work/bytes" 2>/dev/null && bytes="differ" || bytes="same"
    fi
    echo "| $set | ${builds[$i]%%=*} | $wall | $runs | $user | $ratio | $userRatio | $loads | $bytes |" >>"$table"
  done
  rm -f "$work/bytes"
done
cat "$table"

if [ $write = 1 ]; then
  page=$root/docs/timings.md
  {
    echo "<!-- side-by-side: begin (written by bench/side-by-side.sh) -->"
    echo
    echo "## Builds side by side"
    echo
    echo "\`experiment\` ($mode) of each build, measured by \`bench/side-by-side.sh\` on"
    echo "$(date -u +%Y-%m-%d), $rounds rounds, every build once a round in this order, pinned with"
    echo "\`taskset\`; the machine ran other work meanwhile (the load column), so the ratios say more"
    echo "than the seconds, and the user times (the processor time of the run) more than the wall"
    echo "times. \"Bytes\" compares the files of the simulations"
    echo "(results, simulations and the result file of every topology) with the first build's."
    echo
    cat "$table"
    echo
    echo "<!-- side-by-side: end -->"
  } >"$work/section"
  if grep -q '<!-- side-by-side: begin' "$page"; then
    awk -v f="$work/section" '
      /<!-- side-by-side: begin/ { while ((getline l < f) > 0) print l; skip = 1; next }
      /<!-- side-by-side: end/ { skip = 0; next }
      !skip' "$page" >"$work/page"
  else
    { cat "$page"; echo; cat "$work/section"; } >"$work/page"
  fi
  cp "$work/page" "$page"
  echo "written into docs/timings.md"
fi
