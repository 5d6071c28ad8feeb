#!/usr/bin/env bash
# Every toggle button swaps its label on each press, and the label follows its
# own text, not the flag: after key '1' turned texturing off, a press of
# "Turn Off Textures" turns it on again and still shows "Turn On Textures".
# Labels are compared as screenshots of the button, each taken right after a
# press (the pressed button has the focus and shows it). The textures, lights,
# lines and glow buttons also change the picture, and a second press restores it.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick --seed 7 tests/gui/fixtures/floors.grammar
wait_for_line "adding timeout"
press space
wait_for_prefix "Generated components: "
snapshot_canvas "$WORK/building.png"
find_buttons

declare -A swapped
for row in "1 Textures" "2 Lights" "3 Lines" "4 Glow" "7 DecisionRules" "9 Learning"; do
    read -r button name <<<"$row"
    click_button "$button"
    snapshot_button "$button" "$WORK/$name-1.rgb"
    if [ "$button" -le 4 ]; then
        snapshot_canvas "$WORK/$name-canvas.png"
        [ "$(pixel_difference "$WORK/building.png" "$WORK/$name-canvas.png")" -gt 100 ] ||
            fail "$name: the button does not change the picture"
    fi
    click_button "$button"
    snapshot_button "$button" "$WORK/$name-2.rgb"
    if [ "$button" -le 4 ]; then
        snapshot_canvas "$WORK/$name-canvas.png"
        [ "$(pixel_difference "$WORK/building.png" "$WORK/$name-canvas.png")" = 0 ] ||
            fail "$name: a second press does not restore the picture"
    fi
    click_button "$button"
    snapshot_button "$button" "$WORK/$name-3.rgb"
    click_button "$button"
    snapshot_button "$button" "$WORK/$name-4.rgb"
    ! same_image "$WORK/$name-1.rgb" "$WORK/$name-2.rgb" || fail "$name: a press does not change the label"
    same_image "$WORK/$name-1.rgb" "$WORK/$name-3.rgb" || fail "$name: the third press does not show the first press's label"
    same_image "$WORK/$name-2.rgb" "$WORK/$name-4.rgb" || fail "$name: the fourth press does not restore the initial label"
    swapped[$button]="$WORK/$name-1.rgb"
done

# Keys '1', '2' and 'l' flip the flags without touching the labels; the next
# press still swaps the label by its text.
for row in "1 1 Textures" "2 2 Lights" "3 l Lines"; do
    read -r button key name <<<"$row"
    click_canvas
    press "$key"
    click_button "$button"
    snapshot_button "$button" "$WORK/$name-after-key.rgb"
    same_image "$WORK/$name-after-key.rgb" "${swapped[$button]}" ||
        fail "$name: after key '$key' a press does not show \"Turn On $name\""
done
echo "PASS"
