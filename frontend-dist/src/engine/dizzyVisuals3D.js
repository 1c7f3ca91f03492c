// Dizzy visuals: spiral eyes seated on the head and a halo of circling stars.

function createDizzySpiralEye(THREE, {
  radius = 0.16, tubeRadius = 0.023, turns = 2.15, color = '#1e1d1b', bgColor = null, bgRadiusScale = 1.18, bgOpacity = 1,
  renderOrder = 10,
} = {}) {
  const group = new THREE.Group();
  group.name = 'dizzySpiralEye';
  const spinPivot = new THREE.Group();
  group.add(spinPivot);
  const points = [];
  for (let i = 0; i < 44; i += 1) {
    const t = i / 43;
    const a = t * turns * Math.PI * 2;
    const r = radius * (0.09 + 0.91 * t);
    points.push(new THREE.Vector3(Math.cos(a) * r, Math.sin(a) * r, 0));
  }
  const tube = new THREE.TubeGeometry(new THREE.CatmullRomCurve3(points), 52, tubeRadius, 7, false);
  tube.scale(1, 1, 0.45);
  tube.translate(0, 0, 0.008);
  const spiralMat = new THREE.MeshBasicMaterial({ color });
  const spiral = new THREE.Mesh(tube, spiralMat);
  spiral.renderOrder = renderOrder + 1;
  spinPivot.add(spiral);
  const bgMat = new THREE.MeshBasicMaterial({ color: bgColor || '#ffffff', transparent: bgOpacity < 1, opacity: bgOpacity });
  const bgMesh = new THREE.Mesh(new THREE.CircleGeometry(radius * bgRadiusScale, 28), bgMat);
  bgMesh.renderOrder = renderOrder;
  bgMesh.visible = Boolean(bgColor);
  group.add(bgMesh);
  group.visible = false;
  return {
    group, spinPivot, spiralMat, bgMesh, bgMat,
    setColors(spiralColor, backgroundColor) {
      if (spiralColor) spiralMat.color.set(spiralColor);
      if (backgroundColor === null) bgMesh.visible = false;
      else if (backgroundColor) {
        bgMat.color.set(backgroundColor);
        bgMesh.visible = true;
      }
    },
    update(amount, angle) {
      const a = (typeof amount === 'number' && amount - amount === 0) ? amount : 0;
      group.visible = a > 0.02;
      if (!group.visible) return;
      group.scale.setScalar(0.55 + 0.45 * a);
      spinPivot.rotation.z = (typeof angle === 'number' && angle - angle === 0) ? angle : 0;
    },
    dispose() {
      tube.dispose();
      bgMesh.geometry.dispose();
      spiralMat.dispose();
      bgMat.dispose();
      group.parent?.remove(group);
    },
  };
}

const _n = { v: null, z: null };

// Seats the eye on the head ellipsoid at (x, y), lifted along the surface normal and facing along it.
function placeSpiralEyeOnEllipsoid(eye, radii, x, y, lift = 0.024) {
  const rx = radii.x;
  const ry = radii.y;
  const rz = radii.z;
  const q = 1 - (x / rx) ** 2 - (y / ry) ** 2;
  const z = rz * Math.sqrt(Math.max(0, q));
  let nx = x / (rx * rx);
  let ny = y / (ry * ry);
  let nz = z / (rz * rz);
  const len = Math.hypot(nx, ny, nz) || 1;
  nx /= len;
  ny /= len;
  nz /= len;
  eye.group.position.set(x + nx * lift, y + ny * lift, z + nz * lift);
  const V = eye.group.position.constructor;
  _n.v ||= new V();
  _n.z ||= new V(0, 0, 1);
  _n.v.set(nx, ny, nz);
  eye.group.quaternion.setFromUnitVectors(_n.z, _n.v);
  return eye;
}

function starShape(THREE, outer, inner) {
  const s = new THREE.Shape();
  for (let i = 0; i < 16; i += 1) {
    const a = (i / 16) * Math.PI * 2 + Math.PI / 2;
    const r = i % 2 ? inner : outer;
    if (i) s.lineTo(Math.cos(a) * r, Math.sin(a) * r);
    else s.moveTo(Math.cos(a) * r, Math.sin(a) * r);
  }
  s.closePath();
  return s;
}

const STAR_BIAS = Object.freeze([1.08, 0.9, 0.98]);

function createDizzyHalo(THREE, {
  radiusX = 0.62, radiusZ = 0.36, starCount = 3, starScale = 1, yOffset = 0.86, tiltX = 0.22, renderOrder = 14,
} = {}) {
  const group = new THREE.Group();
  group.name = 'dizzyHalo';
  group.position.y = yOffset;
  const tilt = new THREE.Group();
  tilt.rotation.x = tiltX;
  group.add(tilt);
  const ringGeo = new THREE.TorusGeometry(1, 0.012 * starScale, 6, 48);
  ringGeo.rotateX(Math.PI / 2);
  const ringMat = new THREE.MeshBasicMaterial({ color: '#f6c945', transparent: true, opacity: 0.72 });
  const ring = new THREE.Mesh(ringGeo, ringMat);
  ring.scale.set(radiusX, 1, radiusZ);
  ring.renderOrder = renderOrder;
  tilt.add(ring);
  const starGeo = new THREE.ExtrudeGeometry(starShape(THREE, 0.125 * starScale, 0.048 * starScale), {
    depth: 0.028 * starScale, bevelEnabled: true, bevelThickness: 0.006 * starScale, bevelSize: 0.006 * starScale, bevelSegments: 1,
  });
  starGeo.translate(0, 0, -0.014 * starScale);
  const backGeo = new THREE.ShapeGeometry(starShape(THREE, 0.148 * starScale, 0.064 * starScale));
  backGeo.translate(0, 0, -0.02 * starScale);
  const dotGeo = new THREE.CircleGeometry(0.026 * starScale, 12);
  dotGeo.translate(0, 0, 0.022 * starScale);
  const starMat = new THREE.MeshBasicMaterial({ color: '#ffd24c' });
  const backMat = new THREE.MeshBasicMaterial({ color: '#3b2609', transparent: true, opacity: 0.85, side: THREE.DoubleSide });
  const dotMat = new THREE.MeshBasicMaterial({ color: '#fff9d6' });
  const stars = [];
  for (let i = 0; i < starCount; i += 1) {
    const holder = new THREE.Group();
    const face = new THREE.Mesh(starGeo, starMat);
    const back = new THREE.Mesh(backGeo, backMat);
    const dot = new THREE.Mesh(dotGeo, dotMat);
    for (const [o, k] of [[back, 0], [face, 1], [dot, 2]]) {
      o.renderOrder = renderOrder + 1 + k;
      holder.add(o);
    }
    tilt.add(holder);
    stars.push({ holder, bias: STAR_BIAS[i % STAR_BIAS.length], phase: (i / starCount) * Math.PI * 2 });
  }
  group.visible = false;
  return {
    group, stars,
    update(amount, now = 0, direction = 1, reduceMotion = false) {
      const a = (typeof amount === 'number' && amount - amount === 0) ? amount : 0;
      group.visible = a > 0.02;
      if (!group.visible) return;
      group.scale.setScalar(0.45 + 0.55 * a);
      ringMat.opacity = 0.52 * a;
      const t = reduceMotion ? 0 : now;
      const dir = direction < 0 ? -1 : 1;
      ring.rotation.z = reduceMotion ? 0 : Math.sin(t * 0.006) * 0.14 * a;
      for (const st of stars) {
        const ang = st.phase + t * 0.0052 * dir;
        st.holder.position.set(Math.cos(ang) * radiusX, reduceMotion ? 0 : Math.sin(t * 0.008 + st.phase) * 0.045, Math.sin(ang) * radiusZ);
        const pulse = reduceMotion ? 1 : 0.97 + 0.11 * Math.sin(t * 0.01 + st.phase * 2);
        st.holder.scale.setScalar(st.bias * Math.max(0.86, Math.min(1.08, pulse)));
        st.holder.rotation.z = reduceMotion ? 0 : t * 0.004 * dir + st.phase;
      }
    },
    dispose() {
      for (const g of [ringGeo, starGeo, backGeo, dotGeo]) g.dispose();
      for (const m of [ringMat, starMat, backMat, dotMat]) m.dispose();
      group.parent?.remove(group);
    },
  };
}

export { createDizzySpiralEye, placeSpiralEyeOnEllipsoid, createDizzyHalo };
