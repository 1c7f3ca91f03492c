// The paint studio's hooks on the cat: camera orbit, paintable meshes, live canvases, hidden fur, the brush
// cursor and the texture-to-surface lookup.
import { TEXTURE_SLOTS } from './catBreedAndFur.js?v=1';

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const finite = (v) => typeof v === 'number' && Number.isFinite(v);

function studioOrbit(r) {
  if (!r._studioOrbit) r._studioOrbit = { enabled: false, yaw: 0, pitch: 0.34, zoom: 1, targetY: 1.35, targetZ: 0.2 };
  return r._studioOrbit;
}

function setStudioOrbit(r, { enabled = true, yaw, pitch, zoom, targetY, targetZ } = {}) {
  const o = studioOrbit(r);
  o.enabled = !!enabled;
  if (finite(yaw)) o.yaw = yaw;
  if (finite(pitch)) o.pitch = clamp(pitch, -0.35, 1.15);
  if (finite(zoom)) o.zoom = clamp(zoom, 0.65, 1.85);
  if (finite(targetY)) o.targetY = targetY;
  if (finite(targetZ)) o.targetZ = targetZ;
  if (!o.enabled) {
    r.camera.position.copy(r.CAM);
    r.camera.lookAt(r.LOOK);
  }
  r.wakeRenderLoop();
}

function resetStudioOrbit(r) {
  setStudioOrbit(r, { enabled: true, yaw: 0, pitch: 0.34, zoom: 1, targetY: 1.35, targetZ: 0.2 });
}

function getPaintableMeshes(r) {
  const list = [['head', r.headMesh], ['body', r.bodyMesh], ['tail', r.tailMesh], ['armL', r.vPaws && r.vPaws.L.core], ['armR', r.vPaws && r.vPaws.R.core]];
  return list.filter(([, mesh]) => mesh).map(([slot, mesh]) => ({ slot, mesh }));
}

function setLivePaintCanvas(r, slot, canvas) {
  if (!TEXTURE_SLOTS.includes(slot)) return;
  r._livePaint = r._livePaint || {};
  r._livePaint[slot] = canvas || null;
  refreshLivePaintCanvas(r);
}

function refreshLivePaintCanvas(r) {
  if (r.activeSkin) r.repaintCoat();
  r.wakeRenderLoop();
}

function setLivePaintFilled(r, slot, filled) {
  if (!TEXTURE_SLOTS.includes(slot)) return;
  r._livePaintFilled = r._livePaintFilled || {};
  r._livePaintFilled[slot] = !!filled;
  if (r.activeSkin) r.repaintCoat();
  r.wakeRenderLoop();
}

function setStudioFurHidden(r, hidden) {
  r._studioFurHidden = !!hidden;
  if (r.activeSkin) r.applyCoat();
  r.wakeRenderLoop();
}

function buildCursor(r, primary) {
  const T = r.THREE;
  const op = primary ? 0.96 : 0.68;
  const g = new T.Group();
  const mat = (color, o, order) => {
    const m = new T.MeshBasicMaterial({ color, transparent: true, opacity: o, depthWrite: false, side: T.DoubleSide });
    return [m, order];
  };
  const parts = [
    [new T.RingGeometry(0.84, 1.06, 28), ...mat(primary ? '#151412' : '#d97706', 0.9 * op, 40)],
    [new T.RingGeometry(0.68, 0.86, 28), ...mat('#fffdf8', op, 41)],
    [new T.CircleGeometry(0.14, 16), ...mat(primary ? '#ffffff' : '#f59e0b', 0.92 * op, 42)],
  ];
  for (const [geo, m, order] of parts) {
    const mesh = new T.Mesh(geo, m);
    mesh.renderOrder = order;
    g.add(mesh);
  }
  g.visible = false;
  g.userData.excludeFromPetOutline = true;
  return g;
}

function placeCursor(r, group, pos, normal, radius) {
  const T = r.THREE;
  const n = r._cursorN || (r._cursorN = new T.Vector3());
  n.set(normal.x, normal.y, normal.z).normalize();
  group.position.set(pos.x + n.x * 0.028, pos.y + n.y * 0.028, pos.z + n.z * 0.028);
  group.quaternion.setFromUnitVectors(r._zAxis || (r._zAxis = new T.Vector3(0, 0, 1)), n);
  group.scale.setScalar(clamp(radius, 0.035, 0.42));
  group.visible = true;
}

function setPaintCursor(r, { visible = false, worldPos, worldNormal, radiusWorld = 0.11, mirrorPos, mirrorNormal } = {}) {
  if (!r._paintCursor) {
    r._paintCursor = { primary: buildCursor(r, true), mirror: buildCursor(r, false) };
    r.scene.add(r._paintCursor.primary, r._paintCursor.mirror);
    if (r._outlineExclude) r._outlineExclude.push(r._paintCursor.primary, r._paintCursor.mirror);
  }
  const { primary, mirror } = r._paintCursor;
  if (!visible || !worldPos || !worldNormal) {
    primary.visible = false;
    mirror.visible = false;
  } else {
    placeCursor(r, primary, worldPos, worldNormal, radiusWorld);
    if (mirrorPos && mirrorNormal) placeCursor(r, mirror, mirrorPos, mirrorNormal, 0.95 * radiusWorld);
    else mirror.visible = false;
  }
  r.wakeRenderLoop();
}

// The world position and normal of a texture point of a slot, or null.
function resolveSurfacePointFromUV(r, slot, u, v) {
  const entry = getPaintableMeshes(r).find((e) => e.slot === slot);
  if (!entry || !entry.mesh.geometry.attributes.uv) return null;
  const T = r.THREE;
  const mesh = entry.mesh;
  const uu = ((u % 1) + 1) % 1;
  const vv = clamp(v, 0.001, 0.999);
  const pos = new T.Vector3();
  const normal = new T.Vector3();
  mesh.updateWorldMatrix(true, false);
  if (slot === 'head') {
    const th = (1 - vv) * Math.PI;
    normal.set(-Math.cos(2 * Math.PI * uu) * Math.sin(th), Math.cos(th), Math.sin(2 * Math.PI * uu) * Math.sin(th));
    pos.copy(normal);
    // The normal of a scaled sphere: divide by the scale twice.
    normal.divide(mesh.scale).divide(mesh.scale);
  } else {
    const uv = mesh.geometry.attributes.uv;
    const p = mesh.geometry.attributes.position;
    const n = mesh.geometry.attributes.normal;
    let best = -1;
    let bestD = Infinity;
    for (let i = 0; i < uv.count; i += 1) {
      let du = Math.abs(uv.getX(i) - uu);
      du = Math.min(du, 1 - du);
      const d = du * du + (uv.getY(i) - vv) ** 2;
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    if (best < 0) return null;
    pos.set(p.getX(best), p.getY(best), p.getZ(best));
    if (n) normal.set(n.getX(best), n.getY(best), n.getZ(best));
    else normal.set(0, 0, 1);
  }
  pos.applyMatrix4(mesh.matrixWorld);
  normal.transformDirection(mesh.matrixWorld);
  return { position: pos, normal };
}

function disposeStudio(r) {
  if (!r._paintCursor) return;
  for (const g of [r._paintCursor.primary, r._paintCursor.mirror]) {
    g.traverse((o) => {
      if (o.isMesh) {
        o.geometry.dispose();
        o.material.dispose();
      }
    });
    if (g.parent) g.parent.remove(g);
  }
  r._paintCursor = null;
}

export {
  studioOrbit, setStudioOrbit, resetStudioOrbit, getPaintableMeshes, setLivePaintCanvas, refreshLivePaintCanvas,
  setLivePaintFilled, setStudioFurHidden, setPaintCursor, resolveSurfacePointFromUV, disposeStudio,
};
