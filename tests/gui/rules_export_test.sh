#!/usr/bin/env bash
# Learned rules reach headless runs unchanged: a window started with --seed N
# whose first command, after File > Load Rules and "Turn On Decision Rules",
# is a building (space) or a city ('c') exports byte for byte what
# `generate --seed N --rules LISTING` writes.
source "$(dirname "$0")/lib.sh" "$1"

GRAMMAR=$REPO_ROOT/tests/fixtures/narrow_low.grammar

enter_work_folder
printf '\nJRIP rules:\n===========\n\n(att1 <= 13.9) and (att0 <= 12.5) => class=+ (9.0/0.0)\n => class=- (40.0/0.0)\n\nNumber of Rules : 2\n' >listing.txt

# Start with seed $1, load the rules and switch them on, press key $2,
# export to $3, quit.
window_export() {
    start_program --seed "$1" "$GRAMMAR"
    wait_for_line "adding timeout"
    mark_console
    press ctrl+r
    wait_for_window "Load Rules"
    enter_file_name "$WORK/listing.txt"
    wait_for_window_gone "Load Rules"
    wait_for_line "Opening $WORK/listing.txt"
    click_button 7
    wait_for_line "Decision rules on: 2 rules in force, about att0, att1"
    generate_and_export "$2" "$3"
    press ctrl+q
    wait_for_exit 10
}

start_display
for case in "space building.glb" "c city.obj"; do
    read -r key name <<<"$case"
    window_export 7 "$key" "$WORK/window/$name"
    mkdir -p "$WORK/generate"
    "$PROGRAM" generate --seed 7 $([ "$key" = c ] && echo --city) --rules listing.txt \
        -o "$WORK/generate/$name" "$GRAMMAR" >"$WORK/generate.txt" || fail "generate: $(cat "$WORK/generate.txt")"
    diff -r "$WORK/window" "$WORK/generate" >/dev/null ||
        fail "with the rules on, the window's $name differs from generate --rules: $(diff -rq "$WORK/window" "$WORK/generate")"
    rm -rf "$WORK/window" "$WORK/generate"
done
# And the rules did steer: every lot of the city is narrow and low.
"$PROGRAM" generate --seed 7 --city --rules listing.txt -o "$WORK/city.obj" "$GRAMMAR" >/dev/null
[ "$(lot_sizes "$WORK/city.obj" | awk '$3 > 12.5 || $4 > 13.9' | wc -l)" = 0 ] || fail "a lot breaks the rules"
echo "PASS"
