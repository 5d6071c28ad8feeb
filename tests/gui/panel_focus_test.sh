#!/usr/bin/env bash
# Clicking a control-panel button leaves the keyboard with the canvas: space
# typed right after "Generate City" generates a building, it does not press
# the city button again. What does take the keys, as the About box does, a
# click on the canvas gives back.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick --seed 7 tests/gui/fixtures/floors.grammar
wait_for_line "adding timeout"
find_buttons

mark_console
click_button 6
wait_for_line "Generating city..."
wait_for_prefix "Generated 324 components in "

mark_console
press space
wait_for_prefix "Generated components: 9 in "
new_lines | grep -q "Generating city" && fail "space after the city button pressed that button again"

open_menu h
xdotool key Down Return
wait_for_window "About..."
xdotool key Return
wait_for_window_gone "About..."
# The first space goes wherever the keys went; the second, after the click,
# to the canvas. Events are handled in order, so once the second has printed,
# the first would have printed before it.
mark_console
press space
click_canvas
press space
wait_for_prefix "Generated components: 9 in "
[ "$(new_lines | grep -c '^Generated components: ')" = 1 ] ||
    fail "the keys were with the canvas after the About box: this test needs another widget that takes them"
echo "PASS"
