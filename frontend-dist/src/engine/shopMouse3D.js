// The desk mouse: the classic model, the ten shop mice as part tables (each with its paw rest and keyboard
// clearance), the controller the desk asks for the shown mouse, and free-standing previews.
import { pickHex } from './colorUtils.js?v=5';
import { clamp } from './deskMath.js?v=1';
import { applyAccessoryTint, attachPreviewHooks, flatMat, rimMat, makeHelpers } from './shop3DCommon.js?v=1';
import { disposeSceneResources } from './framePacer.js?v=1';

const MOUSE_ACCESSORY_IDS = Object.freeze([
  'mouse_classic', 'mouse_spider', 'mouse_orange', 'mouse_ladybug', 'mouse_xmas_gift', 'mouse_bone', 'mouse_little_mouse',
  'mouse_seed', 'mouse_acorn', 'mouse_pearl_shell', 'mouse_cloud',
]);

function isMouseAccessoryId(id) {
  return typeof id === 'string' && MOUSE_ACCESSORY_IDS.includes(id);
}

const themeColors = (theme) => {
  const t = theme || {};
  const body = pickHex(t.mouseBody, pickHex(t.keyPlain, '#fffdf9'));
  const rim = pickHex(t.mouseRim, pickHex(t.base, '#1e1d1b'));
  return { body, rim, line: pickHex(t.mouseLine, rim), wheel: pickHex(t.mouseWheel, pickHex(t.keyAccent, '#f39c2b')) };
};

// The classic mouse (a low shell with a rim, a button seam and a wheel) or the rounder "dome".
function buildClassicDeskMouse(THREE, mouseTheme, { variant = 'classic', parent = null } = {}) {
  const c = themeColors(mouseTheme);
  const dome = variant === 'dome';
  const mats = {
    body: new THREE.MeshBasicMaterial({ color: c.body }),
    rim: new THREE.MeshBasicMaterial({ color: c.rim, side: THREE.BackSide }),
    line: new THREE.MeshBasicMaterial({ color: c.line }),
    wheel: new THREE.MeshBasicMaterial({ color: c.wheel }),
  };
  const root = new THREE.Group();
  root.name = dome ? 'classicDeskMouseDome' : 'classicDeskMouse';
  const shell = new THREE.SphereGeometry(1, 24, 12, 0, Math.PI * 2, 0, Math.PI / 2);
  const sx = dome ? 0.15 : 0.13;
  const sy = dome ? 0.13 : 0.1;
  const sz = dome ? 0.19 : 0.2;
  const body = new THREE.Mesh(shell, mats.body);
  body.scale.set(sx, sy, sz);
  const rim = new THREE.Mesh(shell, mats.rim);
  rim.scale.set(sx + 0.012, sy + 0.012, sz + 0.012);
  rim.position.y = -0.004;
  const button = new THREE.Mesh(new THREE.BoxGeometry(0.006, 0.01, sz * 0.72), mats.line);
  button.position.set(0, sy * 0.9, -sz * 0.42);
  button.rotation.x = -0.5;
  const wheel = new THREE.Mesh(new THREE.CylinderGeometry(0.02, 0.02, 0.014, 12), mats.wheel);
  wheel.rotation.z = Math.PI / 2;
  wheel.position.set(0, sy * 0.93, -sz * 0.38);
  root.add(rim, body, button, wheel);
  if (parent) parent.add(root);
  const meshes = { root, body, rim, button, wheel, materials: mats };
  return dome ? { ...meshes, domeMaterials: [mats.body, mats.rim, mats.line, mats.wheel] } : meshes;
}

function applyClassicMouseTheme(meshes, theme) {
  if (!meshes) return;
  const c = themeColors(theme);
  meshes.materials.body.color.set(c.body);
  meshes.materials.rim.color.set(c.rim);
  meshes.materials.line.color.set(c.line);
  meshes.materials.wheel.color.set(c.wheel);
}

// The shop mice. Parts: [kind, colour key, ...numbers] with kinds
//   ball   sx sy sz  x y z  [rotX rotY rotZ]     an ellipsoid (outlined when the colour has a rim)
//   cyl    rTop rBot h  x y z  [rotX rotY rotZ]  a cylinder
//   torus  R r  x y z  [rotX rotY rotZ]           a ring
//   box    w h d  x y z  [rotX rotY rotZ]
//   cone   r h  x y z  [rotX rotY rotZ]
//   tube   radius  then x y z triples             a smooth tube through the points
// Colours: {key: [hex, tint role, outline hex or null]}; `rest` is the paw's rest lift above the classic
// mouse (height, forward), `clearance` the shift away from the keyboard.
const MOUSE_MODELS = Object.freeze({
  mouse_orange: {
    colors: { peel: ['#f28b2c', 'primary', '#7a3d0e'], light: ['#ffc37a', 'light', null], leaf: ['#5cb35d', 'none', '#245427'], stem: ['#6b4a2a', 'none', null] },
    parts: [
      ['ball', 'peel', 0.15, 0.12, 0.17, 0, 0.11, 0],
      ['ball', 'light', 0.045, 0.025, 0.05, -0.06, 0.2, 0.06],
      ['cyl', 'stem', 0.012, 0.016, 0.05, 0, 0.245, -0.02, 0.3, 0, 0],
      ['ball', 'leaf', 0.07, 0.012, 0.035, 0.05, 0.25, -0.03, 0, 0.5, 0.35],
    ],
    rest: [0.125, 0.01], clearance: 0.02,
  },
  mouse_ladybug: {
    colors: { shell: ['#e23b34', 'primary', '#4a0f0c'], head: ['#1d1b1c', 'none', null], spot: ['#1d1b1c', 'none', null], eye: ['#ffffff', 'none', null], seam: ['#2a1a19', 'none', null] },
    parts: [
      ['ball', 'shell', 0.14, 0.1, 0.18, 0, 0.05, 0.01],
      ['box', 'seam', 0.008, 0.012, 0.3, 0, 0.148, 0.01, -0.05, 0, 0],
      ['ball', 'head', 0.08, 0.06, 0.06, 0, 0.05, -0.18],
      ['ball', 'eye', 0.018, 0.018, 0.01, -0.035, 0.075, -0.232],
      ['ball', 'eye', 0.018, 0.018, 0.01, 0.035, 0.075, -0.232],
      ['ball', 'spot', 0.032, 0.01, 0.032, -0.07, 0.13, -0.05, 0, 0, 0.5],
      ['ball', 'spot', 0.032, 0.01, 0.032, 0.07, 0.13, -0.05, 0, 0, -0.5],
      ['ball', 'spot', 0.026, 0.01, 0.026, -0.08, 0.12, 0.08, 0.3, 0, 0.55],
      ['ball', 'spot', 0.026, 0.01, 0.026, 0.08, 0.12, 0.08, 0.3, 0, -0.55],
    ],
    rest: [0.03, 0.01], clearance: 0.01,
  },
  mouse_xmas_gift: {
    colors: { box: ['#d63234', 'primary', '#5e1214'], ribbon: ['#f6c344', 'none', '#7a5414'], bow: ['#f6c344', 'none', '#7a5414'] },
    parts: [
      ['box', 'box', 0.24, 0.15, 0.3, 0, 0.075, 0],
      ['box', 'ribbon', 0.05, 0.152, 0.302, 0, 0.076, 0],
      ['box', 'ribbon', 0.242, 0.152, 0.05, 0, 0.076, 0],
      ['ball', 'bow', 0.05, 0.035, 0.03, -0.045, 0.175, 0, 0, 0, 0.5],
      ['ball', 'bow', 0.05, 0.035, 0.03, 0.045, 0.175, 0, 0, 0, -0.5],
      ['ball', 'bow', 0.022, 0.022, 0.022, 0, 0.17, 0],
    ],
    rest: [0.07, 0.012], clearance: 0.04,
  },
  mouse_bone: {
    colors: { bone: ['#fffaf0', 'primary', '#8a7e68'], shade: ['#ece1cc', 'shade', null] },
    parts: [
      ['cyl', 'bone', 0.045, 0.045, 0.3, 0, 0.06, 0, Math.PI / 2, 0, 0],
      ['ball', 'bone', 0.06, 0.055, 0.06, -0.045, 0.06, -0.16],
      ['ball', 'bone', 0.06, 0.055, 0.06, 0.045, 0.06, -0.16],
      ['ball', 'bone', 0.06, 0.055, 0.06, -0.045, 0.06, 0.16],
      ['ball', 'bone', 0.06, 0.055, 0.06, 0.045, 0.06, 0.16],
      ['box', 'shade', 0.012, 0.006, 0.16, 0, 0.104, 0],
    ],
    rest: [0.01, 0], clearance: 0.03,
  },
  mouse_little_mouse: {
    colors: { fur: ['#f6f1ea', 'primary', '#8a7f76'], belly: ['#ffffff', 'light', null], ear: ['#f4b3c2', 'none', '#8a4a58'], eye: ['#1d1b1c', 'none', null], nose: ['#ef8fa2', 'none', null], tail: ['#e9a7b5', 'none', null] },
    parts: [
      ['ball', 'fur', 0.13, 0.1, 0.2, 0, 0.07, 0.02],
      ['ball', 'belly', 0.09, 0.04, 0.13, 0, 0.03, -0.02],
      ['ball', 'ear', 0.05, 0.055, 0.015, -0.07, 0.16, -0.1, -0.2, 0.3, 0],
      ['ball', 'ear', 0.05, 0.055, 0.015, 0.07, 0.16, -0.1, -0.2, -0.3, 0],
      ['ball', 'eye', 0.014, 0.016, 0.01, -0.04, 0.11, -0.17],
      ['ball', 'eye', 0.014, 0.016, 0.01, 0.04, 0.11, -0.17],
      ['ball', 'nose', 0.018, 0.016, 0.014, 0, 0.07, -0.215],
      ['tube', 'tail', 0.011, 0, 0.05, 0.21, 0.05, 0.04, 0.29, -0.04, 0.03, 0.33, -0.09, 0.05, 0.3],
    ],
    rest: [0.02, 0.01], clearance: 0.01,
  },
  mouse_seed: {
    colors: { husk: ['#383432', 'primary', '#141211'], stripe: ['#f2ece2', 'none', null] },
    parts: [
      ['ball', 'husk', 0.12, 0.075, 0.21, 0, 0.055, 0],
      ['box', 'stripe', 0.012, 0.01, 0.3, -0.05, 0.105, 0, 0, 0, 0.35],
      ['box', 'stripe', 0.012, 0.01, 0.3, 0.05, 0.105, 0, 0, 0, -0.35],
      ['box', 'stripe', 0.012, 0.01, 0.34, 0, 0.13, 0],
    ],
    rest: [0, 0], clearance: 0.015,
  },
  mouse_acorn: {
    colors: { nut: ['#c4844f', 'primary', '#5e3a1e'], cap: ['#7d5336', 'shade', '#3a2414'], stem: ['#5e3a1e', 'none', null], light: ['#e6b07a', 'light', null] },
    parts: [
      ['ball', 'nut', 0.13, 0.11, 0.16, 0, 0.09, 0.03],
      ['ball', 'light', 0.035, 0.02, 0.04, -0.05, 0.15, 0.08],
      ['ball', 'cap', 0.145, 0.07, 0.14, 0, 0.15, -0.05],
      ['cyl', 'stem', 0.014, 0.018, 0.07, 0, 0.23, -0.07, -0.4, 0, 0],
    ],
    rest: [0.11, 0.01], clearance: 0.02,
  },
  mouse_pearl_shell: {
    colors: { shell: ['#f7d9e0', 'primary', '#8a5a64'], rib: ['#eebfcb', 'shade', null], pearl: ['#fff7f2', 'none', '#b5a79f'], hinge: ['#d9aab6', 'none', null] },
    parts: [
      ['ball', 'shell', 0.16, 0.075, 0.17, 0, 0.05, 0],
      ['box', 'rib', 0.012, 0.012, 0.3, -0.08, 0.1, 0.01, 0, -0.28, 0],
      ['box', 'rib', 0.012, 0.012, 0.32, -0.03, 0.118, 0.01, 0, -0.1, 0],
      ['box', 'rib', 0.012, 0.012, 0.32, 0.03, 0.118, 0.01, 0, 0.1, 0],
      ['box', 'rib', 0.012, 0.012, 0.3, 0.08, 0.1, 0.01, 0, 0.28, 0],
      ['box', 'hinge', 0.1, 0.03, 0.04, 0, 0.03, 0.17],
      ['ball', 'pearl', 0.04, 0.04, 0.04, 0, 0.14, -0.06],
    ],
    rest: [0.04, 0.01], clearance: 0.03,
  },
  mouse_cloud: {
    colors: { puff: ['#ffffff', 'primary', '#8fa7c4'], shade: ['#dfe9f5', 'shade', null] },
    parts: [
      ['ball', 'shade', 0.17, 0.05, 0.2, 0, 0.04, 0],
      ['ball', 'puff', 0.1, 0.09, 0.1, 0, 0.1, -0.06],
      ['ball', 'puff', 0.09, 0.08, 0.09, -0.09, 0.08, 0.04],
      ['ball', 'puff', 0.09, 0.08, 0.09, 0.09, 0.08, 0.04],
      ['ball', 'puff', 0.08, 0.07, 0.08, 0, 0.08, 0.12],
    ],
    rest: [0.08, 0.01], clearance: 0.04,
  },
  mouse_spider: {
    colors: { body: ['#141312', 'primary', '#6e6a66'], eye: ['#ffffff', 'none', null], pupil: ['#141312', 'none', null], leg: ['#2a2826', 'none', null] },
    parts: [
      ['ball', 'body', 0.1, 0.08, 0.12, 0, 0.09, 0.03],
      ['ball', 'body', 0.07, 0.06, 0.07, 0, 0.08, -0.1],
      ['ball', 'eye', 0.022, 0.024, 0.01, -0.03, 0.1, -0.165],
      ['ball', 'eye', 0.022, 0.024, 0.01, 0.03, 0.1, -0.165],
      ['ball', 'pupil', 0.01, 0.012, 0.006, -0.03, 0.1, -0.172],
      ['ball', 'pupil', 0.01, 0.012, 0.006, 0.03, 0.1, -0.172],
      ...[-1, 1].flatMap((s) => [-0.08, -0.03, 0.02, 0.07].map((z, i) => ['tube', 'leg', 0.009, s * 0.06, 0.09, z, s * 0.14, 0.13, z + (i - 1.5) * 0.02, s * 0.2, 0.005, z + (i - 1.5) * 0.04])),
    ],
    rest: [0.02, 0.01], clearance: 0.02,
  },
});

const own = (t, k) => (typeof k === 'string' && Object.prototype.hasOwnProperty.call(t, k) ? t[k] : undefined);

// Builds a shop mouse from its part table (unlit, outlined, tintable by role).
function buildShopMouseModel(id, h) {
  const spec = own(MOUSE_MODELS, id);
  if (!spec) return null;
  const T = h.THREE;
  const root = new T.Group();
  root.name = id;
  const mats = {};
  for (const [key, [hex, role, rim]] of Object.entries(spec.colors)) {
    mats[key] = { core: flatMat(hex, { tintRole: role }), rim: rim ? rimMat(rim, role === 'primary') : null };
  }
  const turn = (m, rx = 0, ry = 0, rz = 0) => { m.rotation.set(rx, ry, rz); return m; };
  for (const part of spec.parts) {
    const [kind, key, ...n] = part;
    const mat = mats[key];
    if (kind === 'ball') {
      const [sx, sy, sz, x, y, z, rx, ry, rz] = n;
      const o = h.outlinedBall(root, mat.core, mat.rim, sx, sy, sz, x, y, z, 0.014, 5);
      for (const m of [o.rim, o.core]) if (m) turn(m, rx, ry, rz);
    } else if (kind === 'cyl' || kind === 'box' || kind === 'cone' || kind === 'torus') {
      let geo;
      let at;
      if (kind === 'cyl') { geo = new T.CylinderGeometry(n[0], n[1], n[2], 16); at = 3; }
      else if (kind === 'box') { geo = new T.BoxGeometry(n[0], n[1], n[2]); at = 3; }
      else if (kind === 'cone') { geo = new T.ConeGeometry(n[0], n[1], 16); at = 2; }
      else { geo = new T.TorusGeometry(n[0], n[1], 8, 24); at = 2; }
      const m = turn(new T.Mesh(geo, mat.core), n[at + 3], n[at + 4], n[at + 5]);
      m.position.set(n[at], n[at + 1], n[at + 2]);
      m.renderOrder = 6;
      root.add(m);
      if (mat.rim) {
        const r = turn(new T.Mesh(geo, mat.rim), n[at + 3], n[at + 4], n[at + 5]);
        r.position.copy(m.position);
        r.scale.setScalar(1.08);
        r.renderOrder = 5;
        root.add(r);
      }
    } else if (kind === 'tube') {
      const [radius, ...xyz] = n;
      const pts = [];
      for (let i = 0; i + 2 < xyz.length; i += 3) pts.push(new T.Vector3(xyz[i], xyz[i + 1], xyz[i + 2]));
      h.tube(root, new T.CatmullRomCurve3(pts), radius, mat.core, mat.rim, 16, 6, false, 0.006, 6);
    }
  }
  root.userData.mouseSpec = spec;
  return root;
}

// The desk-mouse switcher of a species: the classic model, or a shop mouse built into the mouse group.
function createDeskMouseController(species, { mouseGroup = null, classicMeshes = null, onApplyClassicDeskTheme = null } = {}) {
  const nativeDefault = species === 'spider' ? 'mouse_spider' : 'mouse_classic';
  let activeId = nativeDefault;
  let activeColor = 'default';
  let scale = 1;
  let disposed = false;
  let shown = null;
  let shownId = null;
  const shared = { sphere: null };
  let h = null;
  const dropShown = () => {
    if (!shown) return;
    if (shown.parent) shown.parent.remove(shown);
    disposeSceneResources(shown, { protectedGeometries: new Set([shared.sphere]) });
    shown = null;
    shownId = null;
  };
  const showModel = () => {
    const native = activeId === 'mouse_classic' || (activeId === 'mouse_spider' && species === 'spider');
    if (native) {
      dropShown();
    } else if (shownId !== activeId && mouseGroup && globalThis.THREE) {
      dropShown();
      if (!h) h = makeHelpers(shared);
      shown = buildShopMouseModel(activeId, h);
      shownId = shown ? activeId : null;
      if (shown) mouseGroup.add(shown);
    }
    if (classicMeshes?.root) {
      classicMeshes.root.visible = native || !shown;
      classicMeshes.root.scale.setScalar(scale);
    }
    if (shown) {
      shown.scale.setScalar(scale);
      applyAccessoryTint(shown, activeColor);
    }
  };
  const spec = () => (shown ? own(MOUSE_MODELS, shownId) : null);
  const controller = {
    species,
    mouseGroup,
    get activeId() { return activeId; },
    get activeColor() { return activeColor; },
    get model() { return shown; },
    isUsingNativeSpider: () => activeId === 'mouse_spider' && species === 'spider',
    // Fills `out` when given (the paw step asks every frame), else answers a new record.
    getPawRestOffset(baseY = 0.28, out = {}) {
      const s = spec();
      const lift = s ? s.rest[0] : 0;
      out.y = baseY + lift * scale + (scale - 1) * 0.1;
      out.dz = 0.02 * scale + (s ? s.rest[1] : 0);
      out.clickDrop = 0.05 * scale;
      return out;
    },
    getKeyboardClearanceShift: () => Math.max(0, (spec() ? spec().clearance : 0) + (scale - 1) * 0.16),
    applyDeskTheme(theme) {
      if (disposed) return;
      applyClassicMouseTheme(classicMeshes, theme);
      if (typeof onApplyClassicDeskTheme === 'function') onApplyClassicDeskTheme(theme);
    },
    setMouse(id, color = 'default', nextScale = 1) {
      if (disposed) return;
      activeId = isMouseAccessoryId(id) ? id : nativeDefault;
      activeColor = pickHex(color, 'default');
      scale = clamp(Number.isFinite(nextScale) ? nextScale : 1, 0.7, 1.3);
      showModel();
    },
    // The slots' call: no id means the species' own mouse.
    setAccessory(id, color = 'default', nextScale = 1) {
      controller.setMouse(id || nativeDefault, color, nextScale);
    },
    update() {},
    dispose() {
      if (disposed) return;
      disposed = true;
      dropShown();
      if (shared.sphere) shared.sphere.dispose();
      if (classicMeshes?.root) {
        classicMeshes.root.traverse((o) => o.geometry?.dispose?.());
        Object.values(classicMeshes.materials).forEach((m) => m.dispose());
        classicMeshes.root.parent?.remove(classicMeshes.root);
      }
    },
  };
  return controller;
}

// A free-standing preview of a desk mouse, centred, its largest side 1.65 units.
function buildStandaloneMouse3D(id, color = 'default', species = 'cat', { scale = 1 } = {}) {
  const T = globalThis.THREE;
  if (!T || !isMouseAccessoryId(id)) return null;
  let model;
  if (id === 'mouse_classic') {
    const classic = buildClassicDeskMouse(T, null);
    Object.assign(classic.materials.body.userData, { tintRole: 'primary', origHex: '#fffdf9' });
    model = classic.root;
  } else {
    model = buildShopMouseModel(id, makeHelpers({ sphere: null }));
  }
  if (!model) return null;
  const wrapper = new T.Group();
  wrapper.name = `preview_${id}`;
  wrapper.add(model);
  const box = new T.Box3().setFromObject(model);
  const c = box.getCenter(new T.Vector3());
  model.position.sub(c);
  const size = box.getSize(new T.Vector3());
  wrapper.scale.setScalar((1.65 / Math.max(size.x, size.y, size.z, 0.2)) * clamp(Number.isFinite(scale) ? scale : 1, 0.7, 1.3));
  wrapper.userData.accessoryId = id;
  wrapper.userData.species = species;
  wrapper.userData.dispose = () => disposeSceneResources(wrapper);
  applyAccessoryTint(wrapper, color);
  return attachPreviewHooks(wrapper);
}

export {
  MOUSE_ACCESSORY_IDS, MOUSE_MODELS, isMouseAccessoryId, buildClassicDeskMouse, applyClassicMouseTheme, buildShopMouseModel,
  createDeskMouseController, buildStandaloneMouse3D,
};
