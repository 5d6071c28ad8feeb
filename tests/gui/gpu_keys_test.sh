#!/usr/bin/env bash
# The graphics-card keys as a user presses them on the canvas: a run before
# the shader exists says so; '5' generates and links the shader with empty
# logs; 's', 'g' and '9' derive on the card and print their lines; the
# building is drawn. Runs in a scratch folder with copies of shaders/ and
# textures/, so the checkout's generated shader is left alone.
source "$(dirname "$0")/lib.sh" "$1"

enter_work_folder

start_marrowick --seed 7 "$REPO_ROOT/tests/gl/grammars/facade.grammar"
wait_for_line "adding timeout"
click_canvas

press s
wait_for_line "No shader program: press 5 to generate the shader first"

# Key 5 prints its line and the geometry shader's and the program's logs,
# both empty; what 's' prints after it shows where they end.
n=$(line_count)
press 5 s
wait_for_prefix "Generated components: 23 in "
[ "$(lines_after "$n" | head -n 5 | tr '\n' '|')" = "Generating the shader|||Generating building using shader||" ] ||
    fail "keys 5 and s print: $(lines_after "$n")"
lines_after "$n" | tail -n 1 | grep -q ' ms $' || fail "the timing line does not end in \" ms \""
[ -s shaders/autogen.geom ] || fail "no shaders/autogen.geom written"
wait_for_canvas "the card's building is not drawn" drawn_more_than 1000

press g
wait_for_prefix "Generated components: 828 in "

# A graphics-card key right after a resize, before a frame makes the GL
# context current again: the shader is built all the same, so that 's' runs
# it. (Built without a context, its objects are 0 and 's' makes nothing.)
# Whether the key comes before the next frame is a race (about even odds
# here); five rounds make a miss unlikely.
building_done() { new_lines | grep -qE '^(Generated components|Incomplete building): '; }
for size in "720 540" "760 570" "700 525" "740 555" "780 585"; do
    mark_console
    xdotool windowsize "$WINDOW" $size windowfocus "$WINDOW" key 5
    wait_for_line "Generating the shader"
    press s
    wait_until "no line of key s after key 5 after a resize to $size" building_done
    [ "$(new_lines | head -n 5 | tr '\n' '|')" = "Generating the shader|||Generating building using shader||" ] ||
        fail "keys 5 after a resize to $size and s print: $(new_lines)"
    new_lines | grep -q "^Generated components: 23 in " ||
        fail "s after 5 after a resize to $size: $(new_lines | tail -n 1)"
done

n=$(line_count)
press 9
wait_for_prefix "Average times: " 60
lines_after "$n" | grep -qx "Average components: 23" || fail "key 9 averages: $(lines_after "$n" | tail -n 2)"
echo "PASS"
