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
# directory is given.
fail() {
    echo "FAIL: $*" >&2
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

# The nine control-panel buttons, top to bottom: the only widget on the
# screen with nine children, docked or floating. Sets BUTTON_X[1..9],
# BUTTON_Y[1..9] (centres, root coordinates), BUTTON_GEOMETRY[1..9]
# ("WxH+X+Y" for cropping screenshots), BUTTON_ID[1..9], and PANEL_X,
# PANEL_Y, PANEL_W for the matrix that holds them, right under the panel's
# title row.
find_buttons() {
    local rows
    mapfile -t rows < <(xwininfo -root -tree | awk '
        function geometry(line,    i, size, pos) {
            n = split(line, f, " ")
            for (i = 1; i <= n; i++)
                if (f[i] ~ /^[0-9]+x[0-9]+[+-][0-9]+[+-][0-9]+$/) {
                    split(f[i], size, /[x+-]/)
                    split(substr(f[i + 1], 2), pos, /[+-]/)
                    return pos[2] " " pos[1] " " size[1] " " size[2]
                }
        }
        / 9 children:/ { print "panel", geometry(previous); take = 9; next }
        take > 0 { split($0, id, " "); print "button", geometry($0), id[1]; take-- }
        { previous = $0 }')
    [ ${#rows[@]} -eq 10 ] || fail "cannot find the nine control-panel buttons"
    read -r _ PANEL_Y PANEL_X PANEL_W _ <<<"${rows[0]}"
    mapfile -t rows < <(printf '%s\n' "${rows[@]:1}" | sort -k2 -n)
    local k y x w h id
    BUTTON_X=() BUTTON_Y=() BUTTON_GEOMETRY=() BUTTON_ID=()
    for k in $(seq 1 9); do
        read -r _ y x w h id <<<"${rows[$((k - 1))]}"
        BUTTON_X[$k]=$((x + w / 2))
        BUTTON_Y[$k]=$((y + h / 2))
        BUTTON_GEOMETRY[$k]="${w}x${h}+${x}+${y}"
        BUTTON_ID[$k]=$id
    done
}

# Raw RGB screenshot of button $1 into file $2 (click_at waits for the repaint).
snapshot_button() {
    import -window root -crop "${BUTTON_GEOMETRY[$1]}" +repage "rgb:$2"
}

# Two raw screenshots of the same region are equal byte for byte.
same_image() { cmp -s "$1" "$2"; }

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

click_at() {
    point_at "$1" "$2"
    xdotool click 1
    sleep 0.2
}

click_button() { click_at "${BUTTON_X[$1]}" "${BUTTON_Y[$1]}"; }

# Clicking the canvas gives it the keyboard focus.
click_canvas() {
    find_canvas
    click_at $((CANVAS_X + CANVAS_W / 2)) $((CANVAS_Y + CANVAS_H - 5))
}

# Screenshot of a root-window region "WxH+X+Y" into file $2 (PNG).
snapshot() {
    import -window root -crop "$1" +repage "$2"
}

# Number of pixels in which two images differ.
pixel_difference() {
    compare -metric AE "$1" "$2" null: 2>&1 | awk '{ print int($1) }' || true
}

# Screenshot of the canvas into file $1 (PNG), after the next frames.
snapshot_canvas() {
    sleep 0.3
    find_canvas
    snapshot "${CANVAS_W}x${CANVAS_H}+${CANVAS_X}+${CANVAS_Y}" "$1"
}

# Pixels of the canvas that are not the clear colour (0.3 grey = 76,76,76),
# after waiting ${1:-0} s more.
canvas_drawn_pixels() {
    sleep "${1:-0}"
    snapshot_canvas "$WORK/canvas.png"
    convert -size "${CANVAS_W}x${CANVAS_H}" xc:'rgb(76,76,76)' "$WORK/clear.png"
    pixel_difference "$WORK/canvas.png" "$WORK/clear.png"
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
