// The cat's four bow ties: one seat under the chin with a chest push, layered bow wings and a knot, and each
// style's extras (paw badge with ribbon tails, shirt-collar points, lace and pearls, a tartan with a bell).
import { flatMat, rimMat, createProceduralClothMaterial, createSoftClothChainState, stepSoftClothChainPhysics, createBellPendulumState, stepBellPendulumPhysics } from '../../shop3DCommon.js?v=1';
import { sampleSpeciesTorsoContour, fin, clamp } from '../torsoContour.js?v=1';
import { bindRigidAntiShear, bindNeckPendantPhysics } from '../dangleKit.js?v=1';
import { applyRigidOrthonormalCompensation, extractParentOrthonormalFrame, createParentFrame, stepDt } from '../rigidFrame.js?v=1';
import { extruded } from '../shapeKit.js?v=1';
import { makeCanvas } from '../clothTextures.js?v=1';
import { mixHexColors, pickHex } from '../../colorUtils.js?v=5';

const PI = Math.PI;
const CAT_BOWTIE_ENTRIES = Object.freeze([
  Object.freeze({ id: 'cat_bowtie_velvet_paw', styleKey: 'velvet_paw' }),
  Object.freeze({ id: 'cat_bowtie_gentleman', styleKey: 'gentleman' }),
  Object.freeze({ id: 'cat_bowtie_lace_pearl', styleKey: 'lace_pearl' }),
  Object.freeze({ id: 'cat_bowtie_plaid_bell', styleKey: 'plaid_bell' }),
]);
const STYLE_KEYS = new Set(CAT_BOWTIE_ENTRIES.map((e) => e.styleKey));

// The bow tie tartan painted on a 256-pixel canvas from its base colour.
function paintBowtieTartan(canvas, baseHex) {
  const g = canvas.getContext('2d');
  if (!g) return;
  const S = 256;
  const base = pickHex(baseHex, '#b8323e');
  g.globalAlpha = 1;
  g.fillStyle = base;
  g.fillRect(0, 0, S, S);
  const bands = (color, alpha, width, starts) => {
    g.globalAlpha = alpha;
    g.fillStyle = color;
    for (const s of starts) {
      g.fillRect(0, s, S, width);
      g.fillRect(s, 0, width, S);
    }
  };
  g.strokeStyle = '#ffffff';
  g.globalAlpha = 0.09;
  g.lineWidth = 1;
  for (let k = -S; k < S; k += 8) {
    g.beginPath();
    g.moveTo(k, 0);
    g.lineTo(k + S, S);
    g.stroke();
  }
  bands(mixHexColors(base, '#140d12', 0.34), 0.5, 24, [26, 154]);
  bands(mixHexColors(base, '#131c30', 0.74), 0.72, 38, [74, 202]);
  bands(mixHexColors(base, '#0c1120', 0.84), 0.85, 3, [92, 220]);
  bands('#f5d16e', 0.9, 1, [60, 188]);
  bands('#fff8e6', 0.8, 1, [120, 248]);
  g.globalAlpha = 1;
}

function tartanMaterial(T, hex) {
  const canvas = makeCanvas(256);
  let map = null;
  if (canvas) {
    paintBowtieTartan(canvas, hex);
    map = new T.CanvasTexture(canvas);
    map.wrapS = T.RepeatWrapping;
    map.wrapT = T.RepeatWrapping;
  }
  const mat = new T.MeshBasicMaterial({ map, color: map ? '#ffffff' : hex });
  mat.userData.tintRole = 'primary';
  mat.userData.origHex = hex;
  mat.userData.repaint = (next) => {
    if (canvas) { paintBowtieTartan(canvas, next); map.needsUpdate = true; } else mat.color.set(next);
  };
  return mat;
}

// One bow wing: length along x from the knot, inner and outer half heights, squared-off corners.
function wingShape(T, len, inner, outer, square = 0.85) {
  const s = new T.Shape();
  const r = (1 - square) * outer * 1.6;
  s.moveTo(0, -inner);
  s.quadraticCurveTo(len * 0.5, -outer * 0.92, len - r, -outer);
  s.quadraticCurveTo(len, -outer, len, -outer + r);
  s.lineTo(len, outer - r);
  s.quadraticCurveTo(len, outer, len - r, outer);
  s.quadraticCurveTo(len * 0.5, outer * 0.92, 0, inner);
  s.closePath();
  return s;
}

function addWings(h, seat, mats) {
  const T = h.THREE;
  for (const side of [-1, 1]) {
    const holder = new T.Group();
    holder.scale.x = side;
    holder.position.x = side * 0.03;
    const back = extruded(T, holder, wingShape(T, 0.252, 0.032, 0.082), 0.038, mats.back, mats.rim, { pad: 1.07, order: 6 });
    back.mesh.position.z = -0.012;
    back.outline.position.z = -0.012;
    back.mesh.rotation.y = 0.12;
    back.outline.rotation.y = 0.12;
    const front = extruded(T, holder, wingShape(T, 0.21, 0.028, 0.07), 0.04, mats.front, mats.rim, { pad: 1.08, order: 7 });
    front.mesh.position.z = 0.012;
    front.outline.position.z = 0.012;
    for (let k = 0; k < 2; k += 1) {
      const groove = new T.Mesh(new T.PlaneGeometry(0.12, 0.006), mats.groove);
      groove.position.set(0.09 + 0.02 * k, (k ? -1 : 1) * 0.022, 0.034);
      groove.rotation.z = (k ? 1 : -1) * 0.2;
      groove.renderOrder = 8;
      holder.add(groove);
    }
    seat.add(holder);
  }
  const knot = h.outlinedBall(seat, mats.front, mats.rim, 0.054, 0.052, 0.054, 0, 0, 0.02, 0.014, 9);
  knot.core.scale.x = 0.054 * (1 + 0.06);
  const hi = h.ball(mats.light, 0.018, 0.012, 0.008, 10);
  hi.position.set(-0.018, 0.02, 0.07);
  seat.add(hi);
  return knot;
}

function goldBadge(h, parent, rimHex = '#4f2e0d', paw = false) {
  const T = h.THREE;
  const g = new T.Group();
  g.position.set(0, 0, 0.075);
  const disc = new T.Mesh(new T.CylinderGeometry(0.038, 0.038, 0.012, 24), flatMat('#f6c445'));
  disc.rotation.x = PI / 2;
  disc.renderOrder = 10;
  const ring = new T.Mesh(new T.TorusGeometry(0.038, 0.006, 6, 24), flatMat('#d49a22'));
  ring.renderOrder = 11;
  const back = new T.Mesh(new T.CylinderGeometry(0.046, 0.046, 0.01, 24), rimMat(rimHex));
  back.rotation.x = PI / 2;
  back.position.z = -0.004;
  back.renderOrder = 9;
  const shine = h.ball(flatMat('#fff8dc'), 0.01, 0.006, 0.003, 12);
  shine.position.set(-0.016, 0.018, 0.008);
  g.add(back, disc, ring, shine);
  if (paw) {
    const pad = flatMat('#693b14');
    const main = h.ball(pad, 0.012, 0.01, 0.003, 12);
    main.position.set(0, -0.006, 0.007);
    g.add(main);
    for (const [x, y] of [[-0.014, 0.01], [-0.005, 0.016], [0.005, 0.016], [0.014, 0.01]]) {
      const toe = h.ball(pad, 0.005, 0.006, 0.003, 12);
      toe.position.set(x, y, 0.007);
      g.add(toe);
    }
  }
  parent.add(g);
  return g;
}

function buildCatBowtieSeriesItem(h, animators = null, styleKey = 'velvet_paw') {
  const T = h.THREE;
  const key = STYLE_KEYS.has(styleKey) ? styleKey : 'velvet_paw';
  const group = new T.Group();
  group.name = `catBowtie_${key}`;
  group.userData.bowtieStyleKey = key;
  const sec = sampleSpeciesTorsoContour('cat', 1.672, {});
  const seat = new T.Group();
  seat.name = 'bowtieSeat';
  seat.position.set(0, 1.672, sec.frontZ + 0.098);
  seat.rotation.x = -0.1;
  group.add(seat);
  let mats;
  if (key === 'gentleman') {
    mats = { front: createProceduralClothMaterial('silk', '#232328', { tintRole: 'primary', repeatX: 1, repeatY: 1 }), back: flatMat('#141418', { tintRole: 'shade' }), light: flatMat('#34343e', { tintRole: 'light' }), rim: rimMat('#52504c'), groove: flatMat('#0c0c10') };
  } else if (key === 'lace_pearl') {
    mats = { front: createProceduralClothMaterial('silk', '#eb8ea6', { tintRole: 'primary', repeatX: 1, repeatY: 1 }), back: flatMat('#c96882', { tintRole: 'shade' }), light: flatMat('#ffc8d8', { tintRole: 'light' }), rim: rimMat('#6e2b3e', true), groove: flatMat('#b4506a') };
  } else if (key === 'plaid_bell') {
    const t = tartanMaterial(T, '#b8323e');
    mats = { front: t, back: flatMat('#751c25', { tintRole: 'shade' }), light: flatMat('#d45269', { tintRole: 'light' }), rim: rimMat('#441016', true), groove: flatMat('#441016') };
  } else {
    mats = { front: createProceduralClothMaterial('velvet', '#9e2438', { tintRole: 'primary', repeatX: 1, repeatY: 1 }), back: flatMat('#6e1526', { tintRole: 'shade' }), light: flatMat('#d45269', { tintRole: 'light' }), rim: rimMat('#3e0b16', true), groove: flatMat('#5a0f1e') };
  }
  addWings(h, seat, mats);
  if (key === 'velvet_paw') {
    goldBadge(h, seat, '#4f2e0d', true);
    const tails = new T.Group();
    tails.name = 'bowtieTails';
    tails.position.set(0, -0.05, 0.03);
    const notch = (len, w0, w1) => {
      const s = new T.Shape();
      s.moveTo(-w0 / 2, 0);
      s.lineTo(w0 / 2, 0);
      s.lineTo(w1 / 2, -len);
      s.lineTo(0, -len + 0.03);
      s.lineTo(-w1 / 2, -len);
      s.closePath();
      return s;
    };
    const sides = [[-1, 0.168], [1, 0.178]].map(([side, len]) => {
      const holder = new T.Group();
      holder.position.x = side * 0.018;
      holder.rotation.z = side * 0.15;
      extruded(T, holder, notch(len, 0.046, 0.068), 0.016, mats.front, mats.rim, { pad: 1.08, order: 8 });
      tails.add(holder);
      return holder;
    });
    seat.add(tails);
    const chain = createSoftClothChainState();
    const chainOpts = { gain: 0.52, maxZ: 0.1, maxOutX: 0.12 };
    bindNeckPendantPhysics(group, tails, animators, 'badge', {
      gain: 0.62, baseRotX: -0.14, maxInwardRotX: 0,
      onStep: (state, now, c) => {
        stepSoftClothChainPhysics(chain, now, c, chainOpts);
        sides[0].rotation.set(chain.x1, 0, -0.15 + 0.45 * chain.z1);
        sides[1].rotation.set(chain.x2, 0, 0.15 + 0.45 * chain.z2);
        applyRigidOrthonormalCompensation(sides[0]);
        applyRigidOrthonormalCompensation(sides[1]);
      },
    });
  } else if (key === 'gentleman') {
    const white = flatMat('#fffdf8', { tintRole: 'none' });
    const shade = flatMat('#e6e1d6');
    const rim = rimMat('#52504c');
    for (const side of [-1, 1]) {
      const pt = new T.Shape();
      pt.moveTo(0, 0.06);
      pt.lineTo(side * 0.16, 0.04);
      pt.lineTo(side * 0.07, -0.09);
      pt.closePath();
      const holder = new T.Group();
      holder.position.set(0, 0.04, -0.03);
      holder.rotation.set(-0.35, side * 0.35, 0);
      extruded(T, holder, pt, 0.012, side < 0 ? white : shade, rim, { pad: 1.08, order: 5 });
      seat.add(holder);
    }
  } else if (key === 'lace_pearl') {
    goldBadge(h, seat, '#6e2b3e', false);
    const lace = flatMat('#fffaf0', { doubleSide: true });
    for (const side of [-1, 1]) {
      for (let i = 0; i < 5; i += 1) {
        const scallop = new T.Mesh(new T.CircleGeometry(0.018, 10, 0, PI), lace);
        scallop.position.set(side * (0.06 + i * 0.04), -0.075 + Math.abs(i - 2) * 0.003, 0.005);
        scallop.rotation.z = PI;
        scallop.renderOrder = 5;
        seat.add(scallop);
      }
    }
    const pearl = flatMat('#fff7f2');
    for (let i = 0; i < 6; i += 1) {
      const a = -0.8 + (i / 5) * 1.6;
      const p = h.ball(pearl, 0.014, 0.014, 0.014, 9);
      p.position.set(Math.sin(a) * 0.07, -0.06 - Math.cos(a) * 0.02, 0.06);
      seat.add(p);
    }
  } else {
    const pivot = new T.Group();
    pivot.name = 'bowtieBellPivot';
    pivot.position.set(0, -0.05, 0.06);
    const bell = new T.Group();
    h.outlinedBall(bell, flatMat('#f6c445'), rimMat('#52360e'), 0.045, 0.042, 0.045, 0, -0.045, 0, 0.01, 9);
    const band = new T.Mesh(new T.TorusGeometry(0.044, 0.006, 6, 20), flatMat('#d49a22'));
    band.rotation.x = PI / 2;
    band.position.y = -0.035;
    band.renderOrder = 10;
    const slot = new T.Mesh(new T.BoxGeometry(0.006, 0.02, 0.01), flatMat('#3c260e'));
    slot.position.set(0, -0.07, 0.04);
    slot.renderOrder = 10;
    const hi = h.ball(flatMat('#fff6cc'), 0.01, 0.008, 0.004, 11);
    hi.position.set(-0.016, -0.03, 0.038);
    bell.add(band, slot, hi);
    pivot.add(bell);
    seat.add(pivot);
    const state = createBellPendulumState();
    const frame = createParentFrame();
    const opts = { gain: 1, maxInwardRotX: 0, worldGravRollZ: undefined, worldGravPitchX: undefined };
    const step = (now, c) => {
      const f = extractParentOrthonormalFrame(seat, frame);
      opts.worldGravRollZ = f ? f.worldGravRollZ : undefined;
      opts.worldGravPitchX = f ? f.worldGravPitchX : undefined;
      stepBellPendulumPhysics(state, now, c, opts);
      pivot.rotation.set(Math.min(0, state.rotX), state.rotY, state.rotZ);
      applyRigidOrthonormalCompensation(pivot, { precomputedFrame: f });
    };
    step.poseDriven = true;
    if (Array.isArray(animators)) animators.push(step);
    group.userData.rigidPendantNodes = [pivot];
  }
  let push = 0;
  const restZ = seat.position.z;
  bindRigidAntiShear(group, seat, animators, {
    onStep: (now, ctx) => {
      const c = ctx || {};
      const target = 0.034 * Math.max(fin(c.pawLiftL), fin(c.pawLiftR)) + 0.045 * fin(c.bowPose) + 0.034 * clamp(fin(c.sleepBlend), 0, 1);
      push += (target - push) * (1 - Math.exp(-19 * stepDt(c)));
      const u = seat.userData;
      const z0 = u._catNeckConformedPos ? u._catNeckConformedPos.z : Number.isFinite(u._scaledBasePosZ) ? u._scaledBasePosZ : restZ;
      seat.position.z = z0 + push;
    },
  });
  return group;
}

export { CAT_BOWTIE_ENTRIES, paintBowtieTartan, buildCatBowtieSeriesItem };
