// The style spotlight's live previews: a turning desk keyboard that types a demo sequence, and key bubbles
// rising over a small stage.
import { mixColorInto } from '../engine/deskMath.js?v=1';
import { resolveKeyboardThemeDesk, loadKeyboardKit } from './shopThumbnails.js?v=1';
import { threeOrNull } from './threeLoader.js?v=1';
import { DEFAULT_BUBBLE_SCALE } from '../engine/shopEconomy.js?v=1';

const VIEW_W = 252;
const VIEW_H = 182;
const DEMO_KEYS = Object.freeze(['KeyA', 'KeyG', 'KeyL', 'KeyW', 'KeyJ', 'Space', 'KeyD', 'KeyP', 'Enter']);
const KEY_MS = 380;
const PRISMATIC_KEY_MS = 480;
const GLOW_LOSS = 0.06;
const SINK = 0.045;
const STILL_FRAME_MS = 800;
const CHIPS = Object.freeze([
  ['⌘', 24, 58], ['A', 48, 46], ['Space', 70, 60], ['左键', 35, 74, true], ['Enter', 60, 36], ['RB', 78, 42],
]);
const CHIP_MS = 620;
const CHIP_FADE_MS = 950;
const CHIP_GONE_MS = 1450;
const CHIP_LIFT_PX = 20;
const BASE_THEME = Object.freeze({ base: '#23211e', keyPlain: '#fffdf9', keyMod: '#e8e0cf', keyAccent: '#f39c2b' });
const HIT_DEFAULT = '#f39c2b';

// `getSelection()` gives {kind, id, custom}; `getBubbleScale()` the current bubble size (null for automatic).
function createStyleSpotPreviewController({ reducedMotion = false, spotlight, kbCanvas, bubbleLayer, getSelection, getBubbleScale, doc = document }) {
  let THREE = globalThis.THREE || null; // loaded after the page's first frame: asked for on the first start
  let gl = null; // {renderer, scene, camera, pivot, rig} once built, false when WebGL is missing
  let frame = null;
  let stillTimer = null;
  let chipTimer = null;
  let chipTimers = [];
  let lastKeyAt = 0;
  let keyIndex = 0;
  let themeId = null;
  let hit = null; // the key-hit colour, made with the view
  const stats = { frames: 0 };
  let k = null; // the keyboard builders, once loaded
  let startSeq = 0;

  function view() {
    if (gl !== null) return gl || null;
    if (!k) return null;
    const { buildDeskKeyboard3D } = k;
    try {
      const renderer = new THREE.WebGLRenderer({ canvas: kbCanvas, alpha: true, antialias: true, preserveDrawingBuffer: true });
      renderer.setPixelRatio(Math.min(2, globalThis.devicePixelRatio || 1));
      renderer.setSize(VIEW_W, VIEW_H, false);
      renderer.setClearColor(0x000000, 0);
      const scene = new THREE.Scene();
      const camera = new THREE.PerspectiveCamera(32, VIEW_W / VIEW_H, 0.1, 40);
      camera.position.set(0, 3.25, 4.58);
      camera.lookAt(0, 0.14, 0.06);
      const pivot = new THREE.Group();
      const rig = buildDeskKeyboard3D({ THREE, board: pivot, kb: { unit: 0.18, z0: -2.5 * 0.18, x0: 0 }, deskDx: 0, deskTheme: BASE_THEME });
      scene.add(pivot);
      hit = new THREE.Color();
      gl = { renderer, scene, camera, pivot, rig };
    } catch {
      gl = false;
    }
    return gl || null;
  }

  const visible = () => doc.visibilityState !== 'hidden';

  function applyTheme(sel) {
    const v = view();
    if (!v) return;
    themeId = sel.id;
    hit.set(sel.id === 'kb_xmas_holiday' ? '#ffe07a' : HIT_DEFAULT);
    k.applyKeyboardStyle3D({
      THREE, boardBase: v.rig.boardBase, boardBase98: v.rig.boardBase98, uniqueKeys: v.rig.uniqueKeys, keyCapColors: v.rig.keyCapColors,
      desk: resolveKeyboardThemeDesk(sel.id, sel.custom), hitColor: sel.id === 'kb_xmas_holiday' ? '#ffe07a' : HIT_DEFAULT,
    });
    for (const k of v.rig.uniqueKeys) {
      k.glow = 0;
      k.mesh.position.y = k.y0;
    }
  }

  function keyboardFrame(t) {
    const v = view();
    if (!v) return;
    const sec = t / 1000;
    v.pivot.rotation.y = reducedMotion ? -0.18 : 0.2 * Math.sin(0.65 * sec);
    v.pivot.rotation.x = reducedMotion ? 0.08 : 0.08 + 0.03 * Math.sin(1.1 * sec);
    if (!reducedMotion && t - lastKeyAt >= (themeId === 'kb_shiny_prismatic' ? PRISMATIC_KEY_MS : KEY_MS)) {
      lastKeyAt = t;
      const key = v.rig.keyMap.get(DEMO_KEYS[keyIndex % DEMO_KEYS.length]);
      keyIndex += 1;
      if (key) key.glow = 1;
    }
    for (const k of v.rig.uniqueKeys) {
      if (!(k.glow > 0)) continue;
      k.glow = Math.max(0, k.glow - GLOW_LOSS);
      k.mesh.position.y = k.y0 - SINK * k.glow;
      if (themeId === 'kb_default') mixColorInto(k.mesh.material.color, k.base, hit, k.glow);
    }
    k.updateKeyboardThemeFrame3D({ boardBase: v.rig.boardBase, boardBase98: v.rig.boardBase98, uniqueKeys: v.rig.uniqueKeys, nowSec: sec, reduceMotion: reducedMotion });
    v.renderer.render(v.scene, v.camera);
    stats.frames += 1;
  }

  function loop(t) {
    frame = null;
    const sel = getSelection();
    if (!sel || sel.kind !== 'keyboard' || !visible()) return;
    keyboardFrame(t);
    frame = requestAnimationFrame(loop);
  }

  // --- Bubbles ---

  function chip(label, left, top, mouse) {
    const size = getBubbleScale() ?? DEFAULT_BUBBLE_SCALE;
    const el = doc.createElement('span');
    el.className = `floating-key-chip${mouse ? ' is-mouse-chip' : ''}`;
    el.textContent = label;
    el.dataset.demoLiftPx = String(CHIP_LIFT_PX);
    Object.assign(el.style, {
      left: `${left}%`, top: `${top}%`, opacity: '1', transform: `translate(-50%, -100%) scale(${size})`,
      transition: 'transform 1.1s ease-out, opacity 0.45s ease-out',
    });
    bubbleLayer.append(el);
    if (reducedMotion) return el;
    requestAnimationFrame(() => { el.style.transform = `translate(-50%, calc(-100% - ${CHIP_LIFT_PX * size}px)) scale(${size})`; });
    chipTimers.push(setTimeout(() => { el.style.opacity = '0'; }, CHIP_FADE_MS), setTimeout(() => el.remove(), CHIP_GONE_MS));
    return el;
  }

  function startBubbles(sel) {
    bubbleLayer.dataset.chipTheme = sel.id;
    bubbleLayer.replaceChildren();
    let next = 0;
    for (; next < 3; next += 1) chip(...CHIPS[next]);
    if (reducedMotion) return;
    chipTimer = setInterval(() => {
      const s = getSelection();
      if (!s || s.kind !== 'bubble' || !visible()) return;
      chip(...CHIPS[next % CHIPS.length]);
      next += 1;
    }, CHIP_MS);
  }

  // The lift of the demo chips follows a new bubble size.
  function rescaleChips() {
    const size = getBubbleScale() ?? DEFAULT_BUBBLE_SCALE;
    for (const el of bubbleLayer.querySelectorAll('.floating-key-chip')) {
      const lift = Number(el.dataset.demoLiftPx) || 0;
      el.style.transform = `translate(-50%, calc(-100% - ${lift * size}px)) scale(${size})`;
    }
  }

  async function start() {
    stop();
    const mine = ++startSeq;
    const sel = getSelection();
    if (!sel) return;
    if (sel.kind !== 'keyboard') {
      startBubbles(sel);
      return;
    }
    THREE = THREE || await threeOrNull();
    k = k || await loadKeyboardKit();
    const now = getSelection();
    if (mine !== startSeq || !now || now.kind !== 'keyboard') return;
    applyTheme(now);
    if (reducedMotion) stillTimer = setTimeout(() => keyboardFrame(performance.now()), STILL_FRAME_MS);
    else frame = requestAnimationFrame(loop);
  }

  function stop() {
    startSeq += 1;
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
    clearTimeout(stillTimer);
    clearInterval(chipTimer);
    chipTimer = null;
    for (const t of chipTimers) clearTimeout(t);
    chipTimers = [];
    bubbleLayer.replaceChildren();
  }

  return { start, stop, rescaleChips, stats, get running() { return frame !== null || chipTimer !== null; } };
}

export { createStyleSpotPreviewController, DEMO_KEYS };
