#!/usr/bin/env bash
# `generate -o DIR/tileset.json`: a city as 3D Tiles. tests/clients/check_tileset.js
# reads every tile as a viewer does (content inside its box on the tileset's
# z-up axes, boxes nested, errors, images shared, the place on the globe)
# and runs the glTF validator on each; shards and `marrowick tileset DIR`
# write the same files, byte for byte, as one run; what cannot be done says
# why in one line and leaves no tileset.json.
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY

GRAMMAR=grammars/townhouse.grammar
OSM=tests/fixtures/osm/somes.pbf
VALIDATOR=$(dirname "$PROGRAM")/tools/node_modules
[ -d "$VALIDATOR/gltf-validator" ] || fail "no glTF validator in $VALIDATOR: run scripts/install-test-tools"

# tiles DIR ARGS...: generate the city of ARGS into DIR/tileset.json.
tiles() {
    local dir=$1
    shift
    mkdir -p "$dir"
    "$PROGRAM" generate --seed 5 "$@" -o "$dir/tileset.json" "$GRAMMAR" >"$OUT" 2>"$ERR" ||
        fail "generate $* exits with $?"
}

check() {
    node tests/clients/check_tileset.js "$VALIDATOR" "$1" >"$WORK/check" || fail "$1: $(cat "$WORK/check")"
}

# shards DIR N ARGS...: the N shards of the city one after another, then the last step.
shards() {
    local dir=$1 count=$2 k
    shift 2
    for ((k = 0; k < count; ++k)); do
        tiles "$dir" "$@" --shard "$k/$count" --threads 1
        grep -qF "to the leaves of shard $k/$count of $dir/tileset.json" "$OUT" || fail "shard $k/$count: $(cat "$OUT")"
        [ ! -e "$dir/tileset.json" ] || fail "shard $k/$count writes tileset.json before the last step"
    done
    "$PROGRAM" tileset "$dir" >"$OUT" 2>"$ERR" || fail "tileset $dir exits with $?: $(cat "$ERR")"
    grep -qE "^Wrote [0-9]+ bytes to $dir/tileset.json in [0-9]+ ms$" "$OUT" || fail "tileset: $(cat "$OUT")"
}

# refused DIR LINE: the last step in DIR stops with exit status 1 and LINE
# alone, and writes no tileset.json.
refused() {
    local status=0
    "$PROGRAM" tileset "$1" >"$OUT" 2>"$ERR" || status=$?
    [ "$status" = 1 ] || fail "the last step in $1 exits with $status"
    [ "$(cat "$ERR")" = "marrowick: $2" ] || fail "the last step in $1: $(cat "$ERR")"
    [ ! -e "$1/tileset.json" ] || fail "the last step in $1 writes tileset.json"
}

# A 5 by 3 grid: six leaves of up to 2 by 2 lots, the parents' masses.
tiles "$WORK/whole" --grid 5x3 --threads 2
grep -qx "Exported [0-9]* components to $WORK/whole/tileset.json" "$OUT" || fail "summary: $(cat "$OUT")"
check "$WORK/whole"
grep -qE '^9 tiles, 6 leaves, 9 contents, [0-9]+ vertices in their boxes$' "$WORK/check" ||
    fail "the 5 by 3 grid: $(cat "$WORK/check")"
# Each texture once, beside the tiles, not in them.
[ "$(ls "$WORK/whole/textures")" = "$(printf '%s\n' brick.bmp.png door.bmp.png plaster.bmp.png roof.bmp.png stone.bmp.png window.bmp.png)" ] ||
    fail "textures: $(ls "$WORK/whole/textures")"

# Other shapes in their boxes: placed meshes standing out of facades without
# depth (village), roofs of every kind and turned parts (tower, hiphouse).
for other in village tower hiphouse; do
    mkdir -p "$WORK/$other"
    "$PROGRAM" generate --seed 5 --grid 2x1 -o "$WORK/$other/tileset.json" "grammars/$other.grammar" >"$OUT" 2>"$ERR" ||
        fail "generate $other exits with $?"
    check "$WORK/$other"
done

# Lots with nothing to show (only components out of finite numbers) are left
# out of the tree; a city of nothing but those makes no tileset, and says so.
printf '1: lot : Scope.px > 0 -> Size(1 / 0, 1, 1) Texture(brick.bmp)\n2: lot : Scope.px < 1 -> Size(3, 4, 5) Texture(brick.bmp)\nend\n' >"$WORK/west.grammar"
mkdir -p "$WORK/west" "$WORK/nothing"
"$PROGRAM" generate --seed 5 --grid 6x1 -o "$WORK/west/tileset.json" "$WORK/west.grammar" >"$OUT" 2>"$ERR" ||
    fail "the west half exits with $?"
check "$WORK/west"
grep -qE '^3 tiles, 2 leaves, 3 contents' "$WORK/check" || fail "the west half: $(cat "$WORK/check")"
printf '1: lot -> Size(1 / 0, 1, 1) Texture(brick.bmp)\nend\n' >"$WORK/nothing.grammar"
STATUS=0
"$PROGRAM" generate --seed 5 --grid 2 -o "$WORK/nothing/tileset.json" "$WORK/nothing.grammar" >"$OUT" 2>"$ERR" || STATUS=$?
[ "$STATUS" = 1 ] || fail "a city of nothing exits with $STATUS"
[ "$(cat "$ERR")" = "marrowick: cannot make $WORK/nothing/tileset.json: no lot of the city has anything to show" ] ||
    fail "a city of nothing: $(cat "$ERR")"
[ ! -e "$WORK/nothing/tileset.json" ] || fail "a tileset.json of nothing"

# A grammar whose path is no UTF-8: the leaves' files still say which city.
ODD="$WORK/odd"$'\xff'".grammar"
cp grammars/example.grammar "$ODD"
mkdir -p "$WORK/odd"
"$PROGRAM" generate --seed 5 --grid 2 -o "$WORK/odd/tileset.json" "$ODD" >"$OUT" 2>"$ERR" ||
    fail "a grammar of a path that is no UTF-8 exits with $?"
check "$WORK/odd"

# Shards in any number, one of them with no leaf at all, make the same files.
for count in 4 7; do
    shards "$WORK/shards-$count" "$count" --grid 5x3
    diff -r "$WORK/whole" "$WORK/shards-$count" >"$WORK/diff" || fail "$count shards differ: $(head -5 "$WORK/diff")"
done

# Compressed: every tile, the parents too, holds its geometry compressed,
# about four times smaller, and shards with the last step make the same files.
tiles "$WORK/packed" --grid 5x3 --threads 2 --compress
check "$WORK/packed"
grep -qE '^9 tiles, 6 leaves, 9 contents, ' "$WORK/check" || fail "the compressed grid: $(cat "$WORK/check")"
for glb in "$WORK"/packed/tiles/*.glb; do
    grep -qa '"extensionsRequired":\["EXT_meshopt_compression","KHR_mesh_quantization"\]' "$glb" ||
        fail "$glb is not compressed"
done
plain=$(cat "$WORK"/whole/tiles/*.glb | wc -c) packed=$(cat "$WORK"/packed/tiles/*.glb | wc -c)
[ $((packed * 3)) -lt "$plain" ] || fail "compressed tiles take $packed bytes, plain ones $plain"
shards "$WORK/packed-shards" 3 --grid 5x3 --compress
diff -r "$WORK/packed" "$WORK/packed-shards" >"$WORK/diff" || fail "compressed shards differ: $(head -5 "$WORK/diff")"

# Before every shard is done.
mkdir -p "$WORK/part"
for k in 0 1 2; do tiles "$WORK/part" --grid 5x3 --shard "$k/4"; done
refused "$WORK/part" "cannot read $WORK/part/tiles/leaf_3.json: there is no such file: every shard must have written its tiles before the tileset is made"

# With leaves of another city (another --seed), which are not taken for this one's.
mkdir -p "$WORK/mixed"
tiles "$WORK/mixed" --grid 5x3 --shard 0/2
"$PROGRAM" generate --seed 6 --grid 5x3 --shard 1/2 -o "$WORK/mixed/tileset.json" "$GRAMMAR" >/dev/null ||
    fail "the second shard of the mixed city"
refused "$WORK/mixed" "cannot make $WORK/mixed/tileset.json: $WORK/mixed/tiles/leaf_0.json is of another city (--seed 5 --grid 5x3 $GRAMMAR) than tiles/plan.json (--seed 6 --grid 5x3 $GRAMMAR): write the leaves of every shard with the same options"
# Nor compressed leaves beside plain ones.
mkdir -p "$WORK/half-packed"
tiles "$WORK/half-packed" --grid 5x3 --shard 0/2 --compress
tiles "$WORK/half-packed" --grid 5x3 --shard 1/2
refused "$WORK/half-packed" "cannot make $WORK/half-packed/tileset.json: $WORK/half-packed/tiles/leaf_0.json is of another city (--seed 5 --grid 5x3 --compress $GRAMMAR) than tiles/plan.json (--seed 5 --grid 5x3 $GRAMMAR): write the leaves of every shard with the same options"

# With a leaf's file spoilt: one line naming it, never a crash.
while IFS='|' read -r name spoil line; do
    rm -rf "${WORK:?}/$name"
    cp -r "$WORK/whole" "$WORK/$name"
    rm "$WORK/$name/tileset.json"
    sed -i "$spoil" "$WORK/$name/tiles/leaf_0.json"
    refused "$WORK/$name" "cannot read $WORK/$name/tiles/leaf_0.json: $line"
done <<CASES
no-object|s/"lots":\[/"lots":[7,/|lot 0 is not as Marrowick writes it
bad-mass|s/"masses":\[\[/"masses":[["x",/|lot 0 is not as Marrowick writes it
cut|s/.\{40\}\$//|it is no tile file of Marrowick's
no-box|s/"box"/"bx"/|it is no tile file of Marrowick's
CASES

# A town on footprints: its root placed on the globe at the origin of its metres.
tiles "$WORK/town" --lots "$OSM"
check "$WORK/town"
shards "$WORK/town-shards" 3 --lots "$OSM"
diff -r "$WORK/town" "$WORK/town-shards" >"$WORK/diff" || fail "the town's shards differ: $(head -5 "$WORK/diff")"

while IFS='|' read -r status line args; do
    STATUS=0
    # shellcheck disable=SC2086
    "$PROGRAM" $args >"$OUT" 2>"$ERR" || STATUS=$?
    [ "$STATUS" = "$status" ] || fail "$args exits with $STATUS, not $status"
    [ "$(cat "$ERR")" = "marrowick: $line" ] || fail "$args: $(cat "$ERR")"
done <<CASES
2|a tileset is made of a city: give --city, --grid or --lots|generate --seed 1 -o $WORK/one/tileset.json $GRAMMAR
2|cannot write $WORK/city.json: unknown format .json (use .glb, .gltf or .obj)|generate --seed 1 --city -o $WORK/city.json $GRAMMAR
1|cannot write $WORK/none/tiles/: folder $WORK/none/ does not exist|generate --seed 1 --city -o $WORK/none/tileset.json $GRAMMAR
CASES
refused "$WORK/empty" "cannot read $WORK/empty/tiles/plan.json: No such file or directory"
echo "PASS"
