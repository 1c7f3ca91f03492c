// Helpers every species' edge-grip paw builder uses: colours, shared primitives, parts and disposal.

const toFinite = (value, fallback = 0) => (Number.isFinite(value) ? value : fallback);
const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
const clampFinite = (value, low, high, fallback = 0) => clamp(toFinite(value, fallback), low, high);

function normalizeColorHex(color, fallback = '#222222') {
  if (color && typeof color === 'object' && typeof color.getHexString === 'function') return `#${color.getHexString()}`;
  if (typeof color === 'number' && Number.isInteger(color) && color >= 0 && color <= 0xffffff) return `#${color.toString(16).padStart(6, '0')}`;
  if (typeof color === 'string') {
    const v = color.trim().toLowerCase().replace(/^#/, '');
    if (/^[0-9a-f]{6}$/.test(v)) return `#${v}`;
    if (/^[0-9a-f]{3}$/.test(v)) return `#${v[0]}${v[0]}${v[1]}${v[1]}${v[2]}${v[2]}`;
  }
  return fallback;
}

function parseHexRgb(color, fallback) {
  const hex = normalizeColorHex(color, null);
  if (!hex) return fallback || { r: 0.5, g: 0.5, b: 0.5 };
  const n = parseInt(hex.slice(1), 16);
  return { r: ((n >> 16) & 255) / 255, g: ((n >> 8) & 255) / 255, b: (n & 255) / 255 };
}

function parseHexLuminance(color) {
  if (normalizeColorHex(color, null) === null) return 0.5;
  const { r, g, b } = parseHexRgb(color);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function resolveAdaptiveCreaseColor(furColor) {
  const l = parseHexLuminance(furColor);
  if (l < 0.14) return '#6a665f';
  if (l < 0.3) return '#8e7562';
  if (l > 0.8) return '#8d786a';
  return '#4f433d';
}

const _primitives = new WeakMap();

// One unit sphere and two cylinders per three.js namespace, marked as a shared cache.
function getSharedPawPrimitives(THREE) {
  let p = _primitives.get(THREE);
  if (!p) {
    const mark = (g) => {
      g.userData._pavoSharedCachedGeometry = true;
      g._pavoSharedCachedGeometry = true;
      return g;
    };
    p = {
      unitSphere: mark(new THREE.SphereGeometry(1, 22, 16)),
      unitCyl: mark(new THREE.CylinderGeometry(0.132, 0.155, 0.22, 18)),
      slenderCyl: mark(new THREE.CylinderGeometry(0.044, 0.056, 0.2, 14)),
    };
    _primitives.set(THREE, p);
  }
  return p;
}

function createEdgePawHelpers() {
  return { parseHexLuminance, normalizeColorHex, resolveAdaptiveCreaseColor, getSharedPawPrimitives, addPawPart };
}

function resolvePawHelperBundle(THREE, helpers = {}) {
  return {
    normalizeHex: helpers.normalizeColorHex || normalizeColorHex,
    resolveCrease: helpers.resolveAdaptiveCreaseColor || resolveAdaptiveCreaseColor,
    primitives: (helpers.getSharedPawPrimitives || getSharedPawPrimitives)(THREE),
  };
}

function resolveInitialFurHex(options, furMat, normalize = normalizeColorHex, fallback = '#222222') {
  if (options && options.furColorHex) return normalize(options.furColorHex, fallback);
  if (furMat && furMat.color) return normalize(furMat.color, fallback);
  return fallback;
}

function createPawRootGroup(THREE, { scale = 1, widthScale = 1 } = {}) {
  const g = new THREE.Group();
  g.visible = false;
  g.scale.set(scale * widthScale, scale, scale);
  return g;
}

function addPawPart(THREE, parent, geometry, material, sx, sy, sz, x, y, z, rx = 0, ry = 0, rz = 0, renderOrder = 3) {
  const m = new THREE.Mesh(geometry, material);
  m.scale.set(sx, sy, sz);
  m.position.set(x, y, z);
  m.rotation.set(rx, ry, rz);
  m.renderOrder = renderOrder;
  parent.add(m);
  return m;
}

function bindPawPartAdder(THREE, parent) {
  return (...args) => addPawPart(THREE, parent, ...args);
}

function setMaterialColor(material, color) {
  if (material && material.color) material.color.set(normalizeColorHex(color));
}

function resetGroupTransform(object) {
  object.position.set(0, 0, 0);
  object.rotation.set(0, 0, 0);
  object.scale.set(1, 1, 1);
}

function restoreMeshBaseTransform(object, base) {
  object.position.set(base.x, base.y, base.z);
  object.rotation.set(base.rx, base.ry, base.rz);
  if (base.sx !== undefined && base.sy !== undefined && base.sz !== undefined) object.scale.set(base.sx, base.sy, base.sz);
}

function createPawDisposer(materials, moreMaterials = []) {
  let done = false;
  return () => {
    if (done) return;
    done = true;
    const seen = new Set();
    for (const m of [...materials, ...moreMaterials]) {
      if (!m || seen.has(m)) continue;
      seen.add(m);
      m.dispose();
    }
  };
}

export {
  toFinite, clamp, clampFinite, normalizeColorHex, parseHexRgb, parseHexLuminance, resolveAdaptiveCreaseColor,
  getSharedPawPrimitives, createEdgePawHelpers, resolvePawHelperBundle, resolveInitialFurHex, createPawRootGroup,
  addPawPart, bindPawPartAdder, setMaterialColor, resetGroupTransform, restoreMeshBaseTransform, createPawDisposer,
};
