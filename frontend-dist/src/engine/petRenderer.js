// The one object through which the pet page drives the 3D pet: loads species renderers, plays switches and
// outfit morphs, watches WebGL health and rebuilds with backoff, and forwards hit tests and pokes.
import { getSeriesForSkin } from './petSkins.js?v=1';
import { getSpeciesTemperament } from './petPresets.js?v=1';
import { isTransientBootLoadError, isWebGLContextLost } from './framePacer.js?v=1';

const SPECIES_MODULES = Object.freeze({
  cat: () => import('./liquidCatRenderer.js?v=1').then((m) => m.LiquidBlackCatRenderer),
  frog: () => import('./frogRenderer.js?v=1').then((m) => m.FrogDeskRenderer),
  hamster: () => import('./hamsterRenderer.js?v=1').then((m) => m.HamsterDeskRenderer),
  sheep: () => import('./sheepRenderer.js?v=1').then((m) => m.SheepDeskRenderer),
  spider: () => import('./spiderPetRenderer.js?v=1').then((m) => m.SpiderPetRenderer),
  capybara: () => import('./capybaraRenderer.js?v=1').then((m) => m.CapybaraDeskRenderer),
  corgi: () => import('./corgiRenderer.js?v=1').then((m) => m.CorgiDeskRenderer),
  chinchilla: () => import('./chinchillaRenderer.js?v=1').then((m) => m.ChinchillaDeskRenderer),
});
const CHOREOGRAPHY_MODULE = './petSwitchChoreography.js?v=1';
const SNAPSHOT_MODULE = './petPixelSnapshot.js?v=1';
const STAR_EFFECTS_MODULE = './starFloatEffects.js?v=1';

const DEFAULT_BACKOFF_MS = Object.freeze([0, 1200, 2500, 5000, 8000]);
const RECOVERY_WINDOW_MS = 60000;
const RECOVERY_MAX_ATTEMPTS = 5;
const HEALTHY_RESET_MS = 15000;
const HIDDEN_STUCK_MS = 2500;
const GL_CONTEXT_LOST_ERROR = 37442;
const RECOVERY_LOG_MAX = 20;
const OUTFIT_SWAP_MS = 125;
const OUTFIT_END_MS = 460;
const DEFAULT_SWITCH_MS = 1900;

const FORWARDED_DEFAULTS = Object.freeze({
  releaseAllSvgKeys: () => [],
  hitTestKey: null, hitTestPaw: null, hitTestInteractivePart: null, getPomoClockRect: null,
  hitTestHead: 0, hitTestCheeks: 0,
  triggerPetImpact: undefined, triggerPetRub: undefined, updateDragMotion: undefined, triggerTailKeyTapVisual: undefined,
  getNormalizedHitRects: () => [],
  ...Object.fromEntries([
    'triggerEdgeDockPat', 'hitTestTail', 'hitTestBelly', 'hitTestMouse', 'hitTestSleepBody', 'hitTestWaterBowl',
    'hitTestYarnBall', 'pokeYarnBall', 'hitTestFirefly', 'hitTestCornerWeb', 'pokeCornerWeb', 'hitTestRubberDuck',
    'pokeRubberDuck', 'hitTestCorgiButt', 'pokeCorgiButt', 'pokeCheeks', 'hitTestHamsterWheel', 'pokeHamsterWheel',
    'hitTestSeedBowl', 'pokeSeedBowl', 'hitTestChinchillaUmbrella', 'pokeChinchillaUmbrella', 'hitTestChinchillaBelly',
    'pokeChinchillaBelly', 'hitTestSheepWool', 'pokeSheepWool', 'hitTestSheepCloud', 'pokeSheepCloud', 'hitTestKeyboard',
    'hitTestAnySolid',
  ].map((name) => [name, false])),
});
const FORWARDED_OPERATIONS = Object.freeze(Object.keys(FORWARDED_DEFAULTS));

const DOCK_EDGES = ['left', 'right', 'top'];
const nowMs = () => (globalThis.performance && globalThis.performance.now ? globalThis.performance.now() : Date.now());
const guard = (fn) => {
  try {
    return fn();
  } catch {
    return undefined;
  }
};
const isClass = (v) => typeof v === 'function';
const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
const docHidden = () => !!(globalThis.document && globalThis.document.hidden);

class PetRenderer {
  constructor(host, sm, config = {}, handlers = {}) {
    this.host = host;
    this.sm = sm;
    this.config = { ...(config || {}) };
    this.handlers = handlers || {};
    this.disposed = false;
    this.active = null;
    this._activeSpecies = null;
    this._loadToken = 0;
    this._loadingSpecies = false;
    this._loadedCtors = new Map();
    this._hasDomHost = !!(host && typeof host.appendChild === 'function' && host.ownerDocument);
    this._slots = [];
    this._activeSlotIdx = 0;
    this.reduceMotion = !!this.config.reduceMotion;
    this.dockEdge = null;
    this.dockPreviewEdge = null;
    this.dockHovered = false;
    this._pendingDragActive = false;
    this._pendingDragOpts = undefined;
    this._suspended = false;
    this._switchAnim = null;
    this._lastSwitchSceneId = null;
    this._switchTimeScale = 1;
    this._choreographyPromise = null;
    this._snapshotPromise = null;
    this._outfitSwapTimer = null;
    this._outfitEndTimer = null;
    this._pendingOutfitPatch = null;
    this._contextRecoveryAttempts = 0;
    this._contextRecoveryWindowStart = NaN;
    this._contextRecoveryTimer = null;
    this._contextRecoveryResolve = null;
    this._contextRecoveryToken = 0;
    this._contextRecovering = false;
    this._contextExhaustedNotified = false;
    this._pendingForceVerify = null;
    this._recoveryLog = [];
    this._resetProbeState();
    this._buildSlots();
    this.species = this._speciesForSkin(this.config.skin);
    this.ready = this._loadSpecies(this.species, { animateSwitch: false });
  }

  // --- Slots ---

  _buildSlots() {
    if (!this._hasDomHost) return;
    const doc = this.host.ownerDocument;
    this.host.replaceChildren();
    for (let i = 0; i < 2; i += 1) {
      const slot = doc.createElement('div');
      slot.className = i === 0 ? 'pet-stage-slot is-active' : 'pet-stage-slot';
      this.host.appendChild(slot);
      this._slots.push(slot);
    }
    this._layoutSingle(0);
  }

  _slot(idx) {
    return this._hasDomHost ? this._slots[idx] : this.host;
  }

  _layoutSingle(activeIdx) {
    if (!this._hasDomHost) return;
    this._slots.forEach((slot, i) => {
      const on = i === activeIdx;
      slot.classList.toggle('is-active', on);
      slot.classList.remove('is-outgoing');
      slot.style.zIndex = on ? '2' : '1';
      slot.style.pointerEvents = on ? 'auto' : 'none';
      if (!on) slot.replaceChildren();
    });
  }

  _layoutTwo(activeIdx, zOrder = 'incoming_front') {
    if (!this._hasDomHost) return;
    const a = this._slots[activeIdx];
    const b = this._slots[1 - activeIdx];
    a.classList.add('is-active');
    a.classList.remove('is-outgoing');
    a.style.zIndex = zOrder === 'outgoing_front' ? '2' : '3';
    a.style.pointerEvents = 'auto';
    b.classList.remove('is-active');
    b.classList.add('is-outgoing');
    b.style.zIndex = zOrder === 'outgoing_front' ? '3' : '2';
    b.style.pointerEvents = 'none';
  }

  // --- Logging ---

  _log(event, detail = '') {
    this._recoveryLog.push({
      at: new Date().toISOString(), species: this.species || this._activeSpecies || 'unknown', event, detail: String(detail),
    });
    while (this._recoveryLog.length > RECOVERY_LOG_MAX) this._recoveryLog.shift();
  }

  getRecoveryDiagnostics() {
    return this._recoveryLog.map((e) => ({ ...e }));
  }

  // --- Loading ---

  _loaderTable() {
    return isObject(this.handlers._speciesLoaders) ? this.handlers._speciesLoaders : SPECIES_MODULES;
  }

  _loaderFor(species) {
    const table = this._loaderTable();
    return table[species] || table.cat || SPECIES_MODULES.cat;
  }

  // The species drawn for a skin: its own when this build has a renderer for it, else the cat, which is then
  // what the host reports (the page and the switch scenes must not take a cat for the asked species).
  _speciesForSkin(skin) {
    const asked = getSeriesForSkin(skin);
    if (Object.prototype.hasOwnProperty.call(this._loaderTable(), asked)) return asked;
    if (!this._missingSpeciesWarned) this._missingSpeciesWarned = new Set();
    if (!this._missingSpeciesWarned.has(asked)) {
      this._missingSpeciesWarned.add(asked);
      console.warn(`[PetRenderer] No renderer for species "${asked}" in this build: drawing the cat`);
      this._log('species_not_in_build', asked);
    }
    return 'cat';
  }

  async _ctorFor(species) {
    if (this._loadedCtors.has(species)) return this._loadedCtors.get(species);
    const loaded = await this._loaderFor(species)();
    if (!isClass(loaded)) throw new Error(`Invalid renderer constructor for species "${species}"`);
    this._loadedCtors.set(species, loaded);
    return loaded;
  }

  _childHandlers() {
    const page = this.handlers;
    return {
      ...page,
      onWebGLContextUnrecovered: (...args) => {
        this._log('webgl_unrecovered');
        this.recoverLostContext('webgl_unrecovered');
        if (typeof page.onWebGLContextUnrecovered === 'function') guard(() => page.onWebGLContextUnrecovered(...args));
      },
      onWebGLContextRestored: (...args) => {
        this._log('webgl_context_restored');
        this.recoverLostContext('webgl_context_restored');
        if (typeof page.onWebGLContextRestored === 'function') guard(() => page.onWebGLContextRestored(...args));
      },
      onRenderLoopCrash: (error, ...rest) => {
        this._log('render_loop_crash', error && error.message ? error.message : error);
        this.recoverLostContext('render_loop_crash');
        if (typeof page.onRenderLoopCrash === 'function') guard(() => page.onRenderLoopCrash(error, ...rest));
      },
    };
  }

  _isDraggingNow() {
    return !!((this.active && this.active.isDragging) || this._pendingDragActive);
  }

  _canAnimateSwitch() {
    return !this._suspended && !!this.active && typeof this.active.setSwitchActorState === 'function'
      && this.config.switchAnimationEnabled !== false && !this.reduceMotion && !this.dockEdge && !this._isDraggingNow();
  }

  _build(Ctor, slotIdx) {
    const inst = new Ctor(this._slot(slotIdx), this.sm, { ...this.config }, this._childHandlers());
    this._configureInstance(inst);
    return inst;
  }

  _configureInstance(inst) {
    guard(() => inst.setReduceMotion && inst.setReduceMotion(this.reduceMotion));
    if (this.dockEdge) guard(() => inst.setEdgeDock && inst.setEdgeDock(this.dockEdge));
    if (this.dockPreviewEdge) guard(() => inst.setEdgeDockPreview && inst.setEdgeDockPreview(this.dockPreviewEdge));
    if (this.dockHovered) guard(() => inst.setEdgeDockHover && inst.setEdgeDockHover(true));
    if (this._pendingDragActive) guard(() => inst.setDragState && inst.setDragState(true, this._pendingDragOpts));
    if (this._suspended && inst._frameScheduler && inst._frameScheduler.setPaused) guard(() => inst._frameScheduler.setPaused(true));
  }

  _commit(inst, species, slotIdx) {
    this.active = inst;
    this._activeSpecies = species;
    this._activeSlotIdx = slotIdx;
    this._resetProbeState();
    this._layoutSingle(slotIdx);
    if (typeof this.handlers.onRendererReady === 'function') guard(() => this.handlers.onRendererReady(inst, species));
  }

  _disposeInstance(inst) {
    if (!inst) return;
    guard(() => inst.dispose());
  }

  async _loadSpecies(species, { animateSwitch = false, fromSpecies = null, fromSkin = null, forcedScript = null } = {}) {
    this._cancelOutfitMorph(false);
    guard(() => this.sm && this.sm.clearFileRecycle && this.sm.clearFileRecycle());
    const token = ++this._loadToken;
    this._loadingSpecies = true;
    const current = () => token === this._loadToken && !this.disposed;
    let incoming = null;
    try {
      const Ctor = await this._ctorFor(species);
      if (!current()) return null;
      if (this._switchAnim) this._finishSwitch(true);
      if (animateSwitch && this._canAnimateSwitch()) {
        const choreo = await this._loadChoreography();
        if (!current()) return null;
        if (choreo && this._canAnimateSwitch()) {
          const outgoing = this.active;
          const idx = 1 - this._activeSlotIdx;
          incoming = this._build(Ctor, idx);
          if (typeof incoming.setSwitchActorState === 'function' && outgoing === this.active && this._canAnimateSwitch()) {
            const script = forcedScript || choreo.pickSwitchChoreography({
              fromSpecies, toSpecies: species, fromSkin, toSkin: this.config.skin,
              temperament: getSpeciesTemperament(fromSpecies, this.config), lastSceneId: this._lastSwitchSceneId,
            });
            this._lastSwitchSceneId = script ? script.id : null;
            this._startSwitch(choreo, script, outgoing, incoming, species, idx);
            if (typeof this.handlers.onRendererReady === 'function') guard(() => this.handlers.onRendererReady(incoming, species));
            return incoming;
          }
          guard(() => this.sm && this.sm.setSwitchAnimating && this.sm.setSwitchAnimating(false, nowMs()));
          this._disposeInstance(outgoing);
          this._commit(incoming, species, idx);
          return incoming;
        }
      }
      // Plain path: one WebGL context at a time.
      const slotIdx = this._activeSlotIdx;
      if (this.active) {
        this._disposeInstance(this.active);
        this.active = null;
      }
      incoming = this._build(Ctor, slotIdx);
      this._commit(incoming, species, slotIdx);
      return incoming;
    } catch (error) {
      if (incoming && incoming !== this.active) this._disposeInstance(incoming);
      if (current()) {
        if (this._switchAnim) this._finishSwitch(true);
        else guard(() => this.sm && this.sm.setSwitchAnimating && this.sm.switchAnimating && this.sm.setSwitchAnimating(false, nowMs()));
        this._layoutSingle(this._activeSlotIdx);
      }
      return this._onLoadFailure(species, error, { fromSkin, current });
    } finally {
      if (token === this._loadToken) this._loadingSpecies = false;
    }
  }

  async _onLoadFailure(species, error, { fromSkin, current }) {
    if (!current()) return null;
    this._log('load_species_error', `${species}: ${error && error.message ? error.message : error}`);
    if (this.active) {
      this.species = this._activeSpecies || this._speciesForSkin(fromSkin || this.config.skin);
      if (fromSkin) this.config.skin = fromSkin;
    } else {
      this.species = this._activeSpecies || this._speciesForSkin(this.config.skin);
    }
    console.warn('[PetRenderer] Failed to load species:', species, error);
    if (!this.active && !this._activeSpecies && !this._contextRecovering) {
      if (isTransientBootLoadError(error)) {
        this.species = species;
        this._log('boot_webgl_retry');
        this.recoverLostContext('boot_webgl_init_failed', { skipZeroDelay: true });
        return null;
      }
      if (species !== 'cat') {
        this.species = 'cat';
        this.config.skin = 'liquid_black';
        this._log('boot_fallback_cat', `from_${species}`);
        return this._loadSpecies('cat', { animateSwitch: false });
      }
    }
    return null;
  }

  _loadChoreography() {
    if (!this._choreographyPromise) {
      this._choreographyPromise = import(CHOREOGRAPHY_MODULE).catch(() => {
        this._choreographyPromise = null;
        return null;
      });
    }
    return this._choreographyPromise;
  }

  // --- Switch animation ---

  _headWear(inst) {
    const cfg = (inst && inst.config) || {};
    const mode = cfg.headphoneMode || this.config.headphoneMode || 'focus';
    const hidden = inst && inst.headphonesGroup && inst.headphonesGroup.visible === false && mode !== 'always';
    if (mode === 'off' || hidden) return { id: null, scale: 1 };
    return {
      id: (inst && inst._activeHeadAccessory) || cfg.headAccessory || null,
      scale: (inst && inst._headAccessoryScale) || cfg.headAccessoryScale || 1,
    };
  }

  _startSwitch(choreo, script, outgoing, incoming, species, idx) {
    const t = nowMs();
    const rec = {
      script, choreo, outgoing, incoming, outgoingSlot: this._activeSlotIdx, incomingSlot: idx, species, startedAt: t,
      elapsed: 0, prevElapsed: -1, lastFrameAt: t, springs: { out: choreo.createActorSpringState(), in: choreo.createActorSpringState() },
      frame: null, zOrder: (script && script.zOrder) || 'incoming_front',
    };
    this._switchAnim = rec;
    this.active = incoming;
    this._activeSpecies = species;
    this._activeSlotIdx = idx;
    guard(() => this.sm && this.sm.setSwitchAnimating && this.sm.setSwitchAnimating(true, t));
    this._layoutTwo(idx, rec.zOrder);
    if (docHidden()) {
      this._finishSwitch(true);
      return;
    }
    let done = false;
    try {
      done = this._stepSwitch(rec, 0, 0.016);
    } catch {
      this._finishSwitch(true);
      return;
    }
    if (done) this._finishSwitch(false);
    else this._scheduleSwitchFrame(rec);
  }

  _stepSwitch(rec, elapsedMs, dt) {
    const out = this._headWear(rec.outgoing);
    const inn = this._headWear(rec.incoming);
    const sample = rec.choreo.sampleSwitchChoreography(rec.script, elapsedMs, {
      outgoingHeadId: out.id, outgoingHeadScale: out.scale, incomingHeadId: inn.id, incomingHeadScale: inn.scale, prevElapsedMs: rec.prevElapsed,
    });
    rec.prevElapsed = elapsedMs;
    const zOrder = sample.deskSwapped ? 'incoming_front' : (rec.script && rec.script.zOrder) || 'outgoing_front';
    if (zOrder !== rec.zOrder) {
      rec.zOrder = zOrder;
      this._layoutTwo(rec.incomingSlot, zOrder);
    }
    const outActor = rec.choreo.stepActorSecondarySprings(rec.springs.out, sample.outgoing, dt);
    const inActor = rec.choreo.stepActorSecondarySprings(rec.springs.in, sample.incoming, dt);
    if (sample.deskSwapJustHappened) {
      guard(() => rec.incoming.setSwitchActorState(inActor));
      guard(() => rec.incoming._animate && rec.incoming._animate(nowMs(), true));
      guard(() => rec.outgoing.setSwitchActorState(outActor));
    } else {
      guard(() => rec.outgoing.setSwitchActorState(outActor));
      guard(() => rec.incoming.setSwitchActorState(inActor));
    }
    for (const ev of sample.events || []) {
      if (ev && ev.type === 'sfx' && typeof this.handlers.onSwitchSfx === 'function') guard(() => this.handlers.onSwitchSfx(ev.kind));
    }
    if (typeof this.handlers.onSwitchProgress === 'function') {
      const durationMs = (rec.script && rec.script.durationMs) || DEFAULT_SWITCH_MS;
      guard(() => this.handlers.onSwitchProgress({
        id: rec.script ? rec.script.id : null, label: rec.script ? rec.script.label : null, progress: Math.min(1, elapsedMs / durationMs),
        beatLabel: sample.beatLabel || null, inHitStop: !!sample.inHitStop, elapsedMs, durationMs, done: !!sample.done,
      }));
    }
    return !!sample.done;
  }

  _scheduleSwitchFrame(rec) {
    const raf = globalThis.requestAnimationFrame;
    const tick = () => {
      if (this._switchAnim !== rec) return;
      if (docHidden()) {
        this._finishSwitch(true);
        return;
      }
      const t = nowMs();
      const ms = Math.min(50, Math.max(1, t - rec.lastFrameAt)) * this._switchTimeScale;
      rec.lastFrameAt = t;
      rec.elapsed += ms;
      let done;
      try {
        done = this._stepSwitch(rec, rec.elapsed, ms / 1000);
      } catch {
        this._finishSwitch(true);
        return;
      }
      if (done) this._finishSwitch(false);
      else this._scheduleSwitchFrame(rec);
    };
    rec.frame = typeof raf === 'function' ? { raf: raf(tick) } : { timer: setTimeout(tick, 16) };
  }

  _finishSwitch(interrupted) {
    const rec = this._switchAnim;
    if (!rec) return;
    this._switchAnim = null;
    guard(() => this.sm && this.sm.setSwitchAnimating && this.sm.setSwitchAnimating(false, nowMs()));
    if (rec.frame) {
      if (rec.frame.raf !== undefined && globalThis.cancelAnimationFrame) guard(() => globalThis.cancelAnimationFrame(rec.frame.raf));
      if (rec.frame.timer) clearTimeout(rec.frame.timer);
    }
    this._disposeInstance(rec.outgoing);
    guard(() => rec.incoming.setSwitchActorState(null));
    guard(() => rec.incoming.wakeRenderLoop && rec.incoming.wakeRenderLoop());
    this._layoutSingle(this._activeSlotIdx);
    if (!this.disposed && typeof this.handlers.onSwitchComplete === 'function') {
      guard(() => this.handlers.onSwitchComplete(rec.script ? rec.script.id : null, { interrupted: !!interrupted }));
    }
  }

  isSwitchAnimating() {
    return !!this._switchAnim;
  }

  setSwitchTimeScale(scale = 1) {
    this._switchTimeScale = typeof scale === 'number' && Number.isFinite(scale) ? Math.min(2, Math.max(0.15, scale)) : 1;
  }

  async playSwitchDebugScene(sceneId, { fromSkin, toSkin, timeScale = 1 } = {}) {
    const choreo = await this._loadChoreography();
    const script = choreo && choreo.getSwitchChoreographyById ? choreo.getSwitchChoreographyById(sceneId) : null;
    if (!script || this.disposed) return null;
    this.setSwitchTimeScale(timeScale);
    const prev = this.config.switchAnimationEnabled;
    try {
      if (fromSkin) {
        this.applyConfig({ skin: fromSkin, _skipSwitchAnim: true });
        await this.ready;
      }
      this.config.switchAnimationEnabled = true;
      const target = toSkin || this.config.skin;
      const from = this.config.skin;
      const fromSpecies = this._activeSpecies;
      this.config.skin = target;
      this.species = this._speciesForSkin(target);
      this.ready = this._loadSpecies(this.species, { animateSwitch: true, fromSpecies, fromSkin: from, forcedScript: script });
      return await this.ready;
    } finally {
      this.config.switchAnimationEnabled = prev;
    }
  }

  // --- Settings and outfit morph ---

  applyConfig(patch) {
    if (!isObject(patch) || this.disposed) return;
    if (this._pendingOutfitPatch) {
      const merged = { ...this._pendingOutfitPatch, ...patch };
      this._cancelOutfitMorph(false);
      this._applyConfigNow(merged);
      return;
    }
    this._applyConfigNow(patch);
  }

  _applyConfigNow(patch) {
    const prevSkin = this.config.skin;
    const prevSpecies = this._activeSpecies;
    const { _skipSwitchAnim, ...rest } = patch;
    Object.assign(this.config, rest);
    if (Object.prototype.hasOwnProperty.call(patch, 'reduceMotion')) this.setReduceMotion(!!patch.reduceMotion);
    if (patch.switchAnimationEnabled === false && this._switchAnim) this._finishSwitch(true);
    const wanted = this._speciesForSkin(this.config.skin);
    const skinChanged = typeof patch.skin === 'string' && patch.skin !== prevSkin;
    const mayAnimate = !_skipSwitchAnim && patch._skinRevision === undefined && this._canAnimateSwitch();
    if (wanted !== this.species || (this._activeSpecies !== null && wanted !== this._activeSpecies)) {
      this._cancelRecovery(false);
      this.species = wanted;
      guard(() => this.sm && this.sm.resetHeadSnowForSpeciesSwitch && this.sm.resetHeadSnowForSpeciesSwitch());
      this.ready = this._loadSpecies(wanted, { animateSwitch: mayAnimate, fromSpecies: prevSpecies, fromSkin: prevSkin });
      return;
    }
    if (skinChanged && mayAnimate) {
      this._cancelRecovery(false);
      this.ready = this._loadSpecies(wanted, { animateSwitch: true, fromSpecies: prevSpecies, fromSkin: prevSkin });
      return;
    }
    if (this.active && this._activeSpecies === wanted) {
      if (skinChanged) {
        const d = this._diagnostics(false, false);
        if (d && (d.contextLost || d.zeroSize || d.loopDead || d.renderStalled)) {
          this.forceRebuild('skin_change_unhealthy');
          return;
        }
      }
      guard(() => this.active.applyConfig(rest));
      guard(() => this.active.wakeRenderLoop && this.active.wakeRenderLoop());
      return;
    }
    if (skinChanged && !this.active && !this._loadingSpecies && !this._contextRecovering) this.forceRebuild('skin_change_missing_active');
  }

  _morphPossible() {
    return !this.disposed && this._hasDomHost && !!this.active && this._activeSpecies === this.species && !this._switchAnim
      && !this.reduceMotion && !this._isDraggingNow() && !this.dockEdge && !(this.sm && this.sm.mode === 'sleepy');
  }

  applyOutfitWithLiquidMorph(patch, { scene = 'normal' } = {}) {
    if (!isObject(patch)) return false;
    if (!this._morphPossible()) {
      this._cancelOutfitMorph('flush');
      this.applyConfig(patch);
      return false;
    }
    this._cancelOutfitMorph(false);
    this._pendingOutfitPatch = { ...patch };
    const slot = this._slots[this._activeSlotIdx];
    slot.classList.remove('is-outfit-morphing');
    void slot.offsetWidth;
    slot.classList.add('is-outfit-morphing');
    slot.dataset.outfitScene = scene;
    this._outfitSwapTimer = setTimeout(() => {
      this._outfitSwapTimer = null;
      const p = this._pendingOutfitPatch;
      this._pendingOutfitPatch = null;
      if (p) this._applyConfigNow(p);
    }, OUTFIT_SWAP_MS);
    this._outfitEndTimer = setTimeout(() => {
      this._outfitEndTimer = null;
      slot.classList.remove('is-outfit-morphing');
    }, OUTFIT_END_MS);
    return true;
  }

  // flush: false (drop), "flush" (apply fully) or "config" (merge into config only).
  _cancelOutfitMorph(flush) {
    // Nothing under way (every drag move asks): no slot to touch.
    if (!this._outfitSwapTimer && !this._outfitEndTimer && !this._pendingOutfitPatch) return;
    if (this._outfitSwapTimer) clearTimeout(this._outfitSwapTimer);
    if (this._outfitEndTimer) clearTimeout(this._outfitEndTimer);
    this._outfitSwapTimer = null;
    this._outfitEndTimer = null;
    for (const s of this._slots) s.classList.remove('is-outfit-morphing');
    const p = this._pendingOutfitPatch;
    this._pendingOutfitPatch = null;
    if (!p) return;
    if (flush === 'flush') this._applyConfigNow(p);
    else if (flush === 'config') {
      const { _skipSwitchAnim, ...rest } = p;
      Object.assign(this.config, rest);
    }
  }

  // --- Mirrors ---

  setSuspended(on) {
    const v = !!on;
    if (v === this._suspended) return;
    this._suspended = v;
    if (v) {
      this._cancelRecovery(false);
      if (this._switchAnim) this._finishSwitch(true);
    }
    const sched = this.active && this.active._frameScheduler;
    if (sched && sched.setPaused) guard(() => sched.setPaused(v));
    if (!v && !this.checkContextHealth('resume')) this.wakeRenderLoop();
  }

  isSuspended() {
    return this._suspended;
  }

  wakeRenderLoop() {
    if (this.active && this.active.wakeRenderLoop) guard(() => this.active.wakeRenderLoop());
  }

  setReduceMotion(on) {
    this.reduceMotion = !!on;
    if (this.reduceMotion) {
      this._cancelOutfitMorph('flush');
      if (this._switchAnim) this._finishSwitch(true);
    }
    this.config.reduceMotion = this.reduceMotion;
    if (this.active && this.active.setReduceMotion) guard(() => this.active.setReduceMotion(this.reduceMotion));
  }

  get isDragging() {
    return !!(this.active && this.active.isDragging);
  }

  setDragState(active, opts) {
    if (active) {
      this._cancelOutfitMorph('flush');
      if (this._switchAnim) this._finishSwitch(true);
    }
    // Called on every native drag move: two fields, no record or closure per call.
    this._pendingDragActive = !!active;
    this._pendingDragOpts = active ? opts : undefined;
    const inst = this.active;
    if (!inst || !inst.setDragState) return;
    try {
      inst.setDragState(!!active, opts);
    } catch {
      // As guard(): a failing renderer keeps the host going.
    }
  }

  setEdgeDock(edge) {
    const e = DOCK_EDGES.includes(edge) ? edge : null;
    if (e) {
      this._cancelOutfitMorph('flush');
      if (this._switchAnim) this._finishSwitch(true);
    } else {
      this.dockHovered = false;
    }
    this.dockEdge = e;
    if (this.active && this.active.setEdgeDock) guard(() => this.active.setEdgeDock(e));
  }

  setEdgeDockPreview(edge) {
    this.dockPreviewEdge = DOCK_EDGES.includes(edge) ? edge : null;
    if (this.active && this.active.setEdgeDockPreview) guard(() => this.active.setEdgeDockPreview(this.dockPreviewEdge));
  }

  setEdgeDockHover(on) {
    this.dockHovered = !!on && !!this.dockEdge;
    if (this.active && this.active.setEdgeDockHover) guard(() => this.active.setEdgeDockHover(this.dockHovered));
  }

  setStateMachine(sm) {
    const old = this.sm;
    this.sm = sm;
    if (typeof this.config.leftHandedMouse === 'boolean' && sm && sm.config && sm.config.leftHandedMouse !== this.config.leftHandedMouse) {
      guard(() => sm.updateConfig({ leftHandedMouse: this.config.leftHandedMouse }));
    }
    const list = this._switchAnim ? [this._switchAnim.outgoing, this._switchAnim.incoming] : [this.active];
    for (const inst of list) if (inst) guard(() => { inst.sm = sm; });
    if (old && old.switchAnimating && old !== sm) {
      const t = nowMs();
      guard(() => old.setSwitchAnimating(false, t));
      guard(() => sm && sm.setSwitchAnimating && sm.setSwitchAnimating(true, t));
    }
  }

  // --- Effects ---

  // The star effects module; a failed load is logged once and retried at the next effect.
  async _starEffects() {
    try {
      return await import(STAR_EFFECTS_MODULE);
    } catch (err) {
      if (!this._starEffectsFailed) console.warn('PetRenderer: star effects not loaded:', err && err.message ? err.message : err);
      this._starEffectsFailed = true;
      return null;
    }
  }

  spawnStarFloat(count = 1) {
    return this._starEffects().then((fx) => fx && fx.spawnStarFloatOnHost(this.host, count, this.reduceMotion));
  }

  triggerShopCelebrate() {
    const done = this._starEffects().then((fx) => fx && fx.spawnStarCelebrationOnHost(this.host, this.reduceMotion));
    if (this.active && typeof this.active.triggerPetImpact === 'function' && this.host && this.host.getBoundingClientRect) {
      const r = this.host.getBoundingClientRect();
      guard(() => this.active.triggerPetImpact(r.left + r.width / 2, r.top + r.height * 0.42, 0, { gentle: true }));
    }
    return done;
  }

  async capturePixelCompanionSprite(options) {
    if (this.disposed || !this.active || this._switchAnim) return null;
    if (!this._snapshotPromise) {
      this._snapshotPromise = import(SNAPSHOT_MODULE).catch(() => {
        this._snapshotPromise = null;
        return null;
      });
    }
    const mod = await this._snapshotPromise;
    if (!mod || !mod.captureThreePetPixelSprite || this.disposed || !this.active) return null;
    return mod.captureThreePetPixelSprite(this.active, options);
  }

  // --- Health and recovery ---

  _resetProbeState() {
    this._blankConfirmStreak = 0;
    this._blankFirstStrikeAt = 0;
    this._blankStrikeInst = null;
    this._stallWakePending = false;
    this._stallFirstAt = 0;
    for (const key of ['_stallVerifyTimer', '_blankVerifyTimer', '_postRebuildVerifyTimer']) {
      if (this[key]) clearTimeout(this[key]);
      this[key] = null;
    }
  }

  _diagnostics(checkGlError, checkBlankCanvas) {
    const inst = this.active;
    if (!inst || typeof inst.getWebGLHealthDiagnostics !== 'function') return null;
    return guard(() => inst.getWebGLHealthDiagnostics({ checkGlError, checkBlankCanvas })) || null;
  }

  _blankProbeAllowed() {
    return !this.disposed && !this._suspended && !this._switchAnim && !this.dockEdge && !this._isDraggingNow();
  }

  _backoff() {
    const list = Array.isArray(this.handlers._contextRecoveryBackoffMs) ? this.handlers._contextRecoveryBackoffMs : DEFAULT_BACKOFF_MS;
    return list.length ? list : DEFAULT_BACKOFF_MS;
  }

  recoverLostContext(reason = 'webgl_context_lost', { skipZeroDelay = false } = {}) {
    if (this.disposed || this._suspended || this._contextRecovering) return false;
    const t = nowMs();
    if (this._contextRecoveryAttempts === 0 || !Number.isFinite(this._contextRecoveryWindowStart) || t - this._contextRecoveryWindowStart > RECOVERY_WINDOW_MS) {
      this._contextRecoveryWindowStart = t;
      this._contextRecoveryAttempts = 0;
      this._contextExhaustedNotified = false;
    }
    if (this._contextRecoveryAttempts >= RECOVERY_MAX_ATTEMPTS) {
      const forced = this._pendingForceVerify;
      if (forced) {
        this._pendingForceVerify = null;
        this._contextExhaustedNotified = true;
        this._log('recovery_exhausted', reason);
        if (typeof forced.onPostRebuildBlank === 'function') guard(() => forced.onPostRebuildBlank(`${forced.reason}_exhausted`, null));
      } else if (!this._contextExhaustedNotified) {
        this._contextExhaustedNotified = true;
        this._log('recovery_exhausted', reason);
        if (typeof this.handlers.onWebGLRecoveryExhausted === 'function') guard(() => this.handlers.onWebGLRecoveryExhausted(reason, this.getRecoveryDiagnostics()));
      }
      return false;
    }
    const n = this._contextRecoveryAttempts + 1;
    this._contextRecoveryAttempts = n;
    this._log('rebuild_scheduled', `${reason}#${n}`);
    const list = this._backoff();
    const pick = (i) => {
      const v = list[Math.min(i, list.length - 1)];
      return typeof v === 'number' && Number.isFinite(v) ? v : 0;
    };
    let delay = pick(n - 1);
    if (skipZeroDelay && delay === 0) {
      const next = pick(n);
      delay = next > 0 ? next : 1200;
    }
    this._cancelRecovery(true);
    const token = ++this._contextRecoveryToken;
    this._contextRecovering = true;
    this.ready = new Promise((resolve) => {
      this._contextRecoveryResolve = resolve;
      const run = () => {
        this._contextRecoveryTimer = null;
        if (token !== this._contextRecoveryToken || this.disposed || this._suspended) {
          this._contextRecoveryResolve = null;
          this._contextRecovering = false;
          resolve(null);
          return;
        }
        if (this._switchAnim) this._finishSwitch(true);
        this._cancelOutfitMorph('config');
        this.species = this.species || this._activeSpecies || this._speciesForSkin(this.config.skin);
        console.warn(`[PetRenderer] Rebuilding WebGL renderer (${this.species}) after ${reason} (attempt ${n})`);
        this._loadSpecies(this.species, { animateSwitch: false }).then((inst) => {
          if (token !== this._contextRecoveryToken) {
            resolve(null);
            return;
          }
          this._contextRecovering = false;
          this._contextRecoveryResolve = null;
          this._afterRebuild(inst, reason, token);
          resolve(inst);
        }, () => {
          if (token === this._contextRecoveryToken) {
            this._contextRecovering = false;
            this._contextRecoveryResolve = null;
          }
          resolve(null);
        });
      };
      if (delay <= 0) run();
      else this._contextRecoveryTimer = setTimeout(run, delay);
    });
    return true;
  }

  _afterRebuild(inst, reason, token) {
    if (!inst) {
      if (!/_retry$/.test(reason)) this.recoverLostContext(`${reason}_retry`);
      return;
    }
    const forced = this._pendingForceVerify;
    if (forced && typeof forced.onPostRebuildBlank === 'function') {
      this._pendingForceVerify = null;
      const delay = typeof forced.verifyBlankAfterMs === 'number' && forced.verifyBlankAfterMs > 0 ? forced.verifyBlankAfterMs : 0;
      this._schedulePostRebuildVerify(inst, token, delay, 2, true, (d) => guard(() => forced.onPostRebuildBlank(`${forced.reason}_post_rebuild_blank`, d)));
      return;
    }
    if (/blank|gpu|surface_recover|loop_stalled/i.test(reason)) {
      const delay = typeof this.handlers._postRebuildVerifyDelayMs === 'number' ? this.handlers._postRebuildVerifyDelayMs : 900;
      this._schedulePostRebuildVerify(inst, token, delay, 0, false, () => {
        this._log('post_rebuild_blank', reason);
        if (typeof this.handlers.onWebGLRecoveryExhausted === 'function') guard(() => this.handlers.onWebGLRecoveryExhausted(`${reason}_post_rebuild_blank`, this.getRecoveryDiagnostics()));
      });
    }
  }

  _schedulePostRebuildVerify(inst, token, delay, deferrals, testDeadLoop, onBlank) {
    if (this._postRebuildVerifyTimer) clearTimeout(this._postRebuildVerifyTimer);
    this._postRebuildVerifyTimer = setTimeout(() => {
      this._postRebuildVerifyTimer = null;
      if (this.disposed || this._suspended || this._switchAnim || this._contextRecovering || token !== this._contextRecoveryToken || inst !== this.active) return;
      if (!this._blankProbeAllowed()) {
        if (deferrals > 0) this._schedulePostRebuildVerify(inst, token, Math.max(400, delay), deferrals - 1, testDeadLoop, onBlank);
        return;
      }
      const d = this._diagnostics(true, true);
      const lost = d ? d.contextLost : this._instanceLost(inst);
      const blank = lost || (d && (d.canvasBlank || d.zeroSize || (testDeadLoop && d.loopDead) || d.glError === GL_CONTEXT_LOST_ERROR));
      if (blank) onBlank(d);
    }, delay);
  }

  _cancelRecovery(keepForced) {
    this._contextRecoveryToken += 1;
    this._resetProbeState();
    if (!keepForced) this._pendingForceVerify = null;
    if (this._contextRecoveryTimer) clearTimeout(this._contextRecoveryTimer);
    this._contextRecoveryTimer = null;
    if (this._contextRecoveryResolve) {
      const resolve = this._contextRecoveryResolve;
      this._contextRecoveryResolve = null;
      resolve(null);
    }
    this._contextRecovering = false;
  }

  forceRebuild(reason = 'user_rescue', { verifyBlankAfterMs = 900, onPostRebuildBlank = null } = {}) {
    if (this.disposed || this._suspended) return false;
    this._cancelRecovery(false);
    if (this._switchAnim) this._finishSwitch(true);
    this._cancelOutfitMorph('config');
    this._contextRecoveryWindowStart = nowMs();
    this._contextRecoveryAttempts = 0;
    this._contextExhaustedNotified = false;
    this._resetProbeState();
    this._pendingForceVerify = typeof onPostRebuildBlank === 'function' ? { reason, verifyBlankAfterMs, onPostRebuildBlank } : null;
    const started = this.recoverLostContext(reason);
    if (!started) this._pendingForceVerify = null;
    return started;
  }

  _instanceLost(inst) {
    if (!inst) return false;
    if (typeof inst.isWebGLContextLost === 'function') return !!guard(() => inst.isWebGLContextLost());
    return inst.renderer ? isWebGLContextLost(inst.renderer) : false;
  }

  _rebuildFromCheck(reason) {
    this._resetProbeState();
    return this.recoverLostContext(reason);
  }

  checkContextHealth(reason = 'health_check', { checkBlankCanvas = false, immediateBlankRebuild = false } = {}) {
    if (this.disposed || this._suspended || this._switchAnim) return false;
    if (!this.active) {
      if (this._contextRecovering || this._loadingSpecies) return false;
      this.species = this.species || this._speciesForSkin(this.config.skin);
      return this.recoverLostContext(reason);
    }
    const probeAllowed = checkBlankCanvas && this._blankProbeAllowed();
    const d = this._diagnostics(reason !== 'periodic_watchdog', probeAllowed);
    const lost = d ? d.contextLost : this._instanceLost(this.active);
    if (lost) return this._rebuildFromCheck(reason);
    if (d) {
      if (d.canvasHidden && d.hiddenForMs >= HIDDEN_STUCK_MS) return this._rebuildFromCheck(`${reason}_stuck_hidden`);
      if (d.zeroSize) return this._rebuildFromCheck(`${reason}_zero_size`);
      if (d.glError === GL_CONTEXT_LOST_ERROR) return this._rebuildFromCheck(`${reason}_gl_lost_err`);
      const confirm = typeof this.handlers._healthConfirmDelayMs === 'number' ? this.handlers._healthConfirmDelayMs : null;
      if (d.loopDead || d.renderStalled) {
        const delay = confirm !== null ? confirm : 900;
        const gap = Math.floor(0.6 * delay);
        const t = nowMs();
        if (this._stallWakePending) {
          const elapsed = t - this._stallFirstAt;
          if (!Number.isFinite(elapsed) || elapsed < 0) {
            this._stallFirstAt = t;
          } else if (elapsed >= gap) {
            return this._rebuildFromCheck(`${reason}_loop_stalled`);
          }
          return false;
        }
        this._stallWakePending = true;
        this._stallFirstAt = t;
        this.wakeRenderLoop();
        const token = this._contextRecoveryToken;
        if (this._stallVerifyTimer) clearTimeout(this._stallVerifyTimer);
        this._stallVerifyTimer = setTimeout(() => {
          this._stallVerifyTimer = null;
          if (token === this._contextRecoveryToken) this.checkContextHealth(`${reason}_stall_verify`);
        }, delay);
        return false;
      }
      if (this._stallWakePending) {
        this._stallWakePending = false;
        if (this._stallVerifyTimer) clearTimeout(this._stallVerifyTimer);
        this._stallVerifyTimer = null;
      }
      if (probeAllowed && d.canvasBlank) {
        if (immediateBlankRebuild) return this._rebuildFromCheck(`${reason}_canvas_blank`);
        const delay = confirm !== null ? confirm : 800;
        const gap = Math.floor(0.6 * delay);
        const t = nowMs();
        if (this._blankStrikeInst !== this.active) {
          this._blankConfirmStreak = 0;
          this._blankStrikeInst = this.active;
        }
        if (this._blankConfirmStreak === 0) {
          this._blankConfirmStreak = 1;
          this._blankFirstStrikeAt = t;
          this.wakeRenderLoop();
          const token = this._contextRecoveryToken;
          if (this._blankVerifyTimer) clearTimeout(this._blankVerifyTimer);
          this._blankVerifyTimer = setTimeout(() => {
            this._blankVerifyTimer = null;
            if (token === this._contextRecoveryToken) this.checkContextHealth(`${reason}_blank_confirm`, { checkBlankCanvas: true });
          }, delay);
          return false;
        }
        if (t - this._blankFirstStrikeAt >= gap) return this._rebuildFromCheck(`${reason}_canvas_blank`);
        return false;
      }
      if (checkBlankCanvas) {
        this._blankConfirmStreak = 0;
        this._blankStrikeInst = null;
      }
    }
    const frames = d ? d.scheduledFrameCount : undefined;
    if ((frames === undefined || frames >= 3) && this._contextRecoveryAttempts > 0 && nowMs() - this._contextRecoveryWindowStart > HEALTHY_RESET_MS) {
      this._contextRecoveryAttempts = 0;
      this._contextExhaustedNotified = false;
    }
    return false;
  }

  // --- End ---

  dispose() {
    if (this.disposed) return;
    this.disposed = true;
    this._loadToken += 1;
    this._cancelRecovery(false);
    this._cancelOutfitMorph(false);
    if (this._switchAnim) this._finishSwitch(true);
    guard(() => this.sm && this.sm.clearFileRecycle && this.sm.clearFileRecycle());
    this._disposeInstance(this.active);
    this.active = null;
  }
}

// The forwarded operations: the active renderer's method, else the default. Every operation takes at most
// four arguments; they pass by fixed arity (rest arguments would allocate an array per pointer move).
for (const name of FORWARDED_OPERATIONS) {
  const fallback = FORWARDED_DEFAULTS[name];
  PetRenderer.prototype[name] = function forwarded(a, b, c, d) {
    const inst = this.active;
    if (inst && typeof inst[name] === 'function') return inst[name](a, b, c, d);
    return typeof fallback === 'function' ? fallback() : fallback;
  };
}

export { PetRenderer, FORWARDED_OPERATIONS, FORWARDED_DEFAULTS, DEFAULT_BACKOFF_MS, SPECIES_MODULES };
