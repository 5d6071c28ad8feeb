#!/usr/bin/env bash
# Every toggle button's label names what its next press does, swapping on
# each press; the textures, lights, lines and glow buttons change the picture
# and a second press restores it. The label follows its own text, not the
# flag: after key '1' turned texturing off, the button still reads "Turn Off
# Textures" and its press turns texturing on again. (What the decision-rules
# and learning buttons change in generation: learning_test.sh.)
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick --seed 7 tests/gui/fixtures/floors.grammar
wait_for_line "adding timeout"
press space
wait_for_canvas "space shows no building" drawn_more_than 2000
snapshot_canvas "$WORK/building.png"

# button|label at start|label after a press|whether the picture changes
for row in "1|Turn Off Textures|Turn On Textures|picture" "2|Turn Off Lights|Turn On Lights|picture" \
    "3|Turn Off Lines|Turn On Lines|picture" "4|Turn On Glow|Turn Off Glow|picture" \
    "7|Turn On Decision Rules|Turn Off Decision Rules|" "9|Disable Learning|Enable Learning|"; do
    IFS='|' read -r button first second picture <<<"$row"
    wait_for_label "$button" "$first"
    click_button "$button"
    wait_for_label "$button" "$second"
    [ -z "$picture" ] || wait_for_canvas "\"$first\" does not change the picture" \
        differs_from "$WORK/building.png" 100
    click_button "$button"
    wait_for_label "$button" "$first"
    [ -z "$picture" ] || wait_for_canvas "\"$second\" does not restore the picture" \
        same_as "$WORK/building.png"
done

# Keys '1', '2' and 'l' flip the flags and leave the labels; the next press
# of the button swaps its label by its text and flips the flag back. Twice,
# so that labels and flags agree again at the end.
for row in "1|1|Textures" "2|2|Lights" "3|l|Lines"; do
    IFS='|' read -r button key name <<<"$row"
    click_canvas
    for label in "Turn On $name" "Turn Off $name"; do
        press "$key"
        wait_for_canvas "key '$key' does not change the picture" differs_from "$WORK/building.png" 100
        click_button "$button"
        wait_for_label "$button" "$label"
        wait_for_canvas "after key '$key' the button reading \"$label\" does not undo the key" \
            same_as "$WORK/building.png"
    done
done
echo "PASS"
