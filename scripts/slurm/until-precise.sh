#!/usr/bin/env bash
# Runs a plan made with `tessaran-cli plan --precision ...` through Slurm wave
# after wave, until its precision target is met or its --max-trials reached:
# the tasks of the current wave go out as job arrays, then a collect job that
# runs once they all ended (afterany: a failed task stops the chain there,
# with collect naming it). When collect finds the target not met, that job
# adds the trials it asks for (plan --extend), submits the new tasks as the
# next wave and another collect job after them, and so on.
#
#   scripts/slurm/submit.sh --until-precise DIR [--throttle K] [--array-max M]
#                           [--allow-model-errors] [sbatch options...]
#
# The options are those of submit.sh and hold for every wave. The first wave
# is every task of the plan (a task that is done is skipped at once); each
# later wave only the new tasks. Every job's output goes to DIR-slurm/
# unless -o/--output is given; the collect jobs' logs say what each wave
# found ("precision target met after ...") and which jobs came next. A plan
# without a precision target runs one wave. The collect jobs submit with
# sbatch, so the nodes they run on must be able to submit jobs.
#
# A study's plan (plan --study with a precision target) goes the same way:
# its collect job extends each point that misses the target on its own
# (plan --extend DIR/point-K), and the next wave holds the tasks of those.
#
# Internally a collect job runs this script again as
#   until-precise.sh --step SCRIPTS CLI WAVE DIR [the same options]
set -euo pipefail

usage() {
  echo "usage: submit.sh --until-precise DIR [--throttle K] [--array-max M] [--allow-model-errors] [sbatch options...]" >&2
  exit 2
}

step=0 wave=1
if [ "${1:-}" = --step ]; then
  [ $# -ge 5 ] || usage
  step=1 here=$2 cli=$3 wave=$4
  shift 4
else
  here=$(cd "$(dirname "$0")" && pwd)
fi
[ $# -ge 1 ] || usage
case $1 in -*) usage ;; esac
[ -d "$1" ] || { echo "error: $1 is not a folder" >&2; exit 1; }
dir=$(cd "$1" && pwd)
shift
options=("$@")

. "$here/submit-options.sh"
read_submit_options "$@"

if [ "$step" = 0 ]; then
  cli=${TESSARAN_CLI:-}
  if [ -z "$cli" ]; then cli=$(command -v tessaran-cli || true); fi
  if [ -z "$cli" ]; then
    cli=$(ls -t "$here"/../../build/*/tessaran-cli 2>/dev/null | head -n 1 || true)
  fi
  [ -n "$cli" ] && [ -x "$cli" ] || { echo "error: no tessaran-cli found; set TESSARAN_CLI" >&2; exit 1; }
  cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
fi

if [ -z "$arraymax" ]; then
  # No controller to ask: Slurm's default, and sbatch then says what is wrong.
  size=$(scontrol show config 2>/dev/null | sed -n 's/^MaxArraySize *= *\([0-9]*\).*/\1/p' || true)
  positive "${size:-}" || size=1001
  arraymax=$((size - 1))
  [ "$arraymax" -ge 1 ] || { echo "error: this cluster's MaxArraySize ($size) allows no job array" >&2; exit 1; }
fi

# The plan is checked (and its tasks counted) before anything is made or submitted.
if [ "$step" = 0 ]; then
  check=$("$cli" run-task --dir "$dir" --check)
  tasks=${check%% *}
  case $tasks in ''|*[!0-9]*) echo "error: cannot count the tasks of the plan in $dir" >&2; exit 1 ;; esac
fi

logs=()
[ "$output" = 0 ] && { mkdir -p "$dir-slurm"; logs=(--output "$dir-slurm/%x-%A_%a.out"); }
arrays=()

# Submits the tasks of LIST ("3-4,7-8": the plan's task numbers) as job
# arrays: the numbers of a window of arraymax of them go as one array whose
# index i is task OFFSET + i, so that no index reaches MaxArraySize.
submit_tasks() {
  local list=$1 ranges=() r a b first last spec numbers lo hi id after
  IFS=, read -r -a ranges <<<"$list"
  local top=0
  for r in "${ranges[@]}"; do b=${r#*-}; [ "$b" -gt "$top" ] && top=$b; done
  first=1
  while [ "$first" -le "$top" ]; do
    last=$((first + arraymax - 1))
    spec="" numbers=""
    for r in "${ranges[@]}"; do
      a=${r%-*} b=${r#*-}
      lo=$((a > first ? a : first)) hi=$((b < last ? b : last))
      [ "$lo" -le "$hi" ] || continue
      numbers+=${numbers:+,}$([ "$lo" = "$hi" ] && echo "$lo" || echo "$lo-$hi")
      lo=$((lo - first + 1)) hi=$((hi - first + 1))
      spec+=${spec:+,}$([ "$lo" = "$hi" ] && echo "$lo" || echo "$lo-$hi")
    done
    if [ -n "$spec" ]; then
      after=()
      if [ -n "$throttle" ] && [ ${#arrays[@]} -gt 0 ]; then
        after=(--dependency="afterany:${arrays[-1]}")
      fi
      id=$(sbatch --parsable --requeue --job-name=tessaran-tasks \
        --array="$spec${throttle:+%$throttle}" "${after[@]}" "${logs[@]}" "${pass[@]}" \
        "$here/job.sh" "$cli" run-task "$dir" $((first - 1)) $accept)
      id=${id%%;*}
      arrays+=("$id")
      echo "tasks $numbers: job $id (array $spec, task = index + $((first - 1))${throttle:+, at most $throttle at once})"
    fi
    first=$((last + 1))
  done
}

# The collect job of the wave just submitted: this script's step.
submit_collect() {
  local deps id steplogs=()
  [ "$output" = 0 ] && steplogs=(--output "$dir-slurm/%x-%j.out")
  deps=$(IFS=:; echo "${arrays[*]}")
  id=$(sbatch --parsable --job-name=tessaran-collect --dependency="afterany:$deps" \
    "${steplogs[@]}" "${pass[@]}" "$here/until-precise.sh" --step "$here" "$cli" "$1" "$dir" \
    "${options[@]}")
  id=${id%%;*}
  echo "collect of wave $1: job $id (after the tasks ended; adds the next wave when the target is not met)"
}

if [ "$step" = 0 ]; then
  submit_tasks "1-$tasks"
  submit_collect 1
  exit 0
fi

# A collect job: the report, the verdict, and the next wave when it is due.
set +e
said=$("$cli" collect --dir "$dir" $accept)
rc=$?
set -e
echo "$said"
if [ $rc -ne 0 ]; then
  echo "collect ended with $rc: the chain of waves stops here. Run the tasks it names, then" \
    "submit.sh --until-precise $dir again" >&2
  exit $rc
fi
# Each plan that misses the target (a study: each point) says the command
# that adds the trials it needs; each is run, and the last one's list of the
# tasks to run holds every new task of all of them.
extends=$(sed -n 's/^  tessaran-cli plan --extend \(.*\) --trials \([0-9][0-9]*\)$/\2 \1/p' <<<"$said")
if [ -z "$extends" ]; then
  verdict=$(grep 'precision target ' <<<"$said" || true)
  echo "the waves end: ${verdict:-the plan has no precision target}"
  exit 0
fi
list=""
while read -r next target; do
  target=$(eval "printf %s $target")  # the folder as the shell quoted it
  extended=$("$cli" plan --extend "$target" --trials "$next" </dev/null)
  echo "$extended"
  list=$(sed -n 's/^tasks to run: \([0-9,-]*\)$/\1/p' <<<"$extended")
done <<<"$extends"
[ -n "$list" ] || { echo "error: plan --extend named no task to run" >&2; exit 1; }
submit_tasks "$list"
submit_collect $((wave + 1))
