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

const columnVariation = (i) => 0.88 + 0.24 * (0.5 + 0.5 * Math.sin(1.15 * i + 0.4));

const INERT = Object.freeze({
  update() {}, depositAtWorldX() {}, depositAtNormX() {}, getColumnHeights: () => [], getActiveColumnCount: () => 0,
  getActiveBounds: () => null, getCrumbStates: () => [], dispose() {},
});

function createDeskKeyboardSnow3D(THREE, { board = null, kbRig = null, rng = random } = {}) {
  if (!THREE || !board) return INERT;
  const rand = typeof rng === 'function' ? rng : random;
  const range = (a, b) => a + (b - a) * rand();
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
  const columns = Array.from({ length: MAX_COLUMNS }, (_, i) => {
    const mk = (m) => {
      const o = new THREE.Mesh(sphere, m);
      o.visible = false;
      ridge.add(o);
      return o;
    };
    return { height: 0, dent: 0, v: columnVariation(i), shell: mk(mats.shell), under: mk(mats.under), top: mk(mats.top), frost: mk(mats.frost) };
  });
  const crumbs = Array.from({ length: CRUMB_COUNT }, () => {
    const mat = new THREE.MeshBasicMaterial({ color: '#ffffff', transparent: true, opacity: 1 });
    const mesh = new THREE.Mesh(sphere, mat);
    mesh.visible = false;
    crumbGroup.add(mesh);
    return { active: false, pos: new THREE.Vector3(), vel: new THREE.Vector3(), radius: 0, age: 0, life: 1, mesh, mat };
  });
  let cursor = 0;
  const meas = { U: 0.18, n: 14, minX: -1, maxX: 1, extent: 2, minZ: 1, maxZ: 1.7, restY: 0.145, bezelZ: 0.8, keyTopY: 0.193 };
  let lastNow = null;
  let seen = null;
  let disposed = false;

  function measure() {
    const rig = kbRig || {};
    const U = rig.kbUnit || 0.18;
    const numpad = Boolean(rig.boardBase98?.visible || rig.numpadGroup?.visible);
    let minX = Infinity;
    let maxX = -Infinity;
    let minZ = Infinity;
    let maxZ = -Infinity;
    let restY = null;
    for (const k of rig.uniqueKeys || []) {
      if (k.isNumpad && !numpad) continue;
      const x = k.pos ? k.pos.x : k.x;
      const half = (Number.isFinite(k.w) ? k.w : U) / 2;
      minX = Math.min(minX, x - half);
      maxX = Math.max(maxX, x + half);
      minZ = Math.min(minZ, k.z);
      maxZ = Math.max(maxZ, k.z);
      if (restY === null && Number.isFinite(k.y0)) restY = k.y0;
    }
    if (!(maxX - minX >= 0.4)) {
      const base = numpad && rig.boardBase98 ? rig.boardBase98 : rig.boardBase;
      const cx = base ? base.position.x : 0;
      const ext = (numpad ? 19.4 : 15) * U;
      minX = cx - ext / 2;
      maxX = cx + ext / 2;
      if (!Number.isFinite(minZ)) {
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
    meas.restY = restY ?? 0.145;
    meas.bezelZ = minZ - U / 2 - 0.04;
    meas.keyTopY = meas.restY + 0.048;
  }

  const columnOfNorm = (x) => Math.round(clamp01(0.5 - x / 2) * (meas.n - 1));
  const columnX = (i) => meas.minX + (i * meas.extent) / (meas.n - 1);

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

  function throwCrumbs(i, count, burst) {
    const col = columns[i];
    for (let k = 0; k < count; k += 1) {
      const c = takeCrumb();
      c.active = true;
      c.age = 0;
      c.pos.set(columnX(i) + range(-0.04, 0.04), BEZEL_TOP_Y + 0.05 + 0.06 * col.height + range(0, 0.03), meas.bezelZ + range(-0.04, 0.04));
      const a = range(-Math.PI, 0);
      const speed = burst ? range(0.55, 1.7) : range(0.24, 0.7);
      c.vel.set(Math.cos(a) * speed, burst ? range(1.05, 2.0) : range(0.55, 1.05), Math.sin(a) * speed);
      c.radius = burst ? range(0.022, 0.044) : range(0.0195, 0.0377);
      c.life = burst ? range(0.55, 0.8) : range(0.36, 0.54);
    }
  }

  function clearAll(reduceMotion) {
    const n = meas.n;
    let tall = 0;
    for (let i = 0; i < n; i += 1) if (columns[i].height > 0.04) tall += 1;
    let seenTall = 0;
    for (let i = 0; i < MAX_COLUMNS; i += 1) {
      const col = columns[i];
      if (i < n && col.height > 0.04 && !reduceMotion) {
        if (tall <= 12 || seenTall % 2 === 0) throwCrumbs(i, 3, true);
        seenTall += 1;
      }
      col.height = 0;
      col.dent = 0;
    }
  }

  function deposit(i, amount) {
    const a = clamp(Number.isFinite(amount) ? amount : 0.06, 0, 0.45);
    const n = meas.n;
    const add = (j, v) => {
      if (j >= 0 && j < n) columns[j].height = Math.min(1, columns[j].height + v);
    };
    add(i, a);
    add(i - 1, 0.4 * a);
    add(i + 1, 0.4 * a);
  }

  function drawColumns() {
    const n = meas.n;
    const s = meas.extent / (n - 1);
    let any = false;
    for (let i = 0; i < MAX_COLUMNS; i += 1) {
      const col = columns[i];
      const show = i < n && col.height >= 0.03;
      col.shell.visible = show;
      col.under.visible = show;
      col.top.visible = show;
      col.frost.visible = false;
      if (!show) continue;
      any = true;
      const b = col.height;
      const { v } = col;
      const w = s * (0.68 + 0.16 * Math.sqrt(b)) * (0.96 + 0.08 * v);
      const h = (0.028 + 0.088 * b ** 0.84) * v * (1 - 0.14 * col.dent);
      const d = (0.056 + 0.082 * Math.sqrt(b)) * (0.94 + 0.1 * v);
      const x = columnX(i);
      const y = BEZEL_TOP_Y - 0.008 + 0.65 * h;
      col.under.position.set(x, y - 0.18 * h, meas.bezelZ);
      col.under.scale.set(w * 0.53, h * 0.5, d * 0.52);
      col.shell.position.set(x, y, meas.bezelZ);
      col.shell.scale.set(w / 2 + 0.0085, h / 2 + 0.0085, d / 2 + 0.0085);
      col.top.position.set(x, y + 0.12 * h, meas.bezelZ);
      col.top.scale.set(w * 0.47, h * 0.44, d * 0.47);
      if (b > 0.08) {
        const p = (b - 0.08) / 0.92;
        col.frost.visible = true;
        col.frost.position.set(x, meas.keyTopY + 0.022 * p, meas.minZ - 0.28 * meas.U);
        col.frost.scale.set((s * 0.54 * (0.68 + 0.32 * p)) / 2, (0.016 + 0.032 * p) / 2, (0.048 + 0.048 * p) / 2);
      }
    }
    return any;
  }

  function stepCrumbs(dt, reduceMotion) {
    let any = false;
    for (const c of crumbs) {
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
      c.vel.x *= slow;
      c.vel.z *= slow;
      c.vel.y -= 4 * dt;
      c.pos.addScaledVector(c.vel, dt);
      if (c.pos.y < BEZEL_TOP_Y) {
        c.pos.y = BEZEL_TOP_Y;
        c.vel.y = 0;
      }
      const u = c.age / c.life;
      c.mesh.visible = true;
      c.mesh.position.copy(c.pos);
      c.mesh.scale.setScalar(c.radius * (1 - 0.45 * u));
      c.mat.opacity = u > 0.55 ? clamp01(1 - (u - 0.55) / 0.45) : 1;
      any = true;
    }
    return any;
  }

  function update(now, state, reduceMotion = false) {
    if (disposed) return;
    const dt = lastNow === null ? 1 / 60 : clamp((now - lastNow) / 1000, 0, 0.08);
    lastNow = now;
    measure();
    const s = state || {};
    const levelRaw = s.zones && Number.isFinite(s.zones.keyboard) ? s.zones.keyboard : 0.8 * (Number.isFinite(s.level) ? s.level : 0);
    const level = clamp01(levelRaw);
    let snowing;
    if (typeof s.snowActive === 'boolean') snowing = s.snowActive;
    else if (typeof s.fallingActive === 'boolean') snowing = s.fallingActive;
    else snowing = (Number.isFinite(s.level) ? s.level : 0) > 0.01;
    const accumulate = snowing && s.snowAccumulate !== false && !s.snowPaused;
    const wind = clamp((Number.isFinite(s.wind) ? s.wind : 0) / 100, -1, 1);
    const strikeSeq = Number.isFinite(s.keyStrikeSeq) ? s.keyStrikeSeq : 0;
    const burstSeq = Number.isFinite(s.burstSeq) ? s.burstSeq : 0;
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
          const col = columns[i];
          const tilt = clamp(col.v + ((2 * i) / (n - 1) - 1) * wind * 0.1, 0.72, 1.15);
          const target = clamp01(level * tilt);
          if (accumulate && col.height < target) col.height = Math.min(target, col.height + Math.max(0.002, (target - col.height) * 1.45 * dt));
          else if (!accumulate && col.height > target) col.height = Math.max(target, col.height - 0.85 * dt);
        }
        const share = Math.min(0.42, 3.6 * dt) / 2;
        for (let i = 0; i + 1 < n; i += 1) {
          const a = columns[i];
          const b = columns[i + 1];
          const diff = a.height - b.height;
          if (Math.abs(diff) > 0.22) {
            const move = (Math.abs(diff) - 0.22) * share * Math.sign(diff);
            a.height -= move;
            b.height += move;
          }
        }
        if (strikeSeq > seen.strikeSeq) {
          const i = columnOfNorm(Number.isFinite(s.keyStrikeXNorm) ? s.keyStrikeXNorm : 0);
          const col = columns[i];
          if (col.height > 0.06) {
            col.height = Math.max(0, col.height - 0.32);
            col.dent = 1;
            for (const j of [i - 1, i + 1]) {
              if (j < 0 || j >= n) continue;
              columns[j].height = Math.max(0, columns[j].height - 0.16);
              columns[j].dent = Math.max(columns[j].dent, 0.55);
            }
            if (!reduceMotion) throwCrumbs(i, 4, false);
          }
        }
      }
      seen.strikeSeq = strikeSeq;
    }
    for (const col of columns) col.dent = Math.max(0, col.dent - 4.5 * dt);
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
      const f = Number.isFinite(x) ? clamp01((x - meas.minX) / meas.extent) : 0.5;
      deposit(Math.round(f * (meas.n - 1)), amount);
    },
    depositAtNormX(x, amount = 0.06) {
      if (disposed) return;
      measure();
      deposit(columnOfNorm(Number.isFinite(x) ? x : 0), amount);
    },
    getColumnHeights: () => columns.slice(0, meas.n).map((c) => c.height),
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
      crumbs.forEach((c) => c.mat.dispose());
    },
  };
}

export { GROUP_NAMES as DESK_KEYBOARD_SNOW_GROUP_NAMES, createDeskKeyboardSnow3D };
