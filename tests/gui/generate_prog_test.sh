#!/usr/bin/env bash
# "Generate Prog" replaces whatever was shown by one building, the same one
# that space derives, and prints nothing. It draws while it derives: a grammar
# that never terminates shows its wide flat lot in place of the tall building
# shown before, and still ends at the engine's rewrite guard with nothing
# shown and the window working afterwards.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick --seed 7 tests/gui/fixtures/floors.grammar
wait_for_line "adding timeout"
press c
wait_for_prefix "Generated 324 components in "
wait_for_canvas "'c' shows no city" drawn_more_than 2000
snapshot_canvas "$WORK/city.png"

mark_console
click_button 8
wait_for_canvas "Generate Prog left the city shown" differs_from "$WORK/city.png" 1000
remember_canvas
[ -z "$(new_lines)" ] || fail "Generate Prog printed: $(new_lines)"
press space
wait_for_prefix "Generated components: 9 in "
canvas_unchanged "Generate Prog does not end with the building that space derives"

# A grammar that never terminates: lot rewrites into lot for ever.
press ctrl+l
wait_for_window "Load Grammar"
enter_file_name "$FIXTURES/endless.grammar"
wait_for_line "Opening $FIXTURES/endless.grammar"
mark_console
click_button 8
# Loading keeps the building shown, and frames wait while the derivation
# runs: what differs from it is drawn by the derivation itself.
lot_drawn() { drawn_more_than 1000 && differs_from "$WORK/reference.png" 1000; }
wait_for_canvas "Generate Prog draws nothing while it derives" lot_drawn
wait_for_prefix "Derivation stopped after " 45
wait_for_canvas "an endless derivation leaves something shown" nothing_drawn
press ctrl+q
wait_for_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "Ctrl+Q after the endless derivation ends with status $EXIT_STATUS"
echo "PASS"
