// The spider species renderer: a round black spider typing with its four front legs, a tiny spider on the desk,
// the silk it hangs from asleep and dragged, its wall cling while docked, and the corner web of its break scene on a
// 2D canvas under the 3D one; its own keyboard layout and fixed-box hit rectangles.
import { initPetStage, updatePetStageOverlays, disposePetStage } from './petStageOverlay.js?v=1';
import { initUprightDeskGear } from './uprightDeskGear.js?v=1';
import { applyDeskKeyboardLayout3D } from './deskKeyboard3D.js?v=1';
import { markSceneTexturesNeedsUpdate } from './framePacer.js?v=1';
import { createAccessoryMotionCtx } from './species/sharedRenderHelpers.js?v=1';
import { beginSpeciesFrame, endSpeciesFrame } from './species/speciesFrameLoop.js?v=1';
import { getSkinById, CAT_SKINS } from './petSkins.js?v=1';
import { resolveDeskTheme } from './petPresets.js?v=1';
import { resolveOutlineColorHex } from './petOutlinePass.js?v=1';
import { createPetDragPhysicsState } from './petDragPhysics.js?v=1';
import { stepPetRecycleMotion, updatePetRecycleProp } from './recycleRuntimeBridge.js?v=1';
import { createTubeScratch } from './petLimbGeometry3D.js?v=1';
import { createDeskMouseTrail2D } from './deskMouseTrail2D.js?v=1';
import { expandDockedHitRectForHover, spawnSparkleGlyphs } from './edgeDockMath.js?v=1';
import {
  applySharedPetConfig, bindCanvasPointerKeys, applySwitchActorState, setPetDragState, setPetEdgeDock,
  clearPetChipsOnly, clearPetVisualKeysAndChips, spawnPetKeyChip, applyPetAccessorySlots,
  setPetRayFromClient, visibleInScene, applyPetDeskTheme, updatePetChipsFrame, computeNormalizedHitRects, hitTestPetWorn,
  hitTestPetWornHead, updatePetKeyboardThemeFrame,
} from './petInputAndChips.js?v=1';
import {
  resolveSpiderColors, createSpiderMaterials, applySpiderColors, buildSpiderModel, tintSpiderHeadphones, tintSpiderHat,
  disposeSpiderModel,
} from './species/spider/spiderModel3D.js?v=1';
import { createSpiderLegRig, createSpiderLegContext } from './species/spider/spiderLegs.js?v=1';
import {
  createSpiderWebState, computeSpiderWebGeometry, hitTestSpiderWebPoint, pokeSpiderWebPoint, resetSpiderWeb,
} from './species/spider/spiderWeb.js?v=1';
import { computeSpiderHitRects } from './species/spider/spiderHitRects.js?v=1';
import { createSpiderStrikeSideState, createTrieyeBlinkWaveState } from './spiderPostureMath.js?v=1';
import * as Anim from './species/spider/spiderAnimate.js?v=1';
import { disposeSkinTextures } from './species/skinTextureImages.js?v=1';
import {
  updateSpeciesPointer, decideSpeciesIdle, stepBuiltInHeadItems, spawnGlyphParticle, drawSpeciesScene,
  applySkinImageMaps,
} from './species/deskSpeciesParts.js?v=1';
import { DeskSpeciesRenderer } from './species/deskSpeciesRenderer.js?v=1';
import { pushShownAccessories } from './species/accessoryMount.js?v=1';
import { random } from './random.js?v=1';

const DRAG_MOTION_OPTS = Object.freeze({ velMax: 6, offsetMax: 1, speedDivisor: 4.2 });
const PARTICLES = Object.freeze({
  heart: Object.freeze({ glyph: '♥', life: 1.05, drift: 18 }), moon: Object.freeze({ glyph: '🌙', life: 1.45, size: '17px', drift: 18 }),
  sparkle: Object.freeze({ glyph: '✦', life: 0.95, size: '18px', color: '#f59e0b', drift: 18 }), anger: Object.freeze({ glyph: '💢', life: 0.95, drift: 18 }),
});
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const nowMs = () => performance.now();

// The spider's skin: the record of that id when it is a spider's, else "ink_spider".
function resolveSpiderSkin(id) {
  const rec = getSkinById(id || 'ink_spider');
  if (rec && rec.species === 'spider') return rec;
  return CAT_SKINS.find((s) => s.id === 'ink_spider');
}

class SpiderPetRenderer extends DeskSpeciesRenderer {
  constructor(host, sm, config = {}, handlers = {}) {
    super(host, sm, config, handlers, 'spider');
    this.dragMotionOpts = DRAG_MOTION_OPTS;
    this.KB = { unit: 0.185, z0: 0.96, x0: 0 };
    this.KEY_TOP = 0.205;
    this.DESK_DX = 0.32;
    this.DESK_DIR = 1;
    this.webCanvas = null;
    initPetStage(this, {
      species: 'spider', cam: { x: 0, y: 4.95, z: 10.35 }, look: { x: 0, y: 1.15, z: 0.45 },
      beforeWebGL: (r) => {
        // The web canvas lies under the WebGL canvas and carries the mouse trail too.
        const doc = r.host && r.host.ownerDocument;
        if (!doc) return;
        r.mouseTrail?.dispose();
        const canvas = doc.createElement('canvas');
        canvas.className = 'spider-web-canvas';
        canvas.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;pointer-events:none;';
        r.host.appendChild(canvas);
        r.webCanvas = canvas;
        r._webCtx = canvas.getContext('2d');
        r.mouseTrail = r.studioStillness ? null : createDeskMouseTrail2D({ externalCanvas: canvas, maxDpr: 1.5 });
      },
      onContextRestoredExtra: () => markSceneTexturesNeedsUpdate(this.scene),
    });
    const T = this.THREE;
    this.MOUSE_HOME = { x: -1.76, y: 0, z: 1.34 };
    this.MOUSE_BASE = { x: -1.76, z: 1.34 };
    this._hitColor = new T.Color('#ffd166');
    this._tmpV = new T.Vector3();
    this._dragPhysics = createPetDragPhysicsState();
    this.accessoryMotionCtx = createAccessoryMotionCtx();
    this._silkScratch = createTubeScratch(T, 24);
    this.dragBlend = 0;
    this.A = Anim.createSpiderAnimState(T);
    this.A.webState = createSpiderWebState();
    this.A.webGeo = computeSpiderWebGeometry(420, 330);
    this.A.strikeSide = createSpiderStrikeSideState();
    this.A.blinkWave = createTrieyeBlinkWaveState();
    // The twin-tails' painted eyes join the spider's: they stay on and sleep with it.
    this._headItemOfFace = 'spider_twintails';
    this.A.postureIn = { typing: false, looking: false, asleep: false, isBreak: false, mouseOn: false, lastStruckNx: 0.5, lastStrikeAt: -Infinity, sameSideSince: -Infinity, now: 0 };
    this._frame = { flags: null, now: 0, dt: 0.016, realDt: 0.016, w: 420, h: 330, d: 0, firstFrame: true };
    this.legs = createSpiderLegRig();
    this._legCtx = createSpiderLegContext();
    this.activeSkin = resolveSpiderSkin(this.config.skin);
    this.colors = resolveSpiderColors(this.activeSkin);
    createSpiderMaterials(this, this.colors);
    this.board = null;
    this.kbRig = null;
    this.boardBase = null;
    this.boardBase98 = null;
    this.keyMap = null;
    this.uniqueKeys = null;
    this.keyMeshes = null;
    this.numpadKeyMeshes = null;
    initUprightDeskGear(this, {
      species: 'spider', deskTheme: resolveDeskTheme(this.activeSkin, this.config), keyRestY: 0.15, curveSegments: 6, withShatter: true,
    });
    for (const key of this.uniqueKeys) key.spiderPressed = false;
    // The tiny spider takes the classic desk mouse's place.
    if (this.deskMouseMeshes && this.deskMouseMeshes.root) this.deskMouseMeshes.root.visible = false;
    buildSpiderModel(this, this.colors);
    this.mouseGroup.add(this.mini.group);
    this.mouseGroup.position.set(-1.76, 0, 1.34);
    // What the shop accessories mount on (the options of their mount).
    this.accessoryMount = {
      species: 'spider', headGroup: this.headAccessoryGroup, neckGroup: this.neckAccessoryGroup, wingsGroup: this.wingsAccessoryGroup,
      legGroup: this.legGroup, bodyMesh: this.bodyMesh, headphoneModels: this.headphoneModels, earGroups: [], board: this.board,
      kbRig: this.kbRig,
    };
    bindCanvasPointerKeys(this, {
      pressKeys: false, invertPetSide: true, resolveHoverCursor: (x, y) => this._hoverCursor(x, y), headScreenX: () => this._bodyScreenX(),
    });
    this._startSpecies('ink_spider');
  }

  // --- Settings and skin ---

  applyConfig(patch) {
    if (!patch || typeof patch !== 'object' || this.disposed) return;
    const privacyBefore = !!this.config.privacyMode;
    if (Object.prototype.hasOwnProperty.call(patch, 'skin') && !patch.skin) patch = { ...patch, skin: 'ink_spider' };
    applySharedPetConfig(this, patch, { skipDeskThemeOnSkin: true, onLayoutChange: () => clearPetVisualKeysAndChips(this) });
    if (patch.privacyMode && !privacyBefore) clearPetChipsOnly(this);
    this._syncEyeStyle(patch);
    if (this.mini) {
      const native = !this.deskMouse || !this.deskMouse.isUsingNativeSpider || this.deskMouse.isUsingNativeSpider();
      this.mini.halo.visible = this.config.petOutline !== false && native;
      this.M.miniHalo.color.set(resolveOutlineColorHex(this.config.petOutlineColor, this.colors.halo));
    }
  }

  applyDeskLayout() {
    if (!this.kbRig) return;
    const m = applyDeskKeyboardLayout3D(this.kbRig, { showNumpad: !!this.config.showNumpad, leftHandedMouse: !!this.config.leftHandedMouse, kbUnit: this.KB.unit, deskDx: this.DESK_DX, mouseZ: 1.34 });
    this.DESK_DIR = m.deskDir;
    const numpad = !!this.config.showNumpad;
    const homeX = numpad ? (m.deskDir > 0 ? -2.14 : 1.94) : -1.76 * m.deskDir;
    this.MOUSE_HOME = { x: homeX, y: 0, z: 1.34 };
    this.MOUSE_BASE = { x: homeX, z: 1.34 };
    if (this.mouseGroup) this.mouseGroup.position.set(homeX, 0, 1.34);
    if (this.mini) this.mini.group.position.set(0, 0, 0);
    if (this.mouseTrail && this.mouseTrail.clear) this.mouseTrail.clear();
  }

  setSkin(id) {
    const skin = resolveSpiderSkin(id);
    this.activeSkin = skin;
    this.config.skin = skin.id;
    this._appliedSkinId = skin.id;
    this.colors = resolveSpiderColors(skin);
    applySpiderColors(this, this.colors);
    this._hitColor.set(this.colors.hitColor);
    this._applySkinImages(skin);
    applyPetDeskTheme(this);
    this.wakeRenderLoop();
  }

  _applySkinImages(skin) {
    const ink = this.M.ink;
    applySkinImageMaps(this, skin, ['body'], (slot, tex) => {
      ink.map = tex;
      ink.color.set(tex ? '#ffffff' : this.colors.ink);
      ink.needsUpdate = true;
    });
  }

  setAccessorySlots(slots) {
    const next = applyPetAccessorySlots(this, slots);
    this._legDecorGroup = null;
    const body = this._activeBodyAccessory;
    if (body && this.shopAccessories && typeof this.shopAccessories.getModel === 'function') {
      const g = this.shopAccessories.getModel(body);
      if (g && g.userData && Array.isArray(g.userData.legUnits)) this._legDecorGroup = g;
    }
    this.wakeRenderLoop();
    return next;
  }

  applyBuiltInAccessory(id, color, scale) {
    if (id === 'glasses') tintSpiderHat(this, color);
    else tintSpiderHeadphones(this, color);
    if (this.headphoneModels[id]) this.headphoneModels[id].scale.setScalar(scale);
  }

  setSwitchActorState(state) {
    applySwitchActorState(this, state, { bodyGroup: this.spider, defaultScale: 1 });
  }

  setDragState(active, opts = {}) {
    if (!!active === !!this.isDragging) return;
    setPetDragState(this, active, {
      species: 'spider', grabbingCursor: false, ...(opts || {}),
      onStart: () => {
        this.mouseTrail?.clear();
        for (const rp of this.mini.ripples) rp.at = -1e9;
      },
    });
  }

  setEdgeDock(edge) {
    setPetEdgeDock(this, edge);
    if (edge) resetSpiderWeb(this.A.webState);
  }


  // --- Hit tests ---

  _docked() {
    const c = this.edgeDockCtrl;
    return !!(this.sm.edgeDocked || (c && (c.edge || c.blend > 0.15)));
  }

  _awakeForParts() {
    const sm = this.sm;
    return sm.mode !== 'sleepy' && sm.mode !== 'break_reminder' && !this.isDragging && !sm.passwordShield && !this._docked();
  }

  _nearest(objects) {
    const list = this._hitList || (this._hitList = []);
    list.length = 0;
    for (const o of objects) if (o && visibleInScene(o)) list.push(o);
    if (!list.length) return null;
    const hits = this.raycaster.intersectObjects(list, true);
    for (const h of hits) if (visibleInScene(h.object) && !h.object.userData.noHit) return h;
    return null;
  }

  _eyeHit() {
    return this._nearest([this.eyes.L.group, this.eyes.R.group]);
  }

  hitTestHead(x, y) {
    if (!this.body || !setPetRayFromClient(this, x, y)) return 0;
    // An awake spider's eyes are never its head: a tap there is the shy peek.
    if (this._awakeForParts() && this._eyeHit()) return 0;
    const targets = [this.hitSphere, this.bodyMesh, this.headItems.group];
    if (this._docked()) for (const m of this.legMeshes) targets.push(m.femur, m.tibia, m.knee, m.foot);
    const hit = this._nearest(targets) || (!this._docked() && hitTestPetWornHead(this, x, y, this._solidParts()));
    if (!hit) return 0;
    return hit.point.x < this.body.position.x ? -1 : 1;
  }

  hitTestSleepBody(x, y) {
    return this.sm.mode === 'sleepy' && (this.hitTestHead(x, y) !== 0 || hitTestPetWorn(this, x, y) !== null);
  }

  hitTestInteractivePart(x, y) {
    if (!this.body || !this._awakeForParts() || !setPetRayFromClient(this, x, y)) return null;
    if (this.mini.group.visible && this._nearest([this.mini.body])) return { act: 'mini_spider_hop', meta: null, part: 'mouse' };
    if (this._eyeHit()) return { act: 'spider_shy_peek', meta: null, part: 'eyes' };
    const meshes = [];
    for (const m of this.legMeshes) meshes.push(m.femur, m.tibia, m.knee, m.foot);
    const hit = this._nearest(meshes);
    if (!hit) return null;
    const idx = Math.floor(meshes.indexOf(hit.object) / 4);
    const leg = this.legs[idx];
    if (!leg) return null;
    return leg.slot === 0
      ? { act: 'spider_high_five', meta: { side: leg.side }, part: 'front_leg' }
      : { act: 'spider_tickle', meta: { side: leg.side }, part: 'leg' };
  }

  hitTestMouse(x, y) {
    if (!setPetRayFromClient(this, x, y)) return false;
    if (this.mini.group.visible && this._nearest([this.mini.body])) return true;
    const custom = this.mouseGroup.children.filter((c) => c !== this.mini.group && c !== (this.deskMouseMeshes && this.deskMouseMeshes.root));
    return custom.length > 0 && !!this._nearest(custom);
  }


  hitTestKeyboard(x, y) {
    if (!this.board || !setPetRayFromClient(this, x, y)) return false;
    return !!this._nearest([this.board]);
  }

  // Page pixels to the stage's own pixels, or null outside the 3D canvas.
  _stagePoint(x, y) {
    const el = this.renderer && this.renderer.domElement;
    const rect = el && el.getBoundingClientRect ? el.getBoundingClientRect() : null;
    if (!rect || !(rect.width > 0) || !(rect.height > 0)) return null;
    const sx = x - rect.left;
    const sy = y - rect.top;
    if (sx < 0 || sy < 0 || sx > rect.width || sy > rect.height) return null;
    const p = this._stagePt || (this._stagePt = { x: 0, y: 0, w: 0, h: 0 });
    p.x = sx;
    p.y = sy;
    p.w = rect.width;
    p.h = rect.height;
    return p;
  }

  hitTestCornerWeb(x, y) {
    const p = this._stagePoint(x, y);
    if (!p) return false;
    const geo = computeSpiderWebGeometry(p.w, p.h, this.A.webGeo);
    return hitTestSpiderWebPoint(this.A.webState, geo, p.x, p.y, this.A.breakBlend);
  }

  pokeCornerWeb(x, y) {
    const p = this._stagePoint(x, y);
    if (!p) return false;
    const geo = computeSpiderWebGeometry(p.w, p.h, this.A.webGeo);
    const ok = pokeSpiderWebPoint(this.A.webState, geo, p.x, p.y, nowMs(), this.A.breakBlend);
    if (ok) this.wakeRenderLoop();
    return ok;
  }

  hitTestWaterBowl(x, y) {
    if (this.hitTestCornerWeb(x, y)) return true;
    if (this.A.breakBlend <= 0.12 || !setPetRayFromClient(this, x, y)) return false;
    return !!this._nearest([this.hitSphere, this.bodyMesh]);
  }

  // The spider, its legs and the desk gear.
  _solidParts() {
    const list = [this.hitSphere, this.bodyMesh];
    for (const m of this.legMeshes) list.push(m.femur, m.tibia, m.knee, m.foot);
    list.push(this.board, this.mini.group.visible ? this.mini.body : null, this.deskGamepad && this.deskGamepad.group, this.deskTablet && this.deskTablet.group);
    return list;
  }

  hitTestAnySolid(x, y) {
    if (this.hitTestWaterBowl(x, y)) return true;
    if (!setPetRayFromClient(this, x, y)) return false;
    if (this._nearest(this._solidParts())) return true;
    return !this._docked() && hitTestPetWorn(this, x, y) !== null;
  }

  getNormalizedHitRects() {
    if (!this.body || !this.camera || this.disposed) return [];
    const A = this.A;
    const cam = this.camera;
    const v = this._rectV || (this._rectV = new this.THREE.Vector3());
    cam.updateMatrixWorld();
    const project = (x, y, z, out) => {
      v.set(x, y, z).project(cam);
      out.x = (v.x + 1) / 2;
      out.y = (1 - v.y) / 2;
    };
    const c = this.edgeDockCtrl;
    const docked = !!(c && c.blend > 0.15);
    const size = this._lastSize || { w: this.host ? this.host.clientWidth : 0, h: this.host ? this.host.clientHeight : 0 };
    const mini = this.mini.group.visible ? this.mouseGroup.position : null;
    const s = {
      docked, dockEdge: c ? c.edge || c.lastEdge : null, body: this.body.position, deskDir: this.DESK_DIR, numpad: !!this.config.showNumpad,
      gamepadBlend: A.gpBlend, tabletBlend: A.tbBlend, tablet: this.deskTablet ? this.deskTablet.group.position : null,
      mini, webFade: A.webState.webFade, stageW: size.w, stageH: size.h,
    };
    const rects = computeSpiderHitRects(s, project, { expandDocked: (r) => expandDockedHitRectForHover(r, c.edge || c.lastEdge) });
    if (docked) return rects;
    // The fixed boxes leave the outer legs, a wide head item, the dizzy halo and a keyboard lifted in anger outside;
    // their drawn bounds are added so that a tap on them never falls through to the desktop.
    const extra = this._rectObjects || (this._rectObjects = []);
    extra.length = 0;
    extra.push(this.legGroup, this.body, this.floorShadow);
    if (this.mouseGroup && this.mouseGroup.visible) extra.push(this.mouseGroup);
    pushShownAccessories(this, extra);
    const shatter = this._frame.shatter;
    if (shatter && shatter.stage && shatter.stage !== 'none' && shatter.stage !== 'idle') extra.push(this.board);
    for (const r of computeNormalizedHitRects(this, { getObjects: () => extra, pad: 0.01, pomoPad: 0.012 })) rects.push(r);
    return rects;
  }


  triggerPetImpact(x, y, side = 0) {
    const A = this.A;
    const canvas = this.renderer && this.renderer.domElement;
    if (canvas) canvas.style.cursor = 'grabbing';
    A.petSpring = Math.min(A.petSpring, -0.11);
    A.petSpringVel = Math.min(A.petSpringVel, -8.4);
    A.squash = Math.max(A.squash, 0.96);
    this.petRubImpulse = Math.max(this.petRubImpulse || 0, 0.78);
    if (Number.isFinite(side)) this.sm.petSide = (this.sm.petSide || 0) + (side - (this.sm.petSide || 0)) * 0.45;
    const rect = this.host.getBoundingClientRect();
    const px = Number.isFinite(x) ? x - rect.left : rect.width / 2;
    const py = Number.isFinite(y) ? y - rect.top : rect.height * 0.4;
    spawnSparkleGlyphs(this.chipLayer || this.host, px, py, [['✦', -16, -12, 0], ['♥', 18, -16, 65], ['✦', (random() * 2 - 1) * 12, -22, 110]]);
    this.wakeRenderLoop();
  }

  _hoverCursor(x, y) {
    if (this.sm.mode === 'sleepy') return this.hitTestHead(x, y) ? 'grab' : 'default';
    if (this.hitTestHead(x, y)) return 'grab';
    if (this.hitTestInteractivePart(x, y)) return 'pointer';
    return this.hitTestAnySolid(x, y) ? 'grab' : 'default';
  }

  _bodyScreenX() { return this._screenXOf(this.body); }

  // --- Keys, chips, particles ---

  spawnKeyChip(code, label, stillHeld, now, eventAt, mouseButton) {
    return spawnPetKeyChip(this, { code, label, now, eventAt, mouseButton, stackStepPx: 24, maxStackCount: 2, useKeyObjCode: true });
  }

  updateKeyChips(now, frame) {
    updatePetChipsFrame(this, now, frame.w || 420, frame.h || 330, { keyTopY: 0.74, getMousePos: () => this.mouseGroup.position });
  }

  clearVisualKeysAndChips() { clearPetVisualKeysAndChips(this, { defaultKeyY: 0.15 }); }

  spawnParticle(kindOrRecord) {
    const rec = typeof kindOrRecord === 'string' ? { kind: kindOrRecord } : kindOrRecord || {};
    if (rec.kind === 'anger' && this.reduceMotion) return;
    spawnGlyphParticle(this, rec, PARTICLES[rec.kind] || null);
  }

  // --- Frame ---

  _decide(f) {
    const A = this.A;
    const now = this._lastAnimAt;
    const transition = (f.asleep && A.sleepProg < 0.998) || (!f.asleep && A.sleepProg > 0.002);
    const springRest = Math.abs(A.petSpring) < 0.004 && Math.abs(A.petSpringVel) < 0.01 && A.squash < 0.004;
    let legsMoving = false;
    for (let i = 0; i < this.legs.length; i += 1) if (now - this.legs[i].tapAt < 400 || this.legs[i].held) legsMoving = true;
    const still = !transition && springRest && !legsMoving && A.breakBlend <= 0.004 && A.webState.webFade <= 0.001
      && A.dizzyBlend <= 0.002 && A.angryBlend <= 0.01;
    return decideSpeciesIdle(this, f, still);
  }

  _animate(now, syncInit = false) {
    const F = beginSpeciesFrame(this, now, syncInit);
    if (!F) return;
    const f = F.flags;
    updateSpeciesPointer(this, F, this.body);
    Anim.stepSpiderMood(this, F);
    Anim.stepSpiderDock(this, F);
    Anim.stepSpiderDesk(this, F);
    Anim.stepSpiderWebFrame(this, F);
    Anim.stepSpiderGaze(this, F);
    Anim.stepSpiderBody(this, F);
    const m = stepPetRecycleMotion(this, 'spider', f, F.dt, F.now, Boolean(this._switchActor));
    Anim.stepSpiderRecycle(this, F, m);
    this._applySwitchActorPose();
    Anim.stepSpiderLegs(this, F);
    Anim.stepSpiderEyes(this, F);
    Anim.stepSpiderHat(this, F);
    Anim.stepSpiderSilk(this, F);
    Anim.stepSpiderMini(this, F);
    stepBuiltInHeadItems(this, F, this.A.sleepBlend);
    this._showShopAccessories(F, this.A.sleepBlend, this.A.dockBlend);
    Anim.stepSpiderAccessories(this, F);
    updatePetRecycleProp(this, m, F.now, { headWorldY: 1.88, silkOriginY: this.body.position.y });
    F.firstFrame = false;
    updatePetKeyboardThemeFrame(this);
    this._draw();
    updatePetStageOverlays(this, this._overlayFrame(F, f));
    endSpeciesFrame(this, F);
  }

  _applySwitchActorPose() {
    const actor = this._switchActor;
    const root = this.spider;
    if (!actor) {
      root.position.set(0, 0, 0);
      root.rotation.set(0, 0, 0);
      return;
    }
    root.position.set(actor.x || 0, actor.y || 0, actor.z || 0);
    root.rotation.set(actor.rotX || 0, actor.rotY || 0, actor.rotZ || 0);
    root.scale.set(actor.scaleX ?? 1, actor.scaleY ?? 1, actor.scaleZ ?? 1);
    this.body.rotation.y += actor.headYaw || 0;
    this.body.rotation.x += actor.headPitch || 0;
    this.body.rotation.z += actor.headRoll || 0;
  }

  _overlayFrame(F, f) {
    const o = this._overlayArgs || (this._overlayArgs = {
      species: 'spider', now: 0, dt: 0, w: 0, h: 0, dkb: 0, sw: null, flags: null, asleep: false, pomoCrownOffsetY: 0.78,
      pomoAnchorOffsetY: 1.18, daydreamHeadMesh: null, daydreamEars: null, daydreamCrownOffsetY: 0.78, zzzVisible: false,
      zzzOffsetX: 0.5, zzzOffsetY: 0.2, particleAnchorOffsetY: 0.7, computeParticleAnchor: null,
    });
    o.now = F.now;
    o.dt = F.dt;
    o.w = F.w;
    o.h = F.h;
    o.dkb = this.A.dockBlend;
    o.sw = this._switchActor;
    o.flags = f;
    o.asleep = f.asleep;
    o.daydreamHeadMesh = this.bodyMesh;
    o.zzzVisible = f.asleep;
    if (!o.computeParticleAnchor) o.computeParticleAnchor = (r, p, out, w, h) => this._particleAnchor(p, out, w, h);
    return o;
  }

  // Particles rise from the body; a sparkle of the tiny spider's hop rises from the tiny spider.
  _particleAnchor(p, out, w, h) {
    const v = this._partV || (this._partV = new this.THREE.Vector3());
    if (p.anchor === 'mini') this.mini.body.getWorldPosition(v);
    else {
      this.body.getWorldPosition(v);
      v.y += 0.7;
    }
    v.project(this.camera);
    out.x = ((v.x + 1) / 2) * w;
    out.y = ((1 - v.y) / 2) * h;
    return out;
  }

  _outlineExcludeList() {
    if (!this._outlineExclude) {
      this._outlineExclude = [this.board, this.mouseGroup, this.floorShadow, this.headItems.group, this.dizzyHalo.group,
        this.deskGamepad && this.deskGamepad.group, this.deskTablet && this.deskTablet.group, ...Object.values(this.silk).filter((m) => m && m.isMesh)].filter(Boolean);
      for (const m of this.silk.dock) this._outlineExclude.push(m);
    }
    return this._outlineExclude;
  }

  _draw() {
    drawSpeciesScene(this, this._petRoots || (this._petRoots = [this.spider, this.legGroup]), this.colors.halo);
  }

  dispose() {
    if (this.disposed && this._stageDisposed) return;
    if (this._unbindCanvasPointerKeys) this._unbindCanvasPointerKeys();
    for (const p of this.particles || []) p.el?.remove();
    disposeSpiderModel(this);
    if (this.webCanvas) {
      this.webCanvas.width = 0;
      this.webCanvas.height = 0;
      this.webCanvas.remove();
    }
    const canvas = this.renderer && this.renderer.domElement;
    disposePetStage(this, { clearVisualKeys: true, clearHost: false });
    // The slot stays as it is but for what this renderer put in it.
    canvas?.remove();
    this.chipLayer?.remove();
    disposeSkinTextures(this);
    this.webCanvas = null;
    this._webCtx = null;
    this.disposed = true;
  }
}

export { SpiderPetRenderer, resolveSpiderSkin };
