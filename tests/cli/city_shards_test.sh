#!/usr/bin/env bash
# `generate --grid` and `--shard`: shards run as separate processes make,
# together, the whole city lot for lot (compared by the digest of every
# lot's components, and by every face of their OBJ files); the progress line
# shows on a terminal only.
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY

GRAMMAR=grammars/townhouse.grammar


generate_lots --grid 8x5 -o "$WORK/whole.obj" >"$WORK/whole"
[ "$(wc -l <"$WORK/whole")" = 40 ] || fail "an 8 by 5 grid makes $(wc -l <"$WORK/whole") lots"
grep -qxE 'lot 7 4: [0-9]+ components, digest [0-9a-f]{16}' "$WORK/whole" || fail "no lot 7 4: $(tail -n 2 "$WORK/whole")"
grep -qE '^Generated [0-9]+ components on 40 lots in [0-9]+ ms$' "$WORK/summary" || fail "summary: $(cat "$WORK/summary")"
[ "$(cut -d, -f2 "$WORK/whole" | sort -u | wc -l)" = 40 ] || fail "lots repeat one another"

: >"$WORK/shards"
for k in 0 1 2; do
    generate_lots --grid 8x5 --shard "$k/3" -o "$WORK/shard-$k.obj" >>"$WORK/shards"
    expected=$(( (40 - k + 2) / 3 ))
    grep -qE "^Generated [0-9]+ components on $expected lots in" "$WORK/summary" ||
        fail "shard $k/3 summary: $(cat "$WORK/summary")"
done
shards_make_the_whole 40

# --city is the 6 by 6 grid; a grid of one side is square.
[ "$(generate_lots --city)" = "$(generate_lots --grid 6)" ] || fail "--city and --grid 6 make different cities"
[ "$(generate_lots --grid 6x6)" = "$(generate_lots --grid 6)" ] || fail "--grid 6x6 and --grid 6 make different cities"

# More shards than lots: the last ones make nothing, and say so.
generate_lots --grid 2 --shard 5/9 >/dev/null
grep -qE '^Generated 0 components on 0 lots in' "$WORK/summary" || fail "empty shard: $(cat "$WORK/summary")"

while IFS='|' read -r line args; do
    STATUS=0
    # shellcheck disable=SC2086
    "$PROGRAM" generate $args "$GRAMMAR" >/dev/null 2>"$WORK/err" || STATUS=$?
    [ "$STATUS" = 2 ] || fail "generate $args exits with $STATUS, not 2"
    grep -qF -- "$line" "$WORK/err" || fail "generate $args: no \"$line\" in: $(cat "$WORK/err")"
done <<CASES
--shard needs --seed|--shard 0/2
--shard needs K/N, whole numbers with 0 <= K < N, not '2/2'|--seed 1 --shard 2/2
--shard needs K/N|--seed 1 --shard 1
--shard needs K/N|--seed 1 --shard -1/2
--grid needs W or WxH, whole numbers from 1 to 100000, not '0x3'|--grid 0x3
--grid needs W or WxH|--grid 3x
--grid needs W or WxH|--grid 100001
--city is the 6 by 6 city and --grid a city of its own size: give one of them|--city --grid 3
CASES

# A grammar whose lots count themselves passes a value from lot to lot: the
# whole city is made, a shard refuses with one line and writes nothing.
COUNTER="$WORK/counter.grammar"
printf '1: lot -> Assign(n, n + 1) Translate(0, n, 0) Texture(brick.bmp)\nend\n' >"$COUNTER"
"$PROGRAM" generate --seed 1 --grid 3 -o "$WORK/whole.obj" "$COUNTER" >/dev/null 2>"$WORK/err" ||
    fail "the whole counting city: $(cat "$WORK/err")"
STATUS=0
"$PROGRAM" generate --seed 1 --grid 3 --shard 1/2 -o "$WORK/part.obj" "$COUNTER" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
[ "$STATUS" = 1 ] || fail "a shard of a counting city exits with $STATUS, not 1"
[ "$(cat "$WORK/err")" = "marrowick: $COUNTER:1:21: --shard cannot split this city: a lot may read 'n' before it assigns it, so lots depend on the lots made before them" ] ||
    fail "refusal: $(cat "$WORK/err")"
[ ! -s "$WORK/out" ] || fail "the refused shard prints: $(cat "$WORK/out")"
[ -z "$(find "$WORK" -name 'part*')" ] || fail "the refused shard writes $(find "$WORK" -name 'part*')"

# Values also pass through the shapes an operation names by itself: what an
# unnamed roof makes ("finished") and what Model makes ("terminal").
for carrier in roof_counter model_counter; do
    grammar="tests/fixtures/$carrier.grammar"
    STATUS=0
    "$PROGRAM" generate --seed 1 --grid 3 --shard 0/2 "$grammar" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
    [ "$STATUS" = 1 ] && grep -q "^marrowick: $grammar:2:26: --shard cannot split this city: a lot may read 'n'" "$WORK/err" ||
        fail "a shard of $carrier exits with $STATUS: $(cat "$WORK/err")"
done

# A run that lasts: progress on a terminal, nothing on a file. The run is
# stopped once it has shown what it should.
BIG=(generate --seed 1 --grid 1000 grammars/facade.grammar)
"$PROGRAM" "${BIG[@]}" >/dev/null 2>"$WORK/quiet" &
PROGRAM_PID=$!
# Past the first second of the run by the process's own time (user and
# system), however busy the machine.
TICKS=$(getconf CLK_TCK)
cpu_ticks() { awk '$3 == "Z" { print "gone"; exit } { print $14 + $15 }' "/proc/$PROGRAM_PID/stat" 2>/dev/null || echo gone; }
deadline=$((SECONDS + 120))
until ticks=$(cpu_ticks) && [ "$ticks" != gone ] && [ "$ticks" -ge $((TICKS * 3 / 2)) ]; do
    [ "$ticks" != gone ] || fail "a million lots made in under 1.5 s of processor time?"
    [ $SECONDS -lt $deadline ] || fail "the run had 1.5 s of processor time in 120 s"
    sleep 0.1
done
kill "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
[ ! -s "$WORK/quiet" ] || fail "progress written to a file: $(head -c 200 "$WORK/quiet")"

script -qfec "sh -c 'echo \$\$ >$WORK/pid; exec \"$PROGRAM\" ${BIG[*]}'" "$WORK/terminal" >/dev/null 2>&1 &
SCRIPT_PID=$!
for _ in $(seq 1 300); do
    grep -qE 'of 1000000 lots, [0-9]+ components, [0-9.]+ million components/s' "$WORK/terminal" 2>/dev/null && break
    sleep 0.1
done
PROGRAM_PID=$(cat "$WORK/pid")
kill "$PROGRAM_PID" 2>/dev/null || true
wait "$SCRIPT_PID" 2>/dev/null || true
grep -qE $'\r[0-9]+ of 1000000 lots, [0-9]+ components, [0-9.]+ million components/s' "$WORK/terminal" ||
    fail "no progress on a terminal: $(head -c 300 "$WORK/terminal")"
echo "PASS"
