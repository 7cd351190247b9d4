#!/usr/bin/env bash
# A run until a precision target is met, through a real Slurm cluster on this
# machine: plan --precision plans the first wave, submit.sh --until-precise
# sends it with a collect job after it, and each collect job that finds the
# target not met extends the plan and submits the next wave. The chain must
# take more than one wave, end by itself, and leave the folder of
# experiment --trials T --jobs 3 for the T it ended at (run-info.txt, which
# records the waves, and waves.txt aside; the rows of an earlier wave name
# the plan they ran under).
#
#   until-precise-test.sh TESSARAN_CLI SOURCE_DIR
#
# Exits 77 (skipped) with the reason when the machine cannot run a cluster.
set -euo pipefail
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$2
. "$src/tests/cluster/local-slurm.sh"
if why=$(slurm_missing); then
  echo "skipped: $why"
  exit 77
fi

tmp=$(mktemp -d -t tessaran-waves.XXXXXX)
finish() {
  local rc=$?
  slurm_stop "$tmp/cluster"
  if [ $rc -ne 0 ]; then
    echo "--- failed (exit $rc); the jobs' and the cluster's logs:"
    tail -n 30 "$tmp"/logs/* "$tmp"/cluster/log/* 2>/dev/null || true
  fi
  rm -rf "$tmp"
  exit $rc
}
trap finish EXIT
fail() { echo "FAILED: $*"; exit 1; }
export TESSARAN_CLI=$cli

cpus=$(nproc)
[ "$cpus" -gt 4 ] && cpus=4
slurm_start "$tmp/cluster" "$cpus" || fail "the cluster did not come up"
echo "cluster up: $(sinfo -h -o '%N %T %c CPUs')"
mkdir -p "$tmp/logs"

"$cli" plan --dir "$tmp/waves" --simulations 1 --precision 20% --min-trials 2 \
  --max-trials 5 >"$tmp/plan.log" 2>&1 || fail "plan --precision: $(tail -n 5 "$tmp/plan.log")"
out=$("$src/scripts/slurm/submit.sh" --until-precise "$tmp/waves" --throttle 4 \
  --output="$tmp/logs/%x-%j-%a.out")
echo "$out"
grep -q '^tasks 1-14: job [0-9]* (array 1-14, task = index + 0, at most 4 at once)$' <<<"$out" ||
  fail "the first wave is not the plan's 14 tasks"
grep -q '^collect of wave 1: job [0-9]* ' <<<"$out" || fail "no collect job after the first wave"

# The chain ends by itself: no job of it is left.
for _ in $(seq 1 1500); do
  [ -z "$(squeue -h 2>/dev/null)" ] && break
  sleep 0.2
done
[ -z "$(squeue -h)" ] || fail "the waves did not end within 300 s"
last=$(ls -t "$tmp"/logs/tessaran-collect-* | head -n 1)
grep -q '^the waves end: precision target ' "$last" || fail "the last collect job did not end the waves: $(tail -n 5 "$last")"
waves=$(ls "$tmp"/logs/tessaran-collect-* | wc -l)
[ "$waves" -ge 2 ] || fail "the run took one wave: the test needs a target that asks for more"
trials=$(sed -n 's/^trials: \([0-9]*\)$/\1/p' "$tmp/waves/run-info.txt")
grep -q "^  $waves trials [0-9]*-$trials plan " "$tmp/waves/waves.txt" ||
  fail "waves.txt does not end with wave $waves at $trials trials"
sed -n 's/^the waves end: //p' "$last"
echo "$waves waves, $trials trials"

"$cli" experiment --jobs 3 --dir "$tmp/local" --simulations 1 --trials "$trials" \
  >"$tmp/local.log" 2>&1 || fail "experiment --trials $trials: $(tail -n 5 "$tmp/local.log")"
for d in waves local; do
  sed -i 's/^run [0-9a-f]*$/run -/' "$tmp/$d"/tasks/*.txt
done
diff -r -x run-info.txt -x waves.txt "$tmp/local" "$tmp/waves" ||
  fail "the folder of the waves differs from experiment --trials $trials"
echo "waves through Slurm until precise: the bytes of experiment --trials $trials --jobs 3"
