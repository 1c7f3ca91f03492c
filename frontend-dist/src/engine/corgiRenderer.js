// The corgi species renderer: a golden corgi with a cream bib that pants while the user types fast, flips the
// keyboard when angry, sploots to sleep and, in the break scene, turns its heart-shaped rear to be patted.
import { UprightDeskSpeciesRenderer } from './species/uprightDeskSpecies.js?v=1';
import { registerEdgeGripPawBuilder } from './edgeDockPaw3D.js?v=1';
import { buildCorgiEdgeDockPaw3D } from './edgeDockPaws/corgiPaw3D.js?v=1';
import { getSkinById } from './petSkins.js?v=1';
import { CORGI_SKINS, CORGI_TIMING } from './corgiConfig.js?v=1';
import { resolveSpeciesSkin } from './species/speciesSkins.js?v=1';
import { visibleInScene, applyPetAccessorySlots } from './petInputAndChips.js?v=1';
import { mixHexColors, pickHex } from './colorUtils.js?v=5';
import { random } from './random.js?v=1';
import { createCorgiMaterials, buildCorgiModel, buildCorgiOuterEarGeometry } from './species/corgi/corgiModel.js?v=1';
import { computeCorgiHoodCoopTargets, createCorgiAnimState, poseCorgiFrame, isCorgiMoving } from './species/corgi/corgiPose.js?v=1';
import { patCorgiRear } from './species/corgi/corgiMotion.js?v=1';
import { tintHeadphones } from './species/deskHeadItems.js?v=1';
import { pushShownAccessories } from './species/accessoryMount.js?v=1';

registerEdgeGripPawBuilder('corgi', buildCorgiEdgeDockPaw3D);

const SPEC = Object.freeze({
  species: 'corgi', className: 'CorgiDeskRenderer', cam: { x: 0, y: 5, z: 10.2 }, look: { x: 0, y: 1.32, z: 0.45 },
  drag: Object.freeze({ velMax: 4, offsetMax: 0.45, speedDivisor: 3.4 }), keyRestY: 0.145, withShatter: true, defaultMouse: 'mouse_bone',
  chip: Object.freeze({ stackStepPx: 20, maxStackCount: 2 }), hitColor: '#ffc65c', outlineDefault: '#f5ede0', textureSlots: ['body', 'head', 'sploot'],
  recycleHeadY: 2.18, impact: Object.freeze({ pet: -0.09, vel: -7.4, rub: 0.72, side: 0.45 }), shockJitter: 0.068, shockLower: 0.056,
});
const ANGER_SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="22" height="22" viewBox="0 0 22 22"><g fill="none" stroke-linecap="round">'
  + '<g stroke="#4a2e1d" stroke-width="4"><path d="M4 9c4 0 5-2 5-5M13 4c0 3 1 5 5 5M18 13c-4 0-5 2-5 5M9 18c0-3-1-5-5-5"/></g>'
  + '<g stroke="#e5533f" stroke-width="2.2"><path d="M4 9c4 0 5-2 5-5M13 4c0 3 1 5 5 5M18 13c-4 0-5 2-5 5M9 18c0-3-1-5-5-5"/></g></g></svg>';
const SPARK_GLYPHS = Object.freeze(['⚡', '💨', '✦']);
const BUTT_GLYPHS = (jx) => [['♡', -18, -16, 0], ['✨', 20, -22, 55], ['♡', jx, -30, 105]];
const _at = { x: 0, y: 0 };
const between = (a, b) => a + (b - a) * random();

class CorgiDeskRenderer extends UprightDeskSpeciesRenderer {
  constructor(host, sm, config = {}, handlers = {}) {
    super(host, sm, config, handlers, SPEC);
  }

  _resolveSkinRecord(id) {
    return resolveSpeciesSkin(id, { species: 'corgi', list: CORGI_SKINS, lookup: getSkinById, accept: (s) => typeof s.cream === 'string' });
  }

  _buildMaterials() {
    createCorgiMaterials(this);
  }

  _buildModel() {
    const T = this.THREE;
    this.A = createCorgiAnimState();
    this.earSpring = { L: 0, R: 0 };
    this.SHOULDER = { L: new T.Vector3(-0.62, 1.04, 0.28), R: new T.Vector3(0.62, 1.04, 0.28) };
    this.REST = { L: new T.Vector3(-0.38, 0.8, 0.68), R: new T.Vector3(0.38, 0.8, 0.68) };
    this.UP = { L: new T.Vector3(-0.5, 0.7, 0.88), R: new T.Vector3(0.5, 0.7, 0.88) };
    buildCorgiModel(this);
  }

  _dragImpulses(active) {
    return this.reduceMotion ? {} : { earImpulse: active ? 3.2 : 4.8 };
  }

  _applySkin(skin) {
    const M = this.M;
    const set = (mat, c, f) => mat.color.set(pickHex(c, f));
    set(M.fur, skin.fur, '#f0b35e');
    set(M.furShade, skin.furShade, '#da963d');
    set(M.line, skin.line, '#4a2e1d');
    set(M.cream, skin.cream, '#fffdf8');
    set(M.creamShade, skin.creamShade, '#ede1d0');
    set(M.seam, skin.creamShade, '#ede1d0');
    set(M.paw, skin.paw, pickHex(skin.cream, '#fffdf8'));
    set(M.nose, skin.nose, '#3a2216');
    set(M.mouthLine, skin.nose, '#3a2216');
    set(M.happy, skin.nose, '#3a2216');
    set(M.brow, skin.nose, '#3a2216');
    set(M.tongue, skin.tongue, '#f4858e');
    set(M.tongueCrease, skin.tongueCrease, '#dc606d');
    set(M.earOuter, skin.earOuter, skin.fur);
    set(M.earInner, skin.earInner, '#fff6e8');
    set(M.earRim, skin.earRim, '#4a2e1d');
    set(M.toeBean, skin.toeBean, '#4a2e1d');
    set(M.eye, skin.eye, '#331e14');
    set(M.spark, skin.eyeSpark, '#ffffff');
    set(M.lid, skin.fur, '#f0b35e');
    set(M.lidLine, skin.line, '#4a2e1d');
    set(M.blush, skin.blush, '#f7969e');
    set(M.lens, skin.goggleLens, '#3b2e28');
    set(M.scarfShade, skin.scarfShade, '#b3352a');
    for (const side of ['L', 'R']) {
      this.vPaws[side].dockPaw.syncColors(pickHex(skin.paw, pickHex(skin.cream, '#fffdf8')), { cuff: pickHex(skin.fur, '#f0b35e') });
    }
    this._reapplyBuiltIns();
  }

  // Painted body (fur, sheen, chest glow, cream bib), head (fur, sheen, muzzle and blaze) and lying body.
  _paintTextures(skin) {
    const custom = !!skin.isCustom;
    const fur = pickHex(skin.fur, '#f0b35e');
    const cream = pickHex(skin.cream, '#fffdf8');
    const body = this._canvasSlot('body', 256);
    const g = body.g;
    const S = body.width;
    g.fillStyle = fur;
    g.fillRect(0, 0, S, S);
    this._sheen(g, S, custom ? ['rgba(255, 255, 255, 0.12)', 'rgba(255, 255, 255, 0)', 'rgba(0, 0, 0, 0.16)'] : ['rgba(255, 240, 210, 0.16)', 'rgba(240, 179, 94, 0.0)', 'rgba(198, 126, 46, 0.22)'], 0.58);
    if (!custom) {
      const glow = g.createRadialGradient(0.25 * S, 0.42 * S, 0, 0.25 * S, 0.42 * S, 0.22 * S);
      glow.addColorStop(0, 'rgba(255, 246, 228, 0.55)');
      glow.addColorStop(1, 'rgba(255, 246, 228, 0)');
      g.fillStyle = glow;
      g.fillRect(0, 0, S, S);
    }
    g.fillStyle = cream;
    g.beginPath();
    g.ellipse(0.25 * S, 0.54 * S, 0.085 * S, 0.36 * S, 0, 0, Math.PI * 2);
    g.fill();
    const shade = g.createLinearGradient(0, 0.18 * S, 0, 0.9 * S);
    shade.addColorStop(0, 'rgba(160, 120, 80, 0.18)');
    shade.addColorStop(0.16, 'rgba(160, 120, 80, 0)');
    shade.addColorStop(0.84, 'rgba(160, 120, 80, 0)');
    shade.addColorStop(1, 'rgba(160, 120, 80, 0.16)');
    g.fillStyle = shade;
    g.beginPath();
    g.ellipse(0.25 * S, 0.54 * S, 0.085 * S, 0.36 * S, 0, 0, Math.PI * 2);
    g.fill();
    const head = this._canvasSlot('head', 256);
    const h = head.g;
    h.fillStyle = fur;
    h.fillRect(0, 0, S, S);
    this._sheen(h, S, custom ? ['rgba(255, 255, 255, 0.10)', 'rgba(255, 255, 255, 0)', 'rgba(0, 0, 0, 0.10)'] : ['rgba(255, 236, 198, 0.14)', 'rgba(255, 236, 198, 0)', 'rgba(205, 134, 52, 0.12)'], 0.5);
    h.fillStyle = cream;
    h.beginPath();
    h.ellipse(0.25 * S, 0.66 * S, 0.08 * S, 0.16 * S, 0, 0, Math.PI * 2);
    h.fill();
    h.beginPath();
    h.ellipse(0.25 * S, 0.36 * S, 0.022 * S, 0.2 * S, 0, 0, Math.PI * 2);
    h.fill();
    const lying = this._canvasSlot('sploot', 256);
    const l = lying.g;
    const grad = l.createLinearGradient(0, 0, 0, S);
    grad.addColorStop(0, pickHex(skin.furLight, fur));
    grad.addColorStop(0.18, pickHex(skin.furLight, fur));
    grad.addColorStop(0.64, fur);
    grad.addColorStop(0.71, cream);
    grad.addColorStop(1, cream);
    l.fillStyle = grad;
    l.fillRect(0, 0, S, S);
  }

  // A vertical sheen of three stops, the clear one at `mid`.
  _sheen(g, S, stops, mid) {
    const grad = g.createLinearGradient(0, 0, 0, S);
    grad.addColorStop(0, stops[0]);
    grad.addColorStop(mid, stops[1]);
    grad.addColorStop(1, stops[2]);
    g.fillStyle = grad;
    g.fillRect(0, 0, S, S);
  }

  // --- Accessories ---

  // The scarf stored as a head item by an older settings layout is a body item.
  setAccessorySlots(slots = {}) {
    const s = { ...slots };
    for (const slot of ['head', 'face']) {
      if (s[`${slot}Id`] === 'corgi_scarf') {
        if (!s.bodyId) {
          s.bodyId = 'corgi_scarf';
          s.bodyColor = s[`${slot}Color`];
          s.bodyScale = s[`${slot}Scale`];
        }
        s[`${slot}Id`] = null;
      }
    }
    const out = applyPetAccessorySlots(this, s);
    this._reapplyBuiltIns();
    return out;
  }

  _reapplyBuiltIns() {
    if (!this.config) return;
    const head = this._activeHeadAccessory;
    if (head === 'classic' || head === 'retro' || head === 'glasses') this.applyBuiltInAccessory(head, this.config.headAccessoryColor, this.config.headAccessoryScale);
    if (this._activeBodyAccessory === 'corgi_scarf') this.applyBuiltInAccessory('corgi_scarf', this.config.bodyAccessoryColor, this.config.bodyAccessoryScale);
  }

  applyBuiltInAccessory(id, color, scale = 1) {
    const M = this.M;
    const skin = this.activeSkin || CORGI_SKINS[0];
    const s = typeof scale === 'number' && scale - scale === 0 ? Math.min(1.3, Math.max(0.7, scale)) : 1;
    const chosen = pickHex(color, null);
    if (id === 'corgi_scarf') {
      M.scarf.color.set(chosen || pickHex(skin.scarf, '#d9483b'));
      M.scarfShade.color.set(chosen ? mixHexColors(chosen, '#000000', 0.18) : pickHex(skin.scarfShade, '#b3352a'));
      this.scarf.scale.setScalar(s);
      return;
    }
    const model = this.headphoneModels && this.headphoneModels[id];
    if (!model) return;
    if (id === 'glasses') {
      M.leather.color.set(chosen ? mixHexColors(chosen, '#3b2416', 0.45) : pickHex(skin.goggleLeather, '#6b4226'));
      M.brass.color.set(pickHex(skin.goggleBrass, '#d4a259'));
      model.userData.pair.scale.setScalar(s);
      return;
    }
    tintHeadphones({ main: M.hpMain, accent: M.hpAccent, cushion: M.hpCushion }, color, skin.headphones, 0.45);
    this._itemScale = s;
    model.scale.setScalar(s);
  }

  // --- Frame ---

  _pose(F) {
    poseCorgiFrame(this, F);
  }

  _isMoving(f) {
    return isCorgiMoving(this, f);
  }

  _outlineExclude() {
    return [this.board, this.mouseGroup, this.headAccessoryGroup, this.starHalo.group, this.deskGamepad && this.deskGamepad.group,
      this.deskTablet && this.deskTablet.group, this.neckAccessoryGroup, this.wingsAccessoryGroup];
  }

  _disposeSpecies() {
    this.dizzyFx.geometries.forEach((g) => g.dispose());
    (this._earGeometries || []).forEach((g) => g.dispose());
  }

  // --- Particles ---

  spawnParticle(kindOrRecord) {
    const rec = typeof kindOrRecord === 'string' ? { kind: kindOrRecord } : kindOrRecord || {};
    if (this._spawnShared(rec)) return;
    const kind = rec.kind;
    const away = this.DESK_DIR >= 0 ? 1 : -1;
    if (kind === 'heart') this._spawnFloat({ kind, text: '♥', life: 1.05, ox: (random() * 2 - 1) * 22, anchorY: 0.96 });
    else if (kind === 'moon') this._spawnFloat({ kind, className: 'pet-sparkle-float', text: '🌙', fontPx: 17, life: 1.45, anchorY: 0.96 });
    else if (kind === 'sparkle') this._spawnFloat({ kind, text: '✦', fontPx: 18, color: '#f59e0b', life: 0.95, drift: (random() * 2 - 1) * 9, anchorY: 0.96 });
    else if (kind === 'anger' || kind === 'angry') {
      this._spawnFloat({ kind: 'anger', className: 'cat-anger-float', html: ANGER_SVG, life: 0.96, ox: away * between(32, 42), drift: away * 6, rise: 24, anchorY: 0.78 });
    } else if (kind === 'spark') {
      for (const s of [-1, 1]) {
        const glyph = SPARK_GLYPHS[Math.floor(random() * SPARK_GLYPHS.length) % SPARK_GLYPHS.length];
        this._spawnFloat({
          kind, text: glyph, fontPx: s < 0 ? 18 : 16, color: s < 0 ? '#f59e0b' : '#4a2e1d', life: 0.85, ox: s * between(42, 62),
          drift: s * between(24, 38), rise: 38, anchorY: 0.55,
        });
      }
    }
  }

  // --- Hit tests ---

  _corgiTargets(list) {
    list.push(this.bodyMesh, this.headMesh, ...this.cheeks, this.snout.group, this.ears.L.group, this.ears.R.group, this.stubTail, this.sploot.group, this.sleepLoaf.group);
    for (const f of this.hindFeet) list.push(f.group);
    for (const side of ['L', 'R']) list.push(this.vPaws[side].core, this.vPaws[side].foot);
    return list;
  }

  _solidTargets() {
    const list = this._corgiTargets([]);
    return this._deskSolids(list);
  }

  _rearShown() {
    return this.sm.mode === 'break_reminder' && visibleInScene(this.sploot.group);
  }

  _noseTipHit(hit) {
    if (!hit || !this._inside(hit.object, this.snout.group)) return false;
    const v = this._v2.copy(hit.point);
    this.snout.group.worldToLocal(v);
    return v.z > 0.11 && v.y > -0.01;
  }

  hitTestHead(x, y) {
    if (!this._ray(x, y)) return 0;
    if (this._docked()) return this._hit(this._dockTargets()) ? 1 : 0;
    const sm = this.sm;
    if (sm.mode === 'sleepy') return 0;
    if (this._rearShown() && this._hit([this.sploot.hit, ...this.sploot.lobes, this.sploot.tail, ...this.sploot.legs])) return 0;
    if (this._wornHead(x, y)) return this._headSide(x);
    const hit = this._hit([this.headMesh, ...this.cheeks, this.snout.group]);
    if (!hit) return 0;
    if (sm.mode !== 'break_reminder' && !sm.passwordShield && this._noseTipHit(hit)) return 0;
    return this._headSide(x);
  }

  hitTestInteractivePart(x, y) {
    const sm = this.sm;
    if (sm.mode === 'sleepy' || sm.mode === 'break_reminder' || sm.passwordShield || this._docked() || !this._ray(x, y)) return null;
    const parts = [this.headMesh, ...this.cheeks, this.snout.group, this.ears.L.group, this.ears.R.group, this.bodyMesh, this.stubTail];
    for (const side of ['L', 'R']) parts.push(this.vPaws[side].core, this.vPaws[side].foot);
    const hit = this._hit(parts);
    if (!hit) return null;
    const o = hit.object;
    if (this._noseTipHit(hit)) return { act: 'corgi_nose_boop', meta: null, part: 'nose' };
    if (this._inside(o, this.ears.L.group)) return { act: 'ear_flop', meta: { side: 'L' }, part: 'ear' };
    if (this._inside(o, this.ears.R.group)) return { act: 'ear_flop', meta: { side: 'R' }, part: 'ear' };
    for (const side of ['L', 'R']) {
      const vp = this.vPaws[side];
      if (o === vp.core || this._inside(o, vp.foot)) return { act: 'paw_shake', meta: { side }, part: 'paw' };
    }
    if (o === this.bodyMesh || this._inside(o, this.stubTail)) return { act: 'happy_wiggle', meta: null, part: 'belly' };
    return null;
  }

  hitTestSleepBody(x, y) {
    if (!this.sm || this.sm.mode !== 'sleepy' || !this._ray(x, y)) return false;
    return !!this._hit(this._corgiTargets([])) || this._wornSleepBody(x, y);
  }

  _breakPropHit(x, y) { return this.hitTestCorgiButt(x, y); }

  _impactExtra() {
    this.A.earL.vel += 7.5;
    this.A.earR.vel -= 7.5;
  }

  hitTestCorgiButt(x, y) {
    if (!this._rearShown() || !this._ray(x, y)) return false;
    return !!this._hit([this.sploot.hit, ...this.sploot.lobes, this.sploot.tail, ...this.sploot.legs]);
  }

  _hitRectObjects() {
    if (this._docked()) return [this.headMesh, ...['L', 'R'].map((s) => this.vPaws[s].dockPaw.group).filter((g) => g.visible)];
    const list = [this.headMesh, this._keyboardRectObject(), this.mouseGroup];
    if (this.deskGamepad && this.deskGamepad.group.visible) list.push(this.deskGamepad.group);
    if (this.deskTablet && this.deskTablet.group.visible) list.push(this.deskTablet.group);
    if (this.sploot.group.visible) list.push(this.sploot.group);
    else if (this.sleepLoaf.group.visible) list.push(this.sleepLoaf.group);
    else list.push(this.torso);
    if (this.headAccessoryGroup.visible) list.push(this.headAccessoryGroup);
    return pushShownAccessories(this, list);
  }

  // --- Pokes and impacts ---

  pokeCorgiButt(x, y) {
    if (this.disposed || !this._rearShown()) return false;
    const v = this._v1;
    this.sploot.rear.getWorldPosition(v).project(this.camera);
    const rect = this.renderer.domElement.getBoundingClientRect();
    const cx = rect.left + ((v.x + 1) / 2) * rect.width;
    const side = typeof x === 'number' && x > cx ? 1 : -1;
    const now = performance.now();
    patCorgiRear(this.A.rear, now, side);
    this.A.earL.vel -= 15.2;
    this.A.earR.vel += 15.2;
    if (this.A.pet.vel > -4.4) this.A.pet.vel = -4.4;
    const at = this._stagePoint(x, y, _at) || this._headStagePoint(0.2, _at);
    const made = this._sparkleGlyphs(at.x, at.y, BUTT_GLYPHS((random() < 0.5 ? -1 : 1) * 12));
    for (const el of made) if (el.textContent === '♡') el.classList.add('is-heart');
    this._callHandler('onCorgiButtBounce', 'poke');
    this.wakeRenderLoop();
    return true;
  }

}

export { CorgiDeskRenderer, CORGI_SKINS, CORGI_TIMING, computeCorgiHoodCoopTargets, buildCorgiEdgeDockPaw3D, buildCorgiOuterEarGeometry };
