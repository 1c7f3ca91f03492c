// Shared 3D helpers of the shop's accessories: tint roles, unlit materials, the ball/tube/lathe helper set,
// the procedural cloth and knit materials and the springs of things that hang and flap.
import { HEX_COLOR_RE, hexLuminance, hexToRgb, mixHexColors, pickHex, rgbToHex } from './colorUtils.js?v=5';
import {
  createProceduralClothMaterial, createKnitScarfMaterial, updateKnitScarfMaterial, makeChinchillaKnitTexture,
} from './accessories/clothTextures.js?v=1';
import {
  createNeckPendantState, stepNeckPendantPhysics, createBellPendulumState, stepBellPendulumPhysics, createWingFlapState,
  stepWingFlapPhysics, PENDANT_PRESETS,
} from './accessories/pendantPhysics.js?v=1';
import {
  applyRigidOrthonormalCompensation, extractParentOrthonormalFrame, createHeadDangleState, stepHeadDanglePhysics,
  createSoftClothChainState, stepSoftClothChainPhysics,
} from './accessories/rigidFrame.js?v=1';
import { updatePlushFabricMaterial, updateLambswoolMaterial } from './accessories/plushFabricMaterials.js?v=1';

const TINT_ROLES = Object.freeze(['primary', 'shade', 'light', 'rim', 'none']);
const SHADE_TARGET = '#0c0b0a';

function getThree() {
  return globalThis.THREE || null;
}

function finNum(value, fallback = 0) {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

const tintHexOf = (color) => (typeof color === 'string' && HEX_COLOR_RE.test(color.trim()) ? color.trim().toLowerCase() : 'default');

// The colour a material of `role` takes for the chosen colour.
function tintForRole(role, hex) {
  if (role === 'shade') return mixHexColors(hex, SHADE_TARGET, 0.24);
  if (role === 'light') return mixHexColors(hex, '#ffffff', 0.3);
  if (role === 'rim') return hexLuminance(hex) < 0.2 ? '#5a5650' : mixHexColors(hex, SHADE_TARGET, 0.6);
  return hex;
}

function materialsOf(node) {
  const m = node.material;
  if (!m) return null;
  return Array.isArray(m) ? m : [m];
}

// Calls every node's onApplyCustomTint, then recolours each tinted material once by its role ("default"
// restores its own colour); cloth and knit materials are repainted instead.
function applyAccessoryTint(group, color) {
  if (!getThree() || !group || typeof group.traverse !== 'function') return;
  const hex = tintHexOf(color);
  const nodes = [];
  group.traverse((n) => nodes.push(n));
  for (const n of nodes) {
    if (n.userData && typeof n.userData.onApplyCustomTint === 'function') n.userData.onApplyCustomTint(hex);
  }
  const seen = new Set();
  const repainted = new Set();
  for (const n of nodes) {
    const mats = materialsOf(n);
    if (!mats) continue;
    for (const mat of mats) {
      if (!mat || seen.has(mat)) continue;
      seen.add(mat);
      const u = mat.userData || {};
      const role = u.tintRole;
      if (!role || role === 'none') continue;
      if (typeof u.applyTint === 'function') {
        u.applyTint(hex);
        continue;
      }
      if (typeof u.repaint === 'function') {
        const baseHex = hex === 'default' ? pickHex(u.origHex, '#d8433a') : hex;
        const target = role === 'shade' || role === 'light' ? tintForRole(role, baseHex) : baseHex;
        u.tintHex = hex;
        const tex = mat.map || null;
        if (tex && repainted.has(tex)) continue;
        if (tex) repainted.add(tex);
        u.repaint(target);
        continue;
      }
      if (u.isPlushFabricMaterial || u.isLambswoolMaterial) {
        if (!u.origHex) u.origHex = u.baseColorHex;
        u.tintHex = hex;
        const target = hex === 'default' ? u.origHex : tintForRole(role, hex);
        if (u.isPlushFabricMaterial) updatePlushFabricMaterial(mat, target, { brighten: u.plushBrighten, darken: u.plushDarken });
        else updateLambswoolMaterial(mat, target, { brighten: u.lambswoolBrighten });
        continue;
      }
      if (!mat.color || typeof mat.color.set !== 'function') continue;
      u.tintHex = hex;
      if (hex === 'default') {
        if (u.origHex) mat.color.set(u.origHex);
      } else {
        mat.color.set(tintForRole(role, hex));
      }
    }
  }
}

function markTint(mat, tintRole, color) {
  if (tintRole && tintRole !== 'none') {
    mat.userData.tintRole = tintRole;
    mat.userData.origHex = `#${mat.color.getHexString()}`;
  } else if (color !== undefined) {
    mat.userData.tintRole = 'none';
  }
  return mat;
}

// An unlit material; depth writing defaults to the opposite of transparency.
function flatMat(color, { doubleSide = false, transparent = false, opacity = 1, depthWrite, tintRole = 'none' } = {}) {
  const T = getThree();
  const mat = new T.MeshBasicMaterial({
    color, side: doubleSide ? T.DoubleSide : T.FrontSide, transparent, opacity,
    depthWrite: depthWrite === undefined ? !transparent : depthWrite,
  });
  return markTint(mat, tintRole, color);
}

// An unlit back-face material for outline shells; tintable as "rim" when asked.
function rimMat(color, tintRim = false) {
  const T = getThree();
  const mat = new T.MeshBasicMaterial({ color, side: T.BackSide });
  return markTint(mat, tintRim ? 'rim' : 'none', color);
}

// The ball, outlined ball, tube and star helpers on one shared unit sphere (made on first use and kept in
// the shared-geometry record; `onSphere` hears of it).
function makeHelpers(sharedGeoOrOptions = null) {
  const T = getThree();
  const shared = sharedGeoOrOptions && typeof sharedGeoOrOptions === 'object' ? sharedGeoOrOptions : {};
  if (!('sphere' in shared)) shared.sphere = null;
  const getSphere = () => {
    if (!shared.sphere) {
      shared.sphere = new T.SphereGeometry(1, shared.widthSegments || 22, shared.heightSegments || 16);
      if (typeof shared.onSphere === 'function') shared.onSphere(shared.sphere);
    }
    return shared.sphere;
  };
  const V = (x = 0, y = 0, z = 0) => new T.Vector3(x, y, z);
  const add = (parent, obj, x = 0, y = 0, z = 0) => {
    obj.position.set(x, y, z);
    if (parent) parent.add(obj);
    return obj;
  };
  const ball = (mat, sx, sy = sx, sz = sx, order = 5) => {
    const m = new T.Mesh(getSphere(), mat);
    m.scale.set(sx, sy, sz);
    m.renderOrder = order;
    return m;
  };
  const outlinedBall = (parent, mat, rim, sx, sy = sx, sz = sx, x = 0, y = 0, z = 0, pad = 0.022, order = 5) => {
    const r = rim ? add(parent, ball(rim, sx + pad, sy + pad, sz + pad, order - 1), x, y, z) : null;
    const core = add(parent, ball(mat, sx, sy, sz, order), x, y, z);
    return { rim: r, core };
  };
  const tube = (parent, curve, radius, mat, rim = null, segs = 22, radialSegs = 10, closed = false, rimPad = 0.015, order = 5) => {
    const core = new T.Mesh(new T.TubeGeometry(curve, segs, radius, radialSegs, closed), mat);
    core.renderOrder = order;
    let rimMesh = null;
    if (rim) {
      rimMesh = new T.Mesh(new T.TubeGeometry(curve, segs, radius + rimPad, radialSegs, closed), rim);
      rimMesh.renderOrder = order - 1;
      if (parent) parent.add(rimMesh);
    }
    if (parent) parent.add(core);
    return { core, rim: rimMesh };
  };
  const makeStarGeo = (outerR, innerR, depth = 0.04, points = 5) => {
    const shape = new T.Shape();
    for (let i = 0; i < points * 2; i += 1) {
      const a = Math.PI / 2 + (i * Math.PI) / points;
      const r = i % 2 ? innerR : outerR;
      if (i === 0) shape.moveTo(Math.cos(a) * r, Math.sin(a) * r); else shape.lineTo(Math.cos(a) * r, Math.sin(a) * r);
    }
    shape.closePath();
    const geo = new T.ExtrudeGeometry(shape, { depth, bevelEnabled: false });
    geo.translate(0, 0, -depth / 2);
    return geo;
  };
  return { THREE: T, shared, getSphere, V, add, ball, outlinedBall, tube, makeStarGeo };
}

// Merges a group's childless meshes that share a material into one mesh each, their placements baked into
// the vertices: one draw call per material. Only for parts that never move apart; meshes of one material
// whose attributes differ are left as they are. The merged mesh keeps the lowest render order among them.
function mergeMeshesByMaterial(group) {
  const T = getThree();
  const buckets = new Map();
  for (const c of group.children) {
    if (!c.isMesh || c.isInstancedMesh || c.isSkinnedMesh || c.children.length || Array.isArray(c.material) || !c.geometry.index) continue;
    if (Object.values(c.geometry.attributes).some((a) => a.isInterleavedBufferAttribute)) continue;
    const names = Object.keys(c.geometry.attributes).sort().join(',');
    const key = buckets.get(c.material) || new Map();
    buckets.set(c.material, key);
    if (!key.has(names)) key.set(names, []);
    key.get(names).push(c);
  }
  const m = new T.Matrix4();
  const n = new T.Matrix3();
  const v = new T.Vector3();
  for (const [material, byNames] of buckets) {
    for (const meshes of byNames.values()) {
      if (meshes.length < 2) continue;
      const geo = new T.BufferGeometry();
      const first = meshes[0].geometry;
      let vertices = 0;
      let indices = 0;
      for (const mesh of meshes) {
        vertices += mesh.geometry.attributes.position.count;
        indices += mesh.geometry.index.count;
      }
      for (const name of Object.keys(first.attributes)) {
        const a = first.attributes[name];
        geo.setAttribute(name, new T.BufferAttribute(new Float32Array(vertices * a.itemSize), a.itemSize, a.normalized));
      }
      const index = vertices > 65535 ? new Uint32Array(indices) : new Uint16Array(indices);
      let vOff = 0;
      let iOff = 0;
      let order = Infinity;
      for (const mesh of meshes) {
        const g = mesh.geometry;
        mesh.updateMatrix();
        m.copy(mesh.matrix);
        n.getNormalMatrix(m);
        for (const name of Object.keys(g.attributes)) {
          const src = g.attributes[name];
          const dst = geo.attributes[name];
          for (let i = 0; i < src.count; i += 1) {
            if (name === 'position') v.fromBufferAttribute(src, i).applyMatrix4(m);
            else if (name === 'normal') v.fromBufferAttribute(src, i).applyMatrix3(n).normalize();
            else {
              for (let k = 0; k < src.itemSize; k += 1) dst.array[(vOff + i) * dst.itemSize + k] = src.array[i * src.itemSize + k];
              continue;
            }
            dst.setXYZ(vOff + i, v.x, v.y, v.z);
          }
        }
        const gi = g.index;
        for (let i = 0; i < gi.count; i += 1) index[iOff + i] = gi.getX(i) + vOff;
        vOff += g.attributes.position.count;
        iOff += gi.count;
        if (mesh.renderOrder < order) order = mesh.renderOrder;
        group.remove(mesh);
      }
      geo.setIndex(new T.BufferAttribute(index, 1));
      geo.computeBoundingBox();
      geo.computeBoundingSphere();
      const merged = new T.Mesh(geo, material);
      merged.renderOrder = order;
      merged.name = meshes[0].name;
      group.add(merged);
    }
  }
  return group;
}

// A lathe through [[r, y], ...] added to the parent, with an optional slightly larger outline copy.
function addLatheMesh(parent, points, material, { segments = 48, start = 0, arc = Math.PI * 2, outline = null, outlineScale = 1.035, outlineOffsetY = -0.008 } = {}) {
  const T = getThree();
  const geo = new T.LatheGeometry(points.map(([r, y]) => new T.Vector2(Math.max(0, r), y)), segments, start, arc);
  const mesh = new T.Mesh(geo, material);
  mesh.renderOrder = 5;
  if (outline) {
    const rim = new T.Mesh(geo, outline);
    rim.scale.setScalar(outlineScale);
    rim.position.y = outlineOffsetY;
    rim.renderOrder = 4;
    mesh.userData.outline = rim;
    if (parent) parent.add(rim);
  }
  if (parent) parent.add(mesh);
  return mesh;
}

let _box = null;
let _center = null;

// Moves the group so that its bounding-box centre is at the origin of its parent's space.
function centerGroupOnBounds(group) {
  const T = getThree();
  if (!T || !group) return group;
  if (!_box) { _box = new T.Box3(); _center = new T.Vector3(); }
  group.updateMatrixWorld(true);
  _box.setFromObject(group);
  if (_box.isEmpty()) return group;
  _box.getCenter(_center);
  if (group.parent) group.parent.worldToLocal(_center);
  group.position.sub(_center);
  group.updateMatrixWorld(true);
  return group;
}

// The colour darkened by the factor (1 - darken clamped to 0.1..0.85).
function deriveScarfRimHex(color = '#d8433a', darken = 0.36) {
  if (!getThree()) return '#8e2a24';
  const rgb = hexToRgb(pickHex(color, '#d8433a'));
  const k = 1 - Math.min(0.85, Math.max(0.1, finNum(darken, 0.36)));
  return rgbToHex(rgb.r * k, rgb.g * k, rgb.b * k);
}

// The hooks a turntable calls on a preview: `update(dt seconds)` steps its animation clock (from the 1200 ms
// it settled at), `setColor(color)` re-tints it (null or "default" for its own colours).
function attachPreviewHooks(wrapper) {
  let clock = 1200;
  wrapper.update = (dt) => {
    clock += Math.min(0.1, Math.max(0, finNum(dt, 1 / 60))) * 1000;
    if (typeof wrapper.userData.updateAnim === 'function') wrapper.userData.updateAnim(clock, false);
  };
  wrapper.setColor = (color) => applyAccessoryTint(wrapper, color || 'default');
  return wrapper;
}

export {
  attachPreviewHooks, TINT_ROLES, HEX_COLOR_RE, PENDANT_PRESETS, getThree, finNum, tintForRole, applyAccessoryTint, flatMat, rimMat, makeHelpers,
  addLatheMesh, mergeMeshesByMaterial, centerGroupOnBounds, deriveScarfRimHex, createProceduralClothMaterial, createKnitScarfMaterial,
  updateKnitScarfMaterial, makeChinchillaKnitTexture, createNeckPendantState, stepNeckPendantPhysics, createBellPendulumState,
  stepBellPendulumPhysics, createWingFlapState, stepWingFlapPhysics, applyRigidOrthonormalCompensation,
  extractParentOrthonormalFrame, createHeadDangleState, stepHeadDanglePhysics, createSoftClothChainState,
  stepSoftClothChainPhysics,
};
