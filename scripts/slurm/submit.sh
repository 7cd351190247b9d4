#!/usr/bin/env bash
# Submits the tasks of a plan as Slurm job arrays and collect as a job that
# runs once every task ended well, and prints the job ids.
#
#   scripts/slurm/submit.sh DIR [--throttle K] [--array-max M] [--allow-model-errors]
#                           [sbatch options...]
#
# DIR holds a plan (tessaran-cli plan --dir DIR ...) and must be seen under
# the same path by every node that runs a task. The tasks go out as the array
# --array=1-T for the plan's T tasks, at most K of them running at once with
# --throttle K (K >= 1; without it, as many as the cluster gives).
#
# Slurm refuses an array index from its MaxArraySize on (1001 unless the
# cluster sets it), so a plan of more tasks is submitted as several arrays of
# at most MaxArraySize - 1 tasks each (--array-max M sets that size; it is read
# from `scontrol show config` otherwise). With --throttle K each array starts
# when the one before it ended, so that K holds for the whole plan; without
# it the arrays run side by side.
#
# The tasks are submitted with --requeue: a task whose node fails runs again on
# another one (a task killed half-way has written nothing, and one that ended
# is skipped). A task that fails by itself (a changed set file, say) is not
# requeued; collect then does not run, and `tessaran-cli collect --dir DIR`
# names every task that is not done with the command that reruns it.
#
# With --allow-model-errors the tasks and collect take model errors (a
# routing that failed) as a run that ended well (exit status 0, the messages
# kept in the files and the logs), so that collect runs after such tasks.
#
# Every other option goes to every sbatch call as it is (--partition,
# --account, --time, --mem, ...). Without -o/--output the jobs' output goes to
# DIR-slurm/, beside the results folder, so that DIR holds the same files as
# one of `tessaran-cli experiment --jobs N`.
# TESSARAN_CLI names the tessaran-cli to run (default: the one on PATH, else
# the newest one built in this source tree); it too must be seen by the nodes.
#
#   scripts/slurm/submit.sh --until-precise DIR [the same options]
#
# runs a plan of tessaran-cli plan --precision wave after wave until its
# target is met (scripts/slurm/until-precise.sh says how).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --until-precise ]; then shift; exec "$here/until-precise.sh" "$@"; fi
usage() {
  echo "usage: $0 DIR [--throttle K] [--array-max M] [--allow-model-errors] [sbatch options...]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
case $1 in -*) usage ;; esac
[ -d "$1" ] || { echo "error: $1 is not a folder" >&2; exit 1; }
dir=$(cd "$1" && pwd)
shift

. "$here/submit-options.sh"
read_submit_options "$@"

cli=${TESSARAN_CLI:-}
if [ -z "$cli" ]; then cli=$(command -v tessaran-cli || true); fi
if [ -z "$cli" ]; then
  cli=$(ls -t "$here"/../../build/*/tessaran-cli 2>/dev/null | head -n 1 || true)
fi
[ -n "$cli" ] && [ -x "$cli" ] || { echo "error: no tessaran-cli found; set TESSARAN_CLI" >&2; exit 1; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")

# The plan is checked (and its tasks counted) before anything is submitted.
check=$("$cli" run-task --dir "$dir" --check)
tasks=${check%% *}
case $tasks in ''|*[!0-9]*) echo "error: cannot count the tasks of the plan in $dir" >&2; exit 1 ;; esac

if [ -z "$arraymax" ]; then
  # An index must be below MaxArraySize.
  # No controller to ask: Slurm's default, and sbatch then says what is wrong.
  size=$(scontrol show config 2>/dev/null | sed -n 's/^MaxArraySize *= *\([0-9]*\).*/\1/p' || true)
  positive "${size:-}" || size=1001
  arraymax=$((size - 1))
  if [ "$arraymax" -lt 1 ]; then
    echo "error: this cluster's MaxArraySize ($size) allows no job array" >&2
    exit 1
  fi
fi

logs=()
if [ "$output" = 0 ]; then
  mkdir -p "$dir-slurm"
  logs=(--output "$dir-slurm/%x-%A_%a.out")
fi
arrays=()
first=1
while [ "$first" -le "$tasks" ]; do
  last=$((first + arraymax - 1))
  [ "$last" -le "$tasks" ] || last=$tasks
  count=$((last - first + 1))
  after=()
  if [ -n "$throttle" ] && [ ${#arrays[@]} -gt 0 ]; then
    after=(--dependency="afterany:${arrays[-1]}")
  fi
  # Array index i is task first - 1 + i of the plan.
  id=$(sbatch --parsable --requeue --job-name=tessaran-tasks \
    --array="1-$count${throttle:+%$throttle}" "${after[@]}" "${logs[@]}" "${pass[@]}" \
    "$here/job.sh" "$cli" run-task "$dir" $((first - 1)) $accept)
  id=${id%%;*}
  arrays+=("$id")
  if [ "$first" = 1 ] && [ "$last" = "$tasks" ]; then
    echo "tasks: job $id (array 1-$tasks${throttle:+, at most $throttle at once})"
  else
    echo "tasks $first-$last: job $id (array 1-$count${throttle:+, at most $throttle at once}${after:+, after job ${arrays[-2]} ended})"
  fi
  first=$((last + 1))
done
[ "$output" = 0 ] && logs=(--output "$dir-slurm/%x-%j.out")
deps=$(IFS=:; echo "${arrays[*]}")
collect=$(sbatch --parsable --job-name=tessaran-collect --dependency="afterok:$deps" \
  --kill-on-invalid-dep=yes "${logs[@]}" "${pass[@]}" "$here/job.sh" "$cli" collect "$dir" 0 $accept)
collect=${collect%%;*}
echo "collect: job $collect (runs when every task ended well)"
