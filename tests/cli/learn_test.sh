#!/usr/bin/env bash
# Learned taste without a window: `learn` runs the rule learner (Weka) on a
# learning file and writes its listing; `generate --rules` applies a listing
# or a rule file to buildings, grids and shards. Each failure is one line
# and its exit status.
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY

GRAMMAR=tests/fixtures/narrow_low.grammar

# Runs the program; sets STATUS, output in $WORK/out and $WORK/err.
run() {
    STATUS=0
    timeout 120 "$PROGRAM" "$@" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
}
# Fails unless the last run exited with $1 and wrote exactly line $2 on standard error.
refused() {
    [ "$STATUS" = "$1" ] || fail "exit status $STATUS, not $1, with: $(cat "$WORK/err")"
    [ "$(cat "$WORK/err")" = "$2" ] || fail "the error reads \"$(cat "$WORK/err")\", not \"$2\""
}

# A learning file by the taste "narrow and low" (both at most 15) over the
# lots of a 10 by 10 grid, one comment and four rows (the faces) per lot.
run generate --seed 3 --grid 10 -o "$WORK/labels.obj" "$GRAMMAR"
[ "$STATUS" = 0 ] || fail "generate exits with $STATUS: $(cat "$WORK/err")"
{
    printf '@relation buildings\n@attribute att0 real\n@attribute att1 real\n@attribute class {+,-}\n'
    printf '%% att0: %s:1:16 rand(6, 30)\n%% att1: %s:1:29 rand(3, 30)\n@data\n' "$GRAMMAR" "$GRAMMAR"
    lot_sizes "$WORK/labels.obj" |
        awk '{ c = ($3 <= 15 && $4 <= 15) ? "+" : "-"; print "% building"; for (f = 0; f < 4; f++) print $3 "," $4 "," c }'
} >"$WORK/out.arff"

run learn "$WORK/out.arff"
[ "$STATUS" = 0 ] || fail "learn exits with $STATUS: $(cat "$WORK/err")"
[ "$(head -n 1 "$WORK/out")" = "JRIP rules:" ] || fail "learn's listing starts: $(head -n 3 "$WORK/out")"
grep -q '(att0 <= ' "$WORK/out" && grep -q '(att1 <= ' "$WORK/out" || fail "no rule about both sizes: $(cat "$WORK/out")"
# After the listing, where the attributes it names are drawn: as the file's header says.
places="att0: $GRAMMAR:1:16 rand(6, 30)
att1: $GRAMMAR:1:29 rand(3, 30)"
[ "$(tail -n 2 "$WORK/out")" = "$places" ] || fail "learn's listing ends: $(tail -n 3 "$WORK/out")"
cp "$WORK/out" "$WORK/printed.txt"
run learn -o "$WORK/rules.txt" "$WORK/out.arff"
[ "$STATUS" = 0 ] || fail "learn -o exits with $STATUS: $(cat "$WORK/err")"
grep -qxE "Learned [0-9]+ rules from 400 rows \(100 buildings\) into $WORK/rules.txt" "$WORK/out" ||
    fail "learn -o says: $(cat "$WORK/out")"
[ "$(tail -n 2 "$WORK/out")" = "$places" ] || fail "learn -o says: $(cat "$WORK/out")"
sed '/^% att/d' "$WORK/out.arff" >"$WORK/unplaced.arff"
run learn -o "$WORK/rules.txt" "$WORK/unplaced.arff"
[ "$(tail -n 2 "$WORK/out")" = "att0: no place given in $WORK/unplaced.arff
att1: no place given in $WORK/unplaced.arff" ] || fail "learn from a file without places says: $(cat "$WORK/out")"
# The same but for the learner's times.
[ "$(grep -v '^Time taken' "$WORK/rules.txt")" = "$(grep -v -e '^Time taken' -e '^att' "$WORK/printed.txt")" ] ||
    fail "learn -o writes another listing than learn prints"

# The rules steer every lot of a grid, and a shard is still part of the whole.
run generate --seed 11 --grid 8x5 --rules "$WORK/rules.txt" -o "$WORK/steered.obj" "$GRAMMAR"
[ "$STATUS" = 0 ] || fail "generate --rules exits with $STATUS: $(cat "$WORK/err")"
grep -qx "Decision rules on: [0-9]* rules in force, about att0, att1" "$WORK/out" || fail "generate --rules says: $(cat "$WORK/out")"
! grep -q "rejected every redraw" "$WORK/out" || fail "the rules ran into the redraw limit: $(cat "$WORK/out")"
kept=$(lot_sizes "$WORK/steered.obj" | awk '$3 <= 15 && $4 <= 15' | wc -l)
[ "$kept" -ge 36 ] || fail "only $kept of 40 steered lots are narrow and low"
run generate --seed 11 --grid 8x5 -o "$WORK/free.obj" "$GRAMMAR"
free=$(lot_sizes "$WORK/free.obj" | awk '$3 <= 15 && $4 <= 15' | wc -l)
[ "$free" -lt 20 ] || fail "$free of 40 lots are narrow and low without the rules"

digests() {
    "$PROGRAM" generate --seed 11 --grid 8x5 --digests --rules "$@" "$GRAMMAR" | grep '^lot ' || true
}
digests "$WORK/rules.txt" | sort >"$WORK/whole"
for k in 0 1 2; do digests "$WORK/rules.txt" --shard "$k/3"; done | sort >"$WORK/shards"
[ "$(wc -l <"$WORK/whole")" = 40 ] && diff -q "$WORK/whole" "$WORK/shards" >/dev/null ||
    fail "the shards with rules differ from the whole city with rules"
# The rule file that Load Rules writes steers as the listing does.
printf '2 1 <= 15 0 <= 15 +\n0 -\n' >"$WORK/temp.txt"
run generate --seed 11 --grid 8x5 --rules "$WORK/temp.txt" -o "$WORK/file.obj" "$GRAMMAR"
[ "$(lot_sizes "$WORK/file.obj" | awk '$3 > 15 || $4 > 15' | wc -l)" = 0 ] ||
    fail "a lot breaks the rule file's bounds"

# Failures: one line, the status, nothing written.
run generate --rules "$WORK/none.txt" -o "$WORK/x.obj" "$GRAMMAR"
refused 1 "marrowick: Cannot open $WORK/none.txt"
[ ! -e "$WORK/x.obj" ] || fail "generate with rules it cannot read writes its output"
run generate --rules "$GRAMMAR" "$GRAMMAR"
refused 1 "marrowick: No rules in $GRAMMAR: neither the rule learner's listing nor a rule file like temp.txt"

run learn "$WORK/none.arff"
refused 1 "marrowick: Cannot learn rules: $WORK/none.arff does not exist: label some buildings first"
grep -v -- '-$' "$WORK/out.arff" >"$WORK/good.arff"
run learn "$WORK/good.arff"
refused 1 "marrowick: Cannot learn rules: every row of $WORK/good.arff is labelled good: label some bad buildings too"
MARROWICK_WEKA=$WORK/weka.jar run learn "$WORK/out.arff"
refused 1 "marrowick: Cannot learn rules: the rule learner $WORK/weka.jar is not there (apt-get install weka, or name its jar with --weka or MARROWICK_WEKA)"
run learn --weka "$WORK/none.jar" "$WORK/out.arff"
refused 1 "marrowick: Cannot learn rules: the rule learner $WORK/none.jar is not there (apt-get install weka, or name its jar with --weka or MARROWICK_WEKA)"
STATUS=0
PATH=$WORK "$PROGRAM" learn "$WORK/out.arff" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
refused 1 "marrowick: Cannot learn rules: java is not installed (apt-get install default-jre-headless)"
# A file the learner cannot read: its own words.
printf '@relation buildings\n@data\n%% building\n1,+\n2,-\n' >"$WORK/broken.arff"
run learn "$WORK/broken.arff"
[ "$STATUS" = 1 ] && grep -q '^marrowick: The rule learner failed: Weka exception: ' "$WORK/err" ||
    fail "a file the learner cannot read: status $STATUS, $(cat "$WORK/err")"
run learn -o "$WORK/no/such/folder/rules.txt" "$WORK/out.arff"
[ "$STATUS" = 1 ] && [ "$(wc -l <"$WORK/err")" = 1 ] || fail "learn -o into no folder: status $STATUS, $(cat "$WORK/err")"
run learn
[ "$STATUS" = 2 ] && [ "$(wc -l <"$WORK/err")" = 1 ] || fail "learn without a file: status $STATUS, $(cat "$WORK/err")"
echo "PASS"
