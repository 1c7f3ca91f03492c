// The keyboard flip: grab, lift, slam, burst into keys, base halves and chips, bounce, then fly back together.
import { CAT_INTERACTION_TUNING, NUMPAD_TOTAL_U } from './petTimingTables.js?v=1';
import { random } from './random.js?v=1';
import { clamp, clamp01, lerp, smoothstep, ANGLE, setEulerXYZ } from './deskMath.js?v=1';

const NO_OPTS = Object.freeze({});

const T = CAT_INTERACTION_TUNING;
const GRAVITY = 16.2;
const CRACK = Object.freeze([[-0.04, -1], [0.09, -0.54], [-0.11, -0.12], [0.1, 0.28], [-0.06, 0.68], [0.05, 1]]);
// Rotation limits per axis. Not keyed x, y, z: every plain object literal { x, y, z } shares one hidden
// class, and arrays in it would make all their fields hold any value, boxing each number stored.
const HALF_LIMITS = Object.freeze({
  L: Object.freeze({ aboutX: [-0.35, 0.35], aboutY: [-0.42, 0.42], aboutZ: [-0.28, 0.36] }),
  R: Object.freeze({ aboutX: [-0.35, 0.35], aboutY: [-0.42, 0.42], aboutZ: [-0.36, 0.28] }),
});
const FLOOR = Object.freeze({ half: 0, key: 0.055, chip: 0.03 });
const RESTITUTION = Object.freeze({ half: 0.28, key: 0.36, chip: 0.35 });
const FRICTION = Object.freeze({ half: 0.78, key: 0.85, chip: 0.84 });
const WALL_X = Object.freeze({ half: 1.9, key: 2.32, chip: 2.35 });
const WALL_Z = Object.freeze([0.48, 2.38]);

const backOut = (a) => 1 + 2.55 * (a - 1) ** 3 + 1.55 * (a - 1) ** 2;
const spread = (amp) => (random() * 2 - 1) * amp;

function body(THREE, object) {
  return {
    object, pos: new THREE.Vector3(), vel: new THREE.Vector3(), rot: new THREE.Vector3(), spin: new THREE.Vector3(),
    snapPos: new THREE.Vector3(), snapRot: new THREE.Vector3(), home: new THREE.Vector3(), delay: 0, key: null,
  };
}

// The outline of one half of the base: the rounded rectangle cut along the crack; x spans -hw..hw, y is depth.
function halfShape(THREE, hw, hd, side) {
  const s = new THREE.Shape();
  const crack = CRACK.map(([x, d]) => [x, d * hd]);
  const r = 0.12;
  if (side === 'L') {
    // Left part: from the crack's far end round the -x side back to its near end.
    s.moveTo(crack[0][0], crack[0][1]);
    s.lineTo(-hw + r, -hd);
    s.quadraticCurveTo(-hw, -hd, -hw, -hd + r);
    s.lineTo(-hw, hd - r);
    s.quadraticCurveTo(-hw, hd, -hw + r, hd);
    for (let i = crack.length - 1; i >= 0; i -= 1) s.lineTo(crack[i][0], crack[i][1]);
  } else {
    s.moveTo(crack[0][0], crack[0][1]);
    for (let i = 1; i < crack.length; i += 1) s.lineTo(crack[i][0], crack[i][1]);
    s.lineTo(hw - r, hd);
    s.quadraticCurveTo(hw, hd, hw, hd - r);
    s.lineTo(hw, -hd + r);
    s.quadraticCurveTo(hw, -hd, hw - r, -hd);
    s.lineTo(crack[0][0], crack[0][1]);
  }
  const g = new THREE.ExtrudeGeometry(s, { depth: 0.1, bevelEnabled: false, curveSegments: 4 });
  g.rotateX(-Math.PI / 2);
  g.scale(1, 1, -1);
  return g;
}

class KeyboardShatterController {
  constructor({
    THREE, board, boardBase, boardBase98 = null, uniqueKeys = [], KB = { unit: 0.18, z0: 0.92 }, deskDx = 0, baseMat = null,
    accentColor = '#f39c2b', keyRestY = 0.145, baseY = 0,
  } = {}) {
    this.THREE = THREE;
    this.board = board;
    this.boardBase = boardBase;
    this.boardBase98 = boardBase98;
    this.uniqueKeys = uniqueKeys;
    this.KB = KB;
    this.deskDx = deskDx;
    this.keyRestY = keyRestY;
    this.baseY = baseY;
    this._active = false;
    this._shattered = false;
    this.reassembling = false;
    this.flipAt = null;
    this.cx = deskDx;
    this.cz = (KB.z0 ?? 0.92) + 2.5 * (KB.unit ?? 0.18);
    this._burstDone = false;
    this._snapDone = false;
    const U = KB.unit ?? 0.18;
    const hw = (15 * U + 0.22) / 2;
    const hd = (5 * U + 0.22) / 2;
    this._geometries = [];
    this._materials = [];
    const mat = baseMat || new THREE.MeshBasicMaterial({ color: '#1e1d1b' });
    if (!baseMat) this._materials.push(mat);
    const mkHalf = (side) => {
      const g = halfShape(THREE, hw, hd, side);
      this._geometries.push(g);
      const m = new THREE.Mesh(g, mat);
      m.name = `keyboardShatterHalf${side}`;
      m.visible = false;
      board.add(m);
      return body(THREE, m);
    };
    this.baseL = mkHalf('L');
    this.baseR = mkHalf('R');
    const chipGeo = new THREE.BoxGeometry(0.11, 0.055, 0.085);
    this._geometries.push(chipGeo);
    this.accentMat = new THREE.MeshBasicMaterial({ color: accentColor });
    this._materials.push(this.accentMat);
    this.debris = Array.from({ length: 8 }, (_, i) => {
      const m = new THREE.Mesh(chipGeo, i === 2 || i === 6 ? this.accentMat : mat);
      m.scale.set(0.7 + 0.26 * (i % 3), 0.72 + 0.36 * ((i + 1) % 2), 0.68 + 0.24 * ((i + 2) % 3));
      m.userData.baseScale = m.scale.clone();
      m.visible = false;
      board.add(m);
      return body(THREE, m);
    });
    this.keys = uniqueKeys.map((k) => {
      const b = body(THREE, k.mesh);
      b.key = k;
      return b;
    });
    this._result = {
      stage: 'none', substage: 'none', liftY: 0, cx: this.cx, cz: this.cz, kbHalfW: hw, kbHalfD: hd, elapsed: 0,
      afterImpact: 0, liftProgress: 0, slamProgress: 0,
    };
    this._pivot = new THREE.Vector3();
  }

  get active() { return this._active; }

  get shattered() { return this._shattered; }

  updateAccentColor(color) {
    this.accentMat.color.set(color);
  }

  _centre(hasNumpad) {
    const base = hasNumpad && this.boardBase98 ? this.boardBase98 : this.boardBase;
    const U = this.KB.unit ?? 0.18;
    this.cx = base ? base.position.x : this.deskDx;
    this.cz = (this.KB.z0 ?? 0.92) + 2.5 * U;
    this._result.kbHalfW = ((hasNumpad ? NUMPAD_TOTAL_U : 15) * U + 0.22) / 2;
    this._result.kbHalfD = (5 * U + 0.22) / 2;
  }

  reset(hasNumpad = false) {
    this._active = false;
    this._shattered = false;
    this.reassembling = false;
    this.flipAt = null;
    this._burstDone = false;
    this._snapDone = false;
    if (this.boardBase) this.boardBase.visible = !hasNumpad;
    if (this.boardBase98) this.boardBase98.visible = Boolean(hasNumpad);
    for (const h of [this.baseL, this.baseR]) {
      h.object.visible = false;
      h.object.rotation.set(0, 0, 0);
      h.object.scale.set(1, 1, 1);
    }
    for (const c of this.debris) {
      c.object.visible = false;
      c.object.rotation.set(0, 0, 0);
      c.object.scale.copy(c.object.userData.baseScale);
    }
    for (const b of this.keys) {
      const k = b.key;
      k.mesh.position.set(k.x, k.y0, k.z);
      k.mesh.rotation.set(0, 0, 0);
      if (k.pos) k.pos.set(k.x, k.y0, k.z);
    }
    this.board.position.set(0, 0, 0);
    this.board.rotation.set(0, 0, 0);
  }

  _burst(now, hasNumpad, sm) {
    const { cx, cz } = this;
    if (this.boardBase) this.boardBase.visible = false;
    if (this.boardBase98) this.boardBase98.visible = false;
    const wide = hasNumpad ? (NUMPAD_TOTAL_U * (this.KB.unit ?? 0.18) + 0.22) / (15 * (this.KB.unit ?? 0.18) + 0.22) : 1;
    const launch = (h, side) => {
      const r = () => random();
      h.object.visible = true;
      h.object.scale.set(wide, 1, 1);
      h.pos.set(cx, this.baseY + 0.04, cz);
      h.rot.set(0, 0, 0);
      if (side === 'L') {
        h.vel.set(-1.15 - 0.25 * r(), 1.75 + 0.35 * r(), 0.24 + 0.2 * (r() - 0.5));
        h.spin.set(1.4, 1.2, 2.8);
      } else {
        h.vel.set(1.15 + 0.25 * r(), 1.85 + 0.35 * r(), -0.18 + 0.2 * (r() - 0.5));
        h.spin.set(-1.3, -1.35, -2.7);
      }
    };
    launch(this.baseL, 'L');
    launch(this.baseR, 'R');
    for (const b of this.keys) {
      const k = b.key;
      b.home.set(k.x, k.y0, k.z);
      b.pos.set(k.x, k.y0 + 0.005, k.z);
      b.rot.set(0, 0, 0);
      b.flying = !k.isNumpad || hasNumpad;
      if (!b.flying) continue;
      let dx = k.x - cx;
      let dz = k.z - cz;
      const len = Math.hypot(dx, dz);
      const L = Math.max(0.1, len);
      dx /= L;
      dz /= L;
      const code = k.code;
      const speed = code === 'Escape' ? 2.15 : code === 'Space' ? 1.15 : 1.45 + 1.05 * random();
      b.vel.set(dx * speed + 1.45 * (random() - 0.5), code === 'Escape' ? 5.1 : code === 'Space' ? 3.8 : 2.3 + 2.5 * random(),
        dz * speed * 0.85 + 0.35 + 1.15 * (random() - 0.5));
      const space = code === 'Space';
      b.spin.set(spread(space ? 4.5 : 8), spread(7), spread(space ? 3.5 : 7.5));
      b.delay = clamp(len / 2.2, 0, 1) * 0.24;
    }
    this.debris.forEach((c, i) => {
      c.object.visible = true;
      c.object.scale.copy(c.object.userData.baseScale);
      c.pos.set(cx + spread(0.09), 0.12, cz + spread(0.14));
      c.rot.set(0, 0, 0);
      const a = (i / 8) * Math.PI * 2 + spread(0.225);
      const speed = 1.4 + 1.9 * random();
      c.vel.set(Math.cos(a) * speed, 2.6 + 2.4 * random(), Math.sin(a) * speed * 0.75 + 0.2);
      c.spin.set(spread(9), spread(9), spread(9));
    });
    if (sm) {
      sm.keyboardShock = 1;
      sm.joltAt = now;
    }
  }

  _fly(b, kind, dt) {
    const floor = kind === 'half' ? this.baseY + FLOOR.half : FLOOR[kind];
    b.vel.y -= GRAVITY * dt;
    b.pos.addScaledVector(b.vel, dt);
    b.rot.addScaledVector(b.spin, dt);
    if (b.pos.y <= floor) {
      b.pos.y = floor;
      if (b.vel.y < -0.35) b.vel.y = -b.vel.y * RESTITUTION[kind];
      else b.vel.y = 0;
      b.vel.x *= FRICTION[kind];
      b.vel.z *= FRICTION[kind];
      b.spin.multiplyScalar(0.8);
    }
    const wx = WALL_X[kind];
    if (b.pos.x < -wx || b.pos.x > wx) {
      b.pos.x = clamp(b.pos.x, -wx, wx);
      b.vel.x = -b.vel.x * 0.45;
    }
    if (b.pos.z < WALL_Z[0] || b.pos.z > WALL_Z[1]) {
      b.pos.z = clamp(b.pos.z, WALL_Z[0], WALL_Z[1]);
      b.vel.z = -b.vel.z * 0.45;
    }
  }

  _show(b, side) {
    b.object.position.copy(b.pos);
    if (side) {
      const lim = HALF_LIMITS[side];
      b.object.rotation.set(clamp(b.rot.x, lim.aboutX[0], lim.aboutX[1]), clamp(b.rot.y, lim.aboutY[0], lim.aboutY[1]), clamp(b.rot.z, lim.aboutZ[0], lim.aboutZ[1]));
    } else b.object.rotation.set(b.rot.x, b.rot.y, b.rot.z);
  }

  // The result of a frame before its stage: the board's centre and sizes, nothing lifted yet.
  _frameResult(hasNumpad) {
    const r = this._result;
    this._centre(hasNumpad);
    r.cx = this.cx;
    r.cz = this.cz;
    r.liftY = 0;
    r.elapsed = 0;
    r.afterImpact = 0;
    r.liftProgress = 0;
    r.slamProgress = 0;
  }

  // One frame. Outside a flip (most frames) only the rest pose is set, in this small entry, which is optimised
  // early; the flip is `_flipStep`, given the caller's own arguments (nothing new to box).
  step(now, dt, opts) {
    if (opts && opts.keyboardFlipping) return this._flipStep(now, dt, opts);
    const o = opts || NO_OPTS;
    const hasNumpad = Boolean(o.hasNumpad);
    const r = this._result;
    this._frameResult(hasNumpad);
    if (this._active) this.reset(hasNumpad);
    const board = this.board;
    const deskVis = o.deskVis ?? 1;
    const restScale = o.restScale || null;
    const restPos = o.restPos || null;
    const restRot = o.restRot || null;
    // The rest pose, written field by field (calls with numbers could box them).
    board.visible = deskVis > 0.02;
    const sc = board.scale;
    if (restScale) {
      sc.x = restScale.x ?? restScale;
      sc.y = restScale.y ?? restScale;
      sc.z = restScale.z ?? restScale;
    } else {
      const v = deskVis > 0.001 ? deskVis : 0.001;
      sc.x = v;
      sc.y = v;
      sc.z = v;
    }
    const pos = board.position;
    pos.x = restPos ? restPos.x || 0 : 0;
    pos.y = restPos ? restPos.y || 0 : 0;
    pos.z = restPos ? restPos.z || 0 : 0;
    ANGLE[0] = restRot ? restRot.x || 0 : 0;
    ANGLE[1] = restRot ? restRot.y || 0 : 0;
    ANGLE[2] = restRot ? restRot.z || 0 : 0;
    setEulerXYZ(board.rotation);
    r.stage = 'none';
    r.substage = 'none';
    return r;
  }

  _flipStep(now, dt, {
    reduceMotion = false, sm = null, hasNumpad = false, deskVis = 1,
  } = {}) {
    const r = this._result;
    const m = reduceMotion ? 0.35 : 1;
    const dRaw = (typeof dt === 'number' && dt - dt === 0) ? dt : 0.016;
    const d = dRaw < 0 ? 0 : dRaw > 0.05 ? 0.05 : dRaw;
    this._frameResult(hasNumpad);
    const board = this.board;
    const start = sm && (typeof sm.keyboardFlipAt === 'number' && sm.keyboardFlipAt - sm.keyboardFlipAt === 0) ? sm.keyboardFlipAt : (this.flipAt ?? now);
    if (!this._active || start !== this.flipAt) {
      this.reset(hasNumpad);
      this._active = true;
      this.flipAt = start;
    }
    const reassembleAt = sm && (typeof sm.keyboardFlipReassembleAt === 'number' && sm.keyboardFlipReassembleAt - sm.keyboardFlipReassembleAt === 0) ? sm.keyboardFlipReassembleAt : start + T.KEYBOARD_SHATTER_REASSEMBLE_MS;
    const endAt = sm && (typeof sm.keyboardFlipUntil === 'number' && sm.keyboardFlipUntil - sm.keyboardFlipUntil === 0) ? sm.keyboardFlipUntil : start + T.KEYBOARD_FLIP_DURATION_MS;
    const t = now - start;
    r.elapsed = t;
    board.visible = true;
    board.scale.setScalar(Math.max(0.001, deskVis));
    const impact = T.KEYBOARD_SHATTER_IMPACT_MS;
    if (t < impact) {
      let lift = 0;
      let back = 0;
      let tilt = 0;
      let roll = 0;
      let side = 0;
      if (t < 160) {
        r.stage = 'lift';
        r.substage = 'grab';
        lift = -Math.sin((clamp(t, 0, 160) / 160) * Math.PI) * 0.025;
      } else if (t < 440) {
        const R = 1 - (1 - (t - 160) / 280) ** 3;
        r.stage = 'lift';
        r.substage = 'lift';
        lift = 1.08 * R;
        back = -0.14 * R;
        tilt = -0.62 * R;
        roll = Math.sin(0.085 * now) * 0.05 * R * m;
        side = Math.sin(0.095 * now) * 0.032 * R * m;
        r.liftProgress = R;
      } else {
        const R = ((t - 440) / 120) ** 2;
        r.stage = 'slam';
        r.substage = 'slam';
        lift = lerp(1.08, -0.02, R);
        back = lerp(-0.14, 0.03, R);
        tilt = lerp(-0.62, 0.06, R);
        r.liftProgress = 1 - R;
        r.slamProgress = (t - 440) / 120;
      }
      // Turn about the keyboard's centre line at height 0.06: rotate, then move the pivot back where it was.
      board.rotation.set(tilt, 0, roll);
      this._pivot.set(this.cx, 0.06, this.cz).applyEuler(board.rotation);
      board.position.set(this.cx - this._pivot.x + side, 0.06 - this._pivot.y + lift, this.cz - this._pivot.z + back);
      r.liftY = lift;
      return r;
    }
    if (!this._burstDone) {
      this._burstDone = true;
      this._shattered = true;
      this._burst(now, hasNumpad, sm);
    }
    r.afterImpact = t - impact;
    board.rotation.set(0, 0, 0);
    if (now < reassembleAt) {
      r.stage = 'shattered';
      r.substage = 'shattered';
      this._fly(this.baseL, 'half', d);
      this._show(this.baseL, 'L');
      this._fly(this.baseR, 'half', d);
      this._show(this.baseR, 'R');
      for (const b of this.keys) {
        if (!b.flying) continue;
        this._fly(b, 'key', d);
        this._show(b, null);
      }
      for (const c of this.debris) {
        this._fly(c, 'chip', d);
        this._show(c, null);
      }
      const since = t - impact;
      if (since < 220) {
        const amp = (1 - since / 220) * 0.04 * m;
        board.position.set(Math.sin(0.14 * now) * amp, 0, 0.6 * Math.cos(0.12 * now) * amp);
      } else board.position.set(0, 0, 0);
      return r;
    }
    r.stage = 'reassemble';
    r.substage = 'reassemble';
    this.reassembling = true;
    board.position.set(0, 0, 0);
    if (!this._snapDone) {
      this._snapDone = true;
      for (const b of [this.baseL, this.baseR, ...this.keys, ...this.debris]) {
        b.snapPos.copy(b.pos);
        b.snapRot.copy(b.rot);
      }
    }
    const S = clamp01((now - reassembleAt) / Math.max(120, endAt - reassembleAt));
    const eh = backOut(clamp01(S / 0.78));
    for (let i = 0; i < 2; i += 1) {
      const b = i ? this.baseR : this.baseL;
      b.pos.set(lerp(b.snapPos.x, this.cx, eh), Math.max(this.baseY, lerp(b.snapPos.y, this.baseY, eh)), lerp(b.snapPos.z, this.cz, eh));
      b.rot.copy(b.snapRot).multiplyScalar(1 - clamp01(eh));
      this._show(b, i ? 'R' : 'L');
    }
    for (const b of this.keys) {
      if (!b.flying) continue;
      const k = clamp01((S - b.delay) / Math.max(0.15, 1 - b.delay));
      const e = backOut(k);
      b.pos.set(lerp(b.snapPos.x, b.home.x, e), Math.max(0.05, lerp(b.snapPos.y, b.home.y, e) + Math.sin(k * Math.PI) * 0.28),
        lerp(b.snapPos.z, b.home.z, e));
      b.rot.copy(b.snapRot).multiplyScalar(1 - k);
      this._show(b, null);
    }
    const shrink = 1 - smoothstep(0.15, 0.72, S);
    for (const c of this.debris) {
      c.pos.set(lerp(c.snapPos.x, this.cx, S), lerp(c.snapPos.y, 0.06, S), lerp(c.snapPos.z, this.cz, S));
      this._show(c, null);
      c.object.scale.copy(c.object.userData.baseScale).multiplyScalar(Math.max(0.0001, shrink));
      c.object.visible = shrink > 0.001;
    }
    return r;
  }

  dispose() {
    for (const h of [this.baseL, this.baseR, ...this.debris]) h.object.parent?.remove(h.object);
    this._geometries.forEach((g) => g.dispose());
    this._materials.forEach((m) => m.dispose());
  }
}

export { KeyboardShatterController };
