#!/usr/bin/env bash
# The viewer page of `marrowick serve` in headless Chromium (viewer_test.js):
# a city's .glb, the tiles of a 10 by 10 city and those of a town on real
# footprints (placed on the globe) are drawn where they lie, with no console
# error, and look the same compressed; a tileset without its tiles is
# reported, not waited for; a far view of the city fetches fewer and coarser
# tiles than a near one. Needs Debian's chromium and the npm tools of
# scripts/install-test-tools; VIEWER_SCREENSHOT=FILE.png keeps the near view
# (docs/images/viewer-city.png is made so).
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

# The tilesets: a 10 by 10 city, and a town on the footprint sample.
mkdir -p "$WORK/grid" "$WORK/town"
"$PROGRAM" generate --seed 7 --grid 10 -o "$WORK/grid/tileset.json" grammars/townhouse.grammar >/dev/null ||
    fail "generate of the grid city's tiles failed"
"$PROGRAM" generate --seed 7 --lots tests/fixtures/osm/somes.pbf -o "$WORK/town/tileset.json" \
    grammars/townhouse.grammar >/dev/null || fail "generate of the town's tiles failed"
# The same compressed.
mkdir -p "$WORK/packed"
"$PROGRAM" generate --seed 7 --city --compress -o "$WORK/packed.glb" grammars/townhouse.grammar >/dev/null &&
    "$PROGRAM" generate --seed 7 --grid 10 --compress -o "$WORK/packed/tileset.json" grammars/townhouse.grammar \
    >/dev/null || fail "generate --compress failed"
# A tileset whose tiles are missing.
mkdir -p "$WORK/broken"
cp "$WORK/grid/tileset.json" "$WORK/broken/"

timeout 600 node tests/clients/viewer_test.js "$PROGRAM" "$WORK" ||
    fail "the viewer test failed"
