// The hamster species renderer: a chubby hamster with big cheek pouches close behind the keyboard that shuffles
// toward the keys and the mouse, stuffs seeds, and in the break scene runs in an exercise wheel or is fed from
// a seed bowl.
import { getSkinById } from './petSkins.js?v=1';
import { mixHexColors, normalizeHexColor } from './colorUtils.js?v=5';
import { applyPetDeskTheme, spawnPetImpactSparkles, applyDefaultHeadphoneMaterialTint } from './petInputAndChips.js?v=1';
import { HAMSTER_SKINS, HAMSTER_TIMING, resolveHamsterSkin } from './hamsterConfig.js?v=1';
import { createHamsterWheelState, createHamsterWheelPose, boostHamsterWheel, resetHamsterWheelState } from './hamsterWheelMath.js?v=1';
import { createHamsterMaterials, applyHamsterSkinColors, paintHamsterTextures, buildHamsterRig } from './species/hamster/hamsterModel.js?v=1';
import { createHamsterAnimationState, runHamsterFrame, hamsterBusy } from './species/hamster/hamsterFrame.js?v=1';
import * as Touch from './species/hamster/hamsterTouch.js?v=1';
import { UprightSpeciesRenderer } from './species/uprightSpeciesRenderer.js?v=1';
import { spawnSpeciesParticle } from './species/overlayParticles.js?v=1';

const HT = HAMSTER_TIMING;
const RAYS_SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30" viewBox="0 0 30 30"><g stroke="#f5b93a" stroke-width="2.6" stroke-linecap="round"><path d="M15 3v5M15 22v5M3 15h5M22 15h5M6.5 6.5l3.5 3.5M20 20l3.5 3.5M6.5 23.5l3.5-3.5M20 10l3.5-3.5"/></g><circle cx="15" cy="15" r="3.5" fill="#ffd86b"/></svg>';
const PARTICLES = Object.freeze({
  heart: { glyph: '♥', life: 1.05, color: '#f27888' },
  moon: { glyph: '🌙', life: 1.45, fontPx: 17 },
  anger: { glyph: '💢', life: 0.95, fontPx: 16 },
  sunrays: { svg: RAYS_SVG, life: 0.78, className: 'hamster-sunrays-float', rise: 18, sway: 10 },
  seed: { svg: RAYS_SVG, life: 0.78, className: 'hamster-sunrays-float', rise: 18, sway: 10 },
  spark: { glyph: '✦', life: 0.78, fontPx: 15, color: '#f5b93a' },
});
const SILENT_KINDS = Object.freeze(new Set(['zzz']));
const BREAK_TOGGLE_TITLE = '切换休息互动（跑轮 / 喂瓜子）';
const nowMs = () => performance.now();

const HAMSTER_SPEC = Object.freeze({
  species: 'hamster', cam: { x: 0, y: 5, z: 10.2 }, look: { x: 0, y: 1.32, z: 0.45 }, defaultSkin: 'golden_hamster', firstSkin: HAMSTER_SKINS[0],
  defaultMouse: 'mouse_seed', mouseHome: { x: -1.5125, z: 1.08 }, rest: { L: [-0.28, 0.84, 0.9], R: [0.28, 0.84, 0.9] },
  up: { L: [-0.4, 0.6, 0.86], R: [0.4, 0.6, 0.86] }, dragMotion: Object.freeze({ velMax: 4, offsetMax: 1, speedDivisor: 3.6 }),
  drag: { grabbingCursor: true, earImpulse: [3, 4.4] }, chips: { stackStepPx: 20, maxStackCount: 2 }, spaceOffsetScale: 0.3,
  pointer: { pressKeys: false, rubScale: 0.02, rubCap: 0.38 }, keyColors: { plain: '#fffdf8', mod: '#f5eadb', accent: '#f0a13a' },
  shatterOpts: { accentColor: '#f0a13a' }, bodyScale: 0.77,
  overlay: { pomoCrownOffsetY: 1.02, pomoAnchorOffsetY: 1.02, daydreamCrownOffsetY: 1.02, zzzOffsetX: 0.62, zzzOffsetY: 0.8 },
});

class HamsterDeskRenderer extends UprightSpeciesRenderer {
  constructor(host, sm, config = {}, handlers = {}) {
    super(host, sm, config, handlers, HAMSTER_SPEC);
  }

  _createMaterials() {
    this.A = createHamsterAnimationState();
    this.wheelState = createHamsterWheelState();
    this.wheelPose = createHamsterWheelPose();
    createHamsterMaterials(this);
  }

  _buildRig() { buildHamsterRig(this); }

  // The time of a poke on the frames' clock: the frame's when it runs ahead of the page's (a forced or
  // scripted frame), else now.
  _pokeNow() { return Math.max(nowMs(), this._lastAnimAt || 0); }

  // The break toggle is the hamster's own page element.
  _afterDeskGear() { this._buildBreakToggle(); }

  // The page hears every pointer move over the hamster's canvas.
  _onStagePointerMove(e) {
    if (typeof this.handlers.onStagePointerMove === 'function') this.handlers.onStagePointerMove(e);
  }

  _overlayFields() { return { daydreamEars: [this.ears[0].outer, this.ears[1].outer] }; }

  setSkin(id) {
    const skin = resolveHamsterSkin(getSkinById(id || 'golden_hamster'));
    this.activeSkin = skin;
    this.config.skin = skin.id;
    this._appliedSkinId = skin.id;
    this._skinRevision = (this._skinRevision || 0) + 1;
    applyHamsterSkinColors(this, skin);
    this._blushColor.set(skin.blush);
    this._blushPetColor.set(skin.blushPet);
    this._hitColor.set(skin.hitColor);
    this.repaintTextures();
    for (const side of ['L', 'R']) this.dockPaws[side].syncColors(skin.paw, { tip: skin.pawPad });
    applyPetDeskTheme(this);
    this.wakeRenderLoop();
  }

  repaintTextures() {
    const skin = this.activeSkin;
    paintHamsterTextures(this, skin, () => {
      if (this.activeSkin === skin) this.repaintTextures();
      this.wakeRenderLoop();
    });
  }

  // Built-in items: the shared headphone tint; "glasses" is the seed bag, tinted and scaled as a body wrap.
  applyBuiltInAccessory(id, color, scale) {
    const model = this.headphoneModels[id];
    if (!model) return;
    const c = color === 'default' ? null : normalizeHexColor(color);
    if (id === 'glasses') {
      const body = c || '#b67845';
      this.M.bagBody.color.set(body);
      this.M.bagStrap.color.set(mixHexColors(body, '#2a1a10', 0.45));
      this.bag.group.scale.set(scale, 1, scale);
    } else {
      applyDefaultHeadphoneMaterialTint(this.hpMaterials, c);
      model.scale.setScalar(scale);
    }
  }

  triggerPetImpact(x, y, side = 0, { gentle = false } = {}) {
    const A = this.A;
    A.pet.vel += gentle ? -2.8 : -5.6;
    this.petRubImpulse = Math.min(1, (this.petRubImpulse || 0) + (gentle ? 0.45 : 0.92));
    A.cheekL.vel += gentle ? 1.4 : 2.8;
    A.cheekR.vel += gentle ? 1.4 : 2.8;
    const struck = side < 0 ? A.earL : A.earR;
    const other = side < 0 ? A.earR : A.earL;
    struck.vel += 4.4;
    other.vel += 2.6;
    if (!gentle && !this.reduceMotion) spawnPetImpactSparkles(this, x, y);
    this.wakeRenderLoop();
  }

  hitTestCheeks(x, y) { return Touch.hitTestCheeks(this, x, y); }

  // A poke of a cheek: the side (-1 or 1) or the point (x, y) on it.
  pokeCheeks(x, y) {
    const side = (x === -1 || x === 1) && y === undefined ? x : Touch.hitTestCheeks(this, x, y);
    if (!side) return false;
    const A = this.A;
    const poked = side < 0 ? A.cheekL : A.cheekR;
    const other = side < 0 ? A.cheekR : A.cheekL;
    poked.vel -= 5.8;
    other.vel += 3.6;
    A.earL.vel += 4.2 * side;
    A.earR.vel -= 4.2 * side;
    A.cheekHappyUntil = this._pokeNow() + HT.CHEEK_POKE_HAPPY_MS;
    this.spawnParticle({ kind: 'sunrays', side });
    this.spawnParticle({ kind: 'spark', side: -side });
    if (this.handlers.onHamsterCheekPop) this.handlers.onHamsterCheekPop(side);
    this.wakeRenderLoop();
    return true;
  }

  hitTestHamsterWheel(x, y) { return Touch.hitTestHamsterWheel(this, x, y); }

  pokeHamsterWheel() {
    if (!this.wheel.group.visible || this.A.breakScene !== 'wheel') return false;
    const res = boostHamsterWheel(this.wheelState, { reduceMotion: this.reduceMotion });
    if (!res.accepted) return false;
    const flip = res.kind === 'flip';
    const A = this.A;
    A.earL.vel += flip ? 5.6 : 4.4;
    A.earR.vel -= flip ? 5.6 : 4.4;
    this.spawnParticle('spark');
    if (flip) this.spawnParticle('spark');
    if (this.handlers.onHamsterWheelSpin) this.handlers.onHamsterWheelSpin(res.kind);
    if (this.sm.refreshBreakActivity) this.sm.refreshBreakActivity(nowMs());
    this.wakeRenderLoop();
    return true;
  }

  hitTestSeedBowl(x, y) { return Touch.hitTestSeedBowl(this, x, y); }

  pokeSeedBowl() {
    if (!this.bowl.group.visible || this.A.breakScene !== 'seed_bowl') return false;
    if (this.A.seedFrom > 0) this.swallowSeed();
    this.bowl.popVel += 5.4;
    this.A.seedFrom = this._pokeNow();
    if (this.sm.refreshBreakActivity) this.sm.refreshBreakActivity(nowMs());
    this.wakeRenderLoop();
    return true;
  }

  // The flying seed reaches the mouth: counted (four make a celebration, then the count starts over).
  swallowSeed() {
    const A = this.A;
    if (!(A.seedFrom > 0)) return;
    A.seedFrom = -1e9;
    A.seedCount = A.seedCount >= HT.SEED_MAX_STUFF ? 1 : A.seedCount + 1;
    const now = this._pokeNow();
    A.chompUntil = now + 280;
    A.cheekL.vel += 4.2;
    A.cheekR.vel += 4.2;
    const celebrate = A.seedCount === HT.SEED_MAX_STUFF;
    if (celebrate) {
      A.celebrateUntil = now + HT.SEED_CELEBRATE_MS;
      this.spawnParticle('heart');
      this.spawnParticle('heart');
    }
    this.spawnParticle('spark');
    if (this.handlers.onHamsterNibble) this.handlers.onHamsterNibble(celebrate ? 'celebrate' : 'feed');
  }

  setBreakScene(scene) {
    if (scene !== 'wheel' && scene !== 'seed_bowl') return this.A.breakScene;
    const A = this.A;
    A.breakScene = scene;
    resetHamsterWheelState(this.wheelState);
    if (scene === 'wheel') A.seedFrom = -1e9;
    else this.bowl.popVel += 3.8;
    A.earL.vel += 3.6;
    A.earR.vel -= 3.6;
    if (this.sm.refreshBreakActivity) this.sm.refreshBreakActivity(nowMs());
    this._syncBreakToggle();
    this.wakeRenderLoop();
    return scene;
  }

  toggleBreakScene() { return this.setBreakScene(this.A.breakScene === 'wheel' ? 'seed_bowl' : 'wheel'); }

  hitTestKeyboard(x, y) { return Touch.hitTestKeyboard(this, x, y); }

  _buildBreakToggle() {
    const doc = this.host && this.host.ownerDocument;
    if (!doc) return;
    const btn = doc.createElement('button');
    btn.type = 'button';
    btn.className = 'hamster-break-toggle';
    btn.title = BREAK_TOGGLE_TITLE;
    btn.hidden = true;
    Object.assign(btn.style, {
      position: 'absolute', left: '50%', bottom: '6%', transform: 'translateX(-50%)', zIndex: '7', padding: '3px 10px', border: '0',
      borderRadius: '999px', background: 'rgba(74, 50, 37, 0.82)', color: '#fff6e6', font: "700 12px/1.4 'Noto Sans', sans-serif",
      cursor: 'pointer', pointerEvents: 'auto',
    });
    const onClick = (e) => {
      e.stopPropagation();
      this.toggleBreakScene();
    };
    // The stage's gestures would capture the press and swallow the click.
    const onPress = (e) => e.stopPropagation();
    btn.addEventListener('click', onClick);
    btn.addEventListener('pointerdown', onPress);
    this.host.appendChild(btn);
    this.breakToggle = btn;
    this._unbindBreakToggle = () => {
      btn.removeEventListener('click', onClick);
      btn.removeEventListener('pointerdown', onPress);
    };
  }

  // The button names the other scene, never the one shown.
  _syncBreakToggle() {
    const btn = this.breakToggle;
    if (!btn) return;
    const show = this.sm.mode === 'break_reminder' && !(this.dockBlend > 0.15);
    const label = this.A.breakScene === 'wheel' ? '🌻 喂瓜子' : '🎡 跑轮';
    if (btn.hidden === show) btn.hidden = !show;
    if (btn.textContent !== label) btn.textContent = label;
  }

  spawnParticle(request) {
    const rec = typeof request === 'string' ? { kind: request } : request || {};
    // No particles at all under reduced motion, hearts and moons included.
    if (SILENT_KINDS.has(rec.kind) || this.reduceMotion) return;
    if (this.spawnSharedParticle && this.spawnSharedParticle(rec)) return;
    const known = Object.hasOwn(PARTICLES, rec.kind) || rec.kind === 'music_note' || rec.kind === 'confetti' || rec.kind === 'offwork_banner';
    spawnSpeciesParticle(this, known ? rec : { ...rec, kind: 'spark' }, PARTICLES, { max: 16 });
  }

  hitTestHead(x, y) { return Touch.hitTestHead(this, x, y); }

  hitTestInteractivePart(x, y) { return Touch.hitTestInteractivePart(this, x, y); }

  hitTestSleepBody(x, y) { return Touch.hitTestSleepBody(this, x, y); }

  hitTestAnySolid(x, y) { return Touch.hitTestAnySolid(this, x, y); }

  getNormalizedHitRects() { return Touch.getHamsterHitRects(this); }

  // --- Frame ---

  _hoverCursor(x, y) { return Touch.hoverCursor(this, x, y); }
  _busy(f) { return hamsterBusy(this, f); }
  _runFrame(F) { runHamsterFrame(this, F); }

  _afterFrame(F, o) {
    this._syncBreakToggle();
    o.pomoAnchorOffsetY = 1.02;
    o.computePomoAnchor = this.A.wheelBlend > 0.5 ? this._wheelPomoAnchor : null;
  }

  // In the wheel scene the pomodoro clock stands over the wheel, not over the tumbling head.
  _wheelPomoAnchor(r, out) {
    r.wheel.group.getWorldPosition(out);
    out.y = 3.04;
    out.z = 0.12;
    return out;
  }

  _boxHidden() { return this._boxList || (this._boxList = [this.pet]); }
  _outlineExtraExcluded() { return [this.wheel.group, this.bowl.group, this.bowl.flying, this.face.halo]; }
  _accessoryMountFields() { return { earGroups: this.ears.map((e) => e.group) }; }

  _disposeOwn() { if (this._unbindBreakToggle) this._unbindBreakToggle(); }
}

export { HamsterDeskRenderer };
