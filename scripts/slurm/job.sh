#!/bin/sh
# The body of a job of submit.sh: tessaran-cli COMMAND --dir DIR. For
# run-task the task is SLURM_ARRAY_TASK_ID + OFFSET (a plan larger than one
# array is submitted as several, each with the offset of its first task).
# The words after OFFSET (--allow-model-errors) go to the command.
#
#   job.sh CLI COMMAND DIR [OFFSET [OPTIONS...]]
cli=$1 command=$2 dir=$3 offset=${4:-}
shift 3
[ $# -gt 0 ] && shift
if [ "$command" = run-task ] && [ -n "$offset" ] && [ -n "${SLURM_ARRAY_TASK_ID:-}" ]; then
  exec "$cli" "$command" --dir "$dir" --task $((SLURM_ARRAY_TASK_ID + offset)) "$@"
fi
exec "$cli" "$command" --dir "$dir" "$@"
