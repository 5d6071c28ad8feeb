#!/usr/bin/env bash
# File > Export... (Ctrl+E) writes what the window shows, byte for byte what
# `generate` writes for the same --seed: so `generate` makes exactly the
# building (space) and the city ('c') that the window shows first. Nothing
# on screen, or a file that cannot be written, gets one line; a file that
# exists is overwritten only after the user agrees.
source "$(dirname "$0")/lib.sh" "$1"

GRAMMAR=grammars/townhouse.grammar

# Start with seed $1, press key $2, export to $3 (in a folder of its own), quit.
window_export() {
    start_program --seed "$1" "$GRAMMAR"
    wait_for_line "adding timeout"
    generate_and_export "$2" "$3"
    new_lines | grep -qxE "Exported [0-9]+ components to $3" || fail "export line: $(new_lines)"
    press ctrl+q
    wait_for_exit 10
}

# Both folders hold the same files with the same bytes.
same_files() {
    [ "$(ls "$1")" = "$(ls "$2")" ] || fail "the window writes $(ls "$1" | tr '\n' ' '), generate $(ls "$2" | tr '\n' ' ')"
    diff -r "$1" "$2" >/dev/null || fail "the window and generate write different bytes: $(diff -rq "$1" "$2")"
}

start_display
window_export 7 space "$WORK/window/building.glb"
mkdir -p "$WORK/generate"
"$PROGRAM" generate --seed 7 -o "$WORK/generate/building.glb" "$GRAMMAR" >/dev/null
same_files "$WORK/window" "$WORK/generate"

rm -rf "$WORK/window" "$WORK/generate"
window_export 8 c "$WORK/window/city.obj"
mkdir -p "$WORK/generate"
"$PROGRAM" generate --seed 8 --city -o "$WORK/generate/city.obj" "$GRAMMAR" >/dev/null
same_files "$WORK/window" "$WORK/generate"

# Nothing on screen: said at once, without a dialog.
start_program "$GRAMMAR"
wait_for_line "adding timeout"
mark_console
press ctrl+e
wait_for_line "Nothing to export: generate a building first"

# A name without extension takes the chosen file type's (binary glTF first);
# an unknown extension and a folder where no file can be made are named, and
# nothing is written. (The dialog itself refuses folders that do not exist.)
mark_console
press space
wait_for_prefix "Generated components: "
mkdir -p "$WORK/out"
count=$(new_lines | sed -n 's/^Generated components: \([0-9]*\) in .*/\1/p')
export_as "$WORK/out/plain"
wait_for_line "Exported $count components to $WORK/out/plain.glb"
[ -s "$WORK/out/plain.glb" ] || fail "no plain.glb written"
export_as "$WORK/out/city.stl"
wait_for_line "Not exported: cannot write $WORK/out/city.stl: unknown format .stl (use .glb, .gltf or .obj)"
export_as /proc/city.glb
wait_for_line "Not exported: cannot write /proc/city.glb: No such file or directory"
[ "$(ls "$WORK/out")" = plain.glb ] || fail "failed exports leave files: $(ls "$WORK/out")"

# A file that exists is overwritten only when the user says so: No keeps it
# and says nothing; Yes writes over it. The next dialog opens only once the
# previous command is done.
echo kept >"$WORK/out/kept.glb"
for answer in n y; do
    mark_console
    press ctrl+e
    wait_for_window "Export"
    [ "$(cat "$WORK/out/kept.glb")" = kept ] || fail "answering No overwrites the file"
    [ -z "$(new_lines)" ] || fail "answering No prints: $(new_lines)"
    enter_file_name "$WORK/out/kept.glb"
    wait_for_window "Overwrite File"
    xdotool key "alt+$answer"
    wait_for_window_gone "Overwrite File"
done
wait_for_line "Exported $count components to $WORK/out/kept.glb"
cmp -s "$WORK/out/plain.glb" "$WORK/out/kept.glb" || fail "answering Yes does not write the export"
echo "PASS"
