#!/usr/bin/env bash
# Clicking a control-panel button leaves the keyboard with the canvas: space
# typed right after "Generate City" generates a building, it does not press
# the city button again. A menu command, opened from the keyboard, and the
# dialogs that commands show give the keyboard back to the canvas too: a key
# typed right after acts, without a click.
source "$(dirname "$0")/lib.sh" "$1"

enter_work_folder
start_marrowick --seed 7 "$FIXTURES/floors.grammar"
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

# Fails unless key $1 typed now prints a line starting with $2.
key_acts() {
    mark_console
    press "$1"
    wait_for_prefix "$2"
}

# Help > About: a dialog.
open_menu h
xdotool key Down Return
wait_for_window "About..."
xdotool key Return
wait_for_window_gone "About..."
key_acts space "Generated components: 9 in "

# Tools > Learn Rules, which only says why it cannot learn here.
open_menu t
xdotool key Down Down Down Return
wait_for_line "Cannot learn rules: out.arff does not exist: label some buildings first"
key_acts a "Generated a gallery of 9 buildings"

# File > Load Rules, its file dialog cancelled.
open_menu f
xdotool key Down Down Return
wait_for_window "Load Rules"
xdotool key Escape
wait_for_window_gone "Load Rules"
key_acts c "Generating city..."
echo "PASS"
