#!/usr/bin/env bash
# The window's --lots and File > Load Lots...: key c makes the city on the
# file's outlines, the same lots as `generate --lots` makes with the same
# --seed, framed by the view; a lots file that cannot be read is refused in
# one line and what is on screen stays.
source "$(dirname "$0")/lib.sh" "$1"
OSM="$REPO_ROOT/tests/fixtures/osm/somes.pbf"
GRAMMAR="$REPO_ROOT/grammars/townhouse.grammar"

WHOLE=$("$PROGRAM" generate --seed 7 --lots "$OSM" "$GRAMMAR" | grep '^Generated ' | sed 's/ in .*//')

start_marrowick --seed 7 --lots "$OSM" "$GRAMMAR"
wait_for_line "adding timeout"
mark_console
press c
wait_for_prefix "Generated "
[ "$(new_lines | grep '^Generated ' | sed 's/ in .*//')" = "$WHOLE" ] ||
    fail "key c: $(new_lines | tail -n 1), generate: $WHOLE"
wait_for_canvas "the city on the outlines is not in view" drawn_more_than 5000
press ctrl+q
wait_for_exit 10

# A file that is no footprint file: one line, and the building stays.
echo "not json" >"$WORK/broken.geojson"
start_program --seed 7 --lots "$WORK/broken.geojson" "$GRAMMAR"
wait_for_line "adding timeout"
press space
wait_for_prefix "Generated components: "
wait_for_canvas "no building" drawn_more_than 2000
remember_canvas
mark_console
press c
wait_for_line "$WORK/broken.geojson: it is not JSON (an error at byte 2)"
canvas_unchanged "a refused lots file changed what is on screen"

# File > Load Lots... (Ctrl+O) makes the city on the file it is given, and
# key c makes that city from then on.
mark_console
press ctrl+o
wait_for_window "Load Lots"
enter_file_name "$OSM"
wait_for_window_gone "Load Lots"
wait_for_prefix "Generated "
new_lines | grep -qE '^Generated [0-9]+ components on 17 lots in [0-9]+ ms$' || fail "Load Lots: $(new_lines)"
click_canvas
mark_console
press c
wait_for_prefix "Generated "
new_lines | grep -qE '^Generated [0-9]+ components on 17 lots in [0-9]+ ms$' || fail "key c after Load Lots: $(new_lines)"
press ctrl+q
wait_for_exit 10
echo "PASS"
