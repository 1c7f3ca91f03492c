// The species renderer of the default pet, the cat: stage, rig, coat, desk gear and the per-frame loop.
import { initPetStage, createPetFrameScheduler, updatePetStageOverlays, disposePetStage } from './petStageOverlay.js?v=1';
import { initUprightDeskGear, stepUprightPeripheralPaw } from './uprightDeskGear.js?v=1';
import { applyDeskKeyboardLayout3D, resolveKeyboardTarget3D, computeDeskMouseTarget3D } from './deskKeyboard3D.js?v=1';
import { shouldSkipRenderFrame, markSceneTexturesNeedsUpdate } from './framePacer.js?v=1';
import { schedulePetRenderFrame, restoreHiddenBoxMeshes, hidePawMeshesForBox, resolveUprightLayeredNeckOpt } from './species/sharedRenderHelpers.js?v=1';
import { CAT_SKINS, getSkinById } from './petSkins.js?v=1';
import { resolveCatEyeStyle, resolveDeskTheme } from './petPresets.js?v=1';
import { QUILO_TIMING, SPECIAL_KEY_FALLBACK_MAP, NUMPAD_FALLBACK_MAP } from './petTimingTables.js?v=1';
import { hexLuminance, normalizeHexColor } from './colorUtils.js?v=5';
import { resolveOutlineColorHex } from './petOutlinePass.js?v=1';
import { createPetDragPhysicsState } from './petDragPhysics.js?v=1';
import { computeVirtualDepthGaze } from './gazeMath.js?v=1';
import { stepPetRecycleMotion, updatePetRecycleProp } from './recycleRuntimeBridge.js?v=1';
import { createSecondaryMotionRig } from './motionPhysics.js?v=1';
import { createSausageScratch, solveCatEarPlacement, computeCatBodyHeightOffsets } from './petLimbGeometry3D.js?v=1';
import { createStretchPhases, createBowStretchRig } from './catStretchPose.js?v=1';
import { normalizeCatSleepPoseStyle, CAT_SLEEP_POSE_STYLES } from './catSleepPose.js?v=1';
import { VALID_TAIL_STYLES, resolveEffectiveCatTailLength } from './catSittingTailPose.js?v=1';
import {
  applySharedPetConfig, bindCanvasPointerKeys, wakePetRenderLoop, applySwitchActorState, setPetDragState,
  updatePetDragMotion, setPetEdgeDock, setPetEdgeDockPreview, setPetEdgeDockHover, triggerPetEdgeDockPat,
  clearPetChipsOnly, clearPetVisualKeysAndChips, releaseAllPetSvgKeys, spawnPetKeyChip, syncAccessorySlotsFromConfig,
  applyHeadphoneConfig, getPetPomoClockRect, hitTestPetAnySolid, getPetKeyObj, applyPetDeskTheme, updatePetChipsFrame,
  updatePetKeyboardThemeFrame,
} from './petInputAndChips.js?v=1';
import { createCatMaterials, buildCatRig, disposeCatRig, placeWhiskerRoots } from './species/cat/catAnatomyAndRig.js?v=1';
import {
  createYawnCurves, resolveEffectiveHeadScale, shouldCatArmOccludeLayeredNeck, computeCatDeskPresence, computeCatParticleScreenPos,
  CAT_LAYERED_NECK_IDS,
} from './species/cat/catMathHelpers.js?v=1';
import {
  resolveCatCoat, paintSkinTextures, applyCoatUniforms, applyFurLayerState, disposeFurLayers, deformOrganicHeadPositions,
  getCoatStyleProfile,
} from './species/cat/catBreedAndFur.js?v=1';
import { paintYarnTexture } from './species/cat/catYarnPlay.js?v=1';
import * as Phases from './species/cat/catAnimatePhases.js?v=1';
import * as Touch from './species/cat/catInteractionAndDispose.js?v=1';
import * as Studio from './species/cat/catStudioPaint.js?v=1';
import { random } from './random.js?v=1';
import { createSwitchParcelBox3D } from './switchParcelBox3D.js?v=1';
import { spawnSharedVfxParticle } from './celebrationAndMusicVfx.js?v=1';
import { placeSpiralEyeOnEllipsoid } from './dizzyVisuals3D.js?v=1';
import { mountCatAccessories, updateCatNeckProfile, stepCatAccessoryVisibility } from './species/cat/catAccessories.js?v=1';

const Q = QUILO_TIMING;
const EYE_KEYS = Object.freeze(['catEyePreset', 'catEyeStyle', 'petEyeStyles', 'catEyeColorLeft', 'catEyeColorRight', 'catHeterochromia']);
const PARTICLE_LIFE = Object.freeze({ heart: 1050, moon: 1450, sweat: 850, anger: 920 });
const particleSpread = (kind) => (kind === 'heart' ? 22 : kind === 'moon' ? 16 : 0);
const particleWorldSpread = (kind) => (kind === 'sweat' ? 0.1 : kind === 'anger' ? 0.14 : 0);
// Ended particles kept per kind for reuse (more are let go).
const MAX_FREE_PARTICLES = 8;
const PARTICLE_TRANSFORM = 'translate(var(--px), var(--py)) translate(-50%, -50%) scale(var(--ps))';
// Style texts of rounded numbers, each made once (a text per frame would allocate); the caches are bounded.
const TENTH_PX_TEXTS = new Map();
const MILLI_TEXTS = new Map();
const MAX_CACHED_TEXTS = 16384;

function cachedText(cache, key, text) {
  if (cache.size < MAX_CACHED_TEXTS) cache.set(key, text);
  return text;
}

// 123 -> "12.3px"
function tenthPxText(k) {
  return TENTH_PX_TEXTS.get(k) || cachedText(TENTH_PX_TEXTS, k, `${(k / 10).toFixed(1)}px`);
}

// 853 -> "0.853"
function milliText(k) {
  return MILLI_TEXTS.get(k) || cachedText(MILLI_TEXTS, k, (k / 1000).toFixed(3));
}
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const num = (v, f) => (typeof v === 'number' && Number.isFinite(v) ? v : f);
const hexOr = (v, f) => normalizeHexColor(v) || f;
// Small enough to be inlined wherever it is called (a call out of line boxes its numbers).
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smooth = (a, b, x) => hermite01((x - a) / (b - a));
const nowMs = () => performance.now();

const SWEAT_SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="14" height="20" viewBox="0 0 14 20"><path d="M7 1C7 1 1.5 9 1.5 13a5.5 5.5 0 0 0 11 0C12.5 9 7 1 7 1z" fill="#9fd8f7" stroke="#1e1d1b" stroke-width="1.4"/><path d="M4.6 13.2a2.6 2.6 0 0 0 1.6 2.4" fill="none" stroke="#ffffff" stroke-width="1.2" stroke-linecap="round"/></svg>';
const ANGER_SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="22" height="22" viewBox="0 0 22 22"><g fill="none" stroke-linecap="round"><g stroke="#1e1d1b" stroke-width="4.2"><path d="M3 8q5 0 5-5"/><path d="M14 3q0 5 5 5"/><path d="M19 14q-5 0-5 5"/><path d="M8 19q0-5-5-5"/></g><g stroke="#e85a4f" stroke-width="2.4"><path d="M3 8q5 0 5-5"/><path d="M14 3q0 5 5 5"/><path d="M19 14q-5 0-5 5"/><path d="M8 19q0-5-5-5"/></g></g></svg>';

const orDefault = (v, d) => (v === undefined ? d : v);
const DRAG_MOTION_OPTS = Object.freeze({ velMax: 6, offsetMax: 1, speedDivisor: 5.5 });
// The cat has no body items worn under its arms.
const NO_IDS = Object.freeze([]);

class LiquidBlackCatRenderer {
  constructor(host, sm, config = {}, handlers = {}) {
    this.host = host;
    this.sm = sm;
    this.config = { ...(config || {}) };
    this.handlers = handlers || {};
    this.disposed = false;
    this._canvasPressedKeys = new Map();
    this.reduceMotion = !!this.config.reduceMotion;
    this.species = 'cat';
    this.earBaseRotZ = 0.23;
    this.earBaseRotX = 0;
    this.KB = { unit: 0.18, z0: 1.08, x0: 0 };
    this.KEY_TOP = 0.2;
    this.DESK_DX = 0.2825;
    this.DESK_DIR = 1;
    this.capColor = '#fffdf9';
    this.hitColor = '#ffd166';
    initPetStage(this, {
      species: 'cat', cam: { x: 0, y: 5, z: 10.2 }, look: { x: 0, y: 1.35, z: 0.45 }, withLimbScratch: true,
      onContextRestoredExtra: () => markSceneTexturesNeedsUpdate(this.scene),
    });
    const T = this.THREE;
    this.MOUSE_AT = new T.Vector3(-1.795 + this.DESK_DX, 0, 1.24);
    this.MOUSE_HOME = { x: this.MOUSE_AT.x, y: 0, z: this.MOUSE_AT.z };
    this.SHOULDER = { L: new T.Vector3(-0.26, 1.5, 0.28), R: new T.Vector3(0.26, 1.5, 0.28) };
    this.REST = { L: new T.Vector3(-0.24, 0.11, 0.59), R: new T.Vector3(0.24, 0.11, 0.59) };
    this.UP = { L: new T.Vector3(-0.46, 1.08, 0.9), R: new T.Vector3(0.46, 1.08, 0.9) };
    this._hitColor = new T.Color(this.hitColor);
    this._sausageScratch = createSausageScratch(T);
    this._yawnCurves = createYawnCurves();
    this._stretchPh = createStretchPhases();
    this._stretchRig = createBowStretchRig();
    this._dragPhysics = createPetDragPhysicsState();
    this._secondary = createSecondaryMotionRig('cat');
    this.dragBlend = 0;
    this.A = Phases.createCatAnimationState();
    this._frame = { flags: null, now: 0, dt: 0.016, realDt: 0.016 };
    createCatMaterials(this);
    this.M.eyeRingL = this.M.eyeRing.clone();
    this.M.eyeRingR = this.M.eyeRing.clone();
    this.M.pupilL = this.M.pupil.clone();
    this.M.pupilR = this.M.pupil.clone();
    this.activeSkin = CAT_SKINS[0];
    buildCatRig(this);
    this.face.eyes.L.ring.material = this.M.eyeRingL;
    this.face.eyes.R.ring.material = this.M.eyeRingR;
    this.face.eyes.L.hole.material = this.M.pupilL;
    this.face.eyes.R.hole.material = this.M.pupilR;
    // The desk gear's fields exist (named stores) before it fills them at once: an object this size given new
    // fields that way turns into a dictionary, whose numbers are boxed on every store.
    this.board = null;
    this.kbRig = null;
    this.boardBase = null;
    this.boardBase98 = null;
    this.numpadGroup = null;
    this.keyCapColors = null;
    this.keyMap = null;
    this.uniqueKeys = null;
    this.keyMeshes = null;
    this.numpadKeyMeshes = null;
    initUprightDeskGear(this, { species: 'cat', deskTheme: resolveDeskTheme(this.activeSkin, this.config), withShatter: true });
    mountCatAccessories(this);
    this.MOUSE_BASE = { x: this.MOUSE_AT.x, z: this.MOUSE_AT.z };
    bindCanvasPointerKeys(this, { resolveHoverCursor: (x, y) => this._hoverCursor(x, y), headScreenX: () => Touch.headScreenX(this) });
    if (!this.config.skin) this.config.skin = 'liquid_black';
    this.applyConfig({ ...this.config });
    if (!this._appliedSkinId) this.setSkin(this.config.skin);
    syncAccessorySlotsFromConfig(this);
    Touch.syncCatViewport(this);
    this._lastAnimAt = nowMs();
    this._lastRenderTime = -1e9;
    createPetFrameScheduler(this, (t) => this._animate(t, false));
    this._animate(nowMs(), true);
  }

  // --- Settings and skin ---

  applyConfig(patch) {
    if (!patch || typeof patch !== 'object' || this.disposed) return;
    const prevDir = this.DESK_DIR;
    applySharedPetConfig(this, patch, { onLayoutChange: () => clearPetVisualKeysAndChips(this) });
    if (EYE_KEYS.some((k) => Object.prototype.hasOwnProperty.call(patch, k))) this._resolveEyes();
    if (prevDir !== this.DESK_DIR) this.tailGroup.scale.x = this.DESK_DIR;
  }

  applyDeskLayout() {
    if (!this.kbRig) return;
    const m = applyDeskKeyboardLayout3D(this.kbRig, { showNumpad: !!this.config.showNumpad, leftHandedMouse: !!this.config.leftHandedMouse, kbUnit: this.KB.unit, deskDx: this.DESK_DX });
    this.DESK_DIR = m.deskDir;
    this.MOUSE_BASE = { x: m.mouseBaseX, z: 1.24 };
    if (this.mouseGroup) this.mouseGroup.position.set(m.mouseBaseX, 0, 1.24);
    if (this.mouseTrail && this.mouseTrail.clear) this.mouseTrail.clear();
    this.tailGroup.scale.x = this.DESK_DIR;
  }

  _resolveEyes() {
    const eye = resolveCatEyeStyle(this.activeSkin, this.config);
    this.eyeMode = eye.mode;
    this.eyeShape = eye.shape === 'hollow_ring' || eye.shape === 'classic' ? (this.activeSkin.eyeShape && eye.mode !== 'hollow_ring' ? this.activeSkin.eyeShape : 'round') : eye.shape;
    this.M.eyeRingL.color.set(eye.leftColor);
    this.M.eyeRingR.color.set(eye.rightColor);
    const pupil = hexOr(this.activeSkin.pupilColor, '#111111');
    this.M.pupilL.color.set(pupil);
    this.M.pupilR.color.set(pupil);
  }

  setSkin(id) {
    let skin = getSkinById(id);
    if (!skin || skin.species !== 'cat') skin = CAT_SKINS[0];
    this.activeSkin = skin;
    this.config.skin = skin.id;
    this._appliedSkinId = skin.id;
    this._skinRevision = (this._skinRevision || 0) + 1;
    const M = this.M;
    const fur = hexOr(skin.fur, '#111111');
    const arm = hexOr(skin.armColor, fur);
    const ear = hexOr(skin.earColor, fur);
    M.earL.uniforms.solidColor.value.set(hexOr(skin.earColorLeft, ear));
    M.earR.uniforms.solidColor.value.set(hexOr(skin.earColorRight, ear));
    M.earInner.color.set(hexOr(skin.earInner, ear));
    M.earTuft.color.set(hexOr(skin.earTuftColor, ear));
    const coat = resolveCatCoat(skin);
    M.earFurn.color.set(hexOr(skin.earTuftColor, hexOr(coat.ruffColor, hexOr(skin.patch, '#f3eadf'))));
    const paw = hexOr(skin.paw, fur);
    M.pawL.color.set(hexOr(skin.pawLeft, paw));
    M.pawR.color.set(hexOr(skin.pawRight, paw));
    M.hindPaw.color.set(hexOr(skin.hindPaw, paw));
    M.muzzle.color.set(hexOr(skin.patch, fur));
    M.line.color.set(hexOr(skin.line, '#6d6b65'));
    M.yarnRim.color.set('#1e1d1b');
    M.shut.color.set(hexOr(skin.shutColor, '#222222'));
    M.lid.color.set(ear);
    M.nose.color.set(hexOr(skin.noseColor, '#ffffff'));
    M.blush.color.set(hexOr(skin.blushColor, '#f08f9c'));
    M.pad.color.set(hexOr(skin.pawPad, skin.id === 'liquid_black' ? '#e8a8b2' : skin.id === 'british_blue' ? '#d99ca6' : '#f2aeb8'));
    const shutLight = hexLuminance(hexOr(skin.shutColor, '#222222')) > 0.65;
    // Light closed eyes (the liquid black cat): white spirals without their disc; else dark on a cream disc.
    for (const eye of [this.dizzyFx.spiralL, this.dizzyFx.spiralR]) eye.setColors(shutLight ? '#ffffff' : '#1e1d1b', shutLight ? null : '#fff8ec');
    this._resolveEyes();
    for (const side of ['L', 'R']) this.vPaws[side].dockPaw.syncColors(side === 'L' ? M.pawL.color : M.pawR.color);
    M.armL.uniforms.solidColor.value.set(hexOr(skin.armColorLeft, arm));
    M.armR.uniforms.solidColor.value.set(hexOr(skin.armColorRight, arm));
    this.repaintCoat();
    this._applySkinPostColors(skin, coat, shutLight);
    this._bodyCache = null;
    this._tailCache = null;
    this.wakeRenderLoop();
  }

  repaintCoat() {
    paintSkinTextures(this, this.activeSkin);
    this.applyCoat();
  }

  applyCoat() {
    const skin = this.activeSkin;
    const coat = resolveCatCoat(skin);
    this._coat = coat;
    this._coatMode = coat.renderMode;
    applyCoatUniforms(this, skin, coat);
    applyFurLayerState(this, skin, coat);
    // The frame narrows, sinks or hides the ruff from these (worn items).
    this._ruffShown = coat.showRuff && !this._studioFurHidden;
    this.chestRuffGroup.visible = this._ruffShown;
    if (coat.showRuff) {
      const r = coat.chestRuff;
      const base = this._ruffScale || (this._ruffScale = { x: 1, y: 1, z: 1 });
      base.x = 0.84 + 0.24 * r;
      base.y = 0.84 + 0.24 * r;
      base.z = 0.76 + 0.28 * r;
      this.chestRuffGroup.scale.set(base.x, base.y, base.z);
    }
    const prof = getCoatStyleProfile(coat.coatStyle);
    const hasCheekTuft = typeof skin.cheekTuft === 'number';
    const plumpAmt = hasCheekTuft ? skin.cheekTuft * (coat.renderMode === 'cards' ? 0.44 : coat.renderMode === 'shell' ? 0.52 : 0.96) : Math.max(coat.cheekFluff, 0.5 * coat.bodyPlush);
    const geo = this.headMesh.geometry;
    if (deformOrganicHeadPositions(this.headBase, geo.attributes.position.array, {
      plumpAmt, crownAmt: coat.crownTuft, plumpBias: prof.plumpBias, cheekWaveAmp: prof.cheekWaveAmp, cheekWaveFreq: prof.cheekWaveFreq,
      crownBias: prof.crownBias, headRoundness: num(skin.headRoundness, 0), jawFullness: num(skin.jawFullness, 0), faceWedge: num(skin.faceWedge, 0),
    }) || this._headDeformed) {
      geo.attributes.position.needsUpdate = true;
      geo.computeVertexNormals();
      geo.computeBoundingSphere();
    }
    this._headDeformed = true;
    this._bodyPlush = coat.bodyPlush;
    this._longHair = coat.flankFluff > 0.05 || coat.plumeAmt > 0.05 ? { flankFluff: coat.flankFluff, tailPlumeAmt: coat.plumeAmt } : null;
    this._tailPlume = coat.tailPlume;
  }

  _applySkinPostColors(skin, coat, shutLight) {
    const M = this.M;
    M.mouthCavity.color.set(shutLight ? '#c84b66' : '#8c2d45');
    M.mouthShade.color.set(shutLight ? '#963049' : '#641c30');
    M.mouthTongue.color.set(shutLight ? '#ff9eb5' : '#f799ae');
    M.stripe.color.set(hexOr(skin.stripe, '#585652'));
    M.liner.color.set(hexOr(skin.eyeLinerColor, hexOr(skin.pupilColor, hexOr(skin.line, '#151412'))));
    M.whisker.color.set(hexOr(skin.whiskerColor, '#f7f5ef'));
    M.whiskerOut.color.set(hexOr(skin.whiskerOut, '#7d7a74'));
    this._hitColor.set(hexOr(skin.hitColor, '#ffd166'));
    applyPetDeskTheme(this);
    const hs = resolveEffectiveHeadScale(skin);
    this._headScale = hs.scale;
    this._faceAspect = hs.aspect;
    this._headLift = hs.lift;
    this._headRadii = [0.88 * hs.scale[0], 0.68 * hs.scale[1], 0.72 * hs.scale[2]];
    this._bodyScale = Array.isArray(skin.bodyScale) ? skin.bodyScale : [0.86, 0.98, 1];
    this._bellyChub = clamp(num(skin.bellyChub, 0), -0.4, 1);
    const offs = computeCatBodyHeightOffsets(num(skin.bodyHeight, 0.98));
    this._headHeightOffset = offs.headY;
    this._shoulderOffset = offs.shoulderY;
    // Ears
    const style = ['sleek', 'folded', 'british', 'curled', 'maine', 'round', 'oriental'].includes(skin.earStyle) ? skin.earStyle : 'sleek';
    this._earStyle = style;
    const place = solveCatEarPlacement({
      earStyle: style, earScale: num(skin.earScale, 1), earWidth: num(skin.earWidth, 1), earHeight: num(skin.earHeight, 0),
      earSpread: num(skin.earSpread, 1), earTilt: num(skin.earTilt, 0), earScaleCompY: hs.earComp, headRoundness: num(skin.headRoundness, 0),
      faceWedge: num(skin.faceWedge, 0),
    });
    this._earBase = place;
    for (const side of ['L', 'R']) {
      const e = this.ears[side];
      const s = e.side;
      e.group.position.set(place.x * s * hs.scale[0], place.y * hs.scale[1], place.z * hs.scale[2]);
      e.group.scale.set(place.sx, place.sy, place.sz);
      e.group.rotation.set(place.rotX, 0, -place.rotZ * s);
      e.mesh.geometry = style === 'curled' ? this._earGeo.curled : this._earGeo.plain;
      e.inner.geometry = style === 'curled' ? this._earGeo.innerCurled : this._earGeo.inner;
      e.inner.visible = place.inner && style !== 'folded';
      for (const t of e.tufts) t.visible = !!skin.earTufts && place.tufts;
      for (const f of e.furn) f.visible = coat.cheekFluff > 0.3 && style !== 'folded';
    }
    // Face layout
    const fc = clamp(num(skin.faceCompactness, 0), -0.5, 1);
    const m = (skin.hasMuzzle ? 0.19 : 0.16) * (1 - 0.34 * fc);
    const eyeBase = 0.14 - 0.048 * fc;
    this._eyeRowY = clamp(eyeBase + clamp(num(skin.eyeHeight, 0), -0.1, 0.1), eyeBase - m + 0.115, 0.3);
    this._noseY = eyeBase - m;
    this._eyeSpacing = clamp(num(skin.eyeSpacing, 1), 0.85, 1.15);
    this._eyeSize = clamp(num(skin.eyeSize, 1), 0.82, 1.2);
    this._eyeSlant = clamp(num(skin.eyeSlant, 0), -1, 1);
    this._eyeLiner = clamp(num(skin.eyeLiner, 0), 0, 1);
    this._pupilSize = clamp(num(skin.pupilSize, 1), 0.72, 1.28);
    this._pupilSlit = clamp(num(skin.pupilSlit, 0), 0, 1);
    this._highlight = ['classic', 'double_dewy', 'starry', 'minimal'].includes(skin.eyeHighlightStyle) ? skin.eyeHighlightStyle : 'classic';
    this._noseScale = Array.isArray(skin.noseScale) ? skin.noseScale : [0.036, 0.034];
    const radii = { x: this._headRadii[0], y: this._headRadii[1], z: this._headRadii[2] };
    placeSpiralEyeOnEllipsoid(this.dizzyFx.spiralL, radii, -0.34 * this._eyeSpacing, this._eyeRowY);
    placeSpiralEyeOnEllipsoid(this.dizzyFx.spiralR, radii, 0.34 * this._eyeSpacing, this._eyeRowY);
    this.muzzle.visible = !!skin.hasMuzzle;
    this.muzzle.position.y = 0.042 * fc;
    this.muzzle.scale.setScalar(clamp(num(skin.muzzleScale, 1), 0.75, 1.25));
    this.yawnMouth.group.position.set(0, this._noseY - 0.06 - (skin.hasMuzzle ? 0.1 : 0.05), this._headRadii[2] * 0.96 + 0.02);
    const wStyle = ['straight', 'curly', 'short'].includes(skin.whiskerStyle) ? skin.whiskerStyle : 'straight';
    this.whiskers.group.visible = !!skin.hasWhiskers;
    this.whiskers.straight.visible = wStyle !== 'curly';
    this.whiskers.curly.visible = wStyle === 'curly';
    const wl = clamp(num(skin.whiskerLength, 1), 0.65, 1.35) * (wStyle === 'short' ? 0.58 : 1);
    for (const set of [this.whiskers.straight, this.whiskers.curly]) for (const root of set.children) root.scale.set(0.88 * wl, 0.88, 0.88);
    placeWhiskerRoots(this, hs.scale);
    const marks = skin.foreheadMarks !== undefined ? !!skin.foreheadMarks : skin.pattern === 'silver_tabby_bi';
    for (const p of this.face.stripes) p.visible = marks;
    this._layStripes(marks);
    // Tail
    this._tailStyle = VALID_TAIL_STYLES.includes(skin.tailStyle) ? skin.tailStyle : 'standard';
    this._tailLength = resolveEffectiveCatTailLength(num(skin.tailLength, 1), this._tailStyle);
    this._tailThickness = clamp(num(skin.tailThickness, 1), 0.52, 1.38);
    this._forelegOpts = { forelegBalance: clamp(num(skin.forelegBalance, 0), 0, 1), forelegThickness: clamp(num(skin.forelegThickness, 1), 0.85, 1.15) };
    updateCatNeckProfile(this);
  }

  _layStripes(on) {
    if (!on) return;
    const rows = [[-0.25, 0.43, 0.028, 0.115, 0.34], [-0.09, 0.47, 0.026, 0.13, 0.11], [0.09, 0.47, 0.026, 0.13, -0.11], [0.25, 0.43, 0.028, 0.115, -0.34], [-0.63, 0.05, 0.105, 0.021, -0.18], [0.63, 0.05, 0.105, 0.021, 0.18], [-0.61, -0.06, 0.088, 0.018, -0.28], [0.61, -0.06, 0.088, 0.018, 0.28]];
    this.face.stripes.forEach((p, i) => {
      const [cx, cy, rx, ry, rot] = rows[i];
      fillStripe(this, p, cx, cy, rx, ry, rot);
    });
  }

  setSleepPoseStyle(style) {
    if (!CAT_SLEEP_POSE_STYLES.includes(style) || style === this.A.sleepPoseStyle) return;
    this.A.sleepPoseStyle = normalizeCatSleepPoseStyle(style);
    this.sleepPoseStyle = this.A.sleepPoseStyle;
    this._bodyCache = null;
    this._tailCache = null;
    this.wakeRenderLoop();
  }

  setReduceMotion(on) {
    this.reduceMotion = !!on;
    this._tailCache = null;
    this.wakeRenderLoop();
  }

  wakeRenderLoop() {
    wakePetRenderLoop(this);
  }

  createParcelBox() { return createSwitchParcelBox3D(this.THREE); }

  setSwitchActorState(state) {
    applySwitchActorState(this, state, { bodyGroup: this.cat, defaultScale: 1 });
  }

  setDragState(active, opts = {}) {
    // The page repeats the state on every native drag move: nothing to build then.
    if (!!active === !!this.isDragging) return;
    setPetDragState(this, active, { species: 'cat', grabbingCursor: true, ...(opts || {}) });
  }

  updateDragMotion(vx, vy, offsetX, offsetY) {
    updatePetDragMotion(this, vx, vy, offsetX, offsetY, DRAG_MOTION_OPTS);
  }

  setEdgeDock(edge) { setPetEdgeDock(this, edge); }
  setEdgeDockPreview(edge) { setPetEdgeDockPreview(this, edge); }
  setEdgeDockHover(on) { setPetEdgeDockHover(this, on); }
  triggerEdgeDockPat(x, y, strength = 1) { return triggerPetEdgeDockPat(this, x, y, strength); }

  triggerPetImpact(x, y, side = -1, opts = {}) { Touch.triggerPetImpact(this, x, y, side, opts); }
  triggerPetRub(dx, dy) { Touch.triggerPetRub(this, dx, dy); }
  triggerTailKeyTapVisual(code) { Touch.triggerTailKeyTapVisual(this, code); }

  spawnKeyChip(code, label, stillHeld, now, eventAt, mouseButton) {
    return spawnPetKeyChip(this, { code, label, now, eventAt, mouseButton, stackStepPx: 26, maxStackCount: 2 });
  }

  // Called by the stage overlay every frame: each chip over its key, the desk mouse or the pad button.
  updateKeyChips(now, frame) {
    const opts = this._chipFrameOpts || (this._chipFrameOpts = { getMousePos: () => (this.mouseGroup ? this.mouseGroup.position : null), keyTopY: 0.72 });
    opts.keyTopY = this.KEY_TOP + 0.52;
    updatePetChipsFrame(this, now, frame.w || 420, frame.h || 330, opts);
  }

  clearChipsOnly() { clearPetChipsOnly(this); }
  clearVisualKeysAndChips() { clearPetVisualKeysAndChips(this); }
  releaseAllSvgKeys(opts) { return releaseAllPetSvgKeys(this, opts); }

  resolvePawTarget(target, side) {
    return resolveKeyboardTarget3D({
      target, side, getKeyObj: (code) => getPetKeyObj(this, code, { numpadFallbackMap: NUMPAD_FALLBACK_MAP, specialFallbackMap: SPECIAL_KEY_FALLBACK_MAP }),
      keyMap: this.keyMap, kb: this.KB, deskDx: this.DESK_DX, deskDir: this.DESK_DIR, spaceOffsetScale: 0.3, restPos: this.REST[side],
    });
  }

  computeDeskMouseTarget(opts, out) {
    const or = orDefault;
    // One argument record reused every frame, its fields set by name with the callee's defaults (a spread
    // allocates, and a field that once held undefined boxes every number stored in it).
    const args = this._mouseTargetArgs || (this._mouseTargetArgs = {
      wigX: 0, wigY: 0, active: true, pointerNorm: null, pointerClient: null, pointerActive: false, demoMouseActive: false,
      extraOutwardShift: 0, mouseBaseX: 0, mouseBaseZ: 0, deskDir: 1, viewportW: 1280, viewportH: 720,
    });
    args.wigX = or(opts.wigX, 0);
    args.wigY = or(opts.wigY, 0);
    args.active = or(opts.active, true);
    args.pointerNorm = or(opts.pointerNorm, null);
    args.pointerClient = or(opts.pointerClient, null);
    args.pointerActive = or(opts.pointerActive, false);
    args.demoMouseActive = or(opts.demoMouseActive, false);
    args.extraOutwardShift = or(opts.extraOutwardShift, 0);
    args.mouseBaseX = this.MOUSE_BASE.x;
    args.mouseBaseZ = this.MOUSE_BASE.z;
    args.deskDir = this.DESK_DIR;
    // The pointer is in the page's client coordinates, so it is measured against the page's own size.
    args.viewportW = globalThis.innerWidth > 0 ? innerWidth : 1280;
    args.viewportH = globalThis.innerHeight > 0 ? innerHeight : 720;
    return computeDeskMouseTarget3D(args, out);
  }

  stepPeripheralPaw(side, opts) {
    return stepUprightPeripheralPaw(this, side, opts);
  }

  resetShatter() {
    if (this.shatterCtrl) this.shatterCtrl.reset(!!this.config.showNumpad);
  }

  paintYarnTexture() {
    const T = this.THREE;
    const c = document.createElement('canvas');
    c.width = 512;
    c.height = 512;
    paintYarnTexture(c.getContext('2d'), 512);
    this._yarnTexture = new T.CanvasTexture(c);
    this.M.yarn.map = this._yarnTexture;
    this.M.yarn.color.set('#ffffff');
    this.M.yarn.needsUpdate = true;
  }

  // Particles: the shared effects first, else a page element on the chip layer.
  spawnParticle(kindOrRecord) {
    const rec = typeof kindOrRecord === 'string' ? { kind: kindOrRecord } : kindOrRecord || {};
    if (spawnSharedVfxParticle(this.chipLayer, this.particles, rec)) return;
    const kind = rec.kind;
    const life = PARTICLE_LIFE[kind];
    if (!life || !this.chipLayer) return;
    this._particles = this._particles || [];
    // A particle that ended is taken again, with its element: an element and a record per spawn would allocate.
    const free = this._freeParticles && this._freeParticles[kind];
    if (free && free.length > 0) {
      const p = free.pop();
      p.age = 0;
      p.life = life;
      p.dx = (random() * 2 - 1) * particleSpread(kind);
      p.wx = (random() * 2 - 1) * particleWorldSpread(kind);
      p.kx = NaN;
      p.ky = NaN;
      p.ks = NaN;
      p.ko = NaN;
      this.chipLayer.appendChild(p.el);
      this._particles.push(p);
      return;
    }
    const el = document.createElement('div');
    if (kind === 'heart') {
      el.className = 'cat-heart-float';
      el.textContent = '♥';
    } else if (kind === 'moon') {
      el.className = 'cat-heart-float';
      el.style.fontSize = '17px';
      el.textContent = '🌙';
    } else {
      el.className = kind === 'sweat' ? 'cat-sweat-float' : 'cat-anger-float';
      el.innerHTML = kind === 'sweat' ? SWEAT_SVG : ANGER_SVG;
    }
    el.style.position = 'absolute';
    el.style.pointerEvents = 'none';
    el.style.transform = PARTICLE_TRANSFORM;
    this.chipLayer.appendChild(el);
    this._particles.push({
      kind, el, age: 0, life, dx: (random() * 2 - 1) * particleSpread(kind), wx: (random() * 2 - 1) * particleWorldSpread(kind),
      kx: NaN, ky: NaN, ks: NaN, ko: NaN,
    });
  }

  // An ended particle: its element leaves the page and waits, with its record, for the next of its kind.
  _endParticle(p) {
    p.el.remove();
    const pools = this._freeParticles || (this._freeParticles = Object.create(null));
    const free = pools[p.kind] || (pools[p.kind] = []);
    if (free.length < MAX_FREE_PARTICLES) free.push(p);
  }

  // The particles' projector and records, made once, apart from `_stepParticles`: a method holding a closure
  // that uses `this` makes a context for it on every call.
  _particleContext() {
    return {
      v: new this.THREE.Vector3(), p: null, F: null, at: { x: 0.5, y: 0.5 }, pos: { x: 0.5, y: 0.5, scale: 1, opacity: 1 },
      opts: { deskDir: 1, age: 0.5, life: 1, stageW: 420 },
      project: (start, deskDir) => {
        const c = this._partCtx;
        const v = c.v;
        this.head.getWorldPosition(v);
        v.x += start.x * deskDir + c.p.wx;
        v.y += start.y;
        v.project(this.camera);
        c.at.x = ((v.x + 1) / 2) * c.F.w;
        c.at.y = ((1 - v.y) / 2) * c.F.h;
        return c.at;
      },
    };
  }

  _stepParticles(F) {
    const list = this._particles;
    if (!list || !list.length) return;
    // The projector, its records and the options read this particle and frame from `ctx` (a closure and
    // literals per particle per frame would allocate).
    const ctx = this._partCtx || (this._partCtx = this._particleContext());
    ctx.F = F;
    for (let i = list.length - 1; i >= 0; i -= 1) {
      const p = list[i];
      p.age += F.dt * 1000;
      if (p.age >= p.life) {
        this._endParticle(p);
        // Removed in place (splice answers a new array).
        for (let j = i; j < list.length - 1; j += 1) list[j] = list[j + 1];
        list.length -= 1;
        continue;
      }
      ctx.p = p;
      const o = ctx.opts;
      o.deskDir = this.DESK_DIR;
      o.age = p.age;
      o.life = p.life;
      o.stageW = F.w;
      const pos = computeCatParticleScreenPos(p.kind, ctx.project, o, ctx.pos);
      // Style strings are written only when their rounded numbers change.
      // The transform is one text with three variables; their texts are made once per rounded number.
      const kx = Math.round((pos.x + p.dx) * 10);
      const ky = Math.round(pos.y * 10);
      const ks = Math.round(pos.scale * 1000);
      const style = p.el.style;
      if (kx !== p.kx) {
        p.kx = kx;
        style.setProperty('--px', tenthPxText(kx));
      }
      if (ky !== p.ky) {
        p.ky = ky;
        style.setProperty('--py', tenthPxText(ky));
      }
      if (ks !== p.ks) {
        p.ks = ks;
        style.setProperty('--ps', milliText(ks));
      }
      const ko = Math.round(pos.opacity * 1000);
      if (ko !== p.ko) {
        p.ko = ko;
        style.opacity = milliText(ko);
      }
    }
    ctx.p = null;
    ctx.F = null;
  }

  // --- Hit tests ---

  hitTestHead(x, y) { return Touch.hitTestHead(this, x, y); }
  hitTestBelly(x, y) { return Touch.hitTestBelly(this, x, y); }
  hitTestPaw(x, y) { return Touch.hitTestPaw(this, x, y); }
  hitTestInteractivePart(x, y) { return Touch.hitTestInteractivePart(this, x, y); }
  hitTestTail(x, y) { return Touch.hitTestTail(this, x, y); }
  hitTestSleepBody(x, y) { return Touch.hitTestSleepBody(this, x, y); }
  hitTestCatBody(x, y) { return Touch.hitTestCatBody(this, x, y); }
  hitTestKey(x, y) { return Touch.hitTestKey(this, x, y); }
  hitTestMouse(x, y) { return Touch.hitTestMouse(this, x, y); }
  hitTestYarnBall(x, y) { return Touch.hitTestYarnBall(this, x, y); }
  pokeYarnBall(x, y) { return Touch.pokeYarnBall(this, x, y); }

  hitTestAnySolid(x, y) {
    return hitTestPetAnySolid(this, x, y, {
      getDockTargets: () => [this.headMesh, this.vPaws.L.dockPaw.group, this.vPaws.R.dockPaw.group],
      getTargets: () => Touch.solidTargets(this),
    });
  }

  getNormalizedHitRects(opts) { return Touch.getCatHitRects(this, opts); }
  getPomoClockRect() { return getPetPomoClockRect(this); }

  _hoverCursor(x, y) {
    const sm = this.sm;
    if (sm.mode === 'break_reminder' && Touch.hitTestYarnBall(this, x, y)) return 'pointer';
    if (Touch.hitTestBelly(this, x, y)) return 'pointer';
    return this.hitTestAnySolid(x, y) ? 'grab' : 'default';
  }

  // --- Accessories ---

  setAccessorySlots(slots) { return Touch.setAccessorySlots(this, slots); }
  applyBuiltInAccessory(id, color, scale) { Touch.applyBuiltInAccessory(this, id, color, scale); }
  setHeadphoneConfig(style, color, mode) { return applyHeadphoneConfig(this, style, color, mode); }

  // --- Studio ---

  setStudioOrbit(opts) { Studio.setStudioOrbit(this, opts); }
  resetStudioOrbit() { Studio.resetStudioOrbit(this); }
  getPaintableMeshes() { return Studio.getPaintableMeshes(this); }
  setLivePaintCanvas(slot, canvas) { Studio.setLivePaintCanvas(this, slot, canvas); }
  setLivePaintFilled(slot, filled) { Studio.setLivePaintFilled(this, slot, filled); }
  refreshLivePaintCanvas() { Studio.refreshLivePaintCanvas(this); }
  setStudioFurHidden(hidden) { Studio.setStudioFurHidden(this, hidden); }
  setPaintCursor(opts) { Studio.setPaintCursor(this, opts); }
  resolveSurfacePointFromUV(slot, u, v) { return Studio.resolveSurfacePointFromUV(this, slot, u, v); }

  // --- Frame ---

  // At the frame's time, noted in `_lastAnimAt` (a number passed to a call that is not inlined is boxed).
  _decide(f) {
    const now = this._lastAnimAt;
    const A = this.A;
    const sm = this.sm;
    const dock = this.edgeDockCtrl;
    const busy = f.gamepadBusy || (A.gpBlend > 0.004 && A.gpBlend < 0.996) || f.tabletBusy || f.isBreak || A.breakBlend > 0.004
      || this._dragPhysics.active || Phases.hasCatExtraLiveMotion(this, f);
    const parts = (this._particles && this._particles.length > 0);
    const chips = this.chips && this.chips.length > 0;
    const dockIdle = !!dock && dock.edge && dock.blend > 0.995 && !dock.hovered && dock.patAge < 0 && !parts;
    const transition = (f.asleep && A.sleepProg < 0.998) || (!f.asleep && A.sleepProg > 0.002);
    const lastInput = Math.max(sm.lastKey || -1e9, sm.lastMouse || -1e9, sm.wokeAt || -1e9, (sm.gamepad && sm.gamepad.lastInputAt) || -1e9, (sm.tablet && sm.tablet.lastPenAt) || -1e9);
    const quiet = now - lastInput > Q.HALF_RATE_IDLE_MS;
    const springRest = Math.abs(A.petSpring) < 0.004 && Math.abs(A.petSpringVel) < 0.01;
    const notDocked = !dock || (dock.blend < 0.004 && dock.previewBlend < 0.004);
    const idle = (dockIdle || (notDocked && quiet)) && !transition && !busy && !sm.pet && now >= (sm.happyUntil || 0) && springRest && (!parts || f.asleep) && !chips;
    const mouseOnly = !idle && !f.asleep && !f.typing && !busy && !sm.pet && now >= (sm.happyUntil || 0) && now - (sm.lastKey || -1e9) > Q.HALF_RATE_IDLE_MS && springRest && !parts && !chips && !(this.mouseTrail && this.mouseTrail.isActive && this.mouseTrail.isActive());
    // One record refilled (a literal per frame allocates).
    const out = this._decision || (this._decision = { idle: false, mouseOnly: false, asleep: false, hidden: false });
    out.idle = idle;
    out.mouseOnly = mouseOnly;
    out.asleep = !!f.asleep;
    out.hidden = !!(globalThis.document && document.hidden);
    return out;
  }

  _animate(now, syncInit = false) {
    if (this.disposed) return;
    const t = typeof now === 'number' && now - now === 0 ? now : nowMs();
    const tickDt = Math.min(0.05, clamp((t - this._lastAnimAt) / 1000, 0.001, 1));
    this._lastAnimAt = t;
    // The machine's time step goes in a record (numbers passed to its tick would be boxed).
    const step = this._tickStep || (this._tickStep = { dt: 0.5, now: 0.5 });
    step.dt = tickDt;
    step.now = t;
    const f = this.sm.tickWith(step);
    const state = this._decide(f);
    const force = this._forceNextFrame;
    const skip = this._skipArgs || (this._skipArgs = {
      now: 0.5, lastRenderTime: 0.5, renderedOnce: false, syncInit: false, forceRender: false, contextLost: false, isIdle: false,
      isMouseOnly: false, isAsleep: false, isHidden: false,
    });
    skip.now = t;
    skip.lastRenderTime = this._lastRenderTime;
    skip.renderedOnce = this._drawnOnce;
    skip.syncInit = syncInit;
    skip.forceRender = force;
    skip.contextLost = this._contextLost;
    skip.isIdle = state.idle;
    skip.isMouseOnly = state.mouseOnly;
    skip.isAsleep = state.asleep;
    skip.isHidden = state.hidden;
    if (!syncInit && shouldSkipRenderFrame(skip)) {
      if (this._contextLost) {
        this.sm.consumeLandEvents();
        this.sm.consumeChipReleases();
        this.sm.consumeParticles();
      }
      schedulePetRenderFrame(this, this._scheduleArgs(state));
      return;
    }
    this._forceNextFrame = false;
    if (!this.host || !this.host.clientWidth || !this.host.clientHeight) {
      if (this.host && this.host.isConnected !== false && !syncInit) {
        schedulePetRenderFrame(this, { isIdle: true, isHidden: true, now: t });
        return;
      }
    }
    const size = Touch.syncCatViewport(this);
    const F = this._frame;
    F.flags = f;
    F.now = t;
    F.realDt = this._drawnOnce ? clamp((t - this._lastRenderTime) / 1000, 0.001, 1) : 0.016;
    F.dt = Math.min(0.08, F.realDt);
    F.w = size.w;
    F.h = size.h;
    F.rect = this._stageRectReader ? this._stageRectReader.read(t) : null;
    this._updatePointer(F);
    Phases.prepareCatFrame(this, F);
    Phases.stepCatMoodAndDragPhase(this, F);
    Phases.buildCatStretchRigStep(this, F);
    this._recycleStep(F);
    this._deskPresence(F);
    Phases.stepCatPeripheralsUpdate(this, F);
    Phases.stepCatDeskAndMatPhase(this, F);
    Phases.stepCatBodySpringAndScalePhase(this, F);
    Phases.stepCatAccessoryRestPhase(this, F);
    Phases.stepCatFurAndWholeBodyPhase(this, F);
    Phases.stepCatUpperShearAndTailLag(this, F);
    Phases.stepCatTailPhase(this, F);
    this._accessoryVisibility(F);
    this._sleepShade(F);
    Phases.stepCatHeadAndGazePhase(this, F);
    Phases.stepCatNeckGuardAndEarsPhase(this, F);
    Phases.stepCatNeckItemPose(this, F);
    Phases.stepCatEyesPhase(this, F);
    Phases.stepCatForelimbsPhase(this, F);
    Phases.stepCatAccessoriesPhase(this, F);
    Phases.stepCatMouthTongueOrbitPhase(this, F);
    this._recycleMotion(F);
    updatePetKeyboardThemeFrame(this);
    this._draw(F);
    this._stepParticles(F);
    updatePetStageOverlays(this, this._overlayFrame(F, f));
    this._lastRenderTime = t;
    this._drawnOnce = true;
    schedulePetRenderFrame(this, this._scheduleArgs(state));
  }

  // The overlays' record of this frame, reused from frame to frame.
  // The frame's time is read from F (a number passed to a call that is not inlined is boxed).
  _overlayFrame(F, f) {
    const t = F.now;
    const o = this._overlayArgs || (this._overlayArgs = {
      species: 'cat', now: 0, dt: 0, w: 0, h: 0, dkb: 0, sw: null, flags: null, asleep: false, pomoCrownOffsetY: 0.92,
      pomoAnchorOffsetY: 1.24, daydreamHeadMesh: null, daydreamEars: [null, null], daydreamCrownOffsetY: 0.92, zzzVisible: false,
      zzzOffsetX: 0, zzzOffsetY: 0, particleAnchorOffsetY: 0.85,
    });
    o.now = t;
    o.dt = F.dt;
    o.w = F.w;
    o.h = F.h;
    o.dkb = this.A.dockBlend;
    o.sw = this._switchActor;
    o.flags = f;
    o.asleep = f.asleep;
    o.daydreamHeadMesh = this.headMesh;
    o.daydreamEars[0] = this.ears.L.mesh;
    o.daydreamEars[1] = this.ears.R.mesh;
    o.zzzVisible = f.asleep;
    o.zzzOffsetX = 0.55 + (0.5 - 0.55) * this.A.sleepBlend;
    o.zzzOffsetY = 0.5 + (0.76 - 0.5) * this.A.sleepBlend;
    return o;
  }

  // The scheduling record of this frame, reused from frame to frame.
  // The scheduler's record for this frame, whose time `_animate` noted first in `_lastAnimAt`.
  _scheduleArgs(state) {
    const a = this._schedule || (this._schedule = { isIdle: false, isAsleep: false, isHidden: false, now: 0 });
    a.isIdle = state.idle;
    a.isAsleep = state.asleep;
    a.isHidden = state.hidden;
    a.now = this._lastAnimAt;
    return a;
  }

  // The recycle pose of this frame (before the desk presence, which a burying action retracts, and the
  // limbs, whose paws may reach for the file).
  _recycleStep(F) {
    F.recycle = stepPetRecycleMotion(this, 'cat', F.flags, F.dt, F.now, Boolean(this._switchActor));
  }

  // The eaten file, drawn as a prop (the phases posed the cat for it).
  _recycleMotion(F) {
    updatePetRecycleProp(this, F.recycle, F.now, this._recyclePropOpts || (this._recyclePropOpts = { headWorldY: 2.2 }));
  }

  _updatePointer(F) {
    const client = Phases.pointerClientOf(this.sm, F);
    const ndc = this._headNdc || (this._headNdc = new this.THREE.Vector3());
    this.head.getWorldPosition(ndc).project(this.camera);
    F.headNdc = ndc;
    F.pointer = null;
    if (client && F.rect) {
      const g = this._gazeOut || (this._gazeOut = {});
      const origin = this.sm.getGazeOrigin ? this.sm.getGazeOrigin() : null;
      const res = computeVirtualDepthGaze(client, F.rect, ndc.x, ndc.y, origin, g);
      if (res.valid) {
        const p = this._pointerOut || (this._pointerOut = { x: 0, y: 0 });
        p.x = clamp(res.dirX * 2.2, -1, 1);
        p.y = clamp(-res.dirY * 2.2, -1, 1);
        F.pointer = p;
      }
    }
  }

  _deskPresence(F) {
    const A = this.A;
    const f = F.flags;
    const sm = this.sm;
    const actor = this._switchActor;
    const wakeStretchPending = sm.act === 'stretch' && sm.actOrigin === 'wake' && F.now < sm.actStartAt && !f.asleep && !this.isDragging && !this.reduceMotion;
    const q = this._deskQ || (this._deskQ = { drag: 0, dock: 0, belly: 0, sleepPose: 0, stretch: 0, tailAct: 0, recycleRetract: 0, hideDesk: false });
    q.drag = F.d;
    q.dock = A.dockBlend;
    q.belly = F.b;
    q.sleepPose = F.sp;
    q.stretch = wakeStretchPending ? 1 : actor ? 0 : smooth(0, 0.28, A.stretchBlend);
    q.tailAct = A.tailActBlend;
    q.recycleRetract = F.recycle && F.recycle.active ? F.recycle.deskRetract : 0;
    q.hideDesk = Boolean(actor && actor.hideDesk);
    A.deskPresence = computeCatDeskPresence(q);
  }

  _accessoryVisibility(F) {
    stepCatAccessoryVisibility(this, F);
  }

  _sleepShade(F) {
    const target = this._coatDark ? 0 : smooth(0.08, 0.88, F.sp);
    if (Math.abs(target - this.A.sleepShade) <= 0.002) return;
    this.A.sleepShade = target;
    for (const key of ['head', 'body', 'tail', 'earL', 'earR']) this.M[key].uniforms.sleepShade.value = target;
  }

  _outlineExcludeList() {
    if (!this._outlineExclude) {
      this._outlineExclude = [this.board, this.mouseGroup, this.catMat.group, this.floorShadow, this.yarnGroup.group, this.headItems.group, this.neckAccessoryGroup, this.backAccessoryGroup, this.dizzyFx.halo.group, this.deskGamepad && this.deskGamepad.group, this.deskTablet && this.deskTablet.group].filter(Boolean);
      for (const layer of Object.values(this._furLayers || {})) for (const s of layer.shells.outer) this._outlineExclude.push(s);
    }
    return this._outlineExclude;
  }

  _draw(F) {
    const f = F.flags;
    const actor = this._switchActor;
    // Records and lists refilled every frame (literals, spreads and closures per frame allocate).
    const hidden = this._hiddenForBox || (this._hiddenForBox = []);
    hidden.length = 0;
    const hideForBox = actor && (actor.hidePet || (actor.inBoxTuck || 0) >= 0.95);
    try {
      if (hideForBox) {
        if (this.cat.visible) { this.cat.visible = false; hidden.push(this.cat); }
        if (this.chestRuffGroup.visible) { this.chestRuffGroup.visible = false; hidden.push(this.chestRuffGroup); }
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
        o.color = resolveOutlineColorHex(this.config.petOutlineColor, halo);
      }
      o.exclude = this._outlineExcludeList();
      o.skipExclude = this._earHidingHat ? this.headItems.group : null;
      o.unclipped = this.outlineUnclippedObjects;
      o.underOutline = this.outlineUnderObjects;
      // A layered neck item: drawn over the fur, behind the head and the arm the cat raises in front of it.
      const neckIn = this._layeredNeckIn || (this._layeredNeckIn = { hidePetForBox: false, petRoot: this.cat, layeredNeckIds: CAT_LAYERED_NECK_IDS, underArmIds: NO_IDS });
      neckIn.hidePetForBox = !!hideForBox;
      const neck = resolveUprightLayeredNeckOpt(this, neckIn);
      if (neck) {
        const free = !actor && F.d <= 0.05 && this.A.dockBlend <= 0.32;
        neck.occludeArmL = free && this._armOccludesNeck('L', F);
        neck.occludeArmR = free && this._armOccludesNeck('R', F);
      }
      o.layeredNeck = neck;
      this.outlinePass.render(this.scene, this.camera, o);
    } finally {
      for (let i = 0; i < hidden.length; i += 1) hidden[i].visible = true;
      hidden.length = 0;
      restoreHiddenBoxMeshes(this);
    }
  }

  // Whether the arm on `side` covers the layered neck item this frame.
  _armOccludesNeck(side, F) {
    const q = this._occludeIn || (this._occludeIn = {
      side: 'L', licking: false, activeLickSide: null, isBreak: false, yarnBatSide: null, owActive: false, owPhase: null, rcActive: false,
      rcPhase: null, rcBlocked: false,
    });
    const rc = F.recycle && F.recycle.active ? F.recycle : null;
    q.side = side;
    q.licking = this.sm.act === 'lick';
    q.activeLickSide = this.sm.lickSide;
    q.isBreak = F.flags.isBreak;
    q.yarnBatSide = this.yarn.batSide;
    q.owActive = !!F.ow && F.ow.blend > 0.08;
    q.owPhase = F.ow ? F.ow.phase : null;
    q.rcActive = !!rc;
    q.rcPhase = rc ? rc.phase : null;
    // This arm's recycle paw held out while the choreography hovers or rejects.
    q.rcBlocked = !!rc && (rc.phase === 'hover' || rc.phase === 'reject') && (side === 'L' ? rc.pawL : rc.pawR).active;
    return shouldCatArmOccludeLayeredNeck(q);
  }


  dispose() {
    if (this.disposed && this._stageDisposed) return;
    if (this._unbindCanvasPointerKeys) this._unbindCanvasPointerKeys();
    this._bodyCache = null;
    for (const p of this._particles || []) p.el.remove();
    this._particles = [];
    this._freeParticles = null;
    Studio.disposeStudio(this);
    disposeFurLayers(this);
    disposePetStage(this, { clearVisualKeys: true });
    for (const c of Object.values(this._coatCanvases || {})) c.texture.dispose();
    this._coatCanvases = null;
    if (this._yarnTexture) this._yarnTexture.dispose();
    disposeCatRig(this);
    this.disposed = true;
  }
}

function fillStripe(r, mesh, cx, cy, rx, ry, rot) {
  const radii = r._headRadii || [0.88 * 0.816, 0.68 * 0.867, 0.72 * 0.85];
  const pos = mesh.geometry.attributes.position.array;
  const put = (o, x, y) => {
    const zz = radii[2] * Math.sqrt(Math.max(0.03, 1 - (x / radii[0]) ** 2 - (y / radii[1]) ** 2));
    pos[o] = x;
    pos[o + 1] = y;
    pos[o + 2] = zz + 0.006;
  };
  const X = cx * radii[0] / 0.88;
  const Y = cy * radii[1] / 0.68;
  put(0, X, Y);
  let i = 3;
  const c = Math.cos(rot);
  const s = Math.sin(rot);
  for (let ring = 1; ring <= 6; ring += 1) {
    for (let seg = 0; seg < 32; seg += 1) {
      const a = (seg / 32) * Math.PI * 2;
      const lx = Math.cos(a) * rx * (ring / 6);
      const ly = Math.sin(a) * ry * (ring / 6);
      put(i, X + lx * c - ly * s, Y + lx * s + ly * c);
      i += 3;
    }
  }
  mesh.geometry.attributes.position.needsUpdate = true;
  mesh.geometry.computeBoundingSphere();
}

export { LiquidBlackCatRenderer };
