// The desk pen tablet: a slab with a drawing area whose canvas shows the pen's fading strokes, shortcut keys and a pen.
import { pickHex, hexLuminance, mixHexColors } from './colorUtils.js?v=5';
import { clamp, clamp01, lerp, easeFactor, mixColorInto } from './deskMath.js?v=1';
import { createRoundedSlabGeometry } from './deskKeyboard3D.js?v=1';
import { createMeshKit } from './meshKit.js?v=1';

const TABLET_BASE_POS = Object.freeze({ x: 0, y: 0.06, z: 1.7 });
const TABLET_CANVAS_W = 320;
const TABLET_CANVAS_H = 224;
const STROKE_MAX_PTS = 64;
const STROKE_LIFE_MS = 1900;
const HANDOVER_S = 0.22;
const DEFAULT_TABLET_THEME = Object.freeze({
  body: '#1c1e22', rim: '#0e0e10', canvas: '#262930', keyColor: '#31353d', pen: '#2b2e35', penRim: '#dfd8cc',
  penGrip: '#444954', accent: '#f39c2b', style: 'matte',
});
const TABLET_STYLES = Object.freeze(['matte', 'screen', 'sketch']);
const AREA = Object.freeze({ w: 1.48, d: 0.84, x: -0.18 });
const SURFACE_Y = 0.068;
const STRIP_X = 0.835;
const KEY_DEPTHS = Object.freeze([-0.3, -0.175, 0.175, 0.3]);

function resolveAdaptivePenOutlineHex(penColor, fallback) {
  if (hexLuminance(pickHex(penColor, '#2b2e35')) >= 0.42) return '#141312';
  const fb = pickHex(fallback, null);
  if (fb && hexLuminance(fb) >= 0.62) return fb;
  return '#dfd8cc';
}

// Draws the drawing area: background of the style, then the fading strokes.
function drawTabletCanvas(ctx, theme, points, now) {
  const W = TABLET_CANVAS_W;
  const H = TABLET_CANVAS_H;
  const style = theme.style;
  ctx.globalAlpha = 1;
  ctx.fillStyle = theme.canvas;
  ctx.fillRect(0, 0, W, H);
  const lum = hexLuminance(theme.canvas);
  if (style === 'sketch') {
    const dark = lum < 0.45;
    ctx.strokeStyle = dark ? 'rgba(255, 248, 232, 0.18)' : 'rgba(72, 56, 42, 0.16)';
    ctx.lineWidth = 1;
    for (let y = 28; y < H; y += 22) {
      ctx.beginPath();
      ctx.moveTo(26, y);
      ctx.lineTo(W - 12, y);
      ctx.stroke();
    }
    ctx.fillStyle = dark ? 'rgba(255, 248, 232, 0.22)' : 'rgba(72, 56, 42, 0.20)';
    for (let y = 28; y < H; y += 22) {
      for (let x = 32; x < W - 8; x += 22) {
        ctx.beginPath();
        ctx.arc(x, y, 1.35, 0, Math.PI * 2);
        ctx.fill();
      }
    }
    ctx.fillStyle = dark ? 'rgba(255,255,255,0.28)' : 'rgba(42, 34, 28, 0.26)';
    for (let y = 22; y < H; y += 24) {
      ctx.beginPath();
      ctx.arc(12, y, 3.6, 0, Math.PI * 2);
      ctx.fill();
    }
    ctx.globalAlpha = 0.28;
    ctx.strokeStyle = theme.accent;
    ctx.lineWidth = 1.6;
    ctx.beginPath();
    ctx.moveTo(23, 0);
    ctx.lineTo(23, H);
    ctx.stroke();
    ctx.globalAlpha = 1;
  } else if (style === 'screen') {
    const sheen = ctx.createLinearGradient(0, 0, 0, H);
    sheen.addColorStop(0, 'rgba(255,255,255,0.08)');
    sheen.addColorStop(1, 'rgba(0,0,0,0.06)');
    ctx.fillStyle = sheen;
    ctx.fillRect(0, 0, W, H);
    ctx.globalAlpha = 0.62;
    ctx.strokeStyle = theme.accent;
    ctx.lineWidth = 4;
    ctx.strokeRect(4, 4, W - 8, H - 8);
    ctx.globalAlpha = 0.18;
    ctx.fillStyle = theme.accent;
    ctx.fillRect(6, 6, W - 12, 22);
    ctx.globalAlpha = 0.14;
    ctx.fillRect(W - 26, 30, 20, H - 38);
    ctx.globalAlpha = 1;
    [theme.accent, '#ff8bb3', '#54f09d', '#ffbe4d'].forEach((c, i) => {
      ctx.fillStyle = c;
      ctx.beginPath();
      ctx.arc(22 + 15 * i, 19, 4, 0, Math.PI * 2);
      ctx.fill();
    });
  } else {
    ctx.strokeStyle = lum > 0.55 ? 'rgba(20, 19, 18, 0.22)' : 'rgba(255, 255, 255, 0.26)';
    ctx.lineWidth = 2.4;
    for (const [cx, cy, sx, sy] of [[14, 14, 1, 1], [W - 14, 14, -1, 1], [14, H - 14, 1, -1], [W - 14, H - 14, -1, -1]]) {
      ctx.beginPath();
      ctx.moveTo(cx, cy + 18 * sy);
      ctx.lineTo(cx, cy);
      ctx.lineTo(cx + 18 * sx, cy);
      ctx.stroke();
    }
    ctx.globalAlpha = 0.35;
    ctx.lineWidth = 1.5;
    ctx.beginPath();
    ctx.moveTo(W / 2 - 7, H / 2);
    ctx.lineTo(W / 2 + 7, H / 2);
    ctx.moveTo(W / 2, H / 2 - 7);
    ctx.lineTo(W / 2, H / 2 + 7);
    ctx.stroke();
    ctx.globalAlpha = 1;
  }
  const baseWidth = style === 'sketch' ? 3.2 : style === 'screen' ? 5.2 : 4.6;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  for (let i = 1; i < points.length; i += 1) {
    const a = points[i - 1];
    const b = points[i];
    if (b.breakBefore) continue;
    const age = (now - b.t) / STROKE_LIFE_MS;
    const f = clamp01(1 - age * age);
    if (f <= 0.01) continue;
    const width = baseWidth * (0.65 + 0.75 * ((typeof b.p === 'number' && b.p - b.p === 0) ? b.p : 0.72));
    const seg = () => {
      ctx.beginPath();
      ctx.moveTo(a.x, a.y);
      ctx.lineTo(b.x, b.y);
      ctx.stroke();
    };
    if (style === 'screen') {
      ctx.globalAlpha = 0.38 * f;
      ctx.strokeStyle = theme.accent || '#59b4ff';
      ctx.lineWidth = width * 2.4;
      seg();
    }
    ctx.globalAlpha = (style === 'sketch' ? 0.84 : 0.96) * f;
    ctx.strokeStyle = theme.accent || '#f39c2b';
    ctx.lineWidth = width;
    seg();
  }
  ctx.globalAlpha = 1;
}

// Adds a stroke point: a new stroke always, else only 2 px or more from the last point; keeps the newest 64.
function pushTabletStrokePoint(points, x, y, t, p, breakBefore) {
  const last = points[points.length - 1];
  if (!breakBefore && last && Math.hypot(x - last.x, y - last.y) < 2) return false;
  points.push({ x, y, t, p, breakBefore: Boolean(breakBefore) });
  while (points.length > STROKE_MAX_PTS) points.shift();
  return true;
}

function createDeskTablet3D(THREE, { showPen = true, canvasFactory = null } = {}) {
  const kit = createMeshKit(THREE);
  const { geo, mat, mesh, anchor, anchors } = kit;
  const group = new THREE.Group();
  group.name = 'deskTablet';
  const tilt = new THREE.Group();
  tilt.rotation.x = 0.125;
  group.add(tilt);
  const m = {
    body: mat('#1c1e22'), rim: mat('#0e0e10', { side: THREE.BackSide }), strip: mat('#2a2c31'), area: mat('#262930'),
    glow: mat('#f39c2b', { transparent: true, opacity: 0.7 }), accent: mat('#f39c2b'), light: mat('#f39c2b'),
    ring: mat('#f39c2b', { transparent: true, opacity: 0.1, depthWrite: false }),
    dot: mat('#f39c2b', { transparent: true, opacity: 0.28, depthWrite: false }),
    shadow: mat('#231b16', { transparent: true, opacity: 0.14, depthWrite: false }),
    pen: mat('#2b2e35'), penGrip: mat('#444954'), penTip: mat('#f39c2b'), clip: mat('#dfd8cc'),
    penOutline: mat('#dfd8cc', { side: THREE.BackSide }),
  };
  const slab = geo(createRoundedSlabGeometry(THREE, 2.04, 1.04, 0.11, SURFACE_Y, 6));
  mesh(slab, m.body, tilt);
  const rim = mesh(slab, m.rim, tilt, 0, -0.006, 0);
  rim.scale.set(1.025, 1.2, 1.05);
  mesh(geo(new THREE.BoxGeometry(0.16, 0.03, 0.08)), m.body, tilt, -0.5, 0.02, -0.56);
  const areaGeo = geo(new THREE.PlaneGeometry(AREA.w, AREA.d));
  areaGeo.rotateX(-Math.PI / 2);
  mesh(areaGeo, m.area, tilt, AREA.x, SURFACE_Y + 0.002, 0);
  const glowGeo = geo(new THREE.PlaneGeometry(AREA.w + 0.056, AREA.d + 0.056));
  glowGeo.rotateX(-Math.PI / 2);
  const glowFrame = mesh(glowGeo, m.glow, tilt, AREA.x, SURFACE_Y + 0.001, 0);
  glowFrame.visible = false;
  mesh(geo(new THREE.BoxGeometry(0.2, 0.008, 0.92)), m.strip, tilt, STRIP_X, SURFACE_Y, 0);
  const keyGeo = geo(new THREE.BoxGeometry(0.12, 0.022, 0.1));
  const keyTopGeo = geo(new THREE.BoxGeometry(0.104, 0.006, 0.084));
  const keys = KEY_DEPTHS.map((z, i) => {
    const km = mat('#31353d');
    const tm = mat('#3d424b');
    const k = mesh(keyGeo, km, tilt, STRIP_X, SURFACE_Y + 0.011, z);
    mesh(keyTopGeo, tm, k, 0, 0.013, 0);
    anchor(`key${i}`, tilt, STRIP_X, SURFACE_Y + 0.1, z);
    return { mesh: k, mat: km, topMat: tm, press: 0, baseY: k.position.y };
  });
  const dialMat = mat('#31353d');
  const dial = mesh(geo(new THREE.CylinderGeometry(0.062, 0.066, 0.026, 20)), dialMat, tilt, STRIP_X, SURFACE_Y + 0.013, 0);
  const dialRing = mesh(geo(new THREE.TorusGeometry(0.07, 0.008, 6, 24)), m.accent, tilt, STRIP_X, SURFACE_Y + 0.014, 0);
  dialRing.rotation.x = Math.PI / 2;
  mesh(geo(new THREE.BoxGeometry(0.02, 0.012, 0.02)), m.accent, dial, 0.04, 0.016, 0);
  anchor('key4', tilt, STRIP_X, SURFACE_Y + 0.105, 0);
  anchor('shortcut', tilt, STRIP_X, SURFACE_Y + 0.1, 0.24);
  const dialState = { press: 0, spin: 0 };
  const light = mesh(geo(new THREE.BoxGeometry(0.06, 0.01, 0.02)), m.light, tilt, STRIP_X, SURFACE_Y + 0.004, -0.41);
  const ringGeo = geo(new THREE.RingGeometry(0.034, 0.074, 28));
  ringGeo.rotateX(-Math.PI / 2);
  const hoverRing = mesh(ringGeo, m.ring, tilt, 0, SURFACE_Y + 0.004, 0);
  const dotGeo = geo(new THREE.CircleGeometry(0.028, 18));
  dotGeo.rotateX(-Math.PI / 2);
  const contactDot = mesh(dotGeo, m.dot, tilt, 0, SURFACE_Y + 0.005, 0);
  for (const o of [hoverRing, contactDot, glowFrame]) o.userData.excludeFromPetOutline = true;

  // The pen: a tilted barrel standing on its tip at the marker.
  const penPivot = new THREE.Group();
  penPivot.name = 'deskTabletPen';
  tilt.add(penPivot);
  const penBody = new THREE.Group();
  penBody.position.y = -0.024;
  penPivot.add(penBody);
  const penOutlineMeshes = [];
  const penPart = (g, material, y, outline = 0.006) => {
    const part = mesh(g, material, penBody, 0, y, 0);
    const o = mesh(g, m.penOutline, penBody, 0, y, 0);
    o.scale.set(1 + outline / 0.02, 1.04, 1 + outline / 0.02);
    penOutlineMeshes.push(o);
    return part;
  };
  penPart(geo(new THREE.ConeGeometry(0.014, 0.05, 10).rotateX(Math.PI)), m.penTip, 0.025);
  penPart(geo(new THREE.CylinderGeometry(0.02, 0.014, 0.06, 12)), m.penGrip, 0.08);
  penPart(geo(new THREE.CylinderGeometry(0.022, 0.02, 0.2, 12)), m.pen, 0.21);
  penPart(geo(new THREE.CylinderGeometry(0.02, 0.022, 0.08, 12)), m.pen, 0.35);
  penPart(geo(new THREE.SphereGeometry(0.02, 10, 6)), m.clip, 0.395);
  const bandGeo = geo(new THREE.CylinderGeometry(0.0235, 0.0235, 0.012, 12));
  mesh(bandGeo, m.accent, penBody, 0, 0.115, 0);
  mesh(bandGeo, m.accent, penBody, 0, 0.305, 0);
  mesh(geo(new THREE.BoxGeometry(0.012, 0.03, 0.01)), m.clip, penBody, 0, 0.15, -0.022);
  mesh(geo(new THREE.BoxGeometry(0.008, 0.12, 0.012)), m.clip, penBody, 0, 0.3, 0.024);
  const gripAnchor = anchor('penGrip', penPivot, 0, 0.165, 0);
  const tipAnchor = anchor('penTip', penPivot, 0, 0.052, 0);
  penPivot.visible = showPen;

  const shadowGeo = geo(new THREE.CircleGeometry(0.68, 32));
  shadowGeo.rotateX(-Math.PI / 2);
  const shadowMesh = mesh(shadowGeo, m.shadow, group, 0, 0.003, 0);
  shadowMesh.userData.excludeFromPetOutline = true;
  group.position.set(TABLET_BASE_POS.x, TABLET_BASE_POS.y, TABLET_BASE_POS.z);
  group.visible = false;

  const theme = { ...DEFAULT_TABLET_THEME };
  const C = {
    key: new THREE.Color(), keyTop: new THREE.Color(), accent: new THREE.Color(), tip: new THREE.Color(),
    white: new THREE.Color('#ffffff'),
  };
  let penOutlineHex = '#dfd8cc';
  let canvas = null;
  let ctx = null;
  let texture = null;
  const points = [];
  const pen = { x: 0, z: 0, vx: 0, vz: 0, down: 0, wasDown: false };
  let deskDir = 1;
  let started = false;
  let handoverLeft = 0;
  let shortcutHoldLeft = 0;
  let dirty = true;
  let lastDrawAt = -Infinity;

  function applyTabletTheme(next, fallbackPenOutline) {
    Object.assign(theme, DEFAULT_TABLET_THEME);
    for (const k of Object.keys(DEFAULT_TABLET_THEME)) {
      if (k === 'style') continue;
      theme[k] = pickHex(next?.[k], DEFAULT_TABLET_THEME[k]);
    }
    theme.style = TABLET_STYLES.includes(next?.style) ? next.style : 'matte';
    penOutlineHex = resolveAdaptivePenOutlineHex(theme.pen, fallbackPenOutline);
    m.body.color.set(theme.body);
    m.strip.color.set(mixHexColors(theme.body, hexLuminance(theme.body) > 0.5 ? '#141312' : '#ffffff', 0.08));
    m.rim.color.set(theme.rim);
    C.key.set(theme.keyColor);
    C.keyTop.set(mixHexColors(theme.keyColor, hexLuminance(theme.keyColor) > 0.65 ? '#141312' : '#ffffff', hexLuminance(theme.keyColor) > 0.65 ? 0.1 : 0.16));
    for (const k of keys) {
      k.mat.color.copy(C.key);
      k.topMat.color.copy(C.keyTop);
    }
    dialMat.color.copy(C.key);
    C.accent.set(theme.accent);
    for (const mm of [m.accent, m.light, m.ring, m.dot, m.glow, m.penTip]) mm.color.copy(C.accent);
    C.tip.copy(C.accent);
    glowFrame.visible = theme.style === 'screen';
    if (!texture) m.area.color.set(theme.canvas);
    m.pen.color.set(theme.pen);
    m.penGrip.color.set(theme.penGrip);
    m.penOutline.color.set(penOutlineHex);
    m.clip.color.set(hexLuminance(theme.pen) > 0.55 ? '#59534c' : '#dfd8cc');
    dirty = true;
    redraw(lastDrawAt > -Infinity ? lastDrawAt : 0, true);
  }

  function ensureCanvas() {
    if (texture) return true;
    const make = canvasFactory || (typeof document !== 'undefined' ? () => document.createElement('canvas') : null);
    if (!make) return false;
    canvas = make();
    canvas.width = TABLET_CANVAS_W;
    canvas.height = TABLET_CANVAS_H;
    ctx = canvas.getContext('2d');
    if (!ctx) return false;
    texture = new THREE.CanvasTexture(canvas);
    m.area.map = texture;
    m.area.color.set('#ffffff');
    m.area.needsUpdate = true;
    return true;
  }

  function redraw(now, force = false) {
    if (!ctx || (!force && (!dirty || now - lastDrawAt < 32))) return;
    drawTabletCanvas(ctx, theme, points, now);
    texture.needsUpdate = true;
    lastDrawAt = now;
    dirty = false;
  }

  const drawSide = () => (deskDir === 1 ? 'L' : 'R');
  const shortcutSide = () => (deskDir === 1 ? 'R' : 'L');
  const sinceShortcut = (s, now) => (Number.isFinite(s?.expressKeyAt) ? now - s.expressKeyAt : Infinity);
  const shortcutActive = (s, now) => Boolean(s && (s.expressKeyHeld || sinceShortcut(s, now) < 220));

  // The frame's entry: while the tablet is hidden and the desk side unchanged (most frames) it only hides the
  // group. Kept small so that it is optimised early; the rest is `updateShown`, given the caller's own
  // arguments (nothing new to box).
  function update(state, dt, now, visibility, opts) {
    const motion = opts ? opts.motion : null;
    // Falls back to `visibility` itself: merged with `undefined`, a number read here would be boxed.
    const mv = motion ? motion.vis : visibility;
    const vis = typeof mv === 'number' && mv - mv === 0 ? mv : visibility;
    const dir = opts && opts.deskDir === -1 ? -1 : 1;
    if (typeof vis === 'number' && vis > 0.015) return updateShown(state, dt, now, visibility, opts);
    if (started && dir !== deskDir) return updateShown(state, dt, now, visibility, opts);
    started = true;
    group.visible = false;
    handoverLeft = 0;
    shortcutHoldLeft = 0;
    return undefined;
  }

  function updateShown(state, dt, now, visibility, { motion = null, deskDir: dir = 1, reduceMotion = false, position = null, scale = 1 } = {}) {
    const s = state || {};
    const dRaw = (typeof dt === 'number' && dt - dt === 0) ? dt : 0.016;
    const d = dRaw < 0.001 ? 0.001 : dRaw > 0.05 ? 0.05 : dRaw;
    const vis = motion && (typeof motion.vis === 'number' && motion.vis - motion.vis === 0) ? motion.vis
      : ((typeof visibility === 'number' && visibility - visibility === 0) ? visibility : 0);
    const v = vis < 0 ? 0 : vis > 1 ? 1 : vis;
    const nextDir = dir === -1 ? -1 : 1;
    if (started && nextDir !== deskDir) {
      deskDir = nextDir;
      pen.x = clamp((typeof s.nx === 'number' && s.nx - s.nx === 0) ? s.nx : 0, -1, 1) * deskDir;
      pen.z = clamp((typeof s.ny === 'number' && s.ny - s.ny === 0) ? s.ny : 0, -1, 1);
      pen.vx = 0;
      pen.vz = 0;
      points.length = 0;
      dirty = true;
      handoverLeft = reduceMotion || v <= 0.15 ? 0 : HANDOVER_S;
    }
    deskDir = nextDir;
    started = true;
    if (v <= 0.015) {
      group.visible = false;
      handoverLeft = 0;
      shortcutHoldLeft = 0;
      return;
    }
    group.visible = true;
    handoverLeft = Math.max(0, handoverLeft - d);
    ensureCanvas();
    const pos = position || TABLET_BASE_POS;
    group.position.set(pos.x, pos.y + (motion ? motion.offsetY : (1 - v) * -0.26), pos.z + (motion ? motion.offsetZ : 0));
    tilt.rotation.x = 0.125 + (motion ? motion.pitchOffset : 0);
    const sc = (typeof scale === 'number' && scale - scale === 0) ? scale : 1;
    const base = lerp(0.72, 1, v);
    group.scale.set((motion ? motion.scaleX : base) * sc * deskDir, (motion ? motion.scaleY : base) * sc, (motion ? motion.scaleZ : base) * sc);
    m.shadow.opacity = 0.14 * (motion ? motion.shadowOpacity : v);
    shadowMesh.scale.set(1.68 / 1.36, 1, 0.96 / 1.36);
    // Pen.
    const tx = clamp((typeof s.nx === 'number' && s.nx - s.nx === 0) ? s.nx : 0, -1, 1) * deskDir;
    const tz = clamp((typeof s.ny === 'number' && s.ny - s.ny === 0) ? s.ny : 0, -1, 1);
    const px0 = pen.x;
    const pz0 = pen.z;
    pen.x += (tx - pen.x) * easeFactor(22, d);
    pen.z += (tz - pen.z) * easeFactor(22, d);
    pen.vx += ((pen.x - px0) / d - pen.vx) * easeFactor(14, d);
    pen.vz += ((pen.z - pz0) / d - pen.vz) * easeFactor(14, d);
    const isDown = Boolean(s.penDown);
    pen.down += ((isDown ? 1 : 0) - pen.down) * easeFactor(28, d);
    const pressure = clamp((typeof s.pressure === 'number' && s.pressure - s.pressure === 0) && s.pressure > 0 ? s.pressure : 0.75, 0.2, 1);
    const mx = AREA.x + 0.36 * AREA.w * pen.x;
    const mz = 0.36 * AREA.d * pen.z;
    const pd = pen.down;
    hoverRing.position.set(mx, SURFACE_Y + 0.004, mz);
    contactDot.position.set(mx, SURFACE_Y + 0.005, mz);
    const pulse = reduceMotion ? 1 : 0.92 + 0.16 * Math.sin(0.015 * now);
    hoverRing.scale.setScalar(lerp(0.62, 1.24 * pulse, pd));
    m.ring.opacity = lerp(0.1, 0.58, pd);
    contactDot.scale.setScalar(lerp(0.82, 1.18, pd));
    m.dot.opacity = lerp(0.28, 0.88, pd);
    const lift = 0.024 + (1 - pd) * 0.074;
    penPivot.position.set(mx, SURFACE_Y + lift, mz);
    gripAnchor.position.y = lerp(0.165, 0.095, pd) - lift;
    tipAnchor.position.y = lerp(0.052, 0.016, pd) - lift;
    if (reduceMotion) penPivot.rotation.set(0, 0, 0);
    else {
      penPivot.rotation.set(0.18 + clamp(0.055 * pen.vz, -0.22, 0.22) + 0.055 * pd, 0,
        0.44 + clamp(-0.055 * pen.vx, -0.22, 0.22));
    }
    mixColorInto(m.penTip.color, C.tip, C.white, isDown ? 0.38 : 0);
    // Shortcut keys and dial.
    const active = shortcutActive(s, now);
    if (active) shortcutHoldLeft = 0.45;
    else shortcutHoldLeft = Math.max(0, shortcutHoldLeft - d);
    const idx = Number.isInteger(s.expressKeyIdx) ? s.expressKeyIdx : -1;
    for (let i = 0; i < keys.length; i += 1) {
      const k = keys[i];
      k.press += ((active && idx === i ? 1 : 0) - k.press) * easeFactor(28, d);
      k.mesh.position.y = k.baseY - 0.012 * k.press;
      mixColorInto(k.topMat.color, C.keyTop, C.accent, 0.78 * k.press);
    }
    dialState.press += ((active && idx === 4 ? 1 : 0) - dialState.press) * easeFactor(24, d);
    dial.scale.setScalar(1 + 0.1 * dialState.press);
    if (!reduceMotion) dialState.spin += 5.2 * dialState.press * d;
    dial.rotation.y = dialState.spin;
    light.scale.x = isDown || active ? 1.28 : 1;
    // Strokes.
    if (isDown) {
      const cx = (0.36 * pen.x + 0.5) * TABLET_CANVAS_W;
      const cy = (0.36 * pen.z + 0.5) * TABLET_CANVAS_H;
      if (pushTabletStrokePoint(points, cx, cy, now, pressure, !pen.wasDown)) dirty = true;
    }
    pen.wasDown = isDown;
    while (points.length && now - points[0].t > STROKE_LIFE_MS) {
      points.shift();
      dirty = true;
    }
    if (points.length) dirty = true;
    redraw(now);
  }

  const worldOf = (obj, out) => {
    group.updateMatrixWorld(true);
    return obj.getWorldPosition(out);
  };
  function getShortcutPawTargetWorld(state, now, out = new THREE.Vector3()) {
    const s = state || {};
    const since = sinceShortcut(s, now);
    const idx = Number.isInteger(s.expressKeyIdx) ? clamp(s.expressKeyIdx, 0, 4) : 0;
    const target = s.expressKeyHeld || since < 240 ? anchors[`key${idx}`] : anchors.shortcut;
    worldOf(target, out);
    if (s.expressKeyHeld) out.y -= 0.042;
    else if (since < 240) out.y -= Math.sin(clamp01(since / 240) * Math.PI) * 0.048;
    return out;
  }
  const controller = {
    group, shadowMesh, showPen, penPivot, penOutlineMeshes, anchors,
    getPenOutlineColor: () => penOutlineHex,
    applyTabletTheme, update,
    getPawTargetWorld: (out = new THREE.Vector3()) => worldOf(gripAnchor, out),
    getSpiderTipWorld: (out = new THREE.Vector3()) => worldOf(tipAnchor, out),
    getShortcutPawTargetWorld,
    resolvePawGoalWorld(side, state, now, out = new THREE.Vector3()) {
      if (side === drawSide()) worldOf(gripAnchor, out);
      else getShortcutPawTargetWorld(state, now, out);
      if (handoverLeft > 0) {
        const r = Math.sin((1 - handoverLeft / HANDOVER_S) * Math.PI);
        out.y += 0.24 * r;
        out.z -= 0.12 * r;
      }
      return out;
    },
    getDeskDir: () => deskDir,
    getDrawSide: drawSide,
    getShortcutSide: shortcutSide,
    getHandednessRetract: () => (handoverLeft > 0 ? Math.sin((1 - handoverLeft / HANDOVER_S) * Math.PI) : 0),
    isShortcutPawActive: (state, now) => Boolean(state && (state.expressKeyHeld || sinceShortcut(state, now) < 260)),
    shouldControlPaw(side, state, now) {
      if (side === drawSide() || handoverLeft > 0) return true;
      return side === shortcutSide() && controller.isShortcutPawActive(state, now);
    },
    hasActiveStrokes: () => points.length > 0,
    isAnimating: () => points.length > 0 || handoverLeft > 0 || shortcutHoldLeft > 0,
    getStrokePoints: () => points,
    getCanvas: () => canvas,
    getExcludeGroup: () => group,
    dispose() {
      group.parent?.remove(group);
      kit.dispose();
      texture?.dispose();
      texture = null;
      ctx = null;
      canvas = null;
    },
  };
  applyTabletTheme(DEFAULT_TABLET_THEME, null);
  return controller;
}

export {
  TABLET_BASE_POS, TABLET_CANVAS_W, TABLET_CANVAS_H, DEFAULT_TABLET_THEME, resolveAdaptivePenOutlineHex,
  drawTabletCanvas, pushTabletStrokePoint, createDeskTablet3D,
};
