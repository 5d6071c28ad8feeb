#!/usr/bin/env bash
# --seed N fixes the random draws: two runs with the same seed show the same
# building of a grammar with random choices, a run with another seed a
# different one.
source "$(dirname "$0")/lib.sh" "$1"

# Start with seed $1, generate one building, keep the picture as $2, quit.
building_with_seed() {
    start_program --seed "$1" grammars/townhouse.grammar
    wait_for_line "adding timeout"
    press space
    wait_for_prefix "Generated components: "
    new_lines | grep '^Generated components: ' | sed 's/ in .*//' >"$2.count"
    wait_for_canvas "seed $1 shows no building" drawn_more_than 2000
    cp "$CANVAS_SHOT" "$2"
    press ctrl+q
    wait_for_exit 10
}

start_display
building_with_seed 7 "$WORK/first.png"
building_with_seed 7 "$WORK/again.png"
building_with_seed 8 "$WORK/other.png"
cmp -s "$WORK/first.png.count" "$WORK/again.png.count" || fail "seed 7 gives $(cat "$WORK/first.png.count") and then $(cat "$WORK/again.png.count")"
[ "$(pixel_difference "$WORK/first.png" "$WORK/again.png")" = 0 ] || fail "two runs with seed 7 show different buildings"
[ "$(pixel_difference "$WORK/first.png" "$WORK/other.png")" -gt 100 ] || fail "seeds 7 and 8 show the same building"
echo "PASS"
