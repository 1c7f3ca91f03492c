// The desk gamepad: a small pad facing the pet that mirrors the user's controls, its paw poses, head lean and flip.
import { pickHex } from './colorUtils.js?v=5';
import { clamp, clamp01, lerp, easeFactor, mixColorInto } from './deskMath.js?v=1';
import { createMeshKit } from './meshKit.js?v=1';

const GAMEPAD_POS = Object.freeze({ x: 0, y: 0.17, z: 1.24 });
const GAMEPAD_SCALE = 1.32;
const GAMEPAD_TILT = 0.21;
const DEFAULT_GAMEPAD_THEME = Object.freeze({
  shell: '#fffdf9', grip: '#e2d7c8', stick: '#383430', accent: '#f39c2b', rim: '#1e1d1b', style: 'classic',
  faceStyle: 'colorful', shellSide: null,
});
const FACE_BUTTONS = Object.freeze([
  ['South', 'btn_south', 0, 0.145, '#68b878'], ['East', 'btn_east', 0.145, 0, '#e86f6a'],
  ['West', 'btn_west', -0.145, 0, '#629ce8'], ['North', 'btn_north', 0, -0.145, '#f0be52'],
]);
const CHIP_ANCHORS = Object.freeze({
  South: 'btn_south', East: 'btn_east', West: 'btn_west', North: 'btn_north', DPadUp: 'dpad_up', DPadDown: 'dpad_down',
  DPadLeft: 'dpad_left', DPadRight: 'dpad_right', LB: 'lb', RB: 'rb', LT: 'lt', RT: 'rt', L3: 'lstick', R3: 'rstick',
  Start: 'start', Select: 'select',
});
// The pad faces the pet, so the pet's right paw serves the pad's left-hand controls.
const LEFT_HAND_CONTROLS = Object.freeze(new Set(['DPadUp', 'DPadDown', 'DPadLeft', 'DPadRight', 'LB', 'LT', 'L3', 'Select']));
const RIGHT_HAND_CONTROLS = Object.freeze(new Set(['South', 'East', 'West', 'North', 'RB', 'RT', 'R3', 'Start']));
const STICK_ANCHORS = Object.freeze(new Set(['lstick', 'rstick']));
const NO_PRESSED = Object.freeze(new Set());
const SHELL_OUTLINE = Object.freeze([
  [-0.55, -0.44], [0.55, -0.44], [0.84, -0.33], [0.94, -0.04], [0.92, 0.3], [0.8, 0.54], [0.6, 0.52], [0.46, 0.26],
  [0.2, 0.2], [-0.2, 0.2], [-0.46, 0.26], [-0.6, 0.52], [-0.8, 0.54], [-0.92, 0.3], [-0.94, -0.04], [-0.84, -0.33],
]);

function shellShape(THREE, grow = 0) {
  const pts = SHELL_OUTLINE.map(([x, z]) => new THREE.Vector3(x * (1 + grow), 0, z * (1 + grow)));
  const curve = new THREE.CatmullRomCurve3(pts, true, 'centripetal');
  const s = new THREE.Shape();
  curve.getSpacedPoints(96).forEach((p, i) => (i ? s.lineTo(p.x, -p.z) : s.moveTo(p.x, -p.z)));
  return s;
}

function createDeskGamepad3D(THREE) {
  const kit = createMeshKit(THREE);
  const { geo, mat, mesh, anchor, anchors } = kit;
  const group = new THREE.Group();
  group.name = 'deskGamepad';
  const bodyPivot = new THREE.Group();
  bodyPivot.position.set(GAMEPAD_POS.x, GAMEPAD_POS.y, GAMEPAD_POS.z);
  group.add(bodyPivot);
  const body = new THREE.Group();
  body.rotation.y = Math.PI;
  bodyPivot.add(body);

  const extrude = (grow, depth) => {
    const g = new THREE.ExtrudeGeometry(shellShape(THREE, grow), {
      depth, bevelEnabled: true, bevelThickness: 0.02, bevelSize: 0.02, bevelSegments: 2, curveSegments: 8,
    });
    g.rotateX(-Math.PI / 2);
    return geo(g);
  };
  const m = {
    shellTop: mat('#fffdf9'), shellSide: mat('#f0ebe2'), rim: mat('#1e1d1b', { side: THREE.BackSide }),
    grip: mat('#e2d7c8'), accent: mat('#f39c2b'), lightBar: mat('#f39c2b'), duotone: mat('#e2d7c8'),
    jellyBoard: mat('#4b4038'), jellyStrip: mat('#f39c2b'), jellyMotor: mat('#8c8074'),
    stickBase: mat('#2d2a27'), dpad: mat('#383430'), faceTop: mat('#ffffff', { transparent: true, opacity: 0.42 }),
    shadow: mat('#231b16', { transparent: true, opacity: 0.14, depthWrite: false }),
  };
  const shell = mesh(extrude(0, 0.1), [m.shellTop, m.shellSide], body, 0, -0.02, 0);
  const rim = mesh(extrude(0.035, 0.1), m.rim, body, 0, -0.03, 0);
  rim.scale.y = 1.1;
  const padGeo = geo(new THREE.SphereGeometry(0.2, 16, 10));
  const gripPads = [-1, 1].map((s) => {
    const g = mesh(padGeo, m.grip, body, s * 0.7, 0.1, 0.34);
    g.scale.set(0.76, 0.19, 1.32);
    return g;
  });
  const lightBar = mesh(geo(new THREE.BoxGeometry(0.28, 0.022, 0.048)), m.lightBar, body, 0, 0.126, -0.34);

  const duotoneGroup = new THREE.Group();
  duotoneGroup.visible = false;
  body.add(duotoneGroup);
  const plate = mesh(geo(new THREE.CylinderGeometry(0.3, 0.3, 0.012, 28)), m.duotone, duotoneGroup, 0, 0.122, 0.02);
  plate.scale.set(1.5, 1, 0.62);
  mesh(geo(new THREE.BoxGeometry(0.9, 0.008, 0.03)), m.accent, duotoneGroup, 0, 0.124, -0.27);
  const jellyInternalsGroup = new THREE.Group();
  jellyInternalsGroup.visible = false;
  body.add(jellyInternalsGroup);
  mesh(geo(new THREE.BoxGeometry(1.1, 0.014, 0.42)), m.jellyBoard, jellyInternalsGroup, 0, 0.03, -0.06);
  mesh(geo(new THREE.BoxGeometry(0.7, 0.01, 0.03)), m.jellyStrip, jellyInternalsGroup, 0, 0.045, -0.2);
  const motorGeo = geo(new THREE.CylinderGeometry(0.07, 0.07, 0.05, 14));
  for (const s of [-1, 1]) mesh(motorGeo, m.jellyMotor, jellyInternalsGroup, s * 0.7, 0.04, 0.32);

  const controls = {};
  const control = (name, object, material, extra = {}) => {
    controls[name] = { name, object, material, glow: 0, press: 0, baseY: object.position.y, baseZ: object.position.z, ...extra };
    return controls[name];
  };
  const shoulderGeo = geo(new THREE.BoxGeometry(0.32, 0.06, 0.1));
  const triggerGeo = geo(new THREE.BoxGeometry(0.26, 0.09, 0.1));
  for (const [name, tName, s] of [['lb', 'lt', -1], ['rb', 'rt', 1]]) {
    const sh = mesh(shoulderGeo, mat('#e2d7c8'), body, s * 0.56, 0.088, -0.45);
    anchor(name, sh, 0, 0.055, 0.02);
    control(name, sh, sh.material);
    const tr = mesh(triggerGeo, mat('#4a4541'), body, s * 0.56, 0.032, -0.53);
    anchor(tName, tr, 0, 0.058, 0.04);
    control(tName, tr, tr.material);
  }
  const stickBaseGeo = geo(new THREE.CylinderGeometry(0.1, 0.11, 0.03, 20));
  const ringGeo = geo(new THREE.TorusGeometry(0.1, 0.011, 6, 24));
  const stemGeo = geo(new THREE.CylinderGeometry(0.03, 0.03, 0.06, 10));
  const capGeo = geo(new THREE.CylinderGeometry(0.075, 0.068, 0.032, 18));
  for (const [name, x, z] of [['lstick', -0.62, -0.1], ['rstick', 0.32, 0.12]]) {
    mesh(stickBaseGeo, m.stickBase, body, x, 0.11, z);
    const ring = mesh(ringGeo, m.accent, body, x, 0.125, z);
    ring.rotation.x = Math.PI / 2;
    const pivot = new THREE.Group();
    pivot.position.set(x, 0.12, z);
    body.add(pivot);
    mesh(stemGeo, m.dpad, pivot, 0, 0.03, 0);
    const capMat = mat('#383430');
    const cap = mesh(capGeo, capMat, pivot, 0, 0.068, 0);
    anchor(name, pivot, 0, 0.132, 0);
    control(name, cap, capMat, { pivot, tiltX: 0, tiltZ: 0 });
  }
  const dpad = new THREE.Group();
  dpad.position.set(-0.34, 0.128, 0.13);
  body.add(dpad);
  const dpadMat = mat('#383430');
  mesh(geo(new THREE.BoxGeometry(0.2, 0.03, 0.066)), dpadMat, dpad);
  mesh(geo(new THREE.BoxGeometry(0.066, 0.03, 0.2)), dpadMat, dpad);
  anchor('dpad', dpad, 0, 0, 0);
  for (const [n, x, z] of [['dpad_up', 0, -0.1], ['dpad_down', 0, 0.1], ['dpad_left', -0.1, 0], ['dpad_right', 0.1, 0]]) {
    anchor(n, dpad, x, 0, z);
  }
  control('dpad', dpad, dpadMat, { tiltX: 0, tiltZ: 0 });
  const face = new THREE.Group();
  face.position.set(0.62, 0.124, -0.1);
  body.add(face);
  const faceGeo = geo(new THREE.CylinderGeometry(0.055, 0.058, 0.032, 16));
  const faceTopGeo = geo(new THREE.CircleGeometry(0.034, 14));
  for (const [id, name, x, z, color] of FACE_BUTTONS) {
    const bm = mat(color);
    const b = mesh(faceGeo, bm, face, x, 0, z);
    const top = mesh(faceTopGeo, m.faceTop, b, -0.008, 0.017, -0.008);
    top.rotation.x = -Math.PI / 2;
    anchor(name, b, 0, 0.02, 0);
    control(name, b, bm, { id, fixedColor: color });
  }
  const pillGeo = geo(new THREE.CylinderGeometry(0.028, 0.028, 0.05, 10));
  for (const [name, x] of [['select', -0.15], ['start', 0.15]]) {
    const pm = mat('#e2d7c8');
    const p = mesh(pillGeo, pm, body, x, 0.128, -0.1);
    p.rotation.x = Math.PI / 2;
    p.scale.set(1, 1.4, 0.6);
    anchor(name, p, 0, 0, 0.02);
    control(name, p, pm);
  }
  anchor('rest_L', body, 0.62, 0.21, -0.06);
  anchor('rest_R', body, -0.62, 0.27, -0.06);
  anchor('grip_L', body, 0.76, 0.14, 0.08);
  anchor('grip_R', body, -0.76, 0.14, 0.08);
  const shadowMesh = new THREE.Mesh(geo(new THREE.CircleGeometry(1.16, 32)), m.shadow);
  shadowMesh.rotation.x = -Math.PI / 2;
  shadowMesh.position.set(0, 0.003, GAMEPAD_POS.z);
  shadowMesh.userData.excludeFromPetOutline = true;
  group.add(shadowMesh);
  bodyPivot.scale.setScalar(GAMEPAD_SCALE);
  group.visible = false;

  // Colour state: the colours each control eases from and toward, as THREE.Color objects kept across frames.
  const C = {
    hit: new THREE.Color('#f39c2b'), accent: new THREE.Color('#f39c2b'), grip: new THREE.Color('#e2d7c8'),
    capBase: new THREE.Color('#383430'), dpadBase: new THREE.Color('#383430'), trigger: new THREE.Color('#4a4541'),
    white: new THREE.Color('#ffffff'), flipRed: new THREE.Color('#ff4433'), face: {},
  };
  const motion = { sink: 0, roll: 0, flipFirstAt: null };
  let styleId = 'classic';

  function applyGamepadTheme(theme, hitColor) {
    const t = { ...DEFAULT_GAMEPAD_THEME, ...(theme || {}) };
    const shellHex = pickHex(t.shell, DEFAULT_GAMEPAD_THEME.shell);
    const gripHex = pickHex(t.grip, DEFAULT_GAMEPAD_THEME.grip);
    const stickHex = pickHex(t.stick, DEFAULT_GAMEPAD_THEME.stick);
    const accentHex = pickHex(t.accent, DEFAULT_GAMEPAD_THEME.accent);
    const rimHex = pickHex(t.rim, DEFAULT_GAMEPAD_THEME.rim);
    const tone = (a, b, k) => new THREE.Color(a).lerp(new THREE.Color(b), k);
    m.shellTop.color.set(shellHex);
    m.shellSide.color.copy(t.shellSide && pickHex(t.shellSide, null) ? new THREE.Color(t.shellSide.trim()) : tone(shellHex, rimHex, 0.12));
    m.rim.color.set(rimHex);
    m.grip.color.set(gripHex);
    m.duotone.color.set(gripHex);
    m.accent.color.set(accentHex);
    m.lightBar.color.set(accentHex);
    C.accent.set(accentHex);
    C.grip.set(gripHex);
    C.hit.set(pickHex(hitColor, accentHex));
    styleId = ['classic', 'duotone', 'jelly'].includes(t.style) ? t.style : 'classic';
    const jelly = styleId === 'jelly';
    m.shellTop.transparent = jelly;
    m.shellTop.opacity = jelly ? 0.58 : 1;
    m.shellSide.transparent = jelly;
    m.shellSide.opacity = jelly ? 0.72 : 1;
    m.shellTop.needsUpdate = true;
    m.shellSide.needsUpdate = true;
    jellyInternalsGroup.visible = jelly;
    m.jellyBoard.color.copy(tone(stickHex, accentHex, 0.22));
    m.jellyStrip.color.set(accentHex);
    m.jellyMotor.color.copy(tone(gripHex, stickHex, 0.45));
    duotoneGroup.visible = styleId === 'duotone';
    for (const g of gripPads) g.scale.set(...(styleId === 'duotone' ? [1.02, 0.19, 1.66] : [0.76, 0.19, 1.32]));
    m.stickBase.color.copy(tone(stickHex, '#0c0b0a', 0.22));
    C.capBase.set(stickHex);
    C.dpadBase.set(stickHex);
    C.trigger.copy(tone(stickHex, '#ffffff', 0.1));
    const themed = t.faceStyle === 'themed';
    const faceColors = {
      btn_south: themed ? accentHex : '#68b878',
      btn_east: themed ? tone(accentHex, '#ffffff', 0.22) : '#e86f6a',
      btn_west: themed ? tone(accentHex, gripHex, 0.42) : '#629ce8',
      btn_north: themed ? tone(accentHex, shellHex, 0.34) : '#f0be52',
    };
    for (const [name, c] of Object.entries(faceColors)) {
      C.face[name] = c instanceof THREE.Color ? c : new THREE.Color(c);
    }
    for (const c of Object.values(controls)) c.material.color.copy(baseColorOf(c));
  }

  function applyDeskTheme(desk, hitColor) {
    const d = desk || {};
    const base = pickHex(d.base, null);
    applyGamepadTheme({
      shell: pickHex(d.mouseBody, pickHex(d.keyPlain, '#fffdf9')),
      grip: pickHex(d.keyMod, '#e6ddd0'),
      stick: base ? `#${new THREE.Color(base).lerp(new THREE.Color('#ffffff'), 0.14).getHexString()}` : '#383430',
      accent: pickHex(d.keyAccent, pickHex(d.mouseWheel, '#f39c2b')),
      rim: base || '#1e1d1b', style: 'classic', faceStyle: 'colorful',
    }, hitColor);
  }

  function baseColorOf(c) {
    const { name } = c;
    if (name === 'dpad') return C.dpadBase;
    if (name === 'lstick' || name === 'rstick') return C.capBase;
    if (name === 'lt' || name === 'rt') return C.trigger;
    if (C.face[name]) return C.face[name];
    return C.grip;
  }
  applyGamepadTheme(DEFAULT_GAMEPAD_THEME, null);

  const result = { stage: 'none', liftY: 0, shakeX: 0, afterImpact: 0 };

  // The frame's entry: while the pad is hidden (most frames) it only resets the result. Kept small so that it
  // is optimised early; the rest of the work is `updateShown`, and the numbers go on as the caller's own
  // arguments (nothing new to box).
  function update(state, dt, now, visibility, reduceMotion, flip, motionRecord) {
    // Falls back to `visibility` itself: merged with `undefined`, a number read here would be boxed.
    const mv = motionRecord ? motionRecord.vis : visibility;
    const vis = typeof mv === 'number' && mv - mv === 0 ? mv : visibility;
    if (typeof vis === 'number' && vis > 0.015) return updateShown(state, dt, now, visibility, reduceMotion, flip, motionRecord);
    result.stage = 'none';
    result.liftY = 0;
    result.shakeX = 0;
    result.afterImpact = 0;
    group.visible = false;
    return result;
  }

  function updateShown(state, dt, now, visibility, reduceMotion, flip, motionRecord) {
    const s = state || {};
    const dRaw = (typeof dt === 'number' && dt - dt === 0) ? dt : 0.016;
    const d = dRaw < 0.001 ? 0.001 : dRaw > 0.05 ? 0.05 : dRaw;
    const vis = motionRecord && (typeof motionRecord.vis === 'number' && motionRecord.vis - motionRecord.vis === 0) ? motionRecord.vis
      : ((typeof visibility === 'number' && visibility - visibility === 0) ? visibility : 0);
    const v = vis < 0 ? 0 : vis > 1 ? 1 : vis;
    result.stage = 'none';
    result.liftY = 0;
    result.shakeX = 0;
    result.afterImpact = 0;
    group.visible = v > 0.015;
    if (!group.visible) return result;
    const pressed = s.pressed instanceof Set ? s.pressed : NO_PRESSED;
    const lt = pressed.has('LT') ? 1 : clamp01(s.lt || 0);
    const rt = pressed.has('RT') ? 1 : clamp01(s.rt || 0);
    // Sticks.
    for (let si = 0; si < 2; si += 1) {
      const c = controls[si ? 'rstick' : 'lstick'];
      const x = si ? s.rx : s.lx;
      const y = si ? s.ry : s.ly;
      const press = si ? 'R3' : 'L3';
      const sx = clamp((typeof x === 'number' && x - x === 0) ? x : 0, -1, 1);
      const sy = clamp((typeof y === 'number' && y - y === 0) ? y : 0, -1, 1);
      c.tiltX += (-sy * 0.42 - c.tiltX) * easeFactor(26, d);
      c.tiltZ += (-sx * 0.42 - c.tiltZ) * easeFactor(26, d);
      c.pivot.rotation.set(c.tiltX, 0, c.tiltZ);
      c.press += ((pressed.has(press) ? 1 : 0) - c.press) * easeFactor(30, d);
      c.object.position.y = c.baseY - 0.022 * c.press;
      const defl = pressed.has(press) ? 1 : Math.hypot(sx, sy);
      c.glow += ((defl > 0.15 ? Math.min(1, defl) : 0) - c.glow) * easeFactor(18, d);
      mixColorInto(c.material.color, C.capBase, C.hit, 0.42 * c.glow);
    }
    // D-pad.
    const dp = controls.dpad;
    const up = pressed.has('DPadUp') ? 1 : 0;
    const down = pressed.has('DPadDown') ? 1 : 0;
    const left = pressed.has('DPadLeft') ? 1 : 0;
    const right = pressed.has('DPadRight') ? 1 : 0;
    dp.tiltX += ((down - up) * 0.18 - dp.tiltX) * easeFactor(28, d);
    dp.tiltZ += ((left - right) * 0.18 - dp.tiltZ) * easeFactor(28, d);
    dp.object.rotation.set(dp.tiltX, 0, dp.tiltZ);
    const anyDir = up || down || left || right;
    dp.object.position.y = dp.baseY - (anyDir ? 0.012 : 0);
    mixColorInto(dp.material.color, C.dpadBase, C.hit, anyDir ? 0.72 : 0);
    // Buttons.
    for (const [id, name] of FACE_BUTTONS) {
      const c = controls[name];
      glowToward(c, pressed.has(id), d);
      c.object.position.y = -0.022 * c.glow;
      mixColorInto(c.material.color, C.face[name], C.white, 0.38 * c.glow);
    }
    for (let si = 0; si < 2; si += 1) {
      const c = controls[si ? 'start' : 'select'];
      const id = si ? 'Start' : 'Select';
      glowToward(c, pressed.has(id), d);
      c.object.position.y = c.baseY - 0.016 * c.glow;
      mixColorInto(c.material.color, C.grip, C.hit, 0.85 * c.glow);
    }
    for (let si = 0; si < 2; si += 1) {
      const c = controls[si ? 'rb' : 'lb'];
      const id = si ? 'RB' : 'LB';
      glowToward(c, pressed.has(id), d);
      c.object.position.y = c.baseY - 0.022 * c.glow;
      c.object.position.z = c.baseZ - 0.024 * c.glow;
      mixColorInto(c.material.color, C.grip, C.hit, 0.85 * c.glow);
    }
    for (let si = 0; si < 2; si += 1) {
      const c = controls[si ? 'rt' : 'lt'];
      const value = si ? rt : lt;
      c.press += (value - c.press) * easeFactor(28, d);
      c.object.position.z = c.baseZ - 0.048 * c.press;
      c.object.position.y = c.baseY - 0.014 * c.press;
      mixColorInto(c.material.color, C.trigger, C.hit, 0.9 * c.press);
    }
    // Whole-pad sink and roll.
    let count = anyDir ? 1 : 0;
    for (const n of pressed) if (!n.startsWith('DPad') && n !== 'LT' && n !== 'RT') count += 1;
    if (lt > 0.25) count += 1;
    if (rt > 0.25) count += 1;
    const sinkGoal = reduceMotion ? 0 : Math.min(0.016, 0.005 * count);
    const rollGoal = reduceMotion ? 0 : clamp(-(0.032 * (s.lx || 0) + 0.018 * (s.rx || 0)), -0.045, 0.045);
    motion.sink += (sinkGoal - motion.sink) * easeFactor(22, d);
    motion.roll += (rollGoal - motion.roll) * easeFactor(14, d);
    // Flip.
    let z = 0;
    let pitch = 0;
    let roll = 0;
    const flipping = Boolean(flip && flip.active);
    if (flipping) {
      const start = (typeof flip.flipAt === 'number' && flip.flipAt - flip.flipAt === 0) ? flip.flipAt : now;
      const t = now - start;
      const f = reduceMotion ? 0.35 : 1;
      if (t < 140) {
        result.stage = 'lift';
        result.liftY = -Math.sin((t / 140) * Math.PI) * 0.03;
      } else if (t < 440) {
        const A = 1 - (1 - (t - 140) / 300) ** 3;
        result.stage = 'lift';
        result.liftY = 0.88 * A;
        z = -0.12 * A;
        result.shakeX = Math.sin(0.095 * now) * 0.09 * A * f;
        pitch = -0.56 * A;
        roll = Math.sin(0.085 * now) * 0.24 * A * f;
      } else if (t < 560) {
        const A = ((t - 440) / 120) ** 2;
        result.stage = 'slam';
        result.liftY = lerp(0.88, -0.045, A);
        z = lerp(-0.12, 0.03, A);
        pitch = lerp(-0.56, 0.1, A);
      } else {
        result.stage = 'aftermath';
        if (motion.flipFirstAt !== start) {
          motion.flipFirstAt = start;
          const sm = flip.sm;
          if (sm) {
            sm.keyboardShock = 1;
            sm.joltAt = now;
            sm.thump = Math.max(sm.thump || 0, 1.5);
            if (typeof sm._queueParticle === 'function') sm._queueParticle('angry');
            else if (Array.isArray(sm.pendingParticles)) sm.pendingParticles.push({ kind: 'angry' });
          }
        }
        const D = (t - 560) / 1000;
        const A = Math.exp(-4.4 * D) * f;
        result.liftY = Math.abs(Math.sin(24 * D)) * 0.14 * A;
        result.shakeX = Math.sin(42 * D) * 0.055 * A;
        roll = Math.sin(36 * D) * 0.16 * A;
        pitch = Math.cos(28 * D) * 0.08 * A;
        result.afterImpact = t - 560;
      }
      mixColorInto(m.lightBar.color, C.accent, C.flipRed, 0.55 + 0.45 * (0.5 + 0.5 * Math.sin(0.038 * now)));
      lightBar.scale.x = 1.18;
    } else {
      m.lightBar.color.copy(C.accent);
      lightBar.scale.x = reduceMotion ? 1 : 0.88 + 0.12 * (0.82 + 0.18 * Math.sin(0.004 * now));
    }
    // Placement.
    const rec = motionRecord || null;
    const sx = rec ? rec.scaleX : lerp(0.68, 1, v);
    const sy = rec ? rec.scaleY : lerp(0.68, 1, v);
    const sz = rec ? rec.scaleZ : lerp(0.68, 1, v);
    const offY = rec ? rec.offsetY : (1 - v) * -0.34;
    const offZ = rec ? rec.offsetZ : 0;
    const pitchOff = rec ? rec.pitchOffset : 0;
    bodyPivot.position.set(result.shakeX, GAMEPAD_POS.y + offY - motion.sink + result.liftY, GAMEPAD_POS.z + offZ + z);
    bodyPivot.scale.set(sx * GAMEPAD_SCALE, sy * GAMEPAD_SCALE, sz * GAMEPAD_SCALE);
    bodyPivot.rotation.set(GAMEPAD_TILT + pitchOff + pitch, 0, roll + motion.roll);
    const fade = clamp(1 - 0.55 * Math.max(0, result.liftY), 0.35, 1);
    m.shadow.opacity = 0.14 * (rec ? rec.shadowOpacity : v) * fade;
    shadowMesh.scale.setScalar(Math.max(0.001, sx * fade));
    return result;
  }

  const worldOf = (name, lift, out) => {
    const a = anchors[name] || anchors.btn_south;
    group.updateMatrixWorld(true);
    a.getWorldPosition(out);
    out.y += lift;
    return out;
  };

  return {
    group, bodyPivot, duotoneGroup, jellyInternalsGroup, shadowMesh, anchors,
    applyGamepadTheme, applyDeskTheme, update,
    getPawTargetWorld(side, name = 'rest', out = new THREE.Vector3()) {
      const n = name === 'rest' ? `rest_${side === 'R' ? 'R' : 'L'}` : name;
      return worldOf(n, STICK_ANCHORS.has(n) ? 0.055 : 0.068, out);
    },
    getGripWorld(side, out = new THREE.Vector3()) {
      return worldOf(`grip_${side === 'R' ? 'R' : 'L'}`, 0, out);
    },
    getChipWorldPos(control, out = new THREE.Vector3()) {
      const id = typeof control === 'string' ? control.replace(/^GP_/, '') : '';
      return worldOf(Object.hasOwn(CHIP_ANCHORS, id) ? CHIP_ANCHORS[id] : 'btn_south', 0.36, out);
    },
    getExcludeGroup: () => group,
    getStyle: () => styleId,
    dispose() {
      group.parent?.remove(group);
      kit.dispose();
    },
  };
}

function glowToward(c, on, d) {
  c.glow += ((on ? 1 : 0) - c.glow) * easeFactor(on ? 34 : 14, d);
}

const stickDeflection = (x, y) => Math.hypot((typeof x === 'number' && x - x === 0) ? x : 0, (typeof y === 'number' && y - y === 0) ? y : 0);

// Where a paw goes on the pad: the last tapped control, a deflected stick, a pulled trigger, else its idle spot.
function resolveGamepadPawPose(gamepad, state, side, now, out, options = {}) {
  if (!gamepad || !out) return { active: false, target: 'rest', tapping: false, stickRiding: false };
  const s = state || {};
  const rightPaw = side === 'R';
  const controlsOfSide = rightPaw ? LEFT_HAND_CONTROLS : RIGHT_HAND_CONTROLS;
  const pressed = s.pressed instanceof Set ? s.pressed : new Set();
  let anyHeld = false;
  for (const n of pressed) if (controlsOfSide.has(n)) anyHeld = true;
  const tapAt = rightPaw ? s.leftTapAt : s.rightTapAt;
  const t = (typeof tapAt === 'number' && tapAt - tapAt === 0) ? now - tapAt : Infinity;
  let target;
  let lift;
  let tapping = false;
  if (anyHeld || t < 240) {
    target = (rightPaw ? s.leftTapTarget : s.rightTapTarget) || (rightPaw ? 'dpad' : 'btn_south');
    tapping = t < 85;
    lift = t >= 0 && t < 72 ? Math.sin((t / 72) * Math.PI) * 0.14 : (anyHeld ? -0.018 : 0);
  } else if (stickDeflection(rightPaw ? s.lx : s.rx, rightPaw ? s.ly : s.ry) > 0.14) {
    target = rightPaw ? 'lstick' : 'rstick';
    lift = -0.008;
  } else if ((rightPaw ? s.lt : s.rt) > 0.25) {
    target = rightPaw ? 'lt' : 'rt';
    lift = -0.014;
  } else {
    target = rightPaw ? options.leftIdleTarget || 'lstick' : options.rightIdleTarget || 'rest';
    lift = 0.045;
  }
  gamepad.getPawTargetWorld(side, target, out);
  out.y += lift;
  return { active: true, target, tapping, stickRiding: STICK_ANCHORS.has(target) };
}

function computeGamepadHeadLean(state, out = {}) {
  const s = state || {};
  const c = (v) => clamp((typeof v === 'number' && v - v === 0) ? v : 0, -1, 1);
  const x = clamp(0.78 * c(s.lx) + 0.36 * c(s.rx), -1, 1);
  const y = clamp(0.62 * c(s.ly) + 0.42 * c(s.ry), -1, 1);
  out.headYaw = 0.24 * x;
  out.headPitch = 0.14 - 0.11 * y;
  out.headRoll = -0.16 * x;
  out.gazeX = 0.68 * x;
  out.gazeY = 0.46 - 0.28 * y;
  out.bodyLeanX = 0.075 * x;
  return out;
}

export {
  GAMEPAD_POS, GAMEPAD_SCALE, DEFAULT_GAMEPAD_THEME, createDeskGamepad3D, resolveGamepadPawPose, computeGamepadHeadLean,
};
