#!/usr/bin/env bash
# A city split over Slurm: the single-node cluster of scripts/slurm-local
# (munged, slurmctld and slurmd on private ports, sockets and folders), a
# 4-task job array submitted with scripts/slurm-city on an 8 by 8 grid, and
# the lots of the four shards compared with those of one process, by digest
# and face by face in their OBJ files; then the 17 building outlines of the
# OpenStreetMap fixture in three shards, compared the same way; then a city
# as 3D Tiles in four shards and the last step (slurm-city --wait runs it),
# compared file by file with one process's. Whatever the outcome, scripts/slurm-local
# stop cancels the job while the daemons still run, then stops them by their
# process ids. Needs root (the daemons) and the Debian packages munge and
# slurm-wlm.
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the Slurm daemons need root"
    exit 77
fi
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY
GRAMMAR=grammars/townhouse.grammar
chmod 755 "$WORK"  # munged wants every folder above its socket searchable

# The single-node cluster of scripts/slurm-local, as a user starts it to try
# the cluster route; stopped before lib.sh cleans up (its stop cancels the
# job first, or its tasks would go on writing in a folder being removed).
SLURM_FOLDER="$WORK/slurm"
JOB=""

# Without a cluster, slurm-city says in one line what to do, and makes nothing.
NO_CLUSTER=$(SLURM_CONF="$WORK/none.conf" MARROWICK="$PROGRAM" scripts/slurm-city -l "$WORK/none" -- \
    --seed 7 --grid 8 -o "$WORK/none/city-%a.obj" "$GRAMMAR" 2>&1) && fail "slurm-city without a cluster succeeded"
[ "$(wc -l <<<"$NO_CLUSTER")" = 1 ] && grep -qF 'slurm-city: no Slurm cluster answers (' <<<"$NO_CLUSTER" &&
    grep -qF 'scripts/slurm-local start' <<<"$NO_CLUSTER" || fail "slurm-city without a cluster said: $NO_CLUSTER"
[ ! -e "$WORK/none" ] || fail "slurm-city without a cluster made $WORK/none"

stop_cluster() {
    scripts/slurm-local stop -d "$SLURM_FOLDER" || true
    cleanup
}
trap stop_cluster EXIT

array_done() { [ -z "$(squeue -h -j "$JOB" 2>/dev/null)" ]; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# What the daemons logged, for a failure's message.
daemon_logs() {
    local log
    for log in "$SLURM_FOLDER"/*.log; do
        [ -s "$log" ] && { echo "--- $log (last 15 lines):"; tail -n 15 "$log"; }
    done
    return 0
}

ENVIRONMENT=$(scripts/slurm-local start -d "$SLURM_FOLDER" 2>"$WORK/start.log") ||
    fail "scripts/slurm-local did not start the cluster: $(cat "$WORK/start.log")"
eval "$ENVIRONMENT"
[ "$SLURM_CONF" = "$SLURM_FOLDER/slurm.conf" ] || fail "scripts/slurm-local printed: $ENVIRONMENT"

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

# Building outlines from a file split the same way: 3 tasks on the 17
# buildings of the OpenStreetMap fixture, lot by lot as one process.
LOTS=tests/fixtures/osm/somes.pbf
SUBMITTED=$(MARROWICK="$PROGRAM" scripts/slurm-city -n 3 -l "$WORK/outlines" --sbatch --parsable -- \
    --seed 7 --lots "$LOTS" --digests -o "$WORK/outlines/town-%a.obj" "$GRAMMAR") || fail "sbatch refused the outline job"
JOB=${SUBMITTED%%;*}
wait_for 120 array_done || fail "the outline job did not end: $(squeue 2>&1) $(daemon_logs)"
grep -h '^lot ' "$WORK"/outlines/shard-*.log | sort >"$WORK/outlines.txt"
"$PROGRAM" generate --seed 7 --lots "$LOTS" --digests -o "$WORK/town.obj" "$GRAMMAR" | grep '^lot ' | sort >"$WORK/town.txt"
[ "$(wc -l <"$WORK/town.txt")" = 17 ] || fail "one process made $(wc -l <"$WORK/town.txt") lots of the outlines"
diff "$WORK/town.txt" "$WORK/outlines.txt" >"$WORK/diff.log" || fail "the outline shards differ: $(head -c 600 "$WORK/diff.log")"
obj_faces_by_lot "$WORK/town.obj" >"$WORK/town-faces.txt"
obj_faces_by_lot "$WORK"/outlines/town-*.obj >"$WORK/outline-faces.txt"
cmp -s "$WORK/town-faces.txt" "$WORK/outline-faces.txt" || fail "the outline shards' OBJ files differ from one process's"

# A city as 3D Tiles: four tasks write the leaves of their shards into one
# folder and, with --wait, slurm-city makes the rest once they are done; the
# same files, byte for byte, as one process.
timeout 150 env MARROWICK="$PROGRAM" scripts/slurm-city -n 4 -l "$WORK/tiles-logs" --wait -- \
    --seed 7 --grid 6 -o "$WORK/tiles/tileset.json" "$GRAMMAR" >"$WORK/tileset.log" 2>&1 ||
    fail "the tiles job: $(cat "$WORK/tileset.log") $(cat "$WORK"/tiles-logs/shard-*.log 2>/dev/null) $(daemon_logs)"
grep -qE "^Wrote [0-9]+ bytes to $WORK/tiles/tileset.json in" "$WORK/tileset.log" ||
    fail "no last step after the tiles job: $(cat "$WORK/tileset.log")"
mkdir "$WORK/one-tiles"
"$PROGRAM" generate --seed 7 --grid 6 -o "$WORK/one-tiles/tileset.json" "$GRAMMAR" >/dev/null
diff -r "$WORK/one-tiles" "$WORK/tiles" >"$WORK/diff.log" || fail "the cluster's tiles differ: $(head -c 600 "$WORK/diff.log")"

# Stopped, the daemons are gone and so is the folder.
DAEMON_IDS=$(cat "$SLURM_FOLDER/daemons.pids")
[ "$(wc -l <<<"$DAEMON_IDS")" = 3 ] || fail "not three daemons: $DAEMON_IDS"
scripts/slurm-local stop -d "$SLURM_FOLDER" || fail "scripts/slurm-local stop failed"
for pid in $DAEMON_IDS; do
    ! kill -0 "$pid" 2>/dev/null || fail "daemon $pid still runs after scripts/slurm-local stop"
done
[ ! -e "$SLURM_FOLDER" ] || fail "scripts/slurm-local stop left $SLURM_FOLDER"
echo "PASS"
