// Checks a 3D Tiles tileset as a viewer relies on it, beyond what any
// validator of the JSON sees: every vertex of every tile's glTF, placed by
// its nodes and turned from y up to z up ((x, y, z) -> (x, -z, y)), lies in
// the tile's box; every child's box lies in its parent's; errors do not grow
// towards the leaves; the leaves' error is 0; the root refines; images are
// named by URI in DIR/textures/ (never held in a tile); a root transform
// places the origin written in DIR/tiles/plan.json east-north-up on WGS84.
// Each content passes Khronos's glTF validator with no error.
//
//   node check_tileset.js VALIDATOR_MODULE_DIR DIR
// Prints one line of counts; exit status 1 after a line per fault.
const fs = require('fs');
const path = require('path');

const [moduleDir, folder] = process.argv.slice(2);
const validator = require(path.resolve(moduleDir, 'gltf-validator'));
const TOLERANCE = 1e-4;  // metres: float rounding of far corners

const faults = [];
const fault = (text) => faults.push(text);

// --- glb ---------------------------------------------------------------

function readGlb(file) {
    const bytes = fs.readFileSync(file);
    if (bytes.toString('ascii', 0, 4) !== 'glTF')
        throw new Error(`${file} is no .glb`);
    const jsonLength = bytes.readUInt32LE(12);
    const gltf = JSON.parse(bytes.toString('utf8', 20, 20 + jsonLength));
    const binStart = 20 + jsonLength + 8;
    const bin = bytes.length > binStart ? bytes.subarray(binStart) : Buffer.alloc(0);
    return { gltf, bin, bytes };
}

function multiply(a, b) {  // column-major 4x4
    const out = new Array(16).fill(0);
    for (let c = 0; c < 4; ++c)
        for (let r = 0; r < 4; ++r)
            for (let k = 0; k < 4; ++k)
                out[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return out;
}
const IDENTITY = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];

// A node's own matrix: a compressed file's symbol nodes scale and move
// their grid of positions; nothing is turned by a rotation.
function nodeMatrix(node) {
    if (node.rotation)
        throw new Error('nodes turned by a rotation are not expected here');
    if (node.matrix)
        return node.matrix;
    const s = node.scale || [1, 1, 1], t = node.translation || [0, 0, 0];
    return [s[0], 0, 0, 0, 0, s[1], 0, 0, 0, 0, s[2], 0, t[0], t[1], t[2], 1];
}

// Every POSITION of every primitive placed in the glTF's world (y up); of
// compressed data, which this reader does not decode, the corners of the
// accessor's min and max.
function* worldPositions({ gltf, bin }) {
    function* visit(index, parent) {
        const node = gltf.nodes[index];
        const matrix = multiply(parent, nodeMatrix(node));
        if (node.mesh !== undefined)
            for (const primitive of gltf.meshes[node.mesh].primitives) {
                const accessor = gltf.accessors[primitive.attributes.POSITION];
                const view = gltf.bufferViews[accessor.bufferView];
                if (view.extensions?.EXT_meshopt_compression) {
                    for (let corner = 0; corner < 8; ++corner) {
                        const p = [0, 1, 2].map((k) => (corner >> k) & 1 ? accessor.max[k] : accessor.min[k]);
                        yield [0, 1, 2].map((r) => matrix[r] * p[0] + matrix[4 + r] * p[1] + matrix[8 + r] * p[2] + matrix[12 + r]);
                    }
                    continue;
                }
                const stride = view.byteStride || 12;
                const start = (view.byteOffset || 0) + (accessor.byteOffset || 0);
                for (let v = 0; v < accessor.count; ++v) {
                    const at = start + v * stride;
                    const p = [bin.readFloatLE(at), bin.readFloatLE(at + 4), bin.readFloatLE(at + 8)];
                    yield [0, 1, 2].map((r) => matrix[r] * p[0] + matrix[4 + r] * p[1] + matrix[8 + r] * p[2] + matrix[12 + r]);
                }
            }
        for (const child of node.children || [])
            yield* visit(child, matrix);
    }
    for (const root of gltf.scenes[gltf.scene || 0].nodes)
        yield* visit(root, IDENTITY);
}

// --- boxes -------------------------------------------------------------

// How far outside the box (centre and three half-axes) a point lies; 0 inside.
function outside(box, p) {
    const d = [p[0] - box[0], p[1] - box[1], p[2] - box[2]];
    let worst = 0;
    for (let a = 0; a < 3; ++a) {
        const axis = box.slice(3 + 3 * a, 6 + 3 * a);
        const length2 = axis[0] ** 2 + axis[1] ** 2 + axis[2] ** 2;
        const along = (d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]) / Math.sqrt(length2);
        worst = Math.max(worst, Math.abs(along) - Math.sqrt(length2));
    }
    return worst;
}

function corners(box) {
    const out = [];
    for (let k = 0; k < 8; ++k)
        out.push([0, 1, 2].map((r) => box[r] + [0, 1, 2].reduce(
            (sum, a) => sum + ((k >> a) & 1 ? 1 : -1) * box[3 + 3 * a + r], 0)));
    return out;
}

// --- the tree ----------------------------------------------------------

const tileset = JSON.parse(fs.readFileSync(path.join(folder, 'tileset.json'), 'utf8'));
const counts = { tiles: 0, contents: 0, vertices: 0, leaves: 0 };
const contents = [];

if (tileset.asset?.version !== '1.1')
    fault(`asset.version is ${tileset.asset?.version}, not 1.1`);
if (tileset.root.refine !== 'REPLACE' && tileset.root.refine !== 'ADD')
    fault(`the root has no refine (${tileset.root.refine})`);
if (!(tileset.geometricError >= tileset.root.geometricError))
    fault(`the tileset's error ${tileset.geometricError} is below the root's ${tileset.root.geometricError}`);

function visitTile(tile, parent, where) {
    ++counts.tiles;
    const box = tile.boundingVolume?.box;
    if (!Array.isArray(box) || box.length !== 12) {
        fault(`${where}: no box`);
        return;
    }
    if (parent) {
        const beyond = Math.max(...corners(box).map((c) => outside(parent.boundingVolume.box, c)));
        if (beyond > TOLERANCE)
            fault(`${where}: its box reaches ${beyond} m beyond its parent's`);
        if (tile.geometricError > parent.geometricError)
            fault(`${where}: its error ${tile.geometricError} is above its parent's ${parent.geometricError}`);
    }
    const children = tile.children || [];
    if (children.length === 0) {
        ++counts.leaves;
        if (tile.geometricError !== 0)
            fault(`${where}: a leaf with error ${tile.geometricError}`);
    }
    if (tile.content) {
        ++counts.contents;
        contents.push(tile.content.uri);
        const glb = readGlb(path.join(folder, tile.content.uri));
        let worst = 0;
        for (const p of worldPositions(glb)) {
            ++counts.vertices;
            worst = Math.max(worst, outside(box, [p[0], -p[2], p[1]]));
        }
        if (worst > TOLERANCE)
            fault(`${where} (${tile.content.uri}): content reaches ${worst} m beyond its box`);
        for (const image of glb.gltf.images || []) {
            if (image.bufferView !== undefined || !image.uri)
                fault(`${tile.content.uri}: image ${image.name} is held in the tile`);
            else if (!image.uri.startsWith('../textures/') ||
                     !fs.existsSync(path.join(folder, 'tiles', decodeURIComponent(image.uri))))
                fault(`${tile.content.uri}: image ${image.uri} is not in textures/`);
        }
    }
    children.forEach((child, n) => visitTile(child, tile, `${where}.children[${n}]`));
}
visitTile(tileset.root, null, 'root');

// --- the place on the globe ----------------------------------------------

const plan = JSON.parse(fs.readFileSync(path.join(folder, 'tiles', 'plan.json'), 'utf8'));
if (plan.origin) {
    const m = tileset.root.transform;
    const lon = plan.origin.longitude * Math.PI / 180, lat = plan.origin.latitude * Math.PI / 180;
    const a = 6378137, e2 = 0.00669437999014;
    const n = a / Math.sqrt(1 - e2 * Math.sin(lat) ** 2);
    const expected = [
        -Math.sin(lon), Math.cos(lon), 0, 0,
        -Math.sin(lat) * Math.cos(lon), -Math.sin(lat) * Math.sin(lon), Math.cos(lat), 0,
        Math.cos(lat) * Math.cos(lon), Math.cos(lat) * Math.sin(lon), Math.sin(lat), 0,
        n * Math.cos(lat) * Math.cos(lon), n * Math.cos(lat) * Math.sin(lon), n * (1 - e2) * Math.sin(lat), 1];
    if (!Array.isArray(m) || m.length !== 16 || m.some((v, k) => Math.abs(v - expected[k]) > (k >= 12 ? 0.01 : 1e-9)))
        fault(`the root's transform ${JSON.stringify(m)} is not east-north-up at ${plan.origin.longitude}, ${plan.origin.latitude}`);
} else if (tileset.root.transform) {
    fault('a town of no place on the globe has a root transform');
}

// --- every content through the validator ----------------------------------

(async () => {
    for (const uri of contents) {
        const file = path.join(folder, uri);
        const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
            uri: path.basename(file),
            maxIssues: 0,
            externalResourceFunction: (ref) => Promise.resolve(
                new Uint8Array(fs.readFileSync(path.join(path.dirname(file), decodeURIComponent(ref))))),
        });
        if (report.issues.numErrors > 0)
            fault(`${uri}: ${report.issues.numErrors} validator errors, first ` +
                  JSON.stringify(report.issues.messages.find((m) => m.severity === 0)));
    }
    console.log(`${counts.tiles} tiles, ${counts.leaves} leaves, ${counts.contents} contents, ` +
                `${counts.vertices} vertices in their boxes`);
    for (const text of faults)
        console.log(`FAULT ${text}`);
    process.exit(faults.length === 0 ? 0 : 1);
})();
