#!/usr/bin/env bash
# Start-up with a grammar on the command line: the four start-up lines, then
# the grammar announced and listed as Load Grammar does, the grammar check's
# warning after the listing, and the window with its control panel of eleven
# buttons.
source "$(dirname "$0")/lib.sh" "$1"

grammar=tests/gui/fixtures/tower.grammar
start_marrowick --seed 7 "$grammar"
wait_for_line "$(tail -n 1 "$FIXTURES/tower.warning")"

expected="$WORK/expected.txt"
printf '%s\n' \
    "creating window" \
    "making current" \
    "init graphics" \
    "adding timeout" \
    "Opening $grammar" >"$expected"
cat "$FIXTURES/tower.listing" >>"$expected"
sed "s|^GRAMMAR:|$grammar:|" "$FIXTURES/tower.warning" >>"$expected"
diff -u "$expected" "$OUT" >"$WORK/diff.txt" || fail "start-up console differs: $(cat "$WORK/diff.txt")"

size=$(xdotool getwindowgeometry "$WINDOW" | awk '/Geometry:/ { print $2 }')
[ "$size" = 800x600 ] || fail "the window is $size, not 800x600"
find_buttons
find_canvas
[ "$CANVAS_W" -gt 400 ] && [ "$CANVAS_H" -gt 400 ] || fail "canvas only ${CANVAS_W}x${CANVAS_H}"
[ "${BUTTON_X[1]}" -gt $((CANVAS_X + CANVAS_W)) ] || fail "control panel is not right of the canvas"
echo "PASS"
