// Where the frog is touched: head side, eye bumps and mouth, paws and belly, the sleeping body, the firefly,
// any solid, the hover cursor and the hit rectangles.
import {
  setPetRayFromClient, firstHit, hitTestPetKey, hitTestPetMouse, hitTestPetAnySolid, computeNormalizedHitRects, visibleInScene,
  hitTestPetWorn, hitTestPetWornHead,
} from '../../petInputAndChips.js?v=1';
import { uprightDocked, uprightGripTargets, startUprightRectObjects } from '../uprightTouch.js?v=1';
import { pushShownAccessories } from '../accessoryMount.js?v=1';

const MOUTH_Y = -0.14;
const MOUTH_Z = 0.12;

const isAsleep = (r) => r.sm.mode === 'sleepy';
const inBreak = (r) => r.sm.mode === 'break_reminder';


function headTargets(r) {
  return r._headTargets || (r._headTargets = [r.headMesh, r.eyeBumps[0], r.eyeBumps[1]]);
}

// The frog's own meshes (body, head, limbs, paws, feet, tongue).
function frogTargets(r) {
  if (!r._frogTargets) {
    r._frogTargets = [r.pet, r.tongue.group];
    for (const side of ['L', 'R']) r._frogTargets.push(r.vPaws[side].core, r.vPaws[side].foot);
  }
  return r._frogTargets;
}

const _local = { v: null };

// Whether a hit on the head mesh lies on its lower front (the mouth).
function onMouth(r, hit) {
  if (hit.object !== r.headMesh) return false;
  const v = _local.v || (_local.v = new r.THREE.Vector3());
  v.copy(hit.point);
  r.head.worldToLocal(v);
  return v.y < MOUTH_Y && v.z > MOUTH_Z;
}

// Left of the head's projected centre 1, right of it -1.
function headSide(r, x) {
  const v = _local.v || (_local.v = new r.THREE.Vector3());
  r.head.getWorldPosition(v).project(r.camera);
  const rect = r.renderer.domElement.getBoundingClientRect();
  const cx = rect.left + ((v.x + 1) / 2) * rect.width;
  return x > cx ? -1 : 1;
}

function hitTestHead(r, x, y) {
  if (!setPetRayFromClient(r, x, y)) return 0;
  if (uprightDocked(r)) return firstHit(r, uprightGripTargets(r)) ? 1 : 0;
  if (isAsleep(r) || inBreak(r)) return 0;
  if (hitTestPetWornHead(r, x, y, solidTargets(r))) return headSide(r, x);
  const hit = firstHit(r, headTargets(r));
  if (!hit || hit.object !== r.headMesh || onMouth(r, hit)) return 0;
  return headSide(r, x);
}

const PART_EYES = Object.freeze({ act: 'frog_eye_squint', meta: null, part: 'eyes' });
const PART_MOUTH = Object.freeze({ act: 'frog_tiny_blep', meta: null, part: 'mouth' });
const PART_BELLY = Object.freeze({ act: 'belly_puff', meta: null, part: 'belly' });

function hitTestInteractivePart(r, x, y) {
  const sm = r.sm;
  if (isAsleep(r) || inBreak(r) || sm.dragging || r.isDragging || sm.passwordShield || !setPetRayFromClient(r, x, y)) return null;
  const head = firstHit(r, headTargets(r));
  if (head && head.object !== r.headMesh) return { ...PART_EYES };
  if (head && onMouth(r, head)) return { ...PART_MOUTH };
  let best = null;
  for (const side of ['L', 'R']) {
    const vp = r.vPaws[side];
    const hit = firstHit(r, [vp.foot, vp.core]);
    if (hit && (!best || hit.distance < best.distance)) best = { distance: hit.distance, side };
  }
  if (best && (!head || best.distance <= head.distance)) return { act: 'belly_drum', meta: { side: best.side }, part: 'paw' };
  if (!head && firstHit(r, [r.bodyMesh])) return { ...PART_BELLY };
  return null;
}

function hitTestSleepBody(r, x, y) {
  if (!isAsleep(r) || !setPetRayFromClient(r, x, y)) return false;
  return !!firstHit(r, frogTargets(r)) || hitTestPetWorn(r, x, y) !== null;
}

function hitTestFirefly(r, x, y) {
  const ff = r.firefly;
  if (!ff.group.visible || !inBreak(r) || !setPetRayFromClient(r, x, y)) return false;
  return !!firstHit(r, [ff.hit]);
}

function solidTargets(r) {
  const out = r._solidList || (r._solidList = []);
  out.length = 0;
  for (const o of frogTargets(r)) out.push(o);
  for (const o of [r.board, r.mouseGroup, r.deskGamepad && r.deskGamepad.group, r.deskTablet && r.deskTablet.group]) if (o) out.push(o);
  if (r.firefly.group.visible) out.push(r.firefly.hit);
  return out;
}

function hitTestAnySolid(r, x, y) {
  return hitTestPetAnySolid(r, x, y, { getDockTargets: () => uprightGripTargets(r), getTargets: () => solidTargets(r) });
}

function hoverCursor(r, x, y) {
  if (isAsleep(r)) return hitTestSleepBody(r, x, y) ? 'pointer' : 'default';
  if (inBreak(r)) {
    if (hitTestFirefly(r, x, y)) return 'pointer';
    return hitTestAnySolid(r, x, y) ? 'grab' : 'default';
  }
  if (hitTestHead(r, x, y)) return 'grab';
  if (hitTestInteractivePart(r, x, y) || hitTestPetKey(r, x, y) || hitTestPetMouse(r, x, y)) return 'pointer';
  return hitTestAnySolid(r, x, y) ? 'grab' : 'default';
}

function rectObjects(r) {
  const out = r._rectObjects || (r._rectObjects = []);
  if (startUprightRectObjects(r)) return out;
  out.push(r.headMesh, r.torso, r.config.showNumpad ? r.boardBase98 || r.boardBase : r.boardBase, r.mouseGroup);
  for (const o of [r.deskGamepad && r.deskGamepad.group, r.deskTablet && r.deskTablet.group]) if (o) out.push(o);
  if (r.firefly.group.visible) out.push(r.firefly.group);
  // What the frog holds out past its body: paws on the desk, the tongue, headphones, the bag, the bubble.
  for (const side of ['L', 'R']) out.push(r.vPaws[side].foot);
  for (const o of [r.tongue.group, r.headphonesGroup, r.bag.group, r.bubble, r.face.halo]) if (o && visibleInScene(o)) out.push(o);
  return pushShownAccessories(r, out);
}

function getFrogHitRects(r) {
  return computeNormalizedHitRects(r, { getObjects: () => rectObjects(r), pomoPad: 0.012 });
}

export {
  hitTestHead, hitTestInteractivePart, hitTestSleepBody, hitTestFirefly, hitTestAnySolid, hoverCursor, getFrogHitRects, headSide,
};
