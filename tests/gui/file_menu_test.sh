#!/usr/bin/env bash
# File > Load Grammar through its accelerator while the canvas has the focus:
# the dialog titled "Load Grammar" opens; cancelling changes nothing; a typed
# path is announced with "Opening " and loaded, its listing printed.
source "$(dirname "$0")/lib.sh" "$1"

grammar="$REPO_ROOT/tests/gui/fixtures/tower.grammar"
start_marrowick
wait_for_line "adding timeout"
click_canvas

press ctrl+l
wait_for_window "Load Grammar"
before=$(line_count)
xdotool key Escape
wait_for_window_gone "Load Grammar"
sleep 0.3
[ "$(line_count)" = "$before" ] || fail "a cancelled Load Grammar printed: $(lines_after "$before")"

click_canvas
press ctrl+l
wait_for_window "Load Grammar"
before=$(line_count)
enter_file_name "$grammar"
wait_for_window_gone "Load Grammar"
wait_for_line "		Probability: 0"
echo "Opening $grammar" >"$WORK/expected.txt"
cat "$FIXTURES/tower.listing" >>"$WORK/expected.txt"
lines_after "$before" | diff -u "$WORK/expected.txt" - >"$WORK/diff.txt" ||
    fail "loading through the dialog prints otherwise: $(cat "$WORK/diff.txt")"
echo "PASS"
