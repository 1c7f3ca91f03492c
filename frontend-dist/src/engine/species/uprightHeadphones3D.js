// The built-in headphones of the species that wear them on an ellipsoid head: "classic" (a padded band and
// round cups) and "retro" (two thin metal bands and flat cups), sized to the head and grouped so that they
// scale about their centre. The caller tints `materials` by its species' rule.

function tube(THREE, points, radius, material) {
  const curve = new THREE.CatmullRomCurve3(points.map(([x, y, z]) => new THREE.Vector3(x, y, z)));
  return new THREE.Mesh(new THREE.TubeGeometry(curve, 32, radius, 8, false), material);
}

function ellipsoid(THREE, material, sx, sy, sz, x, y, z) {
  const m = new THREE.Mesh(new THREE.SphereGeometry(1, 20, 14), material);
  m.scale.set(sx, sy, sz);
  m.position.set(x, y, z);
  return m;
}

// Builds both models under `head` for a head of radii (rx, ry, rz), centred `cy` up and `cz` forward.
// Answers {group, classic, retro, materials: {main, accent, cushion, rim, metal}}.
function buildUprightHeadphones(THREE, head, { rx, ry, cy = 0, cz = 0, lineColor = '#2b2b28' } = {}) {
  const materials = {
    main: new THREE.MeshBasicMaterial({ color: '#6fa382' }), accent: new THREE.MeshBasicMaterial({ color: '#b6d4c0' }),
    cushion: new THREE.MeshBasicMaterial({ color: '#282d26' }),
    // The rim is the outline drawn behind the band and cups, so that their own colour shows.
    rim: new THREE.MeshBasicMaterial({ color: lineColor, side: THREE.BackSide }),
    metal: new THREE.MeshBasicMaterial({ color: '#c9ccd1' }),
  };
  const group = new THREE.Group();
  group.position.set(0, cy, cz);
  head.add(group);
  const x = rx * 1.02;
  const band = [[-x, -0.02, 0], [-x * 0.95, ry * 0.62, 0], [-x * 0.5, ry * 1.0, 0], [0, ry * 1.08, 0], [x * 0.5, ry * 1.0, 0], [x * 0.95, ry * 0.62, 0], [x, -0.02, 0]];
  const classic = new THREE.Group();
  classic.add(tube(THREE, band, 0.084, materials.rim), tube(THREE, band, 0.068, materials.main));
  for (const s of [-1, 1]) {
    classic.add(ellipsoid(THREE, materials.rim, 0.155, 0.265, 0.225, x * s, -0.05, 0), ellipsoid(THREE, materials.main, 0.14, 0.245, 0.205, (x + 0.005) * s, -0.05, 0));
    classic.add(ellipsoid(THREE, materials.cushion, 0.078, 0.205, 0.175, (x - 0.07) * s, -0.05, 0), ellipsoid(THREE, materials.accent, 0.038, 0.105, 0.105, (x + 0.11) * s, -0.05, 0));
  }
  const retro = new THREE.Group();
  for (const dz of [-0.042, 0.042]) retro.add(tube(THREE, band.map(([bx, by]) => [bx * 0.96, by * 0.96, dz]), 0.017, materials.metal));
  for (const s of [-1, 1]) {
    for (const [radius, depth, mat, px] of [[0.21, 0.092, materials.rim, 0.98], [0.195, 0.082, materials.main, 0.985], [0.14, 0.02, materials.metal, 1.035]]) {
      const m = new THREE.Mesh(new THREE.CylinderGeometry(radius, radius, depth, 24), mat);
      m.rotation.z = Math.PI / 2;
      m.position.set(x * px * s, -0.06, 0);
      retro.add(m);
    }
  }
  classic.visible = false;
  retro.visible = false;
  group.add(classic, retro);
  return { group, classic, retro, materials };
}

export { buildUprightHeadphones };
