# Shared helpers of the window tests, sourced by each tests/gui/*_test.sh.
# Every test gets its own X server (Xvfb on a free display), runs the program
# under it with its console in a file, drives it with xdotool as a user would,
# and always kills what it started, whatever the outcome.
#
# Usage in a test:  source "$(dirname "$0")/lib.sh" "$1"
set -euo pipefail

PROGRAM=$(realpath "${1:?usage: $0 PATH_TO_MARROWICK}")
REPO_ROOT=$(pwd)
FIXTURES="$REPO_ROOT/tests/gui/fixtures"
WORK=$(mktemp -d)
OUT="$WORK/stdout.txt"   # the program's standard output
ERR="$WORK/stderr.txt"
XVFB_PID=""
PROGRAM_PID=""
WINDOW=""                # X id of the main window

MAIN_PID=$BASHPID

cleanup() {
    local pid
    for pid in "$PROGRAM_PID" "$XVFB_PID"; do
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

# On failure the screen is kept as $GUI_TEST_SHOTS/<test>.png when that
# directory is given. A failure inside $(...) or a pipeline ends the test
# itself, not only that subshell: a tool error must never read as a value.
fail() {
    echo "FAIL: $*" >&2
    if [ "$BASHPID" != "$MAIN_PID" ]; then
        kill -USR1 "$MAIN_PID"
        exit 1
    fi
    if [ -n "${GUI_TEST_SHOTS:-}" ] && [ -n "${DISPLAY:-}" ]; then
        mkdir -p "$GUI_TEST_SHOTS"
        import -window root "$GUI_TEST_SHOTS/$(basename "$0" .sh).png" 2>/dev/null || true
    fi
    if [ -s "$OUT" ]; then
        echo "--- program output (last 40 lines):" >&2
        tail -n 40 "$OUT" >&2
    fi
    if [ -s "$ERR" ]; then
        echo "--- program errors:" >&2
        tail -n 20 "$ERR" >&2
    fi
    exit 1
}
trap 'fail "(in a subshell, above)"' USR1

# A private X server on a free display, 1024x768 so the 800x600 window fits.
start_display() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
        [ -s "$WORK/display" ] && break
        sleep 0.05
    done
    [ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$WORK/display")"
}

# Start the program with the given arguments and wait for its main window.
# PROGRAM_ENV holds env(1) arguments for the program alone, e.g. "-u DISPLAY".
start_program() {
    # shellcheck disable=SC2086
    env ${PROGRAM_ENV:-} "$PROGRAM" "$@" >"$OUT" 2>"$ERR" &
    PROGRAM_PID=$!
    SINCE=0
    WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name '^Marrowick$' | head -n 1) ||
        fail "no window titled \"Marrowick\" appeared within 20 s"
    [ -n "$WINDOW" ] || fail "no window titled \"Marrowick\""
    xdotool windowfocus --sync "$WINDOW"
}

# Run the program in the test's own folder with copies of shaders/ and
# textures/, so that what it writes there (shaders/autogen.geom, out.arff,
# temp.txt) leaves the checkout alone.
enter_work_folder() {
    cp -r "$REPO_ROOT/shaders" "$REPO_ROOT/textures" "$WORK/"
    rm -f "$WORK/shaders/autogen.geom"
    cd "$WORK"
}

# Display and program together: the usual start of a test.
start_marrowick() {
    start_display
    start_program "$@"
}

# Console lines since the last mark_console (all of them before the first).
SINCE=0
mark_console() { SINCE=$(line_count); }
new_lines() { lines_after "$SINCE"; }

# Wait until the console has, since the last mark, a line equal to $1, at
# most ${2:-15} s.
wait_for_line() {
    local line=$1 limit=${2:-15} i
    for i in $(seq 1 $((limit * 10))); do
        new_lines | grep -qxF -- "$line" && return 0
        kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended while waiting for \"$line\""
        sleep 0.1
    done
    fail "no line \"$line\" on the console within $limit s"
}

# Wait until the console has, since the last mark, a line starting with $1,
# at most ${2:-15} s.
wait_for_prefix() {
    local prefix=$1 limit=${2:-15} i
    for i in $(seq 1 $((limit * 10))); do
        new_lines | awk -v p="$prefix" 'index($0, p) == 1 { found = 1 } END { exit !found }' && return 0
        kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended while waiting for \"$prefix...\""
        sleep 0.1
    done
    fail "no line starting with \"$prefix\" on the console within $limit s"
}

# Wait until the command "$2 ..." succeeds, at most 10 s; fail with message
# $1 otherwise. The command runs afresh each time: give it a function that
# looks, not a value already looked up, such as "$(cat file)".
wait_until() {
    local message=$1 deadline=$((SECONDS + 10))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$message"
        sleep 0.05
    done
}

# Number of console lines so far, to look only at what a later action prints.
line_count() { wc -l <"$OUT"; }

# Console lines after the first $1 lines.
lines_after() { tail -n +"$(($1 + 1))" "$OUT"; }

# Keys go to the focused widget; the window keeps the X focus.
press() {
    xdotool windowfocus --sync "$WINDOW"
    xdotool key --delay 30 "$@"
}

# Geometry of the main window's descendants, as "x y w h depth" lines in root
# coordinates, from xwininfo's indented tree.
window_tree() {
    xwininfo -tree -id "$WINDOW" | awk '
        /^ *0x[0-9a-f]+ / {
            indent = match($0, /[^ ]/)
            for (i = 1; i <= NF; i++)
                if ($i ~ /^[0-9]+x[0-9]+[+-][0-9]+[+-][0-9]+$/ && $(i + 1) ~ /^[+-][0-9]+[+-][0-9]+$/) {
                    split($i, size, /[x+-]/)
                    split(substr($(i + 1), 2), pos, /[+-]/)
                    print pos[1], pos[2], size[1], size[2], indent
                }
        }'
}

# The GL canvas: the largest child of the main window. Sets CANVAS_X, CANVAS_Y,
# CANVAS_W, CANVAS_H (root coordinates).
find_canvas() {
    read -r CANVAS_X CANVAS_Y CANVAS_W CANVAS_H _ < <(
        window_tree | awk 'NR == 1 { top = $5 } $5 == top { print $0, $3 * $4 }' |
            sort -k6 -n -r | head -n 1)
    [ -n "${CANVAS_W:-}" ] || fail "cannot find the canvas in the window tree"
}

# The control-panel buttons, top to bottom: the only widget on the screen
# with PANEL_BUTTONS children, docked or floating. Sets BUTTON_X[1..11],
# BUTTON_Y[1..11] (centres, root coordinates), BUTTON_GEOMETRY[1..11]
# ("WxH+X+Y" for cropping screenshots), BUTTON_ID[1..11], and PANEL_X,
# PANEL_Y, PANEL_W for the matrix that holds them, right under the panel's
# title row.
PANEL_BUTTONS=11
find_buttons() {
    local rows
    mapfile -t rows < <(xwininfo -root -tree | awk -v buttons="$PANEL_BUTTONS" '
        function geometry(line,    i, size, pos) {
            n = split(line, f, " ")
            for (i = 1; i <= n; i++)
                if (f[i] ~ /^[0-9]+x[0-9]+[+-][0-9]+[+-][0-9]+$/) {
                    split(f[i], size, /[x+-]/)
                    split(substr(f[i + 1], 2), pos, /[+-]/)
                    return pos[2] " " pos[1] " " size[1] " " size[2]
                }
        }
        $0 ~ " " buttons " children:" { print "panel", geometry(previous); take = buttons; next }
        take > 0 { split($0, id, " "); print "button", geometry($0), id[1]; take-- }
        { previous = $0 }')
    [ ${#rows[@]} -eq $((PANEL_BUTTONS + 1)) ] || fail "cannot find the $PANEL_BUTTONS control-panel buttons"
    read -r _ PANEL_Y PANEL_X PANEL_W _ <<<"${rows[0]}"
    mapfile -t rows < <(printf '%s\n' "${rows[@]:1}" | sort -k2 -n)
    local k y x w h id
    BUTTON_X=() BUTTON_Y=() BUTTON_GEOMETRY=() BUTTON_ID=()
    for k in $(seq 1 "$PANEL_BUTTONS"); do
        read -r _ y x w h id <<<"${rows[$((k - 1))]}"
        BUTTON_X[$k]=$((x + w / 2))
        BUTTON_Y[$k]=$((y + h / 2))
        BUTTON_GEOMETRY[$k]="${w}x${h}+${x}+${y}"
        BUTTON_ID[$k]=$id
    done
}

# The label of control-panel button $1 as a user reads it: its face inside
# the border, enlarged and read by OCR. A face read before is not read again.
button_label() {
    local face
    find_buttons
    snapshot "${BUTTON_GEOMETRY[$1]}" "$WORK/button.png"
    face=$(identify -format '%#' "$WORK/button.png") || fail "cannot read the picture of button $1"
    mkdir -p "$WORK/labels"
    if [ ! -s "$WORK/labels/$face" ]; then
        convert "$WORK/button.png" -shave 3x3 -colorspace Gray -resize 400% "$WORK/label.png" ||
            fail "cannot enlarge the picture of button $1"
        OMP_THREAD_LIMIT=1 tesseract "$WORK/label.png" "$WORK/labels/$face" --psm 7 2>"$WORK/ocr.log" ||
            fail "OCR failed: $(cat "$WORK/ocr.log")"
        mv "$WORK/labels/$face.txt" "$WORK/labels/$face"
    fi
    head -n 1 "$WORK/labels/$face"
}

# Wait until button $1 reads "$2", at most 10 s.
wait_for_label() {
    local deadline=$((SECONDS + 10)) label
    while :; do
        label=$(button_label "$1")
        [ "$label" = "$2" ] && return 0
        [ "$SECONDS" -lt "$deadline" ] || fail "button $1 reads \"$label\", not \"$2\""
        sleep 0.05
    done
}

# Move the pointer to root position ($1, $2) and wait until it is there
# (mousemove --sync would wait forever when it is there already).
point_at() {
    local i
    xdotool mousemove "$1" "$2"
    for i in $(seq 1 50); do
        [ "$(xdotool getmouselocation | awk '{ print $1, $2 }')" = "x:$1 y:$2" ] && return 0
        sleep 0.02
    done
    fail "the pointer does not reach $1,$2"
}

# Events reach the program in the order they are sent, so what a click does
# is seen by waiting for its effect, never by sleeping.
click_at() {
    point_at "$1" "$2"
    xdotool click 1
}

# A button takes its label's width: find it afresh before each click.
click_button() {
    find_buttons
    click_at "${BUTTON_X[$1]}" "${BUTTON_Y[$1]}"
}

# Clicking the canvas gives it the keyboard focus.
click_canvas() {
    find_canvas
    click_at $((CANVAS_X + CANVAS_W / 2)) $((CANVAS_Y + CANVAS_H - 5))
}

# Screenshot of a root-window region "WxH+X+Y" into file $2 (PNG).
snapshot() {
    import -window root -crop "$1" +repage "$2" || fail "cannot take a screenshot of $1"
}

# Number of pixels in which two images differ (by more than ${3:-0} of the
# colour range, e.g. 2%); a tool error (a missing or unreadable image) fails
# the test, and so do images of different sizes, which compare would only
# compare where they overlap.
pixel_difference() {
    local out status=0 sizes
    sizes=$(identify -format '%wx%h\n' "$1" "$2") || fail "cannot read $1 or $2"
    [ "$(echo "$sizes" | sort -u | wc -l)" = 1 ] || fail "$1 and $2 differ in size: $(echo $sizes)"
    out=$(compare -metric AE -fuzz "${3:-0}" "$1" "$2" null: 2>&1) || status=$?
    [ "$status" -le 1 ] && [[ $out =~ ^[0-9]+(\.[0-9]+)?(e\+?[0-9]+)?$ ]] ||
        fail "cannot compare $1 with $2: $out"
    printf '%.0f\n' "$out"
}

# Pixels of image $1 that are not the canvas's clear colour (0.3 grey = 76,76,76).
drawn_pixels() {
    local size
    size=$(identify -format '%wx%h' "$1") || fail "cannot read $1"
    [ -s "$WORK/clear-$size.png" ] || convert -size "$size" xc:'rgb(76,76,76)' "$WORK/clear-$size.png" ||
        fail "cannot make a clear image of $size"
    pixel_difference "$1" "$WORK/clear-$size.png"
}

# Screenshot of the canvas into file $1 (PNG), as it is now.
canvas_shot() {
    find_canvas
    snapshot "${CANVAS_W}x${CANVAS_H}+${CANVAS_X}+${CANVAS_Y}" "$1"
}

# The frame timer redraws the canvas every 30 ms, and an action shows in a
# later frame. So checks of the picture wait for what they expect, with a
# deadline, instead of sleeping for a while and racing the timer.
CANVAS_SHOT="$WORK/canvas.png"  # the picture the last wait_for_canvas saw
CANVAS_WAIT=15                  # seconds a wait_for_canvas may take

# Take pictures of the canvas until "$2 ..." holds for $CANVAS_SHOT (one of
# the tests below); fail with message $1 when it does not within CANVAS_WAIT.
wait_for_canvas() {
    local message=$1 deadline=$((SECONDS + CANVAS_WAIT))
    shift
    while :; do
        canvas_shot "$CANVAS_SHOT"
        "$@" && return 0
        [ "$SECONDS" -lt "$deadline" ] || fail "$message"
        kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended while waiting: $message"
        sleep 0.03
    done
}
same_as() { [ "$(pixel_difference "$CANVAS_SHOT" "$1")" = 0 ]; }            # image $1
differs_from() { [ "$(pixel_difference "$CANVAS_SHOT" "$1")" -gt "$2" ]; }  # in more than $2 pixels
drawn_more_than() { [ "$(drawn_pixels "$CANVAS_SHOT")" -gt "$1" ]; }
nothing_drawn() { [ "$(drawn_pixels "$CANVAS_SHOT")" = 0 ]; }

# A picture of the canvas once it holds still (two pictures three frames
# apart are equal), into file $1. It cannot tell a picture from one that has
# yet to change: after an action, wait for its effect with wait_for_canvas.
snapshot_canvas() {
    local deadline=$((SECONDS + CANVAS_WAIT))
    canvas_shot "$1"
    while :; do
        sleep 0.1
        canvas_shot "$WORK/steady.png"
        [ "$(pixel_difference "$1" "$WORK/steady.png")" = 0 ] && return 0
        [ "$SECONDS" -lt "$deadline" ] || fail "the canvas does not hold still"
        mv "$WORK/steady.png" "$1"
    done
}

# Pixels of the canvas, once it holds still, that are not the clear colour.
canvas_drawn_pixels() {
    snapshot_canvas "$WORK/drawn.png"
    drawn_pixels "$WORK/drawn.png"
}

# The picture now shown, with every action sent so far handled, becomes the
# reference of canvas_unchanged; it is kept as $WORK/reference.png, and the
# same with the outlines toggled by key 'l' as $WORK/reference-l.png.
remember_canvas() {
    snapshot_canvas "$WORK/reference.png"
    press l
    wait_for_canvas "key 'l' does not change the picture" differs_from "$WORK/reference.png" 0
    cp "$CANVAS_SHOT" "$WORK/reference-l.png"
    press l
    wait_for_canvas "the picture kept by remember_canvas was not the last one" same_as "$WORK/reference.png"
}

# Fail with $1 unless the canvas still shows the remembered picture. A check
# that nothing changed cannot wait for a change; so key 'l' follows as a probe:
# events are handled in order, and once the frame shows the probe's effect on
# the remembered picture, whatever came before has been handled and drawn.
canvas_unchanged() {
    press l
    wait_for_canvas "$1" same_as "$WORK/reference-l.png"
    press l
    wait_for_canvas "$1" same_as "$WORK/reference.png"
}

# Wait for a window titled exactly $1 to appear and give it the X focus, as a
# window manager would (Xvfb has none); sets DIALOG.
wait_for_window() {
    DIALOG=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) ||
        fail "no window titled \"$1\" appeared within 10 s"
    xdotool windowfocus --sync "$DIALOG"
}

# Wait for the window titled exactly $1 to go away.
wait_for_window_gone() {
    local i
    for i in $(seq 1 50); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the window titled \"$1\" is still open"
}

# Type a path into the open file dialog $DIALOG and accept it. The dialog
# opens with the focus on its file list, so click its "File Name" field first:
# the highest wide one-line field in the dialog's lower half.
enter_file_name() {
    local x y w h WINDOW X Y WIDTH HEIGHT SCREEN  # getwindowgeometry sets the last six
    eval "$(xdotool getwindowgeometry --shell "$DIALOG")"
    read -r x y w h < <(xwininfo -tree -id "$DIALOG" | awk -v half=$((Y + HEIGHT / 2)) '
        {
            for (i = 1; i <= NF; i++)
                if ($i ~ /^[0-9]+x[0-9]+[+-][0-9]+[+-][0-9]+$/ && $(i + 1) ~ /^[+-][0-9]+[+-][0-9]+$/) {
                    split($i, size, /[x+-]/)
                    split(substr($(i + 1), 2), pos, /[+-]/)
                    if (size[2] >= 18 && size[2] <= 30 && size[1] > 200 && pos[2] > half)
                        print pos[1], pos[2], size[1], size[2]
                }
        }' | sort -k2 -n | head -n 1)
    [ -n "${w:-}" ] || fail "cannot find the File Name field of the file dialog"
    click_at $((x + w / 2)) $((y + h / 2))
    xdotool type --delay 5 "$1"
    xdotool key Return
}

# Ctrl+E, then the name $1 typed into the Export dialog.
export_as() {
    mark_console
    press ctrl+e
    wait_for_window "Export"
    enter_file_name "$1"
    wait_for_window_gone "Export"
}

# Press key $1, wait for its generation, export what it made to $2 (its
# folder made first) and wait for the export's line.
generate_and_export() {
    mark_console
    press "$1"
    wait_for_prefix "Generated "
    mkdir -p "$(dirname "$2")"
    export_as "$2"
    wait_for_prefix "Exported "
}

# "I J WIDTH HEIGHT" of each lot of the OBJ file $1 (x and y extents).
lot_sizes() {
    awk -f "$REPO_ROOT/tests/fixtures/lot_boxes.awk" "$1" | awk '{ print $1, $2, $6 - $3, $7 - $4 }'
}

# Where to click each lot of a gallery exported as OBJ file $1 on the
# canvas: "I J X Y WIDTH HEIGHT", X and Y in canvas pixels (find_canvas first).
gallery_points() {
    awk -f "$REPO_ROOT/tests/fixtures/lot_boxes.awk" "$1" |
        awk -v w="$CANVAS_W" -v h="$CANVAS_H" -f "$REPO_ROOT/tests/fixtures/gallery_points.awk"
}

# Wait for the program to end by itself within $1 s; sets EXIT_STATUS.
wait_for_exit() {
    local limit=$1 i
    for i in $(seq 1 $((limit * 10))); do
        if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
            EXIT_STATUS=0
            wait "$PROGRAM_PID" || EXIT_STATUS=$?
            PROGRAM_PID=""
            return 0
        fi
        sleep 0.1
    done
    fail "the program still runs $limit s later"
}

# Open a menu by its mnemonic (alt+$1) and wait until its pane shows; the
# open pane then has the keyboard (Down, Return).
open_menu() {
    local before i
    before=$(visible_windows)
    press "alt+$1"
    for i in $(seq 1 50); do
        [ "$(visible_windows)" != "$before" ] && return 0
        sleep 0.05
    done
    fail "the menu alt+$1 does not open"
}
visible_windows() { xdotool search --onlyvisible --name '.*' 2>/dev/null | sort | tr '\n' ' '; }

# Wait until the console holds at least $2 lines matching the extended
# regular expression $1, at most 30 s.
wait_for_count() {
    local i
    for i in $(seq 1 300); do
        [ "$(grep -cE -- "$1" "$OUT")" -ge "$2" ] && return 0
        kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended while waiting for line $2 like $1"
        sleep 0.1
    done
    fail "fewer than $2 lines like $1 on the console within 30 s"
}

# The faces of the OBJ files named, one line each, with the vertex,
# texture-coordinate and normal indices of each corner replaced by what they
# point at: "lot_I_J group material x y z/s t/nx ny nz ...". Files of one city
# written whole or in shards give the same lines, lot for lot, although their
# indices differ. Sorted by lot, each lot's faces in the order written.
obj_faces_by_lot() {
    awk '
        FNR == 1 { delete v; delete vt; delete vn; nv = nvt = nvn = 0; lot = group = material = "" }
        $1 == "v" { v[++nv] = $2 " " $3 " " $4; next }
        $1 == "vt" { vt[++nvt] = $2 " " $3; next }
        $1 == "vn" { vn[++nvn] = $2 " " $3 " " $4; next }
        $1 == "o" { lot = $2; next }
        $1 == "g" { group = $2; next }
        $1 == "usemtl" { material = $2; next }
        $1 == "f" {
            line = lot " " group " " material
            for (k = 2; k <= NF; ++k) {
                split($k, index3, "/")
                if (!(index3[1] in v) || !(index3[2] in vt) || !(index3[3] in vn)) {
                    print FILENAME ":" FNR ": index beyond the list: " $k > "/dev/stderr"
                    exit 1
                }
                line = line " " v[index3[1]] "/" vt[index3[2]] "/" vn[index3[3]]
            }
            print line
        }' "$@" | sort -s -k1,1
}

# The sorted lot lines of N shards ($WORK/shards) are those of the whole
# city ($WORK/whole), and their OBJ files ($WORK/shard-*.obj) hold, lot for
# lot, the faces of the whole city's ($WORK/whole.obj), which has $1 lots.
shards_make_the_whole() {
    sort -o "$WORK/shards" "$WORK/shards"
    diff "$WORK/whole" "$WORK/shards" >"$WORK/diff" || fail "the shards differ from the whole city: $(head "$WORK/diff")"
    obj_faces_by_lot "$WORK/whole.obj" >"$WORK/whole-faces"
    obj_faces_by_lot "$WORK"/shard-*.obj >"$WORK/shard-faces"
    [ "$(cut -d' ' -f1 "$WORK/whole-faces" | uniq | wc -l)" = "$1" ] || fail "the whole city's OBJ file has not $1 lots"
    cmp -s "$WORK/whole-faces" "$WORK/shard-faces" ||
        fail "the shards' OBJ files differ from the whole city's: $(diff "$WORK/whole-faces" "$WORK/shard-faces" | head -c 600)"
}

# The sorted lot lines of `generate --seed 7 --digests ARGS $GRAMMAR`, which
# must succeed without a word on standard error; its other lines go to
# $WORK/summary.
generate_lots() {
    "$PROGRAM" generate --seed 7 --digests "$@" "$GRAMMAR" >"$WORK/run" 2>"$WORK/err" ||
        fail "generate $* exits with $?: $(cat "$WORK/err")"
    [ ! -s "$WORK/err" ] || fail "generate $* writes to standard error: $(cat "$WORK/err")"
    grep -v '^lot ' "$WORK/run" >"$WORK/summary" || true
    { grep '^lot ' "$WORK/run" || true; } | sort
}
