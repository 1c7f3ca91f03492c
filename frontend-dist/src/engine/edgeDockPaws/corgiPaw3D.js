// The corgi's edge-grip paw: a white sock over a scalloped fur cuff, four toes that wiggle in turn and three
// creases between them; it trots on grip pulses and bounces on pats.
import {
  resolvePawHelperBundle, resolveInitialFurHex, createPawRootGroup, bindPawPartAdder, createPawDisposer, clamp,
} from './shared.js?v=1';

const DEFAULT_SOCK = '#fffdf8';
const DEFAULT_CUFF = '#f0b35e';
const TOE_X = Object.freeze([-0.126, -0.045, 0.045, 0.126]);
const TOE_PHASE = Object.freeze([0, 0.65, 1.3, 1.95]);
const _lifts = new Float64Array(4);

function buildCorgiEdgeDockPaw3D(THREE, options = {}, helpers = {}) {
  const { normalizeHex, resolveCrease, primitives } = resolvePawHelperBundle(THREE, helpers);
  const sockHex = resolveInitialFurHex(options, options.furMat, normalizeHex, DEFAULT_SOCK);
  const accents = options.accents || {};
  const group = createPawRootGroup(THREE, options);
  const rig = new THREE.Group();
  group.add(rig);
  const add = bindPawPartAdder(THREE, rig);
  const ownSock = !options.furMat;
  const sockMat = options.furMat || new THREE.MeshBasicMaterial({ color: sockHex });
  const cuffMat = new THREE.MeshBasicMaterial({ color: normalizeHex(accents.cuff, DEFAULT_CUFF) });
  const creaseMat = new THREE.MeshBasicMaterial({ color: resolveCrease(sockHex) });
  const lineMat = options.lineMat || null;
  const S = primitives.unitSphere;
  const C = primitives.unitCyl;
  const cuffGroup = new THREE.Group();
  cuffGroup.position.set(0, -0.1, -0.004);
  rig.add(cuffGroup);
  const addCuff = bindPawPartAdder(THREE, cuffGroup);
  const cuffMeshes = [addCuff(C, cuffMat, 1.02, 0.62, 0.8, 0, 0, 0, 0.1)];
  for (let i = 0; i < 5; i += 1) {
    const x = (i - 2) * 0.058;
    cuffMeshes.push(addCuff(S, cuffMat, 0.036, 0.03, 0.03, x, 0.07, 0.09 - 0.012 * Math.abs(i - 2)));
  }
  if (lineMat) add(S, lineMat, 0.222, 0.142, 0.134, 0, 0.012, 0, 0, 0, 0, 2);
  const dome = add(S, sockMat, 0.204, 0.126, 0.118, 0, 0.012, 0);
  const toeMeshes = TOE_X.map((x) => add(S, sockMat, 0.052, 0.058, 0.054, x, 0.098, 0.026, -0.14));
  const creaseMeshes = [0, 1, 2].map((i) => add(S, creaseMat, 0.009, 0.032, 0.014, (TOE_X[i] + TOE_X[i + 1]) / 2, 0.1, 0.078, -0.18, 0, 0, 5));
  const toeBase = toeMeshes.map((m) => ({ y: m.position.y, rx: m.rotation.x, sy: m.scale.y }));
  const creaseBase = creaseMeshes.map((m) => ({ y: m.position.y, rx: m.rotation.x }));
  const dispose = createPawDisposer([cuffMat, creaseMat], ownSock ? [sockMat] : []);
  const restore = () => {
    rig.scale.set(1, 1, 1);
    rig.position.set(0, 0, 0);
    rig.rotation.set(0, 0, 0);
    cuffGroup.scale.set(1, 1, 1);
    toeMeshes.forEach((m, i) => {
      m.position.y = toeBase[i].y;
      m.rotation.x = toeBase[i].rx;
      m.scale.y = toeBase[i].sy;
    });
    creaseMeshes.forEach((m, i) => {
      m.position.y = creaseBase[i].y;
      m.rotation.x = creaseBase[i].rx;
    });
  };
  return {
    species: 'corgi', group, creaseMat, accentMats: [cuffMat], ownPadMat: null, toeMeshes, padMeshes: [], creaseMeshes, cuffMeshes,
    motionParts: { rig, dome, cuff: cuffGroup },
    syncColors(sockColor, acc = {}) {
      const sock = normalizeHex(sockColor, sockHex);
      if (ownSock) sockMat.color.set(sock);
      cuffMat.color.set(normalizeHex(acc && acc.cuff, DEFAULT_CUFF));
      creaseMat.color.set(resolveCrease(sock));
    },
    applyMotion(motion) {
      if (!motion || motion.reduceMotion) {
        restore();
        return;
      }
      const pulse = clamp(Number(motion.pulse) || 0, 0, 1.5);
      const hover = clamp(Number(motion.hover) || 0, 0, 1.5);
      const pat = clamp(Number(motion.patHappy) || 0, 0, 1.5);
      const clock = Number(motion.clock) || 0;
      const ph = motion.side === 'R' ? Math.PI : 0;
      const g = clamp(0.45 * pulse + 0.65 * hover + 0.95 * pat, 0, 1.4);
      const T = Math.sin(5.8 * clock + ph);
      const C = Math.max(0, T);
      const k = Math.sin(10.6 * clock + ph) * pat;
      const t = clamp(0.055 * pulse + 0.032 * hover + 0.05 * pat + 0.028 * C * g, 0, 0.14);
      rig.scale.set(1 + 0.52 * t, 1 - 0.4 * t + 0.024 * k, 1 + 0.34 * t);
      rig.position.set(0, 0.011 * C * g + 0.008 * k, 0);
      rig.rotation.set(-0.22 * t - 0.055 * C * g, 0, Math.sin(3.4 * clock + ph) * (0.032 * hover + 0.052 * pat));
      cuffGroup.scale.setScalar(1 + (0.028 * pulse + 0.042 * pat) * (0.5 + 0.5 * Math.sin(4.2 * clock + ph)));
      for (let i = 0; i < toeMeshes.length; i += 1) {
        const m = toeMeshes[i];
        const lift = Math.max(0, Math.sin(6.4 * clock + ph + TOE_PHASE[i])) * (0.003 + 0.0085 * g);
        _lifts[i] = lift;
        m.position.y = toeBase[i].y + lift;
        m.rotation.x = toeBase[i].rx - 4 * lift;
        m.scale.y = toeBase[i].sy * (1 + 3 * lift);
      }
      for (let i = 0; i < creaseMeshes.length; i += 1) {
        const lift = (_lifts[i] + _lifts[i + 1]) / 2;
        creaseMeshes[i].position.y = creaseBase[i].y + lift;
        creaseMeshes[i].rotation.x = creaseBase[i].rx - 3 * lift;
      }
    },
    dispose,
  };
}

export { buildCorgiEdgeDockPaw3D };
