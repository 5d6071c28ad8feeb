#!/usr/bin/env bash
# Command keys typed on the canvas, which has the keyboard focus from the
# start: space generates and the next frame shows the building, 'c' a city of
# 36 lots; '1', '2' and 'l' change the picture and a second press restores it;
# a key without a command prints nothing and changes nothing.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick --seed 7 tests/gui/fixtures/floors.grammar
wait_for_line "adding timeout"
wait_for_canvas "the canvas is not the clear grey before any generation" nothing_drawn

mark_console
press space
wait_for_prefix "Generated components: "
new_lines | grep -qE '^Generated components: 9 in [0-9]+ ms$' ||
    fail "space printed: $(new_lines)"
wait_for_canvas "after space the canvas shows no building" drawn_more_than 2000
drawn=$(drawn_pixels "$CANVAS_SHOT")
remember_canvas
cp "$WORK/reference.png" "$WORK/building.png"

for key in 1 2 l; do
    press "$key"
    wait_for_canvas "key '$key' does not change the picture" differs_from "$WORK/building.png" 100
    press "$key"
    wait_for_canvas "key '$key' pressed twice does not restore the picture" same_as "$WORK/building.png"
done

mark_console
press x F5
canvas_unchanged "keys without a command changed the picture"
[ -z "$(new_lines)" ] || fail "keys without a command printed: $(new_lines)"

mark_console
press c
wait_for_prefix "Generated 324 components in "
city=$(new_lines)
[ "$(echo "$city" | head -n 1)" = "Generating city..." ] &&
    echo "$city" | tail -n +2 | grep -qxE 'Generated 324 components in [0-9]+' &&
    [ "$(echo "$city" | wc -l)" = 2 ] || fail "'c' printed: $city"
wait_for_canvas "the city does not cover more than the building" drawn_more_than "$drawn"
echo "PASS"
