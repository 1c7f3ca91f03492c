// Keyboard looks: three plain styles, four decorated themes with lights and ripples, or a custom keyboard.
import { pickHex, mixHexColors } from './colorUtils.js?v=5';
import { clamp01, fract, mixColorInto } from './deskMath.js?v=1';
import {
  baseHalfSize, makeBaseShell, basicMat, cycleColorInto, createRipplePool, stopRipples, emitRipplesForKeys, ageRipples,
  rippleWaveAt, colorList, emitRipple, bakeStaticParts, createInstancedParts,
} from './keyboardDecorKit.js?v=1';

const KEYBOARD_THEMES = Object.freeze(['kb_default', 'kb_xmas_holiday', 'kb_shiny_prismatic', 'kb_rhythm_vinyl', 'kb_restaurant_izakaya']);
const KEYBOARD_STYLES = Object.freeze(['classic', 'pudding', 'jelly']);
const THEME_BOARD = Object.freeze({
  kb_xmas_holiday: '#194c34', kb_shiny_prismatic: '#f4ebff', kb_rhythm_vinyl: '#1e1824', kb_restaurant_izakaya: '#442515',
});
const DECOR_NAMES = Object.freeze({
  kb_xmas_holiday: 'xmasKeyboardDecor', kb_shiny_prismatic: 'prismaticKeyboardDecor', kb_rhythm_vinyl: 'rhythmKeyboardDecor',
  kb_restaurant_izakaya: 'restaurantKeyboardDecor',
});
const PASTEL = ['#8ef5ff', '#ffa6e6', '#ffe985', '#c8a6ff', '#92ffd8'];
const VIVID = ['#3de6ff', '#ff64d4', '#ffd84a', '#a86bff', '#4dffbe'];
const BULBS = ['#ffe07a', '#ff525c', '#63eb9e', '#94f2ff'];
const LANES = ['#ff6b6b', '#f5a623', '#38c996', '#4da6ff'];
const RIPPLE = Object.freeze({
  prismatic: Object.freeze({ slots: 6, life: 0.88, speed: 2.75, band: 0.28, gain: 0.55 }),
  izakaya: Object.freeze({ slots: 5, life: 0.72, speed: 2.35, band: 0.3, gain: 0.45 }),
});
const MOD_CODES_HOLIDAY_GREEN = new Set(['ControlLeft', 'ControlRight', 'Tab', 'ShiftLeft']);
const MOD_CODES_HOLIDAY_RED = new Set(['AltLeft', 'AltRight', 'CapsLock', 'ShiftRight', 'Backspace']);
const IZAKAYA_DARK = new Set(['Tab', 'ShiftLeft', 'ShiftRight', 'Backspace', 'MetaLeft', 'MetaRight']);
const WASD_ARROWS = new Set(['KeyW', 'KeyA', 'KeyS', 'KeyD', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight']);

// The custom keyboard model (with the standee), loaded on first need: most desks never wear one.
let customKit = null;
let customKitLoad = null;
function loadCustomKeyboard3D() {
  customKitLoad ||= import('./customKeyboard3D.js?v=1').then((m) => {
    customKit = m;
    return m;
  }, (err) => {
    customKitLoad = null;
    throw err;
  });
  return customKitLoad;
}
const customKeyboardModelLoaded = () => customKit !== null;

const NO_KEYS = Object.freeze([]);

function normalizeKeyboardTheme(id) {
  return KEYBOARD_THEMES.includes(id) ? id : 'kb_default';
}

function normalizeKeyboardStyleId(id) {
  return KEYBOARD_STYLES.includes(id) ? id : 'classic';
}

// The theme rule colour of a key (hex text), or null under "kb_default".
function resolveThemeKeyHex(themeId, key) {
  const { code, role } = key;
  const rowIndex = Number.isFinite(key.row) ? key.row : 2;
  const nx = Number.isFinite(key.nx) ? key.nx : 0.5;
  if (themeId === 'kb_xmas_holiday') {
    if (['Escape', 'Backquote', 'Enter', 'NumpadEnter'].includes(code)) return '#f5c24c';
    if (code === 'Space') return '#d6363e';
    if (code === 'MetaLeft' || code === 'MetaRight') return '#f0be4d';
    if (MOD_CODES_HOLIDAY_GREEN.has(code)) return '#237348';
    if (MOD_CODES_HOLIDAY_RED.has(code)) return '#cc343c';
    if (role === 'mod') return rowIndex % 2 === 0 ? '#237348' : '#cc343c';
    return (Math.round(14 * nx) + rowIndex) % 5 === 0 ? '#e5f4ea' : '#fffbf4';
  }
  if (themeId === 'kb_restaurant_izakaya') {
    if (code === 'Escape' || code === 'Backquote') return '#d93b26';
    if (code === 'Enter' || code === 'NumpadEnter') return '#f09c24';
    if (code === 'Space') return '#b53224';
    if (WASD_ARROWS.has(code)) return '#dfa042';
    if (IZAKAYA_DARK.has(code)) return '#9e2f24';
    if (role === 'mod' || /^(Control|Alt)/.test(code) || code === 'CapsLock') return '#613922';
    if (role === 'accent') return '#d93b26';
    if (rowIndex === 4) return '#efe0c0';
    return '#f7ebd2';
  }
  if (themeId === 'kb_rhythm_vinyl') {
    if (role === 'accent') return '#f5a623';
    if (role === 'mod') return nx < 0.25 ? '#ff6b6b' : nx < 0.5 ? '#f5a623' : nx < 0.75 ? '#38c996' : '#4da6ff';
    return '#2e2736';
  }
  return null;
}

function styleCapHexes(style, desk) {
  const plain = pickHex(desk.keyPlain, '#fffdf9');
  const mod = pickHex(desk.keyMod, '#f1ece0');
  const accent = pickHex(desk.keyAccent, '#f39c2b');
  if (style === 'pudding') {
    return { plain: mixHexColors(plain, '#ffffff', 0.06), mod: mixHexColors(mod, accent, 0.26), accent };
  }
  if (style === 'jelly') {
    return { plain: mixHexColors(plain, '#ffffff', 0.18), mod: mixHexColors(mod, accent, 0.16), accent: mixHexColors(accent, '#ffffff', 0.14) };
  }
  return { plain, mod, accent };
}

const stateOf = (base) => {
  base.userData.kbStyle ||= { decor: {}, liner: null, plate: null, ripples: {}, surge: 0, rippleSurge: 0 };
  return base.userData.kbStyle;
};

function part(THREE, parent, geometry, material, x, y, z, name) {
  const m = new THREE.Mesh(geometry, material);
  m.position.set(x, y, z);
  if (name) m.name = name;
  parent.add(m);
  return m;
}

// Its static parts are baked into a mesh per group (the board's, the tree's, the holly's); the bulbs, their halos
// and the snowflakes are instanced, one draw each: the decoration costs six draws, not sixty.
function buildHoliday(THREE, base, hw, hd) {
  const g = new THREE.Group();
  const top = base.userData.kbBaseTop ?? 0.1;
  g.add(makeBaseShell(THREE, base, basicMat(THREE, '#fffbf4', 0.94), [1.018, 0.24, 1.028], 0.082));
  const rim = makeBaseShell(THREE, base, basicMat(THREE, '#c42e36'), [1.024, 0.28, 1.034], 0.07);
  g.add(rim);
  const boardParts = [rim];
  const snowMat = basicMat(THREE, '#fffbf4');
  const drift = new THREE.SphereGeometry(1, 12, 8);
  [[-0.7, 1], [-0.1, 1], [0.55, 1], [-1, 0.3], [-1, -0.2], [-1, -0.7]].forEach(([fx, fz], i) => {
    const onFront = fz === 1;
    const d = part(THREE, g, drift, snowMat, onFront ? fx * hw : -hw - 0.01, top + 0.012, onFront ? hd + 0.005 : fz * hd);
    d.scale.set(onFront ? 0.16 + 0.03 * (i % 2) : 0.05, 0.035, onFront ? 0.05 : 0.14);
    boardParts.push(d);
  });
  const tree = new THREE.Group();
  tree.name = 'xmasMiniTree';
  tree.position.set(-hw + 0.1, top, hd - 0.08);
  g.add(tree);
  const treeParts = [part(THREE, tree, new THREE.CylinderGeometry(0.014, 0.016, 0.05, 8), basicMat(THREE, '#7a4a2a'), 0, 0.025, 0)];
  const fir = basicMat(THREE, '#2f8f55');
  [[0.085, 0.09, 0.08], [0.066, 0.075, 0.135], [0.045, 0.06, 0.182]].forEach(([r, h, y]) => {
    treeParts.push(part(THREE, tree, new THREE.ConeGeometry(r, h, 10), fir, 0, y, 0));
  });
  const starShape = new THREE.Shape();
  for (let i = 0; i < 10; i += 1) {
    const a = (i / 10) * Math.PI * 2 + Math.PI / 2;
    const r = i % 2 ? 0.011 : 0.026;
    if (i) starShape.lineTo(Math.cos(a) * r, Math.sin(a) * r);
    else starShape.moveTo(Math.cos(a) * r, Math.sin(a) * r);
  }
  const star = part(THREE, tree, new THREE.ExtrudeGeometry(starShape, { depth: 0.008, bevelEnabled: false }), basicMat(THREE, '#ffd24c'), 0, 0.228, 0);
  star.name = 'xmasTreeStar';
  const bauble = new THREE.SphereGeometry(0.011, 8, 6);
  [['#ff525c', 0.05, 0.07, 0.04], ['#ffe07a', -0.05, 0.08, 0.035], ['#94f2ff', 0.03, 0.13, 0.04], ['#ff525c', -0.028, 0.16, 0.03]]
    .forEach(([c, x, y, z]) => treeParts.push(part(THREE, tree, bauble, basicMat(THREE, c), x, y, z)));
  const holly = new THREE.Group();
  holly.name = 'xmasHollyCandy';
  holly.position.set(hw - 0.12, top, hd - 0.08);
  g.add(holly);
  const hollyParts = [];
  const leaf = new THREE.SphereGeometry(1, 10, 6);
  const leafMat = basicMat(THREE, '#237348');
  [-0.5, 0.5].forEach((s) => {
    const l = part(THREE, holly, leaf, leafMat, s * 0.04, 0.012, 0);
    l.scale.set(0.045, 0.008, 0.02);
    l.rotation.y = s * 0.5;
    hollyParts.push(l);
  });
  const berry = new THREE.SphereGeometry(0.012, 8, 6);
  [[-0.01, 0], [0.012, 0.008], [0.002, -0.012]].forEach(([x, z]) => hollyParts.push(part(THREE, holly, berry, basicMat(THREE, '#d6363e'), x, 0.024, z)));
  const caneCurve = new THREE.CatmullRomCurve3([
    new THREE.Vector3(0.06, 0, 0), new THREE.Vector3(0.06, 0.1, 0), new THREE.Vector3(0.075, 0.135, 0),
    new THREE.Vector3(0.095, 0.138, 0), new THREE.Vector3(0.108, 0.118, 0),
  ]);
  const stripes = 8;
  for (let i = 0; i < stripes; i += 1) {
    const sub = new THREE.CatmullRomCurve3(caneCurve.getSpacedPoints(40).slice(i * 5, i * 5 + 6));
    hollyParts.push(part(THREE, holly, new THREE.TubeGeometry(sub, 4, 0.009, 6), basicMat(THREE, i % 2 ? '#fffbf4' : '#d6363e'), 0, 0, 0));
  }
  const count = hw > 1.7 ? 9 : 7;
  boardParts.push(part(THREE, g, new THREE.BoxGeometry(hw * 1.8, 0.006, 0.006), basicMat(THREE, '#1b2a20'), 0, top + 0.004, hd + 0.012));
  bakeStaticParts(THREE, g, boardParts, 'xmasBoardParts');
  bakeStaticParts(THREE, tree, treeParts, 'xmasTreeParts');
  bakeStaticParts(THREE, holly, hollyParts, 'xmasHollyParts');
  const bulbs = createInstancedParts(THREE, new THREE.SphereGeometry(0.018, 10, 8), count);
  bulbs.mesh.name = 'xmasLightBulbs';
  const halos = createInstancedParts(THREE, new THREE.SphereGeometry(0.036, 10, 8), count, { fade: true });
  halos.mesh.name = 'xmasLightHalos';
  halos.mesh.userData.excludeFromPetOutline = true;
  g.add(bulbs.mesh, halos.mesh);
  const lights = [];
  for (let i = 0; i < count; i += 1) {
    const color = new THREE.Color(BULBS[i % BULBS.length]);
    lights.push({ x: -hw * 0.9 + (i * hw * 1.8) / (count - 1), y: top + 0.014, z: hd + 0.018, color, phase: 0.85 * i });
    halos.mesh.setColorAt(i, color);
    halos.alphas.setX(i, 0.34);
  }
  const flakeShape = new THREE.Shape();
  for (let i = 0; i < 12; i += 1) {
    const a = (i / 12) * Math.PI * 2;
    const r = i % 2 ? 0.008 : 0.022;
    if (i) flakeShape.lineTo(Math.cos(a) * r, Math.sin(a) * r);
    else flakeShape.moveTo(Math.cos(a) * r, Math.sin(a) * r);
  }
  const flakes = createInstancedParts(THREE, new THREE.ShapeGeometry(flakeShape), 7, { fade: true, side: THREE.DoubleSide });
  flakes.mesh.name = 'xmasSnowflakes';
  flakes.mesh.userData.excludeFromPetOutline = true;
  g.add(flakes.mesh);
  const snowflakes = [];
  for (let i = 0; i < 7; i += 1) {
    snowflakes.push({ phase: i / 7, homeX: -hw * 0.85 + (i * hw * 1.7) / 6, homeZ: (i % 2 ? 0.3 : -0.25) * hd, x: 0, y: 0.4, z: 0 });
    flakes.alphas.setX(i, 0.9);
  }
  const handles = { star, bulbs, halos, lights, flakes, snowflakes };
  const t = FRAME[0];
  FRAME[0] = 0;
  stepHolidayLights(THREE, handles, true);
  FRAME[0] = t;
  return { group: g, handles };
}

function buildPrismatic(THREE, base, hw, hd) {
  const g = new THREE.Group();
  const rimMat = basicMat(THREE, '#a8f2ff', 0.72);
  const pearlMat = basicMat(THREE, '#fff9ff', 0.52);
  g.add(makeBaseShell(THREE, base, rimMat, [1.03, 0.3, 1.04], 0.01));
  g.add(makeBaseShell(THREE, base, pearlMat, [0.99, 0.12, 0.98], 0.09));
  const sparkleGeo = new THREE.OctahedronGeometry(0.03, 0);
  const sparkles = [];
  for (let i = 0; i < 8; i += 1) {
    const a = (i / 8) * Math.PI * 2 + 0.3;
    const mat = basicMat(THREE, PASTEL[i % PASTEL.length], 0.9);
    const homeY = 0.16;
    const s = part(THREE, g, sparkleGeo, mat, Math.cos(a) * (hw + 0.06), homeY, Math.sin(a) * (hd + 0.05));
    s.userData.excludeFromPetOutline = true;
    sparkles.push({ mesh: s, mat, phase: i * 0.8, homeY });
  }
  const ringGeo = new THREE.RingGeometry(0.115, 0.185, 32);
  ringGeo.rotateX(-Math.PI / 2);
  const rings = [];
  for (let i = 0; i < RIPPLE.prismatic.slots; i += 1) {
    const mat = basicMat(THREE, '#ffffff', 0.64, { side: THREE.DoubleSide });
    const r = part(THREE, g, ringGeo, mat, 0, 0.208, 0);
    r.visible = false;
    r.userData.excludeFromPetOutline = true;
    rings.push({ mesh: r, mat });
  }
  return { group: g, handles: { rimMat, pearlMat, sparkles, rings } };
}

function buildRhythm(THREE, base, hw, hd) {
  const g = new THREE.Group();
  const top = 0.1;
  g.add(makeBaseShell(THREE, base, basicMat(THREE, '#f5a623', 0.85), [1.022, 0.3, 1.032], 0.012));
  const laneGeo = new THREE.BoxGeometry(0.22, 0.014, 0.02);
  const lanes = LANES.map((hex, i) => {
    const mat = basicMat(THREE, hex);
    const m = part(THREE, g, laneGeo, mat, -hw * 0.6 + i * hw * 0.4, top - 0.02, hd + 0.012);
    return { mesh: m, mat, color: new THREE.Color(hex), phase: i * 0.9 };
  });
  const deck = new THREE.Group();
  deck.name = 'rhythmMiniTurntable';
  deck.scale.setScalar(1.24);
  deck.position.set(-hw - 0.02, top - 0.02, hd - 0.06);
  g.add(deck);
  part(THREE, deck, new THREE.BoxGeometry(0.16, 0.03, 0.13), basicMat(THREE, '#2b2330'), 0, 0.015, 0);
  const disc = new THREE.Group();
  disc.position.set(-0.015, 0.034, 0);
  deck.add(disc);
  part(THREE, disc, new THREE.CylinderGeometry(0.052, 0.052, 0.008, 24), basicMat(THREE, '#111015'), 0, 0, 0);
  part(THREE, disc, new THREE.CylinderGeometry(0.016, 0.016, 0.01, 12), basicMat(THREE, '#f5a623'), 0, 0.002, 0);
  part(THREE, disc, new THREE.BoxGeometry(0.05, 0.011, 0.006), basicMat(THREE, '#ff6b6b'), 0.022, 0.002, 0);
  const arm = new THREE.Group();
  arm.position.set(0.058, 0.038, -0.04);
  deck.add(arm);
  part(THREE, arm, new THREE.BoxGeometry(0.008, 0.008, 0.075), basicMat(THREE, '#d8d0c4'), 0, 0, 0.032);
  const eq = new THREE.Group();
  eq.name = 'rhythmPixelEqTower';
  eq.scale.setScalar(1.26);
  eq.position.set(hw + 0.02, top - 0.02, hd - 0.06);
  g.add(eq);
  part(THREE, eq, new THREE.BoxGeometry(0.14, 0.02, 0.08), basicMat(THREE, '#2b2330'), 0, 0.01, 0);
  const barGeo = new THREE.BoxGeometry(0.024, 0.24, 0.024);
  const capGeo = new THREE.BoxGeometry(0.026, 0.012, 0.026);
  const bars = LANES.map((hex, i) => {
    const mat = basicMat(THREE, hex);
    const x = -0.045 + i * 0.03;
    const bar = part(THREE, eq, barGeo, mat, x, 0.044, 0);
    const cap = part(THREE, eq, capGeo, basicMat(THREE, '#fff8ec'), x, 0.1, 0);
    return { bar, cap, mat, color: new THREE.Color(hex), phase: i * 1.3 };
  });
  const noteGeo = new THREE.BoxGeometry(0.022, 0.022, 0.01);
  const stemGeo = new THREE.BoxGeometry(0.007, 0.05, 0.008);
  const notes = [];
  for (let i = 0; i < 6; i += 1) {
    const hex = LANES[i % 4];
    const mat = basicMat(THREE, hex);
    const n = new THREE.Group();
    const homeX = -hw * 0.8 + (i * hw * 1.6) / 5;
    const homeY = 0.36 + 0.04 * (i % 2);
    n.position.set(homeX, homeY, (i % 2 ? 0.25 : -0.2) * hd);
    part(THREE, n, noteGeo, mat, 0, 0, 0);
    part(THREE, n, stemGeo, mat, 0.008, 0.028, 0);
    if (i % 2) {
      part(THREE, n, noteGeo, mat, 0.04, 0.008, 0);
      part(THREE, n, stemGeo, mat, 0.048, 0.036, 0);
      part(THREE, n, new THREE.BoxGeometry(0.048, 0.008, 0.008), mat, 0.028, 0.058, 0);
    }
    n.traverse((o) => { o.userData.excludeFromPetOutline = true; });
    g.add(n);
    notes.push({ group: n, mat, color: new THREE.Color(hex), phase: i * 1.1, homeY });
  }
  return { group: g, handles: { lanes, disc, arm, bars, notes } };
}

function buildIzakaya(THREE, base, hw, hd) {
  const g = new THREE.Group();
  const top = 0.1;
  const brass = basicMat(THREE, '#d49a45');
  const rim = makeBaseShell(THREE, base, basicMat(THREE, '#8f2c1f'), [1.026, 0.5, 1.036], 0.0);
  g.add(rim);
  const t = 0.02;
  const still = [
    rim,
    part(THREE, g, new THREE.BoxGeometry(hw * 2, t, t), brass, 0, top + 0.004, hd - 0.01),
    part(THREE, g, new THREE.BoxGeometry(hw * 2, t, t), brass, 0, top + 0.004, -hd + 0.01),
    part(THREE, g, new THREE.BoxGeometry(t, t, hd * 2), brass, hw - 0.01, top + 0.004, 0),
    part(THREE, g, new THREE.BoxGeometry(t, t, hd * 2), brass, -hw + 0.01, top + 0.004, 0),
    part(THREE, g, new THREE.BoxGeometry(hw * 1.5, 0.03, 0.03), basicMat(THREE, '#2a1a12'), 0, top - 0.045, hd + 0.012),
  ];
  for (const s of [-1, 1]) still.push(part(THREE, g, new THREE.BoxGeometry(0.03, 0.034, 0.034), brass, s * hw * 0.76, top - 0.045, hd + 0.014));
  bakeStaticParts(THREE, g, still, 'restaurantFrameParts');
  const backMat = basicMat(THREE, '#ffb642', 0.44);
  const back = makeBaseShell(THREE, base, backMat, [0.97, 0.1, 0.95], 0.098);
  back.userData.excludeFromPetOutline = true;
  g.add(back);
  const diffMat = basicMat(THREE, '#ffae38');
  part(THREE, g, new THREE.BoxGeometry(hw * 1.4, 0.016, 0.012), diffMat, 0, top - 0.045, hd + 0.026);
  return { group: g, handles: { backMat, diffMat } };
}

const BUILDERS = {
  kb_xmas_holiday: buildHoliday, kb_shiny_prismatic: buildPrismatic, kb_rhythm_vinyl: buildRhythm, kb_restaurant_izakaya: buildIzakaya,
};

function ensureDecor(THREE, base, themeId) {
  const st = stateOf(base);
  if (!st.decor[themeId]) {
    const { hw, hd } = baseHalfSize(base);
    const built = BUILDERS[themeId](THREE, base, hw, hd);
    built.group.name = DECOR_NAMES[themeId];
    built.group.userData.kbThemeDecor = themeId;
    base.add(built.group);
    st.decor[themeId] = built;
  }
  return st.decor[themeId];
}

function ensureStyleExtras(THREE, base, style, desk) {
  const st = stateOf(base);
  const plain = pickHex(desk.keyPlain, '#fffdf9');
  const accent = pickHex(desk.keyAccent, '#f39c2b');
  if (style === 'pudding' && !st.liner) {
    st.liner = makeBaseShell(THREE, base, basicMat(THREE, '#ffffff', 0.54), [0.96, 0.2, 0.92], 0.068);
    st.liner.name = 'kbPuddingLiner';
    base.add(st.liner);
  }
  if (style === 'jelly' && !st.plate) {
    st.plate = makeBaseShell(THREE, base, basicMat(THREE, '#ffffff', 0.46), [0.91, 0.34, 0.85], 0.015);
    st.plate.name = 'kbJellyPlate';
    base.add(st.plate);
  }
  if (st.liner) {
    st.liner.visible = style === 'pudding';
    st.liner.material.color.set(mixHexColors(plain, accent, 0.42));
  }
  if (st.plate) {
    st.plate.visible = style === 'jelly';
    st.plate.material.color.set(mixHexColors('#ffffff', accent, 0.36));
  }
}

function hideThemeExtras(base) {
  const st = stateOf(base);
  for (const d of Object.values(st.decor)) d.group.visible = false;
  if (st.liner) st.liner.visible = false;
  if (st.plate) st.plate.visible = false;
  if (st.decor.kb_shiny_prismatic) for (const r of st.decor.kb_shiny_prismatic.handles.rings) r.mesh.visible = false;
}

function markBases(bases, themeId, THREE) {
  for (const b of bases) {
    b.userData.kbThemeId = themeId;
    b.userData.kbThemeTHREE = THREE;
  }
}

function hideKeyExtras(keys) {
  for (const k of keys) {
    if (k.spaceInlay) k.spaceInlay.visible = false;
    if (k.styleSkirt) k.styleSkirt.visible = false;
  }
}

function setKeyTransparency(k, jelly) {
  const mats = [k.mat];
  for (const m of mats) {
    if (!m) continue;
    if (m.transparent !== jelly) {
      m.transparent = jelly;
      m.needsUpdate = true;
    }
    m.opacity = jelly ? 0.78 : 1;
  }
}

// Cached colour objects of one namespace for the frame routines.
function frameColors(THREE) {
  const c = {
    white: colorList(THREE, 'white', ['#ffffff'])[0], pastel: colorList(THREE, 'pastel', PASTEL),
    vivid: colorList(THREE, 'vivid', VIVID), lanes: colorList(THREE, 'lanes', LANES),
    holidayStrike: colorList(THREE, 'holidayStrike', ['#ffe07a'])[0], rhythmStrike: colorList(THREE, 'rhythmStrike', ['#ffd54a'])[0],
    izakayaStrike: colorList(THREE, 'izakayaStrike', ['#ffd866'])[0], izakayaHot: colorList(THREE, 'izakayaHot', ['#ffda6b'])[0],
    warm: colorList(THREE, 'warm', ['#fff2cc'])[0], ember: colorList(THREE, 'ember', ['#f06024'])[0],
    amber: colorList(THREE, 'amber', ['#ffb838'])[0], back: colorList(THREE, 'back', ['#ffae38'])[0],
    backHot: colorList(THREE, 'backHot', ['#fff0b5'])[0],
  };
  return c;
}
const frameColorCache = new WeakMap();
function getFrameColors(THREE) {
  let c = frameColorCache.get(THREE);
  if (!c) {
    c = {
      ...frameColors(THREE), tmp: new THREE.Color(), tmp2: new THREE.Color(), m: new THREE.Matrix4(), q: new THREE.Quaternion(),
      q0: new THREE.Quaternion(), e: new THREE.Euler(), p: new THREE.Vector3(), sc: new THREE.Vector3(),
    };
    frameColorCache.set(THREE, c);
  }
  return c;
}

// A custom keyboard whose model is not loaded yet is applied once it is (the latest call on the rig wins), and
// `onAsyncReady` is called then.
function applyKeyboardStyle3D(args = {}) {
  const { THREE, boardBase, boardBase98 = null, uniqueKeys = [], keyCapColors = null, desk, hitColor, onAsyncReady } = args;
  if (!desk || !boardBase || !THREE) return;
  const bases = [boardBase, boardBase98].filter(Boolean);
  const seq = (boardBase.userData.kbApplySeq || 0) + 1;
  boardBase.userData.kbApplySeq = seq;
  if (desk.customKeyboard) {
    for (const b of bases) {
      const st = stateOf(b);
      for (const pool of Object.values(st.ripples)) stopRipples(pool);
      hideThemeExtras(b);
    }
    hideKeyExtras(uniqueKeys);
    if (!customKit) {
      markBases(bases, null, THREE);
      loadCustomKeyboard3D().then(() => {
        if (boardBase.userData.kbApplySeq !== seq) return;
        applyKeyboardStyle3D(args);
        if (typeof onAsyncReady === 'function') onAsyncReady();
      }, (err) => console.warn(`deskKeyboardStyle3D: the custom keyboard model did not load: ${err}`));
      return;
    }
    markBases(bases, 'kb_custom', THREE);
    customKit.applyCustomKeyboard3D({ THREE, boardBase, boardBase98, uniqueKeys, keyCapColors, customKeyboard: desk.customKeyboard, onAsyncReady });
    return;
  }
  if (customKit && bases.some((b) => b.userData.customKb?.active)) customKit.cleanupCustomKeyboard3D(boardBase, boardBase98, uniqueKeys);
  const themeId = normalizeKeyboardTheme(desk.keyboardTheme);
  const style = themeId === 'kb_default' ? normalizeKeyboardStyleId(desk.keyboardStyle) : 'classic';
  markBases(bases, themeId, THREE);
  const main = stateOf(boardBase);
  main.ripples.prismatic ||= createRipplePool(THREE, RIPPLE.prismatic.slots);
  main.ripples.izakaya ||= createRipplePool(THREE, RIPPLE.izakaya.slots);
  if (themeId !== 'kb_shiny_prismatic') stopRipples(main.ripples.prismatic);
  if (themeId !== 'kb_restaurant_izakaya') stopRipples(main.ripples.izakaya);
  main.style = style;
  const boardMat = boardBase.material;
  const baseHex = pickHex(desk.base, '#1e1d1b');
  const accentHex = pickHex(desk.keyAccent, '#f39c2b');
  let boardHex = THEME_BOARD[themeId] || baseHex;
  if (style === 'pudding') boardHex = mixHexColors(baseHex, '#0a0908', 0.28);
  if (style === 'jelly') boardHex = mixHexColors(mixHexColors(baseHex, accentHex, 0.2), '#ffffff', 0.08);
  boardMat.color.set(boardHex);
  const jelly = style === 'jelly';
  if (boardMat.transparent !== jelly) boardMat.needsUpdate = true;
  boardMat.transparent = jelly;
  boardMat.opacity = jelly ? 0.58 : 1;
  for (const b of bases) {
    const st = stateOf(b);
    for (const [id, d] of Object.entries(st.decor)) d.group.visible = id === themeId;
    if (BUILDERS[themeId]) ensureDecor(THREE, b, themeId).group.visible = true;
    ensureStyleExtras(THREE, b, style, desk);
    if (st.decor.kb_shiny_prismatic && themeId !== 'kb_shiny_prismatic') {
      for (const r of st.decor.kb_shiny_prismatic.handles.rings) r.mesh.visible = false;
    }
  }
  const caps = styleCapHexes(style, desk);
  if (keyCapColors) {
    keyCapColors.plain.set(caps.plain);
    keyCapColors.mod.set(caps.mod);
    keyCapColors.accent.set(caps.accent);
  } else if (themeId === 'kb_default') {
    for (const k of uniqueKeys) if (k.base) k.base.set(caps[k.role] || caps.plain);
  }
  const hit = new THREE.Color(pickHex(hitColor, '#ffd166'));
  const strike = {
    kb_xmas_holiday: [new THREE.Color('#ffe07a'), 1], kb_shiny_prismatic: [new THREE.Color('#ffffff'), 1.1],
    kb_rhythm_vinyl: [new THREE.Color('#ffffff'), 0.85], kb_restaurant_izakaya: [new THREE.Color('#ffd866'), 0.92],
  }[themeId] || [hit, 1];
  main.hitColor = hit;
  const foot = style === 'pudding' ? 0.86 : 1;
  const tmp = new THREE.Color();
  const prismatic = themeId === 'kb_shiny_prismatic';
  for (const k of uniqueKeys) {
    setKeyTransparency(k, jelly);
    const energy = Math.max(k.glow || 0, k.hit || 0);
    let themeHex = resolveThemeKeyHex(themeId, k);
    if (prismatic) {
      cycleColorInto(tmp, getFrameColors(THREE).pastel, 0.78 * (k.nx ?? 0.5) + 0.11 * (k.row ?? 2));
      mixColorInto(tmp, tmp, getFrameColors(THREE).white, k.role === 'plain' ? 0.34 : 0.16);
      themeHex = `#${tmp.getHexString()}`;
    }
    if (themeHex) {
      k.themeColor ||= new THREE.Color();
      k.themeColor.set(themeHex);
      k.mat.color.copy(k.themeColor);
    } else {
      k.themeColor = null;
      k.mat.color.copy(k.base || tmp.set(caps[k.role] || caps.plain));
    }
    mixColorInto(k.mat.color, k.mat.color, strike[0], Math.min(1, strike[1] * energy));
    if (k.mesh) k.mesh.scale.set(foot, 1, foot);
    applyKeyExtras(THREE, k, themeId, style, desk);
  }
}

function applyKeyExtras(THREE, k, themeId, style, desk) {
  if (!k.mesh) return;
  if (themeId === 'kb_restaurant_izakaya' && k.code === 'Space') {
    if (!k.spaceInlay) {
      const w = (k.w || 1) * 0.7;
      k.spaceInlay = new THREE.Mesh(new THREE.BoxGeometry(w, 0.006, 0.018), basicMat(THREE, '#e8b658'));
      k.spaceInlay.position.y = 0.052;
      k.spaceInlay.name = 'kbSpaceInlay';
      k.mesh.add(k.spaceInlay);
    }
    k.spaceInlay.visible = true;
  } else if (k.spaceInlay) k.spaceInlay.visible = false;
  if (style === 'pudding') {
    if (!k.styleSkirt) {
      k.styleSkirt = new THREE.Mesh(k.mesh.geometry, basicMat(THREE, '#ffffff', 0.74));
      k.styleSkirt.userData.borrowedGeometry = true;
      k.styleSkirt.name = 'kbPuddingSkirt';
      k.mesh.add(k.styleSkirt);
    }
    const accent = pickHex(desk.keyAccent, '#f39c2b');
    k.styleSkirt.material.color.set(k.role === 'accent' ? mixHexColors(accent, '#ffffff', 0.45) : mixHexColors('#ffffff', accent, 0.32));
    // The skirt is a child of the scaled cap: undo the footprint so it ends up 1.16 of the cap.
    k.styleSkirt.scale.set(1.16 / 0.86, 0.56, 1.16 / 0.86);
    k.styleSkirt.position.y = -0.024;
    k.styleSkirt.visible = true;
  } else if (k.styleSkirt) k.styleSkirt.visible = false;
}

function shownBaseOf(boardBase, boardBase98) {
  return boardBase98 && boardBase98.visible ? boardBase98 : boardBase;
}

const _bases = [];
const _wave = { total: 0, hue: 0 };
const PRISM_WAVE = Object.freeze({ life: RIPPLE.prismatic.life, speed: RIPPLE.prismatic.speed, band: RIPPLE.prismatic.band, exponent: 1.15, hueDist: 0.32, hueAge: 0.55 });
const IZAKAYA_WAVE = Object.freeze({ life: RIPPLE.izakaya.life, speed: RIPPLE.izakaya.speed, band: RIPPLE.izakaya.band, exponent: 1.2, hueDist: 0, hueAge: 0 });
const keyEnergy = (k) => Math.max(k.glow || 0, k.hit || 0);
// The frame's numbers for the theme steps: [0] the animation time t, [1] the clock in s, [2] the highest key
// energy. Handed over in a Float64Array they stay unboxed whether or not a step is inlined.
const FRAME = new Float64Array(3);

// The holiday lights at time t: bulbs breathe in colour and size, halos with them, the star turns, the
// snowflakes fall (still under reduced motion). Writes the instances in place.
function stepHolidayLights(THREE, h, reduceMotion) {
  const C = getFrameColors(THREE);
  const t = FRAME[0];
  const { bulbs, halos, lights, flakes, snowflakes } = h;
  for (let i = 0; i < lights.length; i += 1) {
    const L = lights[i];
    const p = 0.5 + 0.5 * Math.sin(3.1 * t - L.phase);
    mixColorInto(C.tmp, L.color, C.white, 0.16 + 0.5 * p);
    bulbs.mesh.setColorAt(i, C.tmp);
    C.p.set(L.x, L.y, L.z);
    const sb = 0.88 + 0.3 * p;
    bulbs.mesh.setMatrixAt(i, C.m.compose(C.p, C.q0, C.sc.set(sb, sb, sb)));
    const sh = 0.85 + 0.45 * p;
    halos.mesh.setMatrixAt(i, C.m.compose(C.p, C.q0, C.sc.set(sh, sh, sh)));
    halos.alphas.setX(i, 0.14 + 0.3 * p);
  }
  const l = 0.5 + 0.5 * Math.sin(3.6 * t);
  h.star.rotation.y = 1.1 * t;
  h.star.scale.set(1 + 0.18 * l, 1.25 + 0.22 * l, 0.55);
  for (let i = 0; i < snowflakes.length; i += 1) {
    const f = snowflakes[i];
    const fall = reduceMotion ? 0.42 : fract(0.24 * t + f.phase);
    C.p.set(f.homeX + 0.07 * Math.sin(1.4 * t + 6.28 * f.phase), 0.58 - 0.44 * fall, f.homeZ + 0.04 * Math.cos(1.1 * t + 6.28 * f.phase));
    f.x = C.p.x;
    f.y = C.p.y;
    f.z = C.p.z;
    C.q.setFromEuler(C.e.set(-Math.PI / 2, 0, 1.5 * t + 4 * f.phase));
    flakes.mesh.setMatrixAt(i, C.m.compose(C.p, C.q, C.sc.set(1, 1, 1)));
    flakes.alphas.setX(i, 0.18 + 0.72 * Math.sin(fall * Math.PI));
  }
  bulbs.mesh.instanceMatrix.needsUpdate = true;
  bulbs.mesh.instanceColor.needsUpdate = true;
  halos.mesh.instanceMatrix.needsUpdate = true;
  halos.alphas.needsUpdate = true;
  flakes.mesh.instanceMatrix.needsUpdate = true;
  flakes.alphas.needsUpdate = true;
}

// Ripples of this frame: new ones from strong presses (none under reduced motion), old ones ended; the surge.
function stepRipplePool(THREE, pool, R, keys, shown, withHue, reduceMotion) {
  pool.clock[0] = FRAME[1];
  emitRipplesForKeys(THREE, pool, keys, shown, withHue, !reduceMotion);
  ageRipples(pool, R.life, R.gain, reduceMotion);
  return pool.clock[1];
}

function frameHoliday(THREE, bases, keys, reduceMotion) {
  const C = getFrameColors(THREE);
  for (let b = 0; b < bases.length; b += 1) {
    const d = stateOf(bases[b]).decor.kb_xmas_holiday;
    if (d && d.group.visible) stepHolidayLights(THREE, d.handles, reduceMotion);
  }
  for (let i = 0; i < keys.length; i += 1) {
    const k = keys[i];
    if (k.themeColor) mixColorInto(k.mat.color, k.themeColor, C.holidayStrike, Math.min(1, keyEnergy(k)));
  }
}

function framePrismatic(THREE, main, bases, shown, keys, reduceMotion) {
  const C = getFrameColors(THREE);
  const t = FRAME[0];
  const nowSec = FRAME[1];
  const pool = main.ripples.prismatic;
  const R = RIPPLE.prismatic;
  const surge = stepRipplePool(THREE, pool, R, keys, shown, true, reduceMotion);
  for (let b = 0; b < bases.length; b += 1) {
    const base = bases[b];
    const d = stateOf(base).decor.kb_shiny_prismatic;
    if (!d || !d.group.visible) continue;
    const h = d.handles;
    mixColorInto(h.rimMat.color, cycleColorInto(C.tmp, C.pastel, 0.16 * t), C.white, 0.25 * surge);
    mixColorInto(h.pearlMat.color, cycleColorInto(C.tmp, C.pastel, 0.16 * t + 0.35), C.white, 0.55);
    for (let i = 0; i < h.sparkles.length; i += 1) {
      const sp = h.sparkles[i];
      const a = 0.5 + 0.5 * Math.sin(t * (3.4 + 1.4 * surge) + sp.phase);
      const bb = 0.36 + a * (0.95 + 0.35 * surge);
      sp.mesh.scale.set(0.58 * bb, 1.32 * bb, 0.58 * bb);
      sp.mesh.position.y = sp.homeY + 0.045 * Math.sin(2.1 * t + sp.phase) + 0.03 * surge;
      sp.mesh.rotation.y = 1.4 * t + sp.phase;
      mixColorInto(sp.mat.color, cycleColorInto(C.tmp, C.pastel, 0.22 * t + 0.25 * sp.phase), C.white, 0.25 + 0.35 * a + 0.22 * surge);
      sp.mat.opacity = Math.min(1, 0.38 + 0.56 * a + 0.24 * surge);
    }
    for (let i = 0; i < h.rings.length; i += 1) {
      const ring = h.rings[i];
      const slot = pool.slots[i];
      const show = base === shown && !reduceMotion && slot.active && slot.baseRef === base;
      ring.mesh.visible = show;
      if (!show) continue;
      const age = nowSec - slot.born;
      const D = clamp01(age / R.life);
      ring.mesh.position.set(slot.local.x, 0.208, slot.local.z);
      ring.mesh.scale.setScalar(0.62 + 5.1 * age * R.speed);
      mixColorInto(ring.mat.color, cycleColorInto(C.tmp, C.vivid, slot.hue + 0.65 * D), C.white, 0.22);
      ring.mat.opacity = 0.64 * (1 - D) ** 1.35;
    }
  }
  const wave = _wave;
  for (let i = 0; i < keys.length; i += 1) {
    const k = keys[i];
    const c = k.mat.color;
    cycleColorInto(c, C.pastel, 0.72 * (k.nx ?? 0.5) + 0.1 * (k.row ?? 2) - 0.18 * t);
    mixColorInto(c, c, C.white, k.role === 'plain' ? 0.36 : 0.18);
    if (!reduceMotion) {
      rippleWaveAt(pool, k, PRISM_WAVE, wave);
      if (wave.total > 0.015) {
        mixColorInto(c, c, cycleColorInto(C.tmp, C.vivid, wave.hue), Math.min(0.85, 0.82 * wave.total));
        mixColorInto(c, c, C.white, Math.min(0.68, 0.62 * wave.total ** 1.35));
      }
    }
    mixColorInto(c, c, C.white, Math.min(1, 1.15 * keyEnergy(k)));
  }
}

function frameRhythm(THREE, main, bases, keys, reduceMotion) {
  const C = getFrameColors(THREE);
  const t = FRAME[0];
  const maxEnergy = FRAME[2];
  main.surge = reduceMotion ? 0 : Math.max(maxEnergy, 0.9 * (main.surge || 0));
  const surge = main.surge;
  for (let b = 0; b < bases.length; b += 1) {
    const d = stateOf(bases[b]).decor.kb_rhythm_vinyl;
    if (!d || !d.group.visible) continue;
    const h = d.handles;
    h.disc.rotation.y = reduceMotion ? 0.5 : -(1.85 * t + 0.35 * surge);
    h.arm.rotation.y = reduceMotion ? 0.28 : 0.28 + 0.03 * Math.sin(2.2 * t) + 0.05 * surge;
    for (let i = 0; i < h.bars.length; i += 1) {
      const bar = h.bars[i];
      const c = reduceMotion ? 0.55 : 0.35 + 0.42 * (0.5 + 0.5 * Math.sin(6.4 * t + bar.phase));
      const sc = Math.max(0.22, Math.min(1.25, c + 0.55 * surge));
      bar.bar.scale.y = sc;
      bar.bar.position.y = 0.044 + 0.12 * sc;
      bar.cap.position.y = 0.058 + 0.24 * sc + 0.025 * surge;
      mixColorInto(bar.mat.color, bar.color, C.white, 0.28 * surge);
    }
    for (let i = 0; i < h.lanes.length; i += 1) {
      const lane = h.lanes[i];
      mixColorInto(lane.mat.color, lane.color, C.white, 0.12 + 0.22 * (0.5 + 0.5 * Math.sin(4.5 * t - lane.phase)) + 0.38 * surge);
      lane.mesh.scale.y = 1 + 0.45 * surge;
    }
    for (let i = 0; i < h.notes.length; i += 1) {
      const n = h.notes[i];
      n.group.position.y = n.homeY + 0.048 * Math.sin(3.2 * t + n.phase) + 0.045 * surge;
      n.group.rotation.y = reduceMotion ? 0.2 : 0.36 * Math.sin(1.4 * t + n.phase);
      n.group.rotation.z = reduceMotion ? 0 : 0.14 * Math.sin(2.6 * t + n.phase);
      mixColorInto(n.mat.color, n.color, C.white, 0.25 * surge);
    }
  }
  for (let i = 0; i < keys.length; i += 1) {
    const k = keys[i];
    if (!k.themeColor) continue;
    const c = k.mat.color.copy(k.themeColor);
    if (k.role === 'plain' && !reduceMotion) {
      const amt = Math.max(0, Math.sin(4.8 * t - 7.2 * (k.nx ?? 0.5))) * 0.22;
      if (amt > 0.01) mixColorInto(c, c, C.lanes[Math.min(3, Math.max(0, Math.floor(4 * (k.nx ?? 0.5))))], amt);
    }
    mixColorInto(c, c, C.rhythmStrike, Math.min(1, keyEnergy(k)));
  }
}

function frameIzakaya(THREE, main, bases, shown, keys, reduceMotion) {
  const C = getFrameColors(THREE);
  const t = FRAME[0];
  const maxEnergy = FRAME[2];
  const pool = main.ripples.izakaya;
  const rippleSurge = stepRipplePool(THREE, pool, RIPPLE.izakaya, keys, shown, false, reduceMotion);
  const breath = reduceMotion ? 0.5 : 0.5 + 0.5 * Math.sin(2.3 * t);
  for (let b = 0; b < bases.length; b += 1) {
    const st = stateOf(bases[b]);
    st.surge = reduceMotion ? 0 : Math.max(0.7 * maxEnergy, rippleSurge, 0.9 * (st.surge || 0));
    const d = st.decor.kb_restaurant_izakaya;
    if (!d || !d.group.visible) continue;
    mixColorInto(d.handles.backMat.color, C.back, C.backHot, 0.24 * breath + 0.42 * st.surge);
    d.handles.backMat.opacity = 0.34 + 0.14 * breath + 0.24 * st.surge;
    mixColorInto(d.handles.diffMat.color, C.back, C.backHot, 0.22 * breath + 0.46 * st.surge);
  }
  const wave = _wave;
  for (let i = 0; i < keys.length; i += 1) {
    const k = keys[i];
    if (!k.themeColor) continue;
    const c = k.mat.color.copy(k.themeColor);
    if (k.role === 'plain' && !reduceMotion) {
      const warm = (0.5 + 0.5 * Math.sin(2.2 * t + 3.5 * (k.nx ?? 0.5))) * 0.08;
      if (warm > 0.008) mixColorInto(c, c, C.warm, warm);
    }
    if (!reduceMotion) {
      rippleWaveAt(pool, k, IZAKAYA_WAVE, wave);
      const g = wave.total;
      if (g > 0.015) {
        mixColorInto(c, c, C.ember, Math.min(0.45, 0.42 * g));
        mixColorInto(c, c, C.amber, Math.min(0.65, 0.62 * g));
        mixColorInto(c, c, C.warm, Math.min(0.32, 0.3 * g ** 1.5));
      }
    }
    mixColorInto(c, c, C.izakayaHot, Math.min(1, keyEnergy(k)));
  }
}

// One frame of the worn look; nothing for a plain style. Allocates nothing: its colours and scratch objects are
// made once per three.js namespace.
function updateKeyboardThemeFrame3D(frame) {
  const boardBase = frame && frame.boardBase;
  if (!boardBase) return;
  const themeId = boardBase.userData.kbThemeId;
  const THREE = boardBase.userData.kbThemeTHREE;
  if (!themeId || themeId === 'kb_default' || !THREE) return;
  // The caller's object goes on as it is (a new one per frame would allocate).
  if (themeId === 'kb_custom') {
    customKit.updateCustomKeyboardFrame3D(frame);
    return;
  }
  const boardBase98 = frame.boardBase98 || null;
  const keys = frame.uniqueKeys || NO_KEYS;
  const reduceMotion = frame.reduceMotion === true;
  FRAME[1] = frame.nowSec || 0;
  FRAME[0] = reduceMotion ? 0.45 : FRAME[1];
  const bases = _bases;
  bases.length = 0;
  bases.push(boardBase);
  if (boardBase98) bases.push(boardBase98);
  const main = stateOf(boardBase);
  const shown = shownBaseOf(boardBase, boardBase98);
  if (themeId === 'kb_xmas_holiday') frameHoliday(THREE, bases, keys, reduceMotion);
  else if (themeId === 'kb_shiny_prismatic') framePrismatic(THREE, main, bases, shown, keys, reduceMotion);
  else {
    FRAME[2] = 0;
    for (let i = 0; i < keys.length; i += 1) FRAME[2] = Math.max(FRAME[2], keyEnergy(keys[i]));
    if (themeId === 'kb_rhythm_vinyl') frameRhythm(THREE, main, bases, keys, reduceMotion);
    else if (themeId === 'kb_restaurant_izakaya') frameIzakaya(THREE, main, bases, shown, keys, reduceMotion);
  }
}

function triggerKeyboardRipple3D(base, key, nowSec, keypadBase = null) {
  if (!base || !key) return false;
  const THREE = base.userData.kbThemeTHREE;
  if (base.userData.kbThemeId === 'kb_custom') return customKit.triggerCustomKeyboardRipple3D(base, key, nowSec, keypadBase);
  if (base.userData.kbThemeId !== 'kb_shiny_prismatic' || !THREE) return false;
  const pool = stateOf(base).ripples.prismatic;
  if (!pool) return false;
  pool.clock[0] = nowSec;
  emitRipple(THREE, pool, key, shownBaseOf(base, keypadBase), true);
  return true;
}

export {
  KEYBOARD_THEMES, KEYBOARD_STYLES, normalizeKeyboardTheme, normalizeKeyboardStyleId, resolveThemeKeyHex,
  applyKeyboardStyle3D, updateKeyboardThemeFrame3D, triggerKeyboardRipple3D, loadCustomKeyboard3D, customKeyboardModelLoaded,
};
