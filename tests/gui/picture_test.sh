#!/usr/bin/env bash
# `generate --picture`, drawn without any display, matches the window's own
# picture of the same building at the canvas's size: under 1 % of the pixels
# differ.
source "$(dirname "$0")/lib.sh" "$1"

start_marrowick --seed 7 grammars/townhouse.grammar
wait_for_line "adding timeout"
mark_console
press space
wait_for_prefix "Generated components: "
snapshot_canvas "$WORK/window.png"

env -u DISPLAY "$PROGRAM" generate --seed 7 --size "${CANVAS_W}x${CANVAS_H}" --picture "$WORK/picture.png" \
    grammars/townhouse.grammar >"$WORK/generate.txt" 2>&1 || fail "generate --picture: $(cat "$WORK/generate.txt")"
differing=$(compare -metric AE -fuzz 2% "$WORK/window.png" "$WORK/picture.png" null: 2>&1 | awk '{ print int($1) }' || true)
total=$((CANVAS_W * CANVAS_H))
[ "$differing" -lt $((total / 100)) ] ||
    fail "$differing of $total pixels differ between the window and the picture"
# The pictures show something: a blank pair would match as well.
[ "$(canvas_drawn_pixels)" -gt 10000 ] || fail "the window shows no building"
echo "PASS ($differing of $total pixels differ)"
