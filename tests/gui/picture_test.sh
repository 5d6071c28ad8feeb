#!/usr/bin/env bash
# `generate --picture`, drawn without any display, matches the window's own
# picture of the same building at the canvas's size: under 1 % of the pixels
# differ.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick --seed 7 grammars/townhouse.grammar
wait_for_line "adding timeout"
press space
wait_for_canvas "the window shows no building" drawn_more_than 10000
cp "$CANVAS_SHOT" "$WORK/window.png"

env -u DISPLAY "$PROGRAM" generate --seed 7 --size "${CANVAS_W}x${CANVAS_H}" --picture "$WORK/picture.png" \
    grammars/townhouse.grammar >"$WORK/generate.txt" 2>&1 || fail "generate --picture: $(cat "$WORK/generate.txt")"
differing=$(pixel_difference "$WORK/window.png" "$WORK/picture.png" 2%)
total=$((CANVAS_W * CANVAS_H))
[ "$differing" -lt $((total / 100)) ] ||
    fail "$differing of $total pixels differ between the window and the picture"
echo "PASS ($differing of $total pixels differ)"
