// Desk gear steps shared by the species renderers that keep their own desk gear: the mouse following the
// pointer, the keyboard's rest pose with the anger shatter, and the swap to the gamepad or tablet.
import { pointerClientOf } from './cat/catAnimatePhases.js?v=1';
import { stepDeskGamepad, stepDeskTablet } from '../uprightDeskGear.js?v=1';

const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
const k = (rate, dt) => 1 - Math.exp(-rate * dt);

// The desk mouse follows the user's pointer (not in breaks, switches, showcase or still mode); the gear's swap pose
// scales it.
function stepDeskMouseFollow(r, F) {
  const f = F.flags;
  const sm = r.sm;
  if (!r.mouseGroup) return;
  const follow = !sm.switchAnimating && !f.isBreak && !r.config.studioStillMode && !r.config.showcaseMode;
  const target = r._mouseTarget || (r._mouseTarget = { targetX: 0, targetZ: 0 });
  const pointer = pointerClientOf(sm, F);
  const opts = r._mouseTargetOpts || (r._mouseTargetOpts = {});
  opts.active = follow && F.now - sm.lastMouse < 2800;
  opts.pointerClient = pointer;
  opts.pointerActive = !!pointer;
  opts.demoMouseActive = f.demoMouseActive;
  opts.wigX = sm.wigX || 0;
  opts.wigY = sm.wigY || 0;
  r.computeDeskMouseTarget(opts, target);
  const mp = r.mouseGroup.position;
  mp.x += (target.targetX - mp.x) * k(18, F.dt);
  mp.z += (target.targetZ - mp.z) * k(18, F.dt);
  const pose = F.gear ? F.gear.kbm : null;
  const vis = (pose ? pose.vis : 1) * r.A.deskPresence;
  r.mouseGroup.visible = vis > 0.02;
  if (pose) {
    r.mouseGroup.scale.set(pose.scaleX, pose.scaleY, pose.scaleZ);
    mp.y = pose.offsetY;
  }
}

// The keyboard at rest: a jolt and the anger shock, the swap pose, and the shatter controller when there is one.
function stepDeskKeyboardRest(r, F) {
  const f = F.flags;
  const sm = r.sm;
  const A = r.A;
  const shock = r.reduceMotion ? 0 : clamp01(sm.keyboardShock || 0);
  const j = 0.03 * Math.exp(-(F.now - (sm.joltAt || -1e9)) / 55) + 0.055 * shock;
  const kbm = F.gear ? F.gear.kbm : null;
  const rest = r._kbRest || (r._kbRest = { pos: new r.THREE.Vector3(), rot: new r.THREE.Euler(), scale: new r.THREE.Vector3(1, 1, 1) });
  rest.pos.set(0, -j + (kbm ? kbm.offsetY : 0), kbm ? kbm.offsetZ : 0);
  rest.rot.set(0.048 * shock + (kbm ? kbm.pitchOffset : 0), 0, 0);
  if (kbm) rest.scale.set(kbm.scaleX, kbm.scaleY, kbm.scaleZ);
  if (r.shatterCtrl) {
    const so = r._shatterStepOpts || (r._shatterStepOpts = { keyboardFlipping: false, reduceMotion: false, sm: null, hasNumpad: false, deskVis: 1, restPos: rest.pos, restRot: rest.rot, restScale: rest.scale });
    so.keyboardFlipping = f.keyboardFlipping && !f.gamepadOwned;
    so.reduceMotion = r.reduceMotion;
    so.sm = sm;
    so.hasNumpad = !!r.config.showNumpad;
    so.deskVis = A.deskPresence * (kbm ? kbm.vis : 1);
    F.shatter = r.shatterCtrl.step(F.now, F.dt, so);
  } else if (r.board) {
    r.board.position.copy(rest.pos);
    r.board.visible = A.deskPresence > 0.02;
  }
}

// The peripheral swap toward the device in use (the gamepad, the tablet, else keyboard and mouse; none while a
// switch hides the desk) and the gamepad's and tablet's own motion: F.gear, F.gpFlip (the gamepad's anger flip
// stage), and the two visibilities in F.gpBlend, F.tbBlend, r.gamepadVis and r.tabletVis.
function stepDeskGearDevices(r, F, presence = 1) {
  const f = F.flags;
  const swap = r.peripheralSwitch;
  const actor = r._switchActor;
  const device = actor && actor.hideDesk ? null : f.gamepadOwned ? 'gamepad' : f.tabletOwned ? 'tablet' : 'kbm';
  const so = r._gearStepOpts || (r._gearStepOpts = { dt: 0.016, visibility: 1, reduceMotion: false });
  so.dt = F.dt;
  so.visibility = presence;
  so.reduceMotion = !!r.reduceMotion;
  F.gear = swap ? swap.stepWith(device || swap.getTargetMode(), so) : null;
  const gp = F.gear ? F.gear.gamepad.vis : 0;
  const tb = F.gear ? F.gear.tablet.vis : 0;
  r.gamepadVis = gp;
  r.tabletVis = tb;
  F.gpBlend = gp;
  F.tbBlend = tb;
  stepDeskGamepad(r, F, gp);
  stepDeskTablet(r, F, tb);
}

export { stepDeskMouseFollow, stepDeskKeyboardRest, stepDeskGearDevices };
