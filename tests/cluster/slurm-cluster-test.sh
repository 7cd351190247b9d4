#!/usr/bin/env bash
# A small experiment (set A, 2 trials, 1 simulation a topology) through a real
# Slurm cluster on this machine: planned, submitted with scripts/slurm/submit.sh
# as a job array and a collect job, and compared byte for byte with
# experiment --jobs 3 of the same options. Then one array task is cancelled
# while it runs: collect names it with the command that reruns it, that
# command runs it, and the folder reaches the same bytes. Last, a small
# parameter study (two points) planned with plan --study in the layout of a
# large study and submitted the same way, as three arrays of at most three
# tasks that take model errors as ended well, with the jobs' logs in their
# default folder beside it, gives the bytes of study --jobs 3.
#
# The tessaran-cli under test is the one every job runs: another one placed
# first on PATH must never run.
#
#   slurm-cluster-test.sh TESSARAN_CLI SOURCE_DIR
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

tmp=$(mktemp -d -t tessaran-slurm.XXXXXX)
finish() {
  local rc=$?
  slurm_stop "$tmp/cluster"
  if [ $rc -ne 0 ]; then
    echo "--- failed (exit $rc); the cluster's logs:"
    tail -n 20 "$tmp"/cluster/log/* "$tmp"/logs/* 2>/dev/null || true
  fi
  rm -rf "$tmp"
  exit $rc
}
trap finish EXIT
fail() { echo "FAILED: $*"; exit 1; }

# Another tessaran-cli first on PATH, as an older install would be.
mkdir -p "$tmp/path"
printf '#!/bin/sh\ntouch "%s/other-cli-ran"\nexit 3\n' "$tmp" >"$tmp/path/tessaran-cli"
chmod +x "$tmp/path/tessaran-cli"
export PATH="$tmp/path:$PATH"
export TESSARAN_CLI=$cli

# A throttle of 0 would be no limit at all to Slurm: refused before anything
# is submitted.
set +e
"$src/scripts/slurm/submit.sh" "$tmp" --throttle 0 >/dev/null 2>"$tmp/throttle.err"
rc=$?
set -e
[ $rc -eq 2 ] && grep -q "from 1 up" "$tmp/throttle.err" || fail "--throttle 0 was not refused ($rc)"

cpus=$(nproc)
[ "$cpus" -gt 4 ] && cpus=4
slurm_start "$tmp/cluster" "$cpus" || fail "the cluster did not come up"
echo "cluster up: $(sinfo -h -o '%N %T %c CPUs')"
mkdir -p "$tmp/logs"
opts=(--trials 2 --simulations 1)

"$cli" experiment --jobs 3 --dir "$tmp/local" "${opts[@]}" >"$tmp/local.log" 2>&1 ||
  fail "experiment --jobs 3: $(tail -n 5 "$tmp/local.log")"

# 1. The whole plan as an array.
"$cli" plan --dir "$tmp/array" "${opts[@]}" >/dev/null
out=$("$src/scripts/slurm/submit.sh" "$tmp/array" --throttle 3 \
  --output="$tmp/logs/%x-%A_%a.out" --comment=tessaran-test)
echo "$out"
array=$(sed -n 's/^tasks: job \([0-9]*\) (array 1-14, at most 3 at once)$/\1/p' <<<"$out")
collect=$(sed -n 's/^collect: job \([0-9]*\) .*/\1/p' <<<"$out")
[ -n "$array" ] && [ -n "$collect" ] || fail "submit.sh did not print both job ids"
scontrol -o show job "$array" | grep -q "Comment=tessaran-test" || fail "the options did not pass"
scontrol -o show job "$collect" | grep -q "Dependency=afterok:${array}_\*" ||
  scontrol -o show job "$collect" | grep -q "Dependency=afterok:$array" ||
  fail "collect does not wait for the array"
slurm_wait_jobs "$array,$collect" 240 || fail "the jobs did not end"
[ "$(slurm_states "$array" | sort -u)" = "JobState=COMPLETED" ] || fail "a task did not complete"
[ "$(slurm_states "$collect")" = "JobState=COMPLETED" ] || fail "collect did not complete"
diff -r "$tmp/local" "$tmp/array" || fail "the array's folder differs from experiment --jobs 3"
echo "array of 14 tasks + collect: the same bytes as experiment --jobs 3"

# 2. Task 5 cancelled while it runs (it waits in its job until cancelled).
cat > "$tmp/cli-wrapper" <<WRAP
#!/bin/sh
if [ "\$1" = run-task ] && [ "\${SLURM_ARRAY_TASK_ID:-}" = 5 ]; then
  touch "$tmp/task5-running"
  exec sleep 600
fi
exec "$cli" "\$@"
WRAP
chmod +x "$tmp/cli-wrapper"
"$cli" plan --dir "$tmp/cancel" "${opts[@]}" >/dev/null
out=$(TESSARAN_CLI="$tmp/cli-wrapper" "$src/scripts/slurm/submit.sh" "$tmp/cancel" \
  --output="$tmp/logs/%x-%A_%a.out")
array=$(sed -n 's/^tasks: job \([0-9]*\) .*/\1/p' <<<"$out")
collect=$(sed -n 's/^collect: job \([0-9]*\) .*/\1/p' <<<"$out")
for _ in $(seq 1 600); do [ -e "$tmp/task5-running" ] && break; sleep 0.2; done
[ -e "$tmp/task5-running" ] || fail "task 5 did not start"
[ "$(slurm_states "${array}_5")" = "JobState=RUNNING" ] || fail "task 5 is not running"
scancel "${array}_5"
slurm_wait_jobs "$array" 120 || fail "the array did not end"
# collect never runs: its dependency can no longer be met.
slurm_wait_jobs "$collect" 30 || scancel "$collect"
slurm_states "$collect" | grep -qv COMPLETED || fail "collect ran after a cancelled task"
set +e
"$cli" collect --dir "$tmp/cancel" >"$tmp/collect.out" 2>"$tmp/collect.err"
rc=$?
set -e
[ $rc -eq 1 ] || fail "collect with a task missing ended with $rc"
rerun="tessaran-cli run-task --dir $tmp/cancel --task 5"
grep -qF "task 5 (Alg4 trial 1): $rerun" "$tmp/collect.err" ||
  fail "collect does not name task 5: $(cat "$tmp/collect.err")"
cat "$tmp/collect.err"
"$cli" run-task --dir "$tmp/cancel" --task 5 >/dev/null 2>&1 || fail "the rerun of task 5 failed"
"$cli" collect --dir "$tmp/cancel" >/dev/null 2>&1 || fail "collect after the rerun failed"
diff -r "$tmp/local" "$tmp/cancel" || fail "after the rerun the folder differs"
echo "cancelled task 5: named by collect, rerun alone, the same bytes as experiment --jobs 3"

# 3. A study of two points: plan --study, the array and collect against study --jobs 3,
# in the layout of a large study (its points and trials in folders of two; the
# limits lowered for the planning processes only: the plan records its layout)
# and submitted as several arrays that take model errors as ended well.
large=TESSARAN_LAYOUT_LIMITS=1,1,2
cat > "$tmp/study.toml" <<TOML
base = "$src/examples/base-a.txt"
trials = 2
simulations = 1
variants = [2, 5]
[model]
MaxNumOfNonGWNodes = 22
[sweep]
OnToOnProbability = [0.2, 0.5]
TOML
env "$large" "$cli" study "$tmp/study.toml" --jobs 3 --dir "$tmp/study-local" >"$tmp/study-local.log" 2>&1 ||
  fail "study --jobs 3: $(tail -n 5 "$tmp/study-local.log")"
env "$large" "$cli" plan --study "$tmp/study.toml" --dir "$tmp/study-array" >/dev/null
[ -e "$tmp/study-array/points/0001-0002/point-2/trials/0001-0002/_TOPOLOGY_Tr2_Topo1.txt" ] ||
  fail "the study was not planned in the large layout"
# The jobs' command lines, as the program under test gets them.
cat > "$tmp/cli-args" <<WRAP
#!/bin/sh
echo "\$*" >>"$tmp/study-args.txt"
exec "$cli" "\$@"
WRAP
chmod +x "$tmp/cli-args"
out=$(cd "$tmp" && TESSARAN_CLI="$tmp/cli-args" "$src/scripts/slurm/submit.sh" study-array \
  --array-max 3 --allow-model-errors)
echo "$out"
arrays=$(sed -n 's/^tasks [0-9]*-[0-9]*: job \([0-9]*\) (array 1-[0-9]*)$/\1/p' <<<"$out" | paste -sd,)
collect=$(sed -n 's/^collect: job \([0-9]*\) .*/\1/p' <<<"$out")
[ "$(grep -c '^tasks ' <<<"$out")" = 3 ] && grep -q '^tasks 7-8: job [0-9]* (array 1-2)$' <<<"$out" ||
  fail "the study's 8 tasks were not split into arrays of 3, 3 and 2"
[ -n "$arrays" ] && [ -n "$collect" ] || fail "submit.sh did not print the job ids of the study"

slurm_wait_jobs "$arrays,$collect" 240 || fail "the study's jobs did not end"
for a in ${arrays//,/ }; do
  [ "$(slurm_states "$a" | sort -u)" = "JobState=COMPLETED" ] || fail "a study task did not complete"
done
ls "$tmp/study-array-slurm/"tessaran-collect-*.out >/dev/null 2>&1 ||
  fail "the jobs' logs are not in the folder beside the results"
[ "$(slurm_states "$collect")" = "JobState=COMPLETED" ] || fail "the study's collect did not complete"
# Every task and collect were given --allow-model-errors (the check itself
# runs once, from submit.sh).
[ "$(grep -c -- ' --allow-model-errors$' "$tmp/study-args.txt")" = 9 ] ||
  fail "--allow-model-errors did not reach every job: $(cat "$tmp/study-args.txt")"
[ -s "$tmp/study-array/results.csv" ] && [ -s "$tmp/study-array/points/0001-0002/point-2/results.csv" ] ||
  fail "the study's collect wrote no results"
diff -r "$tmp/study-local" "$tmp/study-array" || fail "the study's array differs from study --jobs 3"
echo "study of 2 points in the large layout, 8 tasks in arrays of 3, 3 and 2 + collect: the same bytes as study --jobs 3"
[ ! -e "$tmp/other-cli-ran" ] || fail "the tessaran-cli on PATH ran instead of $cli"
