#!/usr/bin/env bash
# A city split over Slurm: a single-node cluster of our own (munged,
# slurmctld and slurmd on private ports, sockets and folders), a 4-task job
# array submitted with scripts/slurm-city on an 8 by 8 grid, and the lots of
# the four shards compared with those of one process, by digest and face by
# face in their OBJ files. Whatever the outcome, the job is cancelled while
# the daemons still run, then they are stopped by their process ids. Needs root (the
# daemons) and the Debian packages munge and slurm-wlm.
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the Slurm daemons need root"
    exit 77
fi
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY
GRAMMAR=grammars/townhouse.grammar
chmod 755 "$WORK"  # munged wants every folder above its socket searchable

# The daemons, stopped by their process ids before lib.sh cleans up; a job
# still queued or running is cancelled first, or its tasks would go on
# writing in a folder being removed.
DAEMONS=()
JOB=""
stop_daemons() {
    local pid
    if [ -n "$JOB" ]; then
        scancel "$JOB" 2>/dev/null || true
        wait_for 30 array_done || true
    fi
    for pid in "${DAEMONS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${DAEMONS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    cleanup
}
trap stop_daemons EXIT

array_done() { [ -z "$(squeue -h -j "$JOB" 2>/dev/null)" ]; }

# What the daemons logged, for a failure's message.
daemon_logs() {
    local log
    for log in "$WORK"/*.log; do
        [ -s "$log" ] && { echo "--- $log (last 15 lines):"; tail -n 15 "$log"; }
    done
    return 0
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# Local TCP ports in use in any state (a connection's own port cannot be
# bound either), and one that is not: below the range the kernel hands out
# to outgoing connections, which other tests open meanwhile, and away from
# the ports Slurm uses by default.
ports_in_use() {
    local sl local_address rest
    while read -r sl local_address rest; do
        [ "$sl" = sl ] || echo $((16#${local_address##*:}))
    done < <(cat /proc/net/tcp /proc/net/tcp6 2>/dev/null)
}
EPHEMERAL_FROM=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
free_port() {
    local port
    while :; do
        port=$((10000 + RANDOM % (EPHEMERAL_FROM - 10000)))
        ports_in_use | grep -qx "$port" || { echo "$port"; return; }
    done
}

# munge: its own key, socket, pid and log.
mkdir -m 755 "$WORK/munge"
dd if=/dev/urandom of="$WORK/munge/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$WORK/munge/munge.key"
munged -F --force --socket="$WORK/munge/socket" --key-file="$WORK/munge/munge.key" \
    --pid-file="$WORK/munge/munged.pid" --log-file="$WORK/munged.log" --seed-file="$WORK/munge/seed" \
    >"$WORK/munged.out.log" 2>&1 &
DAEMONS+=($!)
wait_for 10 test -S "$WORK/munge/socket" || fail "munged did not start: $(daemon_logs)"

HOST=$(hostname -s)
CTLD_PORT=$(free_port)
SLURMD_PORT=$(free_port)
while [ "$SLURMD_PORT" = "$CTLD_PORT" ]; do SLURMD_PORT=$(free_port); done
NODE=marrowick$$
mkdir -p "$WORK/state" "$WORK/spool"
cat >"$WORK/slurm.conf" <<CONF
ClusterName=marrowick$$
SlurmctldHost=$HOST(127.0.0.1)
SlurmctldPort=$CTLD_PORT
SlurmdPort=$SLURMD_PORT
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$WORK/munge/socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$WORK/state
SlurmdSpoolDir=$WORK/spool
SlurmctldPidFile=$WORK/slurmctld.pid
SlurmdPidFile=$WORK/slurmd.pid
SlurmctldLogFile=$WORK/slurmctld.log
SlurmdLogFile=$WORK/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
NodeName=$NODE NodeHostname=$HOST NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=city Nodes=$NODE Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$WORK/slurm.conf"
slurmctld -D -i >"$WORK/slurmctld.out.log" 2>&1 &
DAEMONS+=($!)
slurmd -D -N "$NODE" >"$WORK/slurmd.out.log" 2>&1 &
DAEMONS+=($!)
node_idle() { [ "$(sinfo -h -n "$NODE" -o %t)" = idle ]; }
wait_for 60 node_idle || fail "the node is not idle: $(sinfo 2>&1) $(daemon_logs)"

# The city in four shards on the cluster, and in one process here.
SUBMITTED=$(MARROWICK="$PROGRAM" scripts/slurm-city -n 4 -l "$WORK/shards" --sbatch --parsable -- \
    --seed 7 --grid 8 --digests -o "$WORK/shards/city-%a.obj" "$GRAMMAR") || fail "sbatch refused the job array"
JOB=${SUBMITTED%%;*}
wait_for 120 array_done || fail "the job array did not end: $(squeue 2>&1) $(daemon_logs)"
for k in 0 1 2 3; do
    log="$WORK/shards/shard-$k.log"
    [ -s "$log" ] || fail "task $k wrote nothing"
    grep -qE '^Generated [0-9]+ components on 16 lots in [0-9]+ ms$' "$log" || fail "task $k: $(cat "$log")"
    # Each task's own file, its lots as objects.
    [ "$(grep -c '^o lot_' "$WORK/shards/city-$k.obj")" = 16 ] || fail "task $k wrote no city-$k.obj of 16 lots"
done
grep -h '^lot ' "$WORK"/shards/shard-*.log | sort >"$WORK/cluster.txt"
"$PROGRAM" generate --seed 7 --grid 8 --digests -o "$WORK/one.obj" "$GRAMMAR" | grep '^lot ' | sort >"$WORK/one.txt"
[ "$(wc -l <"$WORK/one.txt")" = 64 ] || fail "one process made $(wc -l <"$WORK/one.txt") lots"
diff "$WORK/one.txt" "$WORK/cluster.txt" >"$WORK/diff.log" || fail "the shards differ from the whole city"
obj_faces_by_lot "$WORK/one.obj" >"$WORK/one-faces.txt"
obj_faces_by_lot "$WORK"/shards/city-*.obj >"$WORK/cluster-faces.txt"
cmp -s "$WORK/one-faces.txt" "$WORK/cluster-faces.txt" ||
    fail "the shards' OBJ files differ from the whole city's: $(diff "$WORK/one-faces.txt" "$WORK/cluster-faces.txt" | head -c 600)"
echo "PASS"
