// The sheep's hit tests, hit rectangles, hover cursor, pokes and impacts.
import {
  setPetRayFromClient, hitTestPetKey, hitTestPetMouse, computeNormalizedHitRects, visibleInScene, spawnPetImpactSparkles,
  wakePetRenderLoop, hitTestPetWorn, hitTestPetWornHead,
} from '../../petInputAndChips.js?v=1';
import { SHEEP_TIMING } from '../../sheepConfig.js?v=1';

const DOCK_HIT_BLEND = 0.15;
const _list = [];

const docked = (r) => !!(r.edgeDockCtrl && r.edgeDockCtrl.blend > DOCK_HIT_BLEND);
const asleep = (r) => r.sm && r.sm.mode === 'sleepy' && !r.sm.edgeDocked;
const inBreak = (r) => r.sm && r.sm.mode === 'break_reminder';
const shielded = (r) => !!(r.sm && r.sm.passwordShield);

// The nearest visible hit among `objects` (recursive), or null.
function nearest(r, objects) {
  _list.length = 0;
  for (let i = 0; i < objects.length; i += 1) if (objects[i] && visibleInScene(objects[i])) _list.push(objects[i]);
  if (!_list.length) return null;
  const hits = r.raycaster.intersectObjects(_list, true);
  for (const h of hits) if (visibleInScene(h.object) && !h.object.userData.noHit) return h;
  return null;
}

const within = (root, object) => {
  for (let o = object; o; o = o.parent) if (o === root) return true;
  return false;
};

function dockTargets(r) {
  const list = [r.head];
  for (const side of ['L', 'R']) {
    const paw = r.vPaws && r.vPaws[side];
    if (paw && paw.dockPaw && paw.dockPaw.group.visible) list.push(paw.dockPaw.group);
  }
  return list;
}

function forelimbParts(r) {
  const out = [];
  for (const side of ['L', 'R']) {
    const p = r.vPaws && r.vPaws[side];
    if (p) out.push(p.core, p.foot);
  }
  return out;
}

// -1 right of the head's projected centre, 1 left of it.
function headSide(r, x) {
  const v = r._hitV || (r._hitV = new r.THREE.Vector3());
  r.head.getWorldPosition(v).project(r.camera);
  const rect = r.renderer.domElement.getBoundingClientRect();
  const cx = rect.left + ((v.x + 1) / 2) * rect.width;
  return x > cx ? -1 : 1;
}

function hitTestSheepHead(r, x, y) {
  if (!r.sheep || !setPetRayFromClient(r, x, y)) return 0;
  if (docked(r)) return nearest(r, dockTargets(r)) ? 1 : 0;
  if (asleep(r)) return 0;
  if (r.dream && r.dream.group.visible && nearest(r, [r.dream.body])) return 0;
  if (hitTestPetWornHead(r, x, y, sheepDeskSolids(r))) return headSide(r, x);
  const face = nearest(r, [r.headMesh]);
  if (!face) return 0;
  if (!inBreak(r) && !r.isDragging && !shielded(r)) {
    const part = nearest(r, [r.ears.L.group, r.ears.R.group, r.capMesh]);
    if (part && part.distance <= face.distance + 0.02) return 0;
  }
  return headSide(r, x);
}

function hitTestSheepWool(r, x, y) {
  if (!r.sheep || asleep(r) || inBreak(r) || r.isDragging || shielded(r) || docked(r) || !setPetRayFromClient(r, x, y)) return false;
  const body = nearest(r, [r.bodyMesh]);
  if (!body) return false;
  const front = nearest(r, [...forelimbParts(r), r.head]);
  return !(front && front.distance < body.distance + 0.02);
}

function hitTestSheepPart(r, x, y) {
  if (!r.sheep || docked(r) || asleep(r) || inBreak(r) || r.isDragging || shielded(r) || !setPetRayFromClient(r, x, y)) return null;
  const hit = nearest(r, [r.ears.L.group, r.ears.R.group, ...forelimbParts(r), r.capMesh, r.tailGroup, r.bodyMesh, r.headMesh]);
  if (!hit) return null;
  const o = hit.object;
  for (const side of ['L', 'R']) {
    if (within(r.ears[side].group, o)) return { act: 'sheep_ear_flutter', meta: { side }, part: 'ear' };
  }
  for (const side of ['L', 'R']) {
    const p = r.vPaws[side];
    if (o === p.core || within(p.foot, o)) return { act: 'sheep_hoof_hi', meta: { side }, part: 'paw' };
  }
  if (o === r.capMesh || within(r.tailGroup, o)) return { act: 'sheep_fluff_bounce', meta: null, part: 'fluff' };
  if (o === r.bodyMesh) return { act: 'puff_fluff', meta: null, part: 'wool' };
  return null;
}

function sheepSolids(r) {
  return [r.sheep, ...forelimbParts(r)];
}

// The sheep and the desk gear in front of it.
function sheepDeskSolids(r) {
  return [...sheepSolids(r), r.board, r.mouseGroup, r.deskGamepad && r.deskGamepad.group, r.deskTablet && r.deskTablet.group];
}

function hitTestSheepSleepBody(r, x, y) {
  if (!r.sheep || !asleep(r) || !setPetRayFromClient(r, x, y)) return false;
  return !!nearest(r, sheepSolids(r)) || hitTestPetWorn(r, x, y) !== null;
}

function hitTestSheepCloud(r, x, y) {
  if (!r.dream || !r.dream.group.visible || !setPetRayFromClient(r, x, y)) return false;
  return !!nearest(r, [r.dream.body]);
}

function hitTestSheepAnySolid(r, x, y) {
  if (!r.sheep || !setPetRayFromClient(r, x, y)) return false;
  if (docked(r)) return !!nearest(r, dockTargets(r));
  const list = sheepDeskSolids(r);
  if (r.dream && r.dream.group.visible) list.push(r.dream.body);
  return !!nearest(r, list) || hitTestPetWorn(r, x, y) !== null;
}

function hitTestSheepKeyboard(r, x, y) {
  if (!r.board || !setPetRayFromClient(r, x, y)) return false;
  return !!nearest(r, [r.board]);
}

function sheepHitRects(r) {
  if (!r.sheep) return [];
  return computeNormalizedHitRects(r, {
    pad: 0.02,
    getObjects: () => {
      if (docked(r)) return dockTargets(r).map((object) => ({ object, pad: 0.02 }));
      const list = [{ object: r.sheep, pad: 0.02 }];
      for (const part of forelimbParts(r)) list.push({ object: part, pad: 0.02 });
      const base = r.config.showNumpad ? r.boardBase98 : r.boardBase;
      if (base) list.push({ object: r.board, pad: 0.014 });
      if (r.mouseGroup) list.push({ object: r.mouseGroup, pad: 0.018 });
      if (r.deskGamepad && r.A.gpBlend > 0.35) list.push({ object: r.deskGamepad.group, pad: 0.018 });
      if (r.deskTablet && r.A.tbBlend > 0.35) list.push({ object: r.deskTablet.group, pad: 0.018 });
      if (r.dream && r.dream.group.visible) list.push({ object: r.dream.group, pad: 0.02 });
      return list;
    },
  });
}

function sheepHoverCursor(r, x, y) {
  if (asleep(r)) return hitTestSheepSleepBody(r, x, y) ? 'pointer' : 'default';
  if (inBreak(r)) {
    if (hitTestSheepCloud(r, x, y)) return 'pointer';
    return hitTestSheepHead(r, x, y) ? 'grab' : 'default';
  }
  if (hitTestSheepHead(r, x, y)) return 'grab';
  if (hitTestSheepWool(r, x, y) || hitTestSheepPart(r, x, y) || hitTestPetKey(r, x, y) || hitTestPetMouse(r, x, y)) return 'pointer';
  return 'default';
}

// --- Pokes ---

const particle = (r, kind) => r.spawnParticle(kind);

// A wool poke: a giggle, or a cheer at the third poke within 3000 ms; a poke during a cheer extends it.
function pokeSheepWool(r, now = performance.now()) {
  const A = r.A;
  A.petSpring = Math.min(A.petSpring, -0.04);
  A.petSpringVel = Math.min(A.petSpringVel, -2.6);
  const h = r.handlers || {};
  if (A.tickleKind === 2 && now < A.tickleUntil) {
    A.tickleUntil = Math.max(A.tickleUntil, now + 950);
    particle(r, 'star');
    if (typeof h.onSheepWoolPoke === 'function') h.onSheepWoolPoke(true, true);
    wakePetRenderLoop(r);
    return true;
  }
  const pokes = A.woolPokes;
  const windowMs = SHEEP_TIMING.MEGA_FLUFF_WINDOW_MS;
  let n = 0;
  for (let i = 0; i < pokes.length; i += 1) if (now - pokes[i] <= windowMs) pokes[n++] = pokes[i];
  pokes.length = n;
  pokes.push(now);
  const cheer = pokes.length >= 3;
  if (cheer) {
    pokes.length = 0;
    A.tickleKind = 2;
    A.tickleStart = now;
    A.tickleUntil = now + 1900;
    particle(r, 'star');
    particle(r, 'heart');
    particle(r, 'star');
  } else {
    A.tickleKind = 1;
    A.tickleStart = now;
    A.tickleUntil = now + 1250;
    particle(r, 'heart');
    particle(r, 'star');
  }
  if (typeof h.onSheepWoolPoke === 'function') h.onSheepWoolPoke(true, cheer);
  wakePetRenderLoop(r);
  return true;
}

function pokeSheepCloud(r, now = performance.now()) {
  const d = r.dream;
  if (!d || !d.group.visible) return false;
  const A = r.A;
  d.shakeAt = now;
  d.leapAt = now;
  d.rainT = 1;
  d.rainSeed = (d.rainSeed || 0) + 1;
  A.petSpring = Math.min(A.petSpring, -0.07);
  A.petSpringVel = Math.min(A.petSpringVel, -4.4);
  particle(r, 'star');
  const h = r.handlers || {};
  if (typeof h.onSheepCloudShake === 'function') h.onSheepCloudShake();
  wakePetRenderLoop(r);
  return true;
}

function triggerSheepImpact(r, x, y, side = 0) {
  const A = r.A;
  const canvas = r.renderer && r.renderer.domElement;
  if (canvas) canvas.style.cursor = 'grabbing';
  A.petSpring = Math.min(A.petSpring, -0.11);
  A.petSpringVel = Math.min(A.petSpringVel, -8.2);
  r.petRubImpulse = Math.max(r.petRubImpulse || 0, 0.8);
  if (r.sm && Number.isFinite(side)) r.sm.petSide = (r.sm.petSide || 0) + (side - (r.sm.petSide || 0)) * 0.48;
  spawnPetImpactSparkles(r, x, y);
  wakePetRenderLoop(r);
}

export {
  hitTestSheepHead, hitTestSheepWool, hitTestSheepPart, hitTestSheepSleepBody, hitTestSheepCloud, hitTestSheepAnySolid,
  hitTestSheepKeyboard, sheepHitRects, sheepHoverCursor, pokeSheepWool, pokeSheepCloud, triggerSheepImpact, headSide,
};
