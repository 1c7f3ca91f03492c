// Standalone accessory models for the shop's turntable and shelf images. The accessory builder
// (engine/shopAccessories3D.js, `buildStandaloneAccessory3D`) supplies a model for every id it knows;
// until it has one, the headphones and the cat's crown come from the cat's own head items, and any other
// item is a picture drawn here from its catalogue row: a silhouette of its slot in its colour and accent.
import { getAccessoryMetaById, isPlushHoodAccessory, normalizePlushHoodMaterial } from '../engine/shopCatalog.js?v=1';
import { mixHexColors, normalizeHexColor } from '../engine/colorUtils.js?v=5';

const BUILDER_URL = '../engine/shopAccessories3D.js?v=1';
let builder = null;
let headItems = null;

// The accessory builder, once; null when it is not part of this build.
function loadAccessoryBuilder() {
  builder ||= import(BUILDER_URL)
    .then((m) => (m && typeof m.buildStandaloneAccessory3D === 'function' ? m : null), () => null);
  return builder;
}

function loadHeadItems() {
  headItems ||= import('../engine/species/cat/catAnatomyAndRig.js?v=1')
    .then((m) => (typeof m.buildHeadItems === 'function' ? m.buildHeadItems : null), () => null);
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
const lit = (THREE, color, extra = {}) => new THREE.MeshLambertMaterial({ color, ...extra });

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

// --- Pictures drawn from the row ---

function starShape(THREE, outer, inner, points = 5) {
  const s = new THREE.Shape();
  for (let i = 0; i < points * 2; i += 1) {
    const a = (i / (points * 2)) * Math.PI * 2 + Math.PI / 2;
    const r = i % 2 === 0 ? outer : inner;
    if (i === 0) s.moveTo(Math.cos(a) * r, Math.sin(a) * r);
    else s.lineTo(Math.cos(a) * r, Math.sin(a) * r);
  }
  s.closePath();
  return s;
}

function wingShape(THREE) {
  const s = new THREE.Shape();
  s.moveTo(0, 0);
  s.bezierCurveTo(0.25, 0.55, 0.85, 0.75, 1.05, 0.45);
  s.bezierCurveTo(1.1, 0.2, 0.8, 0.05, 0.95, -0.2);
  s.bezierCurveTo(0.8, -0.55, 0.35, -0.45, 0, 0);
  return s;
}

// Fluffy rims for the plush materials: small balls along a ring.
function fluffRing(THREE, radius, y, count, size, material) {
  const g = new THREE.Group();
  const ball = new THREE.SphereGeometry(size, 10, 8);
  for (let i = 0; i < count; i += 1) {
    const a = (i / count) * Math.PI * 2;
    const m = new THREE.Mesh(ball, material);
    m.position.set(Math.cos(a) * radius, y + (i % 2) * size * 0.3, Math.sin(a) * radius);
    g.add(m);
  }
  return g;
}

function headPicture(THREE, row, main, accent, material) {
  const g = new THREE.Group();
  const body = lit(THREE, main);
  const band = lit(THREE, accent);
  if (isPlushHoodAccessory(row.id) || /hood/.test(row.id)) {
    const shell = new THREE.Mesh(new THREE.SphereGeometry(0.62, 28, 20, 0, Math.PI * 2, 0, Math.PI * 0.62), body);
    shell.position.y = -0.05;
    g.add(shell);
    // Ears by the animal: long for the bunny, eyes for the frog, a tuft for the chick, round otherwise.
    const animal = row.animalKey || row.earHoodKey || '';
    for (const s of [-1, 1]) {
      if (animal === 'chick') continue;
      const ear = new THREE.Mesh(new THREE.SphereGeometry(0.17, 16, 12), animal === 'frog' ? lit(THREE, '#ffffff') : body);
      const inner = new THREE.Mesh(new THREE.SphereGeometry(0.09, 12, 10), animal === 'frog' ? lit(THREE, '#2a2724') : band);
      if (animal === 'bunny') {
        ear.scale.set(0.62, 1.9, 0.55);
        inner.scale.set(0.6, 2.2, 0.4);
        ear.position.set(0.2 * s, 0.78, 0);
        inner.position.set(0.2 * s, 0.8, 0.08);
      } else if (animal === 'dog') {
        ear.scale.set(0.7, 1.5, 0.6);
        ear.position.set(0.5 * s, 0.15, 0.05);
        inner.position.set(0.5 * s, 0.12, 0.12);
      } else {
        ear.position.set(0.36 * s, 0.5, animal === 'frog' ? 0.18 : 0);
        inner.position.set(0.36 * s, 0.5, animal === 'frog' ? 0.33 : 0.1);
      }
      g.add(ear, inner);
    }
    if (animal === 'chick') {
      const tuft = new THREE.Mesh(new THREE.ConeGeometry(0.08, 0.28, 10), band);
      tuft.position.y = 0.62;
      g.add(tuft);
    }
    const m = normalizePlushHoodMaterial(material);
    if (m === 'lambswool') g.add(fluffRing(THREE, 0.5, -0.32, 22, 0.08, lit(THREE, mixHexColors(main, '#ffffff', 0.7))));
    if (m === 'fur') {
      g.add(fluffRing(THREE, 0.58, 0.05, 26, 0.12, body), fluffRing(THREE, 0.5, 0.32, 20, 0.11, body));
    }
    return g;
  }
  if (/star|clip/.test(row.id)) {
    const star = new THREE.Mesh(new THREE.ExtrudeGeometry(starShape(THREE, 0.45, 0.2), { depth: 0.14, bevelEnabled: true, bevelSize: 0.04, bevelThickness: 0.04, bevelSegments: 2 }), body);
    star.position.z = -0.07;
    const pin = new THREE.Mesh(new THREE.BoxGeometry(0.62, 0.08, 0.05), band);
    pin.position.set(0.1, -0.42, 0);
    g.add(star, pin);
    return g;
  }
  if (/halo/.test(row.id)) {
    const ring = new THREE.Mesh(new THREE.TorusGeometry(0.48, 0.07, 14, 40), body);
    ring.rotation.x = Math.PI / 2.6;
    g.add(ring);
    return g;
  }
  if (/crown|tiara/.test(row.id)) {
    const ring = new THREE.Mesh(new THREE.CylinderGeometry(0.5, 0.44, 0.3, 6, 1, true), lit(THREE, main, { side: THREE.DoubleSide }));
    g.add(ring);
    for (let i = 0; i < 6; i += 1) {
      const a = (i / 6) * Math.PI * 2;
      const spike = new THREE.Mesh(new THREE.ConeGeometry(0.1, 0.3, 8), body);
      spike.position.set(Math.cos(a) * 0.48, 0.28, Math.sin(a) * 0.48);
      const gem = new THREE.Mesh(new THREE.SphereGeometry(0.06, 10, 8), band);
      gem.position.set(Math.cos(a) * 0.5, 0, Math.sin(a) * 0.5);
      g.add(spike, gem);
    }
    return g;
  }
  // A hat: brim, crown and a band in the accent.
  const brim = new THREE.Mesh(new THREE.CylinderGeometry(0.62, 0.62, 0.06, 36), body);
  brim.position.y = -0.28;
  const crown = new THREE.Mesh(/wizard|tree|santa|sprout/.test(row.id) ? new THREE.ConeGeometry(0.4, 0.9, 28) : new THREE.CylinderGeometry(0.36, 0.42, 0.5, 28), body);
  crown.position.y = /wizard|tree|santa|sprout/.test(row.id) ? 0.18 : 0.0;
  const bandMesh = new THREE.Mesh(new THREE.CylinderGeometry(0.43, 0.43, 0.1, 28), band);
  bandMesh.position.y = -0.2;
  g.add(brim, crown, bandMesh);
  if (/santa|beanie|xmas/.test(row.id)) {
    const pom = new THREE.Mesh(new THREE.SphereGeometry(0.12, 14, 10), lit(THREE, '#fffaf2'));
    pom.position.y = 0.66;
    g.add(pom);
  }
  return g;
}

function facePicture(THREE, row, main, accent) {
  const g = new THREE.Group();
  const frame = lit(THREE, main);
  if (/rose|bone|bite|snack/.test(row.id)) {
    const stem = new THREE.Mesh(new THREE.CylinderGeometry(0.035, 0.035, 1.1, 10), lit(THREE, accent));
    stem.rotation.z = Math.PI / 2.2;
    const bloom = new THREE.Mesh(new THREE.SphereGeometry(0.22, 18, 14), frame);
    bloom.position.set(0.45, 0.18, 0);
    g.add(stem, bloom);
    return g;
  }
  for (const s of [-1, 1]) {
    const ring = new THREE.Mesh(new THREE.TorusGeometry(0.26, 0.05, 12, 32), frame);
    ring.position.x = 0.33 * s;
    const lens = new THREE.Mesh(new THREE.CircleGeometry(0.24, 28), lit(THREE, accent, { transparent: true, opacity: 0.55, side: THREE.DoubleSide }));
    lens.position.set(0.33 * s, 0, -0.01);
    const arm = new THREE.Mesh(new THREE.BoxGeometry(0.05, 0.05, 0.6), frame);
    arm.position.set(0.6 * s, 0.05, -0.3);
    g.add(ring, lens, arm);
  }
  const bridge = new THREE.Mesh(new THREE.TorusGeometry(0.08, 0.035, 8, 16, Math.PI), frame);
  bridge.position.y = 0.05;
  g.add(bridge);
  return g;
}

function bodyPicture(THREE, row, main, accent) {
  const g = new THREE.Group();
  const cloth = lit(THREE, main);
  if (/cape|shawl|cloak|apron|coat|sweater/.test(row.id)) {
    const cape = new THREE.Mesh(new THREE.CylinderGeometry(0.32, 0.7, 0.95, 30, 1, true, Math.PI * 0.15, Math.PI * 1.7), lit(THREE, main, { side: THREE.DoubleSide }));
    cape.position.y = -0.2;
    const collar = new THREE.Mesh(new THREE.TorusGeometry(0.33, 0.07, 12, 30), lit(THREE, accent));
    collar.rotation.x = Math.PI / 2;
    collar.position.y = 0.27;
    g.add(cape, collar);
    return g;
  }
  if (/bag|pack|canteen|camera|bucket|badge|pendant|omamori/.test(row.id)) {
    const strap = new THREE.Mesh(new THREE.TorusGeometry(0.5, 0.035, 8, 40), lit(THREE, accent));
    strap.rotation.z = 0.5;
    const box = new THREE.Mesh(new THREE.BoxGeometry(0.5, 0.4, 0.22), cloth);
    box.position.set(0.28, -0.42, 0.05);
    const flap = new THREE.Mesh(new THREE.BoxGeometry(0.52, 0.14, 0.24), lit(THREE, accent));
    flap.position.set(0.28, -0.27, 0.05);
    g.add(strap, box, flap);
    return g;
  }
  if (/bowtie|bow_tie|bowtie/.test(row.id) || /bowtie/.test(row.collectionGroup || '')) {
    for (const s of [-1, 1]) {
      const wing = new THREE.Mesh(new THREE.ConeGeometry(0.22, 0.42, 4), cloth);
      wing.rotation.z = (Math.PI / 2) * s;
      wing.position.x = 0.22 * s;
      g.add(wing);
    }
    const knot = new THREE.Mesh(new THREE.SphereGeometry(0.11, 14, 10), lit(THREE, accent));
    g.add(knot);
    return g;
  }
  if (/sock|boot|anklet|leg/.test(row.id) || row.mount === 'legs') {
    for (const s of [-1, 1]) {
      const sock = new THREE.Mesh(new THREE.CylinderGeometry(0.11, 0.11, 0.7, 16), cloth);
      sock.position.set(0.22 * s, 0, 0);
      sock.rotation.z = 0.18 * s;
      const cuff = new THREE.Mesh(new THREE.TorusGeometry(0.12, 0.04, 8, 20), lit(THREE, accent));
      cuff.rotation.x = Math.PI / 2;
      cuff.position.set(0.22 * s + 0.06 * s, 0.34, 0);
      g.add(sock, cuff);
    }
    return g;
  }
  // A collar or scarf with a charm.
  const ring = new THREE.Mesh(new THREE.TorusGeometry(0.45, 0.11, 16, 40), cloth);
  ring.rotation.x = Math.PI / 2.3;
  const charm = new THREE.Mesh(new THREE.SphereGeometry(0.13, 16, 12), lit(THREE, accent));
  charm.position.set(0, -0.18, 0.44);
  g.add(ring, charm);
  if (/scarf|bandana|bib/.test(row.id)) {
    const tail = new THREE.Mesh(new THREE.BoxGeometry(0.2, 0.55, 0.06), cloth);
    tail.position.set(0.22, -0.35, 0.38);
    tail.rotation.z = 0.2;
    g.add(tail);
  }
  return g;
}

function wingsPicture(THREE, row, main, accent) {
  const g = new THREE.Group();
  const shape = wingShape(THREE);
  const geo = new THREE.ExtrudeGeometry(shape, { depth: 0.04, bevelEnabled: true, bevelSize: 0.02, bevelThickness: 0.02, bevelSegments: 1 });
  const mat = lit(THREE, main, { transparent: /butterfly|dragonfly|snowflake|tide|dandelion/.test(row.id), opacity: 0.82 });
  const edge = new THREE.LineBasicMaterial({ color: accent });
  for (const s of [-1, 1]) {
    const wing = new THREE.Mesh(geo, mat);
    wing.scale.set(0.62 * s, 0.62, 1);
    wing.position.x = 0.06 * s;
    wing.rotation.y = -0.35 * s;
    const line = new THREE.LineSegments(new THREE.EdgesGeometry(geo, 30), edge);
    wing.add(line);
    g.add(wing);
  }
  const core = new THREE.Mesh(new THREE.SphereGeometry(0.07, 12, 10), lit(THREE, accent));
  g.add(core);
  return g;
}

function mousePicture(THREE, row, main, accent) {
  const g = new THREE.Group();
  const shell = new THREE.Mesh(new THREE.SphereGeometry(0.5, 28, 20), lit(THREE, main));
  shell.scale.set(0.72, 0.42, 1);
  const wheel = new THREE.Mesh(new THREE.CylinderGeometry(0.06, 0.06, 0.05, 14), lit(THREE, accent));
  wheel.rotation.z = Math.PI / 2;
  wheel.position.set(0, 0.2, 0.22);
  const seam = new THREE.Mesh(new THREE.BoxGeometry(0.02, 0.02, 0.42), lit(THREE, mixHexColors(main, '#000000', 0.3)));
  seam.position.set(0, 0.21, 0.2);
  g.add(shell, wheel, seam);
  if (/little_mouse|acorn|seed/.test(row.id)) {
    for (const s of [-1, 1]) {
      const ear = new THREE.Mesh(new THREE.SphereGeometry(0.12, 12, 10), lit(THREE, accent));
      ear.position.set(0.2 * s, 0.2, -0.32);
      g.add(ear);
    }
  }
  g.rotation.x = 0.35;
  return g;
}

const PICTURES = { head: headPicture, face: facePicture, body: bodyPicture, wings: wingsPicture, mouse: mousePicture };

// A picture of the item drawn from its row, or null for an unknown id.
function drawAccessoryPicture(THREE, id, species, { color, material } = {}) {
  const meta = getAccessoryMetaById(id, species);
  if (!meta) return null;
  const main = colorOf(meta, color);
  const accent = normalizeHexColor(meta.accent) || mixHexColors(main, '#ffffff', 0.4);
  const draw = PICTURES[meta.slot] || headPicture;
  const group = draw(THREE, meta, main, accent === main ? mixHexColors(main, '#ffffff', 0.45) : accent, material);
  group.userData.shopPicture = true;
  // The picture's own colour can change in place: every material painted in it.
  const painted = [];
  const want = main.slice(1).toLowerCase();
  group.traverse((node) => {
    const m = node.material;
    if (m && m.color && m.color.getHexString() === want && !painted.includes(m)) painted.push(m);
  });
  group.userData.recolor = (c) => { for (const m of painted) m.color.set(c); };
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

function fallbackModel(THREE, meta, id, species, color, material) {
  if (sources.headItems && (HEAD_ITEM_IDS.has(id) || (id === 'glasses' && meta.slot === 'head' && species === 'cat'))) {
    const object = buildFromHeadItems(THREE, sources.headItems, id, colorOf(meta, color));
    return { object, kind: 'headItem', click: null, update: null, recolor: (c) => object.userData.recolor(colorOf(meta, c)) };
  }
  const object = drawAccessoryPicture(THREE, id, species, { color, material });
  return { object, kind: 'picture', click: null, update: null, recolor: (c) => object.userData.recolor(colorOf(meta, c)) };
}

// The model of an item now, from the sources loaded so far: {object, kind ("model", "headItem" or
// "picture"), click, update}, `click` being the model's own click animation or null; null for an unknown id.
function buildAccessoryModelNow(THREE, id, species, { color, scale = 1, material } = {}) {
  const meta = getAccessoryMetaById(id, species);
  if (!meta) return null;
  if (sources.builder) {
    try {
      const built = sources.builder.buildStandaloneAccessory3D(id, species, { color: colorOf(meta, color), scale, material });
      const model = built && typeof built.then !== 'function' ? fromBuilt(built) : null;
      if (model) return model;
    } catch {
      // the builder failed for this id: the picture stands in
    }
  }
  return fallbackModel(THREE, meta, id, species, color, material);
}

// The same once the sources are loaded; a builder that answers later is waited for.
async function buildAccessoryModel(THREE, id, species, options = {}) {
  await loadModelSources();
  const meta = getAccessoryMetaById(id, species);
  if (!meta) return null;
  if (sources.builder) {
    try {
      const model = fromBuilt(await sources.builder.buildStandaloneAccessory3D(id, species, { ...options, color: colorOf(meta, options.color) }));
      if (model) return model;
    } catch {
      // as above
    }
  }
  return fallbackModel(THREE, meta, id, species, options.color, options.material);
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

export { loadAccessoryBuilder, loadModelSources, buildAccessoryModel, buildAccessoryModelNow, drawAccessoryPicture, disposeModel, framedGroup, BUILDER_URL };
