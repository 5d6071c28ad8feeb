#!/usr/bin/env bash
# `generate --seed N` makes what the window shows when started with
# --seed N and given space (or 'c') as its first command.
source "$(dirname "$0")/lib.sh" "$1"

GRAMMAR=grammars/townhouse.grammar

# Component count the window reports after key $2 with seed $1.
window_count() {
    start_program --seed "$1" "$GRAMMAR"
    wait_for_line "adding timeout"
    mark_console
    press "$2"
    if [ "$2" = space ]; then
        wait_for_prefix "Generated components: "
        COUNT=$(new_lines | sed -n 's/^Generated components: \([0-9]*\) in .*/\1/p')
    else
        wait_for_prefix "Generated "
        COUNT=$(new_lines | sed -n 's/^Generated \([0-9]*\) components in .*/\1/p')
    fi
    press ctrl+q
    wait_for_exit 10
}

# Component count of `generate --seed $1 $2...`.
generate_count() {
    "$PROGRAM" generate --seed "$@" "$GRAMMAR" | sed -n 's/^Generated \([0-9]*\) components on .*/\1/p'
}

start_display
for seed in 7 8; do
    window_count "$seed" space
    [ "$(generate_count "$seed")" = "$COUNT" ] ||
        fail "seed $seed: the window shows $COUNT components, generate makes $(generate_count "$seed")"
done
window_count 7 c
[ "$(generate_count 7 --city)" = "$COUNT" ] ||
    fail "city of seed 7: the window shows $COUNT components, generate makes $(generate_count 7 --city)"
echo "PASS"
