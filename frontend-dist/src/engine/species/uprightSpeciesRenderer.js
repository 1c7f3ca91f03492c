// The part of a species renderer that every upright species (sitting behind the desk, typing with two
// forelimbs) has in common: the contract's construction order, the desk layout and theme, paw targets, the
// desk mouse, docks, drags, chips and keys, particles above the head, the frame loop and the draw with its
// outline. A species subclass gives its `spec` and the hooks _createMaterials, _buildRig, _runFrame(F),
// _busy(flags), _boxHidden() (what the parcel box hides), _hoverCursor(x, y), and may add _afterDeskGear,
// _overlayFields, _afterFrame, _outlineExtraExcluded and _disposeOwn.
import { initPetStage, createPetFrameScheduler, updatePetStageOverlays, disposePetStage } from '../petStageOverlay.js?v=1';
import { initUprightDeskGear } from '../uprightDeskGear.js?v=1';
import { applyDeskKeyboardLayout3D, resolveKeyboardTarget3D, computeDeskMouseTarget3D } from '../deskKeyboard3D.js?v=1';
import { markSceneTexturesNeedsUpdate } from '../framePacer.js?v=1';
import {
  schedulePetRenderFrame, restoreHiddenBoxMeshes, hidePawMeshesForBox, syncPetStageViewport, resolveUprightLayeredNeckDraw,
} from './sharedRenderHelpers.js?v=1';
import { resolveDeskTheme, getSpeciesEyeStyle } from '../petPresets.js?v=1';
import { NUMPAD_FALLBACK_MAP, SPECIAL_KEY_FALLBACK_MAP } from '../petTimingTables.js?v=1';
import { resolveOutlineColorHex } from '../petOutlinePass.js?v=1';
import { createPetDragPhysicsState } from '../petDragPhysics.js?v=1';
import {
  applySharedPetConfig, bindCanvasPointerKeys, wakePetRenderLoop, applySwitchActorState, setPetDragState, updatePetDragMotion,
  setPetEdgeDock, setPetEdgeDockPreview, setPetEdgeDockHover, triggerPetEdgeDockPat, clearPetChipsOnly, clearPetVisualKeysAndChips,
  releaseAllPetSvgKeys, spawnPetKeyChip, syncAccessorySlotsFromConfig, applyHeadphoneConfig, getPetPomoClockRect, getPetKeyObj,
  applyPetAccessorySlots, updatePetChipsFrame, hitTestPetKey, hitTestPetMouse, updatePetKeyboardThemeFrame,
} from '../petInputAndChips.js?v=1';
import { createSwitchParcelBox3D } from '../switchParcelBox3D.js?v=1';
import {
  createUprightFrame, tickUprightMachine, decideUprightIdle, uprightScheduleArgs, skipUprightFrame, fillUprightOverlayFrame,
} from './uprightSpeciesFrame.js?v=1';
import { stepSpeciesParticle, clearRingBursts } from './overlayParticles.js?v=1';
import { disposeSkinTextures } from './skinTextureImages.js?v=1';
import { mountRendererAccessories } from './accessoryMount.js?v=1';

const nowMs = () => performance.now();
const KEY_FALLBACKS = Object.freeze({ numpadFallbackMap: NUMPAD_FALLBACK_MAP, specialFallbackMap: SPECIAL_KEY_FALLBACK_MAP });

// `spec`: species, cam, look, defaultSkin, firstSkin (the skin record before setSkin), defaultMouse, mouseHome
// {x, z}, rest and up ({L, R} as [x, y, z]), dragMotion {velMax, offsetMax, speedDivisor}, drag {grabbingCursor,
// earImpulse: [start, end]}, chips {stackStepPx, maxStackCount, maxChips}, spaceOffsetScale, pointer (options of
// bindCanvasPointerKeys), keyColors {plain, mod, accent}, overlay (the overlays' fixed fields), bodyScale.
class UprightSpeciesRenderer {
  constructor(host, sm, config, handlers, spec) {
    this.host = host;
    this.sm = sm;
    this.config = { ...(config || {}) };
    this.handlers = handlers || {};
    this.disposed = false;
    this._canvasPressedKeys = new Map();
    this.reduceMotion = !!this.config.reduceMotion;
    this.spec = spec;
    this.species = spec.species;
    this.KB = { unit: 0.18, z0: 0.92, x0: 0 };
    this.KEY_TOP = 0.2;
    this.DESK_DX = 0.2825;
    this.DESK_DIR = 1;
    this.isDragging = false;
    this.dragBlend = 0;
    this.dockBlend = 0;
    this.earSpring = { L: 0, R: 0 };
    this.glassesSlot = 'body';
    this.builtInBodyIds = ['glasses'];
    this.defaultMouseAccessory = spec.defaultMouse;
    this.bursts = [];
    initPetStage(this, {
      species: spec.species, cam: spec.cam, look: spec.look, onContextRestoredExtra: () => markSceneTexturesNeedsUpdate(this.scene),
    });
    const T = this.THREE;
    this.MOUSE_HOME = { x: spec.mouseHome.x, y: 0, z: spec.mouseHome.z };
    this.MOUSE_BASE = { x: spec.mouseHome.x, z: spec.mouseHome.z };
    this.UP = { L: new T.Vector3(...spec.up.L), R: new T.Vector3(...spec.up.R) };
    this.REST = { L: new T.Vector3(...spec.rest.L), R: new T.Vector3(...spec.rest.R) };
    this._hitColor = new T.Color('#ffffff');
    this._blushColor = new T.Color('#ffffff');
    this._blushPetColor = new T.Color('#ffffff');
    this._dragPhysics = createPetDragPhysicsState();
    this._frame = createUprightFrame();
    this.activeSkin = spec.firstSkin;
    this._createMaterials();
    this._buildRig();
    initUprightDeskGear(this, {
      species: spec.species, deskTheme: resolveDeskTheme(this.activeSkin, this.config), keyRestY: 0.145, curveSegments: 6, withShatter: true,
      shatterOpts: spec.shatterOpts || null,
    });
    this.MOUSE_BASE = { x: this.mouseGroup.position.x, z: this.mouseGroup.position.z };
    this._afterDeskGear();
    this._mountShopAccessories();
    bindCanvasPointerKeys(this, {
      ...spec.pointer, resolveHoverCursor: (x, y) => this._hoverCursor(x, y), headScreenX: () => this._headScreenX(),
      onPointerMove: (e) => this._onStagePointerMove(e),
    });
    if (!this.config.skin) this.config.skin = spec.defaultSkin;
    this.applyConfig({ ...this.config });
    if (!this._appliedSkinId) this.setSkin(this.config.skin);
    syncAccessorySlotsFromConfig(this);
    syncPetStageViewport(this);
    this._lastAnimAt = nowMs();
    this._lastRenderTime = -1e9;
    this._overlayArgs = {
      species: spec.species, now: 0, dt: 0, w: 0, h: 0, dkb: 0, sw: null, flags: null, asleep: false, zzzVisible: false,
      particleAnchorOffsetY: 0.85, daydreamHeadMesh: this.headMesh, ...spec.overlay, ...this._overlayFields(),
      computeParticleAnchor: (r, p, out, w, h) => this._particleAnchor(p, out, w, h),
      updateCustomParticle: (r, p, n, x, y) => stepSpeciesParticle(p, n, x, y),
    };
    createPetFrameScheduler(this, (t) => this._animate(t, false));
    this._animate(nowMs(), true);
  }

  _afterDeskGear() {}

  // The shop accessory handle on the rig's mounts (after the desk gear, before the slots are laid on).
  _mountShopAccessories() {
    mountRendererAccessories(this, {
      species: this.species, headGroup: this.headAccessoryGroup, neckGroup: this.neckAccessoryGroup, wingsGroup: this.backAccessoryGroup,
      bodyMesh: this.bodyMesh, getArmMeshes: () => [this.vPaws.L.core, this.vPaws.R.core], ...this._accessoryMountFields(),
    });
  }

  // Mount fields of the species beyond the shared ones (ear groups for the hood logic).
  _accessoryMountFields() { return {}; }

  // Every pointer move over the canvas.
  _onStagePointerMove() {}

  // Overlay fields of the species that need its meshes.
  _overlayFields() { return {}; }

  // --- Settings, desk and slots ---

  applyConfig(patch) {
    if (!patch || typeof patch !== 'object' || this.disposed) return;
    applySharedPetConfig(this, patch, { onLayoutChange: () => clearPetVisualKeysAndChips(this) });
    if (!this._eyeStyle || Object.prototype.hasOwnProperty.call(patch, 'petEyeStyles')) this._eyeStyle = getSpeciesEyeStyle(this.species, this.config);
  }

  applyDeskLayout() {
    if (!this.kbRig) return;
    const m = applyDeskKeyboardLayout3D(this.kbRig, { showNumpad: !!this.config.showNumpad, leftHandedMouse: !!this.config.leftHandedMouse, kbUnit: this.KB.unit, deskDx: this.DESK_DX });
    this.DESK_DIR = m.deskDir;
    this._layoutStamp = (this._layoutStamp || 0) + 1;
    this.MOUSE_BASE = { x: m.mouseBaseX, z: this.MOUSE_HOME.z };
    if (this.mouseGroup) this.mouseGroup.position.set(m.mouseBaseX, 0, this.MOUSE_HOME.z);
    if (this.mouseTrail && this.mouseTrail.clear) this.mouseTrail.clear();
  }

  setAccessorySlots(slots) { return applyPetAccessorySlots(this, slots); }
  setHeadphoneConfig(style, color, mode) { return applyHeadphoneConfig(this, style, color, mode); }

  setReduceMotion(on) {
    this.reduceMotion = !!on;
    if (this.reduceMotion) clearRingBursts(this);
    this.wakeRenderLoop();
  }

  wakeRenderLoop() { wakePetRenderLoop(this); }
  createParcelBox() { return createSwitchParcelBox3D(this.THREE); }
  setSwitchActorState(state) { applySwitchActorState(this, state, { bodyGroup: this.pet, defaultScale: this.spec.bodyScale || 1 }); }

  setDragState(active, opts = {}) {
    if (!!active === !!this.isDragging) return;
    const d = this.spec.drag;
    const impulse = this.reduceMotion ? 0 : d.earImpulse[active ? 0 : 1];
    setPetDragState(this, active, { species: this.species, grabbingCursor: d.grabbingCursor, earImpulse: impulse, ...(opts || {}) });
  }

  updateDragMotion(vx, vy, offsetX, offsetY) { updatePetDragMotion(this, vx, vy, offsetX, offsetY, this.spec.dragMotion); }

  setEdgeDock(edge) { setPetEdgeDock(this, edge); }
  setEdgeDockPreview(edge) { setPetEdgeDockPreview(this, edge); }
  setEdgeDockHover(on) { setPetEdgeDockHover(this, on); }
  triggerEdgeDockPat(x, y, side = 1) { return triggerPetEdgeDockPat(this, x, y, side); }

  // --- Keys, chips, paws and the desk mouse ---

  spawnKeyChip(code, label, stillHeld, now, eventAt, mouseButton) {
    return spawnPetKeyChip(this, { code, label, now, eventAt, mouseButton, ...this.spec.chips });
  }

  clearChipsOnly() { clearPetChipsOnly(this); }
  clearVisualKeysAndChips() { clearPetVisualKeysAndChips(this); }
  releaseAllSvgKeys(opts) { return releaseAllPetSvgKeys(this, opts); }
  updateKeyChips(now, frame) { updatePetChipsFrame(this, now, frame.w, frame.h, { keyTopY: 0.5 }); }

  resolvePawTarget(target, side) {
    return resolveKeyboardTarget3D({
      target, side, getKeyObj: (code) => getPetKeyObj(this, code, KEY_FALLBACKS), keyMap: this.keyMap, kb: this.KB, deskDx: this.DESK_DX,
      deskDir: this.DESK_DIR, spaceOffsetScale: this.spec.spaceOffsetScale, restPos: this.REST[side],
    });
  }

  // The target of a strike, worked out once per strike (and again after a layout change); `slot` names the
  // paw ("L", "R") or another actuator that strikes as the right paw does.
  resolvePawTargetCached(target, slot) {
    const cache = this._targetCache || (this._targetCache = Object.create(null));
    const c = cache[slot] || (cache[slot] = { of: null, at: null, layout: -1 });
    if (c.of !== target || c.layout !== this._layoutStamp) {
      c.of = target;
      c.layout = this._layoutStamp;
      c.at = this.resolvePawTarget(target, slot === 'L' ? 'L' : 'R');
    }
    return c.at;
  }

  computeDeskMouseTarget(opts, out) {
    const a = this._mouseTargetArgs || (this._mouseTargetArgs = {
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
    a.viewportW = globalThis.innerWidth > 0 ? innerWidth : 1280;
    a.viewportH = globalThis.innerHeight > 0 ? innerHeight : 720;
    return computeDeskMouseTarget3D(a, out);
  }

  hitTestKey(x, y) { return this.board && this.board.visible ? hitTestPetKey(this, x, y) : null; }
  hitTestMouse(x, y) { return hitTestPetMouse(this, x, y); }
  getPomoClockRect() { return getPetPomoClockRect(this); }

  _headScreenX() {
    const v = this._headX || (this._headX = new this.THREE.Vector3());
    this.head.getWorldPosition(v).project(this.camera);
    const rect = this.renderer.domElement.getBoundingClientRect();
    return rect.left + ((v.x + 1) / 2) * rect.width;
  }

  // A particle rises from its own height above the head.
  _particleAnchor(p, out, w, h) {
    const v = this._overlayV2;
    this.head.getWorldPosition(v);
    v.y += p.anchorY !== undefined ? p.anchorY : 0.85;
    v.project(this.camera);
    out.x = ((v.x + 1) / 2) * w;
    out.y = ((1 - v.y) / 2) * h;
    return out;
  }

  // --- Frame ---

  _animate(now, syncInit = false) {
    if (this.disposed) return;
    const t = typeof now === 'number' && now - now === 0 ? now : nowMs();
    const f = tickUprightMachine(this, t);
    const state = decideUprightIdle(this, f, this._busy(f));
    if (skipUprightFrame(this, state, t, syncInit)) return;
    const size = syncPetStageViewport(this);
    const F = this._frame;
    F.flags = f;
    F.now = t;
    F.syncInit = syncInit;
    F.realDt = this._drawnOnce ? Math.min(1, Math.max(0.001, (t - this._lastRenderTime) / 1000)) : 0.016;
    F.dt = Math.min(0.08, F.realDt);
    F.w = size.w;
    F.h = size.h;
    F.rect = this._stageRectReader ? this._stageRectReader.read(t) : null;
    this._runFrame(F);
    updatePetKeyboardThemeFrame(this);
    this._draw();
    const o = fillUprightOverlayFrame(this, F, this._overlayArgs, this.dockBlend, !!f.asleep);
    this._afterFrame(F, o);
    updatePetStageOverlays(this, o);
    this._lastRenderTime = t;
    this._drawnOnce = true;
    schedulePetRenderFrame(this, uprightScheduleArgs(this, state));
  }

  _afterFrame() {}

  _outlineExcludeList() {
    if (!this._outlineExclude) {
      this._outlineExclude = [this.board, this.mouseGroup, this.deskGamepad && this.deskGamepad.group, this.deskTablet && this.deskTablet.group,
        ...this._outlineExtraExcluded()].filter(Boolean);
    }
    return this._outlineExclude;
  }

  _outlineExtraExcluded() { return []; }

  // The body hidden while the pet sits in the parcel box; everything back after the render.
  _draw() {
    const actor = this._switchActor;
    const hidden = this._hiddenForBox || (this._hiddenForBox = []);
    hidden.length = 0;
    const hideForBox = actor && (actor.hidePet || (actor.inBoxTuck || 0) >= 0.95);
    try {
      if (hideForBox) {
        const list = this._boxHidden();
        for (let i = 0; i < list.length; i += 1) {
          if (list[i].visible) {
            list[i].visible = false;
            hidden.push(list[i]);
          }
        }
        hidePawMeshesForBox(this, this.vPaws);
      }
      const o = this._drawOpts || (this._drawOpts = {
        enabled: true, color: '', radiusCssPx: 1.85, exclude: null, skipExclude: null, unclipped: null, underOutline: null, layeredNeck: null,
      });
      o.enabled = this.config.petOutline !== false;
      if (this._outlineColorOf !== this.config.petOutlineColor || this._outlineHaloOf !== this.activeSkin.halo || !o.color) {
        this._outlineColorOf = this.config.petOutlineColor;
        this._outlineHaloOf = this.activeSkin.halo;
        o.color = resolveOutlineColorHex(this.config.petOutlineColor, this.activeSkin.halo);
      }
      o.exclude = this._outlineExcludeList();
      o.unclipped = this.outlineUnclippedObjects;
      o.underOutline = this.outlineUnderObjects;
      const neckIn = this._layeredNeckIn || (this._layeredNeckIn = { hidePetForBox: false, petRoot: this._boxHidden()[0] });
      neckIn.hidePetForBox = !!hideForBox;
      o.layeredNeck = resolveUprightLayeredNeckDraw(this, neckIn);
      this.outlinePass.render(this.scene, this.camera, o);
    } finally {
      for (let i = 0; i < hidden.length; i += 1) hidden[i].visible = true;
      hidden.length = 0;
      restoreHiddenBoxMeshes(this);
    }
  }

  _disposeOwn() {}

  dispose() {
    if (this.disposed && this._stageDisposed) return;
    if (this._unbindCanvasPointerKeys) this._unbindCanvasPointerKeys();
    clearRingBursts(this);
    this._disposeOwn();
    for (const side of ['L', 'R']) if (this.dockPaws && this.dockPaws[side]) this.dockPaws[side].dispose();
    disposePetStage(this, { clearVisualKeys: true, extraDispose: () => disposeSkinTextures(this) });
    this.disposed = true;
  }
}

export { UprightSpeciesRenderer };
