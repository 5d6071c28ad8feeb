#!/usr/bin/env bash
# The File menu through its accelerators while the canvas has the focus.
# Load Grammar: the dialog titled "Load Grammar" opens; cancelling changes
# nothing; a typed path is announced with "Opening " and loaded, its listing
# printed and then the grammar check's warning. Load Rules: its dialog hands
# the path to the rule loading, which reports a missing file and loads a
# learner's listing; each time the decision rules button then switches them
# on, one line says which rules are in force.
source "$(dirname "$0")/lib.sh" "$1"

grammar="$REPO_ROOT/tests/gui/fixtures/tower.grammar"
start_marrowick
wait_for_line "adding timeout"
click_canvas

press ctrl+l
wait_for_window "Load Grammar"
mark_console
xdotool key Escape
wait_for_window_gone "Load Grammar"
# Once space, sent after the cancel, has printed, the cancel has been handled.
click_canvas
press space
wait_for_prefix "Generated components: "
[ "$(new_lines | grep -vc '^Generated components: ')" = 0 ] ||
    fail "a cancelled Load Grammar printed: $(new_lines)"

press ctrl+l
wait_for_window "Load Grammar"
mark_console
enter_file_name "$grammar"
wait_for_window_gone "Load Grammar"
wait_for_line "$(tail -n 1 "$FIXTURES/tower.warning")"
echo "Opening $grammar" >"$WORK/expected.txt"
cat "$FIXTURES/tower.listing" >>"$WORK/expected.txt"
sed "s|^GRAMMAR:|$grammar:|" "$FIXTURES/tower.warning" >>"$WORK/expected.txt"
new_lines | diff -u "$WORK/expected.txt" - >"$WORK/diff.txt" ||
    fail "loading through the dialog prints otherwise: $(cat "$WORK/diff.txt")"
missing="$WORK/no-such-rules.txt"
click_canvas
mark_console
press ctrl+r
wait_for_window "Load Rules"
enter_file_name "$missing"
wait_for_window_gone "Load Rules"
wait_for_line "Cannot open $missing: previous rules kept"
[ "$(new_lines)" = "Opening $missing
Cannot open $missing: previous rules kept" ] || fail "Load Rules printed: $(new_lines)"

listing="$REPO_ROOT/tests/fixtures/jrip_listing.txt"
click_canvas
mark_console
press ctrl+r
wait_for_window "Load Rules"
enter_file_name "$listing"
wait_for_window_gone "Load Rules"
wait_for_line "Opening $listing"
find_buttons
on="Decision rules on: 3 rules in force, about att0, att1, att2"
mark_console
click_button 7  # on
click_button 7  # off
click_button 7  # on
for i in $(seq 1 50); do
    [ "$(new_lines | grep -cxF "$on")" -ge 2 ] && break
    sleep 0.1
done
[ "$(new_lines)" = "$on
$on" ] || fail "the decision rules button printed: $(new_lines)"
echo "PASS"
