// The accessory builder: turns a shop accessory id into a group hung on the pet (head, neck, wings or legs),
// applies colour, scale and material, animates and frees it; and builds free-standing preview models.
//
// One mount handle per species renderer (see species/accessoryMount.js):
//   mountShopAccessories(species, { headGroup, neckGroup, wingsGroup, legGroup, bodyMesh, sleepBodyMesh,
//     getSleepBodyMesh, bodyCoverHideMeshes, getArmMeshes, getArmRootMeshes, headphoneModels, lazy, earGroups,
//     board, kbRig, enableDesktopSnow, crownProfile })
//   -> { has, ensure, getModel, pruneUnused, update(now, reduceMotion, context), applyColor, applyScale,
//        applyMaterial, setSwitchBoxTuck, setNeckAccessoryActive, setNeckMotionClearance, setNeckAnchorY,
//        setCatNeckProfile, isNeckAccessory, getSlot, isCrownAccessory, dispose }
// headGroup is in head units (the species' head ellipsoid has SPECIES_REAL_HEAD_RADII), neckGroup and
// wingsGroup in torso space (the torso contour's space: y up from the floor, +z toward the viewer).
import {
  getThree, makeHelpers, applyAccessoryTint, attachPreviewHooks, centerGroupOnBounds, finNum,
} from './shop3DCommon.js?v=1';
import {
  getAccessorySlot, normalizePlushHoodMaterial, doesHeadAccessorySuppressBody, isCrownEarHidingHatAccessory,
  isEarHidingHeadAccessory, isEarOutHoodAccessory, isPlushHoodAccessory, isSingleEarRightHatAccessory,
} from './shopCatalog.js?v=1';
import { isMouseAccessoryId, buildStandaloneMouse3D } from './shopMouse3D.js?v=1';
import { disposeSceneResources } from './framePacer.js?v=1';
import { readActiveSnowHead } from './petSnowHead.js?v=1';
import { createDeskKeyboardSnow3D } from './deskKeyboardSnow3D.js?v=1';
import { createHeadSnowCap3D } from './headSnow3D.js?v=1';
import { spawnStarCelebrationOnHost, spawnStarFloatOnHost } from './starFloatEffects.js?v=1';
import { mountBodyShopAccessories, buildStandaloneBodyAccessory } from './shopBodyAccessories3D.js?v=1';
import {
  buildCatNeckFitProfile, computeCatChinNeckAnchor, computeCatDynamicNeckGuard, conformCatNeckAccessoryGroup, projectCatNeckPoint,
} from './accessories/catNeckFit.js?v=1';
import { bindNeckSurfaceFit } from './accessories/neckSurfaceFit.js?v=1';
import { SPECIES_REAL_HEAD_RADII, own } from './accessories/head/headAnchors.js?v=1';
import { headRegistrations, standaloneHeadItem, CAT_WINTER_SCARF_SPEC, computeCatWinterScarfTailRotations } from './accessories/head/headFamilies.js?v=1';

const SCALE_MODES = Object.freeze(['center', 'bottom', 'bodyWrap', 'headWrap', 'legDecor']);
const NECK_MOUNTS = new Set(['neck', 'wings', 'legs']);
const CAPE_CONFORM_IDS = new Set(['star_cape', 'xmas_cat_cape', 'ocean_sailor_cape']);
const NOT_NECK_WRAPPING = new Set([
  'duck_floatie', 'red_bowtie', 'web_pendant', 'spider_socks', 'spider_socks_open', 'spider_boots', 'spider_moon_anklets',
  'xmas_spider_socks', 'chef_apron_coat',
]);
const PREVIEW_SIZE = 1.65;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clampScale = (s) => (typeof s === 'number' && Number.isFinite(s) ? clamp(s, 0.7, 1.3) : 1);

function isFluffyPlushHoodAccessory(id, material) {
  if (typeof id !== 'string') return false;
  if (id.startsWith('plush_hood_fluffy_')) return true;
  if (!isPlushHoodAccessory(id)) return false;
  const m = normalizePlushHoodMaterial(material);
  return m === 'lambswool' || m === 'fur';
}

function isNeckWrappingBodyAccessory(id) {
  return typeof id === 'string' && id.length > 0 && !NOT_NECK_WRAPPING.has(id);
}

// --- Scaling ---

let _box = null;
let _inv = null;
let _tmp = null;

// The local bounding box of a group's meshes (in the group's own frame).
function localBounds(group, out) {
  out.makeEmpty();
  group.updateMatrixWorld(true);
  _inv.copy(group.matrixWorld).invert();
  group.traverse((o) => {
    if (!o.isMesh || !o.geometry) return;
    const g = o.geometry;
    if (!g.boundingBox) g.computeBoundingBox();
    _tmp.copy(g.boundingBox).applyMatrix4(o.matrixWorld).applyMatrix4(_inv);
    out.union(_tmp);
  });
  return out;
}

// Scales a group by a clamped user scale about a pivot chosen by the mode.
function applyAccessoryScale(group, scale = 1, mode = 'center') {
  const T = getThree();
  if (!T || !group) return;
  const u = group.userData;
  if (typeof u.restoreNeckFit === 'function') u.restoreNeckFit();
  const s = clampScale(scale);
  if (typeof u.applyCustomScale === 'function') {
    u.applyCustomScale(s);
    return;
  }
  if (!_box) { _box = new T.Box3(); _inv = new T.Matrix4(); _tmp = new T.Box3(); }
  if (!u._scaleMeta) {
    let pivot;
    if (u.scalePivotLocal) {
      const p = u.scalePivotLocal;
      pivot = new T.Vector3(finNum(p.x), finNum(p.y), finNum(p.z));
    } else {
      const saved = [group.position.clone(), group.quaternion.clone(), group.scale.clone()];
      const parent = group.parent;
      if (parent) parent.remove(group);
      group.position.set(0, 0, 0);
      group.quaternion.identity();
      group.scale.set(1, 1, 1);
      localBounds(group, _box);
      group.position.copy(saved[0]);
      group.quaternion.copy(saved[1]);
      group.scale.copy(saved[2]);
      if (parent) parent.add(group);
      if (_box.isEmpty()) pivot = new T.Vector3();
      else {
        const c = _box.getCenter(new T.Vector3());
        if (mode === 'bottom') c.y = _box.min.y;
        else if (mode === 'bodyWrap') c.y = _box.max.y;
        pivot = c;
      }
    }
    u._scaleMeta = { basePos: group.position.clone(), baseScale: group.scale.clone(), pivot };
  }
  if (mode === 'legDecor') {
    u.customScale = s;
    return;
  }
  const meta = u._scaleMeta;
  const wrap = mode === 'bodyWrap' || mode === 'headWrap';
  const fh = wrap && s < 1 ? 1 - (1 - s) * 0.08 : s;
  const fv = mode === 'headWrap' && s < 1 ? 1 - (1 - s) * 0.14 : mode === 'bodyWrap' && s < 1 ? s : s;
  group.scale.set(meta.baseScale.x * fh, meta.baseScale.y * fv, meta.baseScale.z * fh);
  const off = new T.Vector3(
    meta.pivot.x * meta.baseScale.x * (1 - fh),
    meta.pivot.y * meta.baseScale.y * (1 - fv),
    meta.pivot.z * meta.baseScale.z * (1 - fh),
  ).applyQuaternion(group.quaternion);
  group.position.copy(meta.basePos).add(off);
}

// --- Hood neck seat ---

const SEAT_ROWS = Object.freeze({
  cat: [-0.115, -0.016, 1.084, 1.104, -0.042, -0.008, 0.026, 0.03],
  corgi: [-0.12, -0.012, 1.086, 1.096, -0.04, -0.006, 0.024, 0.028],
  capybara: [-0.105, -0.018, 1.068, 1.088, -0.036, -0.008, 0.02, 0.024],
  hamster: [-0.135, -0.008, 1.096, 1.112, -0.038, -0.004, 0.024, 0.028],
  chinchilla: [-0.195, 0.035, 1.072, 1.092, -0.038, -0.004, 0.02, 0.024],
  sheep: [-0.165, 0.028, 1.075, 1.094, -0.038, -0.004, 0.02, 0.024],
  frog: [-0.105, 0.002, 1.092, 1.094, -0.036, 0, 0.024, 0.024],
  spider: [-0.028, 0, 1.03, 1.03, 0, 0, 0, 0],
});

function inactiveSeat(out) {
  out.active = false; out.dy = 0; out.dz = 0; out.rotX = 0; out.sx = 1; out.sy = 1; out.sz = 1; out.nod01 = 0; out.turn01 = 0;
  return out;
}

// How far the neck group is pulled up into a worn plush hood.
function computeHoodNeckSeatTransform(species, { wearingPlushHood = false, isFluffyHood = false, hoodScale = 1, headPitch = 0, headYaw = 0, headRoll = 0, bowPose = 0 } = {}, out = {}) {
  if (!wearingPlushHood) return inactiveSeat(out);
  const w = 1 - clamp(finNum(bowPose), 0, 1);
  if (w < 0.001) return inactiveSeat(out);
  const row = own(SEAT_ROWS, species) || SEAT_ROWS.cat;
  const s = clampScale(hoodScale);
  const k = (isFluffyHood ? 1 : 0.8) * (1 + Math.max(0, s - 1) * 0.72) * w;
  const nod = clamp(finNum(headPitch) / 0.28, 0, 1);
  const turn = clamp((Math.abs(finNum(headYaw)) + 0.6 * Math.abs(finNum(headRoll))) / 0.45, 0, 1);
  out.active = true;
  out.dy = row[0] * k + row[4] * nod * w - 0.012 * turn * w;
  out.dz = row[1] * k + row[5] * nod * w;
  out.sx = 1 + (row[2] - 1) * k + row[6] * nod * w + 0.006 * turn * w;
  out.sz = 1 + (row[3] - 1) * k + row[7] * nod * w + 0.008 * turn * w;
  out.rotX = 0;
  out.sy = 1;
  out.nod01 = nod;
  out.turn01 = turn;
  return out;
}

// --- Mount handle ---

function createInertHandle() {
  const no = () => false;
  const nothing = () => {};
  return {
    inert: true, has: no, ensure: () => null, getModel: () => null, pruneUnused: nothing, update: nothing, applyColor: nothing,
    applyScale: nothing, applyMaterial: nothing, setSwitchBoxTuck: nothing, setBoxTuck: nothing, setNeckAccessoryActive: nothing,
    setNeckMotionClearance: nothing, setNeckAnchorY: nothing, setCatNeckProfile: nothing, isNeckAccessory: no,
    getSlot: (id) => getAccessorySlot(id), isCrownAccessory: no, dispose: nothing,
  };
}

const _warned = new Set();
function warnOnce(key, message, err) {
  if (_warned.has(key)) return;
  _warned.add(key);
  console.warn(`shopAccessories3D: ${message}`, err && err.message ? err.message : err);
}

function mountShopAccessories(species, options = {}) {
  const T = getThree();
  const {
    headGroup = null, neckGroup = null, wingsGroup = null, legGroup = null, headphoneModels = null, lazy = false, board = null,
    kbRig = null, enableDesktopSnow = true,
  } = options;
  if (!T || !headGroup || !headphoneModels) return createInertHandle();
  const models = headphoneModels;
  const builtIns = new Set(Object.keys(models));
  const registrations = new Map();
  const built = new Set();
  const failed = new Set();
  const animTable = new Map();
  // Plain arrays walked every frame (iterating a Set or a Map allocates its iterator).
  const builtList = [];
  const animIds = [];
  const animLists = [];
  const syncAnimList = () => {
    animIds.length = 0;
    animLists.length = 0;
    for (const [id, list] of animTable) { animIds.push(id); animLists.push(list); }
  };
  const protectedGeos = new Set();
  const shared = { sphere: null, onSphere: (g) => protectedGeos.add(g), widthSegments: 20, heightSegments: 14 };
  const h = makeHelpers(shared);
  let disposed = false;
  let neckTuck = 0;
  let catProfile = null;
  let neckAnchorY = null;
  let keyboardSnow = null;
  let headSnow = null;
  let snowSeen = null;
  const clearance = { active: 0, nod: 0, yaw: 0, roll: 0 };
  const reducedCtx = { reduceMotion: true };
  const idleCtx = { dt: 0.016 };
  if (neckGroup && !neckGroup.userData.neckSeatMatrix) neckGroup.userData.neckSeatMatrix = new T.Matrix4();

  const registerFactory = (id, factory, mount = 'head', crown = false, scaleMode = null) => {
    if (typeof id !== 'string' || !id || typeof factory !== 'function' || builtIns.has(id)) return;
    registrations.set(id, { factory, mount, crown: !!crown, scaleMode: SCALE_MODES.includes(scaleMode) ? scaleMode : crown ? 'bottom' : 'center' });
  };
  for (const r of headRegistrations(species, h)) registerFactory(r.id, r.build, r.mount, r.crown, r.scaleMode);
  mountBodyShopAccessories(species, {
    h, registerFactory, bodyMesh: options.bodyMesh, sleepBodyMesh: options.sleepBodyMesh, getSleepBodyMesh: options.getSleepBodyMesh,
    bodyCoverHideMeshes: options.bodyCoverHideMeshes, getArmMeshes: options.getArmMeshes, getArmRootMeshes: options.getArmRootMeshes,
  });

  // The ids of the model map (built-ins and built items), kept as a list: walking the map's keys each frame
  // would allocate (ids added and removed leave it in dictionary mode).
  const modelKeys = [];
  const syncModelKeys = () => {
    modelKeys.length = 0;
    for (const k of Object.keys(models)) modelKeys.push(k);
  };
  syncModelKeys();
  const modelOf = (id) => (typeof id === 'string' && Object.prototype.hasOwnProperty.call(models, id) ? models[id] : null);
  const isNeck = (id) => NECK_MOUNTS.has(registrations.get(id)?.mount);
  const forEachBuilt = (fn) => {
    for (let i = 0; i < builtList.length; i += 1) {
      const g = modelOf(builtList[i]);
      if (g) fn(g, builtList[i]);
    }
  };

  const conformOne = (id, group) => {
    if (species !== 'cat' || registrations.get(id)?.mount !== 'neck') return;
    const u = group.userData;
    if (typeof u.restoreNeckFit === 'function') u.restoreNeckFit();
    if (catProfile) {
      if (typeof u.setNeckAnchorY === 'function') u.setNeckAnchorY(catProfile.targetNeckY, catProfile);
      if (!u._skipGenericCatNeckConform) conformCatNeckAccessoryGroup(group, catProfile, { isCape: CAPE_CONFORM_IDS.has(id), protectedGeos });
    } else if (neckAnchorY !== null && typeof u.setNeckAnchorY === 'function') {
      u.setNeckAnchorY(neckAnchorY, null);
    }
  };

  const unmount = (id) => {
    const g = modelOf(id);
    built.delete(id);
    const at = builtList.indexOf(id);
    if (at >= 0) builtList.splice(at, 1);
    if (animTable.delete(id)) syncAnimList();
    if (!g) return;
    try {
      if (typeof g.userData.onUnmount === 'function') g.userData.onUnmount();
    } catch (err) {
      warnOnce(`unmount:${id}`, `unmounting ${id} failed`, err);
    }
    if (g.parent) g.parent.remove(g);
    disposeSceneResources(g, { protectedGeometries: protectedGeos });
    delete models[id];
    syncModelKeys();
  };

  const ensure = (id) => {
    if (disposed) return null;
    const reg = typeof id === 'string' ? registrations.get(id) : undefined;
    if (!reg) {
      const m = modelOf(id);
      if (m && !modelKeys.includes(id)) syncModelKeys();
      return m;
    }
    if (built.has(id)) return modelOf(id);
    if (failed.has(id)) return null;
    const anims = [];
    let group = null;
    try {
      group = reg.factory(anims) || null;
    } catch (err) {
      warnOnce(`build:${species}:${id}`, `building ${id} for ${species} failed`, err);
      failed.add(id);
      return null;
    }
    if (!group) return null;
    group.visible = false;
    const target = reg.mount === 'legs' && legGroup ? legGroup : reg.mount === 'wings' && wingsGroup ? wingsGroup
      : (reg.mount === 'neck' || reg.mount === 'wings' || reg.mount === 'legs') && neckGroup ? neckGroup : headGroup;
    target.add(group);
    group.userData.accessoryId = id;
    if (neckTuck && typeof group.userData.setNeckTuck === 'function') group.userData.setNeckTuck(1);
    if (reg.mount === 'neck') {
      conformOne(id, group);
      bindNeckSurfaceFit(species, group, neckGroup, anims, protectedGeos);
    }
    models[id] = group;
    syncModelKeys();
    built.add(id);
    builtList.push(id);
    if (anims.length) {
      animTable.set(id, anims);
      syncAnimList();
    }
    return group;
  };

  const pruneUnused = (keep) => {
    const k = new Set();
    if (keep && typeof keep[Symbol.iterator] === 'function') for (const id of keep) if (id) k.add(id);
    for (const id of [...built]) if (!k.has(id)) unmount(id);
    for (const id of [...failed]) if (!k.has(id)) failed.delete(id);
  };

  const findOrBuild = (id) => modelOf(id) || (registrations.has(id) ? ensure(id) : null);

  const applyColor = (id, color) => {
    const g = findOrBuild(id);
    if (g) applyAccessoryTint(g, color);
  };
  const applyMaterial = (id, material = 'classic') => {
    const g = findOrBuild(id);
    if (g && typeof g.userData.setHoodMaterial === 'function') g.userData.setHoodMaterial(normalizePlushHoodMaterial(material));
  };
  const applyScale = (id, scale = 1) => {
    const g = findOrBuild(id);
    if (!g) return;
    const reg = registrations.get(id);
    g.userData._catNeckUserScale = clampScale(scale);
    applyAccessoryScale(g, scale, reg ? reg.scaleMode : 'center');
    if (reg && catProfile && !catProfile.isIdentity) conformOne(id, g);
  };

  const failItem = (id, err) => {
    warnOnce(`anim:${species}:${id}`, `animating ${id} on ${species} failed`, err);
    unmount(id);
    failed.add(id);
  };

  const update = (now, reduceMotion = false, context = null) => {
    if (disposed) return;
    const t = typeof now === 'number' && Number.isFinite(now) ? now : 0;
    const ctx = context || idleCtx;
    const given = typeof ctx.dt === 'number' && Number.isFinite(ctx.dt) ? ctx.dt : 0.016;
    const dt = given < 0.004 ? 0.004 : given > 0.05 ? 0.05 : given;
    const neckShown = neckGroup ? neckGroup.visible : true;
    for (let i = builtList.length - 1; i >= 0; i -= 1) {
      const id = builtList[i];
      const g = modelOf(id);
      const hook = g && g.userData.syncExternalVisibility;
      if (typeof hook !== 'function') continue;
      const parentShown = g.parent ? g.parent.visible : true;
      try {
        hook(g.visible && neckShown && parentShown, !!reduceMotion, dt);
      } catch (err) {
        failItem(id, err);
      }
    }
    if (reduceMotion) {
      Object.assign(reducedCtx, ctx);
      reducedCtx.reduceMotion = true;
    }
    for (let j = animIds.length - 1; j >= 0; j -= 1) {
      const id = animIds[j];
      const anims = animLists[j];
      const g = modelOf(id);
      if (!g || !g.visible) continue;
      try {
        for (let i = 0; i < anims.length; i += 1) {
          const a = anims[i];
          if (reduceMotion) {
            if (a.poseDriven) a(t, reducedCtx);
          } else {
            a(t, ctx);
          }
        }
      } catch (err) {
        failItem(id, err);
      }
    }
    if (enableDesktopSnow) stepSnow(t, !!reduceMotion);
  };

  const snowWanted = (s) => {
    if (!s) return false;
    const z = s.zones;
    // Named reads (a keyed read of a number by a variable key boxes it).
    if (z && (z.head > 0.001 || z.earL > 0.001 || z.earR > 0.001 || z.shoulderL > 0.001 || z.shoulderR > 0.001 || z.upperBack > 0.001 || z.keyboard > 0.001)) return true;
    if (s.fallingActive || s.snowActive || (s.level || 0) > 0.001) return true;
    if (snowSeen && ((s.burstSeq || 0) > snowSeen.burst || (s.dragShedSeq || 0) > snowSeen.shed)) return true;
    return false;
  };
  // Snow shed by the pet grows the keyboard's ridge where it landed.
  const onKeyboardDeposit = (d) => {
    if (keyboardSnow && d) keyboardSnow.depositAtWorldX(d.x, d.amount);
  };
  function stepSnow(t, reduceMotion) {
    const s = readActiveSnowHead();
    if (!snowSeen) snowSeen = { burst: s ? s.burstSeq || 0 : 0, shed: s ? s.dragShedSeq || 0 : 0 };
    if ((!headSnow || (!keyboardSnow && board && kbRig)) && snowWanted(s)) {
      if (!keyboardSnow && board && kbRig) keyboardSnow = createDeskKeyboardSnow3D(T, { board, kbRig });
      if (!headSnow) {
        headSnow = createHeadSnowCap3D(T, {
          species, crownProfile: options.crownProfile, headGroup, headphoneModels: models, earGroups: options.earGroups,
          bodyMesh: options.bodyMesh, sleepBodyMesh: options.sleepBodyMesh, getSleepBodyMesh: options.getSleepBodyMesh, neckGroup, board,
          kbRig, onKeyboardDeposit, initialBurstSeq: s ? s.burstSeq || 0 : 0, initialDragShedSeq: s ? s.dragShedSeq || 0 : 0,
        });
      }
    }
    if (headSnow) {
      try {
        headSnow.update(t, s, reduceMotion);
      } catch (err) {
        warnOnce(`headSnow:${species}`, 'head snow failed', err);
      }
    }
    if (keyboardSnow) {
      try {
        keyboardSnow.update(t, s, reduceMotion);
      } catch (err) {
        warnOnce(`snow:${species}`, 'keyboard snow failed', err);
      }
    }
  }

  const setSwitchBoxTuck = (hoodTuck = 0, bodyTuck = 0) => {
    const hv = clamp(finNum(hoodTuck), 0, 1);
    const bv = clamp(finNum(bodyTuck), 0, 1);
    forEachBuilt((g) => {
      if (typeof g.userData.setBoxTuck === 'function') g.userData.setBoxTuck(hv);
      if (typeof g.userData.setBodyBoxTuck === 'function') g.userData.setBodyBoxTuck(bv);
    });
  };
  const setNeckAccessoryActive = (active) => {
    neckTuck = active ? 1 : 0;
    forEachBuilt((g) => { if (typeof g.userData.setNeckTuck === 'function') g.userData.setNeckTuck(neckTuck); });
  };
  const setNeckMotionClearance = ({ active = false, nod = 0, yaw = 0, roll = 0 } = {}) => {
    neckTuck = active ? 1 : 0;
    clearance.active = neckTuck;
    clearance.nod = finNum(nod);
    clearance.yaw = finNum(yaw);
    clearance.roll = finNum(roll);
    // Called every frame: a plain loop (a closure per call would allocate).
    for (let i = 0; i < builtList.length; i += 1) {
      const g = modelOf(builtList[i]);
      if (g && typeof g.userData.setNeckMotionClearance === 'function') g.userData.setNeckMotionClearance(clearance);
    }
  };
  const setNeckAnchorY = (y) => {
    neckAnchorY = typeof y === 'number' && Number.isFinite(y) ? y : null;
    forEachBuilt((g) => {
      if (typeof g.userData.restoreNeckFit === 'function') g.userData.restoreNeckFit();
      if (typeof g.userData.setNeckAnchorY === 'function') g.userData.setNeckAnchorY(neckAnchorY, catProfile);
    });
  };
  const setCatNeckProfile = (profile) => {
    catProfile = profile || null;
    if (catProfile && Number.isFinite(catProfile.targetNeckY)) neckAnchorY = catProfile.targetNeckY;
    forEachBuilt((g, id) => conformOne(id, g));
  };

  const dispose = () => {
    if (disposed) return;
    try {
      if (headSnow) headSnow.dispose();
    } catch (err) { /* ignored */ }
    headSnow = null;
    try {
      if (keyboardSnow) keyboardSnow.dispose();
    } catch (err) { /* ignored */ }
    keyboardSnow = null;
    for (const id of [...built]) {
      try { unmount(id); } catch (err) { /* ignored */ }
    }
    try {
      if (shared.sphere) shared.sphere.dispose();
    } catch (err) { /* ignored */ }
    disposed = true;
  };

  const handle = {
    species, has: (id) => typeof id === 'string' && registrations.has(id), ensure, getModel: (id) => modelOf(id), pruneUnused, update,
    applyColor, applyScale, applyMaterial, setSwitchBoxTuck, setBoxTuck: setSwitchBoxTuck, setNeckAccessoryActive,
    setNeckMotionClearance, setNeckAnchorY, setCatNeckProfile, isNeckAccessory: (id) => isNeck(id),
    getSlot: (id) => getAccessorySlot(id, species), isCrownAccessory: (id) => !!registrations.get(id)?.crown, dispose,
    modelIds: () => modelKeys, registeredIds: () => [...registrations.keys()], builtIds: () => [...built], protectedGeometries: protectedGeos,
    getScaleMode: (id) => registrations.get(id)?.scaleMode || null, getMount: (id) => registrations.get(id)?.mount || null,
    // The desk snow of this pet, for probes: the cap's state and the ridge's column heights (null until made).
    getSnowDebug: () => ({
      cap: headSnow ? headSnow.getDebugState() : null, ridge: keyboardSnow ? keyboardSnow.getColumnHeights() : null,
      ridgeBounds: keyboardSnow ? keyboardSnow.getActiveBounds() : null,
    }),
  };
  if (!lazy) for (const id of registrations.keys()) ensure(id);
  return handle;
}

// --- Preview models ---

// A free-standing preview of an item, centred, its largest side 1.65 units; null for ids it cannot build.
function buildStandaloneAccessory3D(id, species = 'cat', { color = 'default', scale = 1, material = 'classic' } = {}) {
  const T = getThree();
  if (!T || typeof id !== 'string' || !id) return null;
  if (isMouseAccessoryId(id)) return buildStandaloneMouse3D(id, color, species, { scale });
  const shared = { sphere: null };
  const h = makeHelpers(shared);
  const anims = [];
  let model = null;
  try {
    model = standaloneHeadItem(id, species, h, anims, material) || buildStandaloneBodyAccessory(id, { h, anims, species });
  } catch (err) {
    warnOnce(`preview:${species}:${id}`, `building the preview of ${id} failed`, err);
    model = null;
  }
  if (!model) {
    if (shared.sphere) shared.sphere.dispose();
    return null;
  }
  for (const a of anims) {
    try { a(1200, reducedPreviewCtx); } catch (err) { warnOnce(`preview-anim:${id}`, `animating the preview of ${id} failed`, err); }
  }
  const wrapper = new T.Group();
  wrapper.name = `preview_${id}`;
  wrapper.add(model);
  centerGroupOnBounds(model);
  const box = new T.Box3().setFromObject(model);
  const size = box.getSize(new T.Vector3());
  const fit = PREVIEW_SIZE / Math.max(size.x, size.y, size.z, 0.2);
  wrapper.scale.setScalar(fit * clampScale(scale));
  wrapper.userData.previewFit = fit;
  wrapper.userData.accessoryId = id;
  if (anims.length) {
    const frozen = Object.freeze({ reduceMotion: true, dt: 0.016 });
    const live = { dt: 0.016, reduceMotion: false };
    let last = null;
    wrapper.userData.updateAnim = (now, reduceMotion = false) => {
      const t = typeof now === 'number' && Number.isFinite(now) ? now : 0;
      live.dt = last === null ? 0.016 : clamp((t - last) / 1000, 0.004, 0.05);
      last = t;
      for (const a of anims) {
        try {
          if (reduceMotion) { if (a.poseDriven) a(t, frozen); } else a(t, live);
        } catch (err) {
          warnOnce(`preview-anim:${id}`, `animating the preview of ${id} failed`, err);
        }
      }
    };
  }
  wrapper.userData.dispose = () => {
    disposeSceneResources(wrapper);
    if (shared.sphere) shared.sphere.dispose();
  };
  applyAccessoryTint(wrapper, color);
  return attachPreviewHooks(wrapper);
}
const reducedPreviewCtx = Object.freeze({ dt: 0.016, reduceMotion: false });

export {
  mountShopAccessories, buildStandaloneAccessory3D, applyAccessoryScale, computeHoodNeckSeatTransform, isFluffyPlushHoodAccessory,
  isNeckWrappingBodyAccessory, SPECIES_REAL_HEAD_RADII, SCALE_MODES, doesHeadAccessorySuppressBody, isCrownEarHidingHatAccessory,
  isEarHidingHeadAccessory, isEarOutHoodAccessory, isPlushHoodAccessory, isSingleEarRightHatAccessory, applyAccessoryTint,
  buildCatNeckFitProfile, computeCatChinNeckAnchor, computeCatDynamicNeckGuard, conformCatNeckAccessoryGroup, projectCatNeckPoint,
  CAT_WINTER_SCARF_SPEC, computeCatWinterScarfTailRotations, spawnStarCelebrationOnHost, spawnStarFloatOnHost,
};
