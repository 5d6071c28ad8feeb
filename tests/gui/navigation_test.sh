#!/usr/bin/env bash
# The mouse over the canvas, on a cube centred at the origin, which a quarter
# turn about x or y shows as before: a left drag turns the view by a degree
# per 10 pixels (900 pixels to the right are a quarter turn about y, 300 or
# 450 are not; so are 900 pixels down about x); moving without the button
# turns nothing; with 'z' held the mouse zooms by 1 per 100 pixels (100 down
# shrink the scene to a point), also while dragging, and nothing else; 'r'
# brings back the first view; the middle and right buttons do nothing.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick --seed 7 tests/gui/fixtures/cube.grammar
wait_for_line "adding timeout"
press 1  # untextured: the faces of the cube look alike
press space
wait_for_canvas "space shows no cube" drawn_more_than 2000
remember_canvas
cp "$WORK/reference.png" "$WORK/first.png"
find_canvas
cx=$((CANVAS_X + CANVAS_W / 2))
cy=$((CANVAS_Y + CANVAS_H / 2))
TURNED=1000  # pixels that differ between two turns of the cube that do not look alike
ALIKE=50     # at most: a quarter turn in floating point may move an edge by a pixel

# Drag from ($1, $2) by ($3, $4) pixels in two moves.
drag() {
    point_at "$1" "$2"
    xdotool mousedown 1
    point_at $(($1 + $3 / 2)) $(($2 + $4 / 2))
    point_at $(($1 + $3)) $(($2 + $4))
    xdotool mouseup 1
}
at_most() { [ "$(pixel_difference "$CANVAS_SHOT" "$1")" -le "$2" ]; }  # pixels differ from image $1
eighth_turn() {
    convert "$CANVAS_SHOT" -flop "$WORK/mirrored.png" || fail "cannot mirror the canvas picture"
    at_most "$WORK/mirrored.png" "$ALIKE" && differs_from "$WORK/first.png" "$TURNED"
}

point_at "$cx" "$cy"
xdotool click 2 click 3
canvas_unchanged "a middle or right click changed the view"

drag $((cx - 200)) "$cy" 300 0
wait_for_canvas "a drag of 300 pixels to the right does not turn the cube" differs_from "$WORK/first.png" "$TURNED"
# Turned by 45 degrees, and only then, the cube shows an edge in front: the
# picture is its own mirror image, and not the first one.
drag $((cx - 200)) "$cy" 150 0
wait_for_canvas "a drag of 450 pixels in all is no eighth of a turn" eighth_turn
drag $((cx - 200)) "$cy" 450 0
wait_for_canvas "a drag of 900 pixels to the right is no quarter turn" at_most "$WORK/first.png" "$ALIKE"

drag "$cx" $((CANVAS_Y + 50)) 0 450
wait_for_canvas "a drag of 450 pixels down does not turn the cube" differs_from "$WORK/first.png" "$TURNED"
drag "$cx" $((CANVAS_Y + 50)) 0 450
wait_for_canvas "a drag of 900 pixels down is no quarter turn" at_most "$WORK/first.png" "$ALIKE"
drag $((cx - 200)) "$cy" 300 0
wait_for_canvas "a drag after the quarter turns does not turn the cube" differs_from "$WORK/first.png" "$TURNED"
press r
wait_for_canvas "'r' does not bring back the first view" same_as "$WORK/first.png"

# 'z' held: 100 pixels up double the scale, 200 down from there make it 0.
point_at "$cx" "$cy"
xdotool keydown z
point_at "$cx" $((cy - 100))
wait_for_canvas "moving up with 'z' held does not zoom in" drawn_more_than "$(drawn_pixels "$WORK/first.png")"
point_at "$cx" $((cy + 100))
wait_for_canvas "moving 100 pixels down from the first scale does not shrink the scene to a point" nothing_drawn
point_at "$cx" "$cy"
wait_for_canvas "moving back up does not bring back the first scale" same_as "$WORK/first.png"
# Dragging in zoom mode zooms and does not turn: sideways nothing happens.
xdotool mousedown 1
point_at $((cx + 200)) "$cy"
point_at $((cx + 200)) $((cy + 100))
wait_for_canvas "a drag down with 'z' held does not zoom" nothing_drawn
point_at $((cx + 200)) "$cy"
xdotool mouseup 1
xdotool keyup z
canvas_unchanged "a sideways drag with 'z' held turned the view"
# The key is up: motion no longer zooms.
point_at "$cx" $((cy + 100))
canvas_unchanged "motion still zooms after 'z' was released"
echo "PASS"
