// Shelf images of accessories and keyboards, rendered off screen on one shared WebGL canvas and kept as PNG
// data addresses; an empty text wherever WebGL is missing. Also the desk theme of a keyboard.
import { buildAccessoryModelNow, disposeModel, framedGroup } from './accessoryModels.js?v=1';
import { resolveDeskTheme } from '../engine/petPresets.js?v=1';
import { getCustomKeyboardById } from '../engine/customKeyboardRegistry.js?v=1';
import { afterNextFrame } from './afterFrame.js?v=1';
import { threeOrNull } from './threeLoader.js?v=1';

// The desk keyboard's builders, loaded on first need (the shop's first render draws no keyboard).
let kit = null;
function loadKeyboardKit() {
  // The custom keyboard model comes with them: the shop draws its keyboards at once.
  kit ||= Promise.all([import('../engine/deskKeyboard3D.js?v=1'), import('../engine/deskKeyboardStyle3D.js?v=1')])
    .then(([desk, style]) => style.loadCustomKeyboard3D().then(() => ({
      buildDeskKeyboard3D: desk.buildDeskKeyboard3D, applyKeyboardStyle3D: style.applyKeyboardStyle3D, updateKeyboardThemeFrame3D: style.updateKeyboardThemeFrame3D,
    })));
  return kit;
}

const SHELF_UNITS = 160;
const KB_W = 280;
const KB_H = 160;
const PIXEL_RATIO = 2;
const SHELF_CACHE_LIMIT = 320;
const KB_CACHE_LIMIT = 96;
const KB_BASE_THEME = Object.freeze({ base: '#23211e', keyPlain: '#fffdf9', keyMod: '#e8e0cf', keyAccent: '#f39c2b' });

let shared = null; // {THREE, renderer, canvas} or false when WebGL is missing

function offscreen() {
  if (shared !== null) return shared || null;
  const THREE = globalThis.THREE;
  try {
    if (!THREE || typeof document === 'undefined') throw new Error('no three.js');
    const canvas = document.createElement('canvas');
    // Pixel ratio 2 already smooths the edges of these small images; no multisampling on top.
    const renderer = new THREE.WebGLRenderer({ canvas, alpha: true, antialias: false, preserveDrawingBuffer: true });
    renderer.setPixelRatio(PIXEL_RATIO);
    renderer.setClearColor(0x000000, 0);
    shared = { THREE, renderer, canvas };
  } catch {
    shared = false;
  }
  return shared || null;
}

function remember(cache, limit, key, value) {
  cache.delete(key);
  cache.set(key, value);
  while (cache.size > limit) cache.delete(cache.keys().next().value);
}

function lightRig(THREE, scene) {
  scene.add(new THREE.AmbientLight(0xffffff, 0.72));
  const key = new THREE.DirectionalLight(0xffffff, 0.62);
  key.position.set(1.6, 2.4, 3);
  scene.add(key);
}

// The shared canvas as a PNG data address, '' when it cannot be read.
function snapshot(gl) {
  try {
    return gl.canvas.toDataURL('image/png');
  } catch {
    return '';
  }
}

const shelfCache = new Map();

// The accessory on its own (160 × 160 units at pixel ratio 2) as a PNG data address, or '' without WebGL.
function renderShelfThumbnail(species, id, color = 'default', material = null) {
  const key = `${species}|${id}|${color || 'default'}|${material || 'default'}`;
  if (shelfCache.has(key)) return shelfCache.get(key);
  const gl = offscreen();
  if (!gl) return '';
  const { THREE, renderer } = gl;
  const model = buildAccessoryModelNow(THREE, id, species, { color: color === 'default' ? null : color, material });
  if (!model || !model.object) return '';
  const scene = new THREE.Scene();
  lightRig(THREE, scene);
  const holder = framedGroup(THREE, model.object, 1);
  holder.rotation.set(0.28, -0.5, 0);
  scene.add(holder);
  const camera = new THREE.PerspectiveCamera(30, 1, 0.1, 20);
  camera.position.set(0, 0.35, 4.1);
  camera.lookAt(0, 0, 0);
  renderer.setSize(SHELF_UNITS, SHELF_UNITS, false);
  renderer.render(scene, camera);
  const url = snapshot(gl);
  disposeModel(model.object);
  if (url) remember(shelfCache, SHELF_CACHE_LIMIT, key, url);
  return url;
}

// The desk theme of a keyboard: a custom keyboard's own colours and parts, else the theme's.
function resolveKeyboardThemeDesk(id, customKeyboard = null) {
  const custom = customKeyboard || getCustomKeyboardById(id);
  const desk = resolveDeskTheme(null, { deskKeyboardTheme: custom ? null : id, deskThemePreset: 'auto' });
  const out = {
    base: desk.base, keyPlain: desk.keyPlain, keyMod: desk.keyMod, keyAccent: desk.keyAccent,
    keyboardStyle: desk.keyboardStyle, keyboardTheme: desk.keyboardTheme, customKeyboard: null,
  };
  if (custom) {
    const app = custom.appearance || {};
    const zones = (app.keys && app.keys.zones) || {};
    const hex = (v) => (typeof v === 'string' && /^#[0-9a-f]{6}$/i.test(v.trim()) ? v.trim() : null);
    out.base = hex(app.chassis && app.chassis.color) || out.base;
    out.keyPlain = hex(zones.plain) || out.keyPlain;
    out.keyMod = hex(zones.mod) || out.keyMod;
    out.keyAccent = hex(zones.accent) || out.keyAccent;
    out.keyboardStyle = (app.chassis && app.chassis.style) || 'classic';
    out.keyboardTheme = id;
    out.customKeyboard = custom;
  }
  return out;
}

const kbCache = new Map();
let kbWaiters = new Map();
let kbEpoch = 0;

function drawKeyboard(gl, k, id, custom, onAsyncReady) {
  const { THREE, renderer } = gl;
  const { buildDeskKeyboard3D, applyKeyboardStyle3D } = k;
  const scene = new THREE.Scene();
  const board = new THREE.Group();
  const rig = buildDeskKeyboard3D({ THREE, board, kb: { unit: 0.18, z0: -2.5 * 0.18, x0: 0 }, deskDx: 0, deskTheme: KB_BASE_THEME });
  applyKeyboardStyle3D({
    THREE, boardBase: rig.boardBase, boardBase98: rig.boardBase98, uniqueKeys: rig.uniqueKeys, keyCapColors: rig.keyCapColors,
    desk: resolveKeyboardThemeDesk(id, custom), hitColor: id === 'kb_xmas_holiday' ? '#ffe07a' : '#f39c2b', onAsyncReady,
  });
  scene.add(board);
  const camera = new THREE.PerspectiveCamera(26, KB_W / KB_H, 0.1, 40);
  camera.position.set(0, 3.4, 3.9);
  camera.lookAt(0, 0.05, 0.05);
  renderer.setSize(KB_W, KB_H, false);
  renderer.render(scene, camera);
  const url = snapshot(gl);
  // Key cap geometries are shared between builds; only the materials are this build's own.
  board.traverse((node) => {
    const mats = Array.isArray(node.material) ? node.material : node.material ? [node.material] : [];
    for (const m of mats) m.dispose();
  });
  return url;
}

// A keyboard (280 × 160 units) as a PNG data address when it is cached, else '' and the address handed to
// `onReady` once drawn: keyboards are drawn one a frame, each after its frame is shown, and a custom keyboard
// whose parts load later is drawn again and handed over once more.
const kbQueue = [];
let kbScheduled = false;

function scheduleKeyboard() {
  if (kbScheduled) return;
  kbScheduled = true;
  afterNextFrame(drawQueuedKeyboard);
}

async function drawQueuedKeyboard() {
  await threeOrNull();
  kbScheduled = false;
  const job = kbQueue.shift();
  if (!job) return;
  const gl = offscreen();
  if (!gl) {
    // No WebGL: nothing will be drawn, the mini keyboards stay.
    kbQueue.length = 0;
    kbWaiters = new Map();
    return;
  }
  const k = await loadKeyboardKit();
  if (job.epoch === kbEpoch && !kbCache.has(job.key)) {
    const settle = (url) => {
      if (!url || job.epoch !== kbEpoch) return;
      remember(kbCache, KB_CACHE_LIMIT, job.key, url);
      for (const fn of kbWaiters.get(job.key) || []) fn(url);
    };
    let late = false;
    const url = drawKeyboard(gl, k, job.id, job.custom, () => { if (late) settle(drawKeyboard(gl, k, job.id, job.custom, null)); });
    late = true;
    settle(url);
    if (!job.custom || !job.custom.appearance) kbWaiters.delete(job.key);
  }
  if (kbQueue.length > 0) scheduleKeyboard();
}

function renderKeyboardThumbnail(id, customKeyboard = null, { onReady } = {}) {
  const revision = customKeyboard ? customKeyboard.revision ?? 1 : 0;
  const key = `${id}@${revision}`;
  if (kbCache.has(key)) return kbCache.get(key);
  // The WebGL view is made when the first keyboard is drawn, a frame after the page's render, not now.
  if (shared === false) return '';
  if (typeof onReady === 'function') kbWaiters.set(key, [...(kbWaiters.get(key) || []), onReady]);
  if (!kbQueue.some((j) => j.key === key)) kbQueue.push({ key, id, custom: customKeyboard, epoch: kbEpoch });
  scheduleKeyboard();
  return '';
}

function clearKeyboardThumbnailCache() {
  kbCache.clear();
  kbWaiters = new Map();
  kbQueue.length = 0;
  kbEpoch += 1;
}

export { loadKeyboardKit, renderShelfThumbnail, renderKeyboardThumbnail, clearKeyboardThumbnailCache, resolveKeyboardThemeDesk, SHELF_CACHE_LIMIT, KB_CACHE_LIMIT };
