// The parcel box of a species switch: floor, four walls with a painted front, hinged flaps, outline edges, a
// soft shadow and one decoration per species; textures painted in code once per theme.

const PARCEL_BOX_BASE_DIMS = Object.freeze({ width: 2.48, height: 1.62, depth: 1.72, wall: 0.055, flap: 0.042, centerZ: -0.26 });
const theme = (front, side, back, inner, floor, rim, flapOuter, flapInner, tape, tapeBorder, edge, accent) => Object.freeze({
  front, side, back, inner, floor, rim, flapOuter, flapInner, tape, tapeBorder, edge, accent,
});
const PARCEL_BOX_THEMES = Object.freeze({
  cat: theme('#e6be8c', '#d4a773', '#cb9e6b', '#a67649', '#8c5e36', '#c89865', '#e8c292', '#b9895a', 'rgba(248, 238, 218, 0.88)', 'rgba(160, 120, 80, 0.5)', '#4c3523', '#4c3523'),
  frog: theme('#b9d98f', '#a5c87a', '#9cbf72', '#7fa45a', '#6b8c49', '#a9cc80', '#c4e09c', '#8fb066', 'rgba(240, 248, 224, 0.9)', 'rgba(90, 130, 60, 0.5)', '#3e5a2c', '#5f8f3c'),
  capybara: theme('#e3c9a0', '#d3b68a', '#c9ad80', '#a88a62', '#8f7350', '#d6bb8f', '#ead3ae', '#b89a70', 'rgba(250, 240, 222, 0.9)', 'rgba(150, 110, 70, 0.5)', '#5a4330', '#c8453a'),
  corgi: theme('#f2f0ea', '#e4e1d8', '#dbd7cc', '#c2bdaf', '#a9a394', '#e8e5dc', '#f7f5ef', '#d0cbbf', 'rgba(255, 255, 255, 0.92)', 'rgba(200, 60, 60, 0.6)', '#5a5248', '#c8a44a'),
  hamster: theme('#f3d9a8', '#e8c992', '#dfc088', '#c7a36c', '#ad8a56', '#eccf9a', '#f7e2b8', '#d4b27a', 'rgba(255, 246, 228, 0.9)', 'rgba(230, 130, 60, 0.6)', '#6a4a2a', '#ef8a3a'),
  spider: theme('#27252a', '#1f1d22', '#1b1a1e', '#141316', '#0f0e11', '#2f2d33', '#2b292f', '#1a191d', 'rgba(222, 190, 120, 0.92)', 'rgba(160, 130, 70, 0.7)', '#d9b976', '#deb878'),
  chinchilla: theme('#c9a57a', '#b99468', '#ae8a5f', '#8f6f4a', '#775a3a', '#bf9b70', '#d6b489', '#a3805a', 'rgba(236, 244, 226, 0.9)', 'rgba(70, 120, 70, 0.6)', '#4a3826', '#4f8a4f'),
  sheep: theme('#f6f3ec', '#ece8df', '#e4dfd4', '#c6d9eb', '#b3c9de', '#efebe2', '#faf8f3', '#d6e4f1', 'rgba(142, 199, 245, 0.90)', 'rgba(95, 158, 216, 0.7)', '#6a7a8c', '#8ec7f5'),
});

const SIDE_FLAP_TURN = 2.23;
const FRONT_FLAP_TURN = 4.05;
const BACK_FLAP_TURN = -2.2;
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// Species emblems drawn as paths, so no font is needed for them.
const EMBLEMS = {
  cat: (g, x, y, s) => {
    g.beginPath(); g.arc(x, y, s, 0, Math.PI * 2);
    g.moveTo(x - s * 0.9, y - s * 0.4); g.lineTo(x - s * 0.6, y - s * 1.35); g.lineTo(x - s * 0.15, y - s * 0.9);
    g.moveTo(x + s * 0.9, y - s * 0.4); g.lineTo(x + s * 0.6, y - s * 1.35); g.lineTo(x + s * 0.15, y - s * 0.9);
    g.fill();
  },
  frog: (g, x, y, s) => { g.beginPath(); g.ellipse(x, y, s * 1.1, s * 0.5, 0.6, 0, Math.PI * 2); g.fill(); g.fillRect(x - s * 0.05, y - s * 0.6, s * 0.1, s * 1.2); },
  capybara: (g, x, y, s) => { g.beginPath(); g.arc(x, y, s, 0, Math.PI * 2); g.fill(); },
  corgi: (g, x, y, s) => { g.beginPath(); g.moveTo(x - s, y - s * 0.6); g.lineTo(x + s, y); g.lineTo(x - s, y + s * 0.6); g.closePath(); g.fill(); },
  hamster: (g, x, y, s) => { g.beginPath(); g.arc(x, y, s * 0.8, 0, Math.PI * 2); g.arc(x - s * 0.8, y - s * 0.7, s * 0.35, 0, Math.PI * 2); g.arc(x + s * 0.8, y - s * 0.7, s * 0.35, 0, Math.PI * 2); g.fill(); },
  spider: (g, x, y, s) => { g.beginPath(); g.arc(x, y, s * 0.55, 0, Math.PI * 2); g.fill(); g.lineWidth = s * 0.12; for (let i = 0; i < 4; i += 1) { const a = -0.6 + i * 0.4; g.beginPath(); g.moveTo(x, y); g.lineTo(x - Math.cos(a) * s * 1.5, y + Math.sin(a) * s * 1.2); g.moveTo(x, y); g.lineTo(x + Math.cos(a) * s * 1.5, y + Math.sin(a) * s * 1.2); g.stroke(); } },
  chinchilla: (g, x, y, s) => { g.beginPath(); g.ellipse(x, y, s * 0.45, s, 0, 0, Math.PI * 2); g.fill(); },
  sheep: (g, x, y, s) => { g.beginPath(); for (const [dx, dy] of [[-0.7, 0.1], [0, -0.3], [0.7, 0.1], [0, 0.35]]) g.arc(x + dx * s, y + dy * s, s * 0.55, 0, Math.PI * 2); g.fill(); },
};

function paintFront(doc, species, t) {
  const c = doc.createElement('canvas');
  c.width = 512;
  c.height = 384;
  const g = c.getContext('2d');
  g.fillStyle = t.front;
  g.fillRect(0, 0, 512, 384);
  g.fillStyle = t.tape;
  g.fillRect(216, 0, 80, 384);
  g.strokeStyle = t.tapeBorder;
  g.lineWidth = 3;
  g.strokeRect(216, -2, 80, 388);
  g.fillStyle = t.accent;
  (EMBLEMS[species] || EMBLEMS.cat)(g, 256, 190, 46);
  if (species === 'cat') {
    g.fillStyle = '#fbf6ec';
    g.fillRect(330, 250, 150, 96);
    g.fillStyle = t.edge;
    for (let i = 0; i < 22; i += 1) g.fillRect(344 + i * 5.6, 300, i % 3 === 0 ? 3.4 : 1.8, 34);
    g.fillRect(344, 266, 90, 6);
    g.fillRect(344, 280, 60, 6);
  }
  if (species === 'capybara') {
    g.fillStyle = '#c8453a';
    g.beginPath();
    g.arc(100, 96, 50, 0, Math.PI * 2);
    g.fill();
    g.fillStyle = '#fff7ee';
    g.font = '700 64px "Noto Sans CJK JP", "Noto Sans CJK SC", sans-serif';
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText('ゆ', 100, 100);
  }
  if (species === 'corgi') {
    for (let i = -2; i < 14; i += 1) {
      g.fillStyle = i % 2 ? '#c83c3c' : '#2f5fa8';
      g.beginPath();
      g.moveTo(i * 40, 384); g.lineTo(i * 40 + 20, 384); g.lineTo(i * 40 + 50, 350); g.lineTo(i * 40 + 30, 350);
      g.fill();
    }
  }
  g.strokeStyle = t.edge;
  g.lineWidth = 6;
  g.strokeRect(3, 3, 506, 378);
  return c;
}

function paintFlap(doc, t) {
  const c = doc.createElement('canvas');
  c.width = 256;
  c.height = 128;
  const g = c.getContext('2d');
  g.fillStyle = t.flapOuter;
  g.fillRect(0, 0, 256, 128);
  g.fillStyle = t.tape;
  g.fillRect(108, 0, 40, 128);
  g.strokeStyle = t.edge;
  g.lineWidth = 4;
  g.strokeRect(2, 2, 252, 124);
  return c;
}

function createSwitchParcelBox3D(THREE, { doc = globalThis.document } = {}) {
  const T = THREE;
  const D = PARCEL_BOX_BASE_DIMS;
  const owned = [];
  const keep = (x) => { owned.push(x); return x; };
  const root = new T.Group();
  root.name = 'switchParcelBoxRoot';
  root.position.z = D.centerZ;
  root.visible = false;
  const inner = new T.Group();
  root.add(inner);
  const mat = (color) => keep(new T.MeshBasicMaterial({ color }));
  const edgeMat = keep(new T.LineBasicMaterial({ color: 0x4c3523 }));
  const textures = new Map();
  const parts = {};
  function box(name, w, h, d, material, parent = inner) {
    const geo = keep(new T.BoxGeometry(w, h, d));
    const mesh = new T.Mesh(geo, material);
    mesh.name = name;
    const edges = new T.LineSegments(keep(new T.EdgesGeometry(geo, 25)), edgeMat);
    edges.renderOrder = 2;
    mesh.add(edges);
    parent.add(mesh);
    parts[name] = mesh;
    return mesh;
  }
  const m = { front: mat(0xffffff), side: mat(0xffffff), back: mat(0xffffff), floor: mat(0xffffff), flap: mat(0xffffff), flapInner: mat(0xffffff) };
  box('floor', D.width, D.wall, D.depth, m.floor).position.y = D.wall / 2;
  box('front', D.width, D.height, D.wall, m.front).position.set(0, D.height / 2, D.depth / 2);
  box('back', D.width, D.height, D.wall, m.back).position.set(0, D.height / 2, -D.depth / 2);
  box('left', D.wall, D.height, D.depth, m.side).position.set(-D.width / 2, D.height / 2, 0);
  box('right', D.wall, D.height, D.depth, m.side).position.set(D.width / 2, D.height / 2, 0);
  const hinge = (name, x, z) => {
    const h = new T.Group();
    h.name = `${name}Hinge`;
    h.position.set(x, D.height, z);
    inner.add(h);
    return h;
  };
  const sideW = 0.49 * D.width;
  const hl = hinge('leftFlap', -D.width / 2, 0);
  box('leftFlap', sideW, D.flap, D.depth, [m.flap, m.flap, m.flap, m.flapInner, m.flap, m.flap], hl).position.x = sideW / 2;
  const hr = hinge('rightFlap', D.width / 2, 0);
  box('rightFlap', sideW, D.flap, D.depth, [m.flap, m.flap, m.flap, m.flapInner, m.flap, m.flap], hr).position.x = -sideW / 2;
  const hf = hinge('frontFlap', 0, D.depth / 2);
  box('frontFlap', D.width, D.flap, D.depth / 2, m.flap, hf).position.z = -D.depth / 4;
  const hb = hinge('backFlap', 0, -D.depth / 2);
  box('backFlap', D.width, D.flap, D.depth / 2, m.flap, hb).position.z = D.depth / 4;
  const shadow = new T.Mesh(keep(new T.CircleGeometry(1.48, 28)), keep(new T.MeshBasicMaterial({ color: 0x4c3523, transparent: true, opacity: 0.13, depthWrite: false })));
  shadow.rotation.x = -Math.PI / 2;
  shadow.position.y = 0.005;
  root.add(shadow);
  // Per-species decoration groups, only the active theme's shown.
  const decor = {};
  const decoMat = (hex) => mat(hex);
  for (const species of Object.keys(PARCEL_BOX_THEMES)) {
    const g = new T.Group();
    g.name = `decor_${species}`;
    g.visible = false;
    const t = PARCEL_BOX_THEMES[species];
    const ribbon = (w, h, x, y) => { const r = new T.Mesh(keep(new T.BoxGeometry(w, h, 0.02)), decoMat(t.accent)); r.position.set(x, y, D.depth / 2 + 0.04); g.add(r); };
    if (species === 'cat') {
      for (const s of [-1, 1]) {
        const bar = new T.Mesh(keep(new T.BoxGeometry(0.04, 0.12, 0.5)), decoMat(t.edge));
        bar.position.set(s * (D.width / 2 + 0.05), D.height * 0.7, 0);
        g.add(bar);
        for (const dz of [-0.14, 0.14]) {
          const ear = new T.Mesh(keep(new T.ConeGeometry(0.06, 0.12, 10)), decoMat(t.edge));
          ear.position.set(s * (D.width / 2 + 0.05), D.height * 0.7 + 0.1, dz);
          g.add(ear);
        }
      }
    } else if (species === 'capybara') {
      for (const y of [0.22, 1.32]) ribbon(D.width + 0.02, 0.06, 0, y);
    } else if (species === 'frog') {
      ribbon(0.08, D.height, -0.7, D.height / 2);
      ribbon(0.08, D.height, 0.7, D.height / 2);
      ribbon(D.width, 0.08, 0, 0.12);
    } else {
      ribbon(0.16, D.height, 0, D.height / 2);
    }
    decor[species] = g;
    inner.add(g);
  }
  let current = null;
  function textureFor(species) {
    if (!textures.has(species) && doc) {
      const t = PARCEL_BOX_THEMES[species];
      const front = keep(new T.CanvasTexture(paintFront(doc, species, t)));
      const flap = keep(new T.CanvasTexture(paintFlap(doc, t)));
      textures.set(species, { front, flap });
    }
    return textures.get(species) || null;
  }
  function setTheme(species) {
    const key = PARCEL_BOX_THEMES[species] ? species : 'cat';
    if (key === current) return;
    current = key;
    const t = PARCEL_BOX_THEMES[key];
    const tex = textureFor(key);
    m.front.map = tex ? tex.front : null;
    m.front.color.set(tex ? '#ffffff' : t.front);
    m.flap.map = tex ? tex.flap : null;
    m.flap.color.set(tex ? '#ffffff' : t.flapOuter);
    m.side.color.set(t.side);
    m.back.color.set(t.back);
    m.floor.color.set(t.floor);
    m.flapInner.color.set(t.flapInner);
    edgeMat.color.set(t.edge);
    for (const mm of Object.values(m)) mm.needsUpdate = true;
    for (const [s, g] of Object.entries(decor)) g.visible = s === key;
  }
  function update(state) {
    if (!state || !state.visible || !(state.scaleY > 0.005)) {
      root.visible = false;
      return;
    }
    root.visible = true;
    setTheme(state.theme);
    const widthScale = clamp(Number.isFinite(state.widthScale) ? state.widthScale : 1, 0.95, 1.38);
    const depthScale = clamp(Number.isFinite(state.depthScale) ? state.depthScale : 1, 0.95, 1.42);
    const squash = Number(state.squash) || 0;
    root.position.z = D.centerZ + (Number.isFinite(state.offsetZ) ? state.offsetZ : -((depthScale - 1) / 2) * 1.72);
    root.position.y = Number(state.posY) || 0;
    root.rotation.z = Number(state.rotZ) || 0;
    inner.scale.set(widthScale * (1 + 0.075 * squash), state.scaleY * (1 - 0.085 * squash), depthScale * (1 + 0.075 * squash));
    hl.rotation.z = SIDE_FLAP_TURN * (state.sideFlapOpen || 0);
    hr.rotation.z = -SIDE_FLAP_TURN * (state.sideFlapOpen || 0);
    hf.rotation.x = FRONT_FLAP_TURN * (state.mainFlapOpen || 0);
    hb.rotation.x = BACK_FLAP_TURN * (state.mainFlapOpen || 0);
    const lift = Math.max(0, root.position.y);
    shadow.scale.setScalar(clamp(state.scaleY, 0.2, 1) * (1 + lift));
    shadow.material.opacity = 0.13 * clamp(state.scaleY, 0, 1) * clamp(1 - lift * 2, 0.3, 1);
  }
  return {
    group: root, boxWidth: D.width, boxHeight: D.height, boxDepth: D.depth, boxCenterZ: D.centerZ, setTheme, update,
    setVisible(on) { root.visible = !!on; },
    dispose() {
      for (const o of owned) if (o && typeof o.dispose === 'function') o.dispose();
      textures.clear();
      if (root.parent) root.parent.remove(root);
    },
  };
}

export { PARCEL_BOX_BASE_DIMS, PARCEL_BOX_THEMES, createSwitchParcelBox3D };
