// The pet's desk-theme routine on a real desk rig: what each piece of desk gear is handed, and a piece that
// fails leaving the others dressed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { buildDeskKeyboard3D } from '../../../../frontend-dist/src/engine/deskKeyboard3D.js';
import { KeyboardShatterController } from '../../../../frontend-dist/src/engine/keyboardShatter3D.js';
import { applyPetDeskTheme, updatePetKeyboardThemeFrame } from '../../../../frontend-dist/src/engine/petInputAndChips.js';

const SKIN = { id: 'test', hitColor: '#ff00aa', halo: '#eeddcc', deskTheme: { base: '#202020', keyPlain: '#fafafa', keyMod: '#eeeeee', keyAccent: '#f39c2b' } };

// A renderer with the real keyboard rig and shatter, and desk gear that records what it is given.
function fakePet(config = {}, { failGamepad = false } = {}) {
  const board = new THREE.Group();
  const rig = buildDeskKeyboard3D({ THREE, board });
  const calls = { gamepad: [], tablet: [], mouse: [] };
  return {
    THREE, config: { ...config }, activeSkin: SKIN, _hitColor: new THREE.Color('#123456'), chipLayer: { dataset: {} },
    board, kbRig: rig, boardBase: rig.boardBase, boardBase98: rig.boardBase98, uniqueKeys: rig.uniqueKeys, keyCapColors: rig.keyCapColors,
    keyMap: rig.keyMap,
    shatterCtrl: new KeyboardShatterController({ THREE, board, boardBase: rig.boardBase, boardBase98: rig.boardBase98, uniqueKeys: rig.uniqueKeys, KB: { unit: 0.18, z0: 0.92 }, baseMat: rig.baseMat }),
    deskMouse: { applyDeskTheme: (t) => calls.mouse.push(t) },
    deskGamepad: { applyGamepadTheme: (t, hit) => { if (failGamepad) throw new Error('pad broke'); calls.gamepad.push([t, hit]); } },
    deskTablet: { applyTabletTheme: (t, halo) => calls.tablet.push([t, halo]) },
    calls,
  };
}
const hex = (c) => `#${c.getHexString()}`;

test('the desk gear takes its themes: caps and base, the accent, the chips, the mouse, the gamepad with the hit colour, the tablet with the halo', () => {
  const r = fakePet({
    deskThemePreset: 'custom', deskBaseColor: '#3366ff', deskAccentColor: '#22cc88', keyBubbleTheme: 'bubble_xmas_holiday',
    gamepadStyle: 'jelly', gamepadFaceStyle: 'themed', tabletStyle: 'sketch',
  });
  const theme = applyPetDeskTheme(r);
  assert.equal(r.deskTheme, theme);
  assert.deepEqual([hex(r.boardBase.material.color), hex(r.keyCapColors.accent), hex(r.shatterCtrl.accentMat.color)], ['#3366ff', '#22cc88', '#22cc88']);
  assert.equal(r.chipLayer.dataset.chipTheme, 'bubble_xmas_holiday');
  assert.equal(r.calls.mouse[0].base, '#3366ff');
  const [pad, hit] = r.calls.gamepad[0];
  assert.deepEqual([pad.style, pad.faceStyle, pad.accent, hit], ['jelly', 'themed', '#22cc88', '#123456'], 'the resolved pad theme and the renderer\'s hit colour');
  const [tablet, halo] = r.calls.tablet[0];
  assert.deepEqual([tablet.style, tablet.canvas, halo], ['sketch', '#fbf5e8', '#eeddcc'], 'the resolved tablet theme and the skin\'s halo');
  r.config.keyBubbleTheme = 'bubble_unknown';
  applyPetDeskTheme(r, { hitColor: '#abcdef' });
  assert.equal(r.chipLayer.dataset.chipTheme, 'bubble_default');
  assert.equal(r.calls.gamepad[1][1], '#abcdef', 'an option overrides the hit colour');
});

test('a decorated theme goes on the board and animates frame by frame; a plain style does no frame work', () => {
  const r = fakePet({ deskKeyboardTheme: 'kb_xmas_holiday' });
  applyPetDeskTheme(r);
  const decor = r.boardBase.getObjectByName('xmasKeyboardDecor');
  assert.equal(decor.visible, true);
  assert.equal(hex(r.shatterCtrl.accentMat.color), '#f5c24c', 'the holiday accent on the debris');
  const bulbs = decor.getObjectByName('xmasLightBulbs');
  const seen = (now) => {
    updatePetKeyboardThemeFrame(r, now);
    const c = new THREE.Color();
    bulbs.getColorAt(0, c);
    return hex(c);
  };
  assert.notEqual(seen(1000), seen(1500), 'the lights breathe');
  r._lastAnimAt = 2000;
  const star = decor.getObjectByName('xmasTreeStar');
  updatePetKeyboardThemeFrame(r);
  assert.equal(star.rotation.y, 1.1 * 2, 'without a time, the frame time the renderer noted');
  r.config.deskKeyboardTheme = 'kb_default';
  applyPetDeskTheme(r);
  assert.equal(decor.visible, false);
  const key = r.keyMap.get('KeyA');
  key.mat.color.set('#010203');
  updatePetKeyboardThemeFrame(r, 3000);
  assert.equal(hex(key.mat.color), '#010203', 'the plain board is left to the species\' key step');
});

test('a piece of gear that fails is reported and the rest is still dressed', () => {
  const r = fakePet({ deskThemePreset: 'custom', deskBaseColor: '#3366ff', tabletStyle: 'screen' }, { failGamepad: true });
  const warnings = [];
  const warn = console.warn;
  console.warn = (m) => warnings.push(String(m));
  try {
    applyPetDeskTheme(r);
  } finally {
    console.warn = warn;
  }
  assert.equal(warnings.length, 1);
  assert.match(warnings[0], /^petInputAndChips: the desk gamepad could not take its theme: pad broke/);
  assert.equal(hex(r.boardBase.material.color), '#3366ff');
  assert.equal(r.calls.tablet[0][0].style, 'screen', 'the tablet after the gamepad still dressed');
});
