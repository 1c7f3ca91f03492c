// The hamster's edge-grip paw: a wrist, a round palm and four little fingers of two beads each that wiggle
// as the paw grips, with three crease marks.
import {
  resolvePawHelperBundle, resolveInitialFurHex, createPawRootGroup, bindPawPartAdder, createPawDisposer, clamp,
} from './shared.js?v=1';

// Finger pivots: x, y, z, pitch, outward roll.
const FINGERS = Object.freeze([
  [-0.104, 0.056, 0.02, -0.14, 0.22], [-0.036, 0.072, 0.028, -0.15, 0.07], [0.036, 0.072, 0.028, -0.15, -0.07], [0.104, 0.056, 0.02, -0.14, -0.22],
]);

function buildHamsterEdgeDockPaw3D(THREE, options = {}, helpers = {}) {
  const { normalizeHex, resolveCrease, primitives } = resolvePawHelperBundle(THREE, helpers);
  const furHex = resolveInitialFurHex(options, options.furMat, normalizeHex, '#946b56');
  const accents = options.accents || {};
  const group = createPawRootGroup(THREE, options);
  const rig = new THREE.Group();
  group.add(rig);
  const add = bindPawPartAdder(THREE, rig);
  const furMat = options.furMat || new THREE.MeshBasicMaterial({ color: furHex });
  const tipMat = new THREE.MeshBasicMaterial({ color: normalizeHex(accents.tip, '#e99ba3') });
  const creaseMat = new THREE.MeshBasicMaterial({ color: resolveCrease(furHex) });
  const S = primitives.unitSphere;
  const C = primitives.unitCyl;
  const cuffMeshes = [add(C, furMat, 0.84, 0.94, 0.68, 0, -0.1, 0, 0.1)];
  if (options.lineMat) add(S, options.lineMat, 0.184, 0.146, 0.118, 0, 0.01, 0, 0, 0, 0, 2);
  const palm = add(S, furMat, 0.168, 0.132, 0.108, 0, 0.01, 0);
  const fingers = [];
  const toeMeshes = [];
  const padMeshes = [];
  for (const [x, y, z, pitch, roll] of FINGERS) {
    const pivot = new THREE.Group();
    pivot.position.set(x, y, z);
    pivot.rotation.set(pitch, 0, roll);
    rig.add(pivot);
    const bead = bindPawPartAdder(THREE, pivot);
    toeMeshes.push(bead(S, furMat, 0.034, 0.042, 0.034, 0, 0.03, 0));
    padMeshes.push(bead(S, tipMat, 0.03, 0.032, 0.03, 0, 0.068, 0.006));
    fingers.push({ pivot, pitch, roll, y });
  }
  const creaseMeshes = [-1, 0, 1].map((s) => add(S, creaseMat, 0.008, 0.03, 0.012, 0.05 * s, 0.1, 0.094, -0.18, 0, 0.1 * s, 5));
  const dispose = createPawDisposer([tipMat, creaseMat], options.furMat ? [] : [furMat]);
  return {
    species: 'hamster', group, creaseMat, accentMats: [tipMat], ownPadMat: tipMat, toeMeshes, padMeshes, creaseMeshes, cuffMeshes,
    motionParts: { rig, palm, fingers },
    syncColors(furColor, accent) {
      creaseMat.color.set(resolveCrease(normalizeHex(furColor, furHex)));
      if (accent && accent.tip) tipMat.color.set(normalizeHex(accent.tip, '#e99ba3'));
    },
    applyMotion(motion) {
      const still = !motion || motion.reduceMotion;
      const pulse = still ? 0 : clamp(Number(motion.pulse) || 0, -1.5, 2);
      const hover = still ? 0 : clamp(Number(motion.hover) || 0, 0, 1);
      const pat = still ? 0 : clamp(Number(motion.patHappy) || 0, 0, 1);
      const clock = still ? 0 : Number(motion.clock) || 0;
      const mirror = motion && motion.side === 'R' ? -1 : 1;
      palm.scale.set(0.168, 0.132, 0.108).multiplyScalar(1 + 0.028 * pulse + 0.038 * pat);
      const lift = 0.004 * clamp(0.85 * hover + 1.15 * pat, 0, 1);
      for (let k = 0; k < fingers.length; k += 1) {
        const f = fingers[k];
        const a = clock * (15 + 5 * pat) + 1.05 * k * mirror;
        f.pivot.rotation.x = f.pitch + Math.sin(a) * (0.088 * hover + 0.135 * pat) - 0.042 * pulse;
        f.pivot.rotation.z = f.roll + Math.cos(0.85 * a + 0.6 * k) * (0.036 * hover + 0.056 * pat);
        f.pivot.position.y = f.y + lift;
        f.pivot.scale.y = 1 + 0.038 * Math.sin(a) * clamp(0.85 * hover + 1.15 * pat, 0, 1) + 0.02 * pulse;
      }
    },
    dispose,
  };
}

export { buildHamsterEdgeDockPaw3D };
