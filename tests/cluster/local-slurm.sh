# A Slurm cluster of one machine for the tests: its own munged (with its own
# key and socket), slurmctld and slurmd, with their own ports, state and logs
# under one folder, started as root without systemd and stopped by their
# process ids. Sourced by the tests:
#
#   . tests/cluster/local-slurm.sh
#   slurm_start DIR CPUS    # exports SLURM_CONF; returns non-zero if it does not come up
#   ...sbatch, squeue...
#   slurm_stop DIR          # stops what slurm_start started
#
# slurm_missing prints why the machine cannot run one (not root, a program
# missing, no cgroup filesystem) and returns 0 then.

slurm_missing() {
  if [ "$(id -u)" -ne 0 ]; then echo "not root: slurmd runs as root"; return 0; fi
  local p
  for p in munged mungekey munge unmunge slurmctld slurmd sbatch squeue scancel scontrol sinfo; do
    if ! command -v "$p" >/dev/null 2>&1; then
      echo "$p is not installed (Debian packages slurmctld slurmd slurm-client munge)"
      return 0
    fi
  done
  # slurmd starts its cgroup plugin whatever the task and process-tracking
  # plugins are, and gives up when no cgroup filesystem is mounted (minimal
  # containers).
  if ! awk '$3 == "cgroup" || $3 == "cgroup2" { found = 1 } END { exit !found }' /proc/mounts; then
    echo "no cgroup filesystem is mounted: slurmd cannot start on this machine"
    return 0
  fi
  return 1
}

# A TCP port nobody listens on.
slurm_free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 30000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return 0; fi
  done
  return 1
}

# A munged of the cluster's own in DIR/munge (its key, socket and logs),
# answering before it returns; non-zero if it does not come up.
slurm_start_munge() {
  local dir=$1 i
  mkdir -p "$dir/munge" "$dir/log"
  chmod 700 "$dir/munge"
  mungekey --create --keyfile="$dir/munge/munge.key" >/dev/null 2>&1 || return 1
  chmod 400 "$dir/munge/munge.key"
  munged --force --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --seed-file="$dir/munge/seed" \
    --log-file="$dir/log/munged.log" 2>>"$dir/log/munged.err" || return 1
  for i in $(seq 1 50); do [ -S "$dir/munge/socket" ] && break; sleep 0.1; done
  munge -S "$dir/munge/socket" -n | unmunge -S "$dir/munge/socket" >/dev/null 2>&1 || return 1
}

slurm_start() {
  local dir=$1 cpus=$2 host ctld_port d_port i
  host=$(hostname -s)
  mkdir -p "$dir/state" "$dir/spool" "$dir/log"
  slurm_start_munge "$dir" || return 1
  ctld_port=$(slurm_free_port) || return 1
  d_port=$(slurm_free_port) || return 1
  while [ "$d_port" = "$ctld_port" ]; do d_port=$(slurm_free_port) || return 1; done
  cat > "$dir/slurm.conf" <<CONF
ClusterName=local
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
KillWait=2
MailProg=/bin/true
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SlurmctldLogFile=$dir/log/ctld.log
SlurmdLogFile=$dir/log/d.log
MpiDefault=none
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=debug Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$dir/slurm.conf
  slurmctld -f "$SLURM_CONF" 2>>"$dir/log/ctld.err" || return 1
  slurmd -f "$SLURM_CONF" 2>>"$dir/log/d.err" || return 1
  for i in $(seq 1 300); do
    case $(sinfo -h -o %T 2>/dev/null) in idle*|mix*|alloc*) return 0 ;; esac
    sleep 0.1
  done
  return 1
}

slurm_stop() {
  local dir=$1 f pid jobs
  # The jobs of this cluster first, so that no job step outlives it.
  if [ -n "${SLURM_CONF:-}" ] && [ -s "$dir/slurmctld.pid" ]; then
    jobs=$(squeue -h -o %A 2>/dev/null | sort -u | tr '\n' ',' || true)
    if [ -n "$jobs" ]; then
      scancel ${jobs//,/ } 2>/dev/null || true
      slurm_wait_jobs "${jobs%,}" 30 || true
    fi
  fi
  for f in "$dir/slurmd.pid" "$dir/slurmctld.pid" "$dir/munge/munged.pid"; do
    [ -s "$f" ] || continue
    pid=$(cat "$f")
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
}

# Waits (up to $2 seconds) until no job of the list $1 is pending or running.
slurm_wait_jobs() {
  local jobs=$1 limit=$2 i
  for i in $(seq 1 $((limit * 5))); do
    [ -z "$(squeue -h -j "$jobs" 2>/dev/null)" ] && return 0
    sleep 0.2
  done
  return 1
}

# JobState=... of a job (of every element of an array), one per line.
slurm_states() { scontrol -o show job "$1" 2>/dev/null | grep -o 'JobState=[A-Z_]*'; }
