// The page-side skin and keyboard registries: custom records turned into renderer records, look-ups that
// fall back to built-ins, and the engine's own look-ups finding them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  normalizeCustomSkin, setCustomSkins, upsertPreviewSkin, getSkinById, isValidSkinId, getSkinsForSeries, getSpeciesSkinById, getCustomSkins,
} from '../../../frontend-dist/src/engine/skinRegistry.js?v=1';
import { getSkinById as engineSkinById, CAT_SKINS } from '../../../frontend-dist/src/engine/petSkins.js?v=1';
import { setCustomKeyboards, getCustomKeyboardById, isCustomKeyboardId, onCustomKeyboardsChanged } from '../../../frontend-dist/src/engine/customKeyboardRegistry.js?v=1';
import { resolveCustomKeyboard } from '../../../frontend-dist/src/engine/petSkins.js?v=1';
import { normalizeCustomKeyboardDto, normalizeCustomKeyboardAppearance } from '../../../frontend-dist/src/engine/customKeyboardProtocol.js?v=1';
import { FROG_SKINS } from '../../../frontend-dist/src/engine/frogConfig.js?v=1';
import { CAPYBARA_SKINS } from '../../../frontend-dist/src/engine/capybaraConfig.js?v=1';
import { CORGI_SKINS } from '../../../frontend-dist/src/engine/corgiConfig.js?v=1';
import { HAMSTER_SKINS } from '../../../frontend-dist/src/engine/hamsterConfig.js?v=1';
import { CHINCHILLA_SKINS } from '../../../frontend-dist/src/engine/chinchillaConfig.js?v=1';
import { SHEEP_SKINS } from '../../../frontend-dist/src/engine/sheepConfig.js?v=1';

test('custom skin ids, names and species', () => {
  const rows = [
    [{ id: 'custom:abc' }, 'custom:abc', 'abc'],
    [{ id: 'plain', rawId: 'raw1' }, 'custom:raw1', 'raw1'],
    [{}, 'custom:preview', 'preview'],
  ];
  for (const [rec, id, name] of rows) {
    const s = normalizeCustomSkin(rec);
    assert.equal(s.id, id);
    assert.equal(s.name, name);
  }
  assert.equal(normalizeCustomSkin({ id: 'x', name: 'n'.repeat(40) }).name.length, 32);
  assert.equal(normalizeCustomSkin({ id: 'x', name: '   ' }).name, '定制伙伴');
  const odd = normalizeCustomSkin({ id: 'x', species: 'dragon' });
  assert.equal(odd.species, 'cat');
  assert.equal(odd.eyeColor, '#dfbe55', 'a cat skin starts from british_blue');
  assert.equal(normalizeCustomSkin('nope'), null);
});

test('cat numbers, tuples, colours and pictures', () => {
  const s = normalizeCustomSkin({
    id: 'x', appearance: { eyeSize: 'big', pupilSize: 5, headScale: [2, 0.5, 1], noseScale: [1, 1], fur: '  #A1B2C3 ', line: '#abc', paw: 'red' },
    assets: { headPngB64: 'AAAA', bodyPngB64: '  ' }, textures: { tail: 'data:image/png;base64,BBBB' },
  });
  assert.equal(s.eyeSize, 0.82, 'a word takes the lower limit');
  assert.equal(normalizeCustomSkin({ id: 'y' }).eyeSize, 1, 'absent takes the default');
  assert.equal(s.pupilSize, 1.28);
  assert.deepEqual(s.headScale, [1.08, 0.7, 1]);
  assert.deepEqual(normalizeCustomSkin({ id: 'y', appearance: { headScale: [1, 1] } }).headScale, [0.816, 0.867, 0.85]);
  assert.equal(s.fur, '#A1B2C3');
  assert.equal(s.line, '#34383e', 'a three-digit colour falls back');
  assert.equal(s.paw, '#6d7178', 'a colour name falls back to the base paw');
  assert.deepEqual([s.textures.head, s.textures.body, s.textures.tail], ['data:image/png;base64,AAAA', null, 'data:image/png;base64,BBBB']);
  assert.equal(s.coat.renderMode, 'sculpted');
  assert.equal(normalizeCustomSkin({ id: 'z', appearance: { coat: { chestRuff: 0.6 } } }).coat.flankFluff, 0.39);
});

test('a custom skin without colours wears its species\' first skin; the cat\'s body scale is kept in its limits', () => {
  const tables = { frog: FROG_SKINS, capybara: CAPYBARA_SKINS, corgi: CORGI_SKINS, hamster: HAMSTER_SKINS, chinchilla: CHINCHILLA_SKINS, sheep: SHEEP_SKINS };
  for (const [species, [first]] of Object.entries(tables)) {
    const s = normalizeCustomSkin({ id: `custom:${species}`, species });
    const fur = first.fur ?? first.body;
    assert.deepEqual([s.fur, s.swatch, s.line, s.deskTheme], [fur, fur, first.line, { ...first.deskTheme }], species);
    assert.equal(getSpeciesSkinById(species, 'no-such-skin'), first, `${species}: an unknown id gives the table's first skin`);
  }
  assert.equal(normalizeCustomSkin({ id: 'f', species: 'frog' }).body, FROG_SKINS[0].body, 'the frog\'s body colour');
  const bodyScale = (v) => normalizeCustomSkin({ id: 'c', appearance: { bodyScale: v } }).bodyScale;
  assert.deepEqual(bodyScale([2, 0.5, 'x']), [1.14, 0.82, 0.8]);
  assert.deepEqual(bodyScale([0.9, 1, 1.1]), [0.9, 1, 1.1]);
  assert.deepEqual(bodyScale([1, 1]), CAT_SKINS.find((s) => s.id === 'british_blue').bodyScale);
});

test('the registry answers look-ups and the engine finds custom skins through it', () => {
  setCustomSkins([{ id: 'a', species: 'sheep' }, { id: 'b' }, 'bad']);
  assert.deepEqual(getCustomSkins().map((s) => s.id), ['custom:a', 'custom:b']);
  assert.equal(isValidSkinId('custom:b'), true);
  assert.equal(engineSkinById('custom:b').isCustom, true);
  assert.ok(getSkinsForSeries('sheep').some((s) => s.id === 'custom:a'));
  assert.equal(getSpeciesSkinById('cat', 'custom:a').id, CAT_SKINS[0].id, 'a custom skin of another species is not taken');
  upsertPreviewSkin({ id: 'custom:a', species: 'sheep', name: 'again' });
  assert.deepEqual(getCustomSkins().map((s) => s.name), ['again', 'b'], 'replaced at the same place');
  setCustomSkins([]);
  assert.equal(isValidSkinId('custom:b'), false);
  assert.equal(getSkinById('custom:b'), CAT_SKINS[0]);
  assert.equal(getSkinById('nothing'), CAT_SKINS[0]);
});

test('keyboard records and appearances', () => {
  const rec = normalizeCustomKeyboardDto({ id: 'kb1', keyboardVersion: 0, assets: { leftAcrylicPngB64: 'QQ' }, importedAt: 5 });
  assert.deepEqual([rec.id, rec.rawId, rec.name, rec.keyboardVersion, rec._revision], ['custom_kb:kb1', 'kb1', 'kb1', 1, 5]);
  assert.equal(normalizeCustomKeyboardDto({ id: 'kb2', name: '  ' }).name, '自定义键盘');
  assert.equal(rec.textures.leftAcrylic, 'data:image/png;base64,QQ');
  assert.equal(normalizeCustomKeyboardDto([]), null);
  const a = normalizeCustomKeyboardAppearance({
    schema: 9, chassis: { style: 'glass', color: '#ABCDEF' }, keys: { zones: { plain: '#111111' }, pattern: { colors: ['#zzzzzz', '#222222'] },
      overrides: { KeyA: '#333333', NotAKey: '#444444', KeyB: 'red' } },
    artisanKeys: { KeyQ: { motif: 'paw' }, KeyW: { motif: 'dragon' } },
    accessories: { frontLeft: { type: 'lantern', scale: 2, acrylic: { tiltDeg: 'x' } } },
  });
  assert.equal(a.schema, 1);
  assert.deepEqual([a.chassis.style, a.chassis.color], ['classic', '#ABCDEF']);
  assert.equal(a.keys.zones.space, '#111111', 'space follows the plain colour');
  assert.deepEqual(a.keys.pattern.colors, ['#222222', '#c8e7ff']);
  assert.deepEqual(a.keys.overrides, { KeyA: '#333333' });
  assert.deepEqual(Object.keys(a.artisanKeys), ['KeyQ']);
  assert.deepEqual([a.accessories.frontLeft.type, a.accessories.frontLeft.scale, a.accessories.frontLeft.acrylic.tiltDeg], ['lantern', 1.25, -12]);
  assert.deepEqual(normalizeCustomKeyboardAppearance(null), normalizeCustomKeyboardAppearance({}));
});

test('the keyboard registry notifies listeners and feeds the engine', () => {
  const seen = [];
  const off = onCustomKeyboardsChanged((list) => seen.push(list.length));
  setCustomKeyboards([{ id: 'custom_kb:one' }, null]);
  assert.equal(getCustomKeyboardById('custom_kb:one').id, 'custom_kb:one');
  assert.equal(resolveCustomKeyboard('custom_kb:one').id, 'custom_kb:one');
  off();
  setCustomKeyboards([]);
  assert.deepEqual(seen, [1]);
  assert.equal(getCustomKeyboardById('custom_kb:one'), null);
  assert.deepEqual([isCustomKeyboardId('custom_kb:'), isCustomKeyboardId('custom_kb:x'), isCustomKeyboardId(3)], [false, true, false]);
});
