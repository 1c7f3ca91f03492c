// Snow that gathers in a ridge along the pet-side edge of the desk keyboard, knocked off by strikes, swept by flips.
import { random } from './random.js?v=1';
import { clamp, clamp01 } from './deskMath.js?v=1';

const MAX_COLUMNS = 18;
const CRUMB_COUNT = 36;
const GROUP_NAMES = Object.freeze({
  root: '__pavo_desk_keyboard_snow__', ridge: '__pavo_desk_keyboard_snow_ridge__', crumbs: '__pavo_desk_keyboard_snow_crumbs__',
});
const KEEP_ON_BURST = Object.freeze(new Set(['full', 'pet', 'wake']));
const BEZEL_TOP_Y = 0.102;
const NO_KEYS = Object.freeze([]);
const NO_STATE = Object.freeze({});
// The ridge's layers in drawing order; frost, on the keys, is last.
const LAYER_NAMES = Object.freeze(['shell', 'under', 'top', 'frost']);

const columnVariation = (i) => 0.88 + 0.24 * (0.5 + 0.5 * Math.sin(1.15 * i + 0.4));

const INERT = Object.freeze({
  update() {}, depositAtWorldX() {}, depositAtNormX() {}, getColumnHeights: () => [], getActiveColumnCount: () => 0,
  getActiveBounds: () => null, getCrumbStates: () => [], dispose() {},
});

function createDeskKeyboardSnow3D(THREE, { board = null, kbRig = null, rng = random } = {}) {
  if (!THREE || !board) return INERT;
  const rand = typeof rng === 'function' ? rng : random;
  const root = new THREE.Group();
  root.name = GROUP_NAMES.root;
  const ridge = new THREE.Group();
  ridge.name = GROUP_NAMES.ridge;
  const crumbGroup = new THREE.Group();
  crumbGroup.name = GROUP_NAMES.crumbs;
  root.add(ridge, crumbGroup);
  for (const g of [root, ridge, crumbGroup]) g.userData.excludeFromPetOutline = true;
  root.visible = false;
  board.add(root);
  const sphere = new THREE.SphereGeometry(1, 14, 10);
  const mats = {
    shell: new THREE.MeshBasicMaterial({ color: '#9ab2d2', side: THREE.BackSide }),
    under: new THREE.MeshBasicMaterial({ color: '#cfe0f5' }),
    top: new THREE.MeshBasicMaterial({ color: '#ffffff' }),
    frost: new THREE.MeshBasicMaterial({ color: '#f7fbff' }),
  };
  // The ridge is four instanced draws (outline shells, undersides, tops, frost on the keys), one instance a
  // column. The unit sphere's bounds say nothing of where the instances stand, so they are never culled.
  const layers = {};
  for (const name of LAYER_NAMES) {
    const mesh = new THREE.InstancedMesh(sphere, mats[name], MAX_COLUMNS);
    mesh.count = 0;
    mesh.frustumCulled = false;
    mesh.visible = false;
    ridge.add(mesh);
    layers[name] = mesh;
  }
  const placed = new THREE.Matrix4();
  // Column numbers live in Float64Arrays: reading and writing them never boxes, whatever the optimiser does.
  const height = new Float64Array(MAX_COLUMNS);
  const dent = new Float64Array(MAX_COLUMNS);
  const variation = Float64Array.from({ length: MAX_COLUMNS }, (_, i) => columnVariation(i));
  const crumbs = Array.from({ length: CRUMB_COUNT }, () => {
    const mat = new THREE.MeshBasicMaterial({ color: '#ffffff', transparent: true, opacity: 1 });
    const mesh = new THREE.Mesh(sphere, mat);
    mesh.visible = false;
    crumbGroup.add(mesh);
    return { active: false, pos: new THREE.Vector3(), vel: new THREE.Vector3(), radius: 0, age: 0, life: 1, mesh, mat };
  });
  let cursor = 0;
  // Numbers start as doubles so that the fields never change representation.
  const meas = { U: 0.18, n: 14, minX: -1.5, maxX: 1.5, extent: 2.5, minZ: 1.5, maxZ: 1.7, restY: 0.145, bezelZ: 0.8, keyTopY: 0.193 };
  // The last frame's time (NaN before the first): a closure variable would box every new value.
  const clock = new Float64Array([Number.NaN]);
  // Random numbers of one throw.
  const rnd = new Float64Array(8);
  let seen = null;
  let disposed = false;

  // Keys move only when a layout is applied (a new `rig.layout`): the same layout is measured once.
  const measured = { layout: null, keys: null, count: -1, numpad: false };

  function measure() {
    const rig = kbRig || NO_STATE;
    const U = rig.kbUnit || 0.18;
    const numpad = Boolean(rig.boardBase98?.visible || rig.numpadGroup?.visible);
    const keys = rig.uniqueKeys || NO_KEYS;
    if (rig.layout && measured.layout === rig.layout && measured.keys === keys && measured.count === keys.length && measured.numpad === numpad) return;
    measured.layout = rig.layout || null;
    measured.keys = keys;
    measured.count = keys.length;
    measured.numpad = numpad;
    let minX = Infinity;
    let maxX = -Infinity;
    let minZ = Infinity;
    let maxZ = -Infinity;
    let restY = Number.NaN;
    for (let i = 0; i < keys.length; i += 1) {
      const k = keys[i];
      if (k.isNumpad && !numpad) continue;
      const x = k.pos ? k.pos.x : k.x;
      const half = ((typeof k.w === 'number' && k.w - k.w === 0) ? k.w : U) / 2;
      if (x - half < minX) minX = x - half;
      if (x + half > maxX) maxX = x + half;
      if (k.z < minZ) minZ = k.z;
      if (k.z > maxZ) maxZ = k.z;
      if ((restY !== restY) && (typeof k.y0 === 'number' && k.y0 - k.y0 === 0)) restY = k.y0;
    }
    if (!(maxX - minX >= 0.4)) {
      const base = numpad && rig.boardBase98 ? rig.boardBase98 : rig.boardBase;
      const cx = base ? base.position.x : 0;
      const ext = (numpad ? 19.4 : 15) * U;
      minX = cx - ext / 2;
      maxX = cx + ext / 2;
      if (!(typeof minZ === 'number' && minZ - minZ === 0)) {
        minZ = 0.92 + 0.5 * U;
        maxZ = 0.92 + 4.5 * U;
      }
    }
    meas.U = U;
    meas.n = numpad ? 18 : 14;
    meas.minX = minX;
    meas.maxX = maxX;
    meas.extent = maxX - minX;
    meas.minZ = minZ;
    meas.maxZ = maxZ;
    meas.restY = (restY !== restY) ? 0.145 : restY;
    meas.bezelZ = minZ - U / 2 - 0.04;
    meas.keyTopY = meas.restY + 0.048;
  }

  const columnOfNorm = (x) => {
    const f = 0.5 - x / 2;
    return Math.round((f < 0 ? 0 : f > 1 ? 1 : f) * (meas.n - 1));
  };

  function takeCrumb() {
    for (let k = 0; k < CRUMB_COUNT; k += 1) {
      const c = crumbs[(cursor + k) % CRUMB_COUNT];
      if (!c.active) {
        cursor = (cursor + k + 1) % CRUMB_COUNT;
        return c;
      }
    }
    const c = crumbs[cursor];
    cursor = (cursor + 1) % CRUMB_COUNT;
    return c;
  }

  // Each value is a + (b - a) u with u from `rnd`, written out: a helper returning it would box it.
  function throwCrumbs(i, count, burst) {
    const x = meas.minX + (i * meas.extent) / (meas.n - 1);
    for (let k = 0; k < count; k += 1) {
      const c = takeCrumb();
      for (let j = 0; j < 8; j += 1) rnd[j] = rand();
      c.active = true;
      c.age = 0;
      c.pos.x = x - 0.04 + 0.08 * rnd[0];
      c.pos.y = BEZEL_TOP_Y + 0.05 + 0.06 * height[i] + 0.03 * rnd[1];
      c.pos.z = meas.bezelZ - 0.04 + 0.08 * rnd[2];
      const a = -Math.PI + Math.PI * rnd[3];
      const speed = burst ? 0.55 + 1.15 * rnd[4] : 0.24 + 0.46 * rnd[4];
      c.vel.x = Math.cos(a) * speed;
      c.vel.y = burst ? 1.05 + 0.95 * rnd[5] : 0.55 + 0.5 * rnd[5];
      c.vel.z = Math.sin(a) * speed;
      c.radius = burst ? 0.022 + 0.022 * rnd[6] : 0.0195 + 0.0182 * rnd[6];
      c.life = burst ? 0.55 + 0.25 * rnd[7] : 0.36 + 0.18 * rnd[7];
    }
  }

  function clearAll(reduceMotion) {
    const n = meas.n;
    let tall = 0;
    for (let i = 0; i < n; i += 1) if (height[i] > 0.04) tall += 1;
    let seenTall = 0;
    for (let i = 0; i < MAX_COLUMNS; i += 1) {
      if (i < n && height[i] > 0.04 && !reduceMotion) {
        if (tall <= 12 || seenTall % 2 === 0) throwCrumbs(i, 3, true);
        seenTall += 1;
      }
      height[i] = 0;
      dent[i] = 0;
    }
  }

  function deposit(i, amount) {
    const a = clamp((typeof amount === 'number' && amount - amount === 0) ? amount : 0.06, 0, 0.45);
    const n = meas.n;
    const add = (j, v) => {
      if (j >= 0 && j < n) height[j] = Math.min(1, height[j] + v);
    };
    add(i, a);
    add(i - 1, 0.4 * a);
    add(i + 1, 0.4 * a);
  }

  // Writes instance `k` of one ridge layer: a sphere scaled to (sx, sy, sz) at (x, y, z).
  function place(mesh, k, x, y, z, sx, sy, sz) {
    const e = placed.elements;
    e[0] = sx; e[1] = 0; e[2] = 0; e[3] = 0;
    e[4] = 0; e[5] = sy; e[6] = 0; e[7] = 0;
    e[8] = 0; e[9] = 0; e[10] = sz; e[11] = 0;
    e[12] = x; e[13] = y; e[14] = z; e[15] = 1;
    mesh.setMatrixAt(k, placed);
  }

  function drawColumns() {
    const n = meas.n;
    const s = meas.extent / (n - 1);
    const z = meas.bezelZ;
    let shown = 0;
    let frosted = 0;
    for (let i = 0; i < n && i < MAX_COLUMNS; i += 1) {
      if (height[i] < 0.03) continue;
      const b = height[i];
      const v = variation[i];
      const w = s * (0.68 + 0.16 * Math.sqrt(b)) * (0.96 + 0.08 * v);
      const h = (0.028 + 0.088 * b ** 0.84) * v * (1 - 0.14 * dent[i]);
      const d = (0.056 + 0.082 * Math.sqrt(b)) * (0.94 + 0.1 * v);
      const x = meas.minX + (i * meas.extent) / (n - 1);
      const y = BEZEL_TOP_Y - 0.008 + 0.65 * h;
      place(layers.under, shown, x, y - 0.18 * h, z, w * 0.53, h * 0.5, d * 0.52);
      place(layers.shell, shown, x, y, z, w / 2 + 0.0085, h / 2 + 0.0085, d / 2 + 0.0085);
      place(layers.top, shown, x, y + 0.12 * h, z, w * 0.47, h * 0.44, d * 0.47);
      shown += 1;
      if (b > 0.08) {
        const p = (b - 0.08) / 0.92;
        place(layers.frost, frosted, x, meas.keyTopY + 0.022 * p, meas.minZ - 0.28 * meas.U,
          (s * 0.54 * (0.68 + 0.32 * p)) / 2, (0.016 + 0.032 * p) / 2, (0.048 + 0.048 * p) / 2);
        frosted += 1;
      }
    }
    for (let k = 0; k < LAYER_NAMES.length; k += 1) {
      const mesh = layers[LAYER_NAMES[k]];
      const count = k === LAYER_NAMES.length - 1 ? frosted : shown;
      mesh.count = count;
      mesh.visible = count > 0;
      if (count > 0) mesh.instanceMatrix.needsUpdate = true;
    }
    return shown > 0;
  }

  function stepCrumbs(dt, reduceMotion) {
    let any = false;
    for (let i = 0; i < CRUMB_COUNT; i += 1) {
      const c = crumbs[i];
      if (!c.active) {
        c.mesh.visible = false;
        continue;
      }
      c.age += dt;
      if (reduceMotion || c.age >= c.life) {
        c.active = false;
        c.mesh.visible = false;
        continue;
      }
      const slow = Math.exp(-1.8 * dt);
      const { pos, vel } = c;
      vel.x *= slow;
      vel.z *= slow;
      vel.y -= 4 * dt;
      pos.x += vel.x * dt;
      pos.y += vel.y * dt;
      pos.z += vel.z * dt;
      if (pos.y < BEZEL_TOP_Y) {
        pos.y = BEZEL_TOP_Y;
        vel.y = 0;
      }
      const u = c.age / c.life;
      c.mesh.visible = true;
      c.mesh.position.copy(pos);
      const sc = c.radius * (1 - 0.45 * u);
      const o = c.mesh.scale;
      o.x = sc;
      o.y = sc;
      o.z = sc;
      const fade = 1 - (u - 0.55) / 0.45;
      c.mat.opacity = u > 0.55 ? (fade < 0 ? 0 : fade > 1 ? 1 : fade) : 1;
      any = true;
    }
    return any;
  }

  // One frame. Loops are indexed and numbers stay in fields and Float64Arrays: nothing is allocated.
  function update(now, state, reduceMotion = false) {
    if (disposed) return;
    const last = clock[0];
    const span = (now - last) / 1000;
    const dt = (last !== last) ? 1 / 60 : span < 0 ? 0 : span > 0.08 ? 0.08 : span;
    clock[0] = now;
    measure();
    const s = state || NO_STATE;
    const levelRaw = s.zones && (typeof s.zones.keyboard === 'number' && s.zones.keyboard - s.zones.keyboard === 0) ? s.zones.keyboard : 0.8 * ((typeof s.level === 'number' && s.level - s.level === 0) ? s.level : 0);
    const level = levelRaw < 0 ? 0 : levelRaw > 1 ? 1 : levelRaw;
    let snowing;
    if (typeof s.snowActive === 'boolean') snowing = s.snowActive;
    else if (typeof s.fallingActive === 'boolean') snowing = s.fallingActive;
    else snowing = ((typeof s.level === 'number' && s.level - s.level === 0) ? s.level : 0) > 0.01;
    const accumulate = snowing && s.snowAccumulate !== false && !s.snowPaused;
    const windRaw = ((typeof s.wind === 'number' && s.wind - s.wind === 0) ? s.wind : 0) / 100;
    const wind = windRaw < -1 ? -1 : windRaw > 1 ? 1 : windRaw;
    const strikeSeq = (typeof s.keyStrikeSeq === 'number' && s.keyStrikeSeq - s.keyStrikeSeq === 0) ? s.keyStrikeSeq : 0;
    const burstSeq = (typeof s.burstSeq === 'number' && s.burstSeq - s.burstSeq === 0) ? s.burstSeq : 0;
    const flipping = Boolean(s.keyboardFlipping);
    if (!seen) {
      seen = { strikeSeq, burstSeq, flipping };
    } else {
      const flipStarted = flipping && !seen.flipping;
      const burst = burstSeq > seen.burstSeq && level < 0.02;
      const reason = s.lastShakeReason;
      const offReason = (!snowing || !accumulate) && !KEEP_ON_BURST.has(reason);
      if (flipStarted || (burst && (reason === 'clear' || offReason))) clearAll(reduceMotion);
      seen.burstSeq = burstSeq;
      seen.flipping = flipping;
      if (!flipping) {
        const n = meas.n;
        for (let i = 0; i < n; i += 1) {
          const tiltRaw = variation[i] + ((2 * i) / (n - 1) - 1) * wind * 0.1;
          const tilt = tiltRaw < 0.72 ? 0.72 : tiltRaw > 1.15 ? 1.15 : tiltRaw;
          const goal = level * tilt;
          const target = goal < 0 ? 0 : goal > 1 ? 1 : goal;
          const hi = height[i];
          if (accumulate && hi < target) {
            const grow = (target - hi) * 1.45 * dt;
            const next = hi + (grow > 0.002 ? grow : 0.002);
            height[i] = next < target ? next : target;
          } else if (!accumulate && hi > target) {
            const next = hi - 0.85 * dt;
            height[i] = next > target ? next : target;
          }
        }
        const shareRaw = 3.6 * dt;
        const share = (shareRaw < 0.42 ? shareRaw : 0.42) / 2;
        for (let i = 0; i + 1 < n; i += 1) {
          const diff = height[i] - height[i + 1];
          const size = diff < 0 ? -diff : diff;
          if (size > 0.22) {
            const move = (size - 0.22) * share * (diff < 0 ? -1 : 1);
            height[i] -= move;
            height[i + 1] += move;
          }
        }
        if (strikeSeq > seen.strikeSeq) {
          const f = 0.5 - ((typeof s.keyStrikeXNorm === 'number' && s.keyStrikeXNorm - s.keyStrikeXNorm === 0) ? s.keyStrikeXNorm : 0) / 2;
          const i = Math.round((f < 0 ? 0 : f > 1 ? 1 : f) * (n - 1));
          if (height[i] > 0.06) {
            height[i] = Math.max(0, height[i] - 0.32);
            dent[i] = 1;
            for (let j = i - 1; j <= i + 1; j += 2) {
              if (j < 0 || j >= n) continue;
              height[j] = Math.max(0, height[j] - 0.16);
              dent[j] = Math.max(dent[j], 0.55);
            }
            if (!reduceMotion) throwCrumbs(i, 4, false);
          }
        }
      }
      seen.strikeSeq = strikeSeq;
    }
    const settle = 4.5 * dt;
    for (let i = 0; i < MAX_COLUMNS; i += 1) {
      const d = dent[i] - settle;
      dent[i] = d > 0 ? d : 0;
    }
    const ridgeShown = drawColumns();
    const crumbsShown = stepCrumbs(dt, reduceMotion);
    root.visible = ridgeShown || crumbsShown;
  }

  return {
    group: root,
    update,
    depositAtWorldX(x, amount = 0.06) {
      if (disposed) return;
      measure();
      const f = (typeof x === 'number' && x - x === 0) ? clamp01((x - meas.minX) / meas.extent) : 0.5;
      deposit(Math.round(f * (meas.n - 1)), amount);
    },
    depositAtNormX(x, amount = 0.06) {
      if (disposed) return;
      measure();
      deposit(columnOfNorm((typeof x === 'number' && x - x === 0) ? x : 0), amount);
    },
    getColumnHeights: () => Array.from(height.subarray(0, meas.n)),
    getActiveColumnCount: () => meas.n,
    getActiveBounds() {
      const rx = meas.extent / 2;
      return {
        centerX: (meas.minX + meas.maxX) / 2, centerY: BEZEL_TOP_Y, centerZ: meas.bezelZ, rx, rz: 0.06, minX: meas.minX,
        maxX: meas.maxX,
      };
    },
    getCrumbStates: () => crumbs.filter((c) => c.active).map((c) => ({ pos: c.pos.clone(), radius: c.radius, age: c.age, life: c.life })),
    dispose() {
      if (disposed) return;
      disposed = true;
      root.parent?.remove(root);
      sphere.dispose();
      Object.values(mats).forEach((m) => m.dispose());
      Object.values(layers).forEach((m) => m.dispose());
      crumbs.forEach((c) => c.mat.dispose());
    },
  };
}

export { GROUP_NAMES as DESK_KEYBOARD_SNOW_GROUP_NAMES, createDeskKeyboardSnow3D };
