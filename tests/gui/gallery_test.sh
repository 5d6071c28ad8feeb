#!/usr/bin/env bash
# The gallery: key 'a' shows nine buildings, as the first command exactly
# the city of `generate --grid 3` with the same seed. A click on a building
# likes it (a green plate under it), a second click unlikes it, a drag only
# turns the view; the plates are not exported. Label Gallery (its button,
# and key 'b') writes the liked buildings good and the others bad, and '+'
# on a gallery says to use it instead.
source "$(dirname "$0")/lib.sh" "$1"

GRAMMAR=$REPO_ROOT/tests/fixtures/narrow_low.grammar
GREEN='rgb(26,217,51)'  # the plate, unlit

# Pixels of $CANVAS_SHOT in the plate's green.
green_pixels() {
    local size total other
    size=$(identify -format '%wx%h' "$CANVAS_SHOT") || fail "cannot read $CANVAS_SHOT"
    [ -s "$WORK/green-$size.png" ] || convert -size "$size" "xc:$GREEN" "$WORK/green-$size.png"
    total=$(( ${size%x*} * ${size#*x} ))
    other=$(pixel_difference "$CANVAS_SHOT" "$WORK/green-$size.png" 3%)
    echo $((total - other))
}
greens() { [ "$(green_pixels)" -gt "$1" ]; }     # more than $1 green pixels
no_green() { [ "$(green_pixels)" = 0 ]; }

# Click the building at line $1 of the gallery's points (0 to 8).
click_building() {
    local i j x y
    read -r i j x y _ <<<"${POINTS_OF[$1]}"
    click_at $((CANVAS_X + x)) $((CANVAS_Y + y))
    CLICKED="$i $j"
}

enter_work_folder
start_marrowick --seed 5 "$GRAMMAR"
wait_for_line "adding timeout"
mark_console
press a
wait_for_prefix "Generated a gallery of 9 buildings, "
components=$(new_lines | sed -n 's/^Generated a gallery of 9 buildings, \([0-9]*\) components.*/\1/p')
mkdir -p "$WORK/window"
export_as "$WORK/window/gallery.obj"
wait_for_prefix "Exported "
mkdir -p "$WORK/generate"
"$PROGRAM" generate --seed 5 --grid 3 -o "$WORK/generate/gallery.obj" "$GRAMMAR" >/dev/null
diff -r "$WORK/window" "$WORK/generate" >/dev/null || fail "the gallery is not the city of generate --grid 3"

find_canvas
mapfile -t POINTS_OF < <(gallery_points "$WORK/window/gallery.obj")
[ ${#POINTS_OF[@]} = 9 ] || fail "the exported gallery has ${#POINTS_OF[@]} lots"
snapshot_canvas "$WORK/plain.png"
cp "$WORK/plain.png" "$CANVAS_SHOT"
no_green || fail "a green plate before any click"

# Click building $1 and wait for the line "$2 building I J of the gallery".
click_expect() {
    mark_console
    click_building "$1"
    wait_for_line "$2 building $CLICKED of the gallery"
}

# Like three, unlike one of them: a line for each, a plate for each liked.
click_expect 0 Liked
click_expect 4 Liked
click_expect 8 Liked
click_expect 4 Unliked
wait_for_canvas "no green plates under the liked buildings" greens 200
two=$(green_pixels)
click_expect 4 Liked
wait_for_canvas "no third plate" greens "$((two + 100))"

# A drag turns the view and likes nothing; 'r' brings the view back.
snapshot_canvas "$WORK/liked.png"
read -r _ _ x y _ <<<"${POINTS_OF[2]}"
point_at $((CANVAS_X + x)) $((CANVAS_Y + y))
mark_console
xdotool mousedown 1
point_at $((CANVAS_X + x + 60)) $((CANVAS_Y + y + 20))
xdotool mouseup 1
wait_for_canvas "a drag does not turn the view" differs_from "$WORK/liked.png" 1000
press r
wait_for_canvas "key r does not bring the view back" same_as "$WORK/liked.png"
! new_lines | grep -q 'iked building' || fail "a drag likes a building: $(new_lines)"

# The plates are not exported: the same bytes as before.
rm -rf "$WORK/window"
mkdir -p "$WORK/window"
export_as "$WORK/window/gallery.obj"
wait_for_prefix "Exported "
diff -r "$WORK/window" "$WORK/generate" >/dev/null || fail "the export with liked buildings differs"

mark_console
press plus
wait_for_line "Not labelled: a gallery is shown; click the buildings you like, then Label Gallery (key b)"
[ ! -e out.arff ] || fail "'+' on a gallery writes out.arff"

# Label Gallery: out.arff starts with its header, nine buildings, liked ones good.
mark_console
click_button 11
wait_for_line "Labelled 9 buildings: 3 good, 6 bad ($components rows) in out.arff"
[ "$(head -n 4 out.arff)" = "@relation buildings
@attribute att0 real
@attribute att1 real
@attribute class {+,-}" ] || fail "out.arff starts: $(head -n 4 out.arff)"
[ "$(grep -c '^% building$' out.arff)" = 9 ] || fail "out.arff has $(grep -c '^% building$' out.arff) buildings"
# Every row of a building holds its width and height (the two draws, made on
# the lot and inherited), and is good when the building was liked.
lot_sizes "$WORK/window/gallery.obj" |
    awk '{ print $3, $4, ($1 == $2) ? "+" : "-" }' >"$WORK/expected"
sed '1,/^@data$/d' out.arff | tr ',' ' ' | awk '
    function off(a, b) { return a - b > 0.001 || b - a > 0.001 }
    FNR == NR { w[NR] = $1; h[NR] = $2; c[NR] = $3; next }
    $1 == "%" { k++; next }
    NF != 3 || off($1, w[k]) || off($2, h[k]) || $3 != c[k] { bad = 1; print "building " k ": " $0 }
    { rows++ }
    END { exit bad || rows != '"$components"' }' "$WORK/expected" - >"$WORK/wrong" ||
    fail "rows of out.arff do not hold their buildings' draws and labels: $(head -n 5 "$WORK/wrong")"
mark_console
press b
wait_for_line "Labelled 9 buildings: 3 good, 6 bad ($components rows) in out.arff"
[ "$(grep -c '^% building$' out.arff)" = 18 ] || fail "key b does not append the gallery again"

# Another generation takes the plates down.
press c
wait_for_canvas "a city keeps the gallery's plates" no_green
echo "PASS"
