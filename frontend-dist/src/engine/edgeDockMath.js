// The docked peek pose: camera basis, head and paw anchors per edge and species, the docked controller
// (blend, gaze, blinks, small acts, pats), hover hysteresis and the widened hit rectangles.
import { random } from './random.js?v=1';
import { computeVirtualDepthGaze } from './gazeMath.js?v=1';

const DOCK_EDGES = Object.freeze(['left', 'right', 'top']);
const DEFAULT_CAM = Object.freeze({ x: 0, y: 5, z: 10.2 });
const DEFAULT_LOOK = Object.freeze({ x: 0, y: 1.32, z: 0.45 });
const DOCK_ACTS = Object.freeze({ dart_lr: 1.55, curious_tilt: 1.85, ear_wiggle: 0.72, slow_blink: 0.42, shy_peek: 1.65 });
const DOCK_ACT_IDS = Object.freeze(Object.keys(DOCK_ACTS));
const SPIDER_SIDE_ACTS = Object.freeze({ wall_snuggle: 1.75, edge_scoot: 2 });
const SPIDER_TOP_ACTS = Object.freeze({ silk_bob: 1.85, silk_sway: 2.4 });
const PAT_SECONDS = 0.85;

const profileRow = (pawSpread, pawInset, pawStagger, pawDepthOffset, sideUpperSpreadExtra, sideLowerSpreadExtra, sideUpperDepthBoost, sideLowerDepthBoost, pawRollMul, pawCurlBase, motionStyle) => Object.freeze({
  pawSpread, pawInset, pawStagger, pawDepthOffset, sideUpperSpreadExtra, sideLowerSpreadExtra, sideUpperDepthBoost, sideLowerDepthBoost, pawRollMul, pawCurlBase, motionStyle,
});

const SPECIES_DOCK_PAW_PROFILES = Object.freeze({
  cat: profileRow(0.228, 0.038, 0.048, -0.42, 0.155, 0.045, 0.38, 0.26, 1, 0.2, 'knead'),
  frog: profileRow(0.27, 0.052, 0.04, -0.44, 0.13, 0.035, 0.36, 0.24, 1.12, 0.14, 'suction'),
  capybara: profileRow(0.232, 0.044, 0.026, -0.43, 0.165, 0.045, 0.38, 0.26, 0.72, 0.19, 'zen'),
  corgi: profileRow(0.242, 0.044, 0.042, -0.42, 0.17, 0.048, 0.39, 0.26, 0.94, 0.21, 'trot'),
  hamster: profileRow(0.228, 0.04, 0.034, -0.4, 0.16, 0.045, 0.38, 0.26, 0.85, 0.23, 'nibble'),
  chinchilla: profileRow(0.26, 0.044, 0.04, -0.42, 0.135, 0.038, 0.38, 0.26, 0.96, 0.2, 'velvet'),
  sheep: profileRow(0.292, 0.05, 0.022, -0.42, 0.135, 0.035, 0.42, 0.28, 0.78, 0.18, 'hoof_tap'),
});
const GENERIC_DOCK_PAW_PROFILE = profileRow(0.215, 0.055, 0.048, -0.42, 0.155, 0.045, 0.38, 0.26, 1, 0.2, 'knead');

// Style pulses per paw and their gains (hover, pat, breath).
const PAW_MOTION_STYLES = Object.freeze({
  knead: { l: (t) => Math.max(0, Math.sin(1.15 * t)) ** 4 * 0.45, r: (t) => Math.max(0, Math.sin(1.15 * t + Math.PI)) ** 4 * 0.45, hover: 0.78, pat: 0.62, breath: 0.18 },
  suction: { l: (t) => (Math.sin(0.95 * t) / 2 + 0.5) * 0.22, r: (t) => 0.92 * (Math.sin(0.95 * t) / 2 + 0.5) * 0.22, hover: 0.66, pat: 0.52, breath: 0.1 },
  zen: { l: (t) => (Math.sin(0.72 * t) / 2 + 0.5) * 0.08, r: (t) => (Math.sin(0.72 * t) / 2 + 0.5) * 0.08, hover: 0.32, pat: 0.36, breath: 0.06 },
  trot: { l: (t) => Math.max(0, Math.sin(2.15 * t)) ** 4 * 0.36, r: (t) => Math.max(0, Math.sin(2.15 * t + Math.PI)) ** 4 * 0.36, hover: 0.88, pat: 0.74, breath: 0.16 },
  nibble: {
    l: (t, hv, pat) => (0.42 * Math.max(0, Math.sin(0.85 * t)) ** 6 + 0.28 * hv + 0.35 * pat) * Math.abs(Math.sin(9.5 * t)),
    r: (t, hv, pat) => (0.42 * Math.max(0, Math.sin(0.85 * t)) ** 6 + 0.28 * hv + 0.35 * pat) * Math.abs(Math.sin(9.5 * t + 1.4)),
    hover: 0.68, pat: 0.58, breath: 0.12,
  },
  velvet: { l: (t) => (Math.sin(1.35 * t) / 2 + 0.5) * 0.26, r: (t) => (Math.sin(1.35 * t + Math.PI) / 2 + 0.5) * 0.26, hover: 0.72, pat: 0.56, breath: 0.14 },
  hoof_tap: { l: (t) => Math.max(0, Math.sin(1.65 * t)) ** 8 * 0.4, r: (t) => Math.max(0, Math.sin(1.65 * t + 0.88 * Math.PI)) ** 8 * 0.4, hover: 0.74, pat: 0.68, breath: 0.12 },
});

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const smoothstep = (a, b, x) => {
  const u = clamp((x - a) / (b - a), 0, 1);
  return u * u * (3 - 2 * u);
};
const round4 = (v) => Math.round(v * 10000) / 10000;

function normalizeDockEdge(edge) {
  return DOCK_EDGES.includes(edge) ? edge : null;
}

function getEdgePeekRollRad(edge) {
  switch (normalizeDockEdge(edge)) {
    case 'right': return 1.29;
    case 'left': return -1.29;
    case 'top': return Math.PI;
    default: return 0;
  }
}

function getSpeciesDockPawProfile(species) {
  return SPECIES_DOCK_PAW_PROFILES[String(species || '').toLowerCase()] || SPECIES_DOCK_PAW_PROFILES.cat;
}

const v3 = () => ({ x: 0, y: 0, z: 0 });

function computeDockCameraBasis(camera, look, depth = 9.8, out = null) {
  const b = out || { camPos: v3(), forward: v3(), right: v3(), up: v3(), back: v3(), depth: 0, halfH: 0, halfW: 0 };
  const cp = camera && camera.position ? camera.position : DEFAULT_CAM;
  const lk = look || DEFAULT_LOOK;
  b.camPos.x = cp.x;
  b.camPos.y = cp.y;
  b.camPos.z = cp.z;
  let fx = lk.x - cp.x;
  let fy = lk.y - cp.y;
  let fz = lk.z - cp.z;
  const fl = Math.sqrt(fx * fx + fy * fy + fz * fz) || 1;
  fx /= fl;
  fy /= fl;
  fz /= fl;
  b.forward.x = fx;
  b.forward.y = fy;
  b.forward.z = fz;
  let rx = -fz;
  let rz = fx;
  const rl = Math.sqrt(rx * rx + rz * rz) || 1;
  rx /= rl;
  rz /= rl;
  b.right.x = rx;
  b.right.y = 0;
  b.right.z = rz;
  // up = right × forward
  b.up.x = 0 * fz - rz * fy;
  b.up.y = rz * fx - rx * fz;
  b.up.z = rx * fy - 0 * fx;
  b.back.x = -fx;
  b.back.y = -fy;
  b.back.z = -fz;
  b.depth = depth;
  const fov = camera && Number.isFinite(camera.fov) ? camera.fov : 29;
  const aspect = camera && camera.aspect > 0.1 ? camera.aspect : 420 / 330;
  b.halfH = depth * Math.tan((fov * Math.PI) / 360);
  b.halfW = b.halfH * aspect;
  return b;
}

function ndcToWorldOnBasis(basis, nx, ny, offset = 0, out = v3()) {
  const d = basis.depth + offset;
  const s = d / basis.depth;
  const ax = nx * basis.halfW * s;
  const ay = ny * basis.halfH * s;
  out.x = basis.camPos.x + basis.forward.x * d + basis.right.x * ax + basis.up.x * ay;
  out.y = basis.camPos.y + basis.forward.y * d + basis.right.y * ax + basis.up.y * ay;
  out.z = basis.camPos.z + basis.forward.z * d + basis.right.z * ax + basis.up.z * ay;
  return out;
}

function projectScreenGazeToHeadLocal(dirX, dirY, roll, out = { localX: 0, localYDown: 0, localYUp: 0 }) {
  const x = clamp(dirX || 0, -1, 1);
  const y = clamp(-(dirY || 0), -1, 1);
  const c = Math.cos(roll);
  const s = Math.sin(roll);
  out.localX = clamp(x * c + y * s, -1, 1);
  const l = -x * s + y * c;
  out.localYDown = clamp(-l, -1, 1);
  out.localYUp = clamp(l, -1, 1);
  return out;
}

const _m = { m: null, e: null };

// The head's axes: the basis' right and up rotated by the roll in the screen plane, and the basis' back.
function writeEdgeHeadQuaternion(THREE, quaternion, basis, roll, yaw = 0, pitch = 0) {
  if (!_m.m) {
    _m.m = new THREE.Matrix4();
    _m.e = new THREE.Euler(0, 0, 0, 'YXZ');
    _m.q = new THREE.Quaternion();
  }
  const c = Math.cos(roll);
  const s = Math.sin(roll);
  const { right: R, up: U, back: B } = basis;
  _m.m.set(
    R.x * c + U.x * s, -R.x * s + U.x * c, B.x, 0,
    R.y * c + U.y * s, -R.y * s + U.y * c, B.y, 0,
    R.z * c + U.z * s, -R.z * s + U.z * c, B.z, 0,
    0, 0, 0, 1,
  );
  quaternion.setFromRotationMatrix(_m.m);
  if (Math.abs(yaw) > 0.0001 || Math.abs(pitch) > 0.0001) {
    _m.e.set(pitch, yaw, 0, 'YXZ');
    quaternion.multiply(_m.q.setFromEuler(_m.e));
  }
  return quaternion;
}

function writeEdgeGripPawQuaternion(THREE, quaternion, basis, roll, extraRoll = 0, pitch = 0.2) {
  return writeEdgeHeadQuaternion(THREE, quaternion, basis, roll + extraRoll, 0, pitch);
}

function createPeekAnchors() {
  return { headPos: v3(), pawLPos: v3(), pawRPos: v3(), rollRad: 0, pawRollL: 0, pawRollR: 0, pawCurlL: 0, pawCurlR: 0 };
}

function computePeekHeadAndPawAnchors(basis, edge, opts = {}, out = createPeekAnchors()) {
  const prof = opts.species ? getSpeciesDockPawProfile(opts.species) : GENERIC_DOCK_PAW_PROFILE;
  const pick = (key) => (Number.isFinite(opts[key]) ? opts[key] : prof[key]);
  const spread = pick('pawSpread');
  const inset = pick('pawInset');
  const stagger = pick('pawStagger');
  const depthOff = pick('pawDepthOffset');
  const upperExtra = pick('sideUpperSpreadExtra');
  const lowerExtra = pick('sideLowerSpreadExtra');
  const upperBoost = pick('sideUpperDepthBoost');
  const lowerBoost = pick('sideLowerDepthBoost');
  const rollMul = pick('pawRollMul');
  const curl = pick('pawCurlBase');
  const extraPeek = opts.extraPeek || 0;
  const p = (Number.isFinite(opts.peekNdc) ? opts.peekNdc : 0.24) + extraPeek;
  const gripL = opts.gripL || 0;
  const gripR = opts.gripR || 0;
  const centre = opts.centerOffset || 0;
  const iL = inset + 0.34 * extraPeek + 0.018 * gripL;
  const iR = inset + 0.34 * extraPeek + 0.018 * gripR;
  const e = normalizeDockEdge(edge) || 'right';
  out.rollRad = getEdgePeekRollRad(e);
  if (e === 'top') {
    ndcToWorldOnBasis(basis, centre, 1 - 1.12 * p, 0, out.headPos);
    ndcToWorldOnBasis(basis, centre + 1.08 * spread + 0.35 * stagger, 1 - 1.18 * iL, depthOff + 0.04, out.pawLPos);
    ndcToWorldOnBasis(basis, centre - 1.02 * spread + 0.15 * stagger, 1 - 1.15 * (iR + 0.018), depthOff, out.pawRPos);
    out.pawRollL = 0.12 * rollMul;
    out.pawRollR = -0.1 * rollMul;
    out.pawCurlL = curl + 0.01 + 0.05 * gripL;
    out.pawCurlR = curl - 0.02 + 0.04 * gripR;
    return out;
  }
  const w = e === 'left' ? -1 : 1;
  const near = e === 'left' ? iL : iR;
  const far = e === 'left' ? iR : iL;
  ndcToWorldOnBasis(basis, w * (1 - p), centre, 0, out.headPos);
  const upper = e === 'left' ? out.pawLPos : out.pawRPos;
  const lower = e === 'left' ? out.pawRPos : out.pawLPos;
  ndcToWorldOnBasis(basis, w * (1 - 1.12 * near), centre + spread + 0.6 * stagger + upperExtra, depthOff - upperBoost, upper);
  ndcToWorldOnBasis(basis, w * (1 - 0.98 * far), centre - spread + 0.32 * stagger - lowerExtra, depthOff - lowerBoost, lower);
  const upperGrip = e === 'left' ? gripL : gripR;
  const lowerGrip = e === 'left' ? gripR : gripL;
  const upperCurl = curl + 0.01 + 0.05 * upperGrip;
  const lowerCurl = curl - 0.03 + 0.04 * lowerGrip;
  out.pawCurlL = e === 'left' ? upperCurl : lowerCurl;
  out.pawCurlR = e === 'left' ? lowerCurl : upperCurl;
  out.pawRollL = (e === 'left' ? -0.14 : -0.09) * rollMul;
  out.pawRollR = (e === 'left' ? 0.09 : 0.14) * rollMul;
  return out;
}

function createEdgeDockController() {
  return {
    edge: null, lastEdge: 'right', previewEdge: null, hovered: false, blend: 0, previewBlend: 0, hoverBlend: 0,
    hoverWave: 0, gazeX: 0, gazeYDown: 0, act: null, actAge: 0, actDir: 1, nextActIn: 4, spiderAct: null,
    spiderActAge: 0, spiderActDir: 1, nextSpiderActIn: 4.5, blinkTimer: 3.1, blinkAge: -1, patAge: -1, patDir: 1,
    clock: 0,
    pose: {
      active: false, docked: false, edge: 'right', previewEdge: null, blend: 0, smoothBlend: 0, previewBlend: 0,
      hoverBlend: 0, patHappy: 0, rollRad: 0, extraPeek: 0, eyeScaleBoost: 0, blinkClose: 0, earTwitch: 0,
      pawMotionStyle: 'knead', pawGripPulse: 0, pawGripPulseL: 0, pawGripPulseR: 0, breath: 0, clock: 0,
      localGazeX: 0, localGazeYDown: 0, localGazeYUp: 0, headYaw: 0, headPitch: 0,
      spider: { hoverWave: 0, snuggle: 0, scoot: 0, silkBob: 0, swayBoost: 0 },
    },
    _gaze: { valid: false, dirX: 0, dirY: 0, vecX: 0, vecY: 0 },
    _local: { localX: 0, localYDown: 0, localYUp: 0 },
  };
}

function setEdgeDockTarget(c, edge) {
  const e = normalizeDockEdge(edge);
  if (e) {
    c.edge = e;
    c.lastEdge = e;
    c.previewEdge = null;
    c.act = null;
    c.nextActIn = 4;
    c.spiderAct = null;
    c.nextSpiderActIn = 4.5;
    c.patAge = -1;
  } else {
    c.edge = null;
    c.hovered = false;
    c.act = null;
    c.spiderAct = null;
    c.patAge = -1;
  }
}

function setEdgeDockPreviewTarget(c, edge) {
  c.previewEdge = normalizeDockEdge(edge);
}

function setEdgeDockHoverState(c, on) {
  c.hovered = !!on && !!c.edge;
}

function triggerEdgeDockPatState(c, direction = 1) {
  if (!c.edge) return false;
  c.patAge = 0;
  c.patDir = direction < 0 ? -1 : 1;
  return true;
}

const approachTo = (v, target, rate, dt) => {
  const n = v + (target - v) * (1 - Math.exp(-rate * dt));
  return Math.abs(n - target) < 0.003 ? target : n;
};
const between = (lo, hi) => lo + (hi - lo) * random();

// gaze: {pointer, rect, headNdcX, headNdcY, origin} for the virtual-depth gaze, or null.
function stepEdgeDockController(c, dt, gaze, { reduceMotion = false, species = 'cat' } = {}) {
  const h = clamp(Number.isFinite(dt) ? dt : 0.016, 0.001, 0.1);
  const docked = !!c.edge;
  const motion = !reduceMotion;
  c.clock += h;
  c.blend = approachTo(c.blend, docked ? 1 : 0, docked ? 10.5 : 12.5, h);
  c.previewBlend = approachTo(c.previewBlend, !docked && c.previewEdge ? 1 : 0, 12, h);
  c.hoverBlend = approachTo(c.hoverBlend, docked && c.hovered ? 1 : 0, 11, h);
  c.hoverWave = approachTo(c.hoverWave, docked && c.hovered && motion ? 1 : 0, 10, h);
  const edge = c.edge || c.lastEdge || 'right';
  const g = gaze ? computeVirtualDepthGaze(gaze.pointer, gaze.rect, gaze.headNdcX, gaze.headNdcY, gaze.origin, c._gaze) : null;
  const gx = g && g.valid ? g.dirX : 0;
  const gy = g && g.valid ? g.dirY : 0;
  const gazeRate = c.hovered ? 7 : 3.8;
  c.gazeX = approachTo(c.gazeX, gx, gazeRate, h);
  c.gazeYDown = approachTo(c.gazeYDown, gy, gazeRate, h);
  // Blink
  let blinkClose = 0;
  if (c.blend > 0.25 && motion) {
    if (c.blinkAge >= 0) {
      c.blinkAge += h;
      if (c.blinkAge >= 0.22) {
        c.blinkAge = -1;
        c.blinkTimer = between(2.8, 5.8);
      } else {
        blinkClose = Math.sin(Math.PI * (c.blinkAge / 0.22));
      }
    } else {
      c.blinkTimer -= h;
      if (c.blinkTimer <= 0) c.blinkAge = 0;
    }
  } else {
    c.blinkAge = -1;
  }
  // Acts
  let dartX = 0;
  let dartY = 0;
  let tilt = 0;
  let eyes = 0.08;
  let earTwitch = 0;
  let extraPeek = 0;
  const actsAllowed = docked && c.blend > 0.65 && motion;
  if (actsAllowed) {
    if (!c.act) {
      c.nextActIn -= h;
      if (c.nextActIn <= 0) {
        c.act = DOCK_ACT_IDS[Math.min(DOCK_ACT_IDS.length - 1, Math.floor(random() * DOCK_ACT_IDS.length))];
        c.actAge = 0;
        c.actDir = random() < 0.5 ? -1 : 1;
      }
    }
    if (c.act) {
      c.actAge += h;
      const len = DOCK_ACTS[c.act];
      if (c.actAge >= len) {
        c.act = null;
        c.nextActIn = between(6, 13);
      } else {
        const k = c.actAge / len;
        if (c.act === 'dart_lr') {
          const out = smoothstep(0, 0.16, k) * (1 - smoothstep(0.4, 0.52, k));
          const back = smoothstep(0.46, 0.62, k) * (1 - smoothstep(0.84, 1, k));
          dartX = c.actDir * (0.58 * out - 0.52 * back);
          dartY = -0.14 * (out + back);
          eyes += 0.04 * (out + back);
        } else if (c.act === 'curious_tilt') {
          tilt = c.actDir * 0.21 * Math.sin(Math.PI * k);
          eyes += 0.06 * Math.sin(Math.PI * k);
        } else if (c.act === 'ear_wiggle') {
          earTwitch = Math.sin(5 * Math.PI * k) * Math.sin(Math.PI * k);
        } else if (c.act === 'slow_blink') {
          blinkClose = Math.max(blinkClose, Math.sin(Math.PI * k));
        } else if (c.act === 'shy_peek') {
          const s = smoothstep(0, 0.25, k) * (1 - smoothstep(0.68, 1, k));
          extraPeek += 0.065 * s;
          eyes += 0.05 * s;
        }
      }
    }
  } else if (!docked) {
    c.act = null;
  }
  // Spider acts
  const sp = c.pose.spider;
  sp.snuggle = 0;
  sp.scoot = 0;
  sp.silkBob = 0;
  sp.swayBoost = 0;
  if (actsAllowed && species === 'spider') {
    const table = edge === 'top' ? SPIDER_TOP_ACTS : SPIDER_SIDE_ACTS;
    if (!c.spiderAct) {
      c.nextSpiderActIn -= h;
      if (c.nextSpiderActIn <= 0) {
        const ids = Object.keys(table);
        c.spiderAct = ids[random() < 0.5 ? 0 : 1];
        c.spiderActAge = 0;
        c.spiderActDir = random() < 0.5 ? -1 : 1;
      }
    }
    if (c.spiderAct) {
      c.spiderActAge += h;
      const len = table[c.spiderAct] || 2;
      if (c.spiderActAge >= len) {
        c.spiderAct = null;
        c.nextSpiderActIn = between(8.5, 15);
      } else {
        const k = c.spiderActAge / len;
        if (c.spiderAct === 'wall_snuggle') sp.snuggle = Math.sin(Math.PI * k);
        else if (c.spiderAct === 'edge_scoot') sp.scoot = c.spiderActDir * smoothstep(0, 0.28, k) * (1 - smoothstep(0.68, 1, k));
        else if (c.spiderAct === 'silk_bob') sp.silkBob = 0.85 * smoothstep(0, 0.34, k) * (1 - smoothstep(0.55, 0.85, k)) + 0.22 * Math.sin(3 * Math.PI * k) * (1 - k);
        else if (c.spiderAct === 'silk_sway') sp.swayBoost = Math.sin(Math.PI * k);
      }
    }
  }
  // Pat
  let patHappy = 0;
  let wiggle = 0;
  if (c.patAge >= 0) {
    c.patAge += h;
    if (c.patAge >= PAT_SECONDS || !docked) {
      c.patAge = -1;
    } else {
      const k = c.patAge / PAT_SECONDS;
      patHappy = smoothstep(0, 0.16, k) * (1 - smoothstep(0.68, 1, k));
      extraPeek += 0.055 * patHappy;
      if (motion) wiggle = 0.17 * patHappy * Math.sin(3 * Math.PI * k) * c.patDir;
      earTwitch += 0.72 * patHappy * Math.sin(4 * Math.PI * k);
      blinkClose = Math.max(blinkClose, patHappy);
      sp.snuggle = Math.max(sp.snuggle, patHappy);
      sp.swayBoost = Math.max(sp.swayBoost, 1.15 * patHappy);
    }
  }
  // Hover
  extraPeek += 0.085 * c.hoverBlend;
  const hoverRoll = c.hoverBlend * clamp(0.14 * c.gazeX, -0.14, 0.14);
  eyes += 0.075 * c.hoverBlend;
  // Paw grip pulses
  const t = c.clock;
  const b = motion ? Math.sin(1.9 * t) : 0;
  const style = PAW_MOTION_STYLES[getSpeciesDockPawProfile(species).motionStyle] || PAW_MOTION_STYLES.knead;
  const gains = motion ? style : PAW_MOTION_STYLES.knead;
  const base = c.hoverBlend * gains.hover + patHappy * gains.pat + (b / 2 + 0.5) * gains.breath;
  const pl = motion ? style.l(t, c.hoverBlend, patHappy) : 0;
  const pr = motion ? style.r(t, c.hoverBlend, patHappy) : 0;
  // Output
  const o = c.pose;
  const roll = getEdgePeekRollRad(edge);
  o.active = c.blend > 0.004;
  o.docked = docked;
  o.edge = edge;
  o.previewEdge = c.previewEdge;
  o.blend = c.blend;
  o.smoothBlend = smoothstep(0, 1, c.blend);
  o.previewBlend = c.previewBlend;
  o.hoverBlend = c.hoverBlend;
  o.patHappy = patHappy;
  o.rollRad = roll + tilt + hoverRoll + wiggle + 0.022 * b;
  o.extraPeek = extraPeek + 0.006 * b;
  o.eyeScaleBoost = eyes * c.blend;
  o.blinkClose = clamp(blinkClose, 0, 1);
  o.earTwitch = earTwitch;
  o.pawMotionStyle = getSpeciesDockPawProfile(species).motionStyle;
  o.pawGripPulse = base;
  o.pawGripPulseL = base + pl;
  o.pawGripPulseR = base + pr;
  o.breath = b;
  o.clock = c.clock;
  const local = projectScreenGazeToHeadLocal(c.gazeX + dartX, c.gazeYDown - dartY, roll, c._local);
  o.localGazeX = local.localX;
  o.localGazeYDown = local.localYDown;
  o.localGazeYUp = local.localYUp;
  o.headYaw = clamp(0.24 * local.localX, -0.26, 0.26);
  o.headPitch = clamp(0.18 * local.localYDown, -0.2, 0.2);
  sp.hoverWave = c.hoverWave;
  return o;
}

// The docked spider's legs, per slot 0..3: knee and tip offsets in screen units from the body (across, along,
// depth toward the camera negative). Top edge: the legs reach up and out around the thread; side walls: the left
// legs spread up the wall and the right ones down it, tips on the wall side, knees bowed away from it.
const SPIDER_DANGLE_LEGS = Object.freeze([
  [0.13, 0.16, -0.25, 0.2, 0.16, -0.1], [0.17, 0.12, -0.25, 0.26, 0.08, -0.1], [0.17, 0.04, -0.25, 0.26, -0.02, -0.1],
  [0.13, -0.04, -0.25, 0.2, -0.12, -0.1],
]);
const SPIDER_WALL_LEGS = Object.freeze([
  [-0.05, 0.2, -0.25, 0.07, 0.3, -0.12], [-0.07, 0.14, -0.25, 0.11, 0.2, -0.12], [-0.07, 0.07, -0.25, 0.11, 0.11, -0.12],
  [-0.05, 0.02, -0.25, 0.08, 0.04, -0.12],
]);
const SPIDER_DANGLE_PHASES = Object.freeze([0, 1.3, 2.6, 4]);
const SPIDER_WALL_PHASES = Object.freeze([0, 1.4, 2.8, 4.2]);

function createSpiderWallClingPose() {
  const legs = () => [v3(), v3(), v3(), v3()];
  return {
    mode: 'wall', bodyPos: v3(), dangleSilkTop: v3(), rollRad: 0, hoverRock: 0, yawTowardDesktop: 0, pitchOffset: 0,
    legTargets: { L: legs(), R: legs() }, kneeTargets: { L: legs(), R: legs() }, silkAnchors: [v3(), v3(), v3()],
  };
}

const clampNdc = (v) => clamp(v, -0.995, 0.995);

function computeSpiderWallClingPose(basis, edge, {
  hover = 0, breath = 0, fidget = 0, reduceMotion = false, snuggle = 0, scoot = 0, silkBob = 0, swayBoost = 0,
} = {}, out = createSpiderWallClingPose()) {
  const e = normalizeDockEdge(edge) || 'right';
  const still = !!reduceMotion;
  const rock = still ? 0 : Math.sin(7.8 * fidget) * hover * 0.11 * 0.85;
  out.hoverRock = rock;
  const shrink = 1 - 0.06 * snuggle;
  if (e === 'top') {
    out.mode = 'dangle';
    const x = still ? 0 : Math.sin(1.55 * fidget) * (0.062 + 0.048 * swayBoost + 0.025 * hover);
    const L = clamp(0.39 + 0.012 * hover - 0.07 * silkBob + 0.007 * breath, 0.26, 0.52);
    const bx = clamp(Math.sin(x) * 0.85 * L, -0.95, 0.95);
    const by = clamp(1 - Math.cos(x) * L, -0.95, 0.95);
    ndcToWorldOnBasis(basis, bx, by, 0, out.bodyPos);
    ndcToWorldOnBasis(basis, 0, 0.995, 0, out.dangleSilkTop);
    for (let k = 0; k < 4; k += 1) {
      const [kx, ky, kz, tx, ty, tz] = SPIDER_DANGLE_LEGS[k];
      const tw = still ? 0 : 0.007 * Math.sin(3 * fidget + SPIDER_DANGLE_PHASES[k]);
      for (const side of ['L', 'R']) {
        const s = side === 'L' ? -1 : 1;
        ndcToWorldOnBasis(basis, clampNdc(bx + s * kx * shrink), clampNdc(by + ky * shrink), kz, out.kneeTargets[side][k]);
        ndcToWorldOnBasis(basis, clampNdc(bx + s * (tx * shrink + tw)), clampNdc(by + ty * shrink + tw), tz, out.legTargets[side][k]);
      }
      if (k < 3) ndcToWorldOnBasis(basis, 0, 0.995, 0, out.silkAnchors[k]);
    }
    out.rollRad = Math.PI + 1.15 * x + rock;
    out.yawTowardDesktop = 0;
    out.pitchOffset = 0.12 + 0.08 * hover;
    return out;
  }
  out.mode = 'wall';
  const w = e === 'left' ? -1 : 1;
  const inset = 0.138 + 0.012 * hover - 0.01 * snuggle + 0.004 * breath;
  const bx = w * (1 - inset);
  const by = clamp(0.06 * scoot, -0.95, 0.95);
  ndcToWorldOnBasis(basis, bx, by, 0, out.bodyPos);
  ndcToWorldOnBasis(basis, bx, 0.995, 0, out.dangleSilkTop);
  for (let k = 0; k < 4; k += 1) {
    const [ki, ka, kd, ti, ta, td] = SPIDER_WALL_LEGS[k];
    const tw = still ? 0 : 0.007 * Math.sin(3 * fidget + SPIDER_WALL_PHASES[k]);
    for (const side of ['L', 'R']) {
      // The spider's left legs spread up the wall and its right legs down it on the right edge; mirrored on the left.
      const along = (side === 'L' ? 1 : -1) * w;
      ndcToWorldOnBasis(basis, clampNdc(bx + w * ki * shrink), clampNdc(by + along * ka * shrink), kd, out.kneeTargets[side][k]);
      ndcToWorldOnBasis(basis, clampNdc(bx + w * ti * shrink), clampNdc(by + along * ta * shrink + tw), td, out.legTargets[side][k]);
    }
  }
  const ax = w * 0.995;
  ndcToWorldOnBasis(basis, ax, clampNdc(by + 0.26), 0, out.silkAnchors[0]);
  ndcToWorldOnBasis(basis, ax, clampNdc(by + 0.02), 0, out.silkAnchors[1]);
  ndcToWorldOnBasis(basis, ax, clampNdc(by - 0.22), 0, out.silkAnchors[2]);
  out.rollRad = w * (Math.PI / 2) + rock;
  out.yawTowardDesktop = -w * (0.18 + 0.1 * hover);
  out.pitchOffset = 0.14 + 0.06 * hover;
  return out;
}

function expandDockedHitRectForHover(rect, edge) {
  let x0 = rect.x;
  let y0 = rect.y;
  let x1 = rect.x + rect.w;
  let y1 = rect.y + rect.h;
  switch (normalizeDockEdge(edge)) {
    case 'left': x0 = 0; x1 += 0.055; y0 -= 0.045; y1 += 0.055; break;
    case 'right': x0 -= 0.055; x1 = 1; y0 -= 0.045; y1 += 0.055; break;
    case 'top': x0 -= 0.045; x1 += 0.045; y0 = 0; y1 += 0.065; break;
    default: x0 -= 0.035; x1 += 0.035; y0 -= 0.035; y1 += 0.045;
  }
  x0 = clamp(x0, 0, 1);
  y0 = clamp(y0, 0, 1);
  x1 = clamp(x1, 0, 1);
  y1 = clamp(y1, 0, 1);
  return { x: round4(x0), y: round4(y0), w: round4(x1 - x0), h: round4(y1 - y0) };
}

function createDockedHoverHysteresis() {
  return { hovered: false, holdBounds: null, outsideSinceMs: null };
}

function resetDockedHoverHysteresis(record) {
  record.hovered = false;
  record.holdBounds = null;
  record.outsideSinceMs = null;
  return record;
}

function unionRects(bounds, rects, edge) {
  let b = bounds;
  for (const r of rects || []) {
    const w = expandDockedHitRectForHover(r, edge);
    const x1 = w.x + w.w;
    const y1 = w.y + w.h;
    b = b ? { x0: Math.min(b.x0, w.x), y0: Math.min(b.y0, w.y), x1: Math.max(b.x1, x1), y1: Math.max(b.y1, y1) } : { x0: w.x, y0: w.y, x1, y1 };
  }
  return b;
}

function evaluateDockedHoverHysteresis(record, { docked, edge, inWindow, hitLiveHead, nx, ny, dockRects, nowMs, exitGraceMs = 150 } = {}) {
  if (!docked) {
    resetDockedHoverHysteresis(record);
    return false;
  }
  const counts = !!inWindow && nx >= 0 && nx <= 1 && ny >= 0 && ny <= 1;
  if (!record.hovered) {
    if (!counts || !hitLiveHead) return false;
    let b = unionRects(null, dockRects, edge) || { x0: nx - 0.14, y0: ny - 0.14, x1: nx + 0.14, y1: ny + 0.14 };
    b = { x0: Math.min(b.x0, nx - 0.045), y0: Math.min(b.y0, ny - 0.045), x1: Math.max(b.x1, nx + 0.045), y1: Math.max(b.y1, ny + 0.045) };
    record.hovered = true;
    record.holdBounds = b;
    record.outsideSinceMs = null;
    return true;
  }
  if (!counts) {
    resetDockedHoverHysteresis(record);
    return false;
  }
  if (hitLiveHead) {
    record.holdBounds = unionRects(record.holdBounds, dockRects, edge);
    record.outsideSinceMs = null;
    return true;
  }
  const b = record.holdBounds;
  if (b && nx >= b.x0 && nx <= b.x1 && ny >= b.y0 && ny <= b.y1) {
    record.outsideSinceMs = null;
    return true;
  }
  const dx = b ? Math.max(b.x0 - nx, 0, nx - b.x1) : 1;
  const dy = b ? Math.max(b.y0 - ny, 0, ny - b.y1) : 1;
  if (Math.max(dx, dy) >= 0.12) {
    resetDockedHoverHysteresis(record);
    return false;
  }
  if (record.outsideSinceMs === null) record.outsideSinceMs = nowMs;
  if (nowMs - record.outsideSinceMs >= exitGraceMs) {
    resetDockedHoverHysteresis(record);
    return false;
  }
  return true;
}

// Floating glyphs of class "pet-sparkle-float" ("is-heart" for hearts), removed after 760 ms plus their delay.
function spawnSparkleGlyphs(layer, x, y, glyphs) {
  if (!layer || !layer.ownerDocument) return [];
  const doc = layer.ownerDocument;
  const made = [];
  for (const [glyph, dx, dy, delay] of glyphs) {
    const el = doc.createElement('div');
    el.className = glyph === '♥' ? 'pet-sparkle-float is-heart' : 'pet-sparkle-float';
    el.textContent = glyph;
    el.style.left = `${x + dx}px`;
    el.style.top = `${y + dy}px`;
    el.style.animationDelay = `${delay}ms`;
    if (delay > 0) el.style.opacity = '0';
    const show = () => { el.style.opacity = ''; };
    const win = doc.defaultView;
    if (delay > 0 && win) win.setTimeout(show, delay);
    layer.appendChild(el);
    if (win) win.setTimeout(() => el.remove(), 760 + delay);
    made.push(el);
  }
  return made;
}

const PAT_HEARTS = Object.freeze([['♥', 0, -10, 0], ['✦', -14, -16, 70], ['♥', 14, -14, 115]]);

function spawnEdgeDockPatHearts(host, layer, x, y) {
  const w = host && host.clientWidth ? host.clientWidth : 0;
  const h = host && host.clientHeight ? host.clientHeight : 0;
  return spawnSparkleGlyphs(layer || host, Number.isFinite(x) ? x : w / 2, Number.isFinite(y) ? y : h * 0.45, PAT_HEARTS);
}

export {
  DOCK_EDGES, DOCK_ACTS, SPECIES_DOCK_PAW_PROFILES, normalizeDockEdge, getEdgePeekRollRad, getSpeciesDockPawProfile,
  computeDockCameraBasis, ndcToWorldOnBasis, projectScreenGazeToHeadLocal, writeEdgeHeadQuaternion,
  writeEdgeGripPawQuaternion, createPeekAnchors, computePeekHeadAndPawAnchors, createEdgeDockController, setEdgeDockTarget,
  setEdgeDockPreviewTarget, setEdgeDockHoverState, triggerEdgeDockPatState, stepEdgeDockController,
  expandDockedHitRectForHover, createDockedHoverHysteresis, evaluateDockedHoverHysteresis, resetDockedHoverHysteresis,
  spawnSparkleGlyphs, spawnEdgeDockPatHearts, createSpiderWallClingPose, computeSpiderWallClingPose,
};
