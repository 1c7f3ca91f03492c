// Where the hamster is touched: head side, cheeks, ears, paws and belly, the sleeping body, the wheel, the
// seed bowl, the keyboard, any solid, the hover cursor and the hit rectangles.
import {
  setPetRayFromClient, firstHit, hitTestPetKey, hitTestPetMouse, hitTestPetAnySolid, computeNormalizedHitRects, visibleInScene,
  hitTestPetWorn, hitTestPetWornHead,
} from '../../petInputAndChips.js?v=1';
import { uprightDocked, uprightGripTargets, startUprightRectObjects } from '../uprightTouch.js?v=1';
import { pushShownAccessories } from '../accessoryMount.js?v=1';

const shielded = (r) => !!r.sm.passwordShield;
const inBreak = (r) => r.sm.mode === 'break_reminder';


function headTargets(r) {
  if (!r._headTargets) {
    r._headTargets = [r.headMesh];
    for (const c of r.cheeks) r._headTargets.push(c.mesh, c.cap);
  }
  return r._headTargets;
}

function earTargets(r) {
  return r._earTargets || (r._earTargets = [r.ears[0].outer, r.ears[0].inner, r.ears[1].outer, r.ears[1].inner]);
}

function hamsterTargets(r) {
  if (!r._hamsterTargets) {
    r._hamsterTargets = [r.pet];
    for (const side of ['L', 'R']) r._hamsterTargets.push(r.vPaws[side].core, r.vPaws[side].foot);
  }
  return r._hamsterTargets;
}

const _v = { v: null };

// -1 for a hit at negative x in the head's own frame, else 1.
function headSideOf(r, point) {
  const v = _v.v || (_v.v = new r.THREE.Vector3());
  v.copy(point);
  r.head.worldToLocal(v);
  return v.x < 0 ? -1 : 1;
}

function hitTestHead(r, x, y) {
  if (!setPetRayFromClient(r, x, y)) return 0;
  if (uprightDocked(r)) return firstHit(r, uprightGripTargets(r)) ? 1 : 0;
  if (r.sm.mode === 'sleepy') return 0;
  const worn = hitTestPetWornHead(r, x, y, solidTargets(r));
  if (worn) return headSideOf(r, worn.point);
  const hit = firstHit(r, headTargets(r));
  if (!hit) return 0;
  if (!inBreak(r) && !r.isDragging && !shielded(r)) {
    const ear = r.ears[0].group.visible ? firstHit(r, earTargets(r)) : null;
    if (ear && ear.distance <= hit.distance + 0.02) return 0;
  }
  return headSideOf(r, hit.point);
}

function hitTestCheeks(r, x, y) {
  const A = r.A;
  if (A.sleepBlend > 0.35 || A.breakBlend > 0.35 || !setPetRayFromClient(r, x, y)) return 0;
  const hit = firstHit(r, headTargets(r));
  if (!hit || hit.object === r.headMesh) return 0;
  return hit.object.userData.side < 0 ? -1 : 1;
}

const PART_EAR = Object.freeze({ act: 'hamster_ear_twitch', meta: null, part: 'ear' });
const PART_BELLY = Object.freeze({ act: 'hamster_tummy_boing', meta: null, part: 'belly' });

function hitTestInteractivePart(r, x, y) {
  if (uprightDocked(r) || r.sm.mode === 'sleepy' || inBreak(r) || r.isDragging || r.sm.dragging || shielded(r) || !setPetRayFromClient(r, x, y)) return null;
  if (r.ears[0].group.visible && firstHit(r, earTargets(r))) return { ...PART_EAR };
  for (const side of ['L', 'R']) {
    const vp = r.vPaws[side];
    if (firstHit(r, [vp.foot, vp.core])) return { act: 'hamster_offer_seed', meta: { side }, part: 'paw' };
  }
  const body = firstHit(r, [r.bodyMesh]);
  const head = firstHit(r, headTargets(r));
  if (body && (!head || body.distance < head.distance)) return { ...PART_BELLY };
  return null;
}

function hitTestSleepBody(r, x, y) {
  if (r.A.sleepBlend < 0.25 || !setPetRayFromClient(r, x, y)) return false;
  return !!firstHit(r, hamsterTargets(r)) || hitTestPetWorn(r, x, y) !== null;
}

function hitTestHamsterWheel(r, x, y) {
  if (!r.wheel.group.visible || !setPetRayFromClient(r, x, y)) return false;
  return !!firstHit(r, [r.wheel.hit, r.wheel.shell]);
}

function hitTestSeedBowl(r, x, y) {
  if (!r.bowl.group.visible || !setPetRayFromClient(r, x, y)) return false;
  return !!firstHit(r, [r.bowl.hit, r.bowl.bowl]);
}

function hitTestKeyboard(r, x, y) {
  if (!r.board || !visibleInScene(r.board) || !setPetRayFromClient(r, x, y)) return false;
  return !!firstHit(r, [r.board]);
}

function solidTargets(r) {
  const out = r._solidList || (r._solidList = []);
  out.length = 0;
  for (const o of hamsterTargets(r)) out.push(o);
  for (const o of [r.board, r.mouseGroup, r.deskGamepad && r.deskGamepad.group, r.deskTablet && r.deskTablet.group]) if (o) out.push(o);
  if (r.wheel.group.visible) out.push(r.wheel.hit);
  if (r.bowl.group.visible) out.push(r.bowl.hit);
  return out;
}

function hitTestAnySolid(r, x, y) {
  return hitTestPetAnySolid(r, x, y, { getDockTargets: () => uprightGripTargets(r), getTargets: () => solidTargets(r) });
}

function hoverCursor(r, x, y) {
  if (r.sm.mode === 'sleepy') return hitTestSleepBody(r, x, y) ? 'pointer' : 'default';
  if (inBreak(r)) {
    if (hitTestSeedBowl(r, x, y) || hitTestHamsterWheel(r, x, y)) return 'pointer';
    return hitTestHead(r, x, y) ? 'grab' : 'default';
  }
  if (hitTestCheeks(r, x, y)) return 'pointer';
  if (hitTestHead(r, x, y)) return 'grab';
  if (hitTestInteractivePart(r, x, y) || hitTestPetKey(r, x, y) || hitTestPetMouse(r, x, y)) return 'pointer';
  return 'default';
}

function rectObjects(r) {
  const out = r._rectObjects || (r._rectObjects = []);
  if (startUprightRectObjects(r)) return out;
  out.push(r.head, r.torso, r.config.showNumpad ? r.boardBase98 || r.boardBase : r.boardBase, r.mouseGroup);
  for (const o of [r.deskGamepad && r.deskGamepad.group, r.deskTablet && r.deskTablet.group]) if (o) out.push(o);
  if (r.wheel.group.visible) out.push(r.wheel.drum);
  if (r.bowl.group.visible) out.push(r.bowl.group);
  for (const side of ['L', 'R']) out.push(r.vPaws[side].foot);
  for (const o of [r.bag.group, r.bowl.flying, r.hindFeet[0].group, r.hindFeet[1].group]) if (o && visibleInScene(o)) out.push(o);
  return pushShownAccessories(r, out);
}

function getHamsterHitRects(r) {
  const extra = r._breakToggleEls || (r._breakToggleEls = r.breakToggle ? [r.breakToggle] : []);
  return computeNormalizedHitRects(r, { getObjects: () => rectObjects(r), extraDomEls: extra });
}

export {
  hitTestHead, hitTestCheeks, hitTestInteractivePart, hitTestSleepBody, hitTestHamsterWheel, hitTestSeedBowl, hitTestKeyboard,
  hitTestAnySolid, hoverCursor, getHamsterHitRects,
};
