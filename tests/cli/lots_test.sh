#!/usr/bin/env bash
# `generate --lots`: a city on the outlines of a footprint file. Shards run
# as separate processes make, together, the whole city lot for lot; a bad
# outline is skipped with one line and exit status 3 while the others are
# made; a file that is no footprint file is refused whole, nothing written.
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY

GRAMMAR=grammars/townhouse.grammar
OSM=tests/fixtures/osm/somes.pbf


generate_lots --lots "$OSM" -o "$WORK/whole.obj" >"$WORK/whole"
[ "$(wc -l <"$WORK/whole")" = 17 ] || fail "the 17 buildings make $(wc -l <"$WORK/whole") lots"
grep -qxE 'lot 16: [0-9]+ components, digest [0-9a-f]{16}' "$WORK/whole" || fail "no lot 16: $(tail -n 2 "$WORK/whole")"
grep -qE '^Generated [0-9]+ components on 17 lots in [0-9]+ ms$' "$WORK/summary" || fail "summary: $(cat "$WORK/summary")"
# On one thread or four, the same lots.
[ "$(generate_lots --lots "$OSM" --threads 1)" = "$(cat "$WORK/whole")" ] || fail "one thread makes other lots"
[ "$(generate_lots --lots "$OSM" --threads 4)" = "$(cat "$WORK/whole")" ] || fail "four threads make other lots"
# The file says where its origin lies: the middle of the buildings, in Wellington.
sed -n 2p "$WORK/whole.obj" | grep -qE '^# origin: longitude 174\.86[0-9]{5}, latitude -41\.25[0-9]{5} \(WGS84\); x east, y up, z south, in metres of \+proj=tmerc ' ||
    fail "no origin in the OBJ file: $(sed -n 2p "$WORK/whole.obj")"

: >"$WORK/shards"
for k in 0 1 2; do
    generate_lots --lots "$OSM" --shard "$k/3" -o "$WORK/shard-$k.obj" >>"$WORK/shards"
    expected=$(( (17 - k + 2) / 3 ))
    grep -qE "^Generated [0-9]+ components on $expected lots in" "$WORK/summary" ||
        fail "shard $k/3 summary: $(cat "$WORK/summary")"
done
shards_make_the_whole 17

# A bow tie between two squares: skipped with one line, the squares made.
square() { echo "{\"type\":\"Feature\",\"id\":\"$1\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[$2,50],[$2.0001,50],[$2.0001,50.0001],[$2,50.0001],[$2,50]]]}}"; }
BOWTIE='{"type":"Feature","id":"tie","geometry":{"type":"Polygon","coordinates":[[[10,50],[10.0001,50.0001],[10.0001,50],[10,50.0001],[10,50]]]}}'
echo "{\"type\":\"FeatureCollection\",\"features\":[$(square a 10), $BOWTIE, $(square b 11)]}" >"$WORK/lots.geojson"
STATUS=0
"$PROGRAM" generate --seed 7 --digests --lots "$WORK/lots.geojson" -o "$WORK/bad.glb" "$GRAMMAR" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
[ "$STATUS" = 3 ] || fail "a skipped outline exits with $STATUS, not 3: $(cat "$WORK/err")"
[ "$(cat "$WORK/err")" = "marrowick: $WORK/lots.geojson: feature 1 (id tie) skipped: its outline crosses itself" ] ||
    fail "skipped line: $(cat "$WORK/err")"
[ "$(grep -c '^lot [02]: ' "$WORK/out")" = 2 ] || fail "the good lots: $(cat "$WORK/out")"
[ -s "$WORK/bad.glb" ] || fail "no file with the good lots"

while IFS='|' read -r status line args; do
    STATUS=0
    # shellcheck disable=SC2086
    "$PROGRAM" generate $args "$GRAMMAR" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
    [ "$STATUS" = "$status" ] || fail "generate $args exits with $STATUS, not $status"
    [ "$(cat "$WORK/err")" = "$line" ] || fail "generate $args: \"$(cat "$WORK/err")\", not \"$line\""
    [ ! -e "$WORK/refused.obj" ] || fail "generate $args writes a file"
done <<CASES
2|marrowick: --lots makes a city on the outlines of its file and --grid a grid: give one of them|--lots $OSM --grid 3
2|marrowick: --lots makes a city on the outlines of its file and --city a grid: give one of them|--city --lots $OSM
1|marrowick: $GRAMMAR: it is not a GeoJSON FeatureCollection|--lots $GRAMMAR -o $WORK/refused.obj
1|marrowick: Cannot read $WORK: it is a folder|--lots $WORK -o $WORK/refused.obj
CASES
echo "PASS"
