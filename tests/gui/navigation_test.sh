#!/usr/bin/env bash
# The mouse over the canvas: a left drag turns the view, 'z' held while the
# mouse moves zooms, 'r' brings back the first view; the middle and right
# buttons do nothing; a click gives the canvas the keys back from a button.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick --seed 7 tests/gui/fixtures/floors.grammar
wait_for_line "adding timeout"
press space
wait_for_prefix "Generated components: "
snapshot_canvas "$WORK/first.png"
cx=$((CANVAS_X + CANVAS_W / 2))
cy=$((CANVAS_Y + CANVAS_H / 2))

differs_from_first() {
    snapshot_canvas "$WORK/now.png"
    [ "$(pixel_difference "$WORK/first.png" "$WORK/now.png")" -gt 100 ]
}

# Middle and right clicks are consumed without effect.
point_at "$cx" "$cy"
xdotool click 2 click 3
! differs_from_first || fail "a middle or right click changed the view"

# Left drag 120 pixels to the right: 12 degrees about y.
xdotool mousedown 1
point_at $((cx + 60)) "$cy"
point_at $((cx + 120)) "$cy"
xdotool mouseup 1
differs_from_first || fail "a left drag does not turn the view"
press r
! differs_from_first || fail "'r' does not restore the view after a drag"

# Moving without a button turns nothing.
point_at $((cx - 100)) $((cy - 50))
! differs_from_first || fail "motion without a button changed the view"

# 'z' held: moving up by 80 pixels zooms in.
xdotool keydown z
point_at $((cx - 100)) $((cy - 130))
xdotool keyup z
differs_from_first || fail "moving the mouse with 'z' held does not zoom"
snapshot_canvas "$WORK/zoomed.png"
# After the release motion no longer zooms.
point_at $((cx - 100)) $((cy + 100))
snapshot_canvas "$WORK/after-release.png"
[ "$(pixel_difference "$WORK/zoomed.png" "$WORK/after-release.png")" = 0 ] ||
    fail "motion still zooms after 'z' was released"
press r
! differs_from_first || fail "'r' does not restore the view after a zoom"

# A toggle button takes the keys; clicking the canvas gives them back.
find_buttons
click_button 6  # Generate City, which keeps the keyboard focus
wait_for_prefix "Generated 324 components in "
mark_console
click_at "$cx" "$cy"
press space
wait_for_prefix "Generated components: "
! new_lines | grep -q "Generating city" || fail "space went to the button, not to the clicked canvas"
echo "PASS"
