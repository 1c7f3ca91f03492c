// The sheep's edge-grip hoof: a fluffy cuff (wrist puff and six wool beads) over a cloven hoof that taps the edge.
import {
  resolvePawHelperBundle, resolveInitialFurHex, createPawRootGroup, bindPawPartAdder, createPawDisposer, clamp,
  normalizeColorHex,
} from './shared.js?v=1';

const BEADS = Object.freeze([-0.148, -0.094, -0.032, 0.032, 0.094, 0.148]);

function buildSheepEdgeDockPaw3D(THREE, options = {}, helpers = {}) {
  const { normalizeHex, primitives } = resolvePawHelperBundle(THREE, helpers);
  const hoofHex = resolveInitialFurHex(options, options.furMat, normalizeHex, '#f2d9be');
  const accents = options.accents || {};
  const group = createPawRootGroup(THREE, options);
  const rig = new THREE.Group();
  group.add(rig);
  const add = bindPawPartAdder(THREE, rig);
  const S = primitives.unitSphere;
  const hoofMat = options.furMat || new THREE.MeshBasicMaterial({ color: hoofHex });
  const lineMat = options.lineMat || new THREE.MeshBasicMaterial({ color: '#473d36', side: THREE.BackSide });
  const cuffMat = new THREE.MeshBasicMaterial({ color: normalizeColorHex(accents.cuff, '#fff8ee') });
  const cleftMat = new THREE.MeshBasicMaterial({ color: normalizeColorHex(accents.cleft, '#d7b897') });
  const cuff = new THREE.Group();
  rig.add(cuff);
  const addCuff = bindPawPartAdder(THREE, cuff);
  const wrist = addCuff(S, cuffMat, 0.17, 0.1, 0.13, 0, -0.07, -0.01);
  addCuff(S, lineMat, 0.182, 0.112, 0.142, 0, -0.07, -0.01, 0, 0, 0, 2);
  const beads = BEADS.map((x, i) => {
    const bead = addCuff(S, cuffMat, 0.058, 0.058, 0.058, x, -0.02 + 0.03 * Math.cos((x / 0.148) * 1.2), 0.05);
    bead.userData.phase = i * 1.05;
    bead.userData.baseY = bead.position.y;
    return bead;
  });
  const hoof = new THREE.Group();
  rig.add(hoof);
  const addHoof = bindPawPartAdder(THREE, hoof);
  const toeMeshes = [-1, 1].map((s) => {
    addHoof(S, lineMat, 0.076 * 1.12, 0.124 * 1.08, 0.09 * 1.12, 0.068 * s, 0.06, 0.01, -0.12, 0, 0, 2);
    return addHoof(S, hoofMat, 0.076, 0.124, 0.09, 0.068 * s, 0.06, 0.01, -0.12);
  });
  const toeBase = toeMeshes.map((m) => m.position.x);
  const cleft = addHoof(S, cleftMat, 0.008, 0.11, 0.05, 0, 0.07, 0.07, -0.12, 0, 0, 5);
  const dispose = createPawDisposer([cuffMat, cleftMat], options.furMat ? [] : [hoofMat, options.lineMat ? null : lineMat]);
  return {
    species: 'sheep', group, creaseMat: cleftMat, accentMats: [cuffMat, cleftMat], ownPadMat: null, toeMeshes, padMeshes: [],
    creaseMeshes: [cleft], cuffMeshes: [wrist, ...beads], motionParts: { rig, cuff, hoof, beads },
    syncColors(furColor, accent) {
      if (furColor && !options.furMat) hoofMat.color.set(normalizeHex(furColor, hoofHex));
      const a = accent || {};
      if (a.cuff) cuffMat.color.set(normalizeColorHex(a.cuff, '#fff8ee'));
      if (a.cleft) cleftMat.color.set(normalizeColorHex(a.cleft, '#d7b897'));
    },
    applyMotion(motion) {
      if (!motion || motion.reduceMotion) {
        hoof.position.set(0, 0, 0);
        hoof.rotation.set(0, 0, 0);
        cuff.scale.set(1, 1, 1);
        toeMeshes.forEach((m, i) => { m.position.x = toeBase[i]; });
        beads.forEach((b) => { b.position.y = b.userData.baseY; b.scale.setScalar(0.058); });
        return;
      }
      const pulse = clamp(Number(motion.pulse) || 0, -1, 2);
      const hover = clamp(Number(motion.hover) || 0, 0, 1.5);
      const pat = clamp(Number(motion.patHappy) || 0, 0, 1.5);
      const clock = Number(motion.clock) || 0;
      const side = motion.side === 'R' ? 1 : -1;
      const energy = Math.min(1.6, 0.95 * Math.abs(pulse) + 0.42 * hover + 0.85 * pat);
      const s = clock * 4.4 + 0.55 * side;
      const tap = Math.sin(s) + 0.55 * Math.sin(2 * s);
      hoof.position.y = 0.012 * energy * Math.max(0, tap);
      hoof.rotation.x = -0.16 * energy * tap;
      const splay = Math.sin(1.5 * s) * (0.012 + 0.038 * energy);
      toeMeshes.forEach((m, i) => { m.position.x = toeBase[i] + (i === 0 ? -1 : 1) * Math.max(0, splay); });
      const breath = 1 + 0.035 * Math.sin(2.15 * clock);
      cuff.scale.set(breath, 1 + 0.5 * (breath - 1), breath);
      beads.forEach((b) => {
        const k = Math.sin(2.15 * clock + b.userData.phase);
        b.position.y = b.userData.baseY + 0.006 * k;
        b.scale.setScalar(0.058 * (1 + 0.08 * k * (0.5 + 0.5 * energy)));
      });
    },
    dispose,
  };
}

export { buildSheepEdgeDockPaw3D };
