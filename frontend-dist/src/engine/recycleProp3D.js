// The file the pet eats, as a small prop in its 3D scene (sheet, stack, box, crumpled ball, cocoon) with
// its effects (trail, confetti, vortex, sweat, bubbles, a pit with a mound), updated every frame from the
// recycle motion record. Also holds each renderer's motion smoother.
import { createRecyclePropTextures } from './recyclePropTextures.js?v=1';
import { createRecycleMotionSmoother, resetRecycleMotionSmoother, stepRecycleMotion } from './recycleChoreography.js?v=1';
import { disposeSceneResources } from './framePacer.js?v=1';
import { IDLE_RECYCLE_MOTION } from './recycleRuntimeBridge.js?v=1';

const PI = Math.PI;
const OUTLINE = 0x2a241f;
const BODYLESS_PHASES = new Set(['hover', 'confirm', 'reject', 'leave_sad', 'shelf_accept']);
const CONFETTI_COLORS = [0xfffdf8, 0xf6d59c, 0xeb8c34, 0xe86f68, 0x67c7a5, 0x7cb8f0];
const TRAIL_SLOTS = 5;
const TRAIL_STEP_S = 0.026;
const BURY_COLORS = {
  sand: { pit: 0x9c8467, rim: 0xd8c3a0, clodA: 0xebd9b7, top: 0xf7ecd4, pebble: 0xc2a57a, clodB: 0xcfb284 },
  dirt: { pit: 0x4b3525, rim: 0x8b603d, clodA: 0x9c6e49, top: 0xb58359, pebble: 0x6b472b, clodB: 0x6d472b },
};
const MOUNDS = {
  sand: { rx: 0.88, rz: 0.7, height: 0.34, roughness: 0.075, wobble: 0.095, seed: 1.4 },
  dirt: { rx: 0.82, rz: 0.66, height: 0.43, roughness: 0.165, wobble: 0.13, seed: 4.2 },
};
const clamp01 = (x) => (x < 0 ? 0 : x > 1 ? 1 : x);

function basic(THREE, color, extra = {}) {
  return new THREE.MeshBasicMaterial({ color, ...extra });
}

function fading(THREE, color) {
  return basic(THREE, color, { transparent: true, depthWrite: false });
}

function withEdges(THREE, mesh, angle = 26, color = OUTLINE) {
  const lines = new THREE.LineSegments(new THREE.EdgesGeometry(mesh.geometry, angle),
    new THREE.LineBasicMaterial({ color, transparent: true, opacity: 0.78 }));
  mesh.add(lines);
  return mesh;
}

function withHull(THREE, mesh, scale = 1.12, color = OUTLINE) {
  const hull = new THREE.Mesh(mesh.geometry, basic(THREE, color, { side: THREE.BackSide }));
  hull.scale.setScalar(scale);
  mesh.add(hull);
  return mesh;
}

// A box with its own colour on each face (+x, -x, +y, -y, +z front, -z back).
function faceBox(THREE, w, h, d, colors) {
  return new THREE.Mesh(new THREE.BoxGeometry(w, h, d), colors.map((c) => basic(THREE, c)));
}

function crumpledBall(THREE) {
  const geo = new THREE.IcosahedronGeometry(0.28, 1);
  const pos = geo.attributes.position;
  for (let i = 0; i < pos.count; i += 1) {
    const x = pos.getX(i);
    const y = pos.getY(i);
    const z = pos.getZ(i);
    const k = 0.84 + 0.28 * Math.abs(Math.sin(13.7 * x + 9.3 * y + 17.1 * z));
    pos.setXYZ(i, x * k, y * k, z * k);
  }
  geo.computeVertexNormals();
  return withEdges(THREE, new THREE.Mesh(geo, basic(THREE, 0xfffdf8)), 24, 0x52483f);
}

function cocoon(THREE) {
  const group = new THREE.Group();
  const body = new THREE.Mesh(new THREE.SphereGeometry(0.32, 20, 14), basic(THREE, 0xf9f7ff));
  body.scale.set(0.92, 1.2, 0.88);
  withHull(THREE, body, 1.09);
  group.add(body);
  const angles = [[0.3, 0, 0.2], [1.1, 0.4, -0.3], [1.6, 0, 0.5], [2.2, -0.3, 0.1], [0.8, 1.2, 0.9]];
  for (const [x, y, z] of angles) {
    const ring = new THREE.Mesh(new THREE.TorusGeometry(0.29, 0.024, 6, 28), basic(THREE, 0xd6d1e6));
    ring.rotation.set(x, y, z);
    ring.scale.set(0.92, 1.2, 0.88);
    group.add(ring);
  }
  return group;
}

function boxBody(THREE, label) {
  const group = new THREE.Group();
  const box = faceBox(THREE, 0.6, 0.48, 0.48, [0xe6be8c, 0xe6be8c, 0xe6be8c, 0xb68656, 0xe6be8c, 0xe6be8c]);
  box.material[4].map = label || null;
  if (label) box.material[4].color.set(0xffffff);
  withEdges(THREE, box, 26, 0x4c3523);
  group.add(box);
  const hinges = [-1, 1].map((side) => {
    const hinge = new THREE.Group();
    hinge.position.set(0.3 * side, 0.24, 0);
    const flap = withEdges(THREE, new THREE.Mesh(new THREE.BoxGeometry(0.28, 0.034, 0.46), basic(THREE, 0xd3a570)), 26, 0x4c3523);
    flap.position.x = -0.14 * side;
    hinge.add(flap);
    group.add(hinge);
    return hinge;
  });
  return { group, hinges };
}

// An irregular dome: 12 rings of 28 points around a centre, its outer ring on the floor.
function moundGeometry(THREE, { rx, rz, height, roughness, wobble, seed }) {
  const RINGS = 12;
  const SEGS = 28;
  const positions = [0, height, 0];
  const uvs = [0.5, 0.5];
  for (let i = 1; i <= RINGS; i += 1) {
    const f = i / RINGS;
    for (let j = 0; j < SEGS; j += 1) {
      const th = (j / SEGS) * 2 * PI;
      const skirt = 1 + wobble * (0.5 * Math.sin(3 * th + seed) + 0.3 * Math.sin(5 * th + 2 * seed) + 0.2 * Math.sin(7 * th + 3 * seed));
      const ripple = i === RINGS ? 0 : roughness * 0.5 * Math.sin(9 * th + 5 * f + seed) * Math.sin(PI * f);
      const y = i === RINGS ? 0 : height * ((1 - f * f) ** 1.38 * (1 - 0.12 * f) + ripple * 0.35);
      const x = Math.cos(th) * rx * f * skirt;
      const z = Math.sin(th) * rz * f * skirt;
      positions.push(x, Math.max(0, y), z);
      uvs.push(0.5 + x / (2 * rx * 1.2), 0.5 + z / (2 * rz * 1.2));
    }
  }
  const index = [];
  for (let j = 0; j < SEGS; j += 1) index.push(0, 1 + ((j + 1) % SEGS), 1 + j);
  for (let i = 1; i < RINGS; i += 1) {
    const a = 1 + (i - 1) * SEGS;
    const b = 1 + i * SEGS;
    for (let j = 0; j < SEGS; j += 1) {
      const j1 = (j + 1) % SEGS;
      index.push(a + j, a + j1, b + j, a + j1, b + j1, b + j);
    }
  }
  const geo = new THREE.BufferGeometry();
  geo.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  geo.setAttribute('uv', new THREE.Float32BufferAttribute(uvs, 2));
  geo.setIndex(index);
  geo.computeVertexNormals();
  return geo;
}

function buildBury(THREE, textures) {
  const group = new THREE.Group();
  group.position.set(0, 0.03, 1.48);
  const pit = new THREE.Mesh(new THREE.CylinderGeometry(0.58, 0.52, 0.03, 28), basic(THREE, BURY_COLORS.sand.pit));
  pit.scale.set(1.14, 1, 0.86);
  const rimGeo = new THREE.TorusGeometry(0.6, 0.05, 5, 32);
  const rp = rimGeo.attributes.position;
  for (let i = 0; i < rp.count; i += 1) {
    const a = Math.atan2(rp.getY(i), rp.getX(i));
    const k = 1 + 0.05 * Math.sin(5 * a) + 0.03 * Math.sin(11 * a);
    rp.setXY(i, rp.getX(i) * k, rp.getY(i) * k);
  }
  const rim = new THREE.Mesh(rimGeo, basic(THREE, BURY_COLORS.sand.rim));
  rim.rotation.x = -PI / 2;
  rim.scale.set(1.14, 0.86, 1);
  const pitGroup = new THREE.Group();
  pitGroup.add(pit, rim);
  const mounds = {};
  for (const style of ['sand', 'dirt']) {
    const mat = textures[style] ? basic(THREE, 0xffffff, { map: textures[style] }) : basic(THREE, BURY_COLORS[style].clodA);
    const mound = withEdges(THREE, new THREE.Mesh(moundGeometry(THREE, MOUNDS[style]), mat), 30);
    const count = style === 'sand' ? 10 : 12;
    for (let i = 0; i < count; i += 1) {
      const a = (i / count) * 2 * PI + 0.4;
      const rr = 0.18 + 0.22 * ((i * 7) % 5) / 5;
      const pebble = new THREE.Mesh(new THREE.DodecahedronGeometry(0.035 + 0.01 * (i % 3)),
        basic(THREE, i % 2 ? BURY_COLORS[style].pebble : BURY_COLORS[style].top));
      const f = rr / MOUNDS[style].rx;
      pebble.position.set(Math.cos(a) * rr, MOUNDS[style].height * (1 - f * f) ** 1.38, Math.sin(a) * rr * 0.8);
      mound.add(pebble);
    }
    mound.visible = false;
    mounds[style] = mound;
  }
  const sprout = new THREE.Group();
  const stem = new THREE.Mesh(new THREE.CylinderGeometry(0.014, 0.018, 0.2, 6), basic(THREE, 0x59a63c));
  stem.position.y = 0.1;
  const leafGeo = new THREE.SphereGeometry(0.07, 10, 6);
  const leaves = [[-1, 0x7ed456], [1, 0x64bc42]].map(([side, color]) => {
    const leaf = new THREE.Mesh(leafGeo, basic(THREE, color));
    leaf.scale.set(1, 0.45, 0.6);
    leaf.position.set(0.07 * side, 0.2, 0);
    leaf.rotation.z = -0.5 * side;
    return leaf;
  });
  sprout.add(stem, ...leaves);
  const clodGeo = new THREE.IcosahedronGeometry(0.05, 0);
  const clods = [];
  for (let i = 0; i < 12; i += 1) {
    const clod = new THREE.Mesh(clodGeo, fading(THREE, i % 2 ? BURY_COLORS.sand.clodB : BURY_COLORS.sand.clodA));
    clod.userData.params = {
      side: i % 2 === 0 ? -1 : 1, spread: (i % 2 === 0 ? -1 : 1) * (0.46 + 0.24 * (i % 4)), lift: 0.68 + 0.24 * (i % 3),
      back: -0.32 - 0.14 * (i % 4), offset: (0.65 * i) / 12, size: 0.8 + 0.26 * (i % 3),
    };
    clods.push(clod);
  }
  group.add(pitGroup, mounds.sand, mounds.dirt, sprout, ...clods);
  return { group, pitGroup, pit, rim, mounds, sprout, clods, style: 'sand' };
}

function buildVortex(THREE) {
  const group = new THREE.Group();
  group.position.set(0, 0.08, 1.06);
  group.rotation.x = -PI / 2;
  const spin = new THREE.Group();
  const disc = new THREE.Mesh(new THREE.CircleGeometry(0.58, 36), basic(THREE, 0x201c2b, { transparent: true, opacity: 0.92 }));
  const ring = new THREE.Mesh(new THREE.RingGeometry(0.5, 0.64, 40), basic(THREE, 0xeb8c34));
  const swirl = new THREE.Mesh(new THREE.RingGeometry(0.24, 0.34, 32, 1, 0, 1.45 * PI), basic(THREE, 0xf7d08a));
  swirl.position.z = 0.004;
  spin.add(disc, ring, swirl);
  const flash = new THREE.Mesh(new THREE.RingGeometry(0.54, 0.72, 40), fading(THREE, 0xffd78a));
  flash.position.z = 0.006;
  group.add(spin, flash);
  return { group, spin, swirl, flash };
}

function buildSweat(THREE) {
  const group = new THREE.Group();
  const mat = basic(THREE, 0x74c8f8);
  const drop = new THREE.Mesh(new THREE.SphereGeometry(0.115, 14, 10), mat);
  drop.scale.set(0.85, 1.15, 0.72);
  const tip = new THREE.Mesh(new THREE.ConeGeometry(0.07, 0.12, 12), mat);
  tip.position.y = 0.15;
  const shine = new THREE.Mesh(new THREE.SphereGeometry(0.025, 8, 6), basic(THREE, 0xffffff));
  shine.position.set(-0.035, 0.03, 0.08);
  group.add(drop, tip, shine);
  return group;
}

function createRecycleProp3D(THREE) {
  const textures = createRecyclePropTextures(THREE);
  const root = new THREE.Group();
  root.name = 'pavo_recycle_prop_3d';
  root.visible = false;
  root.userData.excludeFromPetOutline = true;

  const prop = new THREE.Group();
  prop.name = 'prop';
  const paper = withEdges(THREE, faceBox(THREE, 0.5, 0.6, 0.036, [0xf4ece0, 0xf4ece0, 0xf4ece0, 0xf4ece0, 0xfffdf8, 0xf4ece0]), 22);
  const stack = new THREE.Group();
  const loose = [[-0.09, 0.05, -0.07, 0.16, 0xf4ece0], [0.08, -0.02, -0.02, -0.11, 0xfbf5ea]].map(([x, y, z, rot, color]) => {
    const sheet = withEdges(THREE, new THREE.Mesh(new THREE.BoxGeometry(0.48, 0.56, 0.028), basic(THREE, color)), 22);
    sheet.position.set(x, y, z);
    sheet.rotation.z = rot;
    return sheet;
  });
  const top = withEdges(THREE, faceBox(THREE, 0.48, 0.56, 0.032, [0xfbf5ea, 0xfbf5ea, 0xfbf5ea, 0xfbf5ea, 0xfffdf8, 0xfbf5ea]), 22);
  top.position.z = 0.04;
  stack.add(...loose, top);
  const box = boxBody(THREE, textures.label);
  const ball = crumpledBall(THREE);
  const silkBall = cocoon(THREE);
  prop.add(paper, stack, box.group, ball, silkBall);

  const trail = Array.from({ length: TRAIL_SLOTS }, () => {
    const m = new THREE.Mesh(new THREE.SphereGeometry(0.22, 12, 8), fading(THREE, 0xfff8eb));
    m.visible = false;
    m.userData.written = false;
    return m;
  });
  const silkGeo = new THREE.BufferGeometry();
  silkGeo.setAttribute('position', new THREE.Float32BufferAttribute([0, 0, 0, 0, 0, 0], 3));
  const silk = new THREE.Line(silkGeo, new THREE.LineBasicMaterial({ color: 0xf9f7ff, transparent: true }));
  const vortex = buildVortex(THREE);
  const sweat = buildSweat(THREE);
  const confetti = Array.from({ length: 16 }, (_, i) => {
    const card = new THREE.Mesh(new THREE.PlaneGeometry(0.14, 0.095),
      fading(THREE, CONFETTI_COLORS[i % CONFETTI_COLORS.length]));
    card.material.side = THREE.DoubleSide;
    card.userData.params = {
      angle: (2 * PI * i) / 16 + 0.29 * (i % 3), speed: 1.1 + 0.3 * (i % 5), lift: 1.25 + 0.36 * (i % 4),
      spin: (i % 2 === 0 ? 1 : -1) * (5.5 + 2.6 * (i % 4)),
    };
    return card;
  });
  const bubbles = Array.from({ length: 5 }, (_, i) => {
    const b = new THREE.Mesh(new THREE.SphereGeometry(0.115, 12, 8), fading(THREE, 0xdff5ff));
    b.userData.params = { offset: 0.24 * (i - 2), delay: 0.14 * i, size: 0.65 + 0.28 * (i % 3) };
    return b;
  });
  const bury = buildBury(THREE, textures);
  root.add(prop, ...trail, silk, vortex.group, sweat, ...confetti, ...bubbles, bury.group);

  let textureKey = '';
  let trailIndex = 0;
  let lastTrailAt = -Infinity;

  function setFront(variant, kind) {
    const key = `${variant}|${kind}`;
    if (key === textureKey) return;
    textureKey = key;
    const pick = kind === 'image' || variant === 'media' ? 'image'
      : kind === 'video' || variant === 'video' ? 'video'
        : kind === 'code' || variant === 'code' ? 'code'
          : kind === 'archive' || variant === 'archive' ? 'archive' : 'doc';
    const tex = textures[pick] || null;
    for (const mat of [paper.material[4], top.material[4]]) {
      mat.map = tex;
      mat.needsUpdate = true;
    }
  }

  function clearTrail() {
    for (const m of trail) {
      m.visible = false;
      m.userData.written = false;
    }
    lastTrailAt = -Infinity;
  }

  function hideAll() {
    root.visible = false;
    clearTrail();
  }

  function updateBody(p, t) {
    prop.position.set(p.x, p.y, p.z);
    prop.rotation.set(p.rotX, p.rotY, p.rotZ);
    const s = p.scale;
    prop.scale.set(s * p.scaleX, s * p.scaleY, s * p.scaleZ);
    setFront(p.variant, p.kind);
    const k = Math.max(0.001, (1 - 0.86 * p.crumple) * (1 - 0.92 * p.cocoon));
    const shown = k > 0.08;
    paper.visible = shown && p.variant !== 'box' && p.variant !== 'stack';
    box.group.visible = shown && p.variant === 'box';
    stack.visible = shown && p.variant === 'stack';
    paper.scale.setScalar(k);
    box.group.scale.setScalar(k);
    stack.scale.setScalar(k);
    const open = 0.55 + 0.22 * Math.sin(6.4 * t);
    box.hinges[0].rotation.z = PI - open;
    box.hinges[1].rotation.z = -(PI - open);
    ball.visible = p.crumple > 0.14 && p.cocoon < 0.72;
    ball.scale.setScalar(Math.max(0.001, p.crumple * (1 - 0.72 * p.cocoon)));
    silkBall.visible = p.cocoon > 0.08;
    silkBall.scale.setScalar(Math.max(0.001, p.cocoon));
  }

  function updateTrail(p, t, drawn) {
    if (!(p.trailIntensity > 0.05 && drawn)) {
      clearTrail();
      return;
    }
    if (t - lastTrailAt >= TRAIL_STEP_S) {
      lastTrailAt = t;
      trailIndex = (trailIndex + 1) % TRAIL_SLOTS;
      trail[trailIndex].position.set(p.x, p.y, p.z);
      trail[trailIndex].userData.written = true;
    }
    for (let j = 0; j < TRAIL_SLOTS; j += 1) {
      const m = trail[(trailIndex - j + TRAIL_SLOTS) % TRAIL_SLOTS];
      m.visible = m.userData.written;
      m.scale.setScalar(0.35 + 0.65 * (1 - j / TRAIL_SLOTS));
      m.material.opacity = (1 - j / TRAIL_SLOTS) * 0.36 * p.trailIntensity;
    }
  }

  function updateBury(b, t) {
    bury.group.visible = b.active;
    if (!b.active) return;
    const style = b.style === 'dirt' ? 'dirt' : 'sand';
    if (style !== bury.style) {
      bury.style = style;
      const c = BURY_COLORS[style];
      bury.pit.material.color.set(c.pit);
      bury.rim.material.color.set(c.rim);
      bury.clods.forEach((clod, i) => clod.material.color.set(i % 2 ? c.clodB : c.clodA));
    }
    bury.pitGroup.visible = b.pitOpen > 0.02;
    bury.pitGroup.scale.set(Math.max(0.001, b.pitOpen), 1, Math.max(0.001, b.pitOpen));
    const mound = bury.mounds[style];
    bury.mounds[style === 'sand' ? 'dirt' : 'sand'].visible = false;
    mound.visible = b.moundScale > 0.02 && b.moundHeight > 0.02;
    const squash = 1 - 0.24 * b.patPulse;
    const lower = -0.04 * (1 - b.moundScale);
    mound.scale.set(b.moundScale * (1 + 0.14 * b.patPulse), Math.max(0.05, b.moundScale * Math.min(1.15, b.moundHeight) * squash),
      b.moundScale * (1 + 0.14 * b.patPulse));
    mound.position.y = lower;
    bury.sprout.visible = b.sproutPop > 0.02;
    bury.sprout.position.y = 0.42 * b.moundScale * b.moundHeight * squash + lower;
    bury.sprout.scale.setScalar(Math.max(0.001, b.sproutPop));
    bury.sprout.rotation.z = 0.11 * Math.sin(8.5 * t) * Math.min(1, b.sproutPop);
    for (let i = 0; i < bury.clods.length; i += 1) {
      const clod = bury.clods[i];
      const q = clod.userData.params;
      const j = (((b.clodPhase + q.offset) % 1) + 1) % 1;
      const a = Math.sin(PI * j);
      clod.visible = b.clodIntensity > 0.03 && a > 0.04;
      if (!clod.visible) continue;
      clod.position.set(0.14 * q.side + q.spread * j, 0.08 + q.lift * a - 0.12 * j * j, q.back * j);
      clod.rotation.set(9 * j + i, 7 * j, 6 * j);
      clod.scale.setScalar(q.size * (0.55 + 0.55 * a) * b.clodIntensity);
      clod.material.opacity = Math.min(1, 1.25 * a * b.clodIntensity);
    }
  }

  function update(m, t, { headWorldY = 2.15, silkOriginY = 0.95 } = {}) {
    if (!m || !m.active) {
      hideAll();
      return;
    }
    const p = m.prop;
    const drawn = !BODYLESS_PHASES.has(m.phase) && p.visible && p.scale > 0.01;
    const effects = p.vortex > 0.02 || p.vortexFlash > 0.02 || m.sweatLevel > 0.05 || p.confettiBurst > 0.02
      || p.bubblePop > 0.02 || m.bury.active;
    if (!drawn && !effects) {
      hideAll();
      return;
    }
    root.visible = true;
    prop.visible = drawn;
    if (drawn) updateBody(p, t);
    updateTrail(p, t, drawn);
    silk.visible = p.silkStrand > 0.02 && drawn;
    if (silk.visible) {
      const pos = silk.geometry.attributes.position;
      pos.setXYZ(0, 0, silkOriginY, 0.25);
      pos.setXYZ(1, p.x, p.y, p.z);
      pos.needsUpdate = true;
      silk.material.opacity = Math.min(0.95, p.silkStrand);
    }
    vortex.group.visible = p.vortex > 0.02 || p.vortexFlash > 0.02;
    if (vortex.group.visible) {
      vortex.spin.scale.setScalar(Math.max(0.05, p.vortex));
      vortex.swirl.rotation.z = -8.5 * t;
      vortex.flash.visible = p.vortexFlash > 0.02;
      vortex.flash.scale.setScalar(0.9 + 0.85 * p.vortexFlash);
      vortex.flash.material.opacity = 0.85 * p.vortexFlash;
    }
    sweat.visible = m.sweatLevel > 0.05;
    if (sweat.visible) {
      const q = (t * 1.45) % 1;
      sweat.position.set(0.88, headWorldY + 0.15 - 0.3 * q, 0.72);
      sweat.scale.setScalar(m.sweatLevel * (1 - 0.22 * q));
    }
    const g = p.confettiBurst;
    const ox = drawn ? 0.45 * p.x : 0;
    const oy = drawn ? Math.max(0.45, 0.75 * p.y) : 1.05;
    for (const card of confetti) {
      card.visible = g > 0.02;
      if (!card.visible) continue;
      const q = card.userData.params;
      const u = 1.42 * g * q.speed;
      card.position.set(ox + Math.cos(q.angle) * u, oy + q.lift * g - 1.62 * g * g, 0.95 + 0.55 * Math.sin(q.angle) * u);
      card.rotation.set(g * q.spin, 0.7 * g * q.spin, 1.2 * g * q.spin);
      card.material.opacity = Math.max(0, 1 - g ** 1.8);
    }
    bubbles.forEach((b, i) => {
      const q = b.userData.params;
      const prog = clamp01((p.bubblePop - 0.5 * q.delay) / 0.75);
      b.visible = p.bubblePop > 0.02 && prog > 0.02 && prog < 0.99;
      if (!b.visible) return;
      const s = Math.sin(PI * prog);
      b.position.set(q.offset + 0.08 * Math.sin(4 * t + i), headWorldY + 0.1 + 0.98 * prog, 0.55);
      b.scale.setScalar(q.size * s);
      b.material.opacity = 0.8 * s;
    });
    updateBury(m.bury, t);
  }

  function dispose() {
    if (root.parent) root.parent.remove(root);
    disposeSceneResources(root);
    for (const tex of Object.values(textures)) tex.dispose();
  }

  // The burial's pit and mound while shown: they stand where the desk was, so they count as the pet.
  const _hit = [];
  function buryHitObjects() {
    _hit.length = 0;
    if (!root.visible || !bury.group.visible) return _hit;
    if (bury.pitGroup.visible) _hit.push(bury.pitGroup);
    for (const mound of Object.values(bury.mounds)) if (mound.visible) _hit.push(mound);
    return _hit;
  }

  return {
    group: root, update, dispose, buryHitObjects,
    setVisible(on) {
      root.visible = Boolean(on);
      if (!on) clearTrail();
    },
  };
}

// Per-renderer smoothing of the pet's recycle pose; a skin switch resets it and hides the prop.
function stepPetRecycleMotion(renderer, species, flags, dt, nowMs, reset) {
  if (!renderer) return IDLE_RECYCLE_MOTION;
  if (!renderer._recycleSmoother) renderer._recycleSmoother = createRecycleMotionSmoother();
  if (reset) {
    resetRecycleMotionSmoother(renderer._recycleSmoother);
    if (renderer._recycleProp3D) renderer._recycleProp3D.setVisible(false);
    return stepRecycleMotion(renderer._recycleSmoother, null, species, dt, nowMs / 1000);
  }
  return stepRecycleMotion(renderer._recycleSmoother, flags && flags.recycle, species, dt, nowMs / 1000);
}

function updatePetRecycleProp(renderer, motion, nowMs, options) {
  if (!renderer) return false;
  if (!motion || !motion.active) {
    if (renderer._recycleProp3D) renderer._recycleProp3D.setVisible(false);
    return false;
  }
  if (!renderer._recycleProp3D) {
    if (!renderer.scene || !renderer.THREE) return false;
    renderer._recycleProp3D = createRecycleProp3D(renderer.THREE);
    renderer.scene.add(renderer._recycleProp3D.group);
  }
  renderer._recycleProp3D.update(motion, nowMs / 1000, options);
  return true;
}

export { createRecycleProp3D, stepPetRecycleMotion, updatePetRecycleProp };
