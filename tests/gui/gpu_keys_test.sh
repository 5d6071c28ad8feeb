#!/usr/bin/env bash
# The graphics-card keys as a user presses them on the canvas: a run before
# the shader exists says so; '5' generates and links the shader with empty
# logs; 's', 'g' and '9' derive on the card and print their lines; the
# building is drawn. Runs in a scratch folder with copies of shaders/ and
# textures/, so the checkout's generated shader is left alone.
source "$(dirname "$0")/lib.sh" "$1"

cp -r "$REPO_ROOT/shaders" "$REPO_ROOT/textures" "$WORK/"
rm -f "$WORK/shaders/autogen.geom"
cd "$WORK"

start_marrowick --seed 7 "$REPO_ROOT/tests/gl/grammars/facade.grammar"
wait_for_line "adding timeout"
click_canvas

n=$(line_count)
press s
wait_for_line "No shader program: press 5 to generate the shader first"

n=$(line_count)
press 5
wait_for_line "Generating the shader"
sleep 1
# The geometry shader's log and the program's log, both empty.
[ "$(lines_after "$n" | wc -l)" = 3 ] && [ -z "$(lines_after "$n" | tail -n +2 | tr -d '\n')" ] ||
    fail "key 5 prints logs: $(lines_after "$n")"
[ -s shaders/autogen.geom ] || fail "no shaders/autogen.geom written"

n=$(line_count)
press s
wait_for_prefix "Generated components: 23 in "
[ "$(lines_after "$n" | head -n 2 | tr '\n' '|')" = "Generating building using shader||" ] ||
    fail "key s prints: $(lines_after "$n")"
lines_after "$n" | tail -n 1 | grep -q ' ms $' || fail "the timing line does not end in \" ms \""
[ "$(canvas_drawn_pixels 1)" -gt 1000 ] || fail "the card's building is not drawn"

press g
wait_for_prefix "Generated components: 828 in "

n=$(line_count)
press 9
wait_for_prefix "Average times: " 60
lines_after "$n" | grep -qx "Average components: 23" || fail "key 9 averages: $(lines_after "$n" | tail -n 2)"
echo "PASS"
