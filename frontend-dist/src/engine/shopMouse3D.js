// The desk mouse: the classic model and the controller the desk asks for the paw rest and keyboard clearance.
import { pickHex } from './colorUtils.js?v=1';
import { clamp } from './deskMath.js?v=1';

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

// The desk-mouse switcher of a species: only the classic model is drawn; other ids keep their id for the trail ink.
function createDeskMouseController(species, { mouseGroup = null, classicMeshes = null, onApplyClassicDeskTheme = null } = {}) {
  let activeId = species === 'spider' ? 'mouse_spider' : 'mouse_classic';
  let activeColor = 'default';
  let scale = 1;
  let disposed = false;
  const controller = {
    species,
    mouseGroup,
    get activeId() { return activeId; },
    get activeColor() { return activeColor; },
    isUsingNativeSpider: () => activeId === 'mouse_spider' && species === 'spider',
    // Fills `out` when given (the paw step asks every frame), else answers a new record.
    getPawRestOffset(baseY = 0.28, out = {}) {
      out.y = baseY + (scale - 1) * 0.1;
      out.dz = 0.02 * scale;
      out.clickDrop = 0.05 * scale;
      return out;
    },
    getKeyboardClearanceShift: () => Math.max(0, (scale - 1) * 0.16),
    applyDeskTheme(theme) {
      if (disposed) return;
      applyClassicMouseTheme(classicMeshes, theme);
      if (typeof onApplyClassicDeskTheme === 'function') onApplyClassicDeskTheme(theme);
    },
    setMouse(id, color = 'default', nextScale = 1) {
      activeId = isMouseAccessoryId(id) ? id : 'mouse_classic';
      activeColor = pickHex(color, 'default');
      scale = clamp(Number.isFinite(nextScale) ? nextScale : 1, 0.7, 1.3);
      if (classicMeshes?.root) classicMeshes.root.scale.setScalar(scale);
    },
    update() {},
    dispose() {
      if (disposed) return;
      disposed = true;
      if (classicMeshes?.root) {
        classicMeshes.root.traverse((o) => o.geometry?.dispose?.());
        Object.values(classicMeshes.materials).forEach((m) => m.dispose());
        classicMeshes.root.parent?.remove(classicMeshes.root);
      }
    },
  };
  return controller;
}

export { MOUSE_ACCESSORY_IDS, isMouseAccessoryId, buildClassicDeskMouse, applyClassicMouseTheme, createDeskMouseController };
