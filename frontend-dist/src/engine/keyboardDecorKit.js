// Pieces shared by the keyboard themes and the custom keyboard: base sizes, base-shaped shells, colour cycles,
// ripple pools and disposal that spares shared resources.
import { clamp01, fract } from './deskMath.js?v=1';

const RIPPLE_THRESHOLD = 0.62;
const RIPPLE_GAP_S = 0.055;
const WEIGHT_FLOOR = 0.015;

// Half width and depth of a keyboard base from its bounding box.
function baseHalfSize(base) {
  const g = base && base.geometry;
  if (!g) return { hw: 1.46, hd: 0.56 };
  if (!g.boundingBox) g.computeBoundingBox();
  const b = g.boundingBox;
  return { hw: Math.max(0.8, (b.max.x - b.min.x) / 2), hd: Math.max(0.38, (b.max.z - b.min.z) / 2) };
}

// A copy of the base's own shape, scaled about its centre and raised.
function makeBaseShell(THREE, base, material, [sx, sy, sz], raise) {
  const m = new THREE.Mesh(base.geometry, material);
  m.scale.set(sx, sy, sz);
  m.position.y = raise;
  m.userData.borrowedGeometry = true;
  return m;
}

function basicMat(THREE, color, opacity = 1, extra = {}) {
  return new THREE.MeshBasicMaterial({
    color, transparent: opacity < 1, opacity, ...(opacity < 1 ? { depthWrite: false } : {}), ...extra,
  });
}

// Sets `target` to the colour at position h of a cycle (THREE.Color list), mixing neighbours and wrapping.
function cycleColorInto(target, list, h) {
  const n = list.length;
  const p = fract(h) * n;
  const i = Math.floor(p) % n;
  const a = list[i];
  const b = list[(i + 1) % n];
  const t = p - Math.floor(p);
  target.r = a.r + (b.r - a.r) * t;
  target.g = a.g + (b.g - a.g) * t;
  target.b = a.b + (b.b - a.b) * t;
  return target;
}

// Frees the geometries and materials under a group, except those marked shared.
function disposeDecor(group) {
  if (!group) return;
  group.traverse((o) => {
    if (o.geometry && !o.geometry.userData?._pavoSharedCachedGeometry && !o.userData?.borrowedGeometry) o.geometry.dispose();
    const mats = Array.isArray(o.material) ? o.material : o.material ? [o.material] : [];
    for (const m of mats) {
      if (m.userData?.shared) continue;
      if (m.map && !m.map.userData?._pavoSharedCachedTexture) m.map.dispose();
      m.dispose();
    }
  });
  group.parent?.remove(group);
}

// A ring of ripple slots; keys that cross the energy threshold start ripples taken in turn.
function createRipplePool(THREE, slots) {
  return {
    cursor: 0,
    slots: Array.from({ length: slots }, () => ({
      active: false, x: 0, z: 0, local: new THREE.Vector3(), baseRef: null, born: 0, hue: 0,
    })),
  };
}

function stopRipples(pool) {
  if (!pool) return;
  for (const s of pool.slots) s.active = false;
}

const _world = { v: null };

// Starts a ripple at a key: its world x and z, its place relative to the shown base, birth time and hue offset.
function emitRipple(THREE, pool, key, nowSec, shownBase, withHue) {
  const i = pool.cursor;
  const slot = pool.slots[i];
  pool.cursor = (i + 1) % pool.slots.length;
  _world.v ||= new THREE.Vector3();
  const w = _world.v;
  if (key.mesh) key.mesh.getWorldPosition(w);
  else w.set(key.x, key.y0 ?? 0, key.z);
  slot.active = true;
  slot.x = w.x;
  slot.z = w.z;
  slot.local.copy(w);
  if (shownBase) shownBase.worldToLocal(slot.local);
  slot.baseRef = shownBase;
  slot.born = nowSec;
  slot.hue = withHue ? fract(0.8 * (key.nx ?? 0.5) + 0.19 * i) : 0;
  return slot;
}

// Runs emission over the keys: an energy crossing above 0.62, at most once per key every 0.055 s.
function emitRipplesForKeys(THREE, pool, keys, nowSec, shownBase, withHue, allow) {
  for (const k of keys) {
    const e = Math.max(k.glow || 0, k.hit || 0);
    const prev = k._ripplePrevEnergy ?? 0;
    k._ripplePrevEnergy = e;
    if (!allow || !(e > RIPPLE_THRESHOLD && prev <= RIPPLE_THRESHOLD)) continue;
    if (nowSec - (k._lastRippleAt ?? -Infinity) < RIPPLE_GAP_S) continue;
    k._lastRippleAt = nowSec;
    emitRipple(THREE, pool, k, nowSec, shownBase, withHue);
  }
}

// Ends ripples past their life and answers the surge, min(1, sum of (1 - age/life) x gain).
function ageRipples(pool, nowSec, life, gain, endAll) {
  let sum = 0;
  for (const s of pool.slots) {
    if (!s.active) continue;
    const age = nowSec - s.born;
    if (endAll || age > life || age < 0) {
      s.active = false;
      continue;
    }
    sum += (1 - age / life) * gain;
  }
  return Math.min(1, sum);
}

// The ripple wave at a key: total weight (capped at 1) and the hue set by the heaviest ripple.
function rippleWaveAt(pool, kx, kz, nowSec, { life, speed, band, exponent, hueDist, hueAge }, out) {
  let total = 0;
  let best = 0;
  let hue = 0;
  for (const s of pool.slots) {
    if (!s.active) continue;
    const age = nowSec - s.born;
    const d = Math.hypot(kx - s.x, kz - s.z);
    const L = (d - age * speed) / band;
    const w = Math.exp(-L * L) * clamp01(1 - age / life) ** exponent;
    if (w <= WEIGHT_FLOOR) continue;
    total += w;
    if (w > best) {
      best = w;
      hue = s.hue + hueDist * d + hueAge * (age / life);
    }
  }
  out.total = Math.min(1, total);
  out.hue = hue;
  return out;
}

// THREE.Color objects of a colour list, kept per namespace.
const listCaches = new WeakMap();
function colorList(THREE, name, hexes) {
  let cache = listCaches.get(THREE);
  if (!cache) {
    cache = new Map();
    listCaches.set(THREE, cache);
  }
  let list = cache.get(name);
  if (!list) {
    list = hexes.map((h) => new THREE.Color(h));
    cache.set(name, list);
  }
  return list;
}

export {
  RIPPLE_THRESHOLD, WEIGHT_FLOOR, baseHalfSize, makeBaseShell, basicMat, cycleColorInto, disposeDecor, createRipplePool,
  stopRipples, emitRipple, emitRipplesForKeys, ageRipples, rippleWaveAt, colorList,
};
