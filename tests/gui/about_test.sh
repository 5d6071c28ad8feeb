#!/usr/bin/env bash
# Help > About... (through the menu's mnemonics) opens a modal box titled
# "About..."; its OK button closes it and the window goes on working.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick
wait_for_line "adding timeout"
open_menu h
xdotool key Down Return  # the open menu has the keyboard
wait_for_window "About..."
xdotool key Return
wait_for_window_gone "About..."

# The window still answers: Ctrl+Q ends it normally.
press ctrl+q
wait_for_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "Ctrl+Q after the About box ends with status $EXIT_STATUS"
echo "PASS"
