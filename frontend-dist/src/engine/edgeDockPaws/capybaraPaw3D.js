// The capybara's edge-grip paw: a wrist, a rounded palm with a pad, side bulges, two webbing pads, three toes
// with nails and two creases; it presses and leans slowly on grip pulses.
import {
  resolvePawHelperBundle, resolveInitialFurHex, createPawRootGroup, bindPawPartAdder, createPawDisposer, clamp, parseHexRgb,
  restoreMeshBaseTransform,
} from './shared.js?v=1';

const DEFAULT_FUR = '#805b45';
const DEFAULT_NAIL = '#2c1e18';
const DEFAULT_WEB = '#634433';
const _rounded = new WeakMap();

const toHex = (r, g, b) => `#${[r, g, b].map((c) => Math.round(clamp(c, 0, 1) * 255).toString(16).padStart(2, '0')).join('')}`;

// The webbing colour from the fur: lifted toward warm light on a very dark fur, else a darker shade of it.
function capybaraWebColor(furHex) {
  const { r, g, b } = parseHexRgb(furHex);
  const lum = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  if (lum < 0.14) return toHex(r * 0.75 + 0.14, g * 0.72 + 0.105, b * 0.68 + 0.085);
  return toHex(0.78 * r, 0.72 * g, 0.67 * b);
}

// A unit rounded box (a superellipsoid), one per three.js namespace, kept as a shared cache.
function roundedUnitBox(THREE) {
  let g = _rounded.get(THREE);
  if (!g) {
    g = new THREE.SphereGeometry(1, 20, 14);
    const p = g.attributes.position;
    const bend = (v) => Math.sign(v) * Math.abs(v) ** 0.55;
    for (let i = 0; i < p.count; i += 1) p.setXYZ(i, bend(p.getX(i)), bend(p.getY(i)), bend(p.getZ(i)));
    g.computeVertexNormals();
    g.userData._pavoSharedCachedGeometry = true;
    g._pavoSharedCachedGeometry = true;
    _rounded.set(THREE, g);
  }
  return g;
}

function buildCapybaraEdgeDockPaw3D(THREE, options = {}, helpers = {}) {
  const { normalizeHex, primitives } = resolvePawHelperBundle(THREE, helpers);
  const furHex = resolveInitialFurHex(options, options.furMat, normalizeHex, DEFAULT_FUR);
  const accents = options.accents || {};
  const group = createPawRootGroup(THREE, options);
  const rig = new THREE.Group();
  group.add(rig);
  const add = bindPawPartAdder(THREE, rig);
  const ownFur = !options.furMat;
  const furMat = options.furMat || new THREE.MeshBasicMaterial({ color: furHex });
  const lineMat = options.lineMat || null;
  const nailMat = new THREE.MeshBasicMaterial({ color: normalizeHex(accents.nail, DEFAULT_NAIL) });
  const webMat = new THREE.MeshBasicMaterial({ color: accents.web ? normalizeHex(accents.web, DEFAULT_WEB) : capybaraWebColor(furHex) });
  const creaseMat = new THREE.MeshBasicMaterial({ color: accents.web ? normalizeHex(accents.web, DEFAULT_WEB) : capybaraWebColor(furHex) });
  const S = primitives.unitSphere;
  const C = primitives.unitCyl;
  const B = roundedUnitBox(THREE);
  const withLine = (geo, sx, sy, sz, x, y, z, rx = 0, ry = 0, rz = 0) => {
    if (lineMat) add(geo, lineMat, sx * 1.12, sy * 1.12, sz * 1.12, x, y, z, rx, ry, rz, 2);
    return add(geo, furMat, sx, sy, sz, x, y, z, rx, ry, rz);
  };
  const cuffMeshes = [withLine(C, 0.98, 0.9, 0.74, 0, -0.1, -0.004, 0.1)];
  const palm = withLine(B, 0.218 / 2, 0.134 / 2, 0.114 / 2, 0, 0.012, 0);
  const topPad = add(S, furMat, 0.12, 0.05, 0.06, 0, 0.062, 0.012);
  const bulges = [-1, 1].map((s) => withLine(S, 0.06, 0.07, 0.06, 0.136 * s, 0.004, 0));
  const padMeshes = [-1, 1].map((s) => add(S, webMat, 0.05, 0.032, 0.02, 0.06 * s, 0.11, 0.038, -0.2, 0, 0, 4));
  const toeMeshes = [];
  const nailMeshes = [];
  for (const x of [-0.116, 0, 0.116]) {
    toeMeshes.push(withLine(S, 0.052, 0.058, 0.05, x, 0.094, 0.02, -0.12));
    nailMeshes.push(add(S, nailMat, 0.024, 0.03, 0.016, x, 0.148, 0.03, -0.3, 0, 0, 5));
  }
  const creaseMeshes = [-1, 1].map((s) => add(S, creaseMat, 0.01, 0.034, 0.016, 0.058 * s, 0.072, 0.102, -0.18, 0, 0.08 * s, 5));
  const base = (m) => ({ x: m.position.x, y: m.position.y, z: m.position.z, rx: m.rotation.x, ry: m.rotation.y, rz: m.rotation.z });
  const tips = [...toeMeshes, ...nailMeshes].map((m) => ({ m, b: base(m) }));
  const dispose = createPawDisposer([nailMat, webMat, creaseMat], ownFur ? [furMat] : []);
  return {
    species: 'capybara', group, creaseMat, accentMats: [nailMat, webMat], ownPadMat: null, toeMeshes, padMeshes, creaseMeshes, cuffMeshes,
    motionParts: { rig, palm, topPad, bulges, nails: nailMeshes },
    syncColors(furColor, acc = {}) {
      const fur = normalizeHex(furColor, furHex);
      if (ownFur) furMat.color.set(fur);
      nailMat.color.set(normalizeHex(acc && acc.nail, DEFAULT_NAIL));
      const web = acc && acc.web ? normalizeHex(acc.web, DEFAULT_WEB) : capybaraWebColor(fur);
      webMat.color.set(web);
      creaseMat.color.set(web);
    },
    applyMotion(motion) {
      if (!motion || motion.reduceMotion) {
        rig.scale.set(1, 1, 1);
        rig.position.set(0, 0, 0);
        rig.rotation.set(0, 0, 0);
        for (const t of tips) restoreMeshBaseTransform(t.m, t.b);
        return;
      }
      const pulse = clamp(Number(motion.pulse) || 0, 0, 1.5);
      const hover = clamp(Number(motion.hover) || 0, 0, 1.5);
      const pat = clamp(Number(motion.patHappy) || 0, 0, 1.5);
      const right = motion.side === 'R';
      const s = Math.sin(1.15 * (Number(motion.clock) || 0) + (right ? 0.45 : 0));
      const m = Math.min(1.2, 0.45 * pulse + 0.35 * hover + 0.55 * pat);
      rig.scale.set(1 + 0.032 * m + 0.008 * s, 1 - 0.028 * m - 0.006 * s, 1 + 0.022 * m + 0.006 * s);
      rig.position.set(0, -0.007 * m - (s > 0 ? 0.003 * s : 0), 0);
      rig.rotation.set(-0.045 * m, 0, (right ? 1 : -1) * s * 0.012);
      for (let i = 0; i < tips.length; i += 1) {
        tips[i].m.position.y = tips[i].b.y - 0.004 * m;
        tips[i].m.rotation.x = tips[i].b.rx - 0.035 * m;
      }
    },
    dispose,
  };
}

export { buildCapybaraEdgeDockPaw3D, capybaraWebColor };
