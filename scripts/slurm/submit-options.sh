# shellcheck shell=bash disable=SC2034
# The options submit.sh and until-precise.sh share, read by
# read_submit_options "$@" (sourced by both): --throttle K, --array-max M and
# --allow-model-errors into throttle, arraymax and accept; every other word
# goes to sbatch (pass), and output is 1 when the caller names sbatch's own
# output or error files. The caller defines usage().
read_submit_options() {
  throttle=""
  arraymax=""
  accept=""
  pass=()
  output=0
  while [ $# -gt 0 ]; do
    case $1 in
      --throttle) [ $# -ge 2 ] || usage; throttle=$2; shift 2 ;;
      --throttle=*) throttle=${1#*=}; shift ;;
      --array-max) [ $# -ge 2 ] || usage; arraymax=$2; shift 2 ;;
      --array-max=*) arraymax=${1#*=}; shift ;;
      --allow-model-errors) accept=--allow-model-errors; shift ;;
      -o|--output|-e|--error) output=1; pass+=("$1"); [ $# -ge 2 ] && pass+=("$2"); shift 2 || shift ;;
      -o*|--output=*|-e*|--error=*) output=1; pass+=("$1"); shift ;;
      *) pass+=("$1"); shift ;;
    esac
  done
  positive() { case $1 in ''|*[!0-9]*|0*) return 1 ;; esac; [ ${#1} -le 9 ]; }
  if [ -n "$throttle" ] && ! positive "$throttle"; then
    echo "error: --throttle takes a whole number of tasks from 1 up (leave it out for no limit)" >&2
    exit 2
  fi
  if [ -n "$arraymax" ] && ! positive "$arraymax"; then
    echo "error: --array-max takes a whole number of tasks from 1 up" >&2
    exit 2
  fi
}
