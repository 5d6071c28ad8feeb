#!/usr/bin/env bash
# Reload on Save, as a user editing the grammar in another program meets it:
# started with --watch, a saved change to the file is loaded again soon after
# (new listing) and the building is made again from the same seed, so
# only the change shows; a file caught half-written fails to load and leaves
# the picture alone; the next save that loads wins. Then the Tools menu: the
# check item turns reloading off, Rule Statistics prints the counts; and a
# save that changes the random choice that rules in force are about turns
# them off, on the panel too.
source "$(dirname "$0")/lib.sh" "$1"

grammar="$WORK/house.grammar"
cp "$FIXTURES/house.grammar" "$grammar"

now_ms() { date +%s%3N; }

# Replace the grammar in one step, as editors that write a new file do.
save_grammar() {
    printf '%s\n' "$1" >"$grammar.new"
    mv "$grammar.new" "$grammar"
}

# Canvas screenshot into $1, taken until it differs from $2 by more than 100
# pixels (or equals it, when $3 is "same"), until $4 ms since the epoch.
wait_for_canvas() {
    local shot=$1 reference=$2 want=$3 deadline=$4 difference
    while :; do
        find_canvas
        snapshot "${CANVAS_W}x${CANVAS_H}+${CANVAS_X}+${CANVAS_Y}" "$shot"
        difference=$(pixel_difference "$reference" "$shot")
        if [ "$want" = same ]; then [ "$difference" = 0 ] && return 0; else [ "$difference" -gt 100 ] && return 0; fi
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

generated_count() { new_lines | sed -n 's/^Generated components: \([0-9]*\) in .*/\1/p' | tail -n 1; }

# Key 1 turns the textures off: the canvas must come to show $1, then key 1
# again must bring back $2. Only a frame drawn from the buildings on screen
# can give the untextured picture.
untextured_is() {
    local plain=$1 textured=$2
    press 1
    wait_for_canvas "$WORK/now.png" "$plain" same $(($(now_ms) + 5000)) ||
        fail "with the textures off the canvas does not show $(basename "$plain")"
    press 1
    wait_for_canvas "$WORK/now.png" "$textured" same $(($(now_ms) + 5000)) ||
        fail "key 1 does not turn the textures on again"
}

start_marrowick --seed 5 --watch "$grammar"
wait_for_line "Reload on save: on"
find_canvas
convert -size "${CANVAS_W}x${CANVAS_H}" xc:'rgb(76,76,76)' "$WORK/empty.png"  # the clear colour
mark_console
press space
wait_for_prefix "Generated components: "
first_count=$(generated_count)
wait_for_canvas "$WORK/first.png" "$WORK/empty.png" different $(($(now_ms) + 10000)) ||
    fail "no building appeared after space"

# A saved change: spread the texture. The listing shows two parameters for
# Texture, the draws are those of the first building, the picture changes.
mark_console
save_grammar "$(sed 's/Texture(brick.bmp)/Texture(brick.bmp, 1)/' "$FIXTURES/house.grammar")"
# The file is polled every 500 ms (timed with a fake clock in the library
# tests); the deadline leaves room for a machine busy with other tests.
deadline=$(($(now_ms) + 5000))
until new_lines | grep -q '^Generated components: '; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "no reload and generation within 5 s of the save: $(new_lines)"
    sleep 0.05
done
new_lines | grep -qxF "Reloading $grammar" || fail "the reload is not announced: $(new_lines)"
new_lines | grep -qxF "			ID: 5	NumParams: 2	NumRep: 0" || fail "no new listing after the save: $(new_lines)"
[ "$(generated_count)" = "$first_count" ] ||
    fail "the building was made again with other draws: $(generated_count) components, first $first_count"
wait_for_canvas "$WORK/second.png" "$WORK/first.png" different "$deadline" ||
    fail "the picture did not change within 5 s of the save"

# The building untextured, as the reference for the half-written file.
press 1
wait_for_canvas "$WORK/second-plain.png" "$WORK/second.png" different $(($(now_ms) + 5000)) ||
    fail "key 1 does not turn the textures off"
press 1
wait_for_canvas "$WORK/now.png" "$WORK/second.png" same $(($(now_ms) + 5000)) ||
    fail "key 1 does not turn the textures on again"

# Half-written: the load fails and says where; frames drawn afterwards still
# show the same building.
mark_console
head -c 60 "$FIXTURES/house.grammar" >"$grammar"
wait_for_prefix "$grammar:2:13: unexpected name, expecting operation" 5
untextured_is "$WORK/second-plain.png" "$WORK/second.png"

# The next save that loads wins: the first grammar again gives the first picture.
mark_console
save_grammar "$(cat "$FIXTURES/house.grammar")"
wait_for_prefix "Generated components: " 5
[ "$(generated_count)" = "$first_count" ] || fail "the mended grammar gives $(generated_count) components, not $first_count"
wait_for_canvas "$WORK/now.png" "$WORK/first.png" same $(($(now_ms) + 5000)) ||
    fail "the mended grammar does not show the first building again"

# Tools > Rule Statistics, and Tools > Reload on Save turns it off.
mark_console
open_menu t
xdotool key Down Down Return
wait_for_line "Rule statistics of the last building ($first_count components):"
wait_for_line "$grammar:4: tile: applied $first_count times"

# Rules about the height (att0), on: a save that changes the height's draw
# says so and switches them off, and the panel says they are off.
printf 'JRIP rules:\n===========\n\n(att0 <= 10) => class=+ (5.0/0.0)\n => class=- (9.0/0.0)\n\nNumber of Rules : 2\n' >"$WORK/low.rules"
mark_console
press ctrl+r
wait_for_window "Load Rules"
enter_file_name "$WORK/low.rules"
wait_for_window_gone "Load Rules"
wait_for_line "att0: $grammar:1:20 rand(6, 20)"
click_button 7
wait_for_label 7 "Turn Off Decision Rules"
mark_console
save_grammar "$(sed 's/rand(6, 20)/rand(6, 24)/' "$FIXTURES/house.grammar")"
wait_for_line "The reload changed the grammar's random choices: att0 is gone, att3 is new; decision rules off, as they are about att0: learn them again" 5
wait_for_label 7 "Turn On Decision Rules"
open_menu t
xdotool key Down Return
wait_for_line "Reload on save: off"
echo "PASS"
