#!/bin/sh
# The body of a job of submit.sh: tessaran-cli COMMAND --dir DIR. For
# run-task the task is SLURM_ARRAY_TASK_ID + OFFSET (a plan larger than one
# array is submitted as several, each with the offset of its first task).
#
#   job.sh CLI COMMAND DIR [OFFSET]
if [ "$2" = run-task ] && [ -n "${4:-}" ] && [ -n "${SLURM_ARRAY_TASK_ID:-}" ]; then
  exec "$1" "$2" --dir "$3" --task $((SLURM_ARRAY_TASK_ID + $4))
fi
exec "$1" "$2" --dir "$3"
