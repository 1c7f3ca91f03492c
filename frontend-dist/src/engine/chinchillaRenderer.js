// The chinchilla species renderer: a round latte-brown chinchilla with a chevroned cream belly that drums when
// poked three times, holds and offers acorns, listens with its big ears and, in the break scene, stands in the
// rain under a red mushroom umbrella beside a small white chinchilla.
import { UprightDeskSpeciesRenderer } from './species/uprightDeskSpecies.js?v=1';
import { registerEdgeGripPawBuilder } from './edgeDockPaw3D.js?v=1';
import { buildChinchillaEdgeDockPaw3D } from './edgeDockPaws/chinchillaPaw3D.js?v=1';
import { getSkinById } from './petSkins.js?v=1';
import {
  CHINCHILLA_SKINS, CHINCHILLA_TIMING, CHINCHILLA_BODY_SCALE, CHINCHILLA_BELLY_RADII, CHINCHILLA_BELLY_TUFT_SPECS,
} from './chinchillaConfig.js?v=1';
import { computeChinchillaSleepBellyBreath, computeChinchillaDreamPulse, computeChinchillaSleepTransform } from './chinchillaSleepPose.js?v=1';
import { resolveSpeciesSkin } from './species/speciesSkins.js?v=1';
import { visibleInScene, applyPetAccessorySlots } from './petInputAndChips.js?v=1';
import { mixHexColors, pickHex } from './colorUtils.js?v=5';
import { random } from './random.js?v=1';
import { createChinchillaMaterials, buildChinchillaModel } from './species/chinchilla/chinchillaModel.js?v=1';
import {
  computeChinchillaHoodCoopTargets, createChinchillaAnimState, poseChinchillaFrame, isChinchillaMoving,
} from './species/chinchilla/chinchillaPose.js?v=1';
import { paintChinchillaBellyCanvas, projectChinchillaBellyUv, pokeBellyState } from './species/chinchilla/chinchillaBelly.js?v=1';
import { shakeRain } from './species/chinchilla/chinchillaRain.js?v=1';
import { tintHeadphones } from './species/deskHeadItems.js?v=1';
import { pushShownAccessories } from './species/accessoryMount.js?v=1';
import { placeFloat } from './species/floatPlacement.js?v=1';
import { dipSpring } from './species/speciesMath.js?v=1';

registerEdgeGripPawBuilder('chinchilla', buildChinchillaEdgeDockPaw3D);

const SPEC = Object.freeze({
  species: 'chinchilla', className: 'ChinchillaDeskRenderer', cam: { x: 0, y: 5, z: 10.4 }, look: { x: 0, y: 1.38, z: 0.45 },
  drag: Object.freeze({ velMax: 4, offsetMax: 1, speedDivisor: 3.6 }), keyRestY: 0.145, curveSegments: 8, mouseVariant: 'dome',
  withShatter: true, defaultMouse: 'mouse_acorn', chip: Object.freeze({ stackStepPx: 20, maxStackCount: 2, keyTopY: 0.36 }), hitColor: '#88c973',
  outlineDefault: '#edeae1', textureSlots: ['body', 'head'], hitFloatKinds: ['note'], recycleHeadY: 2.2, bodyScale: CHINCHILLA_BODY_SCALE,
  impact: Object.freeze({ pet: -0.11, vel: -8.4, rub: 0.8, side: 0.48 }),
});
const UMBRELLA_NOTES = Object.freeze(['滴答 ♪', '沙沙~', '哗啦 ✦', '💧']);
const SLOT_KEYS = Object.freeze(['headAccessory', 'faceAccessory', 'bodyAccessory', 'wingsAccessory']);
const _at = { x: 0, y: 0 };

function moveNote(r, p) {
  const c = p.prog;
  p.px = p.ax + p.drift * c;
  p.py = p.ay - 36 * c;
  p.ps = 1;
  p.po = 1 - c * c;
  placeFloat(p);
}

class ChinchillaDeskRenderer extends UprightDeskSpeciesRenderer {
  constructor(host, sm, config = {}, handlers = {}) {
    super(host, sm, config, handlers, SPEC);
  }

  _resolveSkinRecord(id) {
    return resolveSpeciesSkin(id, { species: 'chinchilla', list: CHINCHILLA_SKINS, lookup: getSkinById });
  }

  _buildMaterials() {
    createChinchillaMaterials(this);
  }

  _buildModel() {
    const T = this.THREE;
    this.A = createChinchillaAnimState();
    this.MOUSE_HOME.z = 1.08;
    this.SHOULDER = { L: new T.Vector3(-0.78, 1.19, 0.34), R: new T.Vector3(0.78, 1.19, 0.34) };
    this.REST = { L: new T.Vector3(-0.5, 0.9, 0.85), R: new T.Vector3(0.5, 0.9, 0.85) };
    this.UP = { L: new T.Vector3(-0.56, 0.78, 0.94), R: new T.Vector3(0.56, 0.78, 0.94) };
    buildChinchillaModel(this);
  }

  _onContextRestored() {
    super._onContextRestored();
    for (const c of Object.values(this._canvases)) c.t.needsUpdate = true;
  }

  _applySkin(skin) {
    const M = this.M;
    const set = (mat, c, f) => mat.color.set(pickHex(c, f));
    for (const [mat, key, f] of [
      [M.fur, 'fur', '#967259'], [M.line, 'line', '#2d2520'], [M.paw, 'paw', skin.fur], [M.claw, 'claw', '#634837'], [M.earOuter, 'earOuter', skin.fur],
      [M.earInner, 'earInner', '#e2cbb9'], [M.nose, 'nose', '#2d2520'], [M.mouth, 'mouth', '#2d2520'], [M.mouthInner, 'mouthInner', '#e08b8d'],
      [M.whisker, 'whisker', '#332924'], [M.eyeBorder, 'line', '#2d2520'], [M.eyeWhite, 'eyeWhite', '#ffffff'], [M.pupil, 'pupil', '#2a221d'],
      [M.spark, 'eyeSpark', '#ffffff'], [M.lid, 'fur', '#967259'], [M.bar, 'pupil', '#2a221d'], [M.happy, 'pupil', '#2a221d'], [M.brow, 'line', '#2d2520'],
      [M.blush, 'blush', '#f4a8ad'], [M.acorn, 'acornBody', '#b67848'], [M.acornShade, 'acornShade', '#8d562e'], [M.acornCap, 'acornCap', '#6c4930'],
      [M.capRed, 'mushroomRed', '#df5c52'], [M.capDark, 'mushroomRedDark', '#b84239'], [M.capDot, 'mushroomDot', '#fffbf2'],
      [M.gill, 'mushroomGill', '#f4e6cf'], [M.stem, 'mushroomStem', '#faf3e6'], [M.miniWhite, 'miniWhite', '#fbf7f1'], [M.miniShade, 'miniShade', '#ebe5dc'],
      [M.flower, 'flowerWhite', '#fffdf7'], [M.flowerCenter, 'flowerCenter', '#f6cb52'], [M.sprout, 'sproutGreen', '#72c763'], [M.rain, 'rainBlue', '#8ecae6'],
    ]) set(mat, skin[key], f);
    this.dizzyFx.inkMat.color.set(pickHex(skin.pupil, '#2a221d'));
    this.dizzyFx.paperMat.color.set(pickHex(skin.eyeWhite, '#ffffff'));
    for (const side of ['L', 'R']) this.vPaws[side].dockPaw.syncColors(pickHex(skin.paw, skin.fur), { claw: pickHex(skin.claw, '#634837') });
    this._reapplyBuiltIns();
  }

  // Body and head: furLight to fur (at 55 %) to furShade; the belly by its own painter.
  _paintTextures(skin) {
    for (const slot of ['body', 'head']) {
      const c = this._canvasSlot(slot, 256);
      const grad = c.g.createLinearGradient(0, 0, 0, c.height);
      grad.addColorStop(0, pickHex(skin.furLight, skin.fur));
      grad.addColorStop(0.55, pickHex(skin.fur, '#967259'));
      grad.addColorStop(1, pickHex(skin.furShade, skin.fur));
      c.g.fillStyle = grad;
      c.g.fillRect(0, 0, c.width, c.height);
    }
    const belly = this._canvasSlot('belly', 512, 256);
    paintChinchillaBellyCanvas(belly.g, skin, belly.width, belly.height);
  }

  // The classic mouse takes its cap colour from the keys.
  _mouseTheme(theme) {
    return theme ? { ...theme, mouseBody: pickHex(theme.keyPlain, '#fbf7ef') } : theme;
  }

  _onDeskLayout() {
    this.MOUSE_BASE.z = 1.08;
  }

  // --- Accessories ---

  // Settings without any slot key take the head item from the older headphone style (default "classic").
  setAccessorySlots(slots = {}) {
    const cfg = this.config || {};
    const s = { ...slots };
    const legacy = !SLOT_KEYS.some((k) => Object.prototype.hasOwnProperty.call(cfg, k));
    if (legacy && !s.headId && !s.faceId && !s.bodyId && !s.wingsId && cfg.headphoneStyle !== null) {
      s.headId = cfg.headphoneStyle || 'classic';
      if (s.headColor === undefined) s.headColor = cfg.headphoneColor;
    }
    const out = applyPetAccessorySlots(this, s);
    this._reapplyBuiltIns();
    return out;
  }

  setHeadphoneConfig(id, color, mode) {
    const cfg = this.config;
    return this.setAccessorySlots({
      headId: id || 'classic', faceId: cfg.faceAccessory || null, bodyId: cfg.bodyAccessory || null, wingsId: cfg.wingsAccessory || null,
      headColor: color || 'default', faceColor: cfg.faceAccessoryColor, bodyColor: cfg.bodyAccessoryColor, wingsColor: cfg.wingsAccessoryColor,
      headScale: cfg.headAccessoryScale, faceScale: cfg.faceAccessoryScale, bodyScale: cfg.bodyAccessoryScale, wingsScale: cfg.wingsAccessoryScale,
      headMaterial: cfg.headAccessoryMaterial, mode: mode === 'off' ? 'off' : 'always',
    });
  }

  _reapplyBuiltIns() {
    if (!this.config) return;
    const head = this._activeHeadAccessory;
    if (head === 'classic' || head === 'retro' || head === 'glasses') this.applyBuiltInAccessory(head, this.config.headAccessoryColor, this.config.headAccessoryScale);
  }

  // Headphones: a chosen colour else the skin's, the accent 42 % toward white; the sprout by its tint roles.
  applyBuiltInAccessory(id, color, scale = 1) {
    const M = this.M;
    const skin = this.activeSkin || CHINCHILLA_SKINS[0];
    const model = this.headphoneModels && this.headphoneModels[id];
    if (!model) return;
    const s = typeof scale === 'number' && scale - scale === 0 ? Math.min(1.3, Math.max(0.7, scale)) : 1;
    if (id === 'glasses') {
      const chosen = pickHex(color, null);
      M.leaf.color.set(chosen || pickHex(skin.leafGreen, '#75b860'));
      M.leafVein.color.set(chosen ? mixHexColors(chosen, '#ffffff', 0.3) : pickHex(skin.leafVein, '#b9e39e'));
      M.leafShade.color.set(chosen ? mixHexColors(chosen, '#0c0b0a', 0.24) : pickHex(skin.leafShade, '#538e42'));
      model.scale.setScalar(s);
      return;
    }
    tintHeadphones({ main: M.hpMain, accent: M.hpAccent, cushion: M.hpCushion }, color, skin.headphones, 0.42);
    model.scale.setScalar(s);
  }

  // --- Frame ---

  _pose(F) {
    poseChinchillaFrame(this, F);
  }

  _isMoving(f) {
    return isChinchillaMoving(this, f);
  }

  _outlineExclude() {
    return [this.board, this.mouseGroup, this.headAccessoryGroup, this.starHalo.group, this.deskGamepad && this.deskGamepad.group,
      this.deskTablet && this.deskTablet.group, this.neckAccessoryGroup, this.wingsAccessoryGroup];
  }

  _disposeSpecies() {
    this.dizzyFx.geometries.forEach((g) => g.dispose());
    this._ownGeometries.forEach((g) => g.dispose());
  }

  // --- Particles and notes ---

  spawnParticle(kindOrRecord) {
    const rec = typeof kindOrRecord === 'string' ? { kind: kindOrRecord } : kindOrRecord || {};
    if (this._spawnShared(rec)) return;
    const kind = rec.kind;
    if (kind !== 'heart' && kind !== 'star') return;
    this._spawnFloat({
      kind, text: kind === 'heart' ? '♥' : '✦', color: kind === 'star' ? '#f59e0b' : '', life: 0.85, ox: (random() * 2 - 1) * 16,
      drift: (random() * 2 - 1) * 9, anchorY: 0.85,
    });
  }

  _spawnNote(text, x, y) {
    const at = this._stagePoint(x, y, _at);
    let fx;
    let fy;
    if (at) {
      fx = at.x - 14 + (random() * 2 - 1) * 8;
      fy = at.y - 26;
    } else {
      this._headStagePoint(0.45, _at);
      fx = _at.x - 12;
      fy = _at.y - 18;
    }
    return this._spawnFloat({ kind: 'note', className: 'duck-quack-note', text, life: 0.82, fixed: true, fx, fy, drift: (random() * 2 - 1) * 14, move: moveNote });
  }

  // --- Hit tests ---

  _chinTargets(list) {
    list.push(this.bodyMesh, this.belly, this.headMesh, ...this.jowls, this.ears.L.group, this.ears.R.group, this.tailGroup);
    for (const f of this.hindFeet) list.push(f.group);
    for (const side of ['L', 'R']) list.push(this.vPaws[side].core, this.vPaws[side].foot, this.vPaws[side].root);
    return list;
  }

  _rainTargets() {
    return [this.rain.umbrella.hit, this.rain.umbrella.cap, this.rain.umbrella.stem, this.rain.mini.hit];
  }

  _solidTargets() {
    const list = this._chinTargets([]);
    this._deskSolids(list);
    if (this._rainShown) list.push(...this._rainTargets());
    return list;
  }

  _umbrellaHit() {
    return !!this._rainShown && !!this._hit(this._rainTargets());
  }

  _blocked() {
    const sm = this.sm;
    return sm.mode === 'sleepy' || sm.mode === 'break_reminder' || this.isDragging || sm.passwordShield || this._docked();
  }

  hitTestHead(x, y) {
    if (!this._ray(x, y)) return 0;
    if (this._docked()) return this._hit(this._dockTargets()) ? 1 : 0;
    const sm = this.sm;
    if (sm.mode === 'sleepy' || this._umbrellaHit()) return 0;
    if (this._wornHead(x, y)) return this._headSide(x);
    const head = this._hit([this.headMesh]);
    if (!head) return 0;
    if (sm.mode !== 'break_reminder' && !this.isDragging && !sm.passwordShield) {
      const ears = [];
      for (const side of ['L', 'R']) if (visibleInScene(this.ears[side].group)) ears.push(this.ears[side].group);
      const ear = ears.length ? this._hit(ears) : null;
      if (ear && ear.distance <= head.distance + 0.02) return 0;
    }
    return this._headSide(x);
  }

  _pawHit() {
    const list = [];
    for (const side of ['L', 'R']) {
      const vp = this.vPaws[side];
      if (visibleInScene(vp.foot)) list.push(vp.foot);
      if (vp.core.visible) list.push(vp.core, vp.root);
    }
    return list.length ? this._hit(list) : null;
  }

  _sideOf(o) {
    for (let n = o; n; n = n.parent) for (const side of ['L', 'R']) {
      const vp = this.vPaws[side];
      if (n === vp.core || n === vp.foot || n === vp.root) return side;
    }
    return null;
  }

  hitTestInteractivePart(x, y) {
    if (this._blocked() || !this._ray(x, y)) return null;
    const hit = this._hit([this.ears.L.group, this.ears.R.group, this.tailGroup, this.belly, this.bodyMesh, this.headMesh,
      this.vPaws.L.core, this.vPaws.L.foot, this.vPaws.R.core, this.vPaws.R.foot]);
    if (!hit) return null;
    const o = hit.object;
    const inside = (g) => this._inside(o, g);
    if (inside(this.ears.L.group) || inside(this.ears.R.group)) return { act: 'chinchilla_ear_radar', meta: null, part: 'ear' };
    if (inside(this.tailGroup)) return { act: 'chinchilla_tail_flick', meta: null, part: 'tail' };
    const side = this._sideOf(o);
    if (side) return { act: 'chinchilla_offer_acorn', meta: { side }, part: 'paw' };
    if (o === this.belly) return { act: 'belly_drum', meta: null, part: 'belly' };
    return null;
  }

  hitTestChinchillaBelly(x, y) {
    if (this._blocked() || !this._ray(x, y)) return false;
    const belly = this._hit([this.belly]);
    if (!belly) return false;
    const paw = this._pawHit();
    return !(paw && paw.distance <= belly.distance + 0.02);
  }

  _breakPropHit(x, y) { return this.hitTestChinchillaUmbrella(x, y); }

  _pointerExtraHit(x, y) { return this.hitTestChinchillaBelly(x, y); }

  _impactExtra() {
    this.A.belly.vel += 1.9;
  }

  hitTestChinchillaUmbrella(x, y) {
    if (!this._rainShown || !this._ray(x, y)) return false;
    return !!this._hit(this._rainTargets());
  }

  hitTestSleepBody(x, y) {
    if (!this.sm || this.sm.mode !== 'sleepy' || !this._ray(x, y)) return false;
    return !!this._hit(this._chinTargets([])) || this._wornSleepBody(x, y);
  }

  _hitRectObjects() {
    if (this._docked()) return this._dockTargets().map((object) => ({ object, pad: 0.02 }));
    const list = [{ object: this.bodyRoot, pad: 0.02 }, { object: this._keyboardRectObject(), pad: 0.014 }, { object: this.mouseGroup, pad: 0.018 }];
    for (const side of ['L', 'R']) list.push({ object: this.vPaws[side].foot, pad: 0.02 });
    if (this.deskGamepad && this.deskGamepad.group.visible) list.push({ object: this.deskGamepad.group, pad: 0.018 });
    if (this.deskTablet && this.deskTablet.group.visible) list.push({ object: this.deskTablet.group, pad: 0.018 });
    if (this._rainShown) list.push({ object: this.rain.umbrella.root, pad: 0.02 }, { object: this.rain.mini.root, pad: 0.02 });
    return pushShownAccessories(this, list);
  }

  // --- Pokes and impacts ---

  pokeChinchillaBelly(x, y) {
    if (this.disposed) return { handled: false, upgradedToDrum: false };
    const now = performance.now();
    const res = pokeBellyState(this.A.pokes, now, random);
    if (res.upgradedToDrum) {
      this.wakeRenderLoop();
      return { handled: true, upgradedToDrum: true };
    }
    const A = this.A;
    dipSpring(A.belly, -0.16, -8.4);
    dipSpring(A.pet, -0.045, -2.8);
    if (res.popped) this.spawnParticle('star');
    this._spawnNote(res.note, x, y);
    this._callHandler('onChinchillaBellyPoke', res.popped);
    this.wakeRenderLoop();
    return { handled: true, upgradedToDrum: false };
  }

  pokeChinchillaUmbrella(x, y) {
    if (this.disposed || !this._rainShown) return false;
    const A = this.A;
    shakeRain(A.rain, performance.now());
    dipSpring(A.pet, -0.06, -4.2);
    this._spawnNote(UMBRELLA_NOTES[A.rain.noteIndex % UMBRELLA_NOTES.length], x, y);
    A.rain.noteIndex += 1;
    this.spawnParticle('heart');
    this._callHandler('onChinchillaUmbrellaShake');
    this.wakeRenderLoop();
    return true;
  }

}

export {
  ChinchillaDeskRenderer, CHINCHILLA_SKINS, CHINCHILLA_TIMING, CHINCHILLA_BODY_SCALE, CHINCHILLA_BELLY_RADII, CHINCHILLA_BELLY_TUFT_SPECS,
  computeChinchillaHoodCoopTargets, computeChinchillaSleepBellyBreath, computeChinchillaDreamPulse, computeChinchillaSleepTransform,
  paintChinchillaBellyCanvas, projectChinchillaBellyUv, buildChinchillaEdgeDockPaw3D,
};
