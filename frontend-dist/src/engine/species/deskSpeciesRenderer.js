// The base of the sheep's and the spider's renderers: the fields every desk species starts with, the end of its
// constructor, and the methods that only hand over to the shared stage, input, dock and chip helpers. A species
// sets `dragMotionOpts` (its drag motion limits) in its constructor and calls `_startSpecies(defaultSkin)` last.
import {
  wakePetRenderLoop, updatePetDragMotion, setPetEdgeDockPreview, setPetEdgeDockHover, triggerPetEdgeDockPat,
  clearPetChipsOnly, releaseAllPetSvgKeys, getPetPomoClockRect, hitTestPetKey, syncAccessorySlotsFromConfig,
} from '../petInputAndChips.js?v=1';
import { createSwitchParcelBox3D } from '../switchParcelBox3D.js?v=1';
import { createPetFrameScheduler } from '../petStageOverlay.js?v=1';
import { getSpeciesEyeStyle } from '../petPresets.js?v=1';
import { mountRendererAccessories, showActiveAccessories, updateNeckClearance } from './accessoryMount.js?v=1';

const nowMs = () => performance.now();
const EYE_STYLE_KEYS = Object.freeze(['petEyeStyles', 'catEyeStyle']);

class DeskSpeciesRenderer {
  constructor(host, sm, config, handlers, species) {
    this.host = host;
    this.sm = sm;
    this.config = { ...(config || {}) };
    this.handlers = handlers || {};
    this.disposed = false;
    this._canvasPressedKeys = new Map();
    this.reduceMotion = !!this.config.reduceMotion;
    this.species = species;
    this.dragMotionOpts = null;
  }

  // The end of a species constructor: the shop accessories mounted on `this.accessoryMount` (the options of
  // mountRendererAccessories), its settings and skin (`defaultSkin` without one), the accessory slots and the
  // frame loop with a first frame.
  _startSpecies(defaultSkin) {
    mountRendererAccessories(this, this.accessoryMount || {});
    this._showSlots = { head: false, face: false, body: false, wings: false };
    if (!this.config.skin) this.config.skin = defaultSkin;
    this.applyConfig({ ...this.config });
    if (!this._appliedSkinId) this.setSkin(this.config.skin);
    syncAccessorySlotsFromConfig(this);
    this._lastAnimAt = nowMs();
    this._lastRenderTime = -1e9;
    createPetFrameScheduler(this, (t) => this._animate(t, false));
    this._animate(nowMs(), true);
  }

  // The shop items of the slots that may show this frame: head and face while awake (a head item that is part
  // of the species' face, `_headItemOfFace`, also asleep), body and wings while awake and not docked; none with
  // the items switched off. Then the neck clearance from the head's turn.
  _showShopAccessories(F, sleepBlend, dockBlend) {
    const on = this.config.headphoneMode !== 'off';
    const awake = !F.flags.asleep && sleepBlend < 0.35;
    const show = this._showSlots;
    show.head = on && (awake || (!!this._headItemOfFace && this._activeHeadAccessory === this._headItemOfFace));
    show.face = on && awake;
    show.body = on && awake && dockBlend < 0.25;
    show.wings = show.body;
    showActiveAccessories(this, show);
    updateNeckClearance(this, this.head, show.body);
  }

  // The eye style, read again when a settings patch names it.
  _syncEyeStyle(patch) {
    if (this._eyeStyle === undefined || EYE_STYLE_KEYS.some((k) => Object.prototype.hasOwnProperty.call(patch, k))) {
      this._eyeStyle = getSpeciesEyeStyle(this.species, this.config);
    }
  }

  // The page x of `object`'s origin.
  _screenXOf(object) {
    const v = this._screenV || (this._screenV = new this.THREE.Vector3());
    object.getWorldPosition(v).project(this.camera);
    const rect = this.renderer.domElement.getBoundingClientRect();
    return rect.left + ((v.x + 1) / 2) * rect.width;
  }

  setReduceMotion(on) {
    this.reduceMotion = !!on;
    this.wakeRenderLoop();
  }

  wakeRenderLoop() { wakePetRenderLoop(this); }
  createParcelBox() { return createSwitchParcelBox3D(this.THREE); }
  updateDragMotion(vx, vy, offsetX, offsetY) { updatePetDragMotion(this, vx, vy, offsetX, offsetY, this.dragMotionOpts); }
  setEdgeDockPreview(edge) { setPetEdgeDockPreview(this, edge); }
  setEdgeDockHover(on) { setPetEdgeDockHover(this, on); }
  triggerEdgeDockPat(x, y, side = 1) { return triggerPetEdgeDockPat(this, x, y, side); }
  hitTestKey(x, y) { return hitTestPetKey(this, x, y); }
  getPomoClockRect() { return getPetPomoClockRect(this); }
  clearChipsOnly() { clearPetChipsOnly(this); }
  releaseAllSvgKeys(opts) { return releaseAllPetSvgKeys(this, opts); }
}

export { DeskSpeciesRenderer };
