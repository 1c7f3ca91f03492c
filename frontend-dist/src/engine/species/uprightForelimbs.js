// The forelimbs of an upright desk species: a tube (with an optional outline tube) from the shoulder to a
// foot group that carries the species' paw and its edge-grip paw, re-shaped along a bent curve each frame.
import { makeSausage, shapeSausage, createSausageScratch } from '../petLimbGeometry3D.js?v=1';
import { createEdgeGripPaw3D } from '../edgeDockPaw3D.js?v=1';
import { createDeskPawRecord } from './uprightDeskSpecies.js?v=1';
import { smoothstep, lerp } from './speciesMath.js?v=1';

const SEG = 20;

// Ring radii of a limb: base x lerp(from, to, smoothstep(0, 0.84, t)), plus `extra` (from the root to the tip)
// for the outline tube.
function fillLimbRadii(out, base, from, to, extra0 = 0, extra1 = 0) {
  const n = out.length - 1;
  for (let i = 0; i <= n; i += 1) {
    const t = i / n;
    out[i] = base * lerp(from, to, smoothstep(0, 0.84, t)) + lerp(extra0, extra1, t);
  }
  return out;
}

// o: coreMat (per side or one), rimMat (null: no outline), radius {base, from, to}, rimExtra [root, tip],
// footScale, dockPaw {scale, widthScale, lineMat, accents}, pawMat (per side), buildFoot(side, footGroup, vp).
function buildUprightForelimbs(r, o) {
  const T = r.THREE;
  r._limbScratch = r._limbScratch || createSausageScratch(T);
  const paws = {};
  for (const side of ['L', 'R']) {
    const sign = side === 'L' ? -1 : 1;
    const coreMat = typeof o.coreMat === 'function' ? o.coreMat(side) : o.coreMat;
    const core = makeSausage(T, coreMat, 2, { seg: SEG, sides: 12, withNormals: true });
    const rim = o.rimMat ? makeSausage(T, o.rimMat, 1, { seg: SEG, sides: 12 }) : null;
    const foot = new T.Group();
    foot.scale.setScalar(o.footScale || 1);
    const pawMat = typeof o.pawMat === 'function' ? o.pawMat(side) : o.pawMat;
    const dp = o.dockPaw || {};
    const dockPaw = createEdgeGripPaw3D(T, {
      species: r.species, furMat: pawMat, lineMat: dp.lineMat || null, scale: dp.scale || 1, widthScale: dp.widthScale || 1,
      accents: dp.accents || null,
    });
    foot.add(dockPaw.group);
    r.scene.add(core, foot);
    if (rim) r.scene.add(rim);
    const vp = {
      side, sign, core, rim, foot, dockPaw, position: foot.position, parts: [], curve: new T.QuadraticBezierCurve3(new T.Vector3(), new T.Vector3(), new T.Vector3()),
      radii: new Float64Array(SEG + 1), rimRadii: new Float64Array(SEG + 1), shoulder: new T.Vector3(), visible: true,
      ...createDeskPawRecord(T),
    };
    fillLimbRadii(vp.radii, o.radius.base, o.radius.from, o.radius.to);
    if (rim) fillLimbRadii(vp.rimRadii, o.radius.base, o.radius.from, o.radius.to, o.rimExtra[0], o.rimExtra[1]);
    if (typeof o.buildFoot === 'function') o.buildFoot(side, foot, vp);
    paws[side] = vp;
  }
  r.vPaws = paws;
  r.dockPaws = { L: paws.L.dockPaw, R: paws.R.dockPaw };
  return paws;
}

// Re-shapes the tube from vp.shoulder (world) to the foot: the curve's middle point is the midpoint moved by
// (side x out, up, fwd) in world units; `showTube` false hides the tubes (the foot stays as it is).
function shapeUprightForelimb(r, vp, out, up, fwd, showTube, tipLift = 0.03) {
  vp.core.visible = showTube;
  if (vp.rim) vp.rim.visible = showTube;
  if (!showTube) return;
  const c = vp.curve;
  const s = vp.shoulder;
  const p = vp.position;
  c.v0.copy(s);
  c.v2.set(p.x, p.y + tipLift, p.z - 0.04);
  c.v1.set((s.x + p.x) / 2 + vp.sign * out, (s.y + p.y) / 2 + up, (s.z + p.z) / 2 + fwd);
  shapeSausage(vp.core, c, vp.radii, null, r._limbScratch);
  if (vp.rim) shapeSausage(vp.rim, c, vp.rimRadii, null, r._limbScratch);
}

export { fillLimbRadii, buildUprightForelimbs, shapeUprightForelimb };
