// The desk keyboard: its rows and caps, the layout with or without keypad, paw and mouse targets.
import { NUMPAD_KEYS_3D, NUMPAD_GAP_U, NUMPAD_WIDTH_U, NUMPAD_TOTAL_U } from './petTimingTables.js?v=1';
import { pickHex } from './colorUtils.js?v=5';
import { clamp, MIX_WEIGHT, mixColorByWeight } from './deskMath.js?v=1';

const KB_DEFAULT = Object.freeze({ unit: 0.18, z0: 0.92, x0: 0 });
const DESK_DX = 0.2825;
const KEY_TOP_Y = 0.2;
const MOUSE_HOME = Object.freeze({ x: -1.795 + DESK_DX, y: 0, z: 1.08 });
const MAIN_ROW_U = 15;
const BASE_DEPTH_U = 5;

const row = (...keys) => Object.freeze(keys.map(([code, w, label]) => Object.freeze({ code, w, label })));
const letters = (s) => s.split('').map((ch) => [`Key${ch}`, 1, ch]);
const digits = '1234567890'.split('').map((d) => [`Digit${d}`, 1, d]);

// Rows from the viewer's side: the number row first; the Escape end lies at +x.
const DESK_KEYBOARD_ROWS_3D = Object.freeze([
  row(['Escape', 1, 'Esc'], ...digits, ['Minus', 1, '-'], ['Equal', 1, '='], ['Backspace', 2, '⌫']),
  row(['Tab', 1.5, '⇥'], ...letters('QWERTYUIOP'), ['BracketLeft', 1, '['], ['BracketRight', 1, ']'], ['Backslash', 1.5, '\\']),
  row(['CapsLock', 1.75, '⇪'], ...letters('ASDFGHJKL'), ['Semicolon', 1, ';'], ['Quote', 1, "'"], ['Enter', 2.25, '⏎']),
  row(['ShiftLeft', 2.25, '⇧'], ...letters('ZXCVBNM'), ['Comma', 1, ','], ['Period', 1, '.'], ['Slash', 1, '/'], ['ShiftRight', 2.75, '⇧']),
  row(['ControlLeft', 1.25, '⌃'], ['AltLeft', 1.25, '⌥'], ['MetaLeft', 1.25, '⌘'], ['Space', 7.5, 'space'],
    ['MetaRight', 1.25, '⌘'], ['AltRight', 1.25, '⌥'], ['ControlRight', 1.25, '⌃']),
]);

// A rectangle with quadratic corners of radius r, centred on (cx, cy).
function createRoundedRectShape(THREE, width, height, radius, cx = 0, cy = 0) {
  const hw = Math.max(0.00025, width / 2);
  const hh = Math.max(0.00025, height / 2);
  const r = clamp(radius, 0, Math.min(hw, hh));
  const s = new THREE.Shape();
  s.moveTo(cx - hw + r, cy - hh);
  s.lineTo(cx + hw - r, cy - hh);
  s.quadraticCurveTo(cx + hw, cy - hh, cx + hw, cy - hh + r);
  s.lineTo(cx + hw, cy + hh - r);
  s.quadraticCurveTo(cx + hw, cy + hh, cx + hw - r, cy + hh);
  s.lineTo(cx - hw + r, cy + hh);
  s.quadraticCurveTo(cx - hw, cy + hh, cx - hw, cy + hh - r);
  s.lineTo(cx - hw, cy - hh + r);
  s.quadraticCurveTo(cx - hw, cy - hh, cx - hw + r, cy - hh);
  return s;
}

// That rectangle extruded upward from y 0, lying flat and centred on the origin in x and z.
function createRoundedSlabGeometry(THREE, width, depth, radius, height, curveSegments = 6) {
  const g = new THREE.ExtrudeGeometry(createRoundedRectShape(THREE, width, depth, radius), { depth: height, bevelEnabled: false, curveSegments });
  g.rotateX(-Math.PI / 2);
  return g;
}

// Cap shapes are shared by every cap of one size; marked so that disposing a key leaves them alone.
const capCaches = new WeakMap();
function getSharedCapGeometry(THREE, w, d, radius, curveSegments) {
  let cache = capCaches.get(THREE);
  if (!cache) {
    cache = new Map();
    capCaches.set(THREE, cache);
  }
  const key = `${w.toFixed(4)}|${d.toFixed(4)}|${radius.toFixed(4)}|${curveSegments}`;
  let g = cache.get(key);
  if (!g) {
    g = createRoundedSlabGeometry(THREE, w, d, radius, 0.095, curveSegments);
    g.translate(0, -0.045, 0);
    g.userData._pavoSharedCachedGeometry = true;
    cache.set(key, g);
  }
  return g;
}

function keyRole(code, w) {
  if (code === 'Escape') return 'accent';
  if ((w > 1 && code !== 'Space') || /^(Alt|Meta|Control|Arrow)/.test(code)) return 'mod';
  return 'plain';
}

// Every field a key ever gets is here from the start (the looks, ripples and chips fill them in later): keys
// keep one shape, so frame code reading and writing them stays monomorphic. A property added later would give
// the keys many shapes, and megamorphic accesses box every number they carry.
function makeKeyState(THREE, { code, label, role, rowIndex, nx, ox, x, z, y, w, d, isNumpad, mesh, mat, base }) {
  return {
    code, label, role, row: rowIndex, nx, mesh, mat, base, ox, x, z, baseY: y, y0: y,
    pos: new THREE.Vector3(x, y, z), w, d, depth: 0, vel: 0, hit: 0, press: 0, glow: 0, down: false, lastHit: -1e9,
    isNumpad, builtGeometry: null, themeColor: null, rippleMemo: new Float64Array([0, Number.NEGATIVE_INFINITY]), flashUntil: 0,
    ckShape: null, ckTop: null, ckTopMat: null, ckTopMode: null, ckSkirt: null, ckArtisan: null, ckArtisanSig: '',
    spaceInlay: null, styleSkirt: null,
  };
}

function buildDeskKeyboard3D({
  THREE, board, kb = KB_DEFAULT, deskDx = DESK_DX, deskTheme = null, rows = DESK_KEYBOARD_ROWS_3D, baseY = 0,
  baseHeight = 0.1, keyRestY = 0.145, keyGap = 0.038, keyRadius = 0.036, curveSegments = 6, shadowMaterial = null,
  cloneBaseColor = false,
} = {}) {
  const U = kb.unit ?? 0.18;
  const z0 = kb.z0 ?? 0.92;
  const theme = deskTheme || {};
  const baseCz = z0 + 2.5 * U;
  const depthW = BASE_DEPTH_U * U + 0.22;
  const mainW = MAIN_ROW_U * U + 0.22;
  const wideW = NUMPAD_TOTAL_U * U + 0.22;
  const rig = { board, kbUnit: U, deskDx, boardShadow: null, boardShadow98: null };

  if (shadowMaterial) {
    const mk = (w) => {
      const m = new THREE.Mesh(createRoundedSlabGeometry(THREE, w + 0.14, depthW + 0.14, 0.16, 0.008, curveSegments), shadowMaterial);
      m.position.set(deskDx, 0.002, baseCz + 0.05);
      m.userData.excludeFromPetOutline = true;
      board.add(m);
      return m;
    };
    rig.boardShadow = mk(mainW);
    rig.boardShadow98 = mk(wideW);
    rig.boardShadow98.visible = false;
  }

  const baseMat = new THREE.MeshBasicMaterial({ color: pickHex(theme.base, '#1e1d1b') });
  const mkBase = (w) => {
    const m = new THREE.Mesh(createRoundedSlabGeometry(THREE, w, depthW, 0.12, baseHeight, curveSegments), baseMat);
    m.position.set(deskDx, baseY, baseCz);
    m.name = w === mainW ? 'deskKeyboardBase' : 'deskKeyboardBase98';
    board.add(m);
    return m;
  };
  rig.boardBase = mkBase(mainW);
  rig.boardBase98 = mkBase(wideW);
  rig.boardBase98.visible = false;
  rig.baseMat = baseMat;
  rig.keyCapColors = {
    plain: new THREE.Color(pickHex(theme.keyPlain, '#fffdf9')),
    mod: new THREE.Color(pickHex(theme.keyMod, '#f1ece0')),
    accent: new THREE.Color(pickHex(theme.keyAccent, '#f39c2b')),
  };
  rig.keyMap = new Map();
  rig.uniqueKeys = [];
  rig.keyMeshes = [];
  rig.numpadKeyMeshes = [];
  rig.numpadGroup = new THREE.Group();
  rig.numpadGroup.name = 'deskNumpad';
  rig.numpadGroup.visible = false;
  board.add(rig.numpadGroup);

  const addKey = (parent, props) => {
    const base = cloneBaseColor ? rig.keyCapColors[props.role].clone() : rig.keyCapColors[props.role];
    const mat = new THREE.MeshBasicMaterial({ color: base.clone() });
    const geometry = getSharedCapGeometry(THREE, props.w, props.d, keyRadius, curveSegments);
    const mesh = new THREE.Mesh(geometry, mat);
    mesh.position.set(props.x, keyRestY, props.z);
    mesh.userData.keyCode = props.code;
    mesh.userData.keyLabel = props.label;
    parent.add(mesh);
    const key = makeKeyState(THREE, { ...props, y: keyRestY, mesh, mat, base });
    key.builtGeometry = geometry;
    rig.uniqueKeys.push(key);
    rig.keyMap.set(props.code, key);
    (props.isNumpad ? rig.numpadKeyMeshes : rig.keyMeshes).push(mesh);
    return key;
  };

  rows.forEach((keys, i) => {
    const k = 4 - i;
    const z = z0 + (k + 0.5) * U;
    let c = 0;
    for (const { code, w, label } of keys) {
      const s = c + w / 2;
      const ox = (7.5 - s) * U;
      addKey(board, {
        code, label, role: keyRole(code, w), rowIndex: k, nx: 1 - s / MAIN_ROW_U, ox, x: deskDx + ox, z,
        w: w * U - keyGap, d: U - keyGap, isNumpad: false,
      });
      c += w;
    }
  });
  const esc = rig.keyMap.get('Escape');
  if (esc) rig.keyMap.set('Backquote', esc);

  for (const pk of NUMPAD_KEYS_3D) {
    const s = MAIN_ROW_U + NUMPAD_GAP_U + pk.col + pk.w / 2;
    const ox = (7.5 - s) * U;
    const k = 4 - (pk.row + (pk.h - 1) / 2);
    addKey(rig.numpadGroup, {
      code: pk.code, label: pk.label, role: pk.role || 'plain', rowIndex: k, nx: 1 - s / MAIN_ROW_U, ox, x: deskDx + ox,
      z: z0 + (k + 0.5) * U, w: pk.w * U - keyGap, d: pk.h * U - keyGap, isNumpad: true,
    });
  }
  return rig;
}

function computeDeskLayoutMetrics({
  showNumpad = false, leftHandedMouse = false, kbUnit = 0.18, deskDx = DESK_DX, mouseZ = 1.08,
} = {}) {
  const hasNumpad = Boolean(showNumpad);
  const deskDir = leftHandedMouse ? -1 : 1;
  let kbMainX;
  let mouseBaseX;
  if (hasNumpad) {
    kbMainX = leftHandedMouse ? 0.04 : 0.56;
    mouseBaseX = leftHandedMouse ? 1.9 : -2.06;
  } else {
    kbMainX = deskDx * deskDir;
    mouseBaseX = (-1.795 + deskDx) * deskDir;
  }
  const base98Shift = (-(NUMPAD_GAP_U + NUMPAD_WIDTH_U) / 2) * kbUnit;
  return {
    hasNumpad, deskDir, kbMainX, base98Shift, boardBaseX: kbMainX, boardBase98X: kbMainX + base98Shift, mouseBaseX,
    mouseBaseZ: mouseZ,
  };
}

function applyDeskKeyboardLayout3D(rig, { showNumpad, leftHandedMouse, kbUnit, deskDx, mouseZ = 1.08 } = {}) {
  const m = computeDeskLayoutMetrics({
    showNumpad, leftHandedMouse, kbUnit: kbUnit ?? rig?.kbUnit ?? 0.18, deskDx: deskDx ?? rig?.deskDx ?? DESK_DX, mouseZ,
  });
  if (!rig) return m;
  const place = (obj, x, visible) => {
    if (!obj) return;
    obj.position.x = x;
    obj.visible = visible;
  };
  place(rig.boardBase, m.boardBaseX, !m.hasNumpad);
  place(rig.boardShadow, m.boardBaseX, !m.hasNumpad);
  place(rig.boardBase98, m.boardBase98X, m.hasNumpad);
  place(rig.boardShadow98, m.boardBase98X, m.hasNumpad);
  if (rig.numpadGroup) rig.numpadGroup.visible = m.hasNumpad;
  if (rig.board) rig.board.position.x = 0;
  for (const key of rig.uniqueKeys || []) {
    key.x = m.kbMainX + key.ox;
    key.pos.x = key.x;
    if (key.mesh) key.mesh.position.x = key.x;
  }
  rig.layout = m;
  return m;
}

const lookupKey = (code, getKeyObj, keyMap) => {
  if (typeof getKeyObj === 'function') {
    const k = getKeyObj(code);
    if (k) return k;
  }
  return keyMap && typeof keyMap.get === 'function' ? keyMap.get(code) || null : null;
};

// Where on the desk a paw aims for a key code, a private pointer position or nothing: `out` {x, z} (a new
// object when not given).
function resolveKeyboardTarget3D({
  target, side = 'L', getKeyObj, keyMap, kb = KB_DEFAULT, deskDx = DESK_DX, deskDir = 1, spaceOffsetScale = 0.25,
  restPos = null,
} = {}, out = { x: 0, z: 0 }) {
  const U = kb.unit ?? 0.18;
  const z0 = kb.z0 ?? 0.92;
  const homeX = deskDx * deskDir;
  const homeZ = z0 + 2.5 * U;
  let useRest = false;
  if (target === null || target === undefined) useRest = true;
  else {
    const code = typeof target === 'string' ? target : (typeof target === 'object' && typeof target.code === 'string' ? target.code : null);
    if (code !== null) {
      const key = lookupKey(code, getKeyObj, keyMap);
      const home = key ? null : lookupKey(side === 'L' ? 'KeyJ' : 'KeyF', getKeyObj, keyMap);
      const at = key || home;
      if (at) {
        const shift = key && typeof target === 'object' && (typeof target.spaceOffsetDir === 'number' && target.spaceOffsetDir - target.spaceOffsetDir === 0) ? target.spaceOffsetDir * spaceOffsetScale : 0;
        out.x = (at.pos ? at.pos.x : at.x) + shift;
        out.z = at.pos ? at.pos.z : at.z;
      } else {
        out.x = homeX;
        out.z = homeZ;
      }
      return out;
    }
    if (typeof target === 'object' && (typeof target.privX === 'number' && target.privX - target.privX === 0) && (typeof target.privY === 'number' && target.privY - target.privY === 0)) {
      const ax = (target.privX - 300) / 460;
      const az = (target.privY - 670) / 100;
      const cx = ax < 0 ? 0 : ax > 1 ? 1 : ax;
      const cz = az < 0 ? 0 : az > 1 ? 1 : az;
      out.x = homeX + (cx - 0.5) * 2.2;
      out.z = z0 + (0.6 + cz * 3.8) * U;
      return out;
    }
  }
  if (useRest && restPos) {
    out.x = restPos.x;
    out.z = restPos.z;
  } else {
    out.x = homeX + (side === 'L' ? -0.45 : 0.45);
    out.z = homeZ;
  }
  return out;
}

const pointerCoord = (v) => (typeof v === 'number' && (typeof v === 'number' && v - v === 0) ? v : 0.5);

function computeDeskMouseTarget3D({
  mouseBaseX = MOUSE_HOME.x, mouseBaseZ = MOUSE_HOME.z, wigX = 0, wigY = 0, deskDir = 1, active = true, pointerNorm = null,
  pointerClient = null, pointerActive = false, demoMouseActive = false, viewportW = 1280, viewportH = 720,
  extraOutwardShift = 0,
} = {}, out = {}) {
  const right = deskDir > 0;
  const shift = Math.max(0, (typeof extraOutwardShift === 'number' && extraOutwardShift - extraOutwardShift === 0) ? extraOutwardShift : 0) * (right ? -1 : 1);
  const usePointer = Boolean(active && !demoMouseActive && (pointerNorm || pointerClient));
  let x = 0;
  let z = 0;
  if (usePointer) {
    let W;
    let Q;
    if (pointerNorm) {
      W = pointerCoord(pointerNorm.x);
      Q = pointerCoord(pointerNorm.y);
    } else {
      W = (typeof pointerClient.x === 'number' && pointerClient.x - pointerClient.x === 0) ? pointerClient.x / Math.max(1, viewportW) : 0.5;
      Q = (typeof pointerClient.y === 'number' && pointerClient.y - pointerClient.y === 0) ? pointerClient.y / Math.max(1, viewportH) : 0.5;
    }
    x = (right ? 0.05 : 0.62) - W * 0.67;
    z = -(Q - 0.5) * 0.76;
  } else if (active) {
    const wx = (typeof wigX === 'number' && wigX - wigX === 0) ? wigX : 0;
    const outward = right ? wx < 0 : wx > 0;
    x = outward ? wx * 2.8 : wx;
    z = ((typeof wigY === 'number' && wigY - wigY === 0) ? wigY : 0) * 2.5;
  }
  if (active) {
    x = right ? clamp(x, -0.62, 0.05) : clamp(x, -0.05, 0.62);
    z = clamp(z, -0.38, 0.38);
  } else {
    x = 0;
    z = 0;
  }
  out.clampedWigX = x;
  out.clampedWigY = z;
  out.targetX = mouseBaseX + shift + x;
  out.targetZ = mouseBaseZ + z;
  const moving = !usePointer || pointerActive || wigX !== 0 || wigY !== 0;
  out.moveAmt = moving ? 6 * Math.sqrt(x * x + z * z) : 0;
  return out;
}

// One frame of the keys: held keys sink 0.045 below their rest height, glow fades at 5 per second; with a hit
// colour (plain keyboards) each cap mixes from its base colour toward it by its energy.
function stepDeskKeys3D(keys, { dt = 0, isDown = null, shattered = false, sinkRate = 40, hitColor = null } = {}) {
  const step = dt > 0 ? dt : 0;
  const k = 1 - Math.exp(-sinkRate * step);
  const fade = 5 * dt;
  for (let i = 0; i < keys.length; i += 1) {
    const key = keys[i];
    const down = typeof isDown === 'function' ? Boolean(isDown(key)) : false;
    key.down = down;
    const hit = key.hit - fade;
    key.hit = down ? 1 : hit > 0 ? hit : 0;
    const glow = key.glow - fade;
    key.glow = glow > 0 ? glow : 0;
    const goal = down && !shattered ? 0.045 : 0;
    key.depth += (goal - key.depth) * k;
    const gap = goal - key.depth;
    if (gap < 1e-5 && gap > -1e-5) key.depth = goal;
    if (!shattered) {
      key.pos.y = key.y0 - key.depth;
      if (key.mesh) key.mesh.position.y = key.pos.y;
    }
    if (hitColor && key.mat && key.base) {
      MIX_WEIGHT[0] = key.glow > key.hit ? key.glow : key.hit;
      mixColorByWeight(key.mat.color, key.base, hitColor);
    }
  }
}

export {
  KB_DEFAULT, DESK_DX, KEY_TOP_Y, MOUSE_HOME, DESK_KEYBOARD_ROWS_3D, createRoundedRectShape, createRoundedSlabGeometry, getSharedCapGeometry,
  buildDeskKeyboard3D, computeDeskLayoutMetrics, applyDeskKeyboardLayout3D, resolveKeyboardTarget3D,
  computeDeskMouseTarget3D, stepDeskKeys3D,
};
export { initUprightDeskGear, stepUprightPeripheralPaw } from './uprightDeskGear.js?v=1';
