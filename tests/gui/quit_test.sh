#!/usr/bin/env bash
# Ctrl+Q ends the program with status 0 while the canvas has the keyboard
# focus: the canvas passes keys with Ctrl held on to the window's accelerators.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick
wait_for_line "adding timeout"
click_canvas
press ctrl+q
wait_for_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "Ctrl+Q ends the program with status $EXIT_STATUS"
echo "PASS"
