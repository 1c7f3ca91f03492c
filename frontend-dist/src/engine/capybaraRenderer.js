// The capybara species renderer: a calm round capybara behind its keyboard that meditates under little puffs
// of steam and, in the break scene, balances a quacking rubber duck on its head.
import { UprightDeskSpeciesRenderer } from './species/uprightDeskSpecies.js?v=1';
import { registerEdgeGripPawBuilder } from './edgeDockPaw3D.js?v=1';
import { buildCapybaraEdgeDockPaw3D } from './edgeDockPaws/capybaraPaw3D.js?v=1';
import { getSkinById } from './petSkins.js?v=1';
import { CAPYBARA_SKINS, CAPYBARA_TIMING } from './capybaraConfig.js?v=1';
import { resolveSpeciesSkin } from './species/speciesSkins.js?v=1';
import { visibleInScene } from './petInputAndChips.js?v=1';
import { mixHexColors, pickHex } from './colorUtils.js?v=5';
import { random } from './random.js?v=1';
import { createCapybaraMaterials, buildCapybaraModel } from './species/capybara/capybaraModel.js?v=1';
import {
  computeCapybaraHoodCoopTargets, createCapybaraAnimState, poseCapybaraFrame, isCapybaraMoving,
} from './species/capybara/capybaraPose.js?v=1';
import { canPokeDuck, pokeDuck, quackNotePose } from './species/capybara/capybaraDuck.js?v=1';
import { planSteamCluster, steamPose, WISP_SVG } from './species/capybara/capybaraSteam.js?v=1';
import { tintHeadphones } from './species/deskHeadItems.js?v=1';
import { pushShownAccessories } from './species/accessoryMount.js?v=1';
import { placeFloat } from './species/floatPlacement.js?v=1';

registerEdgeGripPawBuilder('capybara', buildCapybaraEdgeDockPaw3D);

const SPEC = Object.freeze({
  species: 'capybara', className: 'CapybaraDeskRenderer', cam: { x: 0, y: 5, z: 10.2 }, look: { x: 0, y: 1.38, z: 0.45 },
  drag: Object.freeze({ velMax: 4, offsetMax: 0.45 }), keyRestY: 0.145, withShatter: false, defaultMouse: 'mouse_orange',
  chip: Object.freeze({ stackStepPx: 20, maxStackCount: 2 }), hitColor: '#f5c758', outlineDefault: '#efe6d8', textureSlots: ['body', 'head'],
  hitFloatKinds: ['steam', 'note'], recycleHeadY: 2.12,
  impact: Object.freeze({ pet: -0.09, vel: -7.2, rub: 0.72, side: 0.45 }),
});
const GLASSES_DEFAULT = '#c89b4b';
const _note = { dx: 0.5, dy: 0.5, scale: 1.5, opacity: 0.5 };
const _steam = { dx: 0.5, dy: 0.5, scale: 1.5, opacity: 0.5 };
const _at = { x: 0, y: 0 };

// A quack note: at its start point, drifting, rising along a quarter sine, growing and settling, fading.
function moveNote(r, p) {
  placeAt(p, quackNotePose(p, _note));
}

function moveSteam(r, p) {
  placeAt(p, steamPose(p, r.reduceMotion, _steam));
}

function placeAt(p, o) {
  p.px = p.ax + o.dx;
  p.py = p.ay + o.dy;
  p.ps = o.scale;
  p.po = o.opacity;
  placeFloat(p);
}

class CapybaraDeskRenderer extends UprightDeskSpeciesRenderer {
  constructor(host, sm, config = {}, handlers = {}) {
    super(host, sm, config, handlers, SPEC);
  }

  // --- Skin and model ---

  _resolveSkinRecord(id) {
    return resolveSpeciesSkin(id, { species: 'capybara', list: CAPYBARA_SKINS, lookup: getSkinById, accept: (s) => typeof s.snout === 'string' });
  }

  _buildMaterials() {
    createCapybaraMaterials(this);
  }

  _buildModel() {
    const T = this.THREE;
    this.A = createCapybaraAnimState();
    this.SHOULDER = { L: new T.Vector3(-0.62, 1.32, 0.36), R: new T.Vector3(0.62, 1.32, 0.36) };
    this.REST = { L: new T.Vector3(-0.34, 1.04, 0.68), R: new T.Vector3(0.34, 1.04, 0.68) };
    this.UP = { L: new T.Vector3(-0.5, 0.78, 0.88), R: new T.Vector3(0.5, 0.78, 0.88) };
    buildCapybaraModel(this);
  }

  _applySkin(skin) {
    const M = this.M;
    const set = (mat, c, f) => mat.color.set(pickHex(c, f));
    set(M.fur, skin.fur, '#dbb389');
    set(M.line, skin.line, '#684936');
    set(M.paw, skin.paw, '#805b45');
    set(M.snout, skin.snout, '#936d56');
    set(M.snoutShade, skin.snoutShade, '#815d48');
    set(M.nose, skin.noseInk, '#221814');
    set(M.munch, skin.munchMouth, '#5a3b2c');
    set(M.earRim, skin.earRim, '#9c7559');
    set(M.earOuter, skin.earOuter, skin.fur);
    set(M.earInner, skin.earInner, '#946c54');
    set(M.eye, skin.eye, '#1c1512');
    set(M.happy, skin.eye, '#1c1512');
    set(M.lid, skin.fur, '#dbb389');
    set(M.blushMark, skin.blushMark, '#e27d6b');
    set(M.blush, skin.blush, '#f19c87');
    for (const [mat, key, f] of [[M.duckBody, 'duckBody', '#f7dc67'], [M.duckShade, 'duckShade', '#eac54a'], [M.duckBill, 'duckBill', '#e98746'],
      [M.duckBillInner, 'duckBillInner', '#d9645c'], [M.duckEye, 'duckEye', '#1d1815'], [M.duckSpark, 'duckSpark', '#ffffff'], [M.duckRim, 'duckRim', '#b48a32']]) set(mat, skin[key], f);
    for (const side of ['L', 'R']) {
      this.vPaws[side].dockPaw.syncColors(pickHex(skin.paw, '#805b45'), { nail: pickHex(skin.munchMouth, '#432b1f'), web: pickHex(skin.line, '#684936') });
    }
    this._reapplyBuiltIns();
  }

  // Painted body: fur, a vertical sheen and a warm belly oval; painted head: fur and its sheen.
  _paintTextures(skin) {
    const body = this._canvasSlot('body', 256);
    const g = body.g;
    const S = body.width;
    g.globalAlpha = 1;
    g.fillStyle = pickHex(skin.fur, '#dbb389');
    g.fillRect(0, 0, S, S);
    let grad = g.createLinearGradient(0, 0, 0, S);
    grad.addColorStop(0, 'rgba(255, 240, 220, 0.08)');
    grad.addColorStop(0.65, 'rgba(255, 240, 220, 0)');
    grad.addColorStop(1, 'rgba(155, 108, 72, 0.24)');
    g.fillStyle = grad;
    g.fillRect(0, 0, S, S);
    g.globalAlpha = 0.36;
    g.fillStyle = pickHex(skin.bellyWarm, '#e6c49f');
    g.beginPath();
    g.ellipse(0.25 * S, 0.58 * S, 0.18 * S, 0.34 * S, 0, 0, Math.PI * 2);
    g.fill();
    g.globalAlpha = 1;
    const head = this._canvasSlot('head', 256);
    const h = head.g;
    h.fillStyle = pickHex(skin.fur, '#dbb389');
    h.fillRect(0, 0, S, S);
    grad = h.createLinearGradient(0, 0, 0, S);
    grad.addColorStop(0, 'rgba(255, 244, 228, 0.10)');
    grad.addColorStop(0.7, 'rgba(255, 244, 228, 0)');
    grad.addColorStop(1, 'rgba(158, 110, 74, 0.20)');
    h.fillStyle = grad;
    h.fillRect(0, 0, S, S);
  }

  _mouseTheme(theme) {
    if (this.deskMouseMeshes && theme) {
      this._mouseBodyColor = this._mouseBodyColor || new this.THREE.Color();
      this._mouseBodyColor.set(pickHex(theme.mouseBody, pickHex(theme.keyPlain, '#fffcf5')));
    }
    return theme;
  }

  // --- Accessories ---

  setAccessorySlots(slots) {
    const out = super.setAccessorySlots(slots);
    this._reapplyBuiltIns();
    return out;
  }

  _reapplyBuiltIns() {
    if (!this.config) return;
    const head = this._activeHeadAccessory;
    const face = this._activeFaceAccessory;
    if (head === 'classic' || head === 'retro') this.applyBuiltInAccessory(head, this.config.headAccessoryColor, this.config.headAccessoryScale);
    if (face === 'glasses') this.applyBuiltInAccessory('glasses', this.config.faceAccessoryColor, this.config.faceAccessoryScale);
  }

  // "classic" and "retro" take a chosen colour else the skin's headphones; the round glasses a chosen colour
  // else their brass, the accent 45 % toward white.
  applyBuiltInAccessory(id, color, scale = 1) {
    const M = this.M;
    const model = this.headphoneModels && this.headphoneModels[id];
    if (!model) return;
    const s = typeof scale === 'number' && scale - scale === 0 ? Math.min(1.3, Math.max(0.7, scale)) : 1;
    if (id === 'glasses') {
      const main = pickHex(color, GLASSES_DEFAULT);
      M.glassFrame.color.set(main);
      M.glassLens.color.set(mixHexColors(main, '#ffffff', 0.45));
    } else {
      tintHeadphones({ main: M.hpMain, accent: M.hpAccent, cushion: M.hpCushion }, color, this.activeSkin && this.activeSkin.headphones, 0.45);
    }
    model.scale.setScalar(s);
  }

  // --- Frame ---

  _pose(F) {
    poseCapybaraFrame(this, F);
  }

  _isMoving(f) {
    return isCapybaraMoving(this, f);
  }

  _outlineExclude() {
    return [this.board, this.mouseGroup, this.headAccessoryGroup, this.duck.anchor, this.starHalo.group, this.deskGamepad && this.deskGamepad.group,
      this.deskTablet && this.deskTablet.group, this.neckAccessoryGroup, this.wingsAccessoryGroup];
  }

  _disposeSpecies() {
    this.dizzyFx.geometries.forEach((g) => g.dispose());
  }

  // --- Particles, steam and notes ---

  spawnParticle(kindOrRecord) {
    const rec = typeof kindOrRecord === 'string' ? { kind: kindOrRecord } : kindOrRecord || {};
    if (this._spawnShared(rec)) return;
    const kind = rec.kind;
    if (kind === 'zen') this.spawnSteamCluster(3);
    else if (kind === 'moon') this._spawnFloat({ kind, text: '🌙', fontPx: 17, life: 1.45, anchorY: 0.82 });
    else if (kind === 'sparkle') this._spawnFloat({ kind, text: '✦', color: '#f59e0b', life: 0.95, anchorY: 0.82 });
    else if (kind === 'heart') this._spawnFloat({ kind, text: '♥', life: 1.05, ox: (random() * 2 - 1) * 22, anchorY: 0.82 });
  }

  spawnSteamCluster(n) {
    if (!this.chipLayer) return 0;
    const plan = planSteamCluster(n, this._liveParticles('steam'), random);
    const from = (this._ov && this._ov.steamFrom) || 0.74;
    for (let i = 0; i < plan.length; i += 1) {
      const el = plan[i];
      const fields = { kind: 'steam', life: el.life, delay: el.delay, anchorY: from, move: moveSteam, data: el, className: 'capy-steam' };
      if (el.wisp) fields.html = WISP_SVG(`capyWisp${Math.floor(random() * 1e9)}`, el.mirror);
      const p = this._spawnFloat(fields);
      if (!p) continue;
      if (!el.wisp) {
        const st = p.el.style;
        st.width = `${el.size.toFixed(1)}px`;
        st.height = `${el.size.toFixed(1)}px`;
        st.borderRadius = '50%';
        st.background = 'radial-gradient(circle at 42% 38%, rgba(255, 250, 240, 0.95), rgba(243, 230, 210, 0.6) 55%, rgba(243, 230, 210, 0) 72%)';
      }
    }
    return plan.length;
  }

  _spawnNote(text, x, y, fallbackUp) {
    const at = this._stagePoint(x, y, _at);
    let fx;
    let fy;
    if (at) {
      fx = at.x - 14 + (random() * 2 - 1) * 8;
      fy = at.y - 28;
    } else {
      this._headStagePoint(fallbackUp, _at);
      fx = _at.x;
      fy = _at.y;
    }
    return this._spawnFloat({
      kind: 'note', className: 'duck-quack-note', text, life: 0.78, fixed: true, fx, fy, drift: (random() * 2 - 1) * 14, move: moveNote,
    });
  }

  // --- Hit tests ---

  _capyTargets(list) {
    list.push(this.bodyMesh, this.headMesh, ...this.cheeks, this.snout.group, this.ears.L.group, this.ears.R.group);
    for (const f of this.hindFeet) list.push(f.group);
    for (const side of ['L', 'R']) {
      const vp = this.vPaws[side];
      list.push(vp.core, vp.foot);
    }
    return list;
  }

  _solidTargets() {
    const list = this._capyTargets([]);
    this._deskSolids(list);
    if (this.duck.anchor.visible) list.push(this.duck.hit);
    return list;
  }

  _duckHit() {
    return this.duck.anchor.visible && !!this._hit([this.duck.hit]);
  }

  hitTestHead(x, y) {
    if (!this._ray(x, y)) return 0;
    if (this._docked()) return this._hit(this._dockTargets()) ? 1 : 0;
    const f = this.sm;
    if (f.mode === 'sleepy' || this._duckHit()) return 0;
    if (this._wornHead(x, y)) return this._headSide(x);
    const head = this._hit([this.headMesh, ...this.cheeks]);
    if (!head) return 0;
    const free = f.mode !== 'break_reminder' && !this.isDragging && !f.passwordShield;
    if (free) {
      const ears = [this.snout.group];
      if (visibleInScene(this.ears.L.group)) ears.push(this.ears.L.group);
      if (visibleInScene(this.ears.R.group)) ears.push(this.ears.R.group);
      const part = this._hit(ears);
      if (part && part.distance <= head.distance + 0.02) return 0;
    }
    return this._headSide(x);
  }

  hitTestInteractivePart(x, y) {
    const sm = this.sm;
    if (sm.mode === 'sleepy' || sm.mode === 'break_reminder' || this.isDragging || sm.passwordShield || this._docked() || !this._ray(x, y)) return null;
    if (this._duckHit()) return null;
    const parts = [this.ears.L.group, this.ears.R.group, this.snout.group, this.bodyMesh];
    for (const side of ['L', 'R']) parts.push(this.vPaws[side].core, this.vPaws[side].foot);
    const hit = this._hit(parts);
    if (!hit) return null;
    const owner = this._ownerOf(hit.object);
    if (owner === 'earL' || owner === 'earR') return { act: 'capy_ear_wiggle', meta: null, part: 'ear' };
    if (owner === 'snout') return { act: 'snout_munch', meta: null, part: 'snout' };
    if (owner === 'L' || owner === 'R') return { act: 'capy_paw_wave', meta: { side: owner }, part: 'paw' };
    if (owner === 'body') return { act: 'zen_meditate', meta: null, part: 'belly' };
    return null;
  }

  _ownerOf(o) {
    for (let n = o; n; n = n.parent) {
      if (n === this.ears.L.group) return 'earL';
      if (n === this.ears.R.group) return 'earR';
      if (n === this.snout.group) return 'snout';
      if (n === this.bodyMesh) return 'body';
      for (const side of ['L', 'R']) if (n === this.vPaws[side].core || n === this.vPaws[side].foot) return side;
    }
    return null;
  }

  hitTestSleepBody(x, y) {
    if (!this.sm || this.sm.mode !== 'sleepy' || !this._ray(x, y)) return false;
    return !!this._hit(this._capyTargets([])) || this._wornSleepBody(x, y);
  }

  _breakPropHit(x, y) { return this.hitTestRubberDuck(x, y); }

  hitTestRubberDuck(x, y) {
    if (!canPokeDuck(this.A.duck) || !this.duck.anchor.visible || !this._ray(x, y)) return false;
    return !!this._hit([this.duck.hit]);
  }

  _hitRectObjects() {
    if (this._docked()) return [this.headMesh, ...['L', 'R'].map((s) => this.vPaws[s].dockPaw.group).filter((g) => g.visible)];
    const list = [this.headMesh, this.torso, this._keyboardRectObject(), this.mouseGroup];
    if (this.deskGamepad && this.deskGamepad.group.visible) list.push(this.deskGamepad.group);
    if (this.deskTablet && this.deskTablet.group.visible) list.push(this.deskTablet.group);
    if (this.duck.anchor.visible) list.push(this.duck.anchor);
    if (this.headAccessoryGroup.visible) list.push(this.headAccessoryGroup);
    return pushShownAccessories(this, list);
  }

  // --- Pokes and impacts ---

  pokeRubberDuck(x, y) {
    if (this.disposed) return false;
    const text = pokeDuck(this.A.duck, performance.now(), this.reduceMotion);
    if (!text) return false;
    this._spawnNote(text, x, y, 1.5);
    this._callHandler('onDuckQuack', 'poke');
    this.wakeRenderLoop();
    return true;
  }

}

export { CapybaraDeskRenderer, CAPYBARA_SKINS, CAPYBARA_TIMING, computeCapybaraHoodCoopTargets, buildCapybaraEdgeDockPaw3D };
