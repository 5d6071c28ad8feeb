#!/usr/bin/env bash
# A frame draws only when the picture would change, yet the canvas always
# shows the buildings: after Generate Prog drew its steps over it, even when
# the result equals what was shown; where a box covered it; after the window
# was resized and given back its size between two frames.
source "$(dirname "$0")/lib.sh" "$1"

# Generate Prog draws every fifth step: here step 5 shows a slab, step 6
# leaves nothing, and its stray ']' gives a line when the derivation ends.
start_marrowick tests/gui/fixtures/vanishing.grammar
wait_for_line "adding timeout"
for run in first second; do
    mark_console
    click_button 8
    wait_for_line "Pop without a matching push ignored 1 times"
    wait_for_canvas "the $run Generate Prog leaves its last step shown" nothing_drawn
done
press ctrl+q
wait_for_exit 10

start_program --seed 7 tests/gui/fixtures/floors.grammar
wait_for_line "adding timeout"
press c
wait_for_prefix "Generated 324 components in "
wait_for_canvas "'c' shows no city" drawn_more_than 2000
snapshot_canvas "$WORK/city.png"

open_menu h
xdotool key Down Return  # the open menu has the keyboard
wait_for_window "About..."
wait_for_canvas "the About box does not cover the canvas" differs_from "$WORK/city.png" 1000
xdotool key Return
wait_for_window_gone "About..."
wait_for_canvas "the canvas is not drawn again where the About box was" same_as "$WORK/city.png"

# Smaller and back in one go: both sizes usually come before the next frame.
eval "$(xdotool getwindowgeometry --shell "$WINDOW" | grep -E '^(WIDTH|HEIGHT)=')"
xdotool windowsize "$WINDOW" $((WIDTH / 2)) $((HEIGHT / 2)) windowsize "$WINDOW" "$WIDTH" "$HEIGHT"
wait_for_canvas "the canvas is not drawn again after a resize" same_as "$WORK/city.png"
echo "PASS"
