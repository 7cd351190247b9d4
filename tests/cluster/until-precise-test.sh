#!/usr/bin/env bash
# A run until a precision target is met, through a real Slurm cluster on this
# machine: plan --precision plans the first wave, submit.sh --until-precise
# sends it with a collect job after it, and each collect job that finds the
# target not met extends the plan and submits the next wave. The chain must
# take more than one wave, end by itself, and leave the folder of the
# one-process experiment --precision (run-info.txt, which records the waves,
# and waves.txt aside; the rows of an earlier wave name the plan they ran
# under). Then a study with a [precision] table, whose points stop each on
# its own, against the one-process study.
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

# A folder that holds no plan is refused before anything is made beside it.
mkdir "$tmp/none"
if "$src/scripts/slurm/submit.sh" --until-precise "$tmp/none" --array-max 5 >"$tmp/none.log" 2>&1; then
  fail "a folder without a plan was submitted"
fi
grep -q 'holds no plan' "$tmp/none.log" || fail "the refusal does not say why: $(cat "$tmp/none.log")"
[ ! -e "$tmp/none-slurm" ] || fail "a refused submit made none-slurm/"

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

"$cli" experiment --jobs 3 --dir "$tmp/local" --simulations 1 --precision 20% --min-trials 2 \
  --max-trials 5 >"$tmp/local.log" 2>&1 || fail "experiment --precision: $(tail -n 5 "$tmp/local.log")"
grep -q "^trials: $trials$" "$tmp/local/run-info.txt" || fail "experiment --precision ended at other trials"
# The rows of a task name the plan it ran under.
unrun() { sed -i 's/^run [0-9a-f]*$/run -/' "$1"/tasks/*.txt; }
unrun "$tmp/waves"
unrun "$tmp/local"
diff -r -x run-info.txt -x waves.txt "$tmp/local" "$tmp/waves" ||
  fail "the folder of the waves differs from experiment --precision"
echo "waves through Slurm until precise: the bytes of experiment --precision ($trials trials)"

# A study: each point stops on its own.
cat > "$tmp/study.toml" <<TOML
base = "$src/examples/base-a.txt"
simulations = 1
variants = [2, 5]
[model]
MaxNumOfNonGWNodes = 22
[sweep]
OnToOnProbability = [0.2, 0.5]
[precision]
target = "20%"
min-trials = 2
max-trials = 6
TOML
"$cli" plan --study "$tmp/study.toml" --dir "$tmp/study" >/dev/null 2>&1 || fail "plan --study"
rm -f "$tmp"/logs/*
"$src/scripts/slurm/submit.sh" --until-precise "$tmp/study" --output="$tmp/logs/%x-%j-%a.out"
for _ in $(seq 1 1500); do
  [ -z "$(squeue -h 2>/dev/null)" ] && break
  sleep 0.2
done
[ -z "$(squeue -h)" ] || fail "the study's waves did not end within 300 s"
last=$(ls -t "$tmp"/logs/tessaran-collect-* | head -n 1)
grep -q '^the waves end: point-1: precision target ' "$last" ||
  fail "the last collect job did not end the study's waves: $(tail -n 5 "$last")"
grep '^point-[0-9]*: precision target ' "$last"
t1=$(sed -n 's/^trials: \([0-9]*\)$/\1/p' "$tmp/study/point-1/run-info.txt")
t2=$(sed -n 's/^trials: \([0-9]*\)$/\1/p' "$tmp/study/point-2/run-info.txt")
[ "$t1" != "$t2" ] || fail "both points ended at $t1 trials: the test needs points that stop apart"
"$cli" study "$tmp/study.toml" --jobs 3 --dir "$tmp/study-local" >"$tmp/study-local.log" 2>&1 ||
  fail "study --jobs 3: $(tail -n 5 "$tmp/study-local.log")"
for p in point-1 point-2; do unrun "$tmp/study/$p"; unrun "$tmp/study-local/$p"; done
# The plans aside: only the planned study has one of its own, and the
# one-process study's points keep the first wave's trials in their blocks.
diff -r -x run-info.txt -x waves.txt -x plan.txt "$tmp/study-local" "$tmp/study" ||
  fail "the study's waves differ from study --jobs 3"
echo "a study's points through Slurm until precise ($t1 and $t2 trials): the bytes of study --jobs 3"
