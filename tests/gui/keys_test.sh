#!/usr/bin/env bash
# Command keys typed on the canvas, which has the keyboard focus from the
# start: space generates and the next frame shows the building, 'c' a city of
# 36 lots; '1', '2' and 'l' change the picture and a second press restores it;
# a key without a command prints nothing and changes nothing.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick --seed 7 tests/gui/fixtures/floors.grammar
wait_for_line "adding timeout"
[ "$(canvas_drawn_pixels)" = 0 ] || fail "the canvas is not the clear grey before any generation"

mark_console
press space
wait_for_prefix "Generated components: "
new_lines | grep -qE '^Generated components: 9 in [0-9]+ ms$' ||
    fail "space printed: $(new_lines)"
drawn=$(canvas_drawn_pixels)
[ "$drawn" -gt 2000 ] || fail "after space the canvas shows only $drawn pixels besides the clear grey"
snapshot_canvas "$WORK/building.png"

for key in 1 2 l; do
    press "$key"
    snapshot_canvas "$WORK/key-$key.png"
    [ "$(pixel_difference "$WORK/building.png" "$WORK/key-$key.png")" -gt 100 ] ||
        fail "key '$key' does not change the picture"
    press "$key"
    snapshot_canvas "$WORK/key-$key-twice.png"
    [ "$(pixel_difference "$WORK/building.png" "$WORK/key-$key-twice.png")" = 0 ] ||
        fail "key '$key' pressed twice does not restore the picture"
done

mark_console
press x F5
snapshot_canvas "$WORK/after-x.png"
[ -z "$(new_lines)" ] || fail "keys without a command printed: $(new_lines)"
[ "$(pixel_difference "$WORK/building.png" "$WORK/after-x.png")" = 0 ] ||
    fail "keys without a command changed the picture"

mark_console
press c
wait_for_prefix "Generated 324 components in "
city=$(new_lines)
[ "$(echo "$city" | head -n 1)" = "Generating city..." ] &&
    echo "$city" | tail -n +2 | grep -qxE 'Generated 324 components in [0-9]+' &&
    [ "$(echo "$city" | wc -l)" = 2 ] || fail "'c' printed: $city"
[ "$(canvas_drawn_pixels)" -gt "$drawn" ] || fail "the city does not cover more than the building"
echo "PASS"
