#!/usr/bin/env bash
# A long session as a user has it: 400 cities in a row with learning on and a
# building labelled now and then. Resident memory levels off, out.arff holds
# exactly the labelled rows, and a program killed with SIGKILL right after a
# label leaves whole rows.
#
# Memory: the graphics driver's pools grow over the first 150 to 250 cities
# and then stay flat (measured: 182 MB at city 20, 199 at 160, 200 at 250 and
# still 200 at 650), so city 300 is held against city 400, and may have grown
# by under 5%. The cities are large enough (1,476 components) that keeping
# each one's components or vertex buffer would add some 60 MB over the 100.
source "$(dirname "$0")/lib.sh" "$1"

enter_work_folder

start_marrowick --seed 3 "$FIXTURES/long_session.grammar"
wait_for_line "adding timeout"
click_canvas

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$PROGRAM_PID/status"; }

press n
[ -s out.arff ] || fail "key n wrote no out.arff"

rows=0 labels=0 cities=0 rss300=""
while [ "$cities" -lt 400 ]; do
    press c c c c c c c c c c
    cities=$((cities + 10))
    wait_for_count '^Generated [0-9]+ components in [0-9]+$' "$cities"
    [ "$cities" = 300 ] && rss300=$(rss_kb)
    if [ $((cities % 20)) = 0 ]; then
        press space
        labels=$((labels + 1))
        wait_for_count '^Generated components: [0-9]+ in [0-9]+ ms$' "$labels"
        made=$(grep -E '^Generated components: ' "$OUT" | tail -n 1 | awk '{ print $3 }')
        press $([ $((labels % 2)) = 0 ] && echo plus || echo minus)
        rows=$((rows + made))
    fi
done
rss400=$(rss_kb)
[ $((rss400 * 100)) -lt $((rss300 * 105)) ] ||
    fail "resident memory grew from $rss300 kB after city 300 to $rss400 kB after city 400"

data_rows() { sed '1,/^@data$/d' out.arff | grep -vc '^% building$'; }
for i in $(seq 1 50); do
    [ "$(data_rows)" = "$rows" ] && break
    sleep 0.1
done
[ "$(data_rows)" = "$rows" ] || fail "out.arff holds $(data_rows) rows, $rows were labelled"

# Killed right after a label: whatever reached the file is whole rows.
press space
wait_for_count '^Generated components: [0-9]+ in [0-9]+ ms$' $((labels + 1))
press plus
kill -9 "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
PROGRAM_PID=""
fields=$(($(grep -c '^@attribute' out.arff)))
[ "$(tail -c 1 out.arff | od -An -c | tr -d ' ')" = '\n' ] || fail "out.arff ends in a half row"
sed '1,/^@data$/d' out.arff | grep -v '^% building$' |
    awk -F, -v n="$fields" 'NF != n || $NF !~ /^[+-]$/ { bad = 1 } END { exit bad }' ||
    fail "out.arff has a row that is not whole"
echo "PASS"
