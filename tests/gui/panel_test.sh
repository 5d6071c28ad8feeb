#!/usr/bin/env bash
# The "Options" panel: dragged by its title it floats in its own shell, the
# canvas takes the freed width and the buttons still work there; its close
# button hides it. The title row lies right above the button matrix: the
# title across it, the close button at its right end.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick --seed 7 tests/gui/fixtures/floors.grammar
wait_for_line "adding timeout"
find_canvas
docked_width=$CANVAS_W
find_buttons
title_x=$((PANEL_X + PANEL_W / 3))
title_y=$((PANEL_Y - 11))

point_at "$title_x" "$title_y"
xdotool mousedown 1
point_at $((title_x - 100)) $((title_y + 100))
point_at $((title_x - 300)) $((title_y + 200))
xdotool mouseup 1
canvas_wider() { find_canvas && [ "$CANVAS_W" -gt "$docked_width" ]; }
wait_until "after dragging the panel away the canvas is still $docked_width wide" canvas_wider
find_buttons
[ "${BUTTON_X[1]}" -lt $((CANVAS_X + CANVAS_W)) ] || fail "the panel did not float over the canvas"

mark_console
click_button 5
wait_for_prefix "Generated components: 9 in "

click_at $((PANEL_X + PANEL_W - 7)) $((PANEL_Y - 11))
panel_hidden() { ! xwininfo -id "${BUTTON_ID[1]}" | grep -q 'Map State: IsViewable'; }
wait_until "the close button leaves the panel shown" panel_hidden
echo "PASS"
