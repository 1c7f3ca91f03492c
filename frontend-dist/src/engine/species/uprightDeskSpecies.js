// The frame of a desk species renderer that sits upright behind its keyboard: the stage, the desk gear, skins
// and their pictures, pointer keys, drag, dock, the switch actor, key landings and glows, floating particles,
// hit rectangles, the per-frame loop and disposal. A species class extends it with its model and its pose.
import {
  initPetStage, createPetFrameScheduler, updatePetStageOverlays, disposePetStage, createProceduralCanvasTex,
} from '../petStageOverlay.js?v=1';
import { initUprightDeskGear, stepUprightPeripheralPaw } from '../uprightDeskGear.js?v=1';
import {
  applyDeskKeyboardLayout3D, resolveKeyboardTarget3D, computeDeskMouseTarget3D, KB_DEFAULT, DESK_DX, MOUSE_HOME,
} from '../deskKeyboard3D.js?v=1';
import { shouldSkipRenderFrame, markSceneTexturesNeedsUpdate } from '../framePacer.js?v=1';
import {
  schedulePetRenderFrame, restoreHiddenBoxMeshes, hidePawMeshesForBox, fillSharedAccessoryMotionCtx, resolveUprightLayeredNeckDraw,
  stepEdgeDockPawMotion, resetEdgeDockPawMotion,
} from './sharedRenderHelpers.js?v=1';
import { getSkinById } from '../petSkins.js?v=1';
import { resolveDeskTheme, getSpeciesEyeStyle } from '../petPresets.js?v=1';
import { QUILO_TIMING, SPECIAL_KEY_FALLBACK_MAP, NUMPAD_FALLBACK_MAP } from '../petTimingTables.js?v=1';
import { resolveOutlineColorHex } from '../petOutlinePass.js?v=1';
import { createPetDragPhysicsState, stepPetDragPhysics, getPetDragProfile, computeTopPivotOffset } from '../petDragPhysics.js?v=1';
import { computeVirtualDepthGaze } from '../gazeMath.js?v=1';
import { stepPetRecycleMotion, updatePetRecycleProp } from '../recycleRuntimeBridge.js?v=1';
import {
  stepEdgeDockController, computeDockCameraBasis, computePeekHeadAndPawAnchors, writeEdgeHeadQuaternion,
  writeEdgeGripPawQuaternion, spawnSparkleGlyphs,
} from '../edgeDockMath.js?v=1';
import { computeMusicGrooveOffsets, computeOffWorkPhaseCurves, spawnSharedVfxParticle } from '../celebrationAndMusicVfx.js?v=1';
import { computeDaydreamReactionCurves } from '../daydreamBubble.js?v=1';
import { computeGamepadHeadLean } from '../deskGamepad3D.js?v=1';
import { stepDeskGearDevices } from './deskGearFrame.js?v=1';
import { createSwitchParcelBox3D } from '../switchParcelBox3D.js?v=1';
import {
  applySharedPetConfig, bindCanvasPointerKeys, wakePetRenderLoop, applySwitchActorState, setPetDragState,
  updatePetDragMotion, setPetEdgeDock, setPetEdgeDockPreview, setPetEdgeDockHover, triggerPetEdgeDockPat,
  clearPetChipsOnly, clearPetVisualKeysAndChips, releaseAllPetSvgKeys, spawnPetKeyChip, syncAccessorySlotsFromConfig,
  applyHeadphoneConfig, getPetPomoClockRect, hitTestPetAnySolid, getPetKeyObj, applyPetDeskTheme, releasePetChips,
  updatePetChipsFrame, computeNormalizedHitRects, setPetRayFromClient, firstHit, visibleInScene, hitTestPetKey,
  hitTestPetMouse, isPetPrivate, applyPetAccessorySlots, spawnPetImpactSparkles, hitTestPetWorn, hitTestPetWornHead,
  updatePetKeyboardThemeFrame,
} from '../petInputAndChips.js?v=1';
import { pickHex } from '../colorUtils.js?v=5';
import { collectSkinTextureUrls, decodedImageFor, decodeSkinImage } from './speciesSkins.js?v=1';
import { clamp, clamp01, lerp, easeK } from './speciesMath.js?v=1';
import { ensureSpeciesFloatStyles } from './speciesFloatStyles.js?v=1';
import { mountRendererAccessories, parentSpaceChild, showActiveAccessories, updateNeckClearance } from './accessoryMount.js?v=1';
import { initFloat, placeFloat } from './floatPlacement.js?v=1';

const Q = QUILO_TIMING;
const KEY_FALLBACKS = Object.freeze({ numpadFallbackMap: NUMPAD_FALLBACK_MAP, specialFallbackMap: SPECIAL_KEY_FALLBACK_MAP });
const KBM_REST = Object.freeze({ offsetY: 0, offsetZ: 0, pitchOffset: 0, scaleX: 1, scaleY: 1, scaleZ: 1, vis: 1 });
const nowMs = () => (globalThis.performance ? globalThis.performance.now() : Date.now());

// Scratch records of the frame, shared by every instance (frames of two renderers never interleave).
const _dockGaze = { pointer: null, rect: null, headNdcX: 0, headNdcY: 0, origin: null };
const _pivot = { x: 0, y: 0 };

// A floating element's anchor: a fixed stage point, or `anchorY` above the head projected; into p.ax, p.ay.
function anchorFloat(r, p, w, h) {
  if (p.fixed) {
    p.ax = p.fx;
    p.ay = p.fy;
    return;
  }
  const v = r._particleV;
  r.head.getWorldPosition(v);
  v.y += p.anchorY;
  v.project(r.camera);
  p.ax = ((v.x + 1) / 2) * w;
  p.ay = ((1 - v.y) / 2) * h;
}

// The default motion: rising by `rise` px, drifting sideways, growing from grow[0] to grow[1], fading as
// 1 - c^fadePow; the time and anchor come in the record (numbers passed to a call out of line are boxed).
function moveFloat(r, p) {
  const c = p.prog;
  const s = p.grow ? lerp(p.grow[0], p.grow[1], c) : 1;
  p.px = p.ax + p.ox + p.drift * c;
  p.py = p.ay + p.oy - p.rise * c;
  p.ps = s;
  p.po = 1 - c ** p.fadePow;
  placeFloat(p);
}

class UprightDeskSpeciesRenderer {
  // spec: species, cam, look, className, drag {velMax, offsetMax, speedDivisor}, rub {rubbing, rubScale, rubCap},
  // dragGrabbing, keyRestY, mouseVariant, withShatter, defaultMouse, chip {stackStepPx, maxStackCount, keyTopY},
  // bodyScale.
  constructor(host, sm, config = {}, handlers = {}, spec = {}) {
    this.host = host;
    this.sm = sm;
    this.config = { ...(config || {}) };
    this.handlers = handlers || {};
    this.disposed = false;
    this._canvasPressedKeys = new Map();
    this.reduceMotion = !!this.config.reduceMotion;
    this.spec = spec;
    this.species = spec.species;
    this.KB = { unit: KB_DEFAULT.unit, z0: KB_DEFAULT.z0, x0: 0 };
    this.KEY_TOP = 0.2;
    this.DESK_DX = DESK_DX;
    this.DESK_DIR = 1;
    this.MOUSE_HOME = { x: MOUSE_HOME.x, y: 0, z: MOUSE_HOME.z };
    this.MOUSE_BASE = { x: MOUSE_HOME.x, z: MOUSE_HOME.z };
    this.particles = [];
    this._floats = [];
    this._textureWarnings = new Set();
    this._skinRevision = 0;
    this._canvases = {};
    this.skinTextures = {};
    if (host && host.ownerDocument) ensureSpeciesFloatStyles(host.ownerDocument);
    initPetStage(this, {
      species: spec.species, cam: spec.cam, look: spec.look, withLimbScratch: true,
      onContextRestoredExtra: () => this._onContextRestored(),
    });
    const T = this.THREE;
    this._particleV = new T.Vector3();
    this._headNdc = new T.Vector3();
    this._v1 = new T.Vector3();
    this._v2 = new T.Vector3();
    this._q1 = new T.Quaternion();
    this._q2 = new T.Quaternion();
    this._dragPhysics = createPetDragPhysicsState();
    this._dragProfile = getPetDragProfile(spec.species);
    this.dragBlend = 0;
    this.dockBlend = 0;
    this.petRubImpulse = 0;
    this.activeSkin = this._resolveSkinRecord(this.config.skin);
    this._buildMaterials(this.activeSkin);
    this.board = null;
    this.kbRig = null;
    this.keyMap = null;
    this.uniqueKeys = null;
    this.keyMeshes = null;
    this.numpadKeyMeshes = null;
    initUprightDeskGear(this, {
      species: spec.species, deskTheme: resolveDeskTheme(this.activeSkin, this.config), mouseVariant: spec.mouseVariant || 'classic',
      keyRestY: spec.keyRestY ?? 0.145, curveSegments: spec.curveSegments ?? 6, withShatter: !!spec.withShatter,
    });
    this.defaultMouseAccessory = spec.defaultMouse || null;
    this._buildModel();
    this._mountShopAccessories();
    this.bodyRoot.updateMatrixWorld(true);
    for (const side of ['L', 'R']) this.vPaws[side].position.copy(this.REST[side]).applyMatrix4(this.bodyRoot.matrixWorld);
    this._frame = this._createFrame();
    this._unbindCanvas = bindCanvasPointerKeys(this, {
      resolveHoverCursor: (x, y) => this._hoverCursor(x, y),
      headScreenX: () => this._headScreenX(),
      dragGrabbing: !!spec.dragGrabbing,
      rubbing: spec.rubbing !== false,
    });
    this._overlayArgs = this._createOverlayArgs();
    this.applyConfig({ ...this.config });
    if (!this._appliedSkinId) this.setSkin(this.config.skin);
    syncAccessorySlotsFromConfig(this);
    this._syncViewport();
    this._lastAnimAt = nowMs();
    this._lastRenderTime = -1e9;
    createPetFrameScheduler(this, (t) => this._animate(t, false));
    this._animate(nowMs(), true);
  }

  // --- Hooks a species fills ---
  // _resolveSkinRecord(id) -> its skin record (required); _buildMaterials(skin) and _buildModel() before the
  // first frame; _applySkin(skin) and _paintTextures(skin) on a skin change; _pose(F) once a frame, after the
  // shared steps and before the accessories; _isMoving(flags, now) keeps frames coming; _breakPropHit(x, y)
  // and _pointerExtraHit(x, y) for the cursor; _impactExtra() on an impact; _solidTargets(), _dockTargets(),
  // _hitRectObjects() and _outlineExclude() for hits, rectangles and the outline; _disposeSpecies() frees what
  // the model added; _onContextRestored() after a lost context; hitTestHead, hitTestInteractivePart,
  // hitTestSleepBody and spawnParticle(kind) are the species' own. The model sets this.head, this.headMesh,
  // this.bodyRoot, this.vPaws (uprightForelimbs) and, for the accessory mount, headAccessoryGroup, neckAccessoryGroup,
  // wingsAccessoryGroup, headphoneModels, bodyMesh and ears ({L, R} with .group) for the accessory mount; the
  // pose sets the visibility of the head, neck and wings groups that the accessories then honour.

  _resolveSkinRecord() { throw new Error('species renderer: _resolveSkinRecord missing'); }
  _buildMaterials() {}
  _buildModel() {}
  _applySkin() {}
  _paintTextures() {}
  _pose() {}
  _isMoving() { return false; }
  _breakPropHit() { return false; }
  _pointerExtraHit() { return false; }
  _impactExtra() {}
  _solidTargets() { return []; }
  _dockTargets() { return [this.headMesh, this.vPaws.L.dockPaw.group, this.vPaws.R.dockPaw.group]; }
  _hitRectObjects() { return []; }
  _outlineExclude() { return []; }
  _disposeSpecies() {}
  _onContextRestored() { markSceneTexturesNeedsUpdate(this.scene); }

  // --- Settings and skin ---

  applyConfig(patch) {
    if (!patch || typeof patch !== 'object' || this.disposed) return;
    applySharedPetConfig(this, patch, { onLayoutChange: () => clearPetVisualKeysAndChips(this) });
  }

  applyDeskLayout() {
    if (!this.kbRig) return;
    const m = applyDeskKeyboardLayout3D(this.kbRig, {
      showNumpad: !!this.config.showNumpad, leftHandedMouse: !!this.config.leftHandedMouse, kbUnit: this.KB.unit, deskDx: this.DESK_DX,
      mouseZ: this.MOUSE_HOME.z,
    });
    this.DESK_DIR = m.deskDir;
    this.MOUSE_BASE.x = m.mouseBaseX;
    this.MOUSE_BASE.z = this.MOUSE_HOME.z;
    if (this.mouseGroup) this.mouseGroup.position.set(m.mouseBaseX, 0, this.MOUSE_HOME.z);
    if (this.mouseTrail && this.mouseTrail.clear) this.mouseTrail.clear();
    this._onDeskLayout();
  }

  _onDeskLayout() {}

  // The desk mouse's theme from the desk theme (the shared desk routine asks).
  _mouseTheme(theme) { return theme; }

  setSkin(id) {
    if (this.disposed) return;
    const skin = this._resolveSkinRecord(id);
    this.activeSkin = skin;
    this.config.skin = skin.id;
    this._appliedSkinId = skin.id;
    this._skinRevision += 1;
    this._applySkin(skin);
    this._repaintTextures();
    this._hitColor = this._hitColor || new this.THREE.Color();
    this._hitColor.set(pickHex(skin.hitColor, this.spec.hitColor || '#ffd166'));
    applyPetDeskTheme(this);
    this.wakeRenderLoop();
  }

  // A painted canvas texture of `slot`, made once per renderer.
  _canvasSlot(slot, width = 256, height = width) {
    let c = this._canvases[slot];
    if (!c) {
      c = createProceduralCanvasTex(this.THREE, width, height);
      this._canvases[slot] = c;
      this.skinTextures[slot] = { texture: c.t, canvas: c.c };
    }
    return c;
  }

  // Paints the procedural textures, draws the skin's decoded pictures over them and starts the decoding of the
  // others; a picture decoded after a newer skin or after disposal is dropped, a failed one leaves the paint.
  _repaintTextures() {
    if (!globalThis.document) return;
    const skin = this.activeSkin;
    this._paintTextures(skin);
    const slots = this.spec.textureSlots || [];
    const urls = collectSkinTextureUrls(skin, slots, (key, text) => this._warnOnce(key, text), this.spec.className);
    for (let i = 0; i < urls.length; i += 1) {
      const [slot, url] = urls[i];
      const c = this._canvases[slot];
      if (!c) continue;
      const img = decodedImageFor(url);
      if (img) {
        c.g.drawImage(img, 0, 0, c.width, c.height);
        continue;
      }
      const token = this._skinRevision;
      decodeSkinImage(url).then(() => {
        if (this.disposed || this._skinRevision !== token) return;
        this._repaintTextures();
        this.wakeRenderLoop();
      }, () => {
        if (!this.disposed) this._warnOnce(`decode:${slot}:${url.slice(0, 64)}`, `[${this.spec.className}] Custom skin texture failed to decode: ${slot}`);
      });
    }
    for (const c of Object.values(this._canvases)) c.t.needsUpdate = true;
  }

  // The eye style of the species in the settings, looked up again only when the settings' map changes.
  _eyeStyle() {
    const map = this.config.petEyeStyles;
    if (this._eyeStyleOf !== map || this._eyeStyleValue === undefined) {
      this._eyeStyleOf = map;
      this._eyeStyleValue = getSpeciesEyeStyle(this.species, this.config);
    }
    return this._eyeStyleValue;
  }

  _warnOnce(key, text) {
    if (this._textureWarnings.has(key)) return;
    this._textureWarnings.add(key);
    console.warn(text);
  }

  setReduceMotion(on) {
    this.reduceMotion = !!on;
    this.wakeRenderLoop();
  }

  wakeRenderLoop() { wakePetRenderLoop(this); }

  createParcelBox() { return createSwitchParcelBox3D(this.THREE); }

  setSwitchActorState(state) {
    applySwitchActorState(this, state, { bodyGroup: this.bodyRoot, defaultScale: this.spec.bodyScale || 1 });
  }

  setDragState(active, opts = {}) {
    if (!!active === !!this.isDragging) return;
    setPetDragState(this, active, { species: this.species, grabbingCursor: !!this.spec.dragGrabbing, ...(opts || {}), ...this._dragImpulses(!!active) });
  }

  _dragImpulses() { return {}; }

  updateDragMotion(vx, vy, offsetX, offsetY) {
    updatePetDragMotion(this, vx, vy, offsetX, offsetY, this.spec.drag);
  }

  setEdgeDock(edge) { setPetEdgeDock(this, edge); }
  setEdgeDockPreview(edge) { setPetEdgeDockPreview(this, edge); }
  setEdgeDockHover(on) { setPetEdgeDockHover(this, on); }
  triggerEdgeDockPat(x, y, side = 1) { return triggerPetEdgeDockPat(this, x, y, side); }

  spawnKeyChip(code, label, stillHeld, now, eventAt, mouseButton) {
    const c = this.spec.chip || {};
    return spawnPetKeyChip(this, { code, label, now, eventAt, mouseButton, stackStepPx: c.stackStepPx || 20, maxStackCount: c.maxStackCount || 2 });
  }

  // Called by the stage overlay every frame: each chip over its key, the desk mouse or the pad button.
  updateKeyChips(now, frame) {
    const opts = this._chipFrameOpts || (this._chipFrameOpts = {
      getMousePos: () => (this.mouseGroup ? this.mouseGroup.position : null), keyTopY: (this.spec.chip && this.spec.chip.keyTopY) || this.KEY_TOP + 0.52,
    });
    updatePetChipsFrame(this, now, (frame && frame.w) || 420, (frame && frame.h) || 330, opts);
  }

  clearChipsOnly() { clearPetChipsOnly(this); }
  clearVisualKeysAndChips() { clearPetVisualKeysAndChips(this, { defaultKeyY: this.spec.keyRestY ?? 0.145, resetKeyExtra: (k) => this._resetKeyExtra(k) }); }
  _resetKeyExtra(k) {
    if (k.mesh) k.mesh.scale.y = 1;
    k.depth = 0;
    k.sinkVel = 0;
  }
  releaseAllSvgKeys(opts) { return releaseAllPetSvgKeys(this, opts); }

  resolvePawTarget(target, side, out) {
    const a = this._pawTargetArgs || (this._pawTargetArgs = {
      target: null, side: 'L', getKeyObj: (code) => getPetKeyObj(this, code, KEY_FALLBACKS), keyMap: null, kb: this.KB, deskDx: this.DESK_DX,
      deskDir: 1, spaceOffsetScale: 0.3, restPos: null,
    });
    a.target = target;
    a.side = side;
    a.keyMap = this.keyMap;
    a.deskDir = this.DESK_DIR;
    a.restPos = this.REST[side];
    return resolveKeyboardTarget3D(a, out);
  }

  computeDeskMouseTarget(opts, out) {
    const a = this._mouseArgs || (this._mouseArgs = {
      wigX: 0, wigY: 0, active: true, pointerNorm: null, pointerClient: null, pointerActive: false, demoMouseActive: false,
      extraOutwardShift: 0, mouseBaseX: 0, mouseBaseZ: 0, deskDir: 1, viewportW: 1280, viewportH: 720,
    });
    a.wigX = opts.wigX || 0;
    a.wigY = opts.wigY || 0;
    a.active = opts.active !== false;
    a.pointerClient = opts.pointerClient || null;
    a.pointerActive = !!opts.pointerActive;
    a.demoMouseActive = !!opts.demoMouseActive;
    a.mouseBaseX = this.MOUSE_BASE.x;
    a.mouseBaseZ = this.MOUSE_BASE.z;
    a.deskDir = this.DESK_DIR;
    a.viewportW = globalThis.innerWidth > 0 ? globalThis.innerWidth : 1280;
    a.viewportH = globalThis.innerHeight > 0 ? globalThis.innerHeight : 720;
    return computeDeskMouseTarget3D(a, out);
  }

  stepPeripheralPaw(side, opts) { return stepUprightPeripheralPaw(this, side, opts); }

  // --- Accessories ---

  setAccessorySlots(slots) { return applyPetAccessorySlots(this, slots); }
  setHeadphoneConfig(style, color, mode) { return applyHeadphoneConfig(this, style, color, mode); }

  // --- Hit tests ---

  _ray(x, y) { return setPetRayFromClient(this, x, y); }

  // The nearest hit among `objects` (visible ones only), or null.
  _hit(objects) { return firstHit(this, objects); }

  _headScreenX() {
    const v = this._v1;
    this.head.getWorldPosition(v).project(this.camera);
    const rect = this.renderer.domElement.getBoundingClientRect();
    return rect.left + ((v.x + 1) / 2) * rect.width;
  }

  // The contract's side: -1 right of the head's projected centre, else 1.
  _headSide(x) { return x > this._headScreenX() ? -1 : 1; }

  _docked() { return !!(this.edgeDockCtrl && this.edgeDockCtrl.blend > 0.15); }

  _dockHit(x, y) {
    if (!this._ray(x, y)) return false;
    return !!this._hit(this._dockTargets());
  }

  hitTestKey(x, y) { return this._docked() ? null : hitTestPetKey(this, x, y); }
  hitTestMouse(x, y) { return this._docked() ? false : hitTestPetMouse(this, x, y); }

  hitTestKeyboard(x, y) {
    if (!this.board || !visibleInScene(this.board) || !this._ray(x, y)) return false;
    const base = this.config.showNumpad ? this.boardBase98 : this.boardBase;
    const meshes = this._kbTargets || (this._kbTargets = []);
    meshes.length = 0;
    meshes.push(base);
    for (const m of this.keyMeshes || []) meshes.push(m);
    if (this.config.showNumpad) for (const m of this.numpadKeyMeshes || []) meshes.push(m);
    return !!this._hit(meshes);
  }

  hitTestAnySolid(x, y) {
    return hitTestPetAnySolid(this, x, y, { getDockTargets: () => this._dockTargets(), getTargets: () => this._solidTargets() });
  }

  // A press on a worn head or face item that nothing of the pet or the desk covers counts as the head; any
  // worn item counts as the sleeping body.
  _wornHead(x, y) { return hitTestPetWornHead(this, x, y, this._solidTargets()); }
  _wornSleepBody(x, y) { return hitTestPetWorn(this, x, y) !== null; }

  // The desk gear that counts as solid: keyboard (base and keys) while shown, mouse, gamepad, tablet.
  _deskSolids(list) {
    if (this.board && visibleInScene(this.board)) {
      list.push(this.config.showNumpad ? this.boardBase98 : this.boardBase);
      for (const m of this.keyMeshes || []) list.push(m);
      if (this.config.showNumpad) for (const m of this.numpadKeyMeshes || []) list.push(m);
    }
    if (this.mouseGroup && this.mouseGroup.visible) list.push(this.mouseGroup);
    if (this.deskGamepad && this.deskGamepad.group.visible) list.push(this.deskGamepad.group);
    if (this.deskTablet && this.deskTablet.group.visible) list.push(this.deskTablet.group);
    return list;
  }

  getNormalizedHitRects() {
    return computeNormalizedHitRects(this, {
      getObjects: () => this._hitRectObjects(), pad: 0.015, pomoPad: this.spec.pomoPad || 0, extraDomEls: this._floatHitElements(),
    });
  }

  // The species' own floating page elements that count for the hit rectangles while they show (steam, notes).
  _floatHitElements() {
    const kinds = this.spec.hitFloatKinds;
    const out = [];
    if (!kinds) return out;
    for (const p of this._floats) if (kinds.includes(p.kind) && p.age >= 0 && p.el.isConnected && p.ko > 0) out.push(p.el);
    return out;
  }

  // The keyboard base to list in hit rectangles: the whole board while it lies in pieces.
  _keyboardRectObject() {
    const shattered = this.shatterCtrl && this.sm && this.sm.keyboardFlipUntil > nowMs();
    if (shattered) return this.board;
    return this.config.showNumpad ? this.boardBase98 || this.board : this.boardBase || this.board;
  }

  getPomoClockRect() { return getPetPomoClockRect(this); }

  // Whether `o` lies inside `group`.
  _inside(o, group) {
    for (let n = o; n; n = n.parent) if (n === group) return true;
    return false;
  }

  // The hover cursor: asleep "pointer" over the body; in the break "pointer" over the species' prop, "grab" over
  // the head; otherwise "grab" over the head, "pointer" over a part, a key or the mouse; else "default".
  _hoverCursor(x, y) {
    const sm = this.sm;
    if (sm.mode === 'sleepy') return this.hitTestSleepBody(x, y) ? 'pointer' : 'default';
    if (sm.mode === 'break_reminder') {
      if (this._breakPropHit(x, y)) return 'pointer';
      return this.hitTestHead(x, y) ? 'grab' : 'default';
    }
    if (this.hitTestHead(x, y)) return 'grab';
    if (this._pointerExtraHit(x, y) || this.hitTestInteractivePart(x, y) || this.hitTestKey(x, y) || this.hitTestMouse(x, y)) return 'pointer';
    return 'default';
  }

  // --- Pokes and impacts ---

  // A pat that lands (spec.impact: the pet spring's dip and velocity, the least rub, the petting side's share).
  triggerPetImpact(x, y, side = -1) {
    const canvas = this.renderer && this.renderer.domElement;
    if (canvas) canvas.style.cursor = 'grabbing';
    const im = this.spec.impact;
    const A = this.A;
    if (A.pet.pos > im.pet) A.pet.pos = im.pet;
    if (A.pet.vel > im.vel) A.pet.vel = im.vel;
    this.petRubImpulse = Math.max(this.petRubImpulse || 0, im.rub);
    A.petSide += (side - A.petSide) * im.side;
    this._impactExtra();
    spawnPetImpactSparkles(this, x, y);
    this.wakeRenderLoop();
  }

  triggerPetRub(dx, dy) {
    const d = Math.hypot(dx || 0, dy || 0);
    if (d < 0.5) return;
    this.petRubImpulse = Math.min(1, (this.petRubImpulse || 0) + Math.min(0.35, 0.018 * d));
    this.wakeRenderLoop();
  }

  // --- Particles and notes ---

  // A floating element on the chip layer that the stage overlays move every frame.
  _spawnFloat(fields) {
    if (!this.chipLayer) return null;
    const el = this.chipLayer.ownerDocument.createElement('div');
    el.className = fields.className || 'cat-heart-float';
    if (fields.html) el.innerHTML = fields.html;
    else el.textContent = fields.text || '';
    if (fields.fontPx) el.style.fontSize = `${fields.fontPx}px`;
    if (fields.color) el.style.color = fields.color;
    el.style.position = 'absolute';
    el.style.left = '0';
    el.style.top = '0';
    el.style.pointerEvents = 'none';
    el.style.opacity = '0';
    this.chipLayer.appendChild(el);
    const p = {
      el, kind: fields.kind || 'float', age: -(fields.delay || 0), life: fields.life || 1, ox: fields.ox || 0, oy: fields.oy || 0,
      rise: fields.rise ?? 48, drift: fields.drift || 0, fadePow: fields.fadePow || 1.6, anchorY: fields.anchorY ?? 0.85,
      fixed: !!fields.fixed, fx: fields.fx || 0, fy: fields.fy || 0, grow: fields.grow || null, move: fields.move || null, data: fields.data || null,
      prog: 0.5, ax: 0.5, ay: 0.5, px: 0.5, py: 0.5, ps: 1.5, po: 0.5, kx: NaN, ky: NaN, ks: NaN, ko: NaN,
    };
    initFloat(p);
    this._floats.push(p);
    return p;
  }

  // Steps the species' own floating elements: ended ones leave the page, those not yet started stay clear.
  _stepFloats(F) {
    const list = this._floats;
    const w = F.w;
    const h = F.h;
    let kept = 0;
    for (let i = 0; i < list.length; i += 1) {
      const p = list[i];
      p.age += F.dt;
      if (p.age >= p.life) {
        p.el.remove();
        continue;
      }
      list[kept] = p;
      kept += 1;
      if (p.age < 0) continue;
      p.prog = p.age / p.life;
      anchorFloat(this, p, w, h);
      if (p.move) p.move(this, p);
      else moveFloat(this, p);
    }
    list.length = kept;
  }

  // The shared effects (music notes, confetti, the off-work title) first; answers whether one took it.
  _spawnShared(rec) {
    return !!(this.chipLayer && spawnSharedVfxParticle(this.chipLayer, this.particles, rec));
  }

  _liveParticles(kind) {
    let n = 0;
    for (let i = 0; i < this._floats.length; i += 1) if (this._floats[i].kind === kind) n += 1;
    return n;
  }

  // A tap point in stage pixels from a page point; null without one.
  _stagePoint(x, y, out) {
    if (!(typeof x === 'number' && x - x === 0) || !(typeof y === 'number' && y - y === 0) || !this.host) return null;
    const rect = this.host.getBoundingClientRect();
    out.x = x - rect.left;
    out.y = y - rect.top;
    return out;
  }

  // A world point above the head, in stage pixels.
  _headStagePoint(up, out) {
    const v = this._v2;
    this.head.getWorldPosition(v);
    v.y += up;
    v.project(this.camera);
    const w = this.host ? this.host.clientWidth || 420 : 420;
    const h = this.host ? this.host.clientHeight || 330 : 330;
    out.x = ((v.x + 1) / 2) * w;
    out.y = ((1 - v.y) / 2) * h;
    return out;
  }

  _sparkleGlyphs(x, y, glyphs) {
    return spawnSparkleGlyphs(this.chipLayer || this.host, x, y, glyphs);
  }

  _callHandler(name, a, b) {
    const h = this.handlers && this.handlers[name];
    if (typeof h !== 'function') return;
    try {
      h(a, b);
    } catch (err) {
      console.warn(`[${this.spec.className}] handler ${name} failed:`, err);
    }
  }

  // --- Frame ---

  _createFrame() {
    return {
      flags: null, now: 0, dt: 0.016, realDt: 0.016, w: 420, h: 330, rect: null, pointer: null, headNdc: null, d: 0, phys: null,
      mg: {}, ow: {}, dd: { ...computeDaydreamReactionCurves(null, this.species) }, gpLean: null, gear: null, shatter: null, dock: null, recycle: null,
    };
  }

  _createOverlayArgs() {
    return {
      species: this.species, now: 0, dt: 0, w: 0, h: 0, dkb: 0, sw: null, flags: null, asleep: false,
      pomoCrownOffsetY: 0.92, pomoAnchorOffsetY: 1.24, daydreamHeadMesh: null, daydreamEars: [null, null], daydreamCrownOffsetY: 0.92,
      zzzVisible: false, zzzOffsetX: 0.55, zzzOffsetY: 0.5, zzzOpacity: null, particleAnchorOffsetY: 0.85,
      headItemGroup: null,
    };
  }

  _syncViewport() {
    const host = this.host;
    let w = host && host.clientWidth;
    let h = host && host.clientHeight;
    if (!w || !h) {
      w = 480;
      h = Math.round(480 * 0.72);
    }
    w = Math.max(120, w);
    h = Math.max(90, h);
    const ratio = this.renderer.getPixelRatio();
    const last = this._lastSize;
    if (!last || last.w !== w || last.h !== h || last.ratio !== ratio) {
      this.renderer.setSize(w, h, false);
      this.renderer.domElement.style.width = `${w}px`;
      this.renderer.domElement.style.height = `${h}px`;
      this.camera.aspect = w / h;
      this.camera.fov = this.camera.aspect < 1 ? 37 : 29;
      this.camera.updateProjectionMatrix();
      this._lastSize = { w, h, ratio };
    }
    return this._lastSize;
  }

  _decide(f, now) {
    const sm = this.sm;
    const dock = this.edgeDockCtrl;
    const lastInput = Math.max(sm.lastKey || -1e9, sm.lastMouse || -1e9, sm.wokeAt || -1e9, (sm.gamepad && sm.gamepad.lastInputAt) || -1e9,
      (sm.tablet && sm.tablet.lastPenAt) || -1e9);
    const quiet = now - lastInput > Q.HALF_RATE_IDLE_MS;
    const busy = !!sm.act || this.particles.length > 0 || this._floats.length > 0 || (this.chips && this.chips.length > 0) || this.isDragging || this._dragPhysics.active
      || f.dizzy || f.dizzyShake || f.isBreak || f.offWork || f.musicGrooving || f.daydreamActive || f.daydreamFading || f.keyboardFlipping
      || sm.pet || now < (sm.happyUntil || 0) || !!sm.switchAnimating || f.gamepadBusy || f.tabletBusy || this._isMoving(f, now);
    const dockIdle = !!dock && !!dock.edge && dock.blend > 0.995 && !dock.hovered && dock.patAge < 0 && this.particles.length === 0 && this._floats.length === 0;
    const notDocked = !dock || (dock.blend < 0.004 && dock.previewBlend < 0.004);
    const out = this._decision || (this._decision = { idle: false, mouseOnly: false, asleep: false, hidden: false });
    out.idle = dockIdle || (notDocked && quiet && !busy);
    out.mouseOnly = !out.idle && !f.asleep && !f.typing && !busy && now - (sm.lastKey || -1e9) > Q.HALF_RATE_IDLE_MS;
    out.asleep = !!f.asleep;
    out.hidden = !!(globalThis.document && globalThis.document.hidden);
    return out;
  }

  _animate(now, syncInit = false) {
    if (this.disposed) return;
    const t = typeof now === 'number' && now - now === 0 ? now : nowMs();
    const tickDt = Math.min(0.05, clamp((t - this._lastAnimAt) / 1000, 0.001, 1));
    this._lastAnimAt = t;
    const step = this._tickStep || (this._tickStep = { dt: 0.016, now: 0 });
    step.dt = tickDt;
    step.now = t;
    // The machine is read afresh: the host replaces it when the pet switches to or from the frog.
    const sm = this.sm;
    const f = typeof sm.tickWith === 'function' ? sm.tickWith(step) : sm.tick(tickDt, t);
    const state = this._decide(f, t);
    const skip = this._skipArgs || (this._skipArgs = {
      now: 0, lastRenderTime: 0, renderedOnce: false, syncInit: false, forceRender: false, contextLost: false, isIdle: false,
      isMouseOnly: false, isAsleep: false, isHidden: false,
    });
    skip.now = t;
    skip.lastRenderTime = this._lastRenderTime;
    skip.renderedOnce = this._drawnOnce;
    skip.syncInit = syncInit;
    skip.forceRender = !!this._forceNextFrame;
    skip.contextLost = this._contextLost;
    skip.isIdle = state.idle;
    skip.isMouseOnly = state.mouseOnly;
    skip.isAsleep = state.asleep;
    skip.isHidden = state.hidden;
    if (!syncInit && shouldSkipRenderFrame(skip)) {
      if (this._contextLost) {
        sm.consumeLandEvents();
        sm.consumeChipReleases();
        sm.consumeParticles();
      }
      schedulePetRenderFrame(this, this._scheduleArgs(state, t));
      return;
    }
    this._forceNextFrame = false;
    if ((!this.host || !this.host.clientWidth || !this.host.clientHeight) && this.host && this.host.isConnected !== false && !syncInit) {
      schedulePetRenderFrame(this, this._scheduleArgs(state, t, true));
      return;
    }
    const size = this._syncViewport();
    const F = this._frame;
    F.flags = f;
    F.now = t;
    F.realDt = this._drawnOnce ? clamp((t - this._lastRenderTime) / 1000, 0.001, 1) : 0.016;
    F.dt = Math.min(0.05, F.realDt);
    F.w = size.w;
    F.h = size.h;
    F.rect = this._stageRectReader ? this._stageRectReader.read(t) : null;
    this._frameInputs(F);
    this._pose(F);
    this._stepAccessories(F);
    this._recycleProp(F);
    updatePetKeyboardThemeFrame(this);
    this._draw(F);
    updatePetStageOverlays(this, this._overlayFrame(F));
    this._stepFloats(F);
    this._lastRenderTime = t;
    this._drawnOnce = true;
    schedulePetRenderFrame(this, this._scheduleArgs(state, t));
  }

  _scheduleArgs(state, now, hidden = false) {
    const a = this._schedule || (this._schedule = { isIdle: false, isAsleep: false, isHidden: false, now: 0 });
    a.isIdle = hidden || state.idle;
    a.isAsleep = state.asleep;
    a.isHidden = hidden || state.hidden;
    a.now = now;
    return a;
  }

  // The frame's shared inputs: pointer gaze, landings, releases, particles, the curves of the pet engine, the
  // desk gear's swap, drag physics and the recycle motion.
  _frameInputs(F) {
    const f = F.flags;
    const sm = this.sm;
    this._pointerGaze(F);
    const priv = isPetPrivate(this);
    const lands = sm.consumeLandEvents();
    for (let i = 0; i < lands.length; i += 1) {
      const ev = lands[i];
      if (priv) continue;
      if (ev.kind === 'mouse' || ev.kind === 'gamepad') {
        spawnPetKeyChip(this, { code: ev.code, label: ev.label, now: F.now, eventAt: ev.at, mouseButton: ev.button, ...this._chipStack() });
        continue;
      }
      const key = getPetKeyObj(this, ev.code, KEY_FALLBACKS);
      if (key) {
        key.glow = 1;
        key.lastHit = F.now;
        this._lastKeyZ = key.pos ? key.pos.z : key.z;
        this._lastKeySide = ev.side === 'L' ? -1 : 1;
      }
      spawnPetKeyChip(this, { code: ev.code, label: ev.label, now: F.now, eventAt: ev.at, ...this._chipStack() });
    }
    const releases = sm.consumeChipReleases();
    for (let i = 0; i < releases.length; i += 1) releasePetChips(this, releases[i].code, releases[i].at);
    const particles = sm.consumeParticles();
    for (let i = 0; i < particles.length; i += 1) this.spawnParticle(particles[i]);
    computeMusicGrooveOffsets(f, F.mg);
    if (this.reduceMotion) F.mg.groove = 0;
    computeOffWorkPhaseCurves(f, F.ow);
    computeDaydreamReactionCurves(f, this.species, F.dd);
    this._stepGear(F);
    const opts = this._dragStepOpts || (this._dragStepOpts = { offsetToSwing: 0.2, dt: 0.016, now: 0, isDragging: false, reduceMotion: false });
    opts.dt = F.realDt;
    opts.now = F.now;
    opts.isDragging = !!this.isDragging;
    opts.reduceMotion = this.reduceMotion;
    F.phys = stepPetDragPhysics(this, this._dragPhysics, this._dragProfile, opts);
    F.d = this.dragBlend;
    F.recycle = stepPetRecycleMotion(this, this.species, f, F.dt, F.now, Boolean(this._switchActor));
  }

  _chipStack() {
    const c = this.spec.chip || {};
    const o = this._chipStackOpts || (this._chipStackOpts = { stackStepPx: c.stackStepPx || 20, maxStackCount: c.maxStackCount || 2 });
    return o;
  }

  _pointerGaze(F) {
    const sm = this.sm;
    const client = sm.getActivePointerClientAt ? sm.getActivePointerClientAt(F) : sm.getActivePointerClient ? sm.getActivePointerClient(F.now) : null;
    F.pointerClient = client;
    const ndc = this._headNdc;
    this.head.getWorldPosition(ndc).project(this.camera);
    F.headNdc = ndc;
    F.pointer = null;
    if (client && F.rect) {
      const g = this._gazeOut || (this._gazeOut = {});
      const origin = sm.getGazeOrigin ? sm.getGazeOrigin() : null;
      const res = computeVirtualDepthGaze(client, F.rect, ndc.x, ndc.y, origin, g);
      if (res.valid) {
        const p = this._pointerOut || (this._pointerOut = { x: 0, y: 0 });
        p.x = clamp(res.dirX * 2.2, -1, 1);
        p.y = clamp(-res.dirY * 2.2, -1, 1);
        F.pointer = p;
      }
    }
  }

  _stepGear(F) {
    const f = F.flags;
    stepDeskGearDevices(this, F, this._deskPresence === undefined ? 1 : this._deskPresence);
    F.gpLean = this.gamepadVis > 0.02 ? computeGamepadHeadLean(f.gamepad, this.gamepadHeadLean) : null;
  }

  // The desk mouse (following the pointer while `follow`), the keyboard's rest and its shatter, for this frame.
  _stepDesk(F, follow, presence, lowerInBreak = 0) {
    const f = F.flags;
    const sm = this.sm;
    this._deskPresence = presence;
    const kbm = F.gear ? F.gear.kbm : KBM_REST;
    if (this.mouseGroup) {
      const target = this._mouseTarget || (this._mouseTarget = {});
      const o = this._mouseTargetOpts || (this._mouseTargetOpts = {});
      o.active = follow && F.now - (sm.lastMouse || -1e9) < 2800;
      o.pointerClient = F.pointerClient;
      o.pointerActive = !!F.pointerClient;
      o.demoMouseActive = f.demoMouseActive;
      o.wigX = sm.wigX || 0;
      o.wigY = sm.wigY || 0;
      this.computeDeskMouseTarget(o, target);
      const mp = this.mouseGroup.position;
      const kk = easeK(18, F.dt);
      mp.x += (target.targetX - mp.x) * kk;
      mp.z += (target.targetZ - mp.z) * kk;
      mp.y = F.gear ? kbm.offsetY : 0;
      const ms = this.mouseGroup.scale;
      ms.x = kbm.scaleX;
      ms.y = kbm.scaleY;
      ms.z = kbm.scaleZ;
      this.mouseGroup.visible = (F.gear ? kbm.vis : 1) * presence > 0.02;
    }
    const shock = this.reduceMotion ? 0 : clamp01(sm.keyboardShock || 0);
    const jolt = this.reduceMotion ? 0 : 0.03 * Math.exp(-(F.now - (sm.joltAt || -1e9)) / 55);
    const jitter = shock > 0.02 ? Math.sin(0.11 * F.now) * shock * (this.spec.shockJitter || 0.04) : 0;
    const lower = (this.spec.shockLower || 0.05) * shock;
    if (this.shatterCtrl) {
      const rest = this._kbRest || (this._kbRest = { pos: new this.THREE.Vector3(), rot: new this.THREE.Euler(), scale: new this.THREE.Vector3(1, 1, 1) });
      rest.pos.set(jitter, -jolt - lower - lowerInBreak + kbm.offsetY, kbm.offsetZ);
      rest.rot.set(0.048 * shock + kbm.pitchOffset, 0, 0.5 * jitter);
      rest.scale.set(kbm.scaleX, kbm.scaleY, kbm.scaleZ);
      const so = this._shatterOpts || (this._shatterOpts = {
        keyboardFlipping: false, reduceMotion: false, sm: null, hasNumpad: false, deskVis: 1, restPos: rest.pos, restRot: rest.rot, restScale: rest.scale,
      });
      so.keyboardFlipping = f.keyboardFlipping && !f.gamepadOwned;
      so.reduceMotion = this.reduceMotion;
      so.sm = sm;
      so.hasNumpad = !!this.config.showNumpad;
      so.deskVis = presence * kbm.vis;
      F.shatter = this.shatterCtrl.step(F.now, F.dt, so);
    } else if (this.board) {
      F.shatter = null;
      this.board.position.set(jitter, -jolt - lower - lowerInBreak + kbm.offsetY, kbm.offsetZ);
      this.board.rotation.set(kbm.pitchOffset, 0, 0);
      this.board.scale.set(kbm.scaleX, kbm.scaleY, kbm.scaleZ);
      this.board.visible = presence * kbm.vis > 0.02;
    }
  }

  // Keys: held ones sink (`sink` 'squash': to 0.1 at 55 % height, rate 30; 'spring': 0.048 on a spring), glows
  // fade at `fade` per second and mix the cap toward the hit colour by `mixMax`; nothing lights in privacy or
  // behind the password shield; a shattered board is left to the shatter.
  _stepKeys(F, opts) {
    const sink = opts.sink;
    const fade = opts.fade;
    const mixMax = opts.mixMax;
    const f = F.flags;
    const priv = isPetPrivate(this) || f.passwordShield;
    const shattered = !!(F.shatter && F.shatter.shattered);
    const keys = this.uniqueKeys || [];
    const hit = this._hitColor;
    const rest = this.spec.keyRestY ?? 0.145;
    const kk = easeK(30, F.dt);
    const h = F.dt;
    for (let i = 0; i < keys.length; i += 1) {
      const key = keys[i];
      const held = !priv && this._keyHeld(key);
      if (priv) key.glow = 0;
      else if (held) key.glow = 1;
      else if (key.glow > 0) key.glow = Math.max(0, key.glow - fade * F.dt);
      key.down = held;
      if (!shattered && key.mesh) {
        const y0 = typeof key.y0 === 'number' && key.y0 - key.y0 === 0 ? key.y0 : rest;
        if (sink === 'spring') {
          const goal = held ? 0.048 : 0;
          key.sinkVel = (key.sinkVel || 0) + (-320 * ((key.depth || 0) - goal) - 24 * (key.sinkVel || 0)) * h;
          key.depth = clamp((key.depth || 0) + key.sinkVel * h, 0, 0.056);
          key.mesh.position.y = y0 - key.depth;
        } else {
          const p = key.mesh.position;
          p.y += ((held ? 0.1 : y0) - p.y) * kk;
          key.mesh.scale.y += ((held ? 0.55 : 1) - key.mesh.scale.y) * kk;
        }
        if (key.pos) key.pos.y = key.mesh.position.y;
      }
      if (key.mat && key.base && hit) {
        const a = clamp01(key.glow || 0) * mixMax;
        const c = key.mat.color;
        const b = key.base;
        c.r = b.r + (hit.r - b.r) * a;
        c.g = b.g + (hit.g - b.g) * a;
        c.b = b.b + (hit.b - b.b) * a;
      }
    }
  }

  _keyHeld(key) {
    const down = this.sm.down;
    if (!down || !down.size) return false;
    for (const code of down.keys()) if (getPetKeyObj(this, code, KEY_FALLBACKS) === key) return true;
    return false;
  }

  // A paw on the desk gear by the shared paw rules (keys, mouse, gamepad, tablet); false leaves it to the caller.
  _deskPaw(side, vp, F, allowHover = true) {
    const f = F.flags;
    const sm = this.sm;
    const smPaw = sm.paws ? sm.paws[side] : null;
    const mouseSide = this.DESK_DIR > 0 ? 'R' : 'L';
    const target = smPaw && smPaw.target !== undefined ? this.resolvePawTarget(smPaw.target, side, vp.keyTarget) : null;
    const since = smPaw ? F.now - smPaw.tapAt : Infinity;
    const o = vp.deskOpts;
    o.vp.pos = vp.position;
    o.vp.from = vp.strikeFrom;
    o.p.gliding = !!(smPaw && smPaw.gliding);
    o.p.held = !!(smPaw && smPaw.held && !(smPaw.mode === 'key' && !smPaw.landed));
    o.tgtXZ = smPaw && smPaw.target ? target : null;
    o.tgtY = this.KEY_TOP + 0.06;
    o.since = since;
    o.flags = f;
    o.gearMotion = F.gear;
    o.gpb = this.gamepadVis;
    o.tbb = this.tabletVis;
    o.slb = this.sleepBlend || 0;
    o.isBreak = f.isBreak;
    o.asleep = f.asleep;
    o.mousePaw = mouseSide;
    o.mouseOn = f.mouseOn && side === mouseSide;
    o.mouseDown = !!(sm.mouseButtonsDown && sm.mouseButtonsDown.size > 0);
    o.hover = f.hover && allowHover;
    o.allowHover = allowHover;
    o.fwd = 0;
    o.now = F.now;
    o.dt = F.dt;
    o.reduceMotion = this.reduceMotion;
    const done = this.stepPeripheralPaw(side, o);
    if (smPaw && smPaw.strikeSeq !== vp.strikeSeq) {
      vp.strikeSeq = smPaw.strikeSeq;
      vp.strikeFrom.copy(vp.position);
    }
    if (done && o.tgtXZ && since < Q.STRIKE_MS + Q.DWELL_MS) this._lastPawKeyZ = o.tgtXZ.z;
    return done;
  }

  // A point of the body root's frame moved into the scene's, in place.
  _bodyToScene(out) {
    const v = this._v1;
    v.set(out.x, out.y, out.z);
    this.bodyRoot.localToWorld(v);
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
  }

  _easePaw(vp, g, rate, dt) {
    const kk = rate >= 1000 ? 1 : easeK(rate, dt);
    const p = vp.position;
    p.x += (g.x - p.x) * kk;
    p.y += (g.y - p.y) * kk;
    p.z += (g.z - p.z) * kk;
  }

  // The drag swing on the body root about the species' hang point.
  _applyDragSwing(root, F, baseY = 0, baseZ = 0.08) {
    const s = this._dragPhysics;
    const prof = this._dragProfile;
    computeTopPivotOffset(s.rotZ, prof.pivotY, 0, 0, _pivot);
    root.rotation.x = s.rotX;
    root.rotation.y = s.rotY;
    root.rotation.z = s.rotZ;
    root.position.x = -_pivot.x;
    root.position.y = baseY + _pivot.y + 0.06 * (this.dragBounce || 0) * F.d;
    root.position.z = baseZ;
  }

  // --- Dock ---

  // Steps the dock controller; answers the pose (or null) and keeps the anchors of the frame.
  _stepDock(F, peekNdc = 0.21) {
    const ctrl = this.edgeDockCtrl;
    if (!ctrl) {
      this.dockBlend = 0;
      F.dock = null;
      return null;
    }
    _dockGaze.pointer = F.pointerClient;
    _dockGaze.rect = F.rect;
    _dockGaze.headNdcX = F.headNdc ? F.headNdc.x : 0;
    _dockGaze.headNdcY = F.headNdc ? F.headNdc.y : 0;
    const pose = stepEdgeDockController(ctrl, F.realDt, _dockGaze, { reduceMotion: this.reduceMotion, species: this.species });
    F.dock = pose;
    this.dockBlend = pose.blend;
    if (pose.blend > 0.004) {
      this._dockBasis = computeDockCameraBasis(this.camera, this.LOOK, 9.8, this._dockBasis);
      this._dockAnchors = computePeekHeadAndPawAnchors(this._dockBasis, pose.edge, {
        species: this.species, peekNdc, extraPeek: pose.extraPeek, gripL: pose.pawGripPulseL, gripR: pose.pawGripPulseR,
      }, this._dockAnchors);
    }
    return pose;
  }

  // The head moved to the peek point and turned with the dock basis by the dock blend k.
  _dockHead(F, k, headScale) {
    const pose = F.dock;
    const head = this.head;
    head.parent.updateWorldMatrix(true, false);
    const v = this._v1;
    const a = this._dockAnchors.headPos;
    v.set(a.x, a.y, a.z);
    head.parent.worldToLocal(v);
    head.position.lerp(v, k);
    writeEdgeHeadQuaternion(this.THREE, this._q1, this._dockBasis, pose.rollRad, pose.headYaw, pose.headPitch);
    head.parent.getWorldQuaternion(this._q2);
    this._q1.premultiply(this._q2.invert());
    head.quaternion.slerp(this._q1, k);
    head.scale.setScalar(lerp(1, headScale, k));
  }

  // Without docking, a preview edge tilts the head (roll ±roll for right and left, pitch for top).
  _dockPreviewTilt(roll, pitch) {
    const ctrl = this.edgeDockCtrl;
    if (!ctrl || ctrl.previewBlend <= 0.001 || this.dockBlend > 0.004) return;
    const e = ctrl.previewEdge;
    const pb = ctrl.previewBlend;
    if (e === 'right') this.head.rotation.z += roll * pb;
    else if (e === 'left') this.head.rotation.z -= roll * pb;
    else if (e === 'top') this.head.rotation.x += pitch * pb;
  }

  // The grip paw of a forelimb while docked (shown above a blend of 0.14), its foot eased to the anchor.
  _dockPaw(vp, F, k, fromScale, toScale, footParts) {
    const dp = vp.dockPaw;
    if (k > 0.14 && this._dockAnchors && F.dock) {
      dp.group.visible = true;
      for (let i = 0; i < footParts.length; i += 1) footParts[i].visible = false;
      const a = vp.side === 'L' ? this._dockAnchors.pawLPos : this._dockAnchors.pawRPos;
      const p = vp.position;
      p.x = lerp(p.x, a.x, k);
      p.y = lerp(p.y, a.y, k);
      p.z = lerp(p.z, a.z, k);
      writeEdgeGripPawQuaternion(this.THREE, this._q1, this._dockBasis, F.dock.rollRad, vp.side === 'L' ? this._dockAnchors.pawRollL : this._dockAnchors.pawRollR);
      vp.foot.quaternion.slerp(this._q1, k);
      const pulse = vp.side === 'L' ? F.dock.pawGripPulseL : F.dock.pawGripPulseR;
      vp.foot.scale.setScalar(lerp(fromScale, toScale + 0.05 * pulse, k));
      stepEdgeDockPawMotion(this, this.dockPaws, vp.side, F.dock, pulse);
      return true;
    }
    if (dp.group.visible || dp._moved) {
      resetEdgeDockPawMotion(this, this.dockPaws, vp.side, footParts);
      vp.foot.quaternion.identity();
    }
    return false;
  }

  // --- Accessories, recycle prop, drawing, overlays ---

  // The shop accessory handle on the model's groups (after the desk gear and the model, before the slots). The
  // model's neck and wings groups sit at the neck and the back; shop items are laid in torso space, so they go
  // in a child of each that undoes its offset.
  _mountShopAccessories() {
    const ears = this.ears ? [this.ears.L && this.ears.L.group, this.ears.R && this.ears.R.group].filter(Boolean) : null;
    this.shopNeckGroup = parentSpaceChild(this.THREE, this.neckAccessoryGroup, 'shopNeckGroup');
    this.shopWingsGroup = parentSpaceChild(this.THREE, this.wingsAccessoryGroup, 'shopWingsGroup');
    mountRendererAccessories(this, {
      species: this.species, headGroup: this.headAccessoryGroup, neckGroup: this.shopNeckGroup, wingsGroup: this.shopWingsGroup,
      bodyMesh: this.bodyMesh, getArmMeshes: () => [this.vPaws.L.core, this.vPaws.R.core], earGroups: ears,
    });
    this._showSlots = { head: false, face: false, body: false, wings: false };
  }

  // The slots that may show follow the groups the pose has just shown or hidden (headphones mode "off"
  // hides them all); then the neck clearance from the head's turn.
  _showShopAccessories() {
    const on = this.config.headphoneMode !== 'off';
    const show = this._showSlots;
    const head = this.headAccessoryGroup;
    show.head = on && !!head && head.visible;
    show.face = show.head;
    show.body = on && !!this.neckAccessoryGroup && this.neckAccessoryGroup.visible;
    show.wings = on && !!this.wingsAccessoryGroup && this.wingsAccessoryGroup.visible;
    showActiveAccessories(this, show);
    updateNeckClearance(this, this.head, show.body);
  }

  _stepAccessories(F) {
    const ctx = this.accessoryMotionCtx;
    const o = this._accCtxOpts || (this._accCtxOpts = { dt: 0.016, db: 0, breath: 0, mg: null, sleepBlend: 0, stretchBlend: 0, idleActActive: 0, pawRestY: 0.85 });
    o.dt = F.dt;
    o.db = F.d;
    o.breath = this.breath || 0;
    o.mg = F.mg;
    o.sleepBlend = this.sleepBlend || 0;
    o.stretchBlend = this.stretchBlend || 0;
    o.idleActActive = this.sm.act && this.sm.actOrigin === 'idle' ? 1 : 0;
    o.pawRestY = this.REST ? this.REST.L.y : 0.85;
    fillSharedAccessoryMotionCtx(this, ctx, o);
    ctx.bodyRoll = this.bodyRoot ? this.bodyRoot.rotation.z : 0;
    ctx.bodyPitch = this.bodyRoot ? this.bodyRoot.rotation.x : 0;
    ctx.bodyBounce = this.bodyBounce || 0;
    ctx.upperShearX = this.upperShearX || 0;
    ctx.upperShearZ = this.upperShearZ || 0;
    if (this.reduceMotion) ctx.reduceMotion = true;
    else if (ctx.reduceMotion) ctx.reduceMotion = false;
    this._showShopAccessories();
    const acc = this.shopAccessories;
    if (acc && typeof acc.update === 'function') {
      try {
        acc.update(F.now, this.reduceMotion, ctx);
      } catch (err) {
        this._warnOnce('accessories:update', `[${this.spec.className}] accessory update failed: ${err && err.message}`);
      }
    }
  }

  _recycleProp(F) {
    updatePetRecycleProp(this, F.recycle, F.now, this._recycleOpts || (this._recycleOpts = { headWorldY: this.spec.recycleHeadY || 2.2 }));
  }

  _draw(F) {
    const actor = this._switchActor;
    const hidden = this._hiddenForBox || (this._hiddenForBox = []);
    hidden.length = 0;
    const hideForBox = actor && (actor.hidePet || (actor.inBoxTuck || 0) >= 0.95);
    try {
      if (hideForBox) {
        if (this.bodyRoot.visible) {
          this.bodyRoot.visible = false;
          hidden.push(this.bodyRoot);
        }
        hidePawMeshesForBox(this, this.vPaws);
      }
      const o = this._drawOpts || (this._drawOpts = {
        enabled: true, color: '', radiusCssPx: 1.85, exclude: null, skipExclude: null, unclipped: null, underOutline: null, layeredNeck: null,
      });
      o.enabled = this.config.petOutline !== false;
      const halo = this.activeSkin && this.activeSkin.halo;
      if (this._outlineColorOf !== this.config.petOutlineColor || this._outlineHaloOf !== halo || !o.color) {
        this._outlineColorOf = this.config.petOutlineColor;
        this._outlineHaloOf = halo;
        o.color = resolveOutlineColorHex(this.config.petOutlineColor, halo || this.spec.outlineDefault);
      }
      if (!this._outlineExcludeList) this._outlineExcludeList = this._outlineExclude().filter(Boolean);
      o.exclude = this._outlineExcludeList;
      o.unclipped = this.outlineUnclippedObjects;
      o.underOutline = this.outlineUnderObjects;
      const neckIn = this._layeredNeckIn || (this._layeredNeckIn = { hidePetForBox: false, petRoot: this.bodyRoot });
      neckIn.hidePetForBox = !!hideForBox;
      o.layeredNeck = resolveUprightLayeredNeckDraw(this, neckIn);
      this.outlinePass.render(this.scene, this.camera, o);
    } finally {
      for (let i = 0; i < hidden.length; i += 1) hidden[i].visible = true;
      hidden.length = 0;
      restoreHiddenBoxMeshes(this);
    }
  }

  // The overlay record of the frame; the species sets its offsets in `this._ov` (crowns, sleep marks).
  _overlayFrame(F) {
    const o = this._overlayArgs;
    const ov = this._ov || {};
    o.now = F.now;
    o.dt = F.dt;
    o.w = F.w;
    o.h = F.h;
    o.dkb = this.dockBlend;
    o.sw = this._switchActor;
    o.flags = F.flags;
    o.asleep = F.flags.asleep;
    o.daydreamHeadMesh = this.headMesh;
    o.daydreamEars[0] = this.ears ? this.ears.L.mesh : null;
    o.daydreamEars[1] = this.ears ? this.ears.R.mesh : null;
    o.pomoCrownOffsetY = ov.pomoCrown ?? 0.92;
    o.pomoAnchorOffsetY = ov.pomoAnchor ?? 1.24;
    o.daydreamCrownOffsetY = ov.daydreamCrown ?? 0.92;
    o.zzzVisible = !!ov.zzzVisible;
    o.zzzOffsetX = ov.zzzX ?? 0.55;
    o.zzzOffsetY = ov.zzzY ?? 0.5;
    o.zzzOpacity = ov.zzzOpacity ?? null;
    o.particleAnchorOffsetY = ov.particleAnchor ?? 0.85;
    o.headItemGroup = this.headAccessoryGroup || null;
    return o;
  }

  dispose() {
    if (this.disposed && this._stageDisposed) return;
    if (this._unbindCanvas) this._unbindCanvas();
    this._unbindCanvas = null;
    for (const p of this._floats) p.el.remove();
    this._floats.length = 0;
    disposePetStage(this, {
      clearVisualKeys: true,
      extraDispose: () => {
        for (const c of Object.values(this._canvases)) c.t.dispose();
        this._canvases = {};
        this.skinTextures = {};
        if (this.vPaws) for (const side of ['L', 'R']) if (this.vPaws[side] && this.vPaws[side].dockPaw) this.vPaws[side].dockPaw.dispose();
        this._disposeSpecies();
      },
    });
    this.disposed = true;
  }
}

// The per-paw records of the desk paw rules, made once.
function createDeskPawRecord(THREE) {
  return {
    keyTarget: { x: 0, z: 0 }, strikeFrom: new THREE.Vector3(), strikeSeq: -1,
    deskOpts: {
      vp: { pos: null, from: null }, p: { gliding: false, held: false }, timing: Q, tgtXZ: null, tgtY: 0.26, since: 0, flags: null,
      gearMotion: null, gpb: 0, tbb: 0, slb: 0, isBreak: false, asleep: false, mousePaw: 'R', mouseOn: false, mouseDown: false,
      hover: false, allowHover: true, fwd: 0, now: 0, dt: 0.016, reduceMotion: false,
    },
  };
}

export { UprightDeskSpeciesRenderer, createDeskPawRecord, KEY_FALLBACKS };
