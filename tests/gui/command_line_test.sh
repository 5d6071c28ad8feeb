#!/usr/bin/env bash
# Our own options are handled before the toolkit opens a display: --help and
# --version answer without one, a bad --seed is refused with one line and
# status 2, and toolkit options with their values reach the toolkit.
source "$(dirname "$0")/lib.sh" "$1"

run_without_display() {
    STATUS=0
    env -u DISPLAY timeout 10 "$PROGRAM" "$@" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
}

run_without_display --help
[ "$STATUS" = 0 ] || fail "--help exits with $STATUS"
head -n 1 "$WORK/out" | grep -q '^Usage: marrowick \[--seed N\] \[--watch\] \[GRAMMAR\]' || fail "--help: no usage line: $(head -n 1 "$WORK/out")"
for word in --seed --watch --threads --version "space" "Ctrl+Q"; do
    grep -qF -- "$word" "$WORK/out" || fail "--help does not mention $word"
done

version=$(sed -n 's/^project(Marrowick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
run_without_display --version
[ "$STATUS" = 0 ] || fail "--version exits with $STATUS"
[ "$(cat "$WORK/out")" = "Marrowick $version" ] || fail "--version prints \"$(cat "$WORK/out")\""

# Bad seeds: status 2, one line on standard error, nothing on standard output.
for args in "--seed" "--seed abc" "--seed -1" "--seed 4294967296" "--seed 12x" "--seed=" "--bogus" \
    "--threads 0" "--threads -1" "--threads 257" "--threads x"; do
    # shellcheck disable=SC2086
    run_without_display $args
    [ "$STATUS" = 2 ] || fail "'$args' exits with $STATUS, not 2"
    [ "$(wc -l <"$WORK/err")" = 1 ] || fail "'$args' prints $(wc -l <"$WORK/err") error lines: $(cat "$WORK/err")"
    [ ! -s "$WORK/out" ] || fail "'$args' prints on standard output: $(cat "$WORK/out")"
done
# Two grammars are refused as well.
run_without_display a.grammar b.grammar
[ "$STATUS" = 2 ] || fail "two grammars exit with $STATUS, not 2"

# The toolkit's options that take a value: the values must not be taken
# for a grammar.
start_display
PROGRAM_ENV="-u DISPLAY" start_program --seed=4294967295 --threads 3 -maxcolors 64 -tracelevel 0 -display "$DISPLAY"
wait_for_line "adding timeout"
press space  # once it has printed, start-up has printed all it would
wait_for_prefix "Generated components: "
! grep -q '^Opening' "$OUT" || fail "a toolkit option was taken for a grammar: $(grep '^Opening' "$OUT")"
echo "PASS"
