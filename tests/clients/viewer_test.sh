#!/usr/bin/env bash
# The viewer page of `marrowick serve` in headless Chromium (viewer_test.js):
# a city's .glb and a tileset are drawn where they lie, with no console
# error, and a far view of the tileset fetches fewer and coarser tiles than a
# near one. Needs Debian's chromium and the npm tools of
# scripts/install-test-tools; VIEWER_SCREENSHOT=FILE.png keeps the overview.
if ! [ -x /usr/bin/chromium ]; then
    echo "SKIP: chromium is not installed (scripts/install-deps installs it)"
    exit 77
fi
source "$(dirname "$0")/../gui/lib.sh" "$1"
unset DISPLAY
TOOLS="$REPO_ROOT/build/tools/node_modules"
export NODE_PATH="$TOOLS"
[ -d "$TOOLS/puppeteer-core" ] || fail "puppeteer-core is not in $TOOLS: run scripts/install-test-tools"

"$PROGRAM" generate --seed 7 --city -o "$WORK/city.glb" grammars/townhouse.grammar >/dev/null ||
    fail "generate of the city failed"

# A tileset of two levels: one building at the root, refined into the
# 2 by 2 city around it.
mkdir -p "$WORK/tiles"
"$PROGRAM" generate --seed 7 -o "$WORK/tiles/coarse.glb" grammars/townhouse.grammar >/dev/null &&
    "$PROGRAM" generate --seed 7 --grid 2 -o "$WORK/tiles/fine.glb" grammars/townhouse.grammar >/dev/null ||
    fail "generate of the tiles failed"
node -e '
const { glbBounds, tileBox } = require(process.argv[1]);
const dir = process.argv[2];
const fine = tileBox(glbBounds(`${dir}/fine.glb`));
const tileset = {
    asset: { version: "1.1" },
    geometricError: 400,
    root: {
        boundingVolume: { box: fine }, geometricError: 4, refine: "REPLACE", content: { uri: "coarse.glb" },
        children: [{ boundingVolume: { box: fine }, geometricError: 0, content: { uri: "fine.glb" } }],
    },
};
require("fs").writeFileSync(`${dir}/tileset.json`, JSON.stringify(tileset));
' "$REPO_ROOT/tests/clients/viewer_test.js" "$WORK/tiles" || fail "the tileset could not be written"

timeout 600 node tests/clients/viewer_test.js "$PROGRAM" "$WORK" ||
    fail "the viewer test failed"
