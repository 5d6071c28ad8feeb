#!/usr/bin/env bash
# The exported townhouse building rendered by Blender's Cycles, which does
# not cull back faces: imported as it is into an empty scene, lit by a sun
# from the front and seen by a camera in front of it, its walls come out lit
# (a wall written as two faces back to back renders near black). A small
# picture and 8 samples: some 10 s of Blender here.
if ! command -v blender >/dev/null; then
    echo "SKIP: blender is not installed (scripts/install-deps installs it)"
    exit 77
fi
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY

"$PROGRAM" generate --seed 7 -o "$WORK/building.glb" grammars/townhouse.grammar >/dev/null ||
    fail "generate failed"
# Blender's own Python, not one found first on the PATH (a pyenv's has no numpy).
PATH=/usr/bin:/bin timeout 240 blender -b --factory-startup --python-exit-code 1 \
    --python tests/clients/render_front.py -- "$WORK/building.glb" "$WORK/front.png" \
    >"$WORK/blender.log" 2>&1 || fail "blender failed: $(tail -n 20 "$WORK/blender.log")"
read -r dark total < <(sed -n 's/^near-black \([0-9]*\) of \([0-9]*\) building pixels$/\1 \2/p' "$WORK/blender.log")
[ -n "${total:-}" ] || fail "no figures from blender: $(tail -n 20 "$WORK/blender.log")"
echo "near-black $dark of $total building pixels"
# The front fills much of the picture, and little of it is dark: the window
# panes and the shade under the cornice and sills.
[ "$total" -gt 3000 ] || fail "only $total pixels show the building: the camera misses it"
[ $((dark * 100)) -lt $((total * 5)) ] || fail "$dark of $total building pixels are near black: the walls are not lit"
