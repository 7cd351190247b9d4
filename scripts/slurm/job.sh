#!/bin/sh
# The body of a job of submit.sh: tessaran-cli COMMAND --dir DIR (run-task
# takes its task's number from SLURM_ARRAY_TASK_ID).
exec "$1" "$2" --dir "$3"
