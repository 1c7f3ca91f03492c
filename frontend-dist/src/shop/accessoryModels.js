// Standalone accessory models for the shop's turntable and shelf images: the accessory builder's preview
// (engine/shopAccessories3D.js, `buildStandaloneAccessory3D`) for every item it draws, and the cat's own
// head items for the headphones and the crown, which the pet wears built in.
import { getAccessoryMetaById } from '../engine/shopCatalog.js?v=1';
import { mixHexColors, normalizeHexColor } from '../engine/colorUtils.js?v=5';

let builder = null;
let headItems = null;

// Loaded on first need (the shop's first paint draws no model); a source that fails to load is logged once
// and its items get no model.
function loadAccessoryBuilder() {
  builder ||= import('../engine/shopAccessories3D.js?v=1').then((m) => m, (err) => {
    console.warn('[shop] the accessory builder failed to load: items are shown without models', err);
    return null;
  });
  return builder;
}

function loadHeadItems() {
  headItems ||= import('../engine/species/cat/catAnatomyAndRig.js?v=1').then((m) => m.buildHeadItems, (err) => {
    console.warn('[shop] the cat head items failed to load: headphones and crown are shown without models', err);
    return null;
  });
  return headItems;
}

const objectOf = (built) => {
  if (!built) return null;
  if (built.isObject3D) return built;
  for (const key of ['group', 'root', 'object', 'model']) if (built[key] && built[key].isObject3D) return built[key];
  return null;
};

function colorOf(meta, color) {
  return normalizeHexColor(color) || normalizeHexColor(meta && meta.defaultColor) || '#f39c2b';
}

const flat = (THREE, color, extra = {}) => new THREE.MeshBasicMaterial({ color, ...extra });

// The cat's headphones and crown, built from its head items with the chosen colour.
function buildFromHeadItems(THREE, build, id, color) {
  const M = {
    hpMain: flat(THREE, color), hpAccent: flat(THREE, color), hpCushion: flat(THREE, '#2a2927'), hpMetal: flat(THREE, '#c9cdd3'),
    hpRim: flat(THREE, '#1b1a18'), crownMain: flat(THREE, color), crownShade: flat(THREE, color), crownPearl: flat(THREE, color),
    crownGem: flat(THREE, '#e84a5f'), crownRim: flat(THREE, color),
  };
  const tint = (main) => {
    M.hpMain.color.set(main);
    M.hpAccent.color.set(mixHexColors(main, '#ffffff', 0.55));
    M.crownMain.color.set(main);
    M.crownShade.color.set(mixHexColors(main, '#000000', 0.22));
    M.crownPearl.color.set(mixHexColors(main, '#ffffff', 0.5));
    M.crownRim.color.set(mixHexColors(main, '#3a2410', 0.7));
  };
  tint(color);
  const r = { THREE, M, _unitSphere: new THREE.SphereGeometry(1, 20, 14) };
  const head = new THREE.Group();
  const items = build(r, head);
  const pick = { classic: items.classic, retro: items.retro, glasses: items.crown }[id];
  pick.visible = true;
  const group = new THREE.Group();
  if (id === 'glasses') {
    items.crownPivot.position.set(0, 0, 0);
    items.crownPivot.rotation.set(0.08, 0, -0.15);
  }
  group.add(pick);
  group.userData.recolor = tint;
  return group;
}

const HEAD_ITEM_IDS = new Set(['classic', 'retro']);
const sources = { builder: null, headItems: null, ready: null };

// Loads the model sources once: the accessory builder and the cat's head items, each null when missing.
function loadModelSources() {
  sources.ready ||= Promise.all([loadAccessoryBuilder(), loadHeadItems()]).then(([b, h]) => {
    sources.builder = b;
    sources.headItems = h;
    return sources;
  });
  return sources.ready;
}

function fromBuilt(built) {
  const object = objectOf(built);
  if (!object) return null;
  const click = built && typeof built.playClick === 'function' ? built.playClick.bind(built)
    : typeof object.userData.playClick === 'function' ? object.userData.playClick : null;
  const recolor = built && typeof built.setColor === 'function' ? built.setColor.bind(built) : null;
  return { object, kind: 'model', click, update: built && typeof built.update === 'function' ? built.update.bind(built) : null, recolor };
}

const isHeadItem = (meta, id, species) => HEAD_ITEM_IDS.has(id) || (id === 'glasses' && meta.slot === 'head' && species === 'cat');

function headItemModel(THREE, meta, id, color) {
  if (!sources.headItems) return null;
  const object = buildFromHeadItems(THREE, sources.headItems, id, colorOf(meta, color));
  return { object, kind: 'headItem', click: null, update: null, recolor: (c) => object.userData.recolor(colorOf(meta, c)) };
}

// The model of an item from the sources loaded so far: {object, kind ("model" or "headItem"), click, update,
// recolor}, `click` being the model's own click animation or null; null for an unknown id or an item no
// source could build (the builder says why in the log).
function buildAccessoryModelNow(THREE, id, species, { color, scale = 1, material } = {}) {
  const meta = getAccessoryMetaById(id, species);
  if (!meta) return null;
  if (isHeadItem(meta, id, species)) return headItemModel(THREE, meta, id, color);
  if (!sources.builder) return null;
  return fromBuilt(sources.builder.buildStandaloneAccessory3D(id, species, { color: colorOf(meta, color), scale, material }));
}

// The same once the sources are loaded.
async function buildAccessoryModel(THREE, id, species, options = {}) {
  await loadModelSources();
  return buildAccessoryModelNow(THREE, id, species, options);
}

// Frees what a model built: geometries and materials of every mesh below it.
function disposeModel(object) {
  if (!object) return;
  object.traverse((node) => {
    if (node.geometry) node.geometry.dispose();
    const mats = Array.isArray(node.material) ? node.material : node.material ? [node.material] : [];
    for (const m of mats) m.dispose();
  });
}

// A group holding `object` centred on the origin and scaled to fit a sphere of `radius`.
function framedGroup(THREE, object, radius = 1) {
  const wrap = new THREE.Group();
  wrap.add(object);
  const box = new THREE.Box3().setFromObject(object);
  if (box.isEmpty()) return wrap;
  object.position.sub(box.getCenter(new THREE.Vector3()));
  wrap.scale.setScalar(radius / Math.max(1e-3, box.getSize(new THREE.Vector3()).length() / 2));
  return wrap;
}

export { loadAccessoryBuilder, loadModelSources, buildAccessoryModel, buildAccessoryModelNow, disposeModel, framedGroup };
