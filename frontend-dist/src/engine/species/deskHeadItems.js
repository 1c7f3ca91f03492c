// The built-in headphones of the desk species: "classic" (a padded band over the head with round cups) and
// "retro" (two thin metal bands with flat round cups), sized to each head.
import { applyDefaultHeadphoneMaterialTint } from '../petInputAndChips.js?v=1';

function createHeadphoneMaterials(THREE) {
  const flat = (color, extra) => new THREE.MeshBasicMaterial({ color, ...extra });
  return {
    main: flat('#6fa382'), accent: flat('#b6dfc5'), cushion: flat('#2a2927'), metal: flat('#c9cdd3'), rim: flat('#1b1a18', { side: THREE.BackSide }),
  };
}

function arch(THREE, halfX, baseY, top, z) {
  const pts = [
    [-halfX, baseY], [-halfX * 0.97, baseY + 0.58 * (top - baseY)], [-halfX * 0.52, baseY + 0.93 * (top - baseY)], [0, top],
    [halfX * 0.52, baseY + 0.93 * (top - baseY)], [halfX * 0.97, baseY + 0.58 * (top - baseY)], [halfX, baseY],
  ];
  return new THREE.CatmullRomCurve3(pts.map(([x, y]) => new THREE.Vector3(x, y, z)));
}

// p: halfX (cup centre across), baseY (cup height), top (band's top), z (depth of the band and cups), band
// (tube radius), cup [radius across, up, deep]; answers {classic, retro} groups (hidden) under `parent`.
function buildHeadphoneModels(THREE, parent, mats, unitSphere, p) {
  const sphere = (mat, sx, sy, sz, x, y, z) => {
    const m = new THREE.Mesh(unitSphere, mat);
    m.scale.set(sx, sy, sz);
    m.position.set(x, y, z);
    return m;
  };
  const classic = new THREE.Group();
  const curve = arch(THREE, p.halfX, p.baseY, p.top, p.z);
  classic.add(new THREE.Mesh(new THREE.TubeGeometry(curve, 32, p.band + 0.016, 8, false), mats.rim));
  classic.add(new THREE.Mesh(new THREE.TubeGeometry(curve, 32, p.band, 8, false), mats.main));
  const [cx, cy, cz] = p.cup;
  for (const s of [-1, 1]) {
    classic.add(sphere(mats.rim, cx + 0.014, cy + 0.016, cz + 0.016, (p.halfX + 0.005) * s, p.baseY, p.z));
    classic.add(sphere(mats.main, cx, cy, cz, (p.halfX + 0.01) * s, p.baseY, p.z));
    classic.add(sphere(mats.cushion, cx * 0.55, cy * 0.82, cz * 0.84, (p.halfX - 0.07) * s, p.baseY, p.z));
    const disc = new THREE.Mesh(new THREE.CylinderGeometry(cy * 0.45, cy * 0.45, 0.02, 20), mats.accent);
    disc.rotation.z = Math.PI / 2;
    disc.position.set((p.halfX + 0.01 + cx * 0.96) * s, p.baseY, p.z);
    classic.add(disc);
  }
  const retro = new THREE.Group();
  for (const dz of [-0.042, 0.042]) {
    retro.add(new THREE.Mesh(new THREE.TubeGeometry(arch(THREE, p.halfX * 0.97, p.baseY, p.top * 0.985, p.z + dz), 32, 0.017, 6, false), mats.metal));
  }
  const rimGeo = new THREE.CylinderGeometry(cy * 0.86, cy * 0.86, 0.092, 24);
  const cupGeo = new THREE.CylinderGeometry(cy * 0.8, cy * 0.8, 0.082, 24);
  const capGeo = new THREE.CylinderGeometry(cy * 0.57, cy * 0.57, 0.02, 20);
  for (const s of [-1, 1]) {
    for (const [geo, mat, dx] of [[rimGeo, mats.rim, 0], [cupGeo, mats.main, 0.005], [capGeo, mats.metal, 0.055]]) {
      const m = new THREE.Mesh(geo, mat);
      m.rotation.z = Math.PI / 2;
      m.position.set((p.halfX + dx) * s, p.baseY, p.z);
      retro.add(m);
    }
  }
  classic.visible = false;
  retro.visible = false;
  parent.add(classic, retro);
  return { classic, retro };
}

// Tints the headphones: a chosen six-digit colour, else the skin's `headphones`, else the sage default; the
// accent mixed `accentLerp` toward white.
function tintHeadphones(mats, color, skinColor, accentLerp = 0.45) {
  const chosen = typeof color === 'string' && /^#[0-9a-fA-F]{6}$/.test(color) ? color : null;
  applyDefaultHeadphoneMaterialTint(mats, chosen || skinColor || null, { fallbackColor: '#6fa382', accentLerp });
}

export { createHeadphoneMaterials, buildHeadphoneModels, tintHeadphones };
