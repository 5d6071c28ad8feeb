#!/usr/bin/env bash
# `marrowick generate` without any display: the summary, a quiet grammar
# load, the same output for the same seed, and the exit status of each
# failure with its one line.
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY

# Runs the program with the given arguments; sets STATUS, output in $WORK/out and $WORK/err.
run() {
    STATUS=0
    timeout 60 "$PROGRAM" "$@" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
}

# Output without the times, which vary from run to run.
untimed() { sed 's/ in [0-9]* ms$//' "$WORK/out"; }

run generate --seed 7 grammars/townhouse.grammar
[ "$STATUS" = 0 ] || fail "generate exits with $STATUS: $(cat "$WORK/err")"
[ ! -s "$WORK/err" ] || fail "generate writes errors: $(cat "$WORK/err")"
# One line: no listing, no scanner notes ("!!" lines of the "~" numbers).
[ "$(wc -l <"$WORK/out")" = 1 ] || fail "generate prints more than its summary: $(head -n 5 "$WORK/out")"
grep -qE '^Generated [0-9]+ components on 1 lot in [0-9]+ ms$' "$WORK/out" || fail "summary: $(cat "$WORK/out")"
first=$(untimed)
for threads in "" "--threads 1" "--threads 3"; do
    # shellcheck disable=SC2086
    run generate --seed 7 $threads grammars/townhouse.grammar
    [ "$(untimed)" = "$first" ] || fail "seed 7 gives \"$first\", then with '$threads' \"$(untimed)\""
done

run generate --seed 7 --city grammars/townhouse.grammar
[ "$STATUS" = 0 ] || fail "--city exits with $STATUS"
grep -qE '^Generated [0-9]+ components on 36 lots in [0-9]+ ms$' "$WORK/out" || fail "city summary: $(cat "$WORK/out")"

# Components that are not finite numbers are left out of an export, and said.
echo '1: lot -> Size(5, 1, 1) { a } Size(1 / 0, 1, 1) { b } end' >"$WORK/parts.grammar"
run generate -o "$WORK/parts.obj" "$WORK/parts.grammar"
[ "$STATUS" = 0 ] || fail "an export with infinite parts exits with $STATUS: $(cat "$WORK/err")"
grep -qx "Exported 1 components to $WORK/parts.obj" "$WORK/out" &&
    grep -qx "1 components are not finite numbers and were not exported" "$WORK/out" ||
    fail "an export with infinite parts says: $(cat "$WORK/out")"
[ -s "$WORK/parts.obj" ] || fail "an export with infinite parts writes no parts.obj"
! grep -qiwE 'inf|nan' "$WORK/parts.obj" || fail "the OBJ file holds a number that is not finite"

# -o writes the format of the extension; the same seed gives the same bytes.
for name in city.glb city.gltf city.obj; do
    for folder in first second; do
        mkdir -p "$WORK/$folder"
        run generate --seed 7 --city -o "$WORK/$folder/$name" grammars/townhouse.grammar
        [ "$STATUS" = 0 ] || fail "-o $name exits with $STATUS: $(cat "$WORK/err")"
    done
    grep -qxE "Exported [0-9]+ components to $WORK/second/$name" "$WORK/out" || fail "-o $name: $(cat "$WORK/out")"
    grep -qxE "Wrote [0-9]+ bytes in [0-9]+ ms" "$WORK/out" || fail "-o $name: $(cat "$WORK/out")"
    diff -r "$WORK/first" "$WORK/second" >/dev/null || fail "seed 7 writes different $name files twice"
    rm -rf "$WORK/first" "$WORK/second"
done

# A write that fails halfway: the file size limit (in KiB) reached early in
# the city or in its middle (SIGXFSZ ignored, so writes fail with EFBIG as
# they fail with ENOSPC on a full disk). One line with the reason, status 1,
# and nothing left under any name, temporary ones too.
SMALL="$WORK/small"
mkdir -p "$SMALL"
for limit in 64 1024; do for name in city.glb city.gltf city.obj; do
    STATUS=0
    (ulimit -f "$limit" && trap '' XFSZ && exec timeout 60 "$PROGRAM" generate --seed 7 --city -o "$SMALL/$name" \
        grammars/townhouse.grammar) >"$WORK/out" 2>"$WORK/err" || STATUS=$?
    [ "$STATUS" = 1 ] || fail "-o $name past the size limit exits with $STATUS: $(cat "$WORK/err")"
    [ "$(wc -l <"$WORK/err")" = 1 ] && grep -qE "^marrowick: cannot write $SMALL/[a-z.]+: File too large$" "$WORK/err" ||
        fail "-o $name past the size limit says: $(cat "$WORK/err")"
    ! grep -q '^Exported ' "$WORK/out" || fail "-o $name past the size limit says it exported: $(cat "$WORK/out")"
    [ -z "$(ls -A "$SMALL")" ] || fail "-o $name past the size limit leaves files: $(ls -A "$SMALL")"
done; done

run generate --help
[ "$STATUS" = 0 ] || fail "generate --help exits with $STATUS"
for word in "Usage: marrowick generate" --seed --threads --city --output --compress .glb .gltf .obj --picture --size --no-lines --glow GRAMMAR "Exit status"; do
    grep -qF -- "$word" "$WORK/out" || fail "generate --help does not mention $word"
done

# Failures: status, the line that says why, and no file under the output's
# name (nor any other: the folder of outputs stays empty).
printf '1: lot -> Size(1, 2\nend\n' >"$WORK/broken.grammar"
OUTS="$WORK/outs"
mkdir -p "$OUTS/dir.glb"
touch "$WORK/plain"
while IFS='|' read -r expected stream line args; do
    # shellcheck disable=SC2086
    run generate $args
    [ "$STATUS" = "$expected" ] || fail "generate $args exits with $STATUS, not $expected"
    grep -qF -- "$line" "$WORK/$stream" || fail "generate $args: no \"$line\" in: $(cat "$WORK/$stream")"
    [ "$(ls -A "$OUTS")" = dir.glb ] || fail "generate $args leaves files: $(ls -A "$OUTS")"
done <<CASES
1|out|File not found.|-o $OUTS/x.glb $WORK/missing.grammar
1|out|Cannot read $WORK/missing.grammar: there is no such file|-o $OUTS/x.glb $WORK/missing.grammar
1|out|Cannot read $WORK: it is a folder|$WORK
1|out|Error in parsing|-o $OUTS/x.obj $WORK/broken.grammar
1|err|marrowick: cannot write $OUTS/none/x.glb: folder $OUTS/none/ does not exist|-o $OUTS/none/x.glb grammars/example.grammar
1|err|marrowick: cannot write $OUTS/dir.glb: it is a folder|-o $OUTS/dir.glb grammars/example.grammar
1|err|marrowick: cannot write $WORK/plain/x.gltf: $WORK/plain/ is not a folder|-o $WORK/plain/x.gltf grammars/example.grammar
2|err|marrowick: cannot write $OUTS/x.stl: unknown format .stl (use .glb, .gltf or .obj)|-o $OUTS/x.stl grammars/example.grammar
2|err|marrowick: --compress compresses glTF: give -o FILE.glb, FILE.gltf or DIR/tileset.json|--compress -o $OUTS/x.obj grammars/example.grammar
2|err|marrowick: --compress compresses glTF: give -o FILE.glb, FILE.gltf or DIR/tileset.json|--compress grammars/example.grammar
2|err|GRAMMAR is required|
2|err|--seed needs a whole number|--seed -3 grammars/townhouse.grammar
2|err|--threads needs a whole number from 1 to 256, not '0'|--threads 0 grammars/example.grammar
2|err|--threads needs a whole number from 1 to 256, not '-2'|--threads -2 grammars/example.grammar
2|err|--threads needs a whole number from 1 to 256, not '257'|--threads 257 grammars/example.grammar
2|err|--threads needs a whole number from 1 to 256, not 'two'|--threads two grammars/example.grammar
2|err|not expected: --bogus|--bogus grammars/townhouse.grammar
2|err|not expected: b.grammar|a.grammar b.grammar
CASES

# A Model whose name reads as a subtraction: the quiet load says so once, in
# the check's words, with the asset the shape takes and the folder searched.
printf '1: lot -> Model(my-window.glb)\nend\n' >"$WORK/minus.grammar"
run generate "$WORK/minus.grammar"
[ "$STATUS" = 0 ] && [ "$(grep -c ": warning: " "$WORK/out")" = 1 ] &&
    grep -qF "warning: 'my-window.glb' reads as a subtraction, not an asset name: a name holds letters, digits, '_' and '.' (rename the asset, say to my_window.glb): the shape takes the asset 'my', which is not in $(pwd -P)/assets/: it is drawn as its plain box" "$WORK/out" ||
    fail "generate of a Model that subtracts: $STATUS $(cat "$WORK/out")"
echo "PASS"
