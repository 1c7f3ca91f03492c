// Frame parts the sheep and the spider renderers share: the curves every species adds (drag physics, music
// groove, off-work, daydream, snow shake, gamepad lean), the act's progress, the pointer gaze, the idle decision,
// the built-in head items' visibility, glyph particles, the outlined draw with the parcel box's hiding and the
// custom skin's images laid on materials.
import { stepPetDragPhysics } from '../petDragPhysics.js?v=1';
import { computeMusicGrooveOffsets, computeOffWorkPhaseCurves, spawnSharedVfxParticle } from '../celebrationAndMusicVfx.js?v=1';
import { computeDaydreamReactionCurves, createDaydreamCurves } from '../daydreamBubble.js?v=1';
import { computeSnowShakeWave } from '../petSnowHead.js?v=1';
import { computeGamepadHeadLean } from '../deskGamepad3D.js?v=1';
import { computeVirtualDepthGaze } from '../gazeMath.js?v=1';
import { resolveOutlineColorHex } from '../petOutlinePass.js?v=1';
import { restoreHiddenBoxMeshes, hidePawMeshesForBox, resolveUprightLayeredNeckDraw } from './sharedRenderHelpers.js?v=1';
import { random } from '../random.js?v=1';
import { getPetKeyObj, spawnPetKeyChip, releasePetChips, isPetPrivate } from '../petInputAndChips.js?v=1';
import { pointerClientOf } from './cat/catAnimatePhases.js?v=1';
import { stepDeskGearDevices } from './deskGearFrame.js?v=1';
import { stepEdgeDockController } from '../edgeDockMath.js?v=1';
import { NUMPAD_FALLBACK_MAP, SPECIAL_KEY_FALLBACK_MAP } from '../petTimingTables.js?v=1';
import { ensureSkinTexture, acceptedImageUrl, drawSkinImage } from './skinTextureImages.js?v=1';

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const BUILT_IN_HEAD_ITEMS = Object.freeze(['classic', 'retro', 'glasses']);
const KEY_FALLBACKS = Object.freeze({ numpadFallbackMap: NUMPAD_FALLBACK_MAP, specialFallbackMap: SPECIAL_KEY_FALLBACK_MAP });
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));

// Drag physics and the shared reaction curves of this frame into F (phys, d, mg, ow, dd, snow, gpLean).
function stepSpeciesCurves(r, F, species, dragProfile) {
  const f = F.flags;
  const rm = r.reduceMotion;
  const opts = r._dragStepOpts || (r._dragStepOpts = { offsetToSwing: 0.2, dt: 0.016, now: 0, isDragging: false, reduceMotion: false });
  opts.dt = F.realDt;
  opts.now = F.now;
  opts.isDragging = !!r.isDragging;
  opts.reduceMotion = rm;
  F.phys = stepPetDragPhysics(r, r._dragPhysics, dragProfile, opts);
  F.d = r.dragBlend || 0;
  F.mg = computeMusicGrooveOffsets(f.musicGrooving ? f : null, r._mg || (r._mg = {}));
  const ow = computeOffWorkPhaseCurves(f, r._ow || (r._ow = {}));
  F.ow = ow.active ? ow : null;
  F.dd = computeDaydreamReactionCurves(f, species, r._dd || (r._dd = createDaydreamCurves()));
  F.snow = computeSnowShakeWave(F.now, f.snowShake ? f.snowShakeAt : -1e9, rm, r._snow || (r._snow = {}));
  F.gpLean = r.A.gpBlend > 0.02 && f.gamepad ? computeGamepadHeadLean(f.gamepad, r.gamepadHeadLean) : null;
}

// The running act's progress 0..1, or -1 without one.
function actProgress(sm, now) {
  if (!sm.act || now < sm.actStartAt || sm.actUntil <= sm.actStartAt) return -1;
  return clamp((now - sm.actStartAt) / (sm.actUntil - sm.actStartAt), 0, 1);
}

// F.pointer: the pointer's direction from `anchor` on screen (-1..1 each way), or null; F.headNdc the anchor's.
function updateSpeciesPointer(r, F, anchor) {
  const client = r.sm.getActivePointerClient ? r.sm.getActivePointerClient(F.now) : null;
  const ndc = r._headNdc || (r._headNdc = new r.THREE.Vector3());
  anchor.getWorldPosition(ndc).project(r.camera);
  F.headNdc = ndc;
  F.pointer = null;
  if (!client || !F.rect || r.config.gazeFollowMouse === false) return;
  const g = r._gazeOut || (r._gazeOut = {});
  const res = computeVirtualDepthGaze(client, F.rect, ndc.x, ndc.y, r.sm.getGazeOrigin ? r.sm.getGazeOrigin() : null, g);
  if (!res.valid) return;
  const p = r._pointerOut || (r._pointerOut = { x: 0, y: 0 });
  p.x = clamp(res.dirX * 2.2, -1, 1);
  p.y = clamp(-res.dirY * 2.2, -1, 1);
  F.pointer = p;
}

// Idle: nothing moving and no input for 2500 ms, or docked at rest; `still` the species' own quiet test.
function decideSpeciesIdle(r, f, still) {
  const now = r._lastAnimAt;
  const sm = r.sm;
  const dock = r.edgeDockCtrl;
  const parts = r.particles.length > 0;
  const chips = !!(r.chips && r.chips.length > 0);
  const dockIdle = !!dock && !!dock.edge && dock.blend > 0.995 && !dock.hovered && dock.patAge < 0 && !parts;
  const quiet = now - Math.max(sm.lastKey || -1e9, sm.lastMouse || -1e9, sm.wokeAt || -1e9) > 2500;
  const notDocked = !dock || (dock.blend < 0.004 && dock.previewBlend < 0.004);
  const busy = f.gamepadBusy || f.tabletBusy || f.isBreak || r._dragPhysics.active || !!sm.act || f.dizzy || f.snowShake
    || f.musicGrooving || f.offWork || (f.recycle && f.recycle.active);
  const idle = (dockIdle || (notDocked && quiet)) && still && !busy && !sm.pet && now >= (sm.happyUntil || 0)
    && (!parts || f.asleep) && !chips;
  const out = r._decision || (r._decision = { idle: false, asleep: false, hidden: false });
  out.idle = idle;
  out.asleep = !!f.asleep;
  out.hidden = !!(globalThis.document && document.hidden);
  return out;
}

// The built-in headphones show while awake; the signature item also asleep; nothing with the items switched off.
function stepBuiltInHeadItems(r, F, sleepBlend) {
  const f = F.flags;
  const mode = r.config.headphoneMode;
  const awake = !f.asleep && sleepBlend < 0.35;
  for (let i = 0; i < BUILT_IN_HEAD_ITEMS.length; i += 1) {
    const id = BUILT_IN_HEAD_ITEMS[i];
    const active = id === r._activeHeadAccessory || id === r._activeFaceAccessory;
    r.headphoneModels[id].visible = active && mode !== 'off' && (id === 'glasses' || awake);
  }
  r.headItems.group.visible = mode !== 'off';
}

// A floating glyph of the species ({glyph, life s, size, color}) on the chip layer, unless a shared effect.
function spawnGlyphParticle(r, rec, spec) {
  if (!r.chipLayer) return false;
  if (spawnSharedVfxParticle(r.chipLayer, r.particles, rec)) return true;
  if (!spec) return false;
  const el = r.chipLayer.ownerDocument.createElement('div');
  el.className = 'cat-heart-float';
  el.textContent = spec.glyph;
  el.style.position = 'absolute';
  el.style.pointerEvents = 'none';
  if (spec.size) el.style.fontSize = spec.size;
  if (spec.color) el.style.color = spec.color;
  r.chipLayer.appendChild(el);
  r.particles.push({ kind: rec.kind || 'heart', el, age: 0, life: spec.life, ox: (random() * 2 - 1) * (spec.drift || 20), oy: 0, anchor: rec.anchor || null });
  return true;
}

// Renders through the outline pass; while the switch actor hides the pet (or tucks it in the box) `roots` and the
// forelimbs are hidden for this render only.
function drawSpeciesScene(r, roots, haloHex) {
  const actor = r._switchActor;
  const hidden = r._hiddenForBox || (r._hiddenForBox = []);
  hidden.length = 0;
  const hideForBox = !!actor && (actor.hidePet || (actor.inBoxTuck || 0) >= 0.95);
  try {
    if (hideForBox) {
      for (let i = 0; i < roots.length; i += 1) {
        if (roots[i].visible) {
          roots[i].visible = false;
          hidden.push(roots[i]);
        }
      }
      if (r.vPaws) hidePawMeshesForBox(r, r.vPaws);
    }
    const o = r._drawOpts || (r._drawOpts = { enabled: true, color: '', radiusCssPx: 1.85, exclude: null, skipExclude: null, unclipped: null, underOutline: null, layeredNeck: null });
    o.enabled = r.config.petOutline !== false;
    if (r._outlineColorOf !== r.config.petOutlineColor || r._outlineHaloOf !== haloHex || !o.color) {
      r._outlineColorOf = r.config.petOutlineColor;
      r._outlineHaloOf = haloHex;
      o.color = resolveOutlineColorHex(r.config.petOutlineColor, haloHex);
    }
    o.exclude = r._outlineExcludeList();
    o.unclipped = r.outlineUnclippedObjects;
    o.underOutline = r.outlineUnderObjects;
    const neckIn = r._layeredNeckIn || (r._layeredNeckIn = { hidePetForBox: false, petRoot: roots[0] });
    neckIn.hidePetForBox = hideForBox;
    o.layeredNeck = resolveUprightLayeredNeckDraw(r, neckIn);
    r.outlinePass.render(r.scene, r.camera, o);
  } finally {
    for (let i = 0; i < hidden.length; i += 1) hidden[i].visible = true;
    hidden.length = 0;
    restoreHiddenBoxMeshes(r);
  }
}

// The machine's queued key landings (chips, and with `lightKeys` the key's glow), chip releases and particles;
// the desk's presence (it gives way to a drag, a dock and a switch that hides it) and the desk devices' swap.
// A mouse landing notes its time in `r._mouseLandAt`. Answers whether the pet types privately.
function stepSpeciesDeskEvents(r, F, { stackStepPx = 26, useKeyObjCode = false, lightKeys = false, skipPrivacyCheck = false } = {}) {
  const A = r.A;
  const sm = r.sm;
  const priv = isPetPrivate(r);
  const lands = sm.consumeLandEvents();
  const chip = r._landChip || (r._landChip = { code: '', label: '', now: 0, eventAt: 0, mouseButton: undefined, stackStepPx: 26, maxStackCount: 2, skipPrivacyCheck: false, useKeyObjCode: false });
  chip.stackStepPx = stackStepPx;
  chip.skipPrivacyCheck = skipPrivacyCheck;
  for (let i = 0; i < lands.length; i += 1) {
    const ev = lands[i];
    if (ev.kind === 'mouse') r._mouseLandAt = F.now;
    if (priv) continue;
    chip.code = ev.code;
    chip.label = ev.label;
    chip.now = F.now;
    chip.eventAt = ev.at;
    chip.mouseButton = ev.kind === 'mouse' ? ev.button : undefined;
    chip.useKeyObjCode = ev.kind !== 'mouse' && useKeyObjCode;
    if (ev.kind !== 'mouse' && lightKeys) {
      const key = getPetKeyObj(r, ev.code, KEY_FALLBACKS);
      if (key) {
        key.glow = 1;
        key.lastHit = F.now;
        A.lastStrikeAt = F.now;
        A.lastKeySide = ev.side === 'L' ? -1 : 1;
      }
    }
    spawnPetKeyChip(r, chip);
  }
  const releases = sm.consumeChipReleases();
  for (let i = 0; i < releases.length; i += 1) releasePetChips(r, releases[i].code, releases[i].at);
  const particles = sm.consumeParticles();
  for (let i = 0; i < particles.length; i += 1) r.spawnParticle(particles[i]);
  let p = 1 - Math.max(hermite01(F.d / 0.68), hermite01(A.dockBlend / 0.55));
  if (r._switchActor && r._switchActor.hideDesk) p = 0;
  A.deskPresence = clamp(p, 0, 1);
  stepDeskGearDevices(r, F, A.deskPresence);
  A.gpBlend = F.gpBlend;
  A.tbBlend = F.tbBlend;
  return priv;
}

// A thin tube along a circular arc of `radius` from angle `start` to `end` (radians), in the xy plane.
function createArcTube(T, radius, start, end, tube, mat) {
  const pts = [];
  for (let i = 0; i <= 12; i += 1) {
    const a = start + ((end - start) * i) / 12;
    pts.push(new T.Vector3(Math.cos(a) * radius, Math.sin(a) * radius, 0));
  }
  return new T.Mesh(new T.TubeGeometry(new T.CatmullRomCurve3(pts), 16, tube, 6, false), mat);
}

// A flat five-pointed star, a point up.
function createFlatStarShape(T, outer, inner) {
  const s = new T.Shape();
  for (let i = 0; i < 10; i += 1) {
    const rr = i % 2 === 0 ? outer : inner;
    const a = Math.PI / 2 + (i * Math.PI) / 5;
    if (i === 0) s.moveTo(Math.cos(a) * rr, Math.sin(a) * rr);
    else s.lineTo(Math.cos(a) * rr, Math.sin(a) * rr);
  }
  s.closePath();
  return s;
}

// The codes of a Map or Set, gathered by forEach into `gatheredCodes` (a for-of would allocate its iterator
// each frame); returns how many.
const gatheredCodes = [];
let _codeCount = 0;
function _gatherCode(_value, code) {
  gatheredCodes[_codeCount] = code;
  _codeCount += 1;
}
function gatherCodes(mapOrSet) {
  _codeCount = 0;
  if (mapOrSet) mapOrSet.forEach(_gatherCode);
  return _codeCount;
}

// One frame of the edge-dock controller (F.dock its pose, A.dockBlend its blend), or null without one.
function stepSpeciesDockController(r, F, species) {
  const ctrl = r.edgeDockCtrl;
  F.dock = null;
  if (!ctrl) {
    r.A.dockBlend = 0;
    return null;
  }
  const gaze = r._dockGaze || (r._dockGaze = { pointer: null, rect: null, headNdcX: 0, headNdcY: 0, origin: null });
  gaze.pointer = pointerClientOf(r.sm, F);
  gaze.rect = F.rect;
  gaze.headNdcX = F.headNdc ? F.headNdc.x : 0;
  gaze.headNdcY = F.headNdc ? F.headNdc.y : 0;
  const opts = r._dockStepOpts || (r._dockStepOpts = { reduceMotion: false, species });
  opts.reduceMotion = r.reduceMotion;
  const pose = stepEdgeDockController(ctrl, F.realDt, gaze, opts);
  F.dock = pose;
  r.A.dockBlend = pose.blend;
  return pose;
}

// The skin's image of each slot on its material: setMap(slot, null) now, setMap(slot, texture) once the image
// is drawn (at once when it was decoded before, else when its decoding ends for this same skin). A slot's
// texture is made only for a skin with an image there.
function applySkinImageMaps(r, skin, slots, setMap) {
  r._skinRevision = (r._skinRevision || 0) + 1;
  for (const slot of slots) {
    setMap(slot, null);
    if (!acceptedImageUrl(r, skin, slot)) continue;
    const entry = ensureSkinTexture(r, slot);
    entry.ctx.clearRect(0, 0, entry.size, entry.size);
    const show = () => {
      setMap(slot, entry.texture);
      r.wakeRenderLoop();
    };
    if (drawSkinImage(r, skin, slot, () => { if (drawSkinImage(r, skin, slot, show)) show(); })) show();
  }
}

export {
  gatherCodes, gatheredCodes, stepSpeciesDockController, stepSpeciesDeskEvents, createArcTube, createFlatStarShape, stepSpeciesCurves, actProgress, updateSpeciesPointer, decideSpeciesIdle, stepBuiltInHeadItems, spawnGlyphParticle,
  drawSpeciesScene, applySkinImageMaps,
};
