// Keyboard themes, styles and custom keyboards on a real rig.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { buildDeskKeyboard3D, applyDeskKeyboardLayout3D } from '../../../../frontend-dist/src/engine/deskKeyboard3D.js';
import {
  applyKeyboardStyle3D, updateKeyboardThemeFrame3D, resolveThemeKeyHex, loadCustomKeyboard3D, customKeyboardModelLoaded,
} from '../../../../frontend-dist/src/engine/deskKeyboardStyle3D.js';
import { cleanupCustomKeyboard3D } from '../../../../frontend-dist/src/engine/customKeyboard3D.js';
import { resolveCustomKeyHex } from '../../../../frontend-dist/src/engine/customKeyboardProtocol.js';

const DESK = { base: '#1e1d1b', keyPlain: '#fffdf9', keyMod: '#f1ece0', keyAccent: '#f39c2b' };
function setup() {
  const board = new THREE.Group();
  const rig = buildDeskKeyboard3D({ THREE, board });
  applyDeskKeyboardLayout3D(rig, {});
  const apply = (desk, hitColor = '#ffd166', onAsyncReady = undefined) => applyKeyboardStyle3D({
    THREE, boardBase: rig.boardBase, boardBase98: rig.boardBase98, uniqueKeys: rig.uniqueKeys, keyCapColors: rig.keyCapColors, desk: { ...DESK, ...desk }, hitColor,
    onAsyncReady,
  });
  const frame = (nowSec, reduceMotion = false) => updateKeyboardThemeFrame3D({ boardBase: rig.boardBase, boardBase98: rig.boardBase98, uniqueKeys: rig.uniqueKeys, nowSec, reduceMotion });
  return { board, rig, apply, frame, key: (c) => rig.keyMap.get(c) };
}
const hex = (c) => `#${c.getHexString()}`;
const decor = (rig, name) => rig.boardBase.getObjectByName(name);

test('theme key rules', () => {
  const k = (code, role, row, nx) => ({ code, role, row, nx });
  const rows = [
    ['kb_xmas_holiday', k('Enter', 'mod', 2, 0), '#f5c24c'], ['kb_xmas_holiday', k('Space', 'plain', 0, 0.5), '#d6363e'],
    ['kb_xmas_holiday', k('Tab', 'mod', 3, 0.9), '#237348'], ['kb_xmas_holiday', k('Backspace', 'mod', 4, 0.07), '#cc343c'],
    ['kb_xmas_holiday', k('MetaLeft', 'mod', 0, 0.8), '#f0be4d'], ['kb_xmas_holiday', k('AltX', 'mod', 1, 0.5), '#cc343c'],
    ['kb_xmas_holiday', k('KeyA', 'plain', 2, 0.85), '#fffbf4'], ['kb_xmas_holiday', k('KeyQ', 'plain', 3, 1 - 2 / 15), '#e5f4ea'],
    ['kb_restaurant_izakaya', k('KeyW', 'plain', 3, 0.8), '#dfa042'], ['kb_restaurant_izakaya', k('ControlLeft', 'mod', 0, 0.9), '#613922'],
    ['kb_restaurant_izakaya', k('Digit1', 'plain', 4, 0.9), '#efe0c0'], ['kb_restaurant_izakaya', k('KeyK', 'plain', 2, 0.3), '#f7ebd2'],
    ['kb_rhythm_vinyl', k('ShiftLeft', 'mod', 1, 0.1), '#ff6b6b'], ['kb_rhythm_vinyl', k('ShiftRight', 'mod', 1, 0.8), '#4da6ff'],
    ['kb_rhythm_vinyl', k('KeyA', 'plain', 2, 0.5), '#2e2736'], ['kb_default', k('KeyA', 'plain', 2, 0.5), null],
  ];
  for (const [theme, key, want] of rows) assert.equal(resolveThemeKeyHex(theme, key), want, `${theme} ${key.code}`);
});

test('jelly under a fixed theme draws the theme with opaque caps; decorations are built once and swapped', () => {
  const { rig, apply, key } = setup();
  apply({ keyboardTheme: 'kb_xmas_holiday', keyboardStyle: 'jelly' });
  assert.equal(key('KeyA').mat.transparent, false, 'opaque caps');
  assert.equal(rig.boardBase.material.opacity, 1);
  assert.equal(hex(rig.boardBase.material.color), '#194c34');
  const xmas = decor(rig, 'xmasKeyboardDecor');
  assert.ok(xmas && xmas.visible && xmas.getObjectByName('xmasMiniTree') && xmas.getObjectByName('xmasHollyCandy'));
  apply({ keyboardTheme: 'kb_rhythm_vinyl' });
  assert.equal(xmas.visible, false, 'holiday hidden');
  assert.ok(decor(rig, 'rhythmKeyboardDecor').visible);
  apply({ keyboardTheme: 'kb_xmas_holiday' });
  assert.equal(decor(rig, 'xmasKeyboardDecor'), xmas, 'the same decoration shown again');
  apply({ keyboardTheme: 'kb_default', keyboardStyle: 'jelly' });
  assert.equal(key('KeyA').mat.transparent, true);
  assert.equal(key('KeyA').mat.opacity, 0.78);
  assert.equal(rig.boardBase.material.opacity, 0.58);
  apply({ keyboardTheme: 'kb_default', keyboardStyle: 'pudding' });
  assert.ok(Math.abs(key('KeyA').mesh.scale.x - 0.86) < 1e-9, 'pudding footprint');
  assert.equal(key('KeyA').styleSkirt.visible, true);
  apply({ keyboardTheme: 'kb_restaurant_izakaya' });
  assert.equal(key('Space').spaceInlay.visible, true, 'izakaya inlay on Space');
  assert.equal(key('KeyA').styleSkirt.visible, false);
});

test('struck keys take the strike colour of the theme', () => {
  const rows = [['kb_default', '#ffd166'], ['kb_xmas_holiday', '#ffe07a'], ['kb_restaurant_izakaya', '#ffda6b'], ['kb_shiny_prismatic', '#ffffff']];
  for (const [theme, strike] of rows) {
    const { apply, frame, key } = setup();
    apply({ keyboardTheme: theme }, '#ffd166');
    key('KeyG').hit = 1;
    if (theme === 'kb_default') apply({ keyboardTheme: theme }, '#ffd166');
    else frame(1);
    assert.equal(hex(key('KeyG').mat.color), strike, `${theme} struck key`);
  }
});

test('prismatic ripples: one per crossing of 0.62, 55 ms apart, the seventh takes the oldest slot; rings hide on switching', () => {
  const { rig, apply, frame, key } = setup();
  apply({ keyboardTheme: 'kb_shiny_prismatic' });
  const pool = rig.boardBase.userData.kbStyle.ripples.prismatic;
  const a = key('KeyA');
  const live = () => pool.slots.filter((s) => s.active).length;
  a.hit = 0.9;
  frame(1);
  frame(1.01);
  assert.equal(live(), 1, 'held above 0.62: one ripple');
  a.hit = 0.5;
  frame(1.02);
  a.hit = 0.9;
  frame(1.03);
  assert.equal(live(), 1, 'not again within 0.055 s');
  const keys = ['KeyB', 'KeyC', 'KeyD', 'KeyE', 'KeyF', 'KeyG', 'KeyH'];
  keys.forEach((c, i) => {
    key(c).hit = 0.9;
    frame(1.2 + i * 0.01);
  });
  assert.equal(live(), 6);
  assert.equal(pool.slots[0].born, 1.2 + 5 * 0.01, 'the seventh ripple reused the oldest slot');
  const rings = decor(rig, 'prismaticKeyboardDecor').children.filter((o) => o.geometry && o.geometry.type === 'RingGeometry');
  assert.ok(rings.some((r) => r.visible), 'rings show');
  apply({ keyboardTheme: 'kb_default' });
  assert.ok(rings.every((r) => !r.visible), 'all rings hidden at once');
  assert.equal(live(), 0);
});

test('reduced motion: no ripple, the rhythm disc at 0.5 rad, snowflakes still', () => {
  const { rig, apply, frame, key } = setup();
  apply({ keyboardTheme: 'kb_shiny_prismatic' });
  key('KeyA').hit = 1;
  frame(1, true);
  assert.equal(rig.boardBase.userData.kbStyle.ripples.prismatic.slots.filter((s) => s.active).length, 0);
  apply({ keyboardTheme: 'kb_rhythm_vinyl' });
  frame(3, true);
  const disc = decor(rig, 'rhythmMiniTurntable').children.find((o) => o.isGroup);
  assert.equal(disc.rotation.y, 0.5);
  apply({ keyboardTheme: 'kb_xmas_holiday' });
  const flakes = decor(rig, 'xmasSnowflakes');
  const flakeY = () => {
    const m = new THREE.Matrix4();
    flakes.getMatrixAt(3, m);
    return new THREE.Vector3().setFromMatrixPosition(m).y;
  };
  frame(1, true);
  const y = flakeY();
  frame(5, true);
  assert.equal(flakeY(), y, 'snowflakes stand still');
  frame(5);
  const falling = flakeY();
  frame(5.5);
  assert.notEqual(flakeY(), falling, 'and fall otherwise');
});

test('the holiday lights breathe as instances: colour, size and halo opacity per bulb', () => {
  const { rig, apply, frame } = setup();
  apply({ keyboardTheme: 'kb_xmas_holiday' });
  const bulbs = decor(rig, 'xmasLightBulbs');
  const halos = decor(rig, 'xmasLightHalos');
  assert.deepEqual([bulbs.count, rig.boardBase98.getObjectByName('xmasLightBulbs').count], [7, 9], 'seven bulbs, nine on the board with keypad');
  const seen = (t) => {
    frame(t);
    const c = new THREE.Color();
    const m = new THREE.Matrix4();
    bulbs.getColorAt(0, c);
    bulbs.getMatrixAt(0, m);
    return { color: hex(c), scale: new THREE.Vector3().setFromMatrixScale(m).x, halo: halos.geometry.getAttribute('instanceAlpha').getX(0) };
  };
  // Bulb 0 (phase 0): p = 0.5 + 0.5 sin(3.1 t); at sin = 1 the bulb is 0.66 toward white, scale 1.18, halo 0.44.
  const bright = seen(Math.PI / 2 / 3.1);
  assert.ok(Math.abs(bright.scale - 1.18) < 1e-6 && Math.abs(bright.halo - 0.44) < 1e-6, JSON.stringify(bright));
  const dim = seen((3 * Math.PI) / 2 / 3.1);
  assert.ok(Math.abs(dim.scale - 0.88) < 1e-6 && Math.abs(dim.halo - 0.14) < 1e-6, JSON.stringify(dim));
  assert.notEqual(bright.color, dim.color);
  assert.equal(decor(rig, 'xmasMiniTree').getObjectByName('xmasTreeStar').rotation.y, 1.1 * ((3 * Math.PI) / 2 / 3.1), 'the star turns');
});

const APPEARANCE = {
  chassis: { color: '#2a3b4c', style: 'pudding', linerColor: '#ff8fab', trimStyle: 'brass_inlay', trimColor: '#d49a45' },
  keys: { zones: { plain: '#fffdf9', mod: '#ede6d8', accent: '#f39c2b' }, shape: 'typewriter', overrides: { KeyQ: '#123456' } },
  artisanKeys: { Escape: { motif: 'cat_ears', color: '#ff8fab' }, F13: { motif: 'star' } },
  accessories: { frontLeft: { type: 'mini_plant' }, frontRight: { type: 'lantern' }, frontChin: { type: 'led_bar' }, particles: { type: 'snow' } },
  lighting: { hitMode: 'solid', hitColor: '#f39c2b', ripple: 'ring', rippleColor: '#ffffff', breathing: 'gentle' },
};
const custom = (patch = {}) => ({ id: 'custom_kb:test', _revision: 1, appearance: { ...APPEARANCE, ...patch }, textures: {} });

// Runs before any other test of this file loads the custom keyboard model.
test('a custom keyboard worn before its model is loaded shows once it is; a look chosen meanwhile wins', async () => {
  assert.equal(customKeyboardModelLoaded(), false, 'nothing here loaded the model yet');
  const worn = setup();
  const overtaken = setup();
  const ready = { worn: 0, overtaken: 0 };
  worn.apply({ keyboardTheme: 'kb_xmas_holiday' });
  worn.apply({ customKeyboard: custom() }, '#ffd166', () => { ready.worn += 1; });
  assert.equal(decor(worn.rig, 'xmasKeyboardDecor').visible, false, 'the holiday look is put away at once');
  assert.equal(worn.rig.boardBase.userData.kbThemeId, null, 'nothing animates meanwhile');
  overtaken.apply({ customKeyboard: custom() }, '#ffd166', () => { ready.overtaken += 1; });
  overtaken.apply({ keyboardTheme: 'kb_xmas_holiday' });
  await loadCustomKeyboard3D();
  assert.equal(customKeyboardModelLoaded(), true);
  assert.ok(decor(worn.rig, 'customKeyboardDecor'), 'the custom keyboard is on once the model is in');
  assert.equal(worn.rig.boardBase.userData.kbThemeId, 'kb_custom');
  assert.deepEqual(ready, { worn: 1, overtaken: 0 });
  assert.equal(decor(overtaken.rig, 'customKeyboardDecor'), undefined, 'the later holiday look stays');
  assert.equal(decor(overtaken.rig, 'xmasKeyboardDecor').visible, true);
});

test('custom keyboard: shapes, artisan keys, decoration reuse and a clean-up that restores the rig', async () => {
  await loadCustomKeyboard3D();
  const { rig, apply, key } = setup();
  apply({ keyboardTheme: 'kb_default' });
  const built = new Map(rig.uniqueKeys.map((k) => [k, k.mesh.geometry]));
  apply({ customKeyboard: custom() });
  const q = key('KeyQ');
  assert.notEqual(q.mesh.geometry, built.get(q), 'typewriter cap');
  assert.ok(q.mesh.getObjectByName('customKeyTop'), 'rim ring');
  assert.equal(hex(q.themeColor), '#123456', 'override colour');
  assert.ok(key('Escape').mesh.getObjectByName('customKeyArtisan'), 'artisan ornament on Escape');
  const dec = rig.boardBase.getObjectByName('customKeyboardDecor');
  assert.ok(dec.getObjectByName('kbCorner_mini_plant') && dec.getObjectByName('kbCorner_lantern'));
  apply({ customKeyboard: custom({ lighting: { ...APPEARANCE.lighting } }) }, '#00ff00');
  assert.equal(rig.boardBase.getObjectByName('customKeyboardDecor'), dec, 'same decoration signature keeps the decoration');
  apply({ customKeyboard: custom({ keys: { ...APPEARANCE.keys, shape: 'rounded' } }) });
  assert.equal(q.mesh.geometry, built.get(q), 'rounded restores the built cap');
  assert.equal(q.mesh.getObjectByName('customKeyTop'), undefined, 'rim ring removed');
  apply({ customKeyboard: custom({ keys: { ...APPEARANCE.keys, shape: 'sculpted' } }) });
  cleanupCustomKeyboard3D(rig.boardBase, rig.boardBase98, rig.uniqueKeys);
  for (const k of rig.uniqueKeys) {
    assert.equal(k.mesh.geometry, built.get(k), `${k.code} built cap`);
    assert.equal(k.mesh.scale.x, 1, `${k.code} scale`);
    assert.equal(k.mesh.children.filter((c) => c.visible).length, 0, `${k.code} nothing added shows`);
  }
  assert.equal(rig.boardBase.getObjectByName('customKeyboardDecor'), undefined, 'decoration gone');
  apply({ customKeyboard: custom() });
  assert.notEqual(rig.boardBase.getObjectByName('customKeyboardDecor'), dec, 'a new decoration after clean-up');
});

test('another custom keyboard, or new corner pieces or lights on the worn one, rebuild the decoration at once', async () => {
  await loadCustomKeyboard3D();
  const corners = (dec) => dec.children.filter((o) => o.name.startsWith('kbCorner_')).map((o) => `${o.position.x < 0 ? 'L' : 'R'}:${o.name.slice(9)}`).sort();
  const rings = (dec) => dec.children.filter((o) => o.geometry?.type === 'RingGeometry').length;
  const rows = [
    // [name, what is worn next, corners, rings]
    ['a second keyboard', { ...custom({ accessories: { frontLeft: { type: 'lantern' }, frontRight: { type: 'coffee_cup' } } }), id: 'custom_kb:other' },
      ['L:lantern', 'R:coffee_cup'], 6],
    ['the left corner piece taken off', custom({ accessories: { ...APPEARANCE.accessories, frontLeft: { type: 'none' } } }), ['R:lantern'], 6],
    ['a new right corner piece', custom({ accessories: { ...APPEARANCE.accessories, frontRight: { type: 'lucky_cat' } } }), ['L:mini_plant', 'R:lucky_cat'], 6],
    ['the ripple rings switched off', custom({ lighting: { ...APPEARANCE.lighting, ripple: 'none' } }), ['L:mini_plant', 'R:lantern'], 0],
  ];
  for (const [name, next, wantCorners, wantRings] of rows) {
    const { rig, apply } = setup();
    apply({ customKeyboard: custom() });
    const first = decor(rig, 'customKeyboardDecor');
    assert.deepEqual([corners(first), rings(first)], [['L:mini_plant', 'R:lantern'], 6], `${name}: the first look`);
    apply({ customKeyboard: next });
    const now = decor(rig, 'customKeyboardDecor');
    assert.notEqual(now, first, `${name}: a new decoration`);
    assert.equal(first.parent, null, `${name}: the old one is off the board`);
    assert.deepEqual([corners(now), rings(now)], [wantCorners, wantRings], name);
  }
});

test('custom ripples: "ring" shows rings without a key wave, "thermal" a wave without rings', async () => {
  await loadCustomKeyboard3D();
  for (const mode of ['ring', 'thermal']) {
    const { rig, apply, frame, key } = setup();
    apply({ customKeyboard: custom({ lighting: { ...APPEARANCE.lighting, ripple: mode, hitMode: 'solid' }, keys: { zones: APPEARANCE.keys.zones, shape: 'rounded' } }) });
    key('KeyA').hit = 1;
    frame(1);
    key('KeyA').hit = 0;
    frame(1.15);
    const dec = rig.boardBase.getObjectByName('customKeyboardDecor');
    const ringsShown = dec.children.some((o) => o.geometry?.type === 'RingGeometry' && o.visible);
    const b = key('KeyS');
    const waved = hex(b.mat.color) !== hex(b.themeColor);
    assert.equal(ringsShown, mode === 'ring', `${mode}: rings`);
    assert.equal(waved, mode === 'thermal', `${mode}: key wave on a neighbour`);
  }
});

test('custom key colours: zones, WASD, numpad and patterns', () => {
  const ap = (keys) => ({ keys });
  const rows = [
    ['space zone falls back to plain', ap({ zones: { plain: '#111111' } }), { code: 'Space', role: 'plain' }, '#111111'],
    ['wasd zone', ap({ zones: { wasd: '#222222' } }), { code: 'KeyW', role: 'plain' }, '#222222'],
    ['accent keys', ap({ zones: {} }), { code: 'Enter', role: 'mod' }, '#f39c2b'],
    ['numpad mod', ap({ zones: { mod: '#333333' } }), { code: 'NumLock', role: 'mod', isNumpad: true }, '#333333'],
    ['horizontal gradient', ap({ zones: {}, pattern: { type: 'grad_h', colors: ['#000000', '#ffffff'] } }), { code: 'KeyG', role: 'plain', nx: 0 }, '#ffffff'],
    ['pattern spares mods', ap({ zones: { mod: '#444444' }, pattern: { type: 'grad_h', colors: ['#000000', '#ffffff'] } }), { code: 'Tab', role: 'mod', nx: 0 }, '#444444'],
    ['rows', ap({ zones: {}, pattern: { type: 'rows', colors: ['#000001', '#000002', '#000003'] } }), { code: 'KeyA', role: 'plain', row: 2 }, '#000003'],
    ['checker', ap({ zones: {}, pattern: { type: 'checker', colors: ['#000001', '#000002'] } }), { code: 'KeyA', role: 'plain', row: 1, nx: 1 }, '#000002'],
  ];
  for (const [name, appearance, key, want] of rows) assert.equal(resolveCustomKeyHex(appearance, key), want, name);
});
