#!/usr/bin/env bash
# Fuzzes the readers with libFuzzer, every target at once for a given time, one process (one core)
# each:
#   topology_reader_fuzz  the form's reader of topology text
#   topology_file_fuzz    a user's topology file as bytes on disk, then the network check
#   study_reader_fuzz     a study file (TOML) to a validated study
#   plan_reader_fuzz      a results folder's plan.txt
# Usage: scripts/fuzz.sh [SECONDS] [TARGET ...]   (default 1800 seconds, every target)
# Seeds: the bundled networks and studies, the test fixtures, a few rewritings of them (other line
# ends, a byte-order mark) and the plans of a small experiment and study. Corpora grow in
# build/fuzz/corpus/TARGET, findings land in build/fuzz/artifacts/TARGET, and each run's output in
# build/fuzz/TARGET.log (its last lines give the executions and the coverage).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-1800}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(topology_reader_fuzz topology_file_fuzz study_reader_fuzz plan_reader_fuzz)

scripts/install-deps.sh build core cli clang fuzz
CXX=clang++-14 cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARAN_FUZZ=ON \
  -DTESSARAN_GUI=OFF -DTESSARAN_TESTS=OFF -DTESSARAN_BENCH=OFF >/dev/null
cmake --build build/fuzz -j"$(( $(nproc) > 5 ? 5 : $(nproc) ))" --target "${targets[@]}" tessaran-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seeds="$work/seeds"
mkdir -p "$seeds/topology" "$seeds/study" "$seeds/plan"
cp examples/*.txt tests/fixtures/*.txt "$seeds/topology/"
for f in examples/*.txt; do
  name=$(basename "$f" .txt)
  tr -d '\r' <"$f" >"$seeds/topology/$name-lf.txt"
  sed 's/\r$/\r\r/' "$f" >"$seeds/topology/$name-crcrlf.txt"
  { printf '\xef\xbb\xbf'; cat "$f"; } >"$seeds/topology/$name-bom.txt"
done
cp studies/*.toml "$seeds/study/"
# The plans of a small experiment and of the bundled sweep, written by the program itself.
build/fuzz/tessaran-cli plan --dir "$work/run" --trials 2 --simulations 1 >/dev/null
cp "$work/run/plan.txt" "$seeds/plan/experiment-plan.txt"
build/fuzz/tessaran-cli plan --study studies/on-probability.toml --dir "$work/study" --trials 1 \
  --simulations 1 >/dev/null
find "$work/study" -name plan.txt | while read -r p; do
  cp "$p" "$seeds/plan/study-$(basename "$(dirname "$p")")-plan.txt"
done

fuzz() {
  local target=$1 seed corpus artifacts
  case "$target" in
    topology_*) seed="$seeds/topology" ;;
    study_*) seed="$seeds/study" ;;
    plan_*) seed="$seeds/plan" ;;
  esac
  corpus="build/fuzz/corpus/$target"
  artifacts="build/fuzz/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  local rc=0
  (cd build/fuzz && "fuzz/$target" -max_total_time="$seconds" -max_len=262144 -timeout=10 \
     -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="../../$artifacts/" \
     "../../$corpus" "$seed") >"build/fuzz/$target.log" 2>&1 || rc=$?
  rm -f build/fuzz/tessaran-fuzz-topology-*.txt  # the file target's scratch files
  return "$rc"
}

declare -A pids
for target in "${targets[@]}"; do
  case "$target" in
    topology_reader_fuzz | topology_file_fuzz | study_reader_fuzz | plan_reader_fuzz) ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
  esac
  echo "fuzzing $target for $seconds s (log: build/fuzz/$target.log)"
  fuzz "$target" &
  pids[$target]=$!
done
status=0
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    echo "$target: no finding"
  else
    echo "$target found a fault: see build/fuzz/$target.log and build/fuzz/artifacts/$target" >&2
    status=1
  fi
  grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' \
    "build/fuzz/$target.log" || true
done
exit "$status"
