// A skin's coat applied to the cat's rig: painted textures, layered palettes, coat uniforms, fur layers,
// ear and head shape, custom texture images.
import { hexLuminance, mixHexColors, normalizeHexColor } from '../../colorUtils.js?v=5';
import { resolveCoatRenderMode } from '../../petRuntimeHelpers.js?v=1';
import { paintCatMarkings, hasCatMarkings } from '../../catMarkings.js?v=1';
import {
  FUR_SHELL_COUNT, FUR_OUTLINE_SHELL_CUTOFF, FUR_LIGHT_SHELL_COUNT, FUR_LIGHT_OUTLINE_CUTOFF, ZONES, setCoatMap,
  createFurShellStack, createFurCardLayer, sampleFurCardBindings, getStrandTexture, getFurPatternTexture,
  getTuftAtlasTexture,
} from '../../catFurLayers.js?v=1';

const VALID_COAT_STYLES = Object.freeze(['silky', 'wild', 'plush', 'curly']);
const VALID_COAT_RENDER_MODES = Object.freeze(['sculpted', 'shell', 'cards']);
const TEXTURE_CACHE_MAX = 37;
const SAFE_IMAGE_DATA_URL = /^data:image\/(png|jpeg|jpg|webp);base64,[a-z0-9+/=\s]+$/i;
const TEXTURE_SLOTS = Object.freeze(['body', 'head', 'tail', 'armL', 'armR']);

const P = (label, cheekWaveAmp, cheekWaveFreq, plumpBias, crownBias, strandFreq, strandIntensity, velvetRim, silkSheen, ruffPleatDepth, gridX, gridY, clumpRadius, shapePow, heightVariance, gravity, taper, tipFade, combShift, rimGlow, lengthMul, macroAmp, uv, cardLenMul, cardWidthRatio, cardCombMix, cardGravityBend, cardOpacity, cardRimGlow) => Object.freeze({
  label, cheekWaveAmp, cheekWaveFreq, plumpBias, crownBias, strandFreq, strandIntensity, velvetRim, silkSheen, ruffPleatDepth,
  gridX, gridY, clumpRadius, shapePow, heightVariance, gravity, taper, tipFade, combShift, rimGlow, lengthMul, macroAmp,
  uvScaleHead: uv[0], uvScaleBody: uv[1], uvScaleRuff: uv[2], uvScaleTail: uv[3], uvScaleEar: uv[4], uvScaleArm: uv[5],
  cardLenMul, cardWidthRatio, cardCombMix, cardGravityBend, cardOpacity, cardRimGlow,
});

const COAT_STYLE_PROFILES = Object.freeze({
  silky: P('柔顺丝滑', 1, 11.5, 1, 1, 1.08, 0.62, 0.3, 0.22, 1, 15, 11, 0.72, 0.72, 0.34, 0.56, 0.86, 0.5, 0.048, 0.24, 1, 0.5,
    [[1.35, 1.05], [1.35, 1.1], [1.15, 0.95], [0.95, 1.85], [0.85, 0.95], [0.8, 1.15]], 0.94, 1.24, 0.58, 0.38, 0.97, 0.2),
  wild: P('野性凌厉', 1.32, 13.5, 0.96, 1.35, 1.24, 0.72, 0.28, 0.18, 1.25, 17, 12, 0.66, 0.84, 0.46, 0.44, 0.92, 0.42, 0.056, 0.26, 1.12, 0.7,
    [[1.48, 1.12], [1.5, 1.18], [1.28, 1.05], [1.05, 2.05], [0.95, 1.05], [0.88, 1.25]], 1.02, 1.1, 0.5, 0.3, 0.97, 0.22),
  plush: P('蓬松软绒', 0.68, 9.8, 1.16, 0.8, 1.32, 0.52, 0.36, 0.16, 0.78, 14, 13, 0.8, 0.58, 0.28, 0.3, 0.8, 0.56, 0.032, 0.32, 0.98, 0.42,
    [[1.28, 1.1], [1.28, 1.12], [1.08, 0.98], [0.9, 1.72], [0.8, 0.9], [0.76, 1.08]], 0.88, 1.34, 0.52, 0.3, 0.97, 0.24),
  curly: P('波浪短卷', 0.56, 13.8, 0.96, 0.92, 1.54, 0.92, 0.36, 0.16, 0.88, 16, 14, 0.78, 0.66, 0.38, 0.2, 0.74, 0.58, 0.022, 0.32, 0.78, 0.52,
    [[1.52, 1.32], [1.54, 1.36], [1.3, 1.18], [1.1, 1.95], [0.95, 1.05], [0.92, 1.24]], 0.72, 1.38, 0.36, 0.18, 0.97, 0.26),
});

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const num = (v, f = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : f);
// Small enough to be inlined wherever it is called (a call out of line boxes its numbers).
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smooth = (a, b, x) => hermite01((x - a) / (b - a));
const hexOr = (v, f) => normalizeHexColor(v) || f;

function getCoatStyleProfile(id) {
  return COAT_STYLE_PROFILES[id] || COAT_STYLE_PROFILES.silky;
}

function deriveLayeredCoatPalette({ baseHex, lineHex, shadeHex, contrast = 0.55 } = {}) {
  const base = hexOr(baseHex, '#888888');
  const line = hexOr(lineHex, '#6d6b65');
  const c = clamp(num(contrast, 0.55), 0, 1);
  const lb = hexLuminance(base);
  const ll = hexLuminance(line);
  let shade = normalizeHexColor(shadeHex);
  if (!shade) shade = lb - ll > 0.12 ? line : lb > 0.72 ? '#a29a93' : '#3a342f';
  const m = (a, b, t) => mixHexColors(a, b, clamp(t, 0, 1));
  if (lb < 0.22) {
    const lightLine = ll > 0.28 ? line : '#7a8294';
    const under = normalizeHexColor(shadeHex) ? m(base, shade, 0.22) : m(base, '#0a0b0e', 0.1 * c);
    const top = m(base, lightLine, 0.21 + 0.16 * c);
    return {
      isDark: true, under, mid: m(base, lightLine, 0.11 + 0.11 * c), top, root: m(base, '#08090c', 0.12 * c),
      tip: m(top, '#e0e7f5', 0.18 + 0.12 * c), seam: m(base, line, 0.24 + 0.2 * c), shadeAnchor: shade,
    };
  }
  const k = lb > 0.9 ? 0.85 : 1;
  return {
    isDark: false, under: m(base, shade, clamp((0.08 + 0.12 * c) * k, 0.05, 0.22)), mid: base,
    top: m(base, '#fffdf9', lb > 0.9 ? 0.05 : (0.08 + 0.12 * c) * k), root: m(base, shade, (0.07 + 0.1 * c) * k),
    tip: m(base, '#ffffff', (0.16 + 0.14 * c) * k), seam: m(base, shade, (0.14 + 0.16 * c) * k), shadeAnchor: shade,
  };
}

// The coat record with clamps, its render mode and the amounts that decide which fur layers grow.
function resolveCatCoat(skin) {
  const raw = skin && skin.coat && typeof skin.coat === 'object' ? skin.coat : {};
  const coat = {
    coatStyle: VALID_COAT_STYLES.includes(raw.coatStyle) ? raw.coatStyle : 'silky',
    layerContrast: clamp(num(raw.layerContrast, 0.55), 0, 1),
    furShadeColor: normalizeHexColor(raw.furShadeColor), furTipColor: normalizeHexColor(raw.furTipColor),
    tipTintAmt: clamp(num(raw.tipTintAmt, 0), 0, 1),
    cheekFluff: clamp(num(raw.cheekFluff), 0, 1), chestRuff: clamp(num(raw.chestRuff), 0, 1),
    flankFluff: clamp(num(raw.flankFluff), 0, 1), crownTuft: clamp(num(raw.crownTuft), 0, 1),
    bodyPlush: clamp(num(raw.bodyPlush), 0, 1), tailPlume: clamp(num(raw.tailPlume, 1), 1, 1.9),
    cheekFluffColor: normalizeHexColor(raw.cheekFluffColor), ruffColor: normalizeHexColor(raw.ruffColor),
    ruffInnerColor: normalizeHexColor(raw.ruffInnerColor),
  };
  coat.renderMode = resolveCoatRenderMode(skin);
  coat.plumeAmt = (coat.tailPlume - 1) / 0.9;
  coat.active = coat.coatStyle === 'curly' || coat.cheekFluff > 0.01 || coat.chestRuff > 0.01 || coat.flankFluff > 0.01
    || coat.crownTuft > 0.01 || coat.bodyPlush > 0.01 || coat.plumeAmt > 0.02 || coat.tipTintAmt > 0.005;
  coat.furLayers = coat.active && coat.renderMode !== 'sculpted';
  const folded = skin && skin.earStyle === 'folded';
  coat.amounts = {
    head: Math.max(coat.cheekFluff, coat.crownTuft) > 0.02 ? 1 : 0,
    body: coat.flankFluff > 0.02 ? 1 : 0,
    tail: coat.plumeAmt > 0.04 ? 1 : 0,
    ear: (folded ? 0.42 * coat.cheekFluff : 0.86 * Math.max(coat.cheekFluff, coat.crownTuft)),
    arm: 0.88 * Math.max(coat.flankFluff, 0.75 * coat.chestRuff),
  };
  coat.showRuff = coat.active && coat.chestRuff > (coat.furLayers ? 0.02 : 0.04);
  return coat;
}

function computeFurDynamicState({ sleepPose = 0, sleepStyle = 'cat_loaf', flopActive = 0, dragBlend = 0, dragSwing = 0, dragStretch = 0, petSpringPos = 0, headTurn = 0, nowMs = 0, reduceMotion = false, hasNeckAccessory = false, hasHeadAccessory = false } = {}, out = {}) {
  const mochi = sleepStyle === 'mochi_ball';
  out.ruffFade = 1 - smooth(0.04, 0.3, Math.max(sleepPose, flopActive));
  out.ruffNarrow = hasNeckAccessory ? 0.78 : 1;
  out.ruffSink = hasNeckAccessory ? 0.04 : 0;
  out.crownScale = hasHeadAccessory ? 0.22 : 1;
  out.headTuck = 1 + ((mochi ? 0.82 : 0.86) - 1) * sleepPose;
  out.bodyTuck = (1 + ((mochi ? 0.78 : 0.82) - 1) * sleepPose) * (flopActive > 0.5 ? 0.76 : 1);
  out.armTuck = 1 + (0.12 - 1) * sleepPose * (flopActive > 0.5 ? 0.45 : 1);
  const drift = reduceMotion ? 0 : Math.sin(1.45 * (nowMs / 1000)) * 0.018;
  out.swayX = drift + 0.048 * headTurn + 0.18 * dragSwing * dragBlend;
  out.swayY = 0.055 * petSpringPos - 0.14 * dragStretch * dragBlend;
  return out;
}

// How the head gives way to a hood: under a plush or ear-out hood the head fur hides and the whiskers come
// 0.018 forward, drawn after the hood (order 7); an ear-out hood lifts the ears 0.02 through its ear holes.
function computeCatHoodCoopTargets(plushHood, earOutHood, out = {}) {
  const hood = !!plushHood || !!earOutHood;
  out.hideHeadFur = hood;
  out.whiskerForward = hood ? 0.018 : 0;
  out.whiskerRenderOrder = hood ? 7 : 0;
  out.earLift = earOutHood && !plushHood ? 0.02 : 0;
  return out;
}

// Head vertices pushed into cheek puffs, crown peaks, rounder sides, a fuller jaw or a wedge.
function deformOrganicHeadPositions(base, out, { plumpAmt = 0, crownAmt = 0, plumpBias = 1, cheekWaveAmp = 1, cheekWaveFreq = 11.5, crownBias = 1, headRoundness = 0, jawFullness = 0, faceWedge = 0 } = {}) {
  const plump = plumpAmt * clamp(plumpBias, 0.6, 1.3);
  const crown = crownAmt * clamp(crownBias, 0.5, 1.5);
  const freq = clamp(cheekWaveFreq, 7, 16);
  if (plump < 1e-4 && crown < 1e-4 && headRoundness < 1e-4 && jawFullness < 1e-4 && faceWedge < 1e-4) {
    out.set(base);
    return false;
  }
  for (let i = 0; i < base.length; i += 3) {
    const x = base[i];
    const y = base[i + 1];
    const z = base[i + 2];
    const front = smooth(0.35, 0.85, z) * (1 - smooth(0.45, 0.8, Math.abs(x)));
    const away = 1 - front;
    const lowSide = smooth(0.3, 0.85, Math.abs(x)) * smooth(0.25, -0.45, y);
    const wave = Math.cos(Math.atan2(y, Math.abs(x)) * freq) * 0.068 * cheekWaveAmp * plump;
    let dx = Math.sign(x) * (0.155 * plump * lowSide + wave * lowSide) * away;
    let dy = -0.05 * plump * lowSide * away;
    const peaks = Math.exp(-(((Math.abs(x) - 0.22) / 0.14) ** 2)) * smooth(0.7, 0.98, y);
    dy += 0.068 * crown * peaks * away;
    dx += Math.sign(x) * 0.05 * headRoundness * smooth(0.1, 0.7, y) * smooth(0.3, 0.9, Math.abs(x));
    dx += Math.sign(x) * 0.078 * jawFullness * smooth(-0.1, -0.6, y) * smooth(0.2, 0.8, Math.abs(x));
    dx -= Math.sign(x) * 0.145 * faceWedge * smooth(0, -0.7, y) * Math.abs(x);
    dy -= 0.06 * faceWedge * smooth(-0.5, -1, y) * (1 - Math.abs(x));
    out[i] = x + dx;
    out[i + 1] = y + dy;
    out[i + 2] = z;
  }
  return true;
}

// --- Painted coat textures ---

function ensureCanvasSlot(r, slot, size) {
  const THREE = r.THREE;
  r._coatCanvases = r._coatCanvases || {};
  let entry = r._coatCanvases[slot];
  if (!entry) {
    const c = globalThis.document.createElement('canvas');
    c.width = size;
    c.height = size;
    const t = new THREE.CanvasTexture(c);
    t.wrapS = THREE.RepeatWrapping;
    t.minFilter = THREE.LinearFilter;
    t.generateMipmaps = false;
    entry = { canvas: c, ctx: c.getContext('2d'), texture: t, size };
    r._coatCanvases[slot] = entry;
  }
  return entry;
}

const wrapEllipse = (g, size, u, v, ru, rv, rot, fill) => {
  g.fillStyle = fill;
  for (const s of [-1, 0, 1]) {
    g.beginPath();
    g.ellipse((u + s) * size, (1 - v) * size, ru * size, rv * size, rot, 0, Math.PI * 2);
    g.fill();
  }
};

function paintBuiltInPattern(r, skin, slots) {
  const stripe = hexOr(skin.stripe, '#585652');
  const patch = hexOr(skin.patch, '#f7f5ef');
  if (skin.pattern === 'silver_tabby_bi') {
    const { ctx: b, size: bs } = slots.body;
    for (let i = 0; i < 5; i += 1) {
      const v = 0.2 + i * 0.1;
      for (const [u, dir] of [[0.62, -1], [0.88, 1]]) {
        b.strokeStyle = stripe;
        b.lineWidth = bs * 0.022;
        b.lineCap = 'round';
        for (const s of [-1, 0, 1]) {
          b.beginPath();
          b.moveTo((u + s) * bs, (1 - v) * bs);
          b.quadraticCurveTo((u + s + dir * 0.05) * bs, (1 - v + 0.03) * bs, (u + s + dir * 0.12) * bs, (1 - v + 0.07) * bs);
          b.stroke();
        }
      }
    }
    wrapEllipse(b, bs, 0.75, 0.42, 0.02, 0.3, 0, stripe);
    wrapEllipse(b, bs, 0.25, 0.56, 0.175, 0.36, 0, patch);
    wrapEllipse(b, bs, 0.25, 0.82, 0.12, 0.12, 0, patch);
    const { ctx: h, size: hs } = slots.head;
    wrapEllipse(h, hs, 0.25, 0.8, 0.018, 0.12, 0, stripe);
    wrapEllipse(h, hs, 0.05, 0.62, 0.06, 0.02, 0.3, stripe);
    wrapEllipse(h, hs, 0.45, 0.62, 0.06, 0.02, -0.3, stripe);
    wrapEllipse(h, hs, 0.25, 0.36, 0.09, 0.09, 0, patch);
    wrapEllipse(h, hs, 0.25, 0.26, 0.07, 0.06, 0, patch);
  } else if (skin.pattern === 'british_plush') {
    wrapEllipse(slots.body.ctx, slots.body.size, 0.25, 0.6, 0.16, 0.3, 0, '#797d85');
    wrapEllipse(slots.head.ctx, slots.head.size, 0.25, 0.42, 0.14, 0.16, 0, '#787c84');
    slots.tail.ctx.fillStyle = '#5c6067';
    slots.tail.ctx.fillRect(0, 0, slots.tail.size, 0.14 * slots.tail.size);
  }
}

function armColors(skin) {
  const fur = hexOr(skin.fur, '#111111');
  const arm = hexOr(skin.armColor, fur);
  return { L: hexOr(skin.armColorLeft, arm), R: hexOr(skin.armColorRight, arm) };
}

// Solid colours or painted canvases for the coat materials.
function paintSkinTextures(r, skin, { forceCanvas = false } = {}) {
  const M = r.M;
  const fur = hexOr(skin.fur, '#111111');
  const arms = armColors(skin);
  const urls = validTextureUrls(r, skin);
  const live = r._livePaint && Object.values(r._livePaint).some(Boolean);
  const painted = forceCanvas || (skin.pattern && skin.pattern !== 'solid') || hasCatMarkings(skin) || urls.length > 0 || live || !!r._coatCanvases;
  const coatMats = { body: M.body, head: M.head, tail: M.tail, armL: M.armL, armR: M.armR };
  if (!painted) {
    for (const [slot, m] of Object.entries(coatMats)) {
      setCoatMap(m, null);
      m.uniforms.solidColor.value.set(slot === 'armL' ? arms.L : slot === 'armR' ? arms.R : fur);
    }
    return false;
  }
  const slots = {
    body: ensureCanvasSlot(r, 'body', 512), head: ensureCanvasSlot(r, 'head', 512), tail: ensureCanvasSlot(r, 'tail', 512),
    armL: ensureCanvasSlot(r, 'armL', 256), armR: ensureCanvasSlot(r, 'armR', 256),
  };
  for (const [slot, entry] of Object.entries(slots)) {
    entry.ctx.globalAlpha = 1;
    entry.ctx.fillStyle = slot === 'armL' ? arms.L : slot === 'armR' ? arms.R : fur;
    entry.ctx.fillRect(0, 0, entry.size, entry.size);
  }
  paintBuiltInPattern(r, skin, slots);
  paintCatMarkings({
    headCtx: slots.head.ctx, bodyCtx: slots.body.ctx, tailCtx: slots.tail.ctx, armLCtx: slots.armL.ctx, armRCtx: slots.armR.ctx, skin,
  });
  for (const slot of TEXTURE_SLOTS) {
    const liveCanvas = r._livePaint && r._livePaint[slot];
    if (liveCanvas) slots[slot].ctx.drawImage(liveCanvas, 0, 0, slots[slot].size, slots[slot].size);
  }
  drawLoadedTextureImages(r, skin, slots);
  for (const [slot, m] of Object.entries(coatMats)) {
    slots[slot].texture.needsUpdate = true;
    setCoatMap(m, slots[slot].texture);
  }
  return true;
}

// --- Custom texture images (data URLs only) ---

function validTextureUrls(r, skin) {
  const t = skin && skin.textures && typeof skin.textures === 'object' ? skin.textures : null;
  if (!t) return [];
  const out = [];
  for (const slot of TEXTURE_SLOTS) {
    const url = t[slot];
    if (typeof url !== 'string' || url === '') continue;
    if (!SAFE_IMAGE_DATA_URL.test(url)) {
      warnOnce(r, `refused:${slot}:${url.slice(0, 64)}`, `[LiquidBlackCatRenderer] Custom skin texture refused (only PNG, JPEG or WebP data URLs load): ${slot}`);
      continue;
    }
    out.push([slot, url]);
  }
  return out;
}

function warnOnce(r, key, text) {
  r._textureWarnings = r._textureWarnings || new Set();
  if (r._textureWarnings.has(key)) return;
  r._textureWarnings.add(key);
  console.warn(text);
}

const _imageCache = new Map();

function cacheImage(url, image) {
  _imageCache.set(url, image);
  while (_imageCache.size > TEXTURE_CACHE_MAX) _imageCache.delete(_imageCache.keys().next().value);
}

function drawLoadedTextureImages(r, skin, slots) {
  for (const [slot, url] of validTextureUrls(r, skin)) {
    const img = _imageCache.get(url);
    if (img) slots[slot].ctx.drawImage(img, 0, 0, slots[slot].size, slots[slot].size);
    else requestTextureImage(r, skin, url);
  }
}

// Loads an image once; a result for an outdated skin or a disposed renderer is ignored.
function requestTextureImage(r, skin, url) {
  r._textureLoads = r._textureLoads || new Map();
  if (r._textureLoads.has(url)) return;
  const token = r._skinRevision || 0;
  const img = new globalThis.Image();
  const done = img.decode ? (img.src = url, img.decode()) : new Promise((resolve, reject) => {
    img.onload = resolve;
    img.onerror = reject;
    img.src = url;
  });
  r._textureLoads.set(url, done);
  done.then(() => {
    cacheImage(url, img);
    if (r.disposed || (r._skinRevision || 0) !== token) return;
    r._textureLoads.delete(url);
    if (r.activeSkin === skin) {
      paintSkinTextures(r, skin);
      if (r.wakeRenderLoop) r.wakeRenderLoop();
    }
  }, () => {
    if (r.disposed) return;
    warnOnce(r, `decode:${url.slice(0, 96)}`, '[LiquidBlackCatRenderer] Custom skin texture failed to decode');
  });
}

function clearTextureImageCache() {
  _imageCache.clear();
}

// --- Coat uniforms and fur layers ---

function applyCoatUniforms(r, skin, coat) {
  const M = r.M;
  const prof = getCoatStyleProfile(coat.coatStyle);
  const line = hexOr(skin.line, '#6d6b65');
  const fur = hexOr(skin.fur, '#111111');
  const headPainted = !!(skin.textures && skin.textures.head) || !!(r._livePaintFilled && r._livePaintFilled.head);
  const strand = globalThis.document ? getStrandTexture(r.THREE, coat.coatStyle === 'curly') : null;
  const zones = [['head', M.head, fur], ['body', M.body, fur], ['tail', M.tail, fur], ['armL', M.armL, armColors(skin).L], ['armR', M.armR, armColors(skin).R], ['earL', M.earL, hexOr(skin.earColorLeft, hexOr(skin.earColor, fur))], ['earR', M.earR, hexOr(skin.earColorRight, hexOr(skin.earColor, fur))], ['ruff', M.ruff, '#ffffff']];
  const palettes = {};
  for (const [key, m, base] of zones) {
    const contrast = coat.layerContrast * (key === 'tail' ? 1.05 : 1);
    const pal = deriveLayeredCoatPalette({ baseHex: key === 'ruff' ? hexOr(coat.ruffColor, hexOr(skin.patch, fur)) : base, lineHex: line, shadeHex: coat.furShadeColor, contrast });
    palettes[key] = pal;
    const u = m.uniforms;
    u.coatActive.value = coat.active ? 1 : 0;
    u.darkFlag.value = pal.isDark ? 1 : 0;
    u.strandTex.value = strand;
    u.strandFreq.value = prof.strandFreq;
    u.strandIntensity.value = prof.strandIntensity * (coat.renderMode === 'shell' ? 0.45 : coat.renderMode === 'cards' ? 0.52 : 1);
    u.layerContrast.value = coat.layerContrast;
    u.silkSheen.value = prof.silkSheen * (coat.furLayers ? 0.62 : 1);
    u.velvetRim.value = prof.velvetRim * (coat.furLayers ? 0.65 : 1) * (0.45 + 0.55 * coat.layerContrast);
    u.shadeColor.value.set(pal.shadeAnchor);
    u.tipColor.value.set(coat.furTipColor || pal.tip);
    u.tipTintColor.value.set(coat.furTipColor || '#484e58');
    u.tipTintAmt.value = coat.tipTintAmt;
    u.foldedEars.value = skin.earStyle === 'folded' ? 1 : 0;
    const cheekColor = coat.cheekFluffColor;
    u.cheekTint.value.set(cheekColor || '#f5efe6');
    u.cheekTintAmt.value = key === 'head' && cheekColor && cheekColor !== fur && coat.cheekFluff > 0.06 && !headPainted ? 0.65 * coat.cheekFluff : 0;
  }
  if (M.ruff) M.ruff.uniforms.solidColor.value.set(hexOr(coat.ruffColor, hexOr(skin.patch, '#ffffff')));
  r._coatPalettes = palettes;
  r._coatDark = palettes.body.isDark;
  return palettes;
}

const FUR_LAYER_TABLE = Object.freeze({
  body: { zone: ZONES.body, length: 0.28, comb: 1, order: 1, shells: FUR_SHELL_COUNT, cutoff: FUR_OUTLINE_SHELL_CUTOFF, cards: 920, spacing: 0.095, cardLen: 0.28, width: 1.18, cardOrder: 1.15 },
  ruff: { zone: ZONES.ruff, length: 0.19, comb: 1, order: 1.05, shells: FUR_SHELL_COUNT, cutoff: FUR_OUTLINE_SHELL_CUTOFF, cards: 340, spacing: 0.072, cardLen: 0.28, width: 1.04, cardOrder: 1.22, doubleSided: true },
  head: { zone: ZONES.head, length: 0.31, comb: 1, order: 1, shells: FUR_SHELL_COUNT, cutoff: FUR_OUTLINE_SHELL_CUTOFF, cards: 960, spacing: 0.088, cardLen: 0.27, width: 1.2, cardOrder: 1.24 },
  tail: { zone: ZONES.tail, length: 0.24, comb: -1, order: 0.42, shells: FUR_SHELL_COUNT, cutoff: FUR_OUTLINE_SHELL_CUTOFF, cards: 520, spacing: 0.05, cardLen: 0.32, width: 0.96, cardOrder: 0.48, combMix: 0.56, gravity: 0.26 },
  arm: { zone: ZONES.arm, length: 0.115, comb: -1, order: 2.05, shells: FUR_LIGHT_SHELL_COUNT, cutoff: FUR_LIGHT_OUTLINE_CUTOFF, cards: 150, spacing: 0.04, cardLen: 0.165, width: 0.96, cardOrder: 2.15, combMix: 0.52, gravity: 0.28 },
  ear: { zone: ZONES.ear, length: 0.125, comb: 1, order: 1.05, shells: FUR_LIGHT_SHELL_COUNT, cutoff: FUR_LIGHT_OUTLINE_CUTOFF, cards: 200, spacing: 0.052, cardLen: 0.135, width: 1.26, cardOrder: 1.25, solid: true },
});

function cardWeight(zone) {
  return (p, n) => {
    if (zone === ZONES.head) {
      const l = Math.hypot(p.x, p.y, p.z) || 1;
      const d = { x: p.x / l, y: p.y / l, z: p.z / l };
      if (d.z > 0.42 && Math.abs(d.x) < 0.5 && d.y > -0.5) return null;
      const crown = smooth(0.56, 0.88, d.y);
      const cheek = smooth(0.36, 0.8, Math.abs(d.x)) * smooth(0.58, 0.04, d.y);
      const nape = smooth(0.24, -0.45, d.z);
      const w = Math.max(crown, cheek, nape);
      const lower = [Math.sign(d.x) * 0.28, -0.95, -0.14];
      const up = [0.16 * d.x, 0.38, -0.28];
      return { weight: w, comb: lower.map((v, i) => v + (up[i] - v) * crown), secondary: crown > 0.92 * Math.max(cheek, nape) };
    }
    if (zone === ZONES.body) {
      const w = smooth(0.06, 0.26, p.y) * smooth(2.3, 1.6, p.y) * Math.max(smooth(0.1, 0.66, Math.abs(n.x)), 0.5 * smooth(0.2, -0.4, n.z));
      return { weight: w, comb: [0.22 * n.x, -0.97, 0.06 * n.z] };
    }
    if (zone === ZONES.ruff) return { weight: 1, comb: [0, -0.96, 0.18] };
    if (zone === ZONES.tail) return { weight: 1, comb: [0, -0.35, -0.15] };
    if (zone === ZONES.ear) return p.y > 0.2 ? { weight: 0.9, comb: [Math.sign(p.x) * 0.18, 0.92, -0.22] } : null;
    return { weight: 1, comb: [0.2 * n.x, -0.92, -0.14] };
  };
}

function furTargets(r) {
  return [
    ['head', r.headMesh], ['body', r.bodyMesh], ['ruff', r.chestRuffMesh], ['tail', r.tailMesh],
    ['armL', r.vPaws && r.vPaws.L && r.vPaws.L.core], ['armR', r.vPaws && r.vPaws.R && r.vPaws.R.core],
    ['earL', r.ears && r.ears.L && r.ears.L.mesh], ['earR', r.ears && r.ears.R && r.ears.R.mesh],
  ];
}

// Builds each zone's shells and cards the first time a coat needs them.
function ensureFurLayers(r, coat) {
  const THREE = r.THREE;
  r._furLayers = r._furLayers || {};
  const prof = getCoatStyleProfile(coat.coatStyle);
  const pattern = getFurPatternTexture(THREE, prof);
  const atlas = getTuftAtlasTexture(THREE);
  for (const [key, mesh] of furTargets(r)) {
    if (!mesh || r._furLayers[key]) continue;
    const table = FUR_LAYER_TABLE[key.replace(/[LR]$/, '')];
    const matKey = key;
    const colorTexture = r.M[matKey] && r.M[matKey].uniforms ? r.M[matKey].uniforms.map.value : null;
    const shells = createFurShellStack(THREE, mesh, {
      zoneMode: table.zone, colorTexture, patternTexture: pattern, maxLength: table.length, combSign: table.comb,
      baseRenderOrder: table.order, shellCount: table.shells, outlineCutoff: table.cutoff, useSolidColor: !!table.solid || !colorTexture,
      doubleSided: !!table.doubleSided,
    });
    mesh.add(shells.group);
    let cards = null;
    if (mesh.geometry.attributes.normal) {
      const sites = sampleFurCardBindings(mesh.geometry, { count: table.cards, spacing: table.spacing, weightFn: cardWeight(table.zone) });
      if (sites.length) {
        cards = createFurCardLayer(THREE, mesh, sites, { atlas, length: table.cardLen, widthRatio: table.width, baseRenderOrder: table.cardOrder, combMix: table.combMix || prof.cardCombMix, gravityBend: table.gravity || prof.cardGravityBend });
        mesh.add(cards.group);
      }
    }
    r._furLayers[key] = { shells, cards, key, shown: false, cardsShown: false, secondaryBase: 0.5 };
  }
  return r._furLayers;
}

const ZONE_LENGTH = Object.freeze({ head: 0.31, ruff: 0.19, body: 0.28, tail: 0.24, ear: 0.125, arm: 0.115 });

// Shows the fur layers the coat asks for and feeds their uniforms.
function applyFurLayerState(r, skin, coat) {
  const want = coat.furLayers && !r._studioFurHidden;
  if (!want && !r._furLayers) {
    r._furActive = false;
    return;
  }
  const layers = want ? ensureFurLayers(r, coat) : r._furLayers;
  const prof = getCoatStyleProfile(coat.coatStyle);
  const palettes = r._coatPalettes || {};
  const amounts = {
    head: [coat.cheekFluff, coat.crownTuft], body: [coat.flankFluff, coat.flankFluff], ruff: [coat.chestRuff, coat.chestRuff],
    tail: [coat.plumeAmt, coat.plumeAmt], earL: [coat.amounts.ear, coat.amounts.ear], earR: [coat.amounts.ear, coat.amounts.ear],
    armL: [coat.amounts.arm, coat.amounts.arm], armR: [coat.amounts.arm, coat.amounts.arm],
  };
  const cards = coat.renderMode === 'cards';
  const uvKey = { head: 'uvScaleHead', body: 'uvScaleBody', ruff: 'uvScaleRuff', tail: 'uvScaleTail', earL: 'uvScaleEar', earR: 'uvScaleEar', armL: 'uvScaleArm', armR: 'uvScaleArm' };
  for (const [key, layer] of Object.entries(layers || {})) {
    const [primary, secondary] = amounts[key] || [0, 0];
    const zone = key.replace(/[LR]$/, '');
    const show = want && primary > (zone === 'ear' || zone === 'arm' ? 0.08 : 0.02) && (zone !== 'ruff' || coat.showRuff);
    const pal = palettes[key] || palettes.body;
    const u = layer.shells.uniforms;
    u.primaryAmt.value = primary;
    u.secondaryAmt.value = secondary;
    u.uShellLength.value = ZONE_LENGTH[zone] * (cards ? 0.34 : 1) * prof.lengthMul;
    u.gravityAmt.value = prof.gravity;
    u.macroAmp.value = prof.macroAmp;
    u.taper.value = prof.taper;
    u.tipFade.value = prof.tipFade;
    u.rimGlow.value = prof.rimGlow;
    u.layerContrast.value = coat.layerContrast;
    u.darkFlag.value = pal && pal.isDark ? 1 : 0;
    u.combShift.value = prof.combShift * Math.sign(u.combShift.value || 1);
    u.uvScale.value.set(...prof[uvKey[key]]);
    if (pal) {
      u.shadeColor.value.set(pal.shadeAnchor);
      u.tipColor.value.set(coat.furTipColor || pal.tip);
    }
    u.tipTintAmt.value = coat.tipTintAmt;
    u.tipTintColor.value.set(coat.furTipColor || '#fffdf9');
    const colorMat = r.M[key];
    if (colorMat && colorMat.uniforms) {
      u.colorMap.value = colorMat.uniforms.map.value;
      u.useSolid.value = colorMat.uniforms.useMap.value > 0.5 && zone !== 'ear' ? 0 : 1;
      u.solidColor.value.copy(zone === 'ear' ? new r.THREE.Color('#f5efe6') : colorMat.uniforms.solidColor.value);
    }
    // The frame hides the head's fur under a hood and shrinks its crown under a head item from these.
    layer.shown = show;
    layer.secondaryBase = secondary;
    layer.shells.group.visible = show;
    layer.shells.setUndercoat(cards);
    if (layer.cards) {
      const cu = layer.cards.uniforms;
      layer.cardsShown = show && cards;
      layer.cards.group.visible = layer.cardsShown;
      cu.primaryAmt.value = primary;
      cu.secondaryAmt.value = secondary;
      cu.uCardLength.value = FUR_LAYER_TABLE[zone].cardLen * prof.cardLenMul;
      cu.widthRatio.value = prof.cardWidthRatio;
      cu.cardOpacity.value = prof.cardOpacity;
      cu.rimGlow.value = prof.cardRimGlow;
      cu.layerContrast.value = coat.layerContrast;
      cu.darkFlag.value = pal && pal.isDark ? 1 : 0;
      if (colorMat && colorMat.uniforms) cu.baseColor.value.copy(colorMat.uniforms.solidColor.value);
      if (pal) {
        cu.shadeColor.value.set(pal.shadeAnchor);
        cu.tipColor.value.set(coat.furTipColor || pal.tip);
      }
    }
  }
  r._furActive = want;
}

const detach = (o) => o && o.parent && o.parent.remove(o);

function disposeFurLayers(r) {
  for (const layer of Object.values(r._furLayers || {})) {
    detach(layer.shells.group);
    layer.shells.dispose();
    if (layer.cards) {
      detach(layer.cards.group);
      layer.cards.dispose();
    }
  }
  r._furLayers = null;
}

export {
  VALID_COAT_STYLES, VALID_COAT_RENDER_MODES, COAT_STYLE_PROFILES, SAFE_IMAGE_DATA_URL, TEXTURE_SLOTS, getCoatStyleProfile,
  deriveLayeredCoatPalette, resolveCatCoat, computeFurDynamicState, computeCatHoodCoopTargets, deformOrganicHeadPositions, paintSkinTextures,
  validTextureUrls, applyCoatUniforms, ensureFurLayers, applyFurLayerState, disposeFurLayers, clearTextureImageCache,
};
