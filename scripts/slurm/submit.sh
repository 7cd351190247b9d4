#!/usr/bin/env bash
# Submits the tasks of a plan as a Slurm job array and collect as a job that
# runs once every task ended well, and prints both job ids.
#
#   scripts/slurm/submit.sh DIR [--throttle K] [sbatch options...]
#
# DIR holds a plan (tessaran-cli plan --dir DIR ...) and must be seen under
# the same path by every node that runs a task. The array is --array=1-T for
# the plan's T tasks, at most K of them at once with --throttle K. Every other
# option goes to both sbatch calls as it is (--partition, --account, --time,
# --mem, ...); without -o/--output the jobs' output goes to DIR/slurm/.
# TESSARAN_CLI names the tessaran-cli to run (default: the one on PATH, else
# the newest one built in this source tree); it too must be seen by the nodes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() { echo "usage: $0 DIR [--throttle K] [sbatch options...]" >&2; exit 2; }
[ $# -ge 1 ] || usage
case $1 in -*) usage ;; esac
[ -d "$1" ] || { echo "error: $1 is not a folder" >&2; exit 1; }
dir=$(cd "$1" && pwd)
shift

throttle=""
pass=()
output=0
while [ $# -gt 0 ]; do
  case $1 in
    --throttle) [ $# -ge 2 ] || usage; throttle=$2; shift 2 ;;
    --throttle=*) throttle=${1#*=}; shift ;;
    -o|--output|-e|--error) output=1; pass+=("$1"); [ $# -ge 2 ] && pass+=("$2"); shift 2 || shift ;;
    -o*|--output=*|-e*|--error=*) output=1; pass+=("$1"); shift ;;
    *) pass+=("$1"); shift ;;
  esac
done
case $throttle in ''|*[!0-9]*) [ -z "$throttle" ] || { echo "error: --throttle takes a whole number" >&2; exit 2; } ;; esac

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

logs=()
if [ "$output" = 0 ]; then
  mkdir -p "$dir/slurm"
  logs=(--output "$dir/slurm/%x-%A_%a.out")
fi
array=$(sbatch --parsable --job-name=tessaran-tasks --array="1-$tasks${throttle:+%$throttle}" \
  "${logs[@]}" "${pass[@]}" "$here/job.sh" "$cli" run-task "$dir")
array=${array%%;*}
[ "$output" = 0 ] && logs=(--output "$dir/slurm/%x-%j.out")
collect=$(sbatch --parsable --job-name=tessaran-collect --dependency="afterok:$array" \
  --kill-on-invalid-dep=yes "${logs[@]}" "${pass[@]}" "$here/job.sh" "$cli" collect "$dir")
collect=${collect%%;*}
echo "tasks: job $array (array 1-$tasks${throttle:+, at most $throttle at once})"
echo "collect: job $collect (runs when every task ended well)"
