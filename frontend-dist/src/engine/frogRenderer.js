// The frog species renderer: a round green frog behind the desk keyboard that types with its forelimbs and,
// for far keys, with its sticky tongue, croaks with its throat sac and hunts a firefly in the break scene.
import { getSkinById } from './petSkins.js?v=1';
import { hexLuminance, mixHexColors, normalizeHexColor } from './colorUtils.js?v=5';
import { applyPetDeskTheme, spawnPetImpactSparkles } from './petInputAndChips.js?v=1';
import { FROG_SKINS, resolveFrogSkin } from './frogConfig.js?v=1';
import { createFrogMaterials, applyFrogSkinColors, paintFrogBodyTexture, buildFrogRig } from './species/frog/frogModel.js?v=1';
import { createFrogAnimationState, runFrogFrame, frogBusy } from './species/frog/frogFrame.js?v=1';
import * as Touch from './species/frog/frogTouch.js?v=1';
import { UprightSpeciesRenderer } from './species/uprightSpeciesRenderer.js?v=1';
import { spawnSpeciesParticle, spawnRingBurst, stepRingBursts } from './species/overlayParticles.js?v=1';

const ANGER_SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="22" height="22" viewBox="0 0 22 22"><g fill="none" stroke-linecap="round"><g stroke="#1e1d1b" stroke-width="4.2"><path d="M3 8q5 0 5-5"/><path d="M14 3q0 5 5 5"/><path d="M19 14q-5 0-5 5"/><path d="M8 19q0-5-5-5"/></g><g stroke="#e85a4f" stroke-width="2.4"><path d="M3 8q5 0 5-5"/><path d="M14 3q0 5 5 5"/><path d="M19 14q-5 0-5 5"/><path d="M8 19q0-5-5-5"/></g></g></svg>';
const PARTICLES = Object.freeze({
  heart: { glyph: '♥', life: 1.05, color: '#f06a8c' },
  moon: { glyph: '🌙', life: 1.45, fontPx: 17 },
  anger: { svg: ANGER_SVG, life: 0.95, motion: false },
  croak_note: { glyph: '♪', life: 1.35, className: 'frog-croak-note', color: '#5f9e4a', fontPx: 18, rise: 42, sway: 8, anchorY: 0.55, motion: false },
  bubble: { glyph: '🫧', life: 1.45, fontPx: 18, motion: false },
  sparkle: { glyph: '✦', life: 0.95, fontPx: 18, color: '#f59e0b', motion: false },
});

const FROG_SPEC = Object.freeze({
  species: 'frog', cam: { x: 0, y: 5, z: 10.2 }, look: { x: 0, y: 1.32, z: 0.45 }, defaultSkin: 'moss_mochi', firstSkin: FROG_SKINS[0],
  defaultMouse: 'mouse_ladybug', mouseHome: { x: -1.5125, z: 1.08 }, rest: { L: [-0.46, 0.9, 0.75], R: [0.46, 0.9, 0.75] },
  up: { L: [-0.54, 0.68, 0.9], R: [0.54, 0.68, 0.9] }, dragMotion: Object.freeze({ velMax: 6, offsetMax: 1, speedDivisor: 4.2 }),
  drag: { grabbingCursor: false, earImpulse: [0, 0] }, chips: { stackStepPx: 18, maxStackCount: 2, maxChips: 18 }, spaceOffsetScale: 0.4,
  pointer: { rubbing: false }, keyColors: { plain: '#fffdf8', mod: '#e8efe0', accent: '#7bc950' }, bodyScale: 1,
  overlay: {
    pomoCrownOffsetY: 0.86, pomoAnchorOffsetY: 1.15, daydreamCrownOffsetY: 0.86, zzzOffsetX: 0.58, zzzOffsetY: 0.46,
  },
});

// The built-in headphones: the chosen colour, an accent 45 % toward white, and a cushion by its luminance.
function tintFrogHeadphones(materials, color) {
  const main = normalizeHexColor(color) || '#6fa382';
  materials.main.color.set(main);
  materials.accent.color.set(mixHexColors(main, '#ffffff', 0.45));
  materials.cushion.color.set(hexLuminance(main) < 0.24 ? '#444b42' : '#282d26');
}

// The crossbody bag in its own colours, or a chosen colour with its flap at 80 % brightness.
function tintFrogBag(M, color) {
  const c = normalizeHexColor(color);
  if (!c) {
    M.bagBody.color.set('#d98d45');
    M.bagFlap.color.set('#bf732f');
    M.bagStrap.color.set('#84532e');
    return;
  }
  M.bagBody.color.set(c);
  M.bagFlap.color.set(mixHexColors(c, '#000000', 0.2));
  M.bagStrap.color.set(hexLuminance(c) < 0.24 ? '#6e4e32' : '#7b4d2b');
}

class FrogDeskRenderer extends UprightSpeciesRenderer {
  constructor(host, sm, config = {}, handlers = {}) {
    super(host, sm, config, handlers, FROG_SPEC);
  }

  _createMaterials() {
    this.A = createFrogAnimationState();
    createFrogMaterials(this);
  }

  _buildRig() { buildFrogRig(this); }

  _overlayFields() { return { daydreamEars: [this.eyeBumps[0], this.eyeBumps[1]] }; }

  setSkin(id) {
    const skin = resolveFrogSkin(getSkinById(id));
    this.activeSkin = skin;
    this.config.skin = skin.id;
    this._appliedSkinId = skin.id;
    this._skinRevision = (this._skinRevision || 0) + 1;
    applyFrogSkinColors(this, skin);
    this._blushColor.set(skin.blush);
    this._blushPetColor.set(skin.blushPet);
    this._hitColor.set(skin.hitColor);
    this.repaintBody();
    for (const side of ['L', 'R']) this.dockPaws[side].syncColors(skin.body, { web: skin.belly, pad: skin.bodyShade, highlight: skin.eyeSpark });
    applyPetDeskTheme(this);
    this.wakeRenderLoop();
  }

  repaintBody() {
    const skin = this.activeSkin;
    paintFrogBodyTexture(this, skin, () => {
      if (this.activeSkin === skin) this.repaintBody();
      this.wakeRenderLoop();
    });
  }

  // Built-in items: headphones tinted by the frog's rule; "glasses" is the crossbody bag.
  applyBuiltInAccessory(id, color, scale) {
    const model = this.headphoneModels[id];
    if (!model) return;
    const c = color === 'default' ? null : color;
    if (id === 'glasses') {
      tintFrogBag(this.M, c);
      this.bag.pouch.scale.setScalar(scale);
      this.bag.pouchRest[0] = 1.04 + 0.07 * (scale - 1);
      this.bag.pouch.position.x = this.bag.pouchRest[0];
    } else {
      tintFrogHeadphones(this.hpMaterials, c);
      model.scale.setScalar(scale);
    }
  }

  triggerPetImpact(x, y, side = 0, { gentle = false } = {}) {
    if (!gentle && !this.reduceMotion) spawnPetImpactSparkles(this, x, y);
    this.A.pinch = Math.max(this.A.pinch, gentle ? 0.2 : 0.4);
    this.wakeRenderLoop();
  }

  spawnParticle(request) {
    if (this.spawnSharedParticle && this.spawnSharedParticle(request)) return;
    spawnSpeciesParticle(this, request, PARTICLES, { max: 16 });
  }

  // A slap burst at a struck key (54 px, 260 ms) or a catch burst at the firefly (60 px, 300 ms).
  spawnBurst(kind, object, point = null) {
    if ((!object && !point) || !this.camera) return;
    const v = this._burstV || (this._burstV = new this.THREE.Vector3());
    if (object) object.getWorldPosition(v);
    else v.set(point.x, this.KEY_TOP, point.z);
    v.project(this.camera);
    const w = this._frame.w || 420;
    const h = this._frame.h || 330;
    const catchBurst = kind === 'catch';
    spawnRingBurst(this, ((v.x + 1) / 2) * w, ((1 - v.y) / 2) * h, {
      px: catchBurst ? 60 : 54, ms: catchBurst ? 300 : 260, color: catchBurst ? '#ffe37a' : '#ffffff', className: 'frog-slap-burst', max: 8,
    });
  }

  // --- Hit tests ---

  hitTestHead(x, y) { return Touch.hitTestHead(this, x, y); }
  hitTestInteractivePart(x, y) { return Touch.hitTestInteractivePart(this, x, y); }
  hitTestSleepBody(x, y) { return Touch.hitTestSleepBody(this, x, y); }
  hitTestFirefly(x, y) { return Touch.hitTestFirefly(this, x, y); }
  hitTestWaterBowl() { return false; }
  hitTestAnySolid(x, y) { return Touch.hitTestAnySolid(this, x, y); }
  getNormalizedHitRects() { return Touch.getFrogHitRects(this); }
  _hoverCursor(x, y) { return Touch.hoverCursor(this, x, y); }

  // --- Frame ---

  _busy(f) { return frogBusy(this, f); }
  _runFrame(F) { runFrogFrame(this, F); }
  _afterFrame(F) { stepRingBursts(this, F.dt * 1000); }
  _boxHidden() { return this._boxList || (this._boxList = [this.pet, this.tongue.group]); }
  _outlineExtraExcluded() { return [this.firefly.group, this.bubble, this.face.halo, ...this.firefly.trail]; }
}

export { FrogDeskRenderer };
