// The viewer page of `marrowick serve`: the city of a tileset (3D Tiles,
// coarse tiles far away, full detail near) or one .glb, lit and textured,
// turned with the mouse. The build bundles this file with three.js and the
// 3D Tiles renderer into one script (scripts/install-viewer-tools).
//
// window.marrowickViewer tells a test (or a curious user) how far it got:
// ready once the picture is settled (a tileset's root loaded, a tile visible
// and nothing loading for three frames; a .glb loaded and drawn), error with
// the first load error instead of waiting for ever, and what the status line
// says in figures.
import * as THREE from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { MeshoptDecoder } from 'three/examples/jsm/libs/meshopt_decoder.module.js';
import { TilesRenderer } from '3d-tiles-renderer';
import { GLTFExtensionsPlugin } from '3d-tiles-renderer/plugins';

// Frames in a row with nothing loading before a tileset counts as settled.
const QUIET_FRAMES = 3;

// Where the camera starts, seen from the middle of the model: above and to
// the front right, at FRAMING_DISTANCE radii of its bounding sphere (times the
// page's ?distance=F).
const VIEW_DIRECTION = new THREE.Vector3(0.55, 0.75, 1.0).normalize();
const FRAMING_DISTANCE = 2.2;

const state = {
    ready: false,
    error: null,          // the first load error, as text
    model: null,          // the file shown
    tileset: false,
    tilesLoaded: 0,       // tile contents loaded so far
    tilesVisible: 0,
    deepestVisible: -1,   // depth of the deepest visible tile (the root is 0)
    triangles: 0,         // drawn in the last frame
    firstPictureMs: null, // since the page was opened, to the first frame that drew something
    readyMs: null,
    view: null,           // the camera when ready: position, target, vertical fov in degrees, aspect
};
window.marrowickViewer = state;

const status = document.getElementById('status');
const renderer = new THREE.WebGLRenderer({ antialias: true });
renderer.setPixelRatio(window.devicePixelRatio);
renderer.setSize(window.innerWidth, window.innerHeight);
renderer.setClearColor(0xb9cfe0);
document.body.appendChild(renderer.domElement);

const scene = new THREE.Scene();
scene.add(new THREE.HemisphereLight(0xeef4ff, 0x6b5a48, 1.6));
const sun = new THREE.DirectionalLight(0xffffff, 2.2);
sun.position.set(0.5, 1.0, 0.8);
scene.add(sun);

const camera = new THREE.PerspectiveCamera(50, window.innerWidth / window.innerHeight, 0.1, 1000);
const controls = new OrbitControls(camera, renderer.domElement);
controls.enableDamping = true;

function distanceFactor() {
    const value = Number(new URLSearchParams(window.location.search).get('distance'));
    return Number.isFinite(value) && value > 0 ? value : 1;
}

// Puts the camera in front of the sphere and the orbit's centre in its middle.
function frame(sphere) {
    const radius = Math.max(sphere.radius, 1);
    const distance = radius * FRAMING_DISTANCE * distanceFactor();
    camera.position.copy(sphere.center).addScaledVector(VIEW_DIRECTION, distance);
    camera.near = Math.max(distance / 2000, 0.05);
    camera.far = distance + radius * 4;
    camera.updateProjectionMatrix();
    controls.target.copy(sphere.center);
    controls.update();
}

function fail(text) {
    if (state.error === null) {
        state.error = text;
        console.warn(`load-error: ${text}`);
    }
}

function showStatus() {
    let text;
    if (state.tileset) {
        text = `${state.model}: tiles loaded: ${state.tilesLoaded}, visible: ${state.tilesVisible}, ` +
            `triangles drawn: ${state.triangles}`;
    } else {
        text = `${state.model}: triangles drawn: ${state.triangles}`;
    }
    if (state.error !== null) {
        text += ` - load error: ${state.error}`;
    }
    if (status.textContent !== text) {
        status.textContent = text;
    }
}

function settle() {
    if (!state.ready) {
        state.view = {
            position: camera.position.toArray(),
            target: controls.target.toArray(),
            fov: camera.fov,
            aspect: camera.aspect,
        };
        state.ready = true;
        state.readyMs = performance.now();
    }
}

// Called every frame after the tiles' update: true when the tileset is settled.
function tilesetQuiet(tiles) {
    state.tilesVisible = tiles.visibleTiles.size;
    let deepest = -1;
    for (const tile of tiles.visibleTiles) {
        deepest = Math.max(deepest, tile.internal ? tile.internal.depth : tile.__depth);
    }
    state.deepestVisible = deepest;
    return tiles.root !== null && state.tilesVisible > 0 && !tiles.isLoading && tiles.loadProgress === 1;
}

function openTileset(url) {
    const tiles = new TilesRenderer(url);
    tiles.registerPlugin(new GLTFExtensionsPlugin({ meshoptDecoder: MeshoptDecoder }));
    tiles.setCamera(camera);
    tiles.setResolutionFromRenderer(camera, renderer);
    scene.add(tiles.group);

    tiles.addEventListener('load-root-tileset', () => {
        // A tileset placed on the globe is brought back to its own east-north-up
        // frame; z is up in a tileset and y in three.js.
        const local = new THREE.Matrix4();
        if (Array.isArray(tiles.root.transform)) {
            local.fromArray(tiles.root.transform).invert();
        }
        tiles.group.matrixAutoUpdate = false;
        tiles.group.matrix.makeRotationX(-Math.PI / 2).multiply(local);
        tiles.group.updateMatrixWorld(true);
        const sphere = new THREE.Sphere();
        if (tiles.getBoundingSphere(sphere)) {
            frame(sphere.applyMatrix4(tiles.group.matrixWorld));
        }
    });
    tiles.addEventListener('load-model', () => {
        state.tilesLoaded += 1;
    });
    tiles.addEventListener('load-error', (event) => {
        fail(`${event.url}: ${event.error && event.error.message ? event.error.message : event.error}`);
    });

    let quiet = 0;
    return () => {
        camera.updateMatrixWorld();
        tiles.setResolutionFromRenderer(camera, renderer);
        tiles.update();
        quiet = tilesetQuiet(tiles) ? quiet + 1 : 0;
        return quiet >= QUIET_FRAMES;
    };
}

function openGlb(url) {
    let loaded = false;
    const loader = new GLTFLoader();
    loader.setMeshoptDecoder(MeshoptDecoder);
    loader.load(url, (gltf) => {
        scene.add(gltf.scene);
        const sphere = new THREE.Box3().setFromObject(gltf.scene).getBoundingSphere(new THREE.Sphere());
        frame(sphere);
        loaded = true;
    }, undefined, (error) => fail(`${url}: ${error && error.message ? error.message : error}`));
    let drawn = 0;
    return () => {
        drawn = loaded ? drawn + 1 : 0;
        return drawn >= QUIET_FRAMES;
    };
}

function run(update) {
    function step() {
        controls.update();
        const settled = update();
        renderer.render(scene, camera);
        state.triangles = renderer.info.render.triangles;
        if (state.firstPictureMs === null && state.triangles > 0) {
            state.firstPictureMs = performance.now();
        }
        if (settled) {
            settle();
        }
        showStatus();
        window.requestAnimationFrame(step);
    }
    window.requestAnimationFrame(step);
}

window.addEventListener('resize', () => {
    camera.aspect = window.innerWidth / window.innerHeight;
    camera.updateProjectionMatrix();
    renderer.setSize(window.innerWidth, window.innerHeight);
});

fetch('/_viewer/config.json')
    .then((response) => {
        if (!response.ok) {
            throw new Error(`the server answers ${response.status}`);
        }
        return response.json();
    })
    .then((config) => {
        state.model = config.model;
        state.tileset = config.tileset;
        const url = `/${encodeURIComponent(config.model)}`;
        run(config.tileset ? openTileset(url) : openGlb(url));
    })
    .catch((error) => {
        fail(`/_viewer/config.json: ${error.message}`);
        showStatus();
    });
