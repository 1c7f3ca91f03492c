// The cat's edge-grip paw: a wrist, a paw dome, three toe beans and two crease marks, kneading on grip pulses.
import {
  resolvePawHelperBundle, resolveInitialFurHex, createPawRootGroup, bindPawPartAdder, createPawDisposer, clamp,
} from './shared.js?v=1';

function buildCatEdgeDockPaw3D(THREE, options = {}, helpers = {}) {
  const { normalizeHex, resolveCrease, primitives } = resolvePawHelperBundle(THREE, helpers);
  const furHex = resolveInitialFurHex(options, options.furMat, normalizeHex);
  const group = createPawRootGroup(THREE, options);
  const rig = new THREE.Group();
  group.add(rig);
  const add = bindPawPartAdder(THREE, rig);
  const furMat = options.furMat || new THREE.MeshBasicMaterial({ color: furHex });
  const lineMat = options.lineMat || new THREE.MeshBasicMaterial({ color: '#1e1d1b', side: THREE.BackSide });
  const creaseMat = new THREE.MeshBasicMaterial({ color: normalizeHex(options.creaseColor, resolveCrease(furHex)) });
  const ownPadMat = null;
  const S = primitives.unitSphere;
  const C = primitives.unitCyl;
  const cuffMeshes = [
    add(C, lineMat, 1.11, 1.04, 0.82, 0, -0.095, -0.004, 0.12, 0, 0, 2),
    add(C, furMat, 1, 1, 0.74, 0, -0.095, -0.004, 0.12),
  ];
  add(S, lineMat, 0.208, 0.162, 0.126, 0, 0.012, 0, 0, 0, 0, 2);
  const dome = add(S, furMat, 0.192, 0.148, 0.116, 0, 0.012, 0);
  const toeMeshes = [];
  for (const [sx, sy, sz, x, y, z, rz] of [[0.072, 0.078, 0.074, -0.088, 0.084, 0.022, 0.16], [0.072, 0.078, 0.074, 0.088, 0.084, 0.022, -0.16], [0.078, 0.088, 0.08, 0, 0.104, 0.032, 0]]) {
    add(S, lineMat, sx * 1.13, sy * 1.13, sz * 1.13, x, y, z, -0.14, 0, rz, 2);
    toeMeshes.push(add(S, furMat, sx, sy, sz, x, y, z, -0.14, 0, rz));
  }
  const creaseMeshes = [-1, 1].map((s) => add(S, creaseMat, 0.011, 0.038, 0.018, 0.047 * s, 0.11, 0.094, -0.18, 0, 0.1 * s, 5));
  const dispose = createPawDisposer([creaseMat], options.furMat ? [] : [furMat, options.lineMat ? null : lineMat]);
  return {
    species: 'cat', group, creaseMat, accentMats: [], ownPadMat, toeMeshes, padMeshes: [], creaseMeshes, cuffMeshes,
    motionParts: { rig, dome },
    syncColors(furColor) {
      creaseMat.color.set(resolveCrease(normalizeHex(furColor, furHex)));
    },
    applyMotion(motion) {
      if (!motion || motion.reduceMotion) {
        rig.scale.set(1, 1, 1);
        rig.position.set(0, 0, 0);
        return;
      }
      const t = 0.045 * clamp(Number(motion.pulse) || 0, 0, 2);
      rig.scale.set(1 + 0.85 * t, 1 - 0.55 * t, 1 + 0.65 * t);
      rig.position.set(0, 0.14 * t, 0.1 * t);
    },
    dispose,
  };
}

export { buildCatEdgeDockPaw3D };
