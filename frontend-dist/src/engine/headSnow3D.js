// Snow on the pet: soft lumps that pile up with each zone's level on its crown (on worn headphones and hats),
// its ears, its shoulders and upper back (on the sleeping body while it sleeps), and melt as the levels fall.
// When the pet sheds (a new burst or drag-shed sequence), the lumps fly off as clumps and flakes; every clump
// that lands on the keyboard is reported once as onKeyboardDeposit({x, amount}), x in the board's frame.
//
//   createHeadSnowCap3D(THREE, { species, crownProfile, headGroup, headphoneModels, earGroups, bodyMesh,
//     sleepBodyMesh, getSleepBodyMesh, neckGroup, board, kbRig, onKeyboardDeposit, initialBurstSeq,
//     initialDragShedSeq }) -> { update(now, snowState, reduceMotion), dispose(), getDebugState() }
//
// Where the snow lies is found by casting rays straight down onto what the pet shows (head, items, ears,
// body), and kept in the space of the part it lies on: found again only when the worn items or the sleep
// change, or while the pet is bare. Lumps are drawn as instances (three draws per part); the geometry and
// materials are made once per cap.
import { random } from './random.js?v=1';
import { SPECIES_REAL_HEAD_RADII } from './accessories/head/headAnchors.js?v=1';

const ZONES = Object.freeze(['head', 'earL', 'earR', 'shoulderL', 'shoulderR', 'upperBack']);
// Lumps per zone: [u, v, threshold, size]. Crown: u across (× rx), v toward the face (× rz). Ears: u across the
// ear's width. Shoulders and back: u across, v in depth, both × the torso's half width.
const CROWN_LUMPS = [
  [0, 0, 0, 1], [0.4, 0.08, 0.04, 0.82], [-0.4, 0.08, 0.04, 0.82], [0.2, -0.36, 0.1, 0.78], [-0.2, -0.36, 0.1, 0.78],
  [0.22, 0.4, 0.18, 0.7], [-0.22, 0.4, 0.18, 0.7], [0.64, -0.12, 0.3, 0.62], [-0.64, -0.12, 0.3, 0.62],
];
const EAR_LUMPS = [[0, 0, 0, 1], [0.16, 0, 0.12, 0.72], [-0.16, 0, 0.2, 0.68]];
const SHOULDER_LUMPS = [[0, 0.12, 0, 1], [0.14, 0.28, 0.12, 0.76], [-0.12, -0.06, 0.22, 0.72]];
const BACK_LUMPS = [[0, -0.42, 0, 1], [0.22, -0.36, 0.12, 0.8], [-0.22, -0.36, 0.16, 0.8]];
// World radius of a full lump, in crown radii (rx in world units).
const ZONE_SIZE = Object.freeze({ head: 0.34, earL: 0.15, earR: 0.15, shoulderL: 0.2, shoulderR: 0.2, upperBack: 0.24 });
const FLATTEN = 0.62;
const SHOW_LEVEL = 0.012;
// A clump carries this share of its zone's level to the keyboard.
const CLUMP_AMOUNT = 0.11;
const PARTICLES = 64;
const GRAVITY = 6.5;
const LAND_Y = 0.15;
const REFIND_SETTLE_MS = 900;
const BARE_REFIND_MS = 2000;
const COLORS = Object.freeze({ shell: '#9ab2d2', body: '#e8f0fa', top: '#ffffff' });

const num = (v, f = 0) => (typeof v === 'number' && v - v === 0 ? v : f);
const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);

const INERT = Object.freeze({ update() {}, dispose() {}, getDebugState: () => null });

function crownOf(species, profile) {
  const p = profile && typeof profile === 'object' ? profile : null;
  const base = Object.prototype.hasOwnProperty.call(SPECIES_REAL_HEAD_RADII, species) ? SPECIES_REAL_HEAD_RADII[species] : SPECIES_REAL_HEAD_RADII.cat;
  const r = Array.isArray(p) ? p : p && Array.isArray(p.radii) ? p.radii : base;
  return {
    rx: num(p && p.rx, num(r[0], base[0])), ry: num(p && p.ry, num(r[1], base[1])), rz: num(p && p.rz, num(r[2], base[2])),
    cx: num(p && p.cx), cy: num(p && p.cy), cz: num(p && p.cz), spread: num(p && p.spread, 1),
  };
}

function createHeadSnowCap3D(THREE, options = {}) {
  const {
    species = 'cat', crownProfile = null, headGroup = null, headphoneModels = null, earGroups = null, bodyMesh = null,
    sleepBodyMesh = null, getSleepBodyMesh = null, neckGroup = null, board = null, kbRig = null, onKeyboardDeposit = null,
    initialBurstSeq = 0, initialDragShedSeq = 0, rng = random,
  } = options;
  if (!THREE || !headGroup) return INERT;
  const rand = typeof rng === 'function' ? rng : random;
  const crown = crownOf(species, crownProfile);
  const ears = Array.isArray(earGroups) ? earGroups : [];
  const builtIns = headphoneModels && typeof headphoneModels === 'object' ? Object.values(headphoneModels).filter((m) => m && m.isObject3D) : [];

  const sphere = new THREE.SphereGeometry(1, 12, 8);
  const mats = {
    shell: new THREE.MeshBasicMaterial({ color: COLORS.shell, side: THREE.BackSide }),
    top: new THREE.MeshBasicMaterial({ color: COLORS.top }),
    // Its own material: a program drawn with instance colours is not told apart from one without.
    lump: new THREE.MeshBasicMaterial({ color: '#ffffff' }),
  };
  const mark = (o, name) => {
    o.name = name;
    o.userData.excludeFromPetOutline = true;
    o.userData.headSnow = true;
    return o;
  };
  const instanced = (mat, count, name) => {
    const m = mark(new THREE.InstancedMesh(sphere, mat, count), name);
    m.frustumCulled = false;
    m.count = 0;
    m.visible = false;
    if (m.instanceMatrix && m.instanceMatrix.setUsage && THREE.DynamicDrawUsage) m.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
    return m;
  };

  // One part: the lumps of some zones drawn on one parent in two draws: their outline shells, and their bodies
  // each with its highlight on top (two instances a lump, coloured apart).
  const parts = [];
  const bodyColor = new THREE.Color(COLORS.body);
  const topColor = new THREE.Color(COLORS.top);
  function makePart(name, count) {
    const group = mark(new THREE.Group(), `__pavo_head_snow_${name}__`);
    const body = instanced(mats.lump, count * 2, `${name}Body`);
    // Made here: setColorAt sizes it by the drawn count, which starts at 0.
    body.instanceColor = new THREE.InstancedBufferAttribute(new Float32Array(count * 2 * 3), 3);
    for (let i = 0; i < count; i += 1) {
      body.setColorAt(2 * i, bodyColor);
      body.setColorAt(2 * i + 1, topColor);
    }
    body.userData.perLump = 2;
    const layers = [instanced(mats.shell, count, `${name}Shell`), body];
    group.add(...layers);
    const part = { name, group, layers, parent: null, lumps: [], dirty: true };
    parts.push(part);
    return part;
  }
  const lump = (zone, spec) => ({
    zone, u: spec[0], v: spec[1], t: spec[2], size: spec[3], ok: false,
    px: 0, py: 0, pz: 0, ux: 0, uy: 1, uz: 0, sx: 1, sy: 1, sz: 1, q: new THREE.Quaternion(), wr: 0, f: 0,
  });
  const headPart = makePart('head', CROWN_LUMPS.length);
  headPart.lumps = CROWN_LUMPS.map((s) => lump('head', s));
  const earParts = [];
  for (let i = 0; i < 2 && i < ears.length; i += 1) {
    if (!ears[i] || !ears[i].isObject3D) continue;
    const p = makePart(i === 0 ? 'earL' : 'earR', EAR_LUMPS.length);
    p.lumps = EAR_LUMPS.map((s) => lump(i === 0 ? 'earL' : 'earR', s));
    p.ear = ears[i];
    earParts.push(p);
  }
  const bodyPart = bodyMesh || sleepBodyMesh || getSleepBodyMesh ? makePart('body', SHOULDER_LUMPS.length * 2 + BACK_LUMPS.length) : null;
  if (bodyPart) {
    bodyPart.lumps = [
      ...SHOULDER_LUMPS.map((s) => lump('shoulderL', s)), ...SHOULDER_LUMPS.map((s) => lump('shoulderR', s)),
      ...BACK_LUMPS.map((s) => lump('upperBack', s)),
    ];
  }

  // Flying snow: clumps (which carry snow to the keyboard) and flakes, in the space of `flyRoot`.
  let flyRoot = board ? board.parent || board : null;
  const flyGroup = mark(new THREE.Group(), '__pavo_head_snow_flakes__');
  const flyShell = instanced(mats.shell, PARTICLES, 'flakeShell');
  const flyBody = instanced(mats.top, PARTICLES, 'flakeBody');
  flyGroup.add(flyShell, flyBody);
  const pPos = new Float64Array(PARTICLES * 3);
  const pVel = new Float64Array(PARTICLES * 3);
  const pRad = new Float64Array(PARTICLES);
  const pAge = new Float64Array(PARTICLES);
  const pLife = new Float64Array(PARTICLES);
  const pAmount = new Float64Array(PARTICLES);
  const pAlive = new Uint8Array(PARTICLES);
  let particleCount = 0;
  let depositsAllowed = true;

  const levels = new Float64Array(ZONES.length);
  const drawn = new Float64Array(ZONES.length).fill(-1);
  const zoneIndex = { head: 0, earL: 1, earR: 2, shoulderL: 3, shoulderR: 4, upperBack: 5 };
  const clock = new Float64Array([Number.NaN, -1e12, 0, 0]);
  // [last frame, last anchor search, signature change time, last signature]
  const seen = { burst: num(initialBurstSeq), shed: num(initialDragShedSeq), asleep: false, found: false, bodyTarget: null };
  const stats = { sheds: 0, deposits: 0, deposited: 0, finds: 0 };
  // Where the last shed's clumps landed (board x), for probes.
  const landedXs = new Float64Array(PARTICLES);
  let landedCount = 0;
  let disposed = false;

  // Scratch objects (made once).
  const m4 = new THREE.Matrix4();
  const inv = new THREE.Matrix4();
  const toBoard = new THREE.Matrix4();
  const v0 = new THREE.Vector3();
  const v1 = new THREE.Vector3();
  const v2 = new THREE.Vector3();
  const v3 = new THREE.Vector3();
  const wq = new THREE.Quaternion();
  const wsc = new THREE.Vector3();
  const one = new THREE.Vector3(1, 1, 1);
  const box = new THREE.Box3();
  const box2 = new THREE.Box3();
  const ray = new THREE.Raycaster();
  const DOWN = new THREE.Vector3(0, -1, 0);
  const hits = [];
  const targets = [];
  const boardBox = { minX: 0, maxX: 0, minZ: 0, maxZ: 0, ok: false };

  const isSnow = (o) => o.userData && o.userData.headSnow;
  function collect(obj, out, recursive = true, skip = null) {
    if (!obj || !obj.visible || isSnow(obj) || (skip && skip.includes(obj))) return;
    if (obj.isMesh && !obj.isInstancedMesh && obj.geometry && obj.material && !Array.isArray(obj.material) && obj.material.visible !== false) {
      if (obj.geometry.attributes && obj.geometry.attributes.position) out.push(obj);
    }
    if (!recursive) return;
    for (let i = 0; i < obj.children.length; i += 1) collect(obj.children[i], out, true, skip);
  }

  // The nearest hit straight down from world point `from` on `list`, into `out`; false when none.
  function castDown(from, list, out) {
    ray.set(from, DOWN);
    ray.near = 0;
    ray.far = Infinity;
    hits.length = 0;
    for (let i = 0; i < list.length; i += 1) {
      const g = list[i].geometry;
      if (!g.boundingSphere) g.computeBoundingSphere();
      list[i].raycast(ray, hits);
    }
    if (!hits.length) return false;
    let best = hits[0];
    for (let i = 1; i < hits.length; i += 1) if (hits[i].distance < best.distance) best = hits[i];
    out.copy(best.point);
    hits.length = 0;
    return true;
  }

  // A lump lying at world point `w` on `parent`: its place, the world's up and the scale undone, in parent space.
  function settle(l, parent, w, worldScale) {
    inv.copy(parent.matrixWorld).invert();
    v3.copy(w);
    v1.copy(v3).applyMatrix4(inv);
    l.px = v1.x; l.py = v1.y; l.pz = v1.z;
    v2.copy(v3);
    v2.y += 1;
    v2.applyMatrix4(inv).sub(v1);
    l.ux = v2.x; l.uy = v2.y; l.uz = v2.z;
    parent.matrixWorld.decompose(v2, wq, wsc);
    l.q.copy(wq).invert();
    l.sx = worldScale / (Math.abs(wsc.x) || 1);
    l.sy = worldScale / (Math.abs(wsc.y) || 1);
    l.sz = worldScale / (Math.abs(wsc.z) || 1);
    l.wr = worldScale;
    l.ok = true;
  }

  function attach(part, parent) {
    if (part.parent === parent) return;
    if (part.group.parent) part.group.parent.remove(part.group);
    part.parent = parent || null;
    if (parent) parent.add(part.group);
    part.dirty = true;
  }

  function bodyTargetFor(asleep) {
    if (asleep) {
      const s = typeof getSleepBodyMesh === 'function' ? getSleepBodyMesh() : sleepBodyMesh;
      if (s && s.isObject3D && s.visible) return s;
    }
    return bodyMesh || null;
  }

  // Where the snow lies: rays straight down onto the head (with what it wears), the ears and the body.
  function findAnchors(asleep) {
    stats.finds += 1;
    const head = headGroup.parent || headGroup;
    head.updateWorldMatrix(true, true);
    headGroup.matrixWorld.decompose(v2, wq, wsc);
    const unit = crown.rx * Math.max(Math.abs(wsc.x), 1e-6);
    // The crown, in columns over the head's footprint in the world (a lying head takes the snow on what is then
    // its top); the lumps are kept on the head itself, whose shop group may hide.
    const crownParent = headGroup.parent || headGroup;
    attach(headPart, crownParent);
    targets.length = 0;
    // Not the ears: they move on their own and have their own snow.
    collect(head, targets, true, ears);
    const c = v3.set(crown.cx, crown.cy, crown.cz).applyMatrix4(headGroup.matrixWorld);
    const cx = c.x;
    const cy = c.y;
    const cz = c.z;
    const rxW = crown.rx * Math.abs(wsc.x);
    const ryW = crown.ry * Math.abs(wsc.y);
    const rzW = crown.rz * Math.abs(wsc.z);
    for (let i = 0; i < headPart.lumps.length; i += 1) {
      const l = headPart.lumps[i];
      l.ok = false;
      const dx = l.u * rxW * 0.82 * crown.spread;
      const dz = l.v * rzW * 0.74 * crown.spread;
      v0.set(cx + dx, cy + ryW * 3, cz + dz);
      // A hit low on the head's side (a cheek, a paw beyond it) is no crown.
      let found = castDown(v0, targets, v1) && v1.y > cy + ryW * 0.3;
      if (!found) {
        const e = 1 - (dx * dx) / (rxW * rxW) - (dz * dz) / (rzW * rzW);
        if (e <= 0.05) continue;
        v1.set(cx + dx, cy + ryW * Math.sqrt(e), cz + dz);
        found = true;
      }
      settle(l, crownParent, v1, unit * ZONE_SIZE.head * l.size);
    }
    headPart.dirty = true;
    // The ears, each on the top of what it shows.
    for (let p = 0; p < earParts.length; p += 1) {
      const part = earParts[p];
      attach(part, part.ear);
      targets.length = 0;
      collect(part.ear, targets);
      box.makeEmpty();
      for (let i = 0; i < targets.length; i += 1) {
        const g = targets[i].geometry;
        if (!g.boundingBox) g.computeBoundingBox();
        box2.copy(g.boundingBox).applyMatrix4(targets[i].matrixWorld);
        box.union(box2);
      }
      for (let i = 0; i < part.lumps.length; i += 1) {
        const l = part.lumps[i];
        l.ok = false;
        if (box.isEmpty()) continue;
        v0.set((box.min.x + box.max.x) / 2 + l.u * (box.max.x - box.min.x), box.max.y + 1, (box.min.z + box.max.z) / 2);
        if (castDown(v0, targets, v1)) settle(l, part.ear, v1, unit * ZONE_SIZE[l.zone] * l.size);
      }
      part.dirty = true;
    }
    // Shoulders and upper back on the body (the sleeping body while asleep), on neck items worn over it.
    if (bodyPart) {
      const target = bodyTargetFor(asleep);
      seen.bodyTarget = target;
      attach(bodyPart, target);
      if (target) {
        target.updateWorldMatrix(true, false);
        targets.length = 0;
        collect(target, targets, false);
        if (neckGroup) collect(neckGroup, targets);
        const g = target.geometry;
        if (g && !g.boundingBox) g.computeBoundingBox();
        box.copy(g && g.boundingBox ? g.boundingBox : box.makeEmpty()).applyMatrix4(target.matrixWorld);
        const hw = (box.max.x - box.min.x) / 2;
        const hd = (box.max.z - box.min.z) / 2;
        const cx = (box.min.x + box.max.x) / 2;
        const cz = (box.min.z + box.max.z) / 2;
        // The pet's left is the side of its first ear (the cat's is at -x).
        let left = -1;
        if (earParts.length && earParts[0].ear) {
          earParts[0].ear.getWorldPosition(v2);
          headGroup.getWorldPosition(v0);
          if (v2.x > v0.x) left = 1;
        }
        for (let i = 0; i < bodyPart.lumps.length; i += 1) {
          const l = bodyPart.lumps[i];
          l.ok = false;
          if (box.isEmpty()) continue;
          const side = l.zone === 'shoulderL' ? left : l.zone === 'shoulderR' ? -left : 0;
          const x = cx + (side * 0.7 + (side || 1) * l.u) * hw;
          const z = cz + (side ? 0.3 + l.v : l.v) * hd;
          v0.set(x, box.max.y + 1, z);
          if (castDown(v0, targets, v1)) settle(l, target, v1, unit * ZONE_SIZE[l.zone] * l.size);
        }
      }
      bodyPart.dirty = true;
    }
    targets.length = 0;
    if (board) boardFrame(m4);
    seen.found = true;
    seen.asleep = asleep;
  }

  // A signature of what the head wears: a change means the snow must find its place again.
  function wornSignature(asleep) {
    let h = asleep ? 7 : 3;
    const kids = headGroup.children;
    for (let i = 0; i < kids.length; i += 1) if (!isSnow(kids[i])) h = (Math.imul(h, 31) + (kids[i].visible ? i + 1 : 0)) | 0;
    // The head's own parts (built-in headphones and glasses hang there).
    const own = headGroup.parent ? headGroup.parent.children : kids;
    for (let i = 0; i < own.length; i += 1) if (!isSnow(own[i])) h = (Math.imul(h, 29) + (own[i].visible ? i + 3 : 0)) | 0;
    for (let i = 0; i < builtIns.length; i += 1) h = (Math.imul(h, 17) + (builtIns[i].visible ? i + 5 : 1)) | 0;
    if (neckGroup) h = (Math.imul(h, 13) + (neckGroup.visible ? 2 : 1)) | 0;
    return h;
  }

  // Lump growth with its zone's level: nothing below its threshold, full at the threshold + 0.55.
  const growth = (level, t) => {
    const a = clamp01((level - t) / 0.55);
    return a <= 0 ? 0 : a ** 0.6;
  };

  function drawPart(part) {
    let n = 0;
    const [shell, body] = part.layers;
    for (let i = 0; i < part.lumps.length; i += 1) {
      const l = part.lumps[i];
      const level = levels[zoneIndex[l.zone]];
      const f = l.ok && level > SHOW_LEVEL ? growth(level, l.t) : 0;
      l.f = f;
      if (f <= 0.02) continue;
      const lift = FLATTEN * f * 0.3;
      // Body.
      v1.set(l.px + l.ux * lift * l.wr, l.py + l.uy * lift * l.wr, l.pz + l.uz * lift * l.wr);
      v2.set(l.sx * f, l.sy * f * FLATTEN, l.sz * f);
      m4.compose(v1, l.q, v2);
      body.setMatrixAt(2 * n, m4);
      v2.multiplyScalar(1.12);
      m4.compose(v1, l.q, v2);
      shell.setMatrixAt(n, m4);
      // Highlight on top.
      const up = FLATTEN * f * 0.34;
      v1.set(v1.x + l.ux * up * l.wr, v1.y + l.uy * up * l.wr, v1.z + l.uz * up * l.wr);
      v2.set(l.sx * f * 0.7, l.sy * f * FLATTEN * 0.62, l.sz * f * 0.7);
      m4.compose(v1, l.q, v2);
      body.setMatrixAt(2 * n + 1, m4);
      n += 1;
    }
    for (let k = 0; k < 2; k += 1) {
      const m = part.layers[k];
      m.count = n * (k === 1 ? 2 : 1);
      m.visible = n > 0;
      if (n > 0) m.instanceMatrix.needsUpdate = true;
    }
    part.group.visible = n > 0;
    return n;
  }

  // `obj`'s matrix in the board's frame, from the local matrices (the board itself may be scaled away).
  function inBoard(obj, out) {
    out.identity();
    for (let o = obj; o && o !== board; o = o.parent) {
      if (o.matrixAutoUpdate) o.updateMatrix();
      out.premultiply(o.matrix);
    }
    return out;
  }

  // The board's frame in the world where it rests: the desk hides and shrinks it while the pet is away from
  // it (dragged, asleep), and the snow still lands where it lies; its last frame at full size is kept.
  const boardRest = { m: new THREE.Matrix4(), ok: false };
  function boardFrame(out) {
    board.updateWorldMatrix(true, false);
    board.matrixWorld.decompose(v2, wq, wsc);
    if (board.visible && Math.abs(wsc.x) > 0.9 && Math.abs(wsc.y) > 0.9) {
      boardRest.m.copy(board.matrixWorld);
      boardRest.ok = true;
    } else if (!boardRest.ok) {
      if (board.matrixAutoUpdate) board.updateMatrix();
      boardRest.m.compose(board.position, board.quaternion, one);
      if (board.parent) boardRest.m.premultiply(board.parent.matrixWorld);
    }
    return out.copy(boardRest.m);
  }

  function measureBoard() {
    boardBox.ok = false;
    if (!board) return;
    const rig = kbRig || {};
    const base = rig.boardBase98 && rig.boardBase98.visible ? rig.boardBase98 : rig.boardBase;
    box.makeEmpty();
    if (base && base.geometry) {
      if (!base.geometry.boundingBox) base.geometry.computeBoundingBox();
      box.copy(base.geometry.boundingBox).applyMatrix4(inBoard(base, m4));
    } else {
      board.traverse((o) => {
        if (!o.isMesh || isSnow(o) || !o.geometry) return;
        if (!o.geometry.boundingBox) o.geometry.computeBoundingBox();
        box2.copy(o.geometry.boundingBox).applyMatrix4(inBoard(o, m4));
        box.union(box2);
      });
    }
    if (box.isEmpty()) return;
    boardBox.minX = box.min.x;
    boardBox.maxX = box.max.x;
    boardBox.minZ = box.min.z - 0.2;
    boardBox.maxZ = box.max.z;
    boardBox.ok = true;
  }

  const report = (x, amount) => {
    if (!depositsAllowed || !(amount > 0) || typeof onKeyboardDeposit !== 'function') return;
    stats.deposits += 1;
    stats.deposited += amount;
    if (landedCount < PARTICLES) landedXs[landedCount++] = x;
    try {
      onKeyboardDeposit({ x, amount });
    } catch (err) { /* the keyboard's trouble */ }
  };

  // A clump or a flake leaving lump `l` from world point `w`.
  function spawn(l, w, clump, amount) {
    let i = -1;
    for (let k = 0; k < PARTICLES; k += 1) if (!pAlive[k]) { i = k; break; }
    if (i < 0) return;
    pAlive[i] = 1;
    particleCount += 1;
    v0.copy(w).applyMatrix4(inv.copy(flyRoot.matrixWorld).invert());
    const o = i * 3;
    pPos[o] = v0.x + (rand() - 0.5) * 0.05;
    pPos[o + 1] = v0.y + 0.02;
    pPos[o + 2] = v0.z + (rand() - 0.5) * 0.05;
    const out = l.zone === 'earL' || l.zone === 'shoulderL' ? -1 : l.zone === 'earR' || l.zone === 'shoulderR' ? 1 : l.u >= 0 ? 1 : -1;
    pVel[o] = out * (0.08 + 0.42 * rand()) * (clump ? 0.7 : 1);
    pVel[o + 1] = 0.7 + 0.9 * rand();
    pVel[o + 2] = 0.75 + 0.75 * rand();
    pRad[i] = clump ? 0.02 + 0.5 * l.f * l.wr : 0.014 + 0.012 * rand();
    pAge[i] = 0;
    pLife[i] = clump ? 2.4 : 0.9 + 0.5 * rand();
    pAmount[i] = clump ? amount : 0;
  }

  // The snow on the pet comes off: flying clumps and flakes, or (reduced motion) gone at once, its share
  // reported where it would land.
  function shed(reduceMotion, reason) {
    stats.sheds += 1;
    landedCount = 0;
    depositsAllowed = reason !== 'clear';
    if (board) measureBoard();
    if (!flyRoot) {
      flyRoot = headGroup;
      while (flyRoot.parent) flyRoot = flyRoot.parent;
    }
    flyRoot.updateWorldMatrix(true, false);
    for (let p = 0; p < parts.length; p += 1) {
      const part = parts[p];
      if (!part.parent || !part.group.visible) continue;
      part.parent.updateWorldMatrix(true, false);
      for (let i = 0; i < part.lumps.length; i += 1) {
        const l = part.lumps[i];
        if (!l.ok || l.f <= 0.02) continue;
        const amount = CLUMP_AMOUNT * Math.max(0, drawn[zoneIndex[l.zone]]) * l.size;
        const w = v1.set(l.px, l.py, l.pz).applyMatrix4(part.parent.matrixWorld);
        if (reduceMotion) {
          if (boardBox.ok) {
            v0.copy(w).applyMatrix4(boardFrame(inv).invert());
            if (v0.x >= boardBox.minX && v0.x <= boardBox.maxX) report(v0.x, amount);
          }
          continue;
        }
        spawn(l, w, true, amount);
        spawn(l, w, false, 0);
        if (l.size > 0.75) spawn(l, w, false, 0);
      }
    }
    for (let z = 0; z < ZONES.length; z += 1) drawn[z] = -1;
  }

  function stepParticles(dt, reduceMotion) {
    if (!particleCount) {
      if (flyGroup.visible) flyGroup.visible = false;
      return;
    }
    if (!flyGroup.parent) flyRoot.add(flyGroup);
    let toBoardOk = false;
    if (board && boardBox.ok) {
      boardFrame(toBoard).invert().multiply(flyRoot.matrixWorld);
      toBoardOk = true;
    }
    let n = 0;
    for (let i = 0; i < PARTICLES; i += 1) {
      if (!pAlive[i]) continue;
      const o = i * 3;
      pAge[i] += dt;
      let dead = reduceMotion || pAge[i] >= pLife[i];
      if (!dead) {
        pVel[o + 1] -= GRAVITY * dt;
        pPos[o] += pVel[o] * dt;
        pPos[o + 1] += pVel[o + 1] * dt;
        pPos[o + 2] += pVel[o + 2] * dt;
        if (toBoardOk && pVel[o + 1] < 0) {
          v0.set(pPos[o], pPos[o + 1], pPos[o + 2]).applyMatrix4(toBoard);
          const onBoard = v0.x >= boardBox.minX && v0.x <= boardBox.maxX && v0.z >= boardBox.minZ && v0.z <= boardBox.maxZ;
          if (onBoard && v0.y <= LAND_Y) {
            report(v0.x, pAmount[i]);
            dead = true;
          } else if (v0.y <= 0) {
            dead = true;
          }
        }
      }
      if (dead) {
        pAlive[i] = 0;
        particleCount -= 1;
        continue;
      }
      const u = pAge[i] / pLife[i];
      const s = pRad[i] * (u > 0.7 ? 1 - (u - 0.7) / 0.3 * 0.6 : 1);
      v1.set(pPos[o], pPos[o + 1], pPos[o + 2]);
      v2.set(s, s * 0.8, s);
      m4.compose(v1, wq.identity(), v2);
      flyBody.setMatrixAt(n, m4);
      v2.multiplyScalar(1.18);
      m4.compose(v1, wq, v2);
      flyShell.setMatrixAt(n, m4);
      n += 1;
    }
    flyBody.count = n;
    flyShell.count = n;
    flyBody.visible = n > 0;
    flyShell.visible = n > 0;
    if (n > 0) {
      flyBody.instanceMatrix.needsUpdate = true;
      flyShell.instanceMatrix.needsUpdate = true;
    }
    flyGroup.visible = n > 0;
  }

  function update(now, state, reduceMotion = false) {
    if (disposed) return;
    const t = num(now);
    const last = clock[0];
    const span = (t - last) / 1000;
    const dt = last !== last ? 1 / 60 : span < 0 ? 0 : span > 0.08 ? 0.08 : span;
    clock[0] = t;
    const s = state || null;
    const z = s && s.zones;
    levels[0] = clamp01(num(z && z.head));
    levels[1] = clamp01(num(z && z.earL));
    levels[2] = clamp01(num(z && z.earR));
    levels[3] = clamp01(num(z && z.shoulderL));
    levels[4] = clamp01(num(z && z.shoulderR));
    levels[5] = clamp01(num(z && z.upperBack));
    const burst = num(s && s.burstSeq, seen.burst);
    const shedSeq = num(s && s.dragShedSeq, seen.shed);
    if (burst > seen.burst || shedSeq > seen.shed) {
      shed(!!reduceMotion, s && s.lastShakeReason);
      seen.burst = burst;
      seen.shed = shedSeq;
    } else {
      if (burst < seen.burst) seen.burst = burst;
      if (shedSeq < seen.shed) seen.shed = shedSeq;
    }
    let any = false;
    for (let i = 0; i < ZONES.length; i += 1) if (levels[i] > SHOW_LEVEL) any = true;
    if (any) {
      const asleep = !!(s && s.asleep);
      const sig = wornSignature(asleep);
      if (sig !== clock[3]) {
        clock[3] = sig;
        clock[2] = t;
      }
      const bare = drawn[0] <= SHOW_LEVEL && drawn[1] <= SHOW_LEVEL && drawn[2] <= SHOW_LEVEL && drawn[3] <= SHOW_LEVEL
        && drawn[4] <= SHOW_LEVEL && drawn[5] <= SHOW_LEVEL;
      const changed = seen.found && (asleep !== seen.asleep || (clock[2] > clock[1] && t - clock[2] >= REFIND_SETTLE_MS));
      if (!seen.found || changed || (bare && t - clock[1] >= BARE_REFIND_MS)) {
        findAnchors(asleep);
        clock[1] = t;
      }
      for (let p = 0; p < parts.length; p += 1) {
        const part = parts[p];
        let moved = part.dirty;
        for (let i = 0; i < part.lumps.length && !moved; i += 1) {
          const k = zoneIndex[part.lumps[i].zone];
          if (Math.abs(levels[k] - drawn[k]) > 0.002) moved = true;
        }
        if (moved) {
          drawPart(part);
          part.dirty = false;
        }
      }
      for (let i = 0; i < ZONES.length; i += 1) if (Math.abs(levels[i] - drawn[i]) > 0.002) drawn[i] = levels[i];
    } else if (drawn[0] !== 0 || drawn[1] !== 0 || drawn[2] !== 0 || drawn[3] !== 0 || drawn[4] !== 0 || drawn[5] !== 0) {
      for (let p = 0; p < parts.length; p += 1) {
        const part = parts[p];
        for (let k = 0; k < 2; k += 1) {
          part.layers[k].count = 0;
          part.layers[k].visible = false;
        }
        for (let i = 0; i < part.lumps.length; i += 1) part.lumps[i].f = 0;
        part.group.visible = false;
      }
      for (let i = 0; i < ZONES.length; i += 1) drawn[i] = 0;
    }
    stepParticles(dt, !!reduceMotion);
  }

  function dispose() {
    if (disposed) return;
    disposed = true;
    for (const part of parts) {
      if (part.group.parent) part.group.parent.remove(part.group);
      for (const m of part.layers) if (typeof m.dispose === 'function') m.dispose();
    }
    if (flyGroup.parent) flyGroup.parent.remove(flyGroup);
    flyShell.dispose();
    flyBody.dispose();
    sphere.dispose();
    for (const k of Object.keys(mats)) mats[k].dispose();
  }

  function getDebugState() {
    const lumps = {};
    for (const zone of ZONES) lumps[zone] = 0;
    for (const part of parts) for (const l of part.lumps) if (l.f > 0.02) lumps[l.zone] += 1;
    return {
      levels: Object.fromEntries(ZONES.map((zone, i) => [zone, drawn[i] < 0 ? 0 : drawn[i]])), lumps, particles: particleCount,
      sheds: stats.sheds, deposits: stats.deposits, deposited: stats.deposited, finds: stats.finds,
      landedXs: Array.from(landedXs.subarray(0, landedCount)),
      parts: parts.map((p) => ({ name: p.name, parent: p.parent ? p.parent.name || p.parent.type : null, shown: !!p.group.visible })),
    };
  }

  return { update, dispose, getDebugState, group: flyGroup };
}

export { createHeadSnowCap3D, ZONES as HEAD_SNOW_ZONES };
