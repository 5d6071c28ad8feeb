#!/usr/bin/env bash
# "Generate Prog" replaces whatever was shown by one building, the same one
# that space derives, and prints nothing. It draws while it derives, and a
# grammar that never terminates still ends at the engine's rewrite guard with
# the window working afterwards.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick --seed 7 tests/gui/fixtures/floors.grammar
wait_for_line "adding timeout"
find_buttons
press c
wait_for_prefix "Generated 324 components in "
snapshot_canvas "$WORK/city.png"

mark_console
click_button 8
snapshot_canvas "$WORK/prog.png"
[ -z "$(new_lines)" ] || fail "Generate Prog printed: $(new_lines)"
[ "$(pixel_difference "$WORK/city.png" "$WORK/prog.png")" -gt 1000 ] || fail "Generate Prog left the city shown"

click_canvas
press space
wait_for_prefix "Generated components: 9 in "
snapshot_canvas "$WORK/space.png"
[ "$(pixel_difference "$WORK/prog.png" "$WORK/space.png")" = 0 ] ||
    fail "Generate Prog does not end with the building that space derives"

# A grammar that never terminates: lot rewrites into lot for ever.
press ctrl+l
wait_for_window "Load Grammar"
enter_file_name "$FIXTURES/endless.grammar"
wait_for_line "Opening $FIXTURES/endless.grammar"
mark_console
click_button 8
# Nothing is in the building list now; what the canvas shows is drawn by the
# derivation itself.
[ "$(canvas_drawn_pixels)" -gt 1000 ] || fail "Generate Prog draws nothing while it derives"
wait_for_prefix "Derivation stopped after " 45
click_canvas
[ "$(canvas_drawn_pixels)" = 0 ] || fail "an endless derivation leaves something shown"
press ctrl+q
wait_for_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "Ctrl+Q after the endless derivation ends with status $EXIT_STATUS"
echo "PASS"
