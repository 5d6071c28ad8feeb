#!/usr/bin/env bash
# Clicking a control-panel button leaves the keyboard with the canvas: space
# typed right after "Generate City" generates a building, it does not press
# the city button again.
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
echo "PASS"
