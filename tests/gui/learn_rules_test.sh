#!/usr/bin/env bash
# Tools > Learn Rules (Ctrl+J) with a stand-in for java that prints the file
# named after the learner's class (so the test says what the learner prints)
# and waits first while a file "hold" exists: each failure is one line and changes nothing; while the
# learner runs the window goes on answering and a second Learn Rules is
# refused; its rules are loaded as Load Rules loads them, said in words with
# the places of the sites they name, and switched on;
# no child is left a zombie, and quitting ends a learner still running.
source "$(dirname "$0")/lib.sh" "$1"

enter_work_folder
mkdir bin
cat >bin/java <<'SCRIPT'
#!/bin/sh
echo $$ >"$PWD/learner.pid"
while [ -e "$PWD/hold" ]; do sleep 0.05; done
cat "$3"
SCRIPT
chmod +x bin/java
# The stand-in's arguments: -cp JAR CLASS ..., so "$3" is the class.
LEARNER=weka.classifiers.rules.JRip
printf '\nJRIP rules:\n===========\n\n(att0 <= 0.5) => class=- (4.0/0.0)\n => class=+ (4.0/0.0)\n\nNumber of Rules : 2\n' >listing.txt

# Fails unless Learn Rules prints exactly the line $1, and changes nothing.
refused() {
    mark_console
    press ctrl+j
    wait_for_line "$1"
    [ "$(new_lines)" = "$1" ] || fail "Learn Rules prints more than \"$1\": $(new_lines)"
    [ ! -e temp.txt ] || fail "a refused Learn Rules writes temp.txt"
}

start_display
PROGRAM_ENV="PATH=/nonexistent" start_program --seed 7 "$FIXTURES/choice.grammar"
wait_for_line "adding timeout"
refused "Cannot learn rules: out.arff does not exist: label some buildings first"
press n
wait_for_line "Started out.arff with 1 attribute"
refused "Cannot learn rules: out.arff has no labelled rows: label some buildings first"
press space plus
wait_for_count ' labelled good in out.arff$' 1
refused "Cannot learn rules: every row of out.arff is labelled good: label some bad buildings too"
press space minus
wait_for_count ' labelled bad in out.arff$' 1
refused "Cannot learn rules: java is not installed (apt-get install default-jre-headless)"
press ctrl+q
wait_for_exit 10
cp out.arff labels.arff

PROGRAM_ENV="PATH=$WORK/bin:$PATH" start_program --weka "$WORK/no.jar" "$FIXTURES/choice.grammar"
wait_for_line "adding timeout"
refused "Cannot learn rules: the rule learner $WORK/no.jar is not there (apt-get install weka, or name its jar with --weka or MARROWICK_WEKA)"
press ctrl+q
wait_for_exit 10

# The learner fails: its own words.
printf 'Weka exception: no good\n\nGeneral options:\n' >"$LEARNER"
PROGRAM_ENV="PATH=$WORK/bin:$PATH MARROWICK_WEKA=$WORK/listing.txt" start_program "$FIXTURES/choice.grammar"
wait_for_line "adding timeout"
rows=$(sed '1,/^@data$/d' out.arff | grep -vc '^%')
mark_console
press ctrl+j
wait_for_line "The rule learner failed: Weka exception: no good"
[ "$(new_lines)" = "Learning rules from $rows rows (2 buildings)...
The rule learner failed: Weka exception: no good" ] || fail "a failing learner: $(new_lines)"
[ ! -e temp.txt ] || fail "a failing learner writes temp.txt"

# A learner that takes its time: the window answers meanwhile.
cp listing.txt "$LEARNER"
touch hold
rm -f learner.pid
mark_console
press ctrl+j
wait_for_line "Learning rules from $rows rows (2 buildings)..."
wait_until "the learner does not start" test -s learner.pid
press space
wait_for_prefix "Generated components: "
press ctrl+j
wait_for_line "Rules are being learned already: wait for the learner to finish"
rm hold
wait_for_line "Decision rules on: 2 rules in force, about att0"
[ "$(new_lines | sed -n '/^Learned /,$p')" = "Learned 2 rules:
  bad when att0 is at most 0.5
  otherwise good
att0: $FIXTURES/choice.grammar:2:4 choice of house (0.5, 0.5)
Decision rules on: 2 rules in force, about att0" ] || fail "Learn Rules says: $(new_lines)"
[ "$(cat temp.txt)" = "1 0 <= 0.5 -
0 +" ] || fail "temp.txt holds: $(cat temp.txt)"
wait_for_label 7 "Turn Off Decision Rules"
# Steered: no one-component cottage (a draw at most 0.5) any more.
mark_console
press space space space space space space space space space space
wait_for_count '^Generated components: ' 11
! new_lines | grep -q '^Generated components: 1 in' || fail "the learned rules do not steer: $(new_lines)"
[ -z "$(ps -o stat= --ppid "$PROGRAM_PID" | grep Z)" ] || fail "a zombie is left: $(ps -o pid,stat,cmd --ppid "$PROGRAM_PID")"

# Quitting while the learner runs ends it.
touch hold
rm -f learner.pid
press ctrl+j
wait_until "the learner does not start again" test -s learner.pid
learner=$(cat learner.pid)
press ctrl+q
wait_for_exit 10
wait_until "the learner $learner outlives the program" bash -c "! kill -0 $learner 2>/dev/null"
echo "PASS"
