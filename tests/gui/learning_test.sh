#!/usr/bin/env bash
# The learning loop through the window, as a user goes through it: 'n'
# starts out.arff, saying where its attribute is drawn, '+' and '-' label the shown building, one row per
# component with the draw of the house's choice; with learning disabled by
# its button the rows hold no draws. Load Rules reads the learner's listing,
# and "Turn On Decision Rules" makes generation redraw what the rules reject:
# here every house whose draw was at most 0.5, the one-component cottage.
source "$(dirname "$0")/lib.sh" "$1"

enter_work_folder
start_marrowick --seed 7 "$FIXTURES/choice.grammar"
wait_for_line "adding timeout"
header="@relation buildings
@attribute att0 real
@attribute class {+,-}
% att0: $FIXTURES/choice.grammar:2:4 choice of house (0.5, 0.5)
@data"
# Label rows of out.arff: the data section.
rows() { sed '1,/^@data$/d' out.arff | grep -v '^%'; }
rows_are() { [ "$(rows | wc -l)" = "$1" ]; }
holds() { [ "$(cat "$1" 2>/dev/null)" = "$2" ]; }  # file $1 holds text $2
built='^Generated components: [12] in [0-9]+ ms$'

press n
wait_until "key n does not start out.arff" holds out.arff "$header"

# Two buildings labelled good, then bad; one row per component, its draw
# below 0.5 for the cottage and from 0.5 on for the two wings.
count=0 expected=0
for label in plus minus; do
    press space
    count=$((count + 1))
    wait_for_count "$built" "$count"
    made=$(grep -E "$built" "$OUT" | tail -n 1 | awk '{ print $3 }')
    press "$label"
    expected=$((expected + made))
    wait_until "'$label' does not add $made rows to out.arff" rows_are "$expected"
    sign=$([ "$label" = plus ] && echo + || echo -)
    rows | tail -n "$made" | awk -F, -v n="$made" -v sign="$sign" '
        NF != 2 || $2 != sign || $1 !~ /^[0-9.e-]+$/ || (n == 1) != ($1 < 0.5) { bad = 1 }
        END { exit bad }' || fail "rows of a $made-component building labelled $sign: $(rows | tail -n "$made")"
done

# Learning disabled: the draws are not recorded, the rows say so.
find_buttons
click_button 9
wait_for_label 9 "Enable Learning"
press space plus
count=$((count + 1))
wait_for_count "$built" "$count"
made=$(grep -E "$built" "$OUT" | tail -n 1 | awk '{ print $3 }')
expected=$((expected + made))
wait_until "'+' without learning does not add $made rows" rows_are "$expected"
[ "$(rows | tail -n "$made" | sort -u)" = "?,+" ] || fail "rows without learning: $(rows | tail -n "$made")"
click_button 9
wait_for_label 9 "Disable Learning"

# The learner's listing loaded through the dialog.
mark_console
press ctrl+r
wait_for_window "Load Rules"
enter_file_name "$FIXTURES/choice.rules"
wait_for_window_gone "Load Rules"
wait_for_line "Opening $FIXTURES/choice.rules"
wait_until "Load Rules does not write temp.txt" holds temp.txt "1 0 <= 0.5 -
0 +"

# Decision rules off: cottages and two-wing houses; on: two wings only.
sizes() { grep -E "$built" "$OUT" | tail -n 12 | awk '{ print $3 }' | sort -u | tr '\n' ' '; }
click_canvas
press space space space space space space space space space space space space
count=$((count + 12))
wait_for_count "$built" "$count"
[ "$(sizes)" = "1 2 " ] || fail "without decision rules twelve houses have $(sizes)components"
click_button 7
wait_for_label 7 "Turn Off Decision Rules"
press space space space space space space space space space space space space
count=$((count + 12))
wait_for_count "$built" "$count"
[ "$(sizes)" = "2 " ] || fail "with the rules on twelve houses have $(sizes)components"
echo "PASS"
