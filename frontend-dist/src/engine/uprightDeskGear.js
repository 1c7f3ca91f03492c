// The desk gear of an upright species (keyboard, mouse, gamepad, tablet, swap) and the paw rules that use it.
import { buildDeskKeyboard3D, KB_DEFAULT, DESK_DX, MOUSE_HOME } from './deskKeyboard3D.js?v=1';
import { createPeripheralSwitchMotion } from './peripheralSwitchMotion.js?v=1';
import { KeyboardShatterController } from './keyboardShatter3D.js?v=1';
import { createDeskGamepad3D, resolveGamepadPawPose } from './deskGamepad3D.js?v=1';
import { createDeskTablet3D } from './deskTablet3D.js?v=1';
import { buildClassicDeskMouse, createDeskMouseController } from './shopMouse3D.js?v=1';
import { pickHex } from './colorUtils.js?v=5';
import { clamp01, lerp } from './deskMath.js?v=1';

function initUprightDeskGear(renderer, {
  species = 'cat', deskTheme = null, mouseTheme = null, mouseVariant = 'classic', keyRestY = 0.145, curveSegments = 6,
  withShatter = false, shatterOpts = null, tabletOpts = { showPen: true },
} = {}) {
  const THREE = renderer.THREE;
  const board = new THREE.Group();
  board.name = 'deskBoard';
  renderer.scene.add(board);
  const KB = renderer.KB || KB_DEFAULT;
  const deskDx = (typeof renderer.DESK_DX === 'number' && renderer.DESK_DX - renderer.DESK_DX === 0) ? renderer.DESK_DX : DESK_DX;
  const rig = buildDeskKeyboard3D({
    THREE, board, kb: KB, deskDx, deskTheme, keyRestY, curveSegments, shadowMaterial: renderer.deskShadowMaterial || null,
  });
  Object.assign(renderer, {
    board, kbRig: rig, boardBase: rig.boardBase, boardBase98: rig.boardBase98, numpadGroup: rig.numpadGroup,
    keyCapColors: rig.keyCapColors, keyMap: rig.keyMap, uniqueKeys: rig.uniqueKeys, keyMeshes: rig.keyMeshes,
    numpadKeyMeshes: rig.numpadKeyMeshes,
  });
  if (withShatter) {
    renderer.shatterCtrl = new KeyboardShatterController({
      THREE, board, boardBase: rig.boardBase, boardBase98: rig.boardBase98, uniqueKeys: rig.uniqueKeys, KB, deskDx,
      baseMat: rig.baseMat, accentColor: pickHex(deskTheme?.keyAccent, '#f39c2b'), keyRestY, baseY: 0, ...(shatterOpts || {}),
    });
  }
  const mouseGroup = new THREE.Group();
  mouseGroup.name = 'deskMouseGroup';
  const home = renderer.MOUSE_HOME || MOUSE_HOME;
  mouseGroup.position.set(home.x, home.y, home.z);
  renderer.scene.add(mouseGroup);
  const classic = buildClassicDeskMouse(THREE, mouseTheme || deskTheme, { variant: mouseVariant, parent: mouseGroup });
  renderer.mouseGroup = mouseGroup;
  renderer.deskMouseMeshes = classic;
  renderer.deskMouse = createDeskMouseController(species, { mouseGroup, classicMeshes: classic });
  renderer.deskGamepad = createDeskGamepad3D(THREE);
  renderer.scene.add(renderer.deskGamepad.group);
  renderer.deskTablet = createDeskTablet3D(THREE, tabletOpts || {});
  renderer.scene.add(renderer.deskTablet.group);
  renderer.gamepadVis = 0;
  renderer.tabletVis = 0;
  const sm = renderer.sm;
  const initial = sm?.gamepad?.active ? 'gamepad' : sm?.tablet?.active ? 'tablet' : 'kbm';
  renderer.peripheralSwitch = createPeripheralSwitchMotion(initial);
  renderer.outlineUnclippedObjects = [board, mouseGroup, renderer.deskGamepad.group, renderer.deskTablet.group];
  renderer.outlineUnderObjects = [renderer.deskTablet.group];
  renderer.activeKeys = new Set();
  renderer.gamepadHeadLean = { headYaw: 0, headPitch: 0, headRoll: 0, gazeX: 0, gazeY: 0, bodyLeanX: 0 };
  renderer.shieldBlend = 0;
  renderer.peekBlend = 0;
  return renderer;
}

const _goal = { x: 0, y: 0, z: 0 };

function easeToward(pos, goal, k, ease, dt) {
  const f = typeof ease === 'function' ? ease(k) : 1 - Math.exp(-k * Math.max(0, dt || 0));
  pos.x += (goal.x - pos.x) * f;
  pos.y += (goal.y - pos.y) * f;
  pos.z += (goal.z - pos.z) * f;
}

const _rest = { y: 0, dz: 0, clickDrop: 0 };
const MOUSE_REST_DEFAULT = Object.freeze({ y: 0.28, dz: 0.02, clickDrop: 0.05 });

// Places one paw on the desk gear for this frame by the first rule that applies; false leaves it to the caller.
function stepUprightPeripheralPaw(renderer, side = 'L', o = {}) {
  const {
    vp, p = {}, tgtXZ = null, tgtY = 0.2, since = Infinity, flags = {}, gearMotion = null, gpb = 0, tbb = 0, slb = 0,
    isBreak = false, asleep = false, mousePaw = 'R', mouseOn = false, mouseDown = false, hover = false, fwd = 0, now = 0,
    ease = null, dt = 0.016, timing = {}, allowGamepad = true, allowTablet = true, allowHover = true, allowRetract = true,
    allowStrikeDuringSleep = false, reduceMotion = false, slbMax = 0.25, retractX = 0.56, retractY = 0.54,
    retractZ = 0.74, retractAmpY = 0.24, retractAmpZ = 0.14, strikeApexOffset = 0.55, glideYOffset = 0.025,
    glideArcY = 0.04, holdYOffset = 0.04, dwellYOffset = 0.03, mouseRestBaseY = 0.28, hoverFwdGain = 0.45,
    hoverWaveDiv = 250, hoverWaveAmp = 0.004,
  } = o;
  if (!vp || !vp.pos) return false;
  const rise = timing.PAW_RISE_MS ?? timing.rise ?? 30;
  const fall = timing.PAW_FALL_MS ?? timing.fall ?? 46;
  const strike = timing.STRIKE_MS ?? timing.strike ?? 76;
  const dwell = timing.DWELL_MS ?? timing.dwell ?? 110;
  const awake = slb < slbMax;
  const mayAct = awake && !asleep;
  const mayStrike = awake || allowStrikeDuringSleep;
  const pos = vp.pos;
  const from = vp.from || pos;
  const sign = side === 'L' ? -1 : 1;
  // 1. Retract while the devices swap.
  const retract = gearMotion ? gearMotion.pawRetract || 0 : 0;
  if (allowRetract && retract > 0.08 && !isBreak && mayAct) {
    _goal.x = sign * retractX;
    _goal.y = retractY + retract * retractAmpY;
    _goal.z = retractZ - retract * retractAmpZ;
    easeToward(pos, _goal, 22, ease, dt);
    return true;
  }
  // 2. Gamepad.
  if (allowGamepad && gpb > 0.35 && !isBreak && mayAct && renderer.deskGamepad) {
    renderer._padGoal ||= new renderer.THREE.Vector3();
    const pose = resolveGamepadPawPose(renderer.deskGamepad, flags.gamepad, side, now, renderer._padGoal);
    if (pose.active) {
      easeToward(pos, renderer._padGoal, 26, ease, dt);
      return true;
    }
  }
  // 3. Tablet.
  const tablet = renderer.deskTablet;
  if (allowTablet && tbb > 0.35 && tablet && tablet.shouldControlPaw(side, flags.tablet, now) && !isBreak && mayAct) {
    renderer._tabGoal ||= new renderer.THREE.Vector3();
    tablet.resolvePawGoalWorld(side, flags.tablet, now, renderer._tabGoal);
    easeToward(pos, renderer._tabGoal, 24, ease, dt);
    return true;
  }
  const keysFree = tbb <= 0.35 && tgtXZ;
  // 4. Stroke.
  if (keysFree && since < strike && mayStrike) {
    if (p.gliding) {
      const m = clamp01((since - rise) / Math.max(1, fall));
      const e = 1 - (1 - m) ** 3;
      pos.x = lerp(from.x, tgtXZ.x, e);
      pos.z = lerp(from.z, tgtXZ.z, e);
      pos.y = lerp(from.y, tgtY - glideYOffset, e) + Math.sin(m * Math.PI) * glideArcY;
    } else {
      const e = 1 - (1 - Math.min(1, Math.max(0, since) / 60)) ** 3;
      pos.x = lerp(from.x, tgtXZ.x, e);
      pos.z = lerp(from.z, tgtXZ.z, e);
      const apex = Math.max(from.y, tgtY + strikeApexOffset);
      if (since < rise) pos.y = lerp(from.y, apex, Math.max(0, since) / Math.max(1, rise));
      else pos.y = lerp(apex, tgtY - dwellYOffset, clamp01((since - rise) / Math.max(1, fall)) ** 2);
    }
    return true;
  }
  // 5. Held key.
  if (keysFree && p.held && mayStrike) {
    _goal.x = tgtXZ.x;
    _goal.y = tgtY - holdYOffset;
    _goal.z = tgtXZ.z;
    easeToward(pos, _goal, 30, ease, dt);
    return true;
  }
  // 6. Dwell.
  if (keysFree && since <= strike + dwell && mayStrike) {
    _goal.x = tgtXZ.x;
    _goal.y = tgtY - dwellYOffset;
    _goal.z = tgtXZ.z;
    easeToward(pos, _goal, 26, ease, dt);
    return true;
  }
  // 7. Break or asleep.
  if (isBreak || asleep) return false;
  // 8. Mouse.
  if (side === mousePaw && mouseOn && mayStrike && renderer.mouseGroup) {
    const rest = renderer.deskMouse?.getPawRestOffset?.(mouseRestBaseY, _rest) || MOUSE_REST_DEFAULT;
    const mp = renderer.mouseGroup.position;
    _goal.x = mp.x;
    _goal.y = rest.y - (mouseDown ? rest.clickDrop : 0);
    _goal.z = mp.z + rest.dz;
    easeToward(pos, _goal, 16, ease, dt);
    return true;
  }
  // 9. Hover.
  const up = renderer.UP && renderer.UP[side];
  if (allowHover && tbb <= 0.35 && hover && awake && up) {
    _goal.x = up.x;
    _goal.y = up.y + (reduceMotion ? 0 : Math.sin(now / hoverWaveDiv + (side === 'L' ? 0 : 1.8)) * hoverWaveAmp);
    _goal.z = up.z + fwd * hoverFwdGain;
    easeToward(pos, _goal, 20, ease, dt);
    return true;
  }
  return false;
}

// The gamepad's own motion this frame at visibility `vis`, with the swap's gamepad pose and the anger flip
// (from the machine's flip time while it flips the gamepad); its answer (stage, lift, shake) is F.gpFlip.
function stepDeskGamepad(r, F, vis) {
  F.gpFlip = null;
  if (!r.deskGamepad || !r.deskGamepad.update) return;
  const flip = r._gpFlip || (r._gpFlip = { active: false, flipAt: 0, sm: null });
  flip.active = !!F.flags.gamepadFlipping;
  flip.flipAt = r.sm.keyboardFlipAt || F.now;
  flip.sm = r.sm;
  F.gpFlip = r.deskGamepad.update(F.flags.gamepad, F.dt, F.now, vis, r.reduceMotion, flip, F.gear && F.gear.gamepad) || null;
}

// The tablet's own motion this frame at visibility `vis`, with the swap's tablet pose and the desk side.
function stepDeskTablet(r, F, vis) {
  if (!r.deskTablet || !r.deskTablet.update) return;
  const to = r._tabletStepOpts || (r._tabletStepOpts = { motion: null, deskDir: 1, reduceMotion: false });
  to.motion = F.gear && F.gear.tablet;
  to.deskDir = r.DESK_DIR;
  to.reduceMotion = !!r.reduceMotion;
  r.deskTablet.update(F.flags.tablet, F.dt, F.now, vis, to);
}

export { initUprightDeskGear, stepUprightPeripheralPaw, stepDeskGamepad, stepDeskTablet };
