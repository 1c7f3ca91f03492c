// Pose steps the desk species share: the reactions that add to the head's turn (gamepad lean, daydream, music,
// dizziness, the snow and dizzy shakes, the off-work routine, the switch actor, the recycle motion, the gear's
// nod, the password shield), the upper body's lean as a shear the head is kept out of, the blush colour and
// the dizzy eyes.
import { DIZZY_TIMING } from '../petTimingTables.js?v=1';
import { HEAD_SNOW_SHAKE_ANIM_MS } from '../petSnowHead.js?v=1';
import { clamp01, lerp } from './speciesMath.js?v=1';
import { stepStarHalo } from './facePatches.js?v=1';
import { isEarHidingHeadAccessory, isCrownEarHidingHatAccessory, isSingleEarRightHatAccessory } from '../shopCatalog.js?v=1';

// The head's angles being built, [pitch, yaw, roll]: a typed array, refilled by each species every frame.
const HEAD = new Float64Array(3);

// Adds the shared reactions to HEAD for an awake pet. W: dizzyRate (rad/ms), dizzy [pitch, yaw, roll] at full
// dizziness, snow [yaw, roll], shake [yaw, roll] of the dizzy shake-off, ow [remind pitch, bounce pitch, wave roll].
function addHeadReactions(r, F, dizzy, W) {
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const rm = r.reduceMotion;
  const H = HEAD;
  if (!f.asleep) {
    if (F.gpLean) {
      H[0] += F.gpLean.headPitch * r.gamepadVis;
      H[1] += F.gpLean.headYaw * r.gamepadVis;
      H[2] += F.gpLean.headRoll * r.gamepadVis;
    }
    H[0] += F.dd.headPitch + F.mg.headPitch;
    H[1] += F.dd.headYaw + F.mg.headYaw;
    H[2] += F.dd.headRoll + F.dd.dreamHeadRoll + F.mg.headRoll;
    if (f.snowShake && !rm) {
      const sp = clamp01((now - f.snowShakeAt) / HEAD_SNOW_SHAKE_ANIM_MS);
      const w = Math.sin(sp * Math.PI * 6) * (1 - sp);
      H[1] += W.snow[0] * w;
      H[2] += W.snow[1] * w;
    }
    if (F.ow.active && !rm) {
      H[0] += F.ow.phase === 'remind' ? W.ow[0] : W.ow[1] * F.ow.bounce;
      H[2] -= F.ow.wave * W.ow[2];
    }
    const actor = r._switchActor;
    if (actor) {
      H[0] += actor.headPitch || 0;
      H[1] += actor.headYaw || 0;
      H[2] += actor.headRoll || 0;
    }
    const m = F.recycle;
    if (m.active) {
      H[0] += m.headPitch;
      H[1] += m.headYaw;
      H[2] += m.headRoll;
    }
    if (F.gear) H[0] += F.gear.headNod || 0;
  }
  if (dizzy > 0.01 && !rm) {
    const phi = now * W.dizzyRate * (f.dizzyDir || 1);
    H[0] += Math.cos(phi) * W.dizzy[0] * dizzy;
    H[1] += Math.sin(phi) * W.dizzy[1] * dizzy;
    H[2] += Math.sin(phi + 0.85) * W.dizzy[2] * dizzy;
  }
  const shakeP = (now - (sm.dizzyClearShakeAt || -1e9)) / DIZZY_TIMING.SHAKE_OFF_MS;
  if (f.dizzyShake && shakeP >= 0 && shakeP < 1 && !rm) {
    H[1] += Math.sin(26 * shakeP) * W.shake[0] * (1 - shakeP);
    H[2] += Math.sin(22 * shakeP + 0.6) * W.shake[1] * (1 - shakeP);
  }
  return H;
}

// Behind the password shield the head turns shyly away and down, less while peeking.
function addShieldTurn(shield, peek) {
  HEAD[0] += 0.12 * shield * (1 - 0.35 * peek);
  HEAD[1] += 0.22 * shield * (1 - 0.5 * peek);
}

// The upper body leans by a shear (sideways sx, forward fwd per unit of height, times k); headFix undoes it
// about the head's height `hh`, so the head stays upright.
function writeLeanShear(r, sx, fwd, hh, k = 0.3) {
  const a = sx * k;
  const b = fwd * k;
  const u = r.upper.matrix.elements;
  u[0] = 1; u[4] = a; u[8] = 0; u[12] = 0;
  u[1] = 0; u[5] = 1; u[9] = 0; u[13] = 0;
  u[2] = 0; u[6] = b; u[10] = 1; u[14] = 0;
  u[3] = 0; u[7] = 0; u[11] = 0; u[15] = 1;
  r.upper.matrixWorldNeedsUpdate = true;
  const h = r.headFix.matrix.elements;
  h[0] = 1; h[4] = -a; h[8] = 0; h[12] = a * hh;
  h[1] = 0; h[5] = 1; h[9] = 0; h[13] = 0;
  h[2] = 0; h[6] = -b; h[10] = 1; h[14] = b * hh;
  h[3] = 0; h[7] = 0; h[11] = 0; h[15] = 1;
  r.headFix.matrixWorldNeedsUpdate = true;
  r.upperShearX = a;
  r.upperShearZ = b;
}

// The recycle motion's bounce, pitch, spin and roll on the body root.
function addRecycleBody(root, m) {
  if (!m.active) return;
  root.position.y += m.bodyBounceY;
  root.rotation.x += m.bodyPitch;
  root.rotation.y += m.bodySpinY;
  root.rotation.z += m.bodyRoll;
}

// The blush from `blush` toward `blushPet` by the amount, its opacity from lo to hi.
function tintBlush(r, material, amount, lo, hi) {
  const skin = r.activeSkin;
  const from = r._blushFrom || (r._blushFrom = new r.THREE.Color());
  const to = r._blushTo || (r._blushTo = new r.THREE.Color());
  from.set(skin.blush);
  to.set(skin.blushPet);
  material.color.copy(from).lerp(to, amount);
  material.opacity = lerp(lo, hi, amount);
}

// Dizzy spirals in place of the eyes above 0.18 (none under shades) and the star halo.
function poseDizzyEyes(r, amount, shades, now) {
  const show = amount > 0.18 && !shades;
  r.dizzyFx.L.visible = show;
  r.dizzyFx.R.visible = show;
  if (show) {
    r.dizzyFx.L.rotation.z = now * 0.008;
    r.dizzyFx.R.rotation.z = -now * 0.008;
  }
  stepStarHalo(r.starHalo, amount, now * 0.004);
  return show;
}

// A paw's goal in the off-work routine, in the body's frame and then the scene's: both paws cheer in the
// celebration, otherwise the right one waves and the left rests. P: [cheer x, cheer y, wave x, wave y, wave z].
function owPawGoal(r, ow, g, i, side, rest, rm, P) {
  const sg = i === 0 ? -1 : 1;
  if (ow.phase === 'celebrate') { const c = rm ? 0.5 : 0.5 + 0.5 * Math.sin(7.2 * ow.cheerT + i * Math.PI); g.x = sg * (P[0] + 0.1 * c); g.y = P[1] + 0.3 * c; g.z = 0.9; }
  else if (side === 'R') { g.x = P[2] + 0.1 * ow.wave; g.y = P[3]; g.z = P[4]; }
  else { g.x = rest.x; g.y = rest.y; g.z = rest.z; }
  r._bodyToScene(g);
}

// The ears under a shown shop hat: ear-hiding hats (and any hat when `hideAll`) hide both, a single-ear hat
// the right one.
function hideEarsUnderHat(r, headId, shopShown, hideAll) {
  const hideBoth = shopShown && (isEarHidingHeadAccessory(headId) || isCrownEarHidingHatAccessory(headId) || hideAll);
  r.ears.L.group.visible = !hideBoth;
  r.ears.R.group.visible = !hideBoth && !(shopShown && isSingleEarRightHatAccessory(headId));
}

export { HEAD, addHeadReactions, addShieldTurn, writeLeanShear, addRecycleBody, tintBlush, poseDizzyEyes, owPawGoal, hideEarsUnderHat };
