#!/usr/bin/env bash
# Experiments and a study through a Slurm cluster of three hosts on this
# machine (tests/cluster/local-hosts.sh: each host its own network, UTS and
# mount namespaces, hostname, address, spool and /tmp; the folders shared by
# bind mounts), each compared byte for byte with the same run with --jobs 3:
#
# 1. a study of two points in the layout of a large study (points and trials
#    in folders of their own), as arrays spread over the hosts;
# 2. an experiment whose host node2 is lost while it runs tasks (its slurmd,
#    its job steps and its tasks killed at once): the lost tasks are requeued
#    and run on the other hosts, the killed ones left nothing half-written,
#    and collect runs once;
# 3. an experiment where one host sees bad set files: its tasks fail and are
#    not requeued, collect does not run, and collect run by hand names each
#    of them with the command that reruns it; those commands finish the run.
#
#   multi-host-test.sh TESSARAN_CLI SOURCE_DIR
#
# Exits 77 (skipped) with the reason when the machine cannot run the hosts.
set -euo pipefail
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$2
. "$src/tests/cluster/local-slurm.sh"
. "$src/tests/cluster/local-hosts.sh"
if why=$(hosts_missing); then
  echo "skipped: $why"
  exit 77
fi

tmp=$(mktemp -d -t tessaran-hosts.XXXXXX)
finish() {
  local rc=$?
  trap - EXIT
  if [ $rc -ne 0 ]; then
    echo "--- failed (exit $rc); the cluster's logs:"
    tail -n 15 "$tmp"/cluster/log/* "$tmp"/logs/* 2>/dev/null || true
  fi
  hosts_stop "$tmp/cluster"
  rm -rf "$tmp"
  exit $rc
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
fail() { echo "FAILED: $*"; exit 1; }
export TESSARAN_CLI=$cli

# The hosts see the test's folder and the program's (and where it really is).
real=$(dirname "$(readlink -f "$cli")")
hosts_start "$tmp/cluster" 3 2 "$tmp" "$(dirname "$cli")" "$real" "$src" ||
  fail "the cluster of three hosts did not come up"
echo "cluster up: $(sinfo -h -N -o '%N %T %c' | paste -sd, -) ($(cat "$tmp/cluster/net").0/24)"
mkdir -p "$tmp/logs"
cd "$tmp"

# The hosts that ran the elements of job $1 (scontrol keeps ended jobs for a while).
batch_hosts() { scontrol -o show job "$1" | grep -o 'BatchHost=[^ ]*' | sort -u | sed 's/BatchHost=//'; }
# "N_I Restarts=R JobState=S BatchHost=H" for each element of job $1.
elements() {
  scontrol -o show job "$1" |
    sed -n 's/.*JobId=[0-9]* ArrayJobId=\([0-9]*\) ArrayTaskId=\([0-9]*\) .*JobState=\([A-Z_]*\) .*Restarts=\([0-9]*\) .*BatchHost=\([^ ]*\).*/\1_\2 \4 \3 \5/p'
}
# Process $1 runs (a zombie does not).
alive() { [ -e "/proc/$1" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null; }
job_of() { sed -n "s/^$1: job \\([0-9]*\\) .*/\\1/p" <<<"$2"; }

cat > "$tmp/study.toml" <<TOML
base = "$src/examples/base-a.txt"
trials = 2
simulations = 1
variants = [2, 5, 8]
[model]
MaxNumOfNonGWNodes = 22
[sweep]
OnToOnProbability = [0.2, 0.5]
TOML
small=(--trials 2 --simulations 1)
lost=(--parameter-set B experiment --trials 3 --simulations 10)
# The limits of the large layout lowered for the study's planning processes
# (the plan records its layout; the tasks and collect read it from there).
large=TESSARAN_LAYOUT_LIMITS=1,1,1
env "$large" "$cli" study "$tmp/study.toml" --jobs 3 --dir "$tmp/study-local" >"$tmp/logs/local.log" 2>&1 ||
  fail "study --jobs 3: $(tail -n 5 "$tmp/logs/local.log")"
"$cli" "${lost[@]}" --jobs 3 --dir "$tmp/lost-local" >"$tmp/logs/local.log" 2>&1 ||
  fail "experiment --jobs 3 of set B: $(tail -n 5 "$tmp/logs/local.log")"
"$cli" experiment "${small[@]}" --jobs 3 --dir "$tmp/bad-local" >"$tmp/logs/local.log" 2>&1 ||
  fail "experiment --jobs 3: $(tail -n 5 "$tmp/logs/local.log")"

# 1. The study, spread over the hosts.
env "$large" "$cli" plan --study "$tmp/study.toml" --dir "$tmp/study" >/dev/null
[ -d "$tmp/study/points/0002-0002/point-2/trials/0002-0002" ] ||
  fail "the study was not planned in the large layout"
out=$("$src/scripts/slurm/submit.sh" study --array-max 5 --output="$tmp/logs/%x-%A_%a.out")
arrays=$(sed -n 's/^tasks [0-9]*-[0-9]*: job \([0-9]*\) .*/\1/p' <<<"$out" | paste -sd, -)
collect=$(job_of collect "$out")
[ "$(grep -c '^tasks ' <<<"$out")" = 3 ] && [ -n "$collect" ] ||
  fail "submit.sh did not submit the 12 tasks as three arrays and collect: $out"
slurm_wait_jobs "$arrays,$collect" 240 || fail "the study's jobs did not end"
for a in ${arrays//,/ }; do
  [ "$(slurm_states "$a" | sort -u)" = "JobState=COMPLETED" ] || fail "a study task did not complete"
done
[ "$(slurm_states "$collect")" = "JobState=COMPLETED" ] || fail "the study's collect did not complete"
hosts=$(for a in ${arrays//,/ }; do batch_hosts "$a"; done | sort -u | paste -sd' ' -)
[ "$(wc -w <<<"$hosts")" -ge 2 ] || fail "the study's tasks all ran on one host ($hosts)"
diff -r "$tmp/study-local" "$tmp/study" || fail "the study's array differs from study --jobs 3"
echo "[${SECONDS}s] 1. study of 2 points in the large layout, 12 tasks in 3 arrays on $hosts: the same bytes as study --jobs 3"

# 2. Host node2 lost while it runs tasks.
"$cli" --parameter-set B plan --dir "$tmp/lost" --trials 3 --simulations 10 >/dev/null
out=$("$src/scripts/slurm/submit.sh" lost --throttle 5 --output="$tmp/logs/%x-%A_%a.out")
array=$(job_of tasks "$out")
collect=$(job_of collect "$out")
[ -n "$array" ] && [ -n "$collect" ] || fail "submit.sh did not print the job ids: $out"
# Wait until a task of node2 is inside its simulations, then kill the host.
running=""
for _ in $(seq 1 1200); do
  running=$(hosts_pids node2 names | awk '$2 == "tessaran-cli" { print $1; exit }')
  [ -n "$running" ] && break
  sleep 0.02
done
[ -n "$running" ] || fail "no task ran on node2"
sleep 0.2
killed=$(squeue -h -w node2 -t RUNNING -o %i | paste -sd' ' -)
alive "$running" || fail "the task on node2 ended before node2 was lost: it took too little time"
hosts_kill node2
[ -n "$killed" ] || fail "squeue showed no task running on node2"
for _ in $(seq 1 50); do alive "$running" || break; sleep 0.1; done
alive "$running" && fail "the task of node2 outlived its host"
echo "[${SECONDS}s] node2 lost with its tasks $killed running"
slurm_wait_jobs "$array,$collect" 240 || fail "the jobs did not end after node2 was lost"
sinfo -h -n node2 -o %T | grep -qi down || fail "node2 is not down: $(sinfo -h -n node2 -o %T)"
els=$(elements "$array")
[ "$(awk '{print $3}' <<<"$els" | sort -u)" = COMPLETED ] ||
  fail "not every task completed after node2 was lost: $els"
for t in $killed; do
  grep -q "^$t [1-9][0-9]* COMPLETED node[13]$" <<<"$els" ||
    fail "task $t killed on node2 did not run again on another host: $(grep "^$t " <<<"$els")"
done
[ "$(slurm_states "$collect")" = "JobState=COMPLETED" ] || fail "collect did not complete"
scontrol -o show job "$collect" | grep -q ' Restarts=0 ' || fail "collect ran more than once"
diff -r "$tmp/lost-local" "$tmp/lost" || fail "after the lost host the folder differs from --jobs 3"
echo "[${SECONDS}s] 2. node2 lost mid-array: $killed requeued and rerun elsewhere, collect once, the same bytes as --jobs 3"

# 3. Host node3 sees bad set files (its view of the shared folder is broken).
"$cli" plan --dir "$tmp/bad" "${small[@]}" >/dev/null
# (A task checks the sets of its own trial: one bad file in each trial.)
for t in 1 2; do
  head -c 100 "$tmp/bad/_TOPOLOGY_Tr${t}_Topo1.txt" >"$tmp/broken-set-$t.txt"
  hosts_in node3 mount --bind "$tmp/broken-set-$t.txt" "$tmp/bad/_TOPOLOGY_Tr${t}_Topo1.txt" ||
    fail "cannot give node3 a bad set file"
done
out=$("$src/scripts/slurm/submit.sh" bad --output="$tmp/logs/%x-%A_%a.out")
array=$(job_of tasks "$out")
collect=$(job_of collect "$out")
slurm_wait_jobs "$array" 240 || fail "the tasks with a bad set file did not end (requeued for ever?)"
slurm_wait_jobs "$collect" 30 || scancel "$collect"
els=$(elements "$array")
failed=$(awk '$3 == "FAILED" {print $1}' <<<"$els")
[ -n "$failed" ] || fail "no task ran on node3: $els"
awk '$3 == "FAILED" && ($2 != 0 || $4 != "node3") { exit 1 }' <<<"$els" ||
  fail "a failed task was requeued, or failed on another host: $els"
awk '$3 != "FAILED" && $3 != "COMPLETED" { exit 1 }' <<<"$els" || fail "a task neither failed nor completed: $els"
slurm_states "$collect" | grep -qv COMPLETED || fail "collect ran after tasks failed"
set +e
"$cli" collect --dir "$tmp/bad" >"$tmp/collect.out" 2>"$tmp/collect.err"
rc=$?
set -e
[ $rc -eq 1 ] || fail "collect with failed tasks ended with $rc"
n=0
for t in $failed; do
  i=${t#*_}
  grep -qE "^  task $i \(Alg[0-9] trial [0-9]\): tessaran-cli run-task --dir $tmp/bad --task $i\$" "$tmp/collect.err" ||
    fail "collect does not name task $i: $(cat "$tmp/collect.err")"
  n=$((n + 1))
done
[ "$(grep -c 'tessaran-cli run-task' "$tmp/collect.err")" = "$n" ] ||
  fail "collect names other tasks than the failed ones: $(cat "$tmp/collect.err")"
# The commands collect printed, run as they are (with the program under test).
grep -o 'tessaran-cli run-task .*' "$tmp/collect.err" | sed "s|^tessaran-cli |$cli |" >"$tmp/rerun.sh"
bash -e "$tmp/rerun.sh" >/dev/null 2>&1 || fail "the reruns collect named failed"
"$cli" collect --dir "$tmp/bad" >/dev/null 2>&1 || fail "collect after the reruns failed"
diff -r "$tmp/bad-local" "$tmp/bad" || fail "after the reruns the folder differs from --jobs 3"
echo "[${SECONDS}s] 3. bad set files on node3: $n tasks failed once, not requeued, named by collect; their reruns give the bytes of --jobs 3"
