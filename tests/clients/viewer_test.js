// The viewer page of `marrowick serve` in headless Chromium, driven by
// puppeteer-core: each view is opened in a fresh browser context, waited for
// until the page says it is ready (or fails on its first load error), and
// its screenshot checked against where the model's bounds fall on screen,
// seen from the camera the page reports. Pictures are compared with
// tolerances, never byte for byte.
//
// Usage: node viewer_test.js PROGRAM WORK   (build/tools/node_modules on NODE_PATH)
// Reads WORK/city.glb, the tileset of a grid city in WORK/grid/, that of a
// town on footprints in WORK/town/, and the city and the grid compressed
// (WORK/packed.glb, WORK/packed/); VIEWER_SCREENSHOT=FILE.png keeps the
// near view of the grid city.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { PNG } = require('pngjs');

const [program, work] = process.argv.slice(2);
const WIDTH = 800;
const HEIGHT = 600;
const STATUS_LINE = 30;        // pixels at the bottom that the status line covers
const SKY = [0xb9, 0xcf, 0xe0]; // the page's clear colour
const SKY_TOLERANCE = 8;       // per channel
const READY_MS = 240000;       // swiftshader draws a city in seconds; this is only a bound

function fail(message) {
    throw new Error(message);
}

// Starts `serve TARGET --port 0`; resolves to { url, stop() } once it names its address.
function serve(target) {
    return new Promise((resolve, reject) => {
        const child = spawn(program, ['serve', target, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
        let out = '';
        let err = '';
        child.stderr.on('data', (data) => { err += data; });
        child.on('exit', (code) => reject(new Error(`serve ${target} ended with ${code}: ${err}`)));
        child.stdout.on('data', (data) => {
            out += data;
            const match = /^Serving .* at (http:\/\/127\.0\.0\.1:\d+\/)$/m.exec(out);
            if (!match) {
                return;
            }
            child.removeAllListeners('exit');
            child.stdout.removeAllListeners('data');
            child.stdout.resume();
            resolve({
                url: match[1],
                stop: () => new Promise((done) => {
                    child.on('exit', (code, signal) => done({ code, signal, err }));
                    child.kill('SIGTERM');
                }),
            });
        });
    });
}

// Opens URL in a fresh context: resolves to the page's state, its screenshot
// (a PNG), the files it fetched and anything the console called an error.
// A load error fails unless expectError.
async function view(browser, url, expectError = false) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: WIDTH, height: HEIGHT });
    const errors = [];
    const fetched = [];
    page.on('console', (message) => {
        if (message.type() === 'error') {
            errors.push(message.text());
        }
    });
    page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
    page.on('requestfailed', (request) => errors.push(`request failed: ${request.url()}`));
    page.on('response', (response) => {
        fetched.push(new URL(response.url()).pathname);
        if (response.status() >= 400) {
            errors.push(`${response.status()} ${response.url()}`);
        }
    });
    await page.goto(url);
    await page.waitForFunction(() => window.marrowickViewer &&
        (window.marrowickViewer.ready || window.marrowickViewer.error !== null), { timeout: READY_MS });
    const state = await page.evaluate(() => window.marrowickViewer);
    const statusLine = await page.$eval('#status', (element) => element.textContent);
    const picture = PNG.sync.read(await page.screenshot({ type: 'png' }));
    await context.close();
    if (state.error !== null && !expectError) {
        fail(`${url}: load error: ${state.error}`);
    }
    return { state, statusLine, picture, fetched, errors };
}

function isSky(picture, x, y) {
    const at = (y * picture.width + x) * 4;
    return SKY.every((value, channel) => Math.abs(picture.data[at + channel] - value) <= SKY_TOLERANCE);
}

// --- Where the model falls on screen -----------------------------------

const sub = (a, b) => a.map((v, i) => v - b[i]);
const dot = (a, b) => a.reduce((sum, v, i) => sum + v * b[i], 0);
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const normalize = (a) => a.map((v) => v / Math.sqrt(dot(a, a)));

// A point (y up) in pixels, seen from the page's camera (looking from
// position at target, y up).
function project(camera, point) {
    const forward = normalize(sub(camera.target, camera.position));
    const right = normalize(cross(forward, [0, 1, 0]));
    const up = cross(right, forward);
    const d = sub(point, camera.position);
    const depth = dot(d, forward);
    if (depth <= 0) {
        fail(`a corner of the model lies behind the camera: ${point}`);
    }
    const t = Math.tan((camera.fov * Math.PI) / 360);
    return [(dot(d, right) / (depth * t * camera.aspect) + 1) / 2 * WIDTH, (1 - dot(d, up) / (depth * t)) / 2 * HEIGHT];
}

// The convex hull of 2-D points, counter-clockwise on screen (y down).
function hull(points) {
    const sorted = [...points].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    const turn = (o, a, b) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    const half = (list) => {
        const out = [];
        for (const p of list) {
            while (out.length >= 2 && turn(out[out.length - 2], out[out.length - 1], p) <= 0) {
                out.pop();
            }
            out.push(p);
        }
        out.pop();
        return out;
    };
    return half(sorted).concat(half([...sorted].reverse()));
}

// How far (x, y) lies inside the convex polygon: negative outside.
function insideBy(polygon, x, y) {
    let least = Infinity;
    for (let i = 0; i < polygon.length; ++i) {
        const a = polygon[i];
        const b = polygon[(i + 1) % polygon.length];
        const edge = sub(b, a);
        least = Math.min(least, (edge[0] * (y - a[1]) - edge[1] * (x - a[0])) / Math.hypot(edge[0], edge[1]));
    }
    return least;
}

// Buildings are drawn where the box (8 corners, y up) falls and nowhere
// else: at least the share `filled` of the screen inside its outline is not
// sky, and next to none outside it.
function checkDrawnWithin(name, picture, camera, corners, filled) {
    const outline = hull(corners.map((corner) => project(camera, corner)));
    let inside = 0;
    let insideDrawn = 0;
    let outside = 0;
    let outsideDrawn = 0;
    for (let y = 0; y < HEIGHT - STATUS_LINE; ++y) {
        for (let x = 0; x < WIDTH; ++x) {
            const by = insideBy(outline, x + 0.5, y + 0.5);
            const drawn = !isSky(picture, x, y);
            if (by > 3) {
                inside += 1;
                insideDrawn += drawn;
            } else if (by < -3) {
                outside += 1;
                outsideDrawn += drawn;
            }
        }
    }
    console.log(`${name}: ${insideDrawn} of ${inside} pixels inside the model's outline drawn, ` +
        `${outsideDrawn} of ${outside} outside`);
    if (inside < 0.05 * WIDTH * HEIGHT) {
        fail(`${name}: the model covers only ${inside} pixels: it is not framed`);
    }
    if (insideDrawn < filled * inside) {
        fail(`${name}: only ${insideDrawn} of ${inside} pixels inside the model's outline are drawn`);
    }
    if (outsideDrawn > 0.005 * outside) {
        fail(`${name}: ${outsideDrawn} pixels outside the model's outline are drawn`);
    }
}

// The 8 corners (y up) of a box given as its two y-up corners.
function boxCorners(min, max) {
    const corners = [];
    for (const x of [min[0], max[0]]) {
        for (const y of [min[1], max[1]]) {
            for (const z of [min[2], max[2]]) {
                corners.push([x, y, z]);
            }
        }
    }
    return corners;
}

// The bounds of a .glb's positions (its nodes carry no transforms).
function glbBounds(file) {
    const bytes = fs.readFileSync(file);
    const json = JSON.parse(bytes.subarray(20, 20 + bytes.readUInt32LE(12)).toString());
    const min = [Infinity, Infinity, Infinity];
    const max = [-Infinity, -Infinity, -Infinity];
    for (const mesh of json.meshes) {
        for (const primitive of mesh.primitives) {
            const accessor = json.accessors[primitive.attributes.POSITION];
            for (let i = 0; i < 3; ++i) {
                min[i] = Math.min(min[i], accessor.min[i]);
                max[i] = Math.max(max[i], accessor.max[i]);
            }
        }
    }
    return { min, max };
}

// The corners (y up) of a tileset tile's box, in the frame of its root
// transform: a z-up point (x, y, z) is (x, z, -y) in y-up.
function tileBoxCorners(box) {
    const [cx, cy, cz] = box;
    const axes = [box.slice(3, 6), box.slice(6, 9), box.slice(9, 12)];
    const corners = [];
    for (const a of [-1, 1]) {
        for (const b of [-1, 1]) {
            for (const c of [-1, 1]) {
                const p = [0, 1, 2].map((i) => [cx, cy, cz][i] + a * axes[0][i] + b * axes[1][i] + c * axes[2][i]);
                corners.push([p[0], p[2], -p[1]]);
            }
        }
    }
    return corners;
}

function checkClean(name, result) {
    if (result.errors.length > 0) {
        fail(`${name}: the console shows errors: ${result.errors.join('; ')}`);
    }
    const triangles = /triangles drawn: (\d+)/.exec(result.statusLine);
    if (!triangles || Number(triangles[1]) !== result.state.triangles || result.state.triangles === 0) {
        fail(`${name}: status line "${result.statusLine}" for ${result.state.triangles} triangles`);
    }
    console.log(`${name}: ${result.statusLine}; first picture after ${Math.round(result.state.firstPictureMs)} ms, ` +
        `ready after ${Math.round(result.state.readyMs)} ms`);
}

// Two pictures of one model are the same within a tolerance: meshopt's
// quantisation moves vertices by far less than a pixel, so only pixels on
// edges may differ, and few.
function checkSamePicture(name, expected, actual) {
    let differing = 0;
    for (let at = 0; at < expected.data.length; at += 4) {
        let most = 0;
        for (let channel = 0; channel < 3; ++channel) {
            most = Math.max(most, Math.abs(expected.data[at + channel] - actual.data[at + channel]));
        }
        differing += most > 32;
    }
    const pixels = expected.width * expected.height;
    console.log(`${name}: ${differing} of ${pixels} pixels differ from the uncompressed picture`);
    if (differing > 0.01 * pixels) {
        fail(`${name}: ${differing} pixels differ from the uncompressed picture`);
    }
}

// Tile contents fetched (not the tileset's JSON or its images).
const contents = (result) => result.fetched.filter((file) => file.endsWith('.glb')).length;

async function main() {
    const browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: 'new',
        userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', `--window-size=${WIDTH},${HEIGHT}`],
    });
    const servers = [];
    try {
        // One .glb.
        const glb = await serve(path.join(work, 'city.glb'));
        servers.push(glb);
        const single = await view(browser, glb.url);
        checkClean('city.glb', single);
        const bounds = glbBounds(path.join(work, 'city.glb'));
        checkDrawnWithin('city.glb', single.picture, single.state.view, boxCorners(bounds.min, bounds.max), 0.2);

        // The same compressed (meshopt) gives the same picture.
        const packedGlb = await serve(path.join(work, 'packed.glb'));
        servers.push(packedGlb);
        const packedSingle = await view(browser, packedGlb.url);
        checkClean('packed.glb', packedSingle);
        checkSamePicture('packed.glb', single.picture, packedSingle.picture);

        // Tilesets: each one's overview; the town's root places it on the globe.
        const overviews = {};
        for (const [name, filled] of [['grid', 0.2], ['town', 0.02]]) {
            const dir = path.join(work, name);
            const server = await serve(dir);
            servers.push(server);
            const tileset = JSON.parse(fs.readFileSync(path.join(dir, 'tileset.json')));
            const overview = await view(browser, server.url);
            checkClean(name, overview);
            checkDrawnWithin(name, overview.picture, overview.state.view,
                tileBoxCorners(tileset.root.boundingVolume.box), filled);
            overviews[name] = { server, overview };
        }

        // Tiles that are not there: the page says so instead of waiting for ever.
        const broken = await serve(path.join(work, 'broken'));
        servers.push(broken);
        const missing = await view(browser, broken.url, true);
        console.log(`broken: ${missing.statusLine}`);
        if (missing.state.error === null || !missing.state.error.includes('/tiles/') ||
            !missing.statusLine.includes(`load error: ${missing.state.error}`)) {
            fail(`a tileset without its tiles: "${missing.statusLine}"`);
        }

        // The grid city from far and from near.
        const tiles = overviews.grid.server;
        const far = await view(browser, `${tiles.url}?distance=6`);
        const near = await view(browser, `${tiles.url}?distance=0.3`);
        checkClean('far', far);
        checkClean('near', near);
        if (process.env.VIEWER_SCREENSHOT) {
            fs.writeFileSync(process.env.VIEWER_SCREENSHOT, PNG.sync.write(near.picture));
        }
        const packed = await serve(path.join(work, 'packed'));
        servers.push(packed);
        const packedNear = await view(browser, `${packed.url}?distance=0.3`);
        checkClean('packed near', packedNear);
        checkSamePicture('packed near', near.picture, packedNear.picture);
        console.log(`far: ${contents(far)} contents fetched, deepest visible tile ${far.state.deepestVisible}; ` +
            `near: ${contents(near)}, deepest ${near.state.deepestVisible}`);
        if (!(contents(far) < contents(near) && far.state.deepestVisible < near.state.deepestVisible)) {
            fail('the far view fetches as many tiles, or as fine ones, as the near view');
        }
    } finally {
        await browser.close();
        for (const server of servers) {
            const { code, err } = await server.stop();
            if (code !== 0) {
                fail(`serve ended with status ${code} on SIGTERM: ${err}`);
            }
        }
    }
}

main().then(() => console.log('PASS'), (error) => {
    console.error(`FAIL: ${error.message}`);
    process.exit(1);
});
