#!/usr/bin/env bash
# `generate --picture` draws with the window's renderer and no display at all:
# a PNG of the asked size that shows the building with its red outlines, the
# outlines gone with --no-lines, and bad options refused with one line.
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY

run() {
    STATUS=0
    timeout 120 "$PROGRAM" "$@" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
}

# Counts of the picture's pixels: not the 0.3 grey background, and red
# (outlines, red modulated by the texture under them).
count_pixels() {
    convert "$1" -depth 8 txt:- | awk -F'[(),]' 'NR > 1 {
        r = $3; g = $4; b = $5  # "X,Y: (R,G,B) ..."
        if (r < 74 || r > 80 || g < 74 || g > 80 || b < 74 || b > 80) drawn++
        if (r > 120 && g < 0.35 * r && b < 0.35 * r) red++
    } END { print drawn + 0, red + 0 }'
}

run generate --seed 7 --picture "$WORK/building.png" grammars/townhouse.grammar
[ "$STATUS" = 0 ] || fail "--picture exits with $STATUS: $(cat "$WORK/err")"
grep -qxE "Drew a picture of 800 by 600 pixels to $WORK/building.png in [0-9]+ ms" "$WORK/out" ||
    fail "no picture line: $(cat "$WORK/out")"
[ "$(identify -format '%m %wx%h' "$WORK/building.png")" = "PNG 800x600" ] ||
    fail "the picture is $(identify -format '%m %wx%h' "$WORK/building.png")"
read -r drawn red < <(count_pixels "$WORK/building.png")
[ "$drawn" -gt 10000 ] || fail "the picture shows no building ($drawn pixels drawn)"
[ "$red" -gt 2000 ] || fail "the picture has no red outlines ($red red pixels)"

run generate --seed 7 --no-lines --size 320x240 --picture "$WORK/plain.png" grammars/townhouse.grammar
[ "$STATUS" = 0 ] || fail "--no-lines --size exits with $STATUS: $(cat "$WORK/err")"
[ "$(identify -format '%wx%h' "$WORK/plain.png")" = "320x240" ] || fail "--size 320x240 gives $(identify -format '%wx%h' "$WORK/plain.png")"
read -r drawn red < <(count_pixels "$WORK/plain.png")
[ "$drawn" -gt 1000 ] || fail "the small picture shows no building"
[ "$red" -lt 20 ] || fail "--no-lines still draws $red red pixels"

# Bad options and an unwritable picture: status, the line, no file.
mkdir -p "$WORK/outs"
while IFS='|' read -r expected line args; do
    # shellcheck disable=SC2086
    run generate $args grammars/example.grammar
    [ "$STATUS" = "$expected" ] || fail "generate $args exits with $STATUS, not $expected"
    grep -qF -- "$line" "$WORK/err" || fail "generate $args: no \"$line\" in: $(cat "$WORK/err")"
    [ -z "$(ls -A "$WORK/outs")" ] || fail "generate $args leaves $(ls -A "$WORK/outs")"
done <<CASES
2|--picture writes PNG: '$WORK/outs/p.jpg' does not end in .png|--picture $WORK/outs/p.jpg
2|--size needs WxH, both from 1 to 8192, not '0x5'|--size 0x5 --picture $WORK/outs/p.png
2|--size needs WxH, both from 1 to 8192, not '800'|--size 800 --picture $WORK/outs/p.png
2|--size requires --picture|--size 80x60
2|--no-lines requires --picture|--no-lines
1|cannot write $WORK/outs/none/p.png: folder $WORK/outs/none/ does not exist|--picture $WORK/outs/none/p.png
CASES
# An empty size is refused as well, not taken for the default.
run generate --size "" --picture "$WORK/outs/p.png" grammars/example.grammar
[ "$STATUS" = 2 ] && grep -qxF -- "marrowick: --size needs WxH, both from 1 to 8192, not ''" "$WORK/err" ||
    fail "--size '' exits with $STATUS: $(cat "$WORK/err")"
[ -z "$(ls -A "$WORK/outs")" ] || fail "--size '' leaves $(ls -A "$WORK/outs")"
echo "PASS"
