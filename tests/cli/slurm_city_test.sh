#!/usr/bin/env bash
# scripts/slurm-city makes the folders of the output files before it
# submits (a task cannot make them, and would fail only when it runs), and
# submits nothing when it cannot, nor when no cluster answers. A stand-in
# sbatch records its arguments; a stand-in sinfo answers, or fails as
# Slurm's does without a configuration.
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY

mkdir "$WORK/bin"
cat >"$WORK/bin/sbatch" <<STUB
#!/usr/bin/env bash
echo "\$@" >"$WORK/submitted"
echo 42
STUB
cat >"$WORK/bin/sinfo" <<STUB
#!/usr/bin/env bash
[ -z "\${NO_CLUSTER:-}" ] && exit 0
echo "sinfo: error: _establish_config_source: failed to fetch config" >&2
echo "sinfo: fatal: Could not establish a configuration source" >&2
exit 1
STUB
chmod +x "$WORK/bin/sbatch" "$WORK/bin/sinfo"
city() { PATH="$WORK/bin:$PATH" MARROWICK="$PROGRAM" "$REPO_ROOT/scripts/slurm-city" -l "$WORK/logs" "$@"; }

cd "$WORK"
out=$(city -n 2 --sbatch --parsable -- --seed 7 --grid 4 -o out/district-%a.glb \
    --picture=pictures/%a/city.png grammars/townhouse.grammar 2>"$WORK/said") || fail "slurm-city failed: $(cat "$WORK/said")"
[ "$out" = 42 ] || fail "standard output is not sbatch's alone: $out"
for folder in out pictures/0 pictures/1; do
    [ -d "$folder" ] || fail "no folder $folder/ before submitting"
done
grep -qx "slurm-city: made the output folder out/" "$WORK/said" || fail "making out/ is not said: $(cat "$WORK/said")"
[ -s "$WORK/submitted" ] || fail "nothing submitted"

rm "$WORK/submitted"
touch blocker
! city -- --seed 7 --grid 4 -o blocker/out/city-%a.glb grammars/townhouse.grammar 2>"$WORK/said" ||
    fail "slurm-city submits though blocker/out/ cannot be made"
[ "$(cat "$WORK/said")" = "slurm-city: cannot make the output folder blocker/out/: Not a directory" ] ||
    fail "a folder that cannot be made says: $(cat "$WORK/said")"
[ ! -e "$WORK/submitted" ] || fail "sbatch ran though the output folder cannot be made"

# No cluster: one line that says what to do; nothing made, nothing submitted.
! NO_CLUSTER=1 city -- --seed 7 --grid 4 -o far/city-%a.glb grammars/townhouse.grammar 2>"$WORK/said" ||
    fail "slurm-city succeeds though no cluster answers"
[ "$(cat "$WORK/said")" = 'slurm-city: no Slurm cluster answers (sinfo: fatal: Could not establish a configuration source): run this where sbatch reaches a cluster, or try one on this machine: eval "$(scripts/slurm-local start)" (docs/cluster.md)' ] ||
    fail "without a cluster slurm-city says: $(cat "$WORK/said")"
[ ! -e far ] && [ ! -e "$WORK/submitted" ] || fail "slurm-city made or submitted something without a cluster"
echo PASS
