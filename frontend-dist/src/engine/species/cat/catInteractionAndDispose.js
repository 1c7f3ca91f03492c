// The cat's pats and strokes, hit tests and hit rectangles, accessory slots and crown colours, the paw's
// key target, viewport sizing and disposal.
import {
  setPetRayFromClient, firstHit, hitTestPetKey, hitTestPetMouse, computeNormalizedHitRects, spawnPetImpactSparkles,
  applyPetAccessorySlots, applyDefaultHeadphoneMaterialTint, wakePetRenderLoop, visibleInScene, hitTestPetWorn, hitTestPetWornHead,
  shownWornModels,
} from '../../petInputAndChips.js?v=1';
import { hexLuminance, mixHexColors, normalizeHexColor } from '../../colorUtils.js?v=5';
import { pokeYarnState } from './catYarnPlay.js?v=1';
import { syncPetStageViewport } from '../sharedRenderHelpers.js?v=1';

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const blocked = (r) => r.sm && (r.sm.mode === 'sleepy' || r.sm.mode === 'break_reminder');

function catTargets(r) {
  const list = [r.bodyMesh, r.headMesh, r.tailMesh];
  for (const side of ['L', 'R']) {
    const p = r.vPaws[side];
    list.push(p.core, p.paw, p.dockPaw.group);
  }
  for (const f of r.hindFeet) list.push(f.foot);
  return list;
}

function pawOfHit(r, hit) {
  if (!hit) return null;
  for (const side of ['L', 'R']) {
    const p = r.vPaws[side];
    let o = hit.object;
    while (o) {
      if (o === p.core || o === p.foot || o === p.rim) return side;
      o = o.parent;
    }
  }
  return null;
}

function headScreenX(r) {
  const v = r._projV || (r._projV = new r.THREE.Vector3());
  r.head.getWorldPosition(v).project(r.camera);
  const rect = r.renderer.domElement.getBoundingClientRect();
  return rect.left + ((v.x + 1) / 2) * rect.width;
}

function hitTestHead(r, x, y) {
  if (!setPetRayFromClient(r, x, y)) return 0;
  if (r.edgeDockCtrl && r.edgeDockCtrl.blend > 0.15) {
    const dockParts = [r.headMesh, r.vPaws.L.foot, r.vPaws.R.foot];
    return firstHit(r, dockParts) ? 1 : 0;
  }
  if (blocked(r)) return 0;
  const hit = firstHit(r, [r.headMesh]) || hitTestPetWornHead(r, x, y, solidTargets(r));
  if (!hit) return 0;
  return x > headScreenX(r) ? -1 : 1;
}

function hitTestBelly(r, x, y) {
  const on = (r.sm && r.sm.act === 'belly_up') || r.A.bellyBlend >= 0.32;
  if (!on || !setPetRayFromClient(r, x, y)) return false;
  return !!firstHit(r, [r.bodyMesh, r.headMesh]);
}

function hitTestPaw(r, x, y) {
  if (blocked(r) || r.A.bellyBlend > 0.25 || r.A.sleepBlend > 0.25 || (r.sm && r.sm.passwordShield)) return null;
  if (!setPetRayFromClient(r, x, y)) return null;
  const parts = [];
  for (const side of ['L', 'R']) if (r.vPaws[side].core.visible) parts.push(r.vPaws[side].core, r.vPaws[side].foot);
  return pawOfHit(r, firstHit(r, parts));
}

function hitTestInteractivePart(r, x, y) {
  if (r.sm && r.sm.passwordShield) return null;
  const side = hitTestPaw(r, x, y);
  return side ? { act: 'lick', meta: { side }, part: 'paw' } : null;
}

function hitTestTail(r, x, y) {
  if (blocked(r) || r.A.bellyBlend > 0.25 || !r.tailGroup.visible || !setPetRayFromClient(r, x, y)) return false;
  return !!firstHit(r, [r.tailMesh]);
}

function hitTestSleepBody(r, x, y) {
  if (!r.sm || r.sm.mode !== 'sleepy' || !setPetRayFromClient(r, x, y)) return false;
  return !!firstHit(r, catTargets(r)) || hitTestPetWorn(r, x, y) !== null;
}

function hitTestCatBody(r, x, y) {
  return setPetRayFromClient(r, x, y) && !!firstHit(r, catTargets(r));
}

function keyAndMouseAllowed(r) {
  return r.A.bellyBlend <= 0.25 && r.A.sleepBlend <= 0.25;
}

function hitTestKey(r, x, y) {
  return keyAndMouseAllowed(r) ? hitTestPetKey(r, x, y) : null;
}

function hitTestMouse(r, x, y) {
  return keyAndMouseAllowed(r) ? hitTestPetMouse(r, x, y) : false;
}

function hitTestYarnBall(r, x, y) {
  if (!r.yarn.visible || !setPetRayFromClient(r, x, y)) return false;
  return !!firstHit(r, [r.yarnGroup.hit]);
}

function pokeYarnBall(r, x, y) {
  if (!hitTestYarnBall(r, x, y)) return false;
  const v = r._projV || (r._projV = new r.THREE.Vector3());
  v.set(r.yarn.x, r.yarn.y, r.yarn.z).project(r.camera);
  const rect = r.renderer.domElement.getBoundingClientRect();
  const side = x > rect.left + ((v.x + 1) / 2) * rect.width ? 1 : -1;
  const ok = pokeYarnState(r.yarn, performance.now(), side);
  if (ok) {
    r.spawnParticle('heart');
    if (r.handlers && typeof r.handlers.onYarnSound === 'function') r.handlers.onYarnSound('poke');
    wakePetRenderLoop(r);
  }
  return ok;
}

function solidTargets(r) {
  const list = catTargets(r);
  if (r.board) list.push(r.board);
  if (r.mouseGroup && r.mouseGroup.visible) list.push(r.mouseGroup);
  if (r.deskGamepad && r.deskGamepad.group.visible) list.push(r.deskGamepad.group);
  if (r.deskTablet && r.deskTablet.group.visible) list.push(r.deskTablet.group);
  if (r.yarn.visible) list.push(r.yarnGroup.ball);
  return list;
}

// The hit rectangles; the tight set holds the head (and visible paws) only.
function getCatHitRects(r, { tight = false } = {}) {
  return computeNormalizedHitRects(r, {
    getObjects: () => {
      const docked = r.edgeDockCtrl && r.edgeDockCtrl.blend > 0.15;
      if (docked) return [r.headMesh, ...['L', 'R'].map((s) => r.vPaws[s].dockPaw.group).filter((g) => g.visible)];
      const list = [r.headMesh];
      if (!tight) list.push(r.bodyMesh);
      if (tight || r.A.sleepBlend > 0.25) for (const s of ['L', 'R']) list.push(r.vPaws[s].foot);
      if (!tight) {
        // While the keyboard is in pieces the whole board (keys, halves and chips) counts.
        const shattered = r.sm && r.sm.keyboardFlipUntil > performance.now();
        const base = shattered ? r.board : r.config.showNumpad ? r.boardBase98 || r.board : r.boardBase || r.board;
        for (const o of [base, r.mouseGroup, r.deskGamepad && r.deskGamepad.group, r.deskTablet && r.deskTablet.group, r.tailMesh, r.yarnGroup.ball, r.catMat.group, r.headphonesGroup]) {
          if (o && visibleInScene(o)) list.push(o);
        }
        if (r._recycleProp3D && typeof r._recycleProp3D.buryHitObjects === 'function') list.push(...r._recycleProp3D.buryHitObjects());
        for (const e of shownWornModels(r)) list.push(e.model);
      }
      return list;
    },
  });
}

function triggerPetImpact(r, x, y, side = -1, { isPoke = false } = {}) {
  const A = r.A;
  const canvas = r.renderer && r.renderer.domElement;
  if (canvas) canvas.style.cursor = isPoke ? 'pointer' : 'grabbing';
  A.petSpring = Math.min(A.petSpring, isPoke ? -0.07 : -0.1);
  A.petSpringVel -= isPoke ? 6.2 : 8;
  r.petRubImpulse = Math.max(r.petRubImpulse || 0, isPoke ? 0.42 : 0.78);
  A.patSide = (A.patSide || 0) + (side - (A.patSide || 0)) * 0.45;
  if (!isPoke) spawnPetImpactSparkles(r, x, y);
  wakePetRenderLoop(r);
}

function triggerPetRub(r, dx, dy) {
  const dist = Math.hypot(dx || 0, dy || 0);
  if (dist < 0.5) return;
  const canvas = r.renderer && r.renderer.domElement;
  if (canvas) canvas.style.cursor = 'grabbing';
  r.petRubImpulse = Math.min(1, (r.petRubImpulse || 0) + Math.min(0.45, 0.028 * dist));
  if (Math.abs(dx) > 0.6) r.A.patSide = (r.A.patSide || 0) + (Math.sign(dx) - (r.A.patSide || 0)) * 0.32;
  wakePetRenderLoop(r);
}

function triggerTailKeyTapVisual(r, code) {
  const key = r.keyMap && r.keyMap.get(code);
  if (!key) return;
  key.glow = 1;
  key.flashUntil = performance.now() + 260;
  wakePetRenderLoop(r);
}

function crownPalette(color) {
  const c = normalizeHexColor(color);
  if (!c) return { main: '#f6c945', shade: '#d59622', pearl: '#ffe388', gem: '#e84a5f', rim: '#5a3a12' };
  const dark = hexLuminance(c) < 0.2;
  const scale = (hex, f) => {
    const n = parseInt(hex.slice(1), 16);
    const ch = (v) => clamp(Math.round(v * f), 0, 255).toString(16).padStart(2, '0');
    return `#${ch((n >> 16) & 255)}${ch((n >> 8) & 255)}${ch(n & 255)}`;
  };
  return {
    main: c, shade: scale(c, dark ? 1.55 : 0.76), pearl: mixHexColors(c, '#ffffff', dark ? 0.35 : 0.38),
    gem: dark ? '#f4c542' : mixHexColors(c, '#ffffff', 0.62), rim: dark ? '#e4ddd0' : '#4a3525',
  };
}

// Built-in head items: headphone tints for classic and retro; "glasses" is the cat's crown.
function applyBuiltInAccessory(r, id, color, scale) {
  const M = r.M;
  const model = r.headphoneModels[id];
  if (!model) return;
  if (id === 'glasses') {
    const p = crownPalette(color === 'default' ? null : color);
    M.crownMain.color.set(p.main);
    M.crownShade.color.set(p.shade);
    M.crownPearl.color.set(p.pearl);
    M.crownGem.color.set(p.gem);
    M.crownRim.color.set(p.rim);
    model.scale.setScalar(scale);
  } else {
    applyDefaultHeadphoneMaterialTint({ main: M.hpMain, accent: M.hpAccent, cushion: M.hpCushion }, color === 'default' ? null : color);
    model.scale.setScalar(scale);
  }
}

function setAccessorySlots(r, slots) {
  r.defaultMouseAccessory = 'mouse_little_mouse';
  return applyPetAccessorySlots(r, slots);
}

// The cat's stage follows its host like every species'.
const syncCatViewport = syncPetStageViewport;

export {
  catTargets, solidTargets, headScreenX, hitTestHead, hitTestBelly, hitTestPaw, hitTestInteractivePart, hitTestTail,
  hitTestSleepBody, hitTestCatBody, hitTestKey, hitTestMouse, hitTestYarnBall, pokeYarnBall, getCatHitRects, triggerPetImpact,
  triggerPetRub, triggerTailKeyTapVisual, crownPalette, applyBuiltInAccessory, setAccessorySlots, syncCatViewport,
};
