// The live 3D pet drawn once, seated and neutral, from a three-quarter view, and reduced to a small pixel
// sprite with a posterised palette (the companion the minigame pages show).

const ROOT_NAMES = ['cat', 'frog', 'capy', 'corgi', 'hamster', 'chinchilla', 'sheep', 'spiderGroup', 'legDecorGroup'];
const POSE_FIELDS = ['sleepBlend', 'dragBlend', 'dragStretch', 'dragSwing', 'dragBounce', 'breakBlend', 'dizzyBlend', 'bellyBlend',
  'bellyRubBlend', 'stretchBlend', 'angryBlend', 'angerBlend', 'shieldBlend', 'peekBlend', 'bowlSceneBlend', 'happyBlend', 'curiousBlend',
  'fastBlend', 'overdriveBlend', 'tongueBlend', 'petPressBlend', 'gamepadBlend', 'tabletBlend', 'mouseFocusBlend', 'mouseLean',
  'mouseShiftX', 'gazeX', 'gazeY', 'lid', 'turn', 'nod', 'tilt', 'sx', 'fwd'];
const CACHED_FIELDS = ['_lastBodySleep', '_lastBodyBow', '_lastStretchProg', '_lastSleepMorphAmt', '_lastSleepMorphBreath',
  '_lastSleepMorphStyle', '_lastBellyFront', '_lastBellySide'];
const BLEND_FIELDS = POSE_FIELDS.filter((f) => f.endsWith('Blend'));

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// Pixel reduction of an RGBA buffer into a sprite of at most maxW × maxH.
function pixelizeRgbaBuffer(rgba, width, height, {
  maxW = 26, maxH = 28, flipY = false, alphaCutoff = 0.42, colorStep = 10, outline = false, outlineStrength = 0.46,
} = {}) {
  if (!rgba || !(width > 0) || !(height > 0)) return null;
  const at = (x, y) => ((flipY ? height - 1 - y : y) * width + x) * 4;
  let x0 = width;
  let y0 = height;
  let x1 = -1;
  let y1 = -1;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      if (rgba[at(x, y) + 3] > 28) {
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
    }
  }
  if (x1 < 0) return null;
  const bw = x1 - x0 + 1;
  const bh = y1 - y0 + 1;
  const pad = outline ? 2 : 0;
  const innerW = Math.max(8, maxW - pad);
  const innerH = Math.max(8, maxH - pad);
  const scale = Math.min(innerW / bw, innerH / bh);
  const sw = Math.max(6, Math.round(bw * scale));
  const sh = Math.max(6, Math.round(bh * scale));
  const W = sw + pad;
  const H = sh + pad;
  const off = pad / 2;
  const out = new Uint8ClampedArray(W * H * 4);
  for (let sy = 0; sy < sh; sy += 1) {
    for (let sx = 0; sx < sw; sx += 1) {
      const bx0 = x0 + Math.floor((sx * bw) / sw);
      const bx1 = Math.max(bx0 + 1, x0 + Math.floor(((sx + 1) * bw) / sw));
      const by0 = y0 + Math.floor((sy * bh) / sh);
      const by1 = Math.max(by0 + 1, y0 + Math.floor(((sy + 1) * bh) / sh));
      let total = 0;
      let counted = 0;
      let wsum = 0;
      let r = 0;
      let g = 0;
      let b = 0;
      for (let y = by0; y < by1; y += 1) {
        for (let x = bx0; x < bx1; x += 1) {
          total += 1;
          const i = at(x, y);
          const a = rgba[i + 3];
          if (a <= 48) continue;
          counted += 1;
          wsum += a;
          r += rgba[i] * a;
          g += rgba[i + 1] * a;
          b += rgba[i + 2] * a;
        }
      }
      if (!total || counted / total < alphaCutoff) continue;
      let c = [r / wsum, g / wsum, b / wsum];
      const lum = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
      if (lum < 56) {
        const k = (56 - lum) * 0.55;
        c = [Math.max(44, c[0] + 1.08 * k), Math.max(38, c[1] + 0.96 * k), Math.max(44, c[2] + 1.06 * k)];
      } else {
        const mean = (c[0] + c[1] + c[2]) / 3;
        c = [mean + (c[0] - mean) * 1.12 + 4, mean + (c[1] - mean) * 1.1 + 3, mean + (c[2] - mean) * 1.08 + 1];
      }
      const o = ((sy + off) * W + sx + off) * 4;
      for (let ch = 0; ch < 3; ch += 1) out[o + ch] = clamp(Math.round(c[ch] / colorStep) * colorStep, 0, 255);
      out[o + 3] = 255;
    }
  }
  if (outline) addOutline(out, W, H, outlineStrength);
  return { width: W, height: H, rgba: out, pawAnchorX: Math.round(0.78 * W), pawAnchorY: Math.round(0.72 * H) };
}

function addOutline(px, W, H, strength) {
  const filled = (x, y) => x >= 0 && y >= 0 && x < W && y < H && px[(y * W + x) * 4 + 3] === 255;
  const marks = [];
  for (let y = 0; y < H; y += 1) {
    for (let x = 0; x < W; x += 1) {
      if (filled(x, y)) continue;
      const n = [[1, 0], [-1, 0], [0, 1], [0, -1]].filter(([dx, dy]) => filled(x + dx, y + dy));
      if (!n.length) continue;
      const mean = [0, 1, 2].map((ch) => n.reduce((s, [dx, dy]) => s + px[((y + dy) * W + x + dx) * 4 + ch], 0) / n.length);
      const lo = [66, 48, 46];
      const hi = [148, 126, 126];
      const add = [38, 26, 24];
      marks.push([x, y, mean.map((m, ch) => Math.round(clamp(m * strength + add[ch], lo[ch], hi[ch]) / 6) * 6)]);
    }
  }
  for (const [x, y, c] of marks) {
    const o = (y * W + x) * 4;
    px[o] = c[0];
    px[o + 1] = c[1];
    px[o + 2] = c[2];
    px[o + 3] = 255;
  }
}

const FAR_PAST = -1e12;
const CALM_FLAGS = Object.freeze({ calm: true, busy: false, daydream: false, music: false });

// A read-only view of the state machine in which the pet is idle and calm.
function createNeutralSnapshotSmProxy(sm) {
  const overrides = {
    mode: 'idle', act: null, tailAct: null, asleep: false, dragging: false, edgeDocked: false, isAngry: false, anger: 0, pet: false,
    passwordShield: false, pomoPhase: 'idle', thump: 0, jolt: 0, lastKey: FAR_PAST, lastMouse: FAR_PAST, lastInput: FAR_PAST,
    down: new Map(), shownKeys: new Set(), tick: () => ({ ...CALM_FLAGS }), tickWith: () => ({ ...CALM_FLAGS }), consumeLandEvents: () => [], consumeChipReleases: () => [],
    consumeParticles: () => [],
  };
  return new Proxy(sm || {}, {
    get(target, key) {
      if (Object.prototype.hasOwnProperty.call(overrides, key)) return overrides[key];
      const v = target[key];
      return typeof v === 'function' ? v.bind(target) : v;
    },
    set: () => true,
  });
}

function needsNeutralPoseSnapshot(r) {
  if (!r) return false;
  const sm = r.sm || {};
  const A = r.A || r;
  if ((r.edgeDockCtrl && r.edgeDockCtrl.blend > 0.01) || r.dockPreviewEdge || r.isDragging) return true;
  if (BLEND_FIELDS.some((f) => Math.abs(Number(A[f]) || 0) > 0.01)) return true;
  return !!(sm.asleep || sm.mode === 'sleepy' || sm.mode === 'sleep' || sm.dragging || sm.edgeDocked || sm.passwordShield
    || sm.mode === 'break_reminder' || sm.act || sm.tailAct);
}

// Runs `callback` with the pet posed neutrally when it is in a special state, and puts everything back.
function runWithNeutralSeatedPose(r, roots, callback) {
  if (!needsNeutralPoseSnapshot(r) || typeof r._animate !== 'function') return callback();
  const objects = [];
  r.scene.traverse((o) => objects.push([o, o.visible, o.position.clone(), o.quaternion.clone(), o.scale.clone()]));
  const A = r.A || r;
  const pose = [...POSE_FIELDS, ...CACHED_FIELDS].map((f) => [f, A[f]]);
  const sm = r.sm;
  const reduce = r.reduceMotion;
  try {
    r.sm = createNeutralSnapshotSmProxy(sm);
    for (const f of POSE_FIELDS) if (f in A) A[f] = 0;
    for (const f of CACHED_FIELDS) if (f in A) A[f] = NaN;
    r.reduceMotion = true;
    r._forceNextFrame = true;
    r._animate((r._lastAnimAt || 0) + 16, true);
    return callback();
  } finally {
    r.sm = sm;
    r.reduceMotion = reduce;
    for (const [f, v] of pose) A[f] = v;
    for (const [o, vis, p, q, s] of objects) {
      o.visible = vis;
      o.position.copy(p);
      o.quaternion.copy(q);
      o.scale.copy(s);
    }
    r.scene.updateMatrixWorld(true);
    r._forceNextFrame = true;
    void roots;
  }
}

function petRootsOf(r) {
  const roots = ROOT_NAMES.map((n) => r[n]).filter((g) => g && g.parent === r.scene);
  if (r.spiderLegRig && Array.isArray(r.spiderLegRig.groups)) roots.push(...r.spiderLegRig.groups);
  return roots;
}

const backFacesOnly = (m) => m && m.side === 1;

function captureThreePetPixelSprite(r, { renderSize = 144, maxW = 26, maxH = 28, yawRad = 0.56, pitchRad = 0.14 } = {}) {
  const T = r && (r.THREE || globalThis.THREE);
  const doc = globalThis.document;
  if (!r || !r.scene || !r.renderer || !doc || !T) return null;
  const roots = petRootsOf(r);
  if (!roots.length) return null;
  try {
    return runWithNeutralSeatedPose(r, roots, () => renderSprite(r, T, doc, roots, { renderSize, maxW, maxH, yawRad, pitchRad }));
  } catch {
    return null;
  }
}

function renderSprite(r, T, doc, roots, { renderSize, maxW, maxH, yawRad, pitchRad }) {
  const hidden = [];
  const hide = (o) => { if (o.visible) { o.visible = false; hidden.push(o); } };
  for (const child of r.scene.children) if (!child.isLight && !roots.includes(child)) hide(child);
  for (const root of roots) {
    root.traverse((o) => {
      if (!o.isMesh || !o.visible) return;
      const mats = Array.isArray(o.material) ? o.material : [o.material];
      if (mats.every(backFacesOnly)) hide(o);
    });
  }
  const gl = r.renderer;
  const prev = { target: gl.getRenderTarget(), clipping: gl.clippingPlanes, local: gl.localClippingEnabled, color: new T.Color(), alpha: gl.getClearAlpha() };
  gl.getClearColor(prev.color);
  const target = new T.WebGLRenderTarget(renderSize, renderSize, {
    minFilter: T.LinearFilter, magFilter: T.LinearFilter, format: T.RGBAFormat, type: T.UnsignedByteType, depthBuffer: true, stencilBuffer: false,
  });
  try {
    const box = new T.Box3();
    for (const root of roots) box.expandByObject(root);
    const c = box.getCenter(new T.Vector3());
    const s = box.getSize(new T.Vector3());
    const radius = Math.max(0.45, s.length() / 2);
    const d = (radius / Math.sin((15 * Math.PI) / 180)) * 0.96;
    const cam = new T.PerspectiveCamera(30, 1, 0.05, 50);
    cam.position.set(c.x - Math.sin(yawRad) * d * Math.cos(pitchRad), c.y + Math.sin(pitchRad) * d + 0.04 * s.y, c.z + Math.cos(yawRad) * d * Math.cos(pitchRad));
    cam.lookAt(c.x, c.y + 0.02 * s.y, c.z);
    gl.clippingPlanes = [];
    gl.localClippingEnabled = false;
    gl.setRenderTarget(target);
    gl.setClearColor(0x000000, 0);
    gl.clear(true, true, true);
    gl.render(r.scene, cam);
    const px = new Uint8Array(renderSize * renderSize * 4);
    gl.readRenderTargetPixels(target, 0, 0, renderSize, renderSize, px);
    const sprite = pixelizeRgbaBuffer(px, renderSize, renderSize, { maxW, maxH, flipY: true, outline: false });
    if (!sprite) return null;
    const canvas = doc.createElement('canvas');
    canvas.width = sprite.width;
    canvas.height = sprite.height;
    const ctx = canvas.getContext('2d');
    ctx.putImageData(new ImageData(sprite.rgba, sprite.width, sprite.height), 0, 0);
    return {
      dataUrl: canvas.toDataURL('image/png'), width: sprite.width, height: sprite.height,
      pawAnchorX: sprite.pawAnchorX, pawAnchorY: sprite.pawAnchorY, capturedAt: Date.now(),
    };
  } finally {
    target.dispose();
    for (const o of hidden) o.visible = true;
    gl.setRenderTarget(prev.target);
    gl.clippingPlanes = prev.clipping;
    gl.localClippingEnabled = prev.local;
    gl.setClearColor(prev.color, prev.alpha);
  }
}

export { pixelizeRgbaBuffer, captureThreePetPixelSprite, needsNeutralPoseSnapshot, runWithNeutralSeatedPose, createNeutralSnapshotSmProxy };
