#!/usr/bin/env bash
# `marrowick check` and `generate --stats` without any display: the sample
# grammars pass clean with the real image decoder; a fixture with every kind
# of warning gives each with its place and status 1; a grammar that does not
# load gives status 2 and its place; the rule statistics of a generation
# count the components it made.
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY

# Runs the program with the given arguments; sets STATUS, output in $WORK/out and $WORK/err.
run() {
    STATUS=0
    timeout 60 "$PROGRAM" "$@" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
}

for grammar in grammars/*.grammar; do
    run check "$grammar"
    [ "$STATUS" = 0 ] || fail "check $grammar exits with $STATUS: $(cat "$WORK/out")"
    [ "$(cat "$WORK/out")" = "$grammar: lots are independent: a city is derived on every core and can be made in shards (--shard)
$grammar: no warnings" ] || fail "check $grammar prints: $(cat "$WORK/out")"
done

# A grammar whose lots pass a value on through what an unnamed roof makes:
# the note names the place that carries, without counting as a warning.
run check tests/fixtures/roof_counter.grammar
[ "$STATUS" = 0 ] && [ "$(cat "$WORK/out")" = "tests/fixtures/roof_counter.grammar:2:26: note: lots carry values: a lot may read 'n' before it assigns it, so a city is made lot by lot in order, on one core, and --shard refuses it
  2: 2: finished -> Assign(n, n + 1) Size(n, 1, 1) Repeat(X, 1) { t }
                              ^
tests/fixtures/roof_counter.grammar: no warnings" ] || fail "check of a grammar that carries: $STATUS $(cat "$WORK/out")"

# In a folder whose textures/ holds one good image and one that is no image.
mkdir -p "$WORK/project/textures"
cp "$FIXTURES/../../fixtures/textures/"*.bmp "$WORK/project/textures/"
cp "$FIXTURES/../../fixtures/warnings.grammar" "$WORK/project/"
pushd "$WORK/project" >/dev/null
run check warnings.grammar
popd >/dev/null
[ "$STATUS" = 1 ] || fail "check of the warnings fixture exits with $STATUS"
[ ! -s "$WORK/err" ] || fail "check writes errors: $(cat "$WORK/err")"
tail -n 1 "$WORK/out" | grep -qxF "warnings.grammar: 11 warnings" || fail "closing line: $(tail -n 1 "$WORK/out")"
[ "$(grep -c '^warnings.grammar:[0-9]*:[0-9]*: warning: ' "$WORK/out")" = 11 ] ||
    fail "not 11 located warnings: $(cat "$WORK/out")"
grep -qxF "warnings.grammar:5:21: warning: texture $WORK/project/textures/broken.bmp cannot be read as an image (it is not an image): the shape is drawn untextured" "$WORK/out" ||
    fail "the image that is no image is not found out: $(cat "$WORK/out")"
# Three lines per warning, the hint under the misspelt Scope.sX, the note on
# the lots and the closing line: no listing, no scanner notes.
[ "$(wc -l <"$WORK/out")" = 36 ] || fail "check prints more than its warnings: $(cat "$WORK/out")"

printf '1: lot -> Size(1, 2\nend\n' >"$WORK/broken.grammar"
run check "$WORK/broken.grammar"
[ "$STATUS" = 2 ] || fail "check of a broken grammar exits with $STATUS"
[ "$(cat "$WORK/out")" = "syntax error
Error in parsing
$WORK/broken.grammar:2:1: unexpected 'end', expecting ',' or ')'
  2: end
     ^" ] || fail "check of a broken grammar prints: $(cat "$WORK/out")"
run check "$WORK/missing.grammar"
[ "$STATUS" = 2 ] && [ "$(cat "$WORK/out")" = "File not found.
Cannot read $WORK/missing.grammar: there is no such file" ] || fail "check of a missing file: $STATUS $(cat "$WORK/out")"
run check
[ "$STATUS" = 2 ] && grep -qF "GRAMMAR is required" "$WORK/err" || fail "check without a grammar: $STATUS $(cat "$WORK/err")"
run check --help
[ "$STATUS" = 0 ] && grep -qF "Exit status: 0 no warnings (with --sites: listed); 1 warnings; 2" "$WORK/out" ||
    fail "check --help: $(cat "$WORK/out")"

# --sites: where each attribute the learner names is drawn, and nothing else.
run check --sites grammars/example.grammar
[ "$STATUS" = 0 ] && [ "$(cat "$WORK/out")" = "att0: grammars/example.grammar:1:20 rand(8, 16)
att1: grammars/example.grammar:3:4 choice of facade (0.7, 0.3)" ] || fail "check --sites: $STATUS $(cat "$WORK/out")"
run check --sites grammars/tower.grammar
[ "$STATUS" = 0 ] && [ "$(cat "$WORK/out")" = "grammars/tower.grammar: no random choices" ] ||
    fail "check --sites without sites: $STATUS $(cat "$WORK/out")"
run check --sites "$WORK/broken.grammar"
[ "$STATUS" = 2 ] && grep -qxF "Error in parsing" "$WORK/out" || fail "check --sites of a broken grammar: $STATUS $(cat "$WORK/out")"

# generate --stats: the rules of the grammar, and as many finished components
# as the generation made.
for city in "" --city; do
    # shellcheck disable=SC2086
    run generate --seed 7 $city --stats grammars/townhouse.grammar
    [ "$STATUS" = 0 ] || fail "generate $city --stats exits with $STATUS: $(cat "$WORK/err")"
    made=$(sed -n 's/^Generated \([0-9]*\) components on .*/\1/p' "$WORK/out")
    what=$([ -n "$city" ] && echo "city of 36 lots" || echo "building")
    grep -qxF "Rule statistics of the last $what ($made components):" "$WORK/out" ||
        fail "generate $city --stats: $(head -n 3 "$WORK/out")"
    [ "$(grep -c '^grammars/townhouse.grammar:[0-9]*: ' "$WORK/out")" = 29 ] || fail "not one line per rule: $(cat "$WORK/out")"
done
# Bytes a terminal acts on, in a grammar (a stray escape sequence and a C1
# control character) and in an asset's line, never reach the terminal raw:
# the warnings and the quoted lines show them escaped.
mkdir -p "$WORK/bytes/assets"
printf '1: lot -> Size(20, 12, 20) { mass } \033\302\233\n2: mass -> Model(bad.obj)\nend\n' >"$WORK/bytes/g.grammar"
printf 'v\033]0;owned\007 1 2 3\n' >"$WORK/bytes/assets/bad.obj"
pushd "$WORK/bytes" >/dev/null
run check g.grammar
popd >/dev/null
[ "$STATUS" = 1 ] || fail "check of a grammar with escape bytes exits with $STATUS: $(cat "$WORK/out")"
for stream in out err; do
    raw=$(LC_ALL=C tr -d '\n\040-\176' <"$WORK/$stream" | wc -c)
    [ "$raw" = 0 ] || fail "$raw raw bytes reach std$stream: $(cat -v "$WORK/$stream")"
done
grep -qxF "g.grammar:1:37: warning: stray character '\x1b' is ignored" "$WORK/out" &&
    grep -qxF "g.grammar:1:38: warning: stray character '\xc2\x9b' is ignored" "$WORK/out" ||
    fail "the stray escape is not shown escaped: $(cat -v "$WORK/out")"
grep -qxF "  1: 1: lot -> Size(20, 12, 20) { mass } \x1b\xc2\x9b" "$WORK/out" ||
    fail "the quoted line is not escaped: $(cat -v "$WORK/out")"
grep -qF "assets/bad.obj cannot be read (a line the OBJ reader would misread: 'v\x1b]0;owned\x07')" "$WORK/out" ||
    fail "the asset's line is not shown escaped: $(cat -v "$WORK/out")"

echo "PASS"
