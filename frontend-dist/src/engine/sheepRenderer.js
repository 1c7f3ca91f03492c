// The sheep species renderer: a cloud-fleeced lamb at its desk, wool pokes and cheers, and the dream cloud of its
// break scene, on the shared stage and desk gear.
import { initPetStage, updatePetStageOverlays, disposePetStage } from './petStageOverlay.js?v=1';
import { initUprightDeskGear, stepUprightPeripheralPaw } from './uprightDeskGear.js?v=1';
import { applyDeskKeyboardLayout3D, resolveKeyboardTarget3D, computeDeskMouseTarget3D } from './deskKeyboard3D.js?v=1';
import { markSceneTexturesNeedsUpdate } from './framePacer.js?v=1';
import { createAccessoryMotionCtx } from './species/sharedRenderHelpers.js?v=1';
import { beginSpeciesFrame, endSpeciesFrame } from './species/speciesFrameLoop.js?v=1';
import { getSkinById } from './petSkins.js?v=1';
import { resolveDeskTheme } from './petPresets.js?v=1';
import { QUILO_TIMING, NUMPAD_FALLBACK_MAP, SPECIAL_KEY_FALLBACK_MAP } from './petTimingTables.js?v=1';
import { pickHex } from './colorUtils.js?v=5';
import { createPetDragPhysicsState } from './petDragPhysics.js?v=1';
import { stepPetRecycleMotion, updatePetRecycleProp } from './recycleRuntimeBridge.js?v=1';
import { createSausageScratch } from './petLimbGeometry3D.js?v=1';
import { registerEdgeGripPawBuilder } from './edgeDockPaw3D.js?v=1';
import { buildSheepEdgeDockPaw3D } from './edgeDockPaws/sheepPaw3D.js?v=1';
import {
  isPlushHoodAccessory, isEarOutHoodAccessory, isCrownEarHidingHatAccessory, isSingleEarRightHatAccessory,
} from './shopCatalog.js?v=1';
import {
  applySharedPetConfig, bindCanvasPointerKeys, applySwitchActorState, setPetDragState, setPetEdgeDock,
  clearPetVisualKeysAndChips, spawnPetKeyChip, applyPetAccessorySlots, hitTestPetMouse,
  getPetKeyObj, applyPetDeskTheme, updatePetChipsFrame, updatePetKeyboardThemeFrame,
} from './petInputAndChips.js?v=1';
import { SHEEP_SKINS, SHEEP_SKIN_FIELDS, SHEEP_TIMING } from './sheepConfig.js?v=1';
import { setSheepMaterialMap } from './sheepFleece3D.js?v=1';
import {
  createSheepMaterials, applySheepSkinColors, tintSheepHeadItems, buildSheepModel, disposeSheepModel,
} from './species/sheep/sheepModel3D.js?v=1';
import * as Anim from './species/sheep/sheepAnimate.js?v=1';
import * as Touch from './species/sheep/sheepTouch.js?v=1';
import { disposeSkinTextures } from './species/skinTextureImages.js?v=1';
import {
  updateSpeciesPointer, decideSpeciesIdle, stepBuiltInHeadItems, spawnGlyphParticle, drawSpeciesScene,
  applySkinImageMaps,
} from './species/deskSpeciesParts.js?v=1';
import { DeskSpeciesRenderer } from './species/deskSpeciesRenderer.js?v=1';
import { parentSpaceChild } from './species/accessoryMount.js?v=1';

registerEdgeGripPawBuilder('sheep', buildSheepEdgeDockPaw3D);

const Q = QUILO_TIMING;
const KEY_LOOKUP = Object.freeze({ numpadFallbackMap: NUMPAD_FALLBACK_MAP, specialFallbackMap: SPECIAL_KEY_FALLBACK_MAP });
const DRAG_MOTION_OPTS = Object.freeze({ velMax: 4, offsetMax: 1, speedDivisor: 3.6 });
const DESK_THEME_FIELDS = Object.freeze(['base', 'keyPlain', 'keyMod', 'keyAccent', 'mouseBody', 'mouseRim', 'mouseLine', 'mouseWheel']);
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const nowMs = () => performance.now();
const hex6 = (v) => {
  const h = pickHex(v, null);
  return h ? h.toLowerCase() : null;
};

// A "sheep" record laid over the built-in entry of its id (else the first); only six-digit colours are taken.
function resolveSheepSkin(id) {
  const rec = getSkinById(id || 'cloud_sheep');
  if (!rec || rec.species !== 'sheep') return SHEEP_SKINS[0];
  const base = SHEEP_SKINS.find((s) => s.id === rec.id) || SHEEP_SKINS[0];
  const skin = { ...base, id: rec.id, name: rec.name || base.name, species: 'sheep', isCustom: !!rec.isCustom };
  for (const k of SHEEP_SKIN_FIELDS) {
    const v = hex6(rec[k]);
    if (v) skin[k] = v;
  }
  const desk = { ...base.deskTheme };
  if (rec.deskTheme && typeof rec.deskTheme === 'object') {
    for (const k of DESK_THEME_FIELDS) {
      const v = hex6(rec.deskTheme[k]);
      if (v) desk[k] = v;
    }
  }
  skin.deskTheme = desk;
  if (rec.textures && typeof rec.textures === 'object') skin.textures = rec.textures;
  return skin;
}

// Where the ears sit: their rest, or flared out through an ear-out hood.
function computeSheepEarOutFlareTargets(flare) {
  return flare ? { xAbs: 0.915, y: 0.1, z: 0.055, rotZDelta: -0.16 } : { xAbs: 0.88, y: 0.1, z: 0.03, rotZDelta: 0 };
}

// How the fleece makes way for a head item.
function resolveSheepWoolTuckMode(headAccessory, shown = true) {
  if (!shown || !headAccessory) return 'full';
  if (isPlushHoodAccessory(headAccessory) || isEarOutHoodAccessory(headAccessory)) return 'hood';
  if (isCrownEarHidingHatAccessory(headAccessory) || isSingleEarRightHatAccessory(headAccessory)) return 'crown_tuck';
  return 'full';
}

const STAR_PARTICLE = Object.freeze({ glyph: '✦', life: 0.85, color: '#f5be41', drift: 22 });
const HEART_PARTICLE = Object.freeze({ glyph: '♥', life: 0.85, drift: 22 });

class SheepDeskRenderer extends DeskSpeciesRenderer {
  constructor(host, sm, config = {}, handlers = {}) {
    super(host, sm, config, handlers, 'sheep');
    this.dragMotionOpts = DRAG_MOTION_OPTS;
    this.KB = { unit: 0.18, z0: 0.92, x0: 0 };
    this.KEY_TOP = 0.2;
    this.DESK_DX = 0.2825;
    this.DESK_DIR = 1;
    this.defaultMouseAccessory = 'mouse_cloud';
    initPetStage(this, {
      species: 'sheep', cam: { x: 0, y: 5, z: 10.4 }, look: { x: 0, y: 1.38, z: 0.45 },
      onContextRestoredExtra: () => markSceneTexturesNeedsUpdate(this.scene),
    });
    const T = this.THREE;
    this.MOUSE_HOME = { x: -1.5125, y: 0, z: 1.08 };
    this.MOUSE_BASE = { x: -1.5125, z: 1.08 };
    this.REST = { L: new T.Vector3(-0.35, 0.74, 0.72), R: new T.Vector3(0.35, 0.74, 0.72) };
    this.UP = { L: new T.Vector3(-0.48, 0.74, 0.88), R: new T.Vector3(0.48, 0.74, 0.88) };
    this._hitColor = new T.Color('#8ec7f5');
    this._sausageScratch = createSausageScratch(T);
    this._dragPhysics = createPetDragPhysicsState();
    this.accessoryMotionCtx = createAccessoryMotionCtx();
    this.dragBlend = 0;
    this.A = Anim.createSheepAnimState();
    this._frame = { flags: null, now: 0, dt: 0.016, realDt: 0.016, w: 420, h: 330, d: 0 };
    this.activeSkin = resolveSheepSkin(this.config.skin);
    createSheepMaterials(this, this.activeSkin);
    this.board = null;
    this.kbRig = null;
    this.boardBase = null;
    this.boardBase98 = null;
    this.keyMap = null;
    this.uniqueKeys = null;
    this.keyMeshes = null;
    this.numpadKeyMeshes = null;
    initUprightDeskGear(this, {
      species: 'sheep', deskTheme: resolveDeskTheme(this.activeSkin, this.config), mouseVariant: 'dome', keyRestY: 0.145,
      curveSegments: 8, withShatter: true,
    });
    for (const key of this.uniqueKeys) {
      key.depth = 0;
      key.vel = 0;
    }
    buildSheepModel(this);
    // What the shop accessories mount on (the options of their mount). The neck and back groups sit at the neck
    // and the back; shop items are laid in torso space, so they go in a child of each that undoes its offset.
    this.shopNeckGroup = parentSpaceChild(T, this.neckAccessoryGroup, 'shopNeckGroup');
    this.shopWingsGroup = parentSpaceChild(T, this.wingsAccessoryGroup, 'shopWingsGroup');
    this.accessoryMount = {
      species: 'sheep', headGroup: this.headAccessoryGroup, neckGroup: this.shopNeckGroup, wingsGroup: this.shopWingsGroup, legGroup: null,
      bodyMesh: this.bodyMesh, headphoneModels: this.headphoneModels, earGroups: [this.ears.L.group, this.ears.R.group],
      board: this.board, kbRig: this.kbRig,
    };
    bindCanvasPointerKeys(this, {
      resolveHoverCursor: (x, y) => Touch.sheepHoverCursor(this, x, y), headScreenX: () => this._headScreenX(),
    });
    this._startSpecies('cloud_sheep');
  }

  // --- Settings and skin ---

  applyConfig(patch) {
    if (!patch || typeof patch !== 'object' || this.disposed) return;
    applySharedPetConfig(this, patch, { onLayoutChange: () => clearPetVisualKeysAndChips(this) });
    this._syncEyeStyle(patch);
  }

  applyDeskLayout() {
    if (!this.kbRig) return;
    const m = applyDeskKeyboardLayout3D(this.kbRig, { showNumpad: !!this.config.showNumpad, leftHandedMouse: !!this.config.leftHandedMouse, kbUnit: this.KB.unit, deskDx: this.DESK_DX, mouseZ: 1.08 });
    this.DESK_DIR = m.deskDir;
    this.MOUSE_BASE = { x: m.mouseBaseX, z: 1.08 };
    if (this.mouseGroup) this.mouseGroup.position.set(m.mouseBaseX, 0, 1.08);
    if (this.mouseTrail && this.mouseTrail.clear) this.mouseTrail.clear();
  }

  setSkin(id) {
    const skin = resolveSheepSkin(id);
    this.activeSkin = skin;
    this.config.skin = skin.id;
    this._appliedSkinId = skin.id;
    applySheepSkinColors(this, skin);
    this._hitColor.set(skin.hitColor);
    for (const side of ['L', 'R']) this.vPaws[side].dockPaw.syncColors(skin.paw, { cuff: skin.fur, cleft: skin.claw });
    this._applySkinImages(skin);
    applyPetDeskTheme(this);
    this._retintHeadItems();
    this.wakeRenderLoop();
  }

  _applySkinImages(skin) {
    const M = this.M;
    applySkinImageMaps(this, skin, ['body', 'head'], (slot, tex) => setSheepMaterialMap(slot === 'body' ? M.wool : M.face, tex));
  }

  _retintHeadItems() {
    const cfg = this.config;
    for (const slot of ['head', 'face']) {
      const id = cfg[`${slot}Accessory`];
      if (id === 'classic' || id === 'retro' || id === 'glasses') tintSheepHeadItems(this, id, cfg[`${slot}AccessoryColor`]);
    }
  }

  setAccessorySlots(slots) {
    const next = applyPetAccessorySlots(this, slots);
    this._applyWoolTuck();
    this.wakeRenderLoop();
    return next;
  }

  applyBuiltInAccessory(id, color, scale) {
    tintSheepHeadItems(this, id, color);
    if (this.headphoneModels[id]) this.headphoneModels[id].scale.setScalar(scale);
  }

  _applyWoolTuck() {
    const head = this._activeHeadAccessory;
    const shown = this.config.headphoneMode !== 'off';
    const mode = resolveSheepWoolTuckMode(head, shown);
    this._woolTuckMode = mode;
    const hood = mode === 'hood';
    this.capMesh.visible = !hood;
    this.capShadow.visible = !hood;
    this.bangs.visible = hood;
    this.bangsShadow.visible = hood;
    this.capMesh.scale.set(1, mode === 'crown_tuck' ? 0.9 : 1, 1);
    const earOut = shown && isEarOutHoodAccessory(head);
    const earsHidden = shown && isPlushHoodAccessory(head);
    this._earFlare = computeSheepEarOutFlareTargets(earOut);
    for (const side of ['L', 'R']) this.ears[side].group.visible = !earsHidden;
  }

  setSwitchActorState(state) {
    applySwitchActorState(this, state, { bodyGroup: this.sheep, defaultScale: 0.96 });
  }

  setDragState(active, opts = {}) {
    if (!!active === !!this.isDragging) return;
    setPetDragState(this, active, { species: 'sheep', grabbingCursor: true, ...(opts || {}) });
  }

  setEdgeDock(edge) { setPetEdgeDock(this, edge); }

  // --- Hit tests and pokes ---

  hitTestHead(x, y) { return Touch.hitTestSheepHead(this, x, y); }
  hitTestSheepWool(x, y) { return Touch.hitTestSheepWool(this, x, y); }
  hitTestInteractivePart(x, y) { return Touch.hitTestSheepPart(this, x, y); }
  hitTestSleepBody(x, y) { return Touch.hitTestSheepSleepBody(this, x, y); }
  hitTestSheepCloud(x, y) { return Touch.hitTestSheepCloud(this, x, y); }
  hitTestAnySolid(x, y) { return Touch.hitTestSheepAnySolid(this, x, y); }
  hitTestKeyboard(x, y) { return Touch.hitTestSheepKeyboard(this, x, y); }
  hitTestMouse(x, y) { return hitTestPetMouse(this, x, y); }
  getNormalizedHitRects() { return Touch.sheepHitRects(this); }
  pokeSheepWool() { return Touch.pokeSheepWool(this, nowMs()); }
  pokeSheepCloud() { return Touch.pokeSheepCloud(this, nowMs()); }
  triggerPetImpact(x, y, side = 0) { Touch.triggerSheepImpact(this, x, y, side); }

  _headScreenX() { return this._screenXOf(this.head); }

  // --- Keys and chips ---

  spawnKeyChip(code, label, stillHeld, now, eventAt, mouseButton) {
    return spawnPetKeyChip(this, { code, label, now, eventAt, mouseButton, stackStepPx: 26, maxStackCount: 2, skipPrivacyCheck: true });
  }

  updateKeyChips(now, frame) { updatePetChipsFrame(this, now, frame.w || 420, frame.h || 330, { keyTopY: 0.72 }); }

  clearVisualKeysAndChips() {
    clearPetVisualKeysAndChips(this, { resetKeyExtra: (k) => { k.depth = 0; k.vel = 0; } });
  }


  resolvePawTarget(target, side) {
    // One argument record per side, refilled (a literal per call would allocate every frame).
    const all = this._pawTargetArgs || (this._pawTargetArgs = {});
    const a = all[side] || (all[side] = {
      target: null, side, getKeyObj: (code) => getPetKeyObj(this, code, KEY_LOOKUP), keyMap: null, kb: this.KB, deskDx: this.DESK_DX,
      deskDir: 1, spaceOffsetScale: 0.3, restPos: this.REST[side], out: { x: 0, z: 0 },
    });
    a.target = target;
    a.keyMap = this.keyMap;
    a.deskDir = this.DESK_DIR;
    return resolveKeyboardTarget3D(a, a.out);
  }

  computeDeskMouseTarget(opts, out) {
    const args = this._mouseTargetArgs || (this._mouseTargetArgs = {
      wigX: 0, wigY: 0, active: true, pointerNorm: null, pointerClient: null, pointerActive: false, demoMouseActive: false,
      extraOutwardShift: 0, mouseBaseX: 0, mouseBaseZ: 0, deskDir: 1, viewportW: 1280, viewportH: 720,
    });
    args.wigX = opts.wigX || 0;
    args.wigY = opts.wigY || 0;
    args.active = opts.active !== false;
    args.pointerClient = opts.pointerClient || null;
    args.pointerActive = !!opts.pointerActive;
    args.demoMouseActive = !!opts.demoMouseActive;
    args.mouseBaseX = this.MOUSE_BASE.x;
    args.mouseBaseZ = this.MOUSE_BASE.z;
    args.deskDir = this.DESK_DIR;
    args.viewportW = globalThis.innerWidth > 0 ? innerWidth : 1280;
    args.viewportH = globalThis.innerHeight > 0 ? innerHeight : 720;
    return computeDeskMouseTarget3D(args, out);
  }

  stepPeripheralPaw(side, opts) { return stepUprightPeripheralPaw(this, side, opts); }

  // Particles: the shared effects, else a glyph that rises and fades for 0.85 s.
  spawnParticle(kindOrRecord) {
    const rec = typeof kindOrRecord === 'string' ? { kind: kindOrRecord } : kindOrRecord || {};
    spawnGlyphParticle(this, rec, rec.kind === 'star' ? STAR_PARTICLE : HEART_PARTICLE);
  }

  // --- Frame ---

  _decide(f) {
    const A = this.A;
    const transition = (f.asleep && A.sleepBlend < 0.995) || (!f.asleep && A.sleepBlend > 0.005);
    const springRest = Math.abs(A.petSpring) < 0.004 && Math.abs(A.petSpringVel) < 0.01;
    const still = !transition && springRest && A.breakBlend <= 0.004 && A.tickleKind === 0 && A.dizzyBlend <= 0.002 && A.angryBlend <= 0.01;
    return decideSpeciesIdle(this, f, still);
  }

  _animate(now, syncInit = false) {
    const F = beginSpeciesFrame(this, now, syncInit);
    if (!F) return;
    const f = F.flags;
    const t = F.now;
    updateSpeciesPointer(this, F, this.head);
    Anim.stepSheepMood(this, F);
    Anim.stepSheepDesk(this, F);
    Anim.stepSheepBody(this, F);
    Anim.stepSheepDream(this, F);
    Anim.stepSheepGaze(this, F);
    Anim.stepSheepHead(this, F);
    const m = stepPetRecycleMotion(this, 'sheep', f, F.dt, t, Boolean(this._switchActor));
    Anim.stepSheepRecycle(this, F, m);
    Anim.stepSheepDock(this, F);
    this._applySwitchActorPose(F);
    Anim.stepSheepEars(this, F);
    Anim.stepSheepEyes(this, F);
    Anim.stepSheepTail(this, F);
    Anim.stepSheepForelimbs(this, F);
    Anim.stepSheepProps(this, F);
    stepBuiltInHeadItems(this, F, this.A.sleepBlend);
    this._showShopAccessories(F, this.A.sleepBlend, this.A.dockBlend);
    Anim.stepSheepAccessories(this, F);
    updatePetRecycleProp(this, m, t, { headWorldY: 2.18 });
    updatePetKeyboardThemeFrame(this);
    this._draw(F);
    updatePetStageOverlays(this, this._overlayFrame(F, f));
    endSpeciesFrame(this, F);
  }

  _applySwitchActorPose() {
    const actor = this._switchActor;
    if (!actor) return;
    const root = this.sheep;
    root.position.x += actor.x || 0;
    root.position.y += actor.y || 0;
    root.position.z += actor.z || 0;
    root.rotation.x += actor.rotX || 0;
    root.rotation.y += actor.rotY || 0;
    root.rotation.z += actor.rotZ || 0;
    root.scale.set(0.96 * (actor.scaleX ?? 1), 0.96 * (actor.scaleY ?? 1), 0.96 * (actor.scaleZ ?? 1));
    if ((actor.inBoxTuck || 0) >= 0.95) {
      root.rotation.x = actor.rotX || 0;
      root.rotation.z = actor.rotZ || 0;
    }
  }

  _overlayFrame(F, f) {
    const o = this._overlayArgs || (this._overlayArgs = {
      species: 'sheep', now: 0, dt: 0, w: 0, h: 0, dkb: 0, sw: null, flags: null, asleep: false, pomoCrownOffsetY: 1.31,
      pomoAnchorOffsetY: 1.78, daydreamHeadMesh: null, daydreamEars: [null, null], daydreamCrownOffsetY: 1.31, zzzVisible: false,
      zzzOffsetX: 0.52, zzzOffsetY: 0.69, particleAnchorOffsetY: 0.85,
    });
    o.now = F.now;
    o.dt = F.dt;
    o.w = F.w;
    o.h = F.h;
    o.dkb = this.A.dockBlend;
    o.sw = this._switchActor;
    o.flags = f;
    o.asleep = f.asleep;
    o.daydreamHeadMesh = this.headMesh;
    o.daydreamEars[0] = this.ears.L.outer;
    o.daydreamEars[1] = this.ears.R.outer;
    o.zzzVisible = f.asleep;
    return o;
  }

  _outlineExcludeList() {
    if (!this._outlineExclude) {
      this._outlineExclude = [this.board, this.mouseGroup, this.floorShadow, this.headItems.group, this.dizzyFx.halo.group,
        this.dream.group, this.deskGamepad && this.deskGamepad.group, this.deskTablet && this.deskTablet.group].filter(Boolean);
    }
    return this._outlineExclude;
  }

  _draw() {
    drawSpeciesScene(this, this._petRoots || (this._petRoots = [this.sheep]), this.activeSkin.halo);
  }

  dispose() {
    if (this.disposed && this._stageDisposed) return;
    if (this._unbindCanvasPointerKeys) this._unbindCanvasPointerKeys();
    for (const p of this.particles || []) p.el?.remove();
    disposeSheepModel(this);
    disposePetStage(this, { clearVisualKeys: true });
    disposeSkinTextures(this);
    this.disposed = true;
  }
}

export { SheepDeskRenderer, resolveSheepSkin, computeSheepEarOutFlareTargets, resolveSheepWoolTuckMode, SHEEP_TIMING };
