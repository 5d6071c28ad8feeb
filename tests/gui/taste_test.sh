#!/usr/bin/env bash
# A user teaches a taste with four galleries and the real rule learner: they
# like the buildings that are narrow and low (width and height at most 15,
# about one in six), Label Gallery after each gallery, then Learn Rules.
# Then 200 new buildings made with the learned rules (`generate --rules
# temp.txt`, lots of other seeds) keep to the taste at least 90 % of the
# time, and no draw runs into the redraw limit.
source "$(dirname "$0")/lib.sh" "$1"

GRAMMAR=$REPO_ROOT/tests/fixtures/narrow_low.grammar

enter_work_folder
start_marrowick --seed 2 "$GRAMMAR"
wait_for_line "adding timeout"
find_canvas
liked=0
for round in 1 2 3 4; do
    mark_console
    press a
    wait_for_prefix "Generated a gallery of 9 buildings, "
    # The user looks at the gallery; the test reads the sizes from an export.
    mkdir -p "$WORK/round$round"
    export_as "$WORK/round$round/gallery.obj"
    wait_for_prefix "Exported "
    good=0
    while read -r i j x y width height; do
        awk -v w="$width" -v h="$height" 'BEGIN { exit !(w <= 15 && h <= 15) }' || continue
        mark_console
        click_at $((CANVAS_X + x)) $((CANVAS_Y + y))
        wait_for_line "Liked building $i $j of the gallery"
        good=$((good + 1))
    done < <(gallery_points "$WORK/round$round/gallery.obj")
    mark_console
    press b
    wait_for_prefix "Labelled 9 buildings: $good good, $((9 - good)) bad ("
    liked=$((liked + good))
done
[ "$liked" -ge 3 ] || fail "only $liked of 36 buildings were to the taste: the seed teaches too little"

mark_console
press ctrl+j
wait_for_prefix "Learning rules from "
wait_for_prefix "Decision rules on: " 120
new_lines | grep -qx "Learning rules from [0-9]* rows (36 buildings)..." || fail "Learn Rules says: $(new_lines)"
press ctrl+q
wait_for_exit 10

"$PROGRAM" generate --seed 99 --grid 20x10 --rules temp.txt -o "$WORK/new.obj" "$GRAMMAR" >"$WORK/new.txt" ||
    fail "generate --rules temp.txt fails: $(cat "$WORK/new.txt")"
! grep -q "rejected every redraw" "$WORK/new.txt" || fail "the learned rules run into the redraw limit: $(cat "$WORK/new.txt")"
kept=$(lot_sizes "$WORK/new.obj" | awk '$3 <= 15 && $4 <= 15' | wc -l)
echo "$liked of 36 liked; $kept of 200 new buildings to the taste; rules: $(tr '\n' '|' <temp.txt)"
[ "$kept" -ge 180 ] || fail "only $kept of 200 new buildings keep to the taste"
echo "PASS"
