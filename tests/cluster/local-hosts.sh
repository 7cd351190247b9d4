# A Slurm cluster of several "hosts" on one machine for the tests: munged and
# slurmctld on this machine, and one slurmd in each host, a set of network,
# UTS and mount namespaces of its own: its own hostname, its own address on a
# bridge made for the cluster (a private /24 that no interface or route of the
# machine uses), its own /tmp (where its spool is) and, bound into it at the
# same paths, the cluster's folder and the program under test: the shared
# file system. Sourced by the tests (after local-slurm.sh):
#
#   hosts_start DIR N CPUS KEEP...  # exports SLURM_CONF; non-zero if it does not come up
#   hosts_pids node2                # the processes that run in host node2
#   hosts_kill node2                # kills slurmd and every job process of node2
#   hosts_in node3 CMD...           # runs CMD in the namespaces of node3
#   hosts_stop DIR                  # stops and removes all that hosts_start made
#
# KEEP are the folders the hosts must see (the program's, the test's); a
# folder under /tmp is bound into the host's own /tmp at the same path.
# hosts_missing prints why the machine cannot run one and returns 0 then.

hosts_missing() {
  local why p
  if why=$(slurm_missing); then echo "$why"; return 0; fi
  for p in unshare nsenter ip mount umount ps; do
    if ! command -v "$p" >/dev/null 2>&1; then echo "$p is not installed"; return 0; fi
  done
  if ! unshare --net --uts --mount true 2>/dev/null; then
    echo "cannot make network, UTS and mount namespaces here (unshare --net --uts --mount failed)"
    return 0
  fi
  local br=tsbrchk$$
  if ! ip link add "$br" type bridge 2>/dev/null; then
    echo "cannot make a network bridge here (ip link add type bridge failed)"
    return 0
  fi
  ip link del "$br" 2>/dev/null
  if ! ip link add "tsvchk$$" type veth peer name "tsvchp$$" 2>/dev/null; then
    echo "cannot make a veth pair here (ip link add type veth failed)"
    return 0
  fi
  ip link del "tsvchk$$" 2>/dev/null
  return 1
}

# A private 10.A.B.0/24 that no address or route of the machine is in.
hosts_free_net() {
  local a b used
  used=$( (ip -4 -o addr show; ip -4 route show) 2>/dev/null)
  for _ in $(seq 1 100); do
    a=$((100 + RANDOM % 150)); b=$((1 + RANDOM % 250))
    grep -q "10\.$a\.$b\." <<<"$used" && continue
    grep -qE "(^| )10\.0\.0\.0/8|10\.$a\.0\.0/16" <<<"$used" && continue
    echo "10.$a.$b"
    return 0
  done
  return 1
}

# The network namespace of process $1 ("net:[inode]").
hosts_netns_of() { readlink "/proc/$1/ns/net" 2>/dev/null; }

# The processes that run in host $1's network namespace, its holder first
# (with their names after them when $2 is "names").
hosts_pids() {
  local holder ns
  holder=$(cat "$HOSTS_DIR/$1/holder.pid" 2>/dev/null) || return 0
  ns=$(hosts_netns_of "$holder") || return 0
  ns=${ns#net:[}
  ns=${ns%]}
  [ -n "$ns" ] || return 0
  ps -e -o pid=,netns=,comm= | awk -v ns="$ns" -v h="$holder" -v names="${2:-}" '
    $2 == ns { line = names == "names" ? $1 " " $3 : $1
               if ($1 == h) print line; else rest = rest line "\n" }
    END { printf "%s", rest }'
}

# Kills every process of host $1 but the one that holds its namespaces: its
# slurmd, the job steps and the tasks they run, all at once, as a node that
# loses its power.
hosts_kill() {
  local pids
  pids=$(hosts_pids "$1" | tail -n +2)
  [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
}

# Runs a command in host $1's namespaces.
hosts_in() {
  local host=$1 holder
  shift
  holder=$(cat "$HOSTS_DIR/$host/holder.pid")
  nsenter -t "$holder" -n -u -m "$@"
}

hosts_start() {
  local dir=$1 n=$2 cpus=$3 net ctld_port d_port i host holder keep hostsline
  shift 3
  export HOSTS_DIR=$dir
  mkdir -p "$dir/state" "$dir/log"
  echo "$$" >"$dir/owner"
  slurm_start_munge "$dir" || return 1

  net=$(hosts_free_net) || return 1
  echo "$net" >"$dir/net"
  HOSTS_BRIDGE=tsbr$$
  echo "$HOSTS_BRIDGE" >"$dir/bridge"
  ip link add "$HOSTS_BRIDGE" type bridge || return 1
  ip addr add "$net.1/24" dev "$HOSTS_BRIDGE" || return 1
  ip link set "$HOSTS_BRIDGE" up || return 1
  ctld_port=$(slurm_free_port) || return 1
  d_port=$(slurm_free_port) || return 1
  while [ "$d_port" = "$ctld_port" ]; do d_port=$(slurm_free_port) || return 1; done

  hostsline=""
  for i in $(seq 1 "$n"); do
    host=node$i
    mkdir -p "$dir/$host/tmp"
    chmod 1777 "$dir/$host/tmp"
    # The host: its namespaces, held by a process that sleeps in them. Its
    # mounts are its own (private): /tmp is its folder, and the folders it
    # must see are bound back into it at their paths.
    cat >"$dir/$host/boot.sh" <<BOOT
set -e
mount --make-rprivate /
hostname $host
stage=$dir/$host/tmp/.stage
i=0
for k in $dir $*; do
  i=\$((i + 1))
  mkdir -p "\$stage/\$i"
  mount --bind "\$k" "\$stage/\$i"
done
mount --rbind $dir/$host/tmp /tmp
i=0
for k in $dir $*; do
  i=\$((i + 1))
  mkdir -p "\$k"
  mount --bind "/tmp/.stage/\$i" "\$k"
done
echo ready >$dir/$host/booted
exec sleep 100000
BOOT
    unshare --net --uts --mount --propagation private sh "$dir/$host/boot.sh" \
      >>"$dir/log/$host-boot.log" 2>&1 &
    holder=$!
    disown "$holder" 2>/dev/null || true
    echo "$holder" >"$dir/$host/holder.pid"
    for _ in $(seq 1 50); do [ -e "$dir/$host/booted" ] && break; sleep 0.1; done
    [ -e "$dir/$host/booted" ] || return 1
    ip link add "tsv$$h$i" type veth peer name eth0 netns "$holder" || return 1
    ip link set "tsv$$h$i" master "$HOSTS_BRIDGE" up || return 1
    nsenter -t "$holder" -n sh -c "ip link set lo up && ip addr add $net.$((10 + i))/24 dev eth0 &&
      ip link set eth0 up && ip route add default via $net.1" || return 1
    hostsline+="NodeName=$host NodeAddr=$net.$((10 + i)) CPUs=$cpus State=UNKNOWN
"
  done

  cat > "$dir/slurm.conf" <<CONF
ClusterName=hosts
SlurmctldHost=$(hostname -s)($net.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
# A requeued job waits cred_expire seconds before it starts again (120 by
# default): short here, so that a lost host's tasks run again soon.
AuthInfo=socket=$dir/munge/socket,cred_expire=10
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=/tmp/slurmd
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=/tmp/slurmd.pid
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
SlurmdTimeout=6
MessageTimeout=3
KillWait=2
MinJobAge=600
MailProg=/bin/true
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SlurmctldLogFile=$dir/log/ctld.log
SlurmdLogFile=$dir/log/slurmd-%n.log
MpiDefault=none
${hostsline}PartitionName=debug Nodes=node[1-$n] Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$dir/slurm.conf
  slurmctld -f "$SLURM_CONF" 2>>"$dir/log/ctld.err" || return 1
  for i in $(seq 1 "$n"); do
    hosts_in "node$i" env SLURM_CONF="$SLURM_CONF" slurmd -f "$SLURM_CONF" \
      2>>"$dir/log/slurmd-node$i.err" || return 1
  done
  for _ in $(seq 1 300); do
    [ "$(sinfo -h -N -o '%N %T' 2>/dev/null | grep -cE ' (idle|mix|alloc)')" = "$n" ] && return 0
    sleep 0.1
  done
  return 1
}

hosts_stop() {
  local dir=$1 f pid jobs host br
  [ -e "$dir/owner" ] || return 0
  if [ -n "${SLURM_CONF:-}" ] && [ -s "$dir/slurmctld.pid" ]; then
    jobs=$(squeue -h -o %A 2>/dev/null | sort -u | tr '\n' ' ' || true)
    [ -z "$jobs" ] || scancel $jobs 2>/dev/null || true
  fi
  # Every process of every host (its namespaces and mounts go with the last).
  for f in "$dir"/node*/holder.pid; do
    [ -s "$f" ] || continue
    host=$(basename "$(dirname "$f")")
    pid=$(hosts_pids "$host" | tr '\n' ' ')
    [ -z "$pid" ] || kill -9 $pid 2>/dev/null || true
  done
  for f in "$dir/slurmctld.pid" "$dir/munge/munged.pid"; do
    [ -s "$f" ] || continue
    pid=$(cat "$f")
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  for f in "$dir"/node*/holder.pid; do
    [ -s "$f" ] || continue
    pid=$(cat "$f")
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  if [ -s "$dir/bridge" ]; then
    br=$(cat "$dir/bridge")
    for f in /sys/class/net/tsv"${br#tsbr}"h*; do
      [ -e "$f" ] && ip link del "$(basename "$f")" 2>/dev/null
    done
    ip link del "$br" 2>/dev/null || true
  fi
  rm -f "$dir/owner"
}
