// The frog's edge-grip paw: a suction-cup palm, two webbing ovals and three slender fingers ending in round
// toe pads that widen and flatten as the paw grips.
import {
  resolvePawHelperBundle, resolveInitialFurHex, createPawRootGroup, bindPawPartAdder, createPawDisposer, clamp, parseHexRgb,
  parseHexLuminance,
} from './shared.js?v=1';

const FINGERS = Object.freeze([
  // x, length scale, tilt, pad radius
  [-0.075, 0.6, 0.36, 0.074], [0, 0.68, 0, 0.08], [0.075, 0.6, -0.36, 0.074],
]);

const hex2 = (v) => Math.round(clamp(v, 0, 1) * 255).toString(16).padStart(2, '0');

// Pads follow the fur: darker and greener, or lifted for very dark fur.
function frogPadColorFromFur(furHex) {
  const { r, g, b } = parseHexRgb(furHex);
  if (parseHexLuminance(furHex) < 0.14) return `#${hex2(r * 0.8 + 0.14)}${hex2(g * 0.85 + 0.16)}${hex2(b * 0.75 + 0.12)}`;
  return `#${hex2(r * 0.8)}${hex2(g * 0.89)}${hex2(b * 0.72)}`;
}

function buildFrogEdgeDockPaw3D(THREE, options = {}, helpers = {}) {
  const { normalizeHex, resolveCrease, primitives } = resolvePawHelperBundle(THREE, helpers);
  const furHex = resolveInitialFurHex(options, options.furMat, normalizeHex, '#a3d66d');
  const accents = options.accents || {};
  const group = createPawRootGroup(THREE, options);
  const rig = new THREE.Group();
  group.add(rig);
  const add = bindPawPartAdder(THREE, rig);
  const furMat = options.furMat || new THREE.MeshBasicMaterial({ color: furHex });
  const lineMat = options.lineMat || new THREE.MeshBasicMaterial({ color: '#6f9e49', side: THREE.BackSide });
  const creaseMat = new THREE.MeshBasicMaterial({ color: resolveCrease(furHex) });
  const webMat = new THREE.MeshBasicMaterial({ color: normalizeHex(accents.web, '#dff1c2'), transparent: true, opacity: 0.9 });
  const explicitPad = accents.pad ? normalizeHex(accents.pad, null) : null;
  const ownPadMat = new THREE.MeshBasicMaterial({ color: explicitPad || frogPadColorFromFur(furHex) });
  const shineMat = new THREE.MeshBasicMaterial({ color: normalizeHex(accents.highlight, '#ffffff') });
  const S = primitives.unitSphere;
  const C = primitives.unitCyl;
  const L = primitives.slenderCyl;
  const cuffMeshes = [
    add(C, lineMat, 0.82 * 1.1, 0.96 * 1.04, 0.66 * 1.1, 0, -0.1, 0, 0.1, 0, 0, 2),
    add(C, furMat, 0.82, 0.96, 0.66, 0, -0.1, 0, 0.1),
  ];
  add(S, lineMat, 0.164 * 1.1, 0.132 * 1.1, 0.098 * 1.12, 0, 0.01, 0, 0, 0, 0, 2);
  const palm = add(S, furMat, 0.164, 0.132, 0.098, 0, 0.01, 0);
  const webs = [-1, 1].map((s) => add(S, webMat, 0.06, 0.07, 0.02, 0.04 * s, 0.1, 0.05, -0.2, 0, 0.2 * s, 4));
  const toeMeshes = [];
  const padMeshes = [];
  const creaseMeshes = [];
  for (const [x, len, tilt, pad] of FINGERS) {
    const pivot = new THREE.Group();
    pivot.position.set(x, 0.08, 0.02);
    pivot.rotation.set(-0.18, 0, tilt);
    rig.add(pivot);
    const finger = bindPawPartAdder(THREE, pivot);
    toeMeshes.push(finger(L, furMat, 1, len, 1, 0, 0.06 * len / 0.6, 0));
    const tip = 0.12 * len / 0.6 + 0.02;
    finger(S, lineMat, pad * 1.14, pad * 0.9, pad * 1.04, 0, tip, 0, 0, 0, 0, 2);
    const padMesh = finger(S, ownPadMat, pad, pad * 0.78, pad * 0.92, 0, tip, 0);
    padMeshes.push(padMesh);
    creaseMeshes.push(finger(S, shineMat, pad * 0.28, pad * 0.2, pad * 0.2, -pad * 0.3, tip + pad * 0.3, pad * 0.7, 0, 0, 0, 5));
  }
  const padBase = padMeshes.map((m) => m.scale.clone());
  const dispose = createPawDisposer([creaseMat, webMat, ownPadMat, shineMat], options.furMat ? [] : [furMat, options.lineMat ? null : lineMat]);
  return {
    species: 'frog', group, creaseMat, accentMats: [webMat, shineMat], ownPadMat, toeMeshes, padMeshes, creaseMeshes, cuffMeshes,
    motionParts: { rig, palm, webs },
    syncColors(furColor, accent) {
      const fur = normalizeHex(furColor, furHex);
      creaseMat.color.set(resolveCrease(fur));
      const a = accent || {};
      if (a.web) webMat.color.set(normalizeHex(a.web, '#dff1c2'));
      if (a.highlight) shineMat.color.set(normalizeHex(a.highlight, '#ffffff'));
      ownPadMat.color.set(a.pad ? normalizeHex(a.pad, frogPadColorFromFur(fur)) : explicitPad || frogPadColorFromFur(fur));
    },
    applyMotion(motion) {
      const c = !motion || motion.reduceMotion ? 0
        : Math.min(1, 0.55 * clamp(Number(motion.pulse) || 0, 0, 2) + 0.35 * clamp(Number(motion.hover) || 0, 0, 1) + 0.45 * clamp(Number(motion.patHappy) || 0, 0, 1));
      rig.scale.set(1 + 0.045 * c, 1 + 0.02 * c, 1 - 0.05 * c);
      rig.position.set(0, 0.008 * c, -0.006 * c);
      for (let i = 0; i < padMeshes.length; i += 1) {
        const b = padBase[i];
        padMeshes[i].scale.set(b.x * (1 + 0.12 * c), b.y * (1 - 0.14 * c), b.z * (1 + 0.12 * c));
      }
    },
    dispose,
  };
}

export { buildFrogEdgeDockPaw3D, frogPadColorFromFur };
