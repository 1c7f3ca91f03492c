// Shared set-up of the accessory tests: three.js on globalThis, the engine modules as the pages import them,
// and a bare pet rig (head, neck, wings and leg groups, a body mesh) to mount on.
import * as THREE from 'three';

globalThis.THREE = THREE;
const ENGINE = '../../../../frontend-dist/src/engine';
const A = await import(`${ENGINE}/shopAccessories3D.js?v=1`);
const C = await import(`${ENGINE}/shopCatalog.js?v=1`);
const Common = await import(`${ENGINE}/shop3DCommon.js?v=1`);

function makeRig(species = 'cat', { builtIns = ['classic', 'retro', 'glasses'], lazy = true, withLegs = species === 'spider' } = {}) {
  const root = new THREE.Group();
  const head = new THREE.Group();
  head.name = 'head';
  head.position.y = 1.6;
  const neck = new THREE.Group();
  neck.name = 'neck';
  neck.position.y = 1;
  const wings = new THREE.Group();
  wings.name = 'wings';
  const legs = new THREE.Group();
  legs.name = 'legs';
  const body = new THREE.Mesh(new THREE.SphereGeometry(0.9, 16, 12), new THREE.MeshBasicMaterial());
  body.name = 'body';
  root.add(head, neck, wings, legs, body);
  const models = {};
  for (const id of builtIns) {
    const g = new THREE.Group();
    g.name = `builtin_${id}`;
    g.add(new THREE.Mesh(new THREE.BoxGeometry(0.1, 0.1, 0.1), new THREE.MeshBasicMaterial()));
    head.add(g);
    models[id] = g;
  }
  const handle = A.mountShopAccessories(species, {
    headGroup: head, neckGroup: neck, wingsGroup: wings, legGroup: withLegs ? legs : null, bodyMesh: body, headphoneModels: models, lazy,
    enableDesktopSnow: false,
  });
  return { root, head, neck, wings, legs, body, models, handle };
}

// The (species, id) pairs the catalogue admits on a pet, without mouse items.
function wearablePairs(species) {
  return C.getAllAccessoryIds().filter((id) => C.isAccessoryCompatibleWithSpecies(id, species) && C.getAccessorySlot(id, species) !== 'mouse');
}

// Captures console.warn while `fn` runs.
function captureWarnings(fn) {
  const seen = [];
  const orig = console.warn;
  console.warn = (...args) => seen.push(args.map(String).join(' '));
  try {
    fn();
  } finally {
    console.warn = orig;
  }
  return seen;
}

const boxOf = (obj) => new THREE.Box3().setFromObject(obj);
const finiteBox = (b) => !b.isEmpty() && [b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z].every(Number.isFinite);

export { THREE, A, C, Common, ENGINE, makeRig, wearablePairs, captureWarnings, boxOf, finiteBox };
