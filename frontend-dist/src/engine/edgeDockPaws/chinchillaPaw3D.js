// The chinchilla's edge-grip paw: a velvet wrist, a palm dome, four fingers (the middle two larger) with claws
// and three creases; it sways softly and its fingers curl and press on grip pulses and pats.
import {
  resolvePawHelperBundle, resolveInitialFurHex, createPawRootGroup, bindPawPartAdder, createPawDisposer, clamp,
} from './shared.js?v=1';

const DEFAULT_FUR = '#8c6a52';
const DEFAULT_CLAW = '#634837';
const FINGER_X = Object.freeze([-0.102, -0.036, 0.036, 0.102]);
const _curl = new Float64Array(4);

function buildChinchillaEdgeDockPaw3D(THREE, options = {}, helpers = {}) {
  const { normalizeHex, resolveCrease, primitives } = resolvePawHelperBundle(THREE, helpers);
  const furHex = resolveInitialFurHex(options, options.furMat, normalizeHex, DEFAULT_FUR);
  const accents = options.accents || {};
  const group = createPawRootGroup(THREE, options);
  const rig = new THREE.Group();
  group.add(rig);
  const add = bindPawPartAdder(THREE, rig);
  const ownFur = !options.furMat;
  const furMat = options.furMat || new THREE.MeshBasicMaterial({ color: furHex });
  const clawMat = new THREE.MeshBasicMaterial({ color: normalizeHex(accents.claw, DEFAULT_CLAW) });
  const creaseGiven = !!accents.crease;
  const creaseMat = new THREE.MeshBasicMaterial({ color: creaseGiven ? normalizeHex(accents.crease) : resolveCrease(furHex) });
  const S = primitives.unitSphere;
  const wrist = new THREE.Mesh(new THREE.CylinderGeometry(0.13, 0.102, 0.21, 16), furMat);
  wrist.scale.z = 0.72;
  wrist.position.set(0, -0.12, 0);
  wrist.renderOrder = 3;
  rig.add(wrist);
  const palm = add(S, furMat, 0.168, 0.158, 0.104, 0, 0.01, 0);
  const fingers = [];
  const claws = [];
  for (let i = 0; i < 4; i += 1) {
    const mid = i === 1 || i === 2;
    const f = add(S, furMat, mid ? 0.05 : 0.044, mid ? 0.066 : 0.056, 0.05, FINGER_X[i], mid ? 0.128 : 0.112, 0.03, -0.12);
    const c = add(S, clawMat, 0.016, 0.026, 0.014, FINGER_X[i], (mid ? 0.128 : 0.112) + 0.06, 0.05, -0.3, 0, 0, 5);
    fingers.push({ m: f, base: { x: f.position.x, y: f.position.y, z: f.position.z, rx: f.rotation.x, sx: f.scale.x, sy: f.scale.y, sz: f.scale.z } });
    claws.push({ m: c, base: { y: c.position.y, z: c.position.z, rx: c.rotation.x } });
  }
  const creases = [0, 1, 2].map((i) => {
    const m = add(S, creaseMat, 0.008, 0.034, 0.012, (FINGER_X[i] + FINGER_X[i + 1]) / 2, 0.1, 0.085, -0.16, 0, 0, 5);
    return { m, base: { y: m.position.y, z: m.position.z, rx: m.rotation.x, sy: m.scale.y } };
  });
  const dispose = createPawDisposer([clawMat, creaseMat], ownFur ? [furMat] : []);
  wrist.geometry.userData.ownedByPaw = true;
  const restore = () => {
    rig.position.set(0, 0, 0);
    rig.rotation.set(0, 0, 0);
    rig.scale.set(1, 1, 1);
    wrist.rotation.x = 0;
    palm.scale.set(0.168, 0.158, 0.104);
    for (const f of fingers) {
      f.m.position.set(f.base.x, f.base.y, f.base.z);
      f.m.rotation.x = f.base.rx;
      f.m.scale.set(f.base.sx, f.base.sy, f.base.sz);
    }
    for (const c of claws) {
      c.m.position.y = c.base.y;
      c.m.position.z = c.base.z;
      c.m.rotation.x = c.base.rx;
    }
    for (const c of creases) {
      c.m.position.y = c.base.y;
      c.m.position.z = c.base.z;
      c.m.rotation.x = c.base.rx;
      c.m.scale.y = c.base.sy;
    }
  };
  return {
    species: 'chinchilla', group, creaseMat, accentMats: [clawMat], ownPadMat: null, toeMeshes: fingers.map((f) => f.m), padMeshes: [],
    creaseMeshes: creases.map((c) => c.m), cuffMeshes: [wrist], motionParts: { rig, wrist, palm },
    syncColors(furColor, acc = {}) {
      const fur = normalizeHex(furColor, furHex);
      if (ownFur) furMat.color.set(fur);
      clawMat.color.set(normalizeHex(acc && acc.claw, DEFAULT_CLAW));
      creaseMat.color.set(acc && acc.crease ? normalizeHex(acc.crease) : resolveCrease(fur));
    },
    applyMotion(motion) {
      if (!motion || motion.reduceMotion) {
        restore();
        return;
      }
      const pulse = clamp(Number(motion.pulse) || 0, 0, 2);
      const hover = clamp(Number(motion.hover) || 0, 0, 1.5);
      const pat = clamp(Number(motion.patHappy) || 0, 0, 1.5);
      const clock = Number(motion.clock) || 0;
      const y = motion.side === 'R' ? -1 : 1;
      const m = Math.sin(1.45 * clock + 0.85 * y) * (0.016 + 0.022 * hover + 0.026 * pat);
      const I = Math.sin(4.6 * clock + 1.1 * y) * pat * 0.034;
      const a = 0.055 * pulse + 0.024 * pat;
      rig.position.set(0.22 * m * y, -0.1 * a + 0.008 * hover, 0.06 * a);
      rig.rotation.set(-0.72 * a + 0.05 * hover + 0.45 * I, 0.35 * m * y, m * y);
      rig.scale.set(1 + 0.24 * a, 1 - 0.16 * a, 1 + 0.12 * a);
      wrist.rotation.x = 0.18 * a;
      palm.scale.set(0.168 * (1 + 0.28 * a), 0.158 * (1 - 0.14 * a), 0.104 * (1 + 0.22 * a));
      for (let n = 0; n < 4; n += 1) {
        const mid = n === 1 || n === 2;
        const M = a * (1.25 + (mid ? 0.18 : 0)) + Math.sin((2.2 + 2.8 * pat) * clock + 0.68 * n + 0.7 * y) * (0.012 + 0.032 * hover + 0.052 * pat);
        _curl[n] = M;
        const f = fingers[n];
        f.m.scale.set(f.base.sx * (1 + 0.12 * M), f.base.sy * (1 - 0.1 * M), f.base.sz * (1 + 0.08 * M));
        f.m.rotation.x = f.base.rx - 1.45 * M;
        f.m.position.y = f.base.y - 0.065 * M;
        f.m.position.z = f.base.z - 0.055 * M;
        const c = claws[n];
        c.m.position.y = c.base.y - 0.065 * M - 0.05 * Math.sin(1.45 * M);
        c.m.position.z = c.base.z - 0.055 * M + 0.04 * Math.sin(1.45 * M);
        c.m.rotation.x = c.base.rx - 1.45 * M;
      }
      for (let i = 0; i < 3; i += 1) {
        const M = (_curl[i] + _curl[i + 1]) / 2;
        const c = creases[i];
        c.m.position.y = c.base.y - 0.052 * M;
        c.m.position.z = c.base.z - 0.044 * M;
        c.m.rotation.x = c.base.rx - 1.05 * M;
        c.m.scale.y = c.base.sy * (1 - 0.12 * Math.min(1, Math.abs(M) * 4));
      }
    },
    dispose() {
      wrist.geometry.dispose();
      dispose();
    },
  };
}

export { buildChinchillaEdgeDockPaw3D };
