// Skins, eyes, temperaments, desk-gear themes and the option normalisers.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import * as C from '../../../frontend-dist/src/engine/liquidCatConfig.js';

afterEach(() => {
  C.registerCustomSkinsProvider(null);
  C.registerCustomKeyboardProvider(null);
});

const cfg = (over = {}) => ({ ...C.DEFAULT_CONFIG, ...over });

test('species and skins, with custom providers', () => {
  assert.deepEqual(C.ANIMAL_SERIES.map((s) => s.id), ['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);
  assert.equal(C.CAT_SKINS.length, 14);
  for (const skin of C.CAT_SKINS) {
    for (const key of ['id', 'species', 'name', 'swatch', 'swatchRing', 'line', 'halo', 'hitColor']) assert.ok(skin[key], `${skin.id}: ${key}`);
    assert.ok(/^#[0-9a-f]{6}$/.test(skin.deskTheme.keyAccent), `${skin.id}: desk theme`);
    assert.ok(Object.isFrozen(skin.deskTheme), `${skin.id}: frozen`);
  }
  assert.equal(C.getSkinById('nope').id, 'liquid_black', 'unknown id');
  assert.equal(C.getSeriesForSkin('nope'), 'cat');
  assert.equal(C.getSeriesForSkin('pudding_hamster'), 'hamster');
  assert.deepEqual(C.getSkinsForSeries('sheep').map((s) => s.id), ['cloud_sheep', 'blueberry_sheep', 'strawberry_sheep']);
  C.registerCustomSkinsProvider(() => [{ id: 'mine', species: 'sheep' }, { id: 'liquid_black', species: 'frog' }]);
  assert.equal(C.getSeriesForSkin('liquid_black'), 'frog', 'custom skin wins');
  assert.equal(C.getSkinsForSeries('sheep').at(-1).id, 'mine');
  C.registerCustomSkinsProvider(() => { throw new Error('boom'); });
  const warn = console.warn;
  console.warn = () => {};
  try {
    assert.equal(C.getSkinById('liquid_black').species, 'cat', 'a throwing provider counts as empty');
  } finally {
    console.warn = warn;
  }
  C.registerCustomSkinsProvider(() => 'not a list');
  assert.equal(C.getSkinById('mine').id, 'liquid_black');
  const blue = C.getSkinById('british_blue');
  assert.deepEqual([blue.eyeColor, blue.deskTheme.keyMod, blue.noseScale[1]], ['#dfbe55', '#b8c0cc', 0.043]);
});

test('eye styles and colours', () => {
  const black = C.getSkinById('liquid_black');
  const rows = [
    { name: 'black cat untouched keeps the ring', skin: black, over: {}, want: { mode: 'hollow_ring', shape: 'hollow_ring', leftColor: '#ffffff', isHeterochromia: false } },
    { name: 'black cat with classic gets amber', skin: black, over: { petEyeStyles: { cat: 'classic' } }, want: { mode: 'solid_iris', shape: 'classic', leftColor: '#dfbe55', rightColor: '#dfbe55' } },
    { name: 'default styles object with legacy starry', skin: black, over: { catEyeStyle: 'starry' }, want: { shape: 'starry', mode: 'solid_iris' } },
    { name: 'custom, case-only difference is not heterochromia', skin: black, over: { catEyePreset: 'custom', catHeterochromia: true, catEyeColorLeft: '#AABBCC', catEyeColorRight: '#aabbcc' }, want: { isHeterochromia: false, leftColor: '#AABBCC' } },
    { name: 'custom without heterochromia copies left', skin: black, over: { catEyePreset: 'custom', catEyeColorLeft: 'bad', catEyeColorRight: '#000000' }, want: { leftColor: '#dfbe55', rightColor: '#dfbe55' } },
    { name: 'custom heterochromia with bad right', skin: black, over: { catEyePreset: 'custom', catHeterochromia: true, catEyeColorRight: 'x' }, want: { rightColor: '#6eb8e8', isHeterochromia: true } },
    { name: 'preset row', skin: C.getSkinById('silver_fold'), over: { catEyePreset: 'amber_blue' }, want: { leftColor: '#dfbe55', rightColor: '#6eb8e8', isHeterochromia: true, shape: 'classic' } },
    { name: 'unknown preset keeps the skin', skin: C.getSkinById('silver_fold'), over: { catEyePreset: 'plaid' }, want: { leftColor: '#d7c36a' } },
  ];
  for (const row of rows) {
    const got = C.resolveCatEyeStyle(row.skin, cfg(row.over));
    for (const [k, v] of Object.entries(row.want)) assert.equal(got[k], v, `${row.name}: ${k}`);
  }
  assert.equal(C.getSpeciesEyeStyle('cat', cfg({ petEyeStyles: { cat: 'round_big' }, catEyeStyle: 'starry' })), 'round_big', 'a stored map wins over legacy');
  assert.equal(C.getSpeciesEyeStyle('frog', cfg({ petEyeStyles: { frog: 'slit_cool' } })), 'auto', 'cat-only shape for a frog');
  assert.deepEqual(C.normalizePetEyeStyles({ frog: 'starry', spider: 'classic' }, 'slit_cool'),
    { cat: 'slit_cool', spider: 'auto', frog: 'starry', corgi: 'auto', capybara: 'auto', hamster: 'auto', chinchilla: 'auto', sheep: 'auto' });
  assert.equal(C.getEyeStylePresetsForSpecies('sheep'), C.PET_EYE_STYLE_PRESETS);
});

test('temperaments and personality', () => {
  const mig = [['off', 'gentle'], ['custom', 'standard'], ['feisty', 'feisty'], ['zen', 'zen'], ['weird', 'standard']];
  for (const [id, want] of mig) assert.equal(C.migrateLegacyTemperamentId(id), want, id);
  assert.equal(C.migrateLegacyTemperamentId('weird', 'gentle'), 'gentle', 'known fallback');
  assert.equal(C.getSpeciesTemperament('capybara', cfg({ petTemperaments: { capybara: 'feisty' } })), 'zen', 'locked');
  assert.equal(C.getSpeciesTemperament('cat', cfg({ catTemperament: 'feisty' })), 'feisty', 'legacy wins over the default map');
  assert.equal(C.getSpeciesTemperament('cat', cfg({ catTemperament: 'feisty', petTemperaments: { cat: 'gentle' } })), 'gentle');
  assert.equal(C.getSpeciesTemperament('frog', cfg()), 'gentle');
  assert.deepEqual(C.normalizePetTemperaments({ capybara: 'feisty', sheep: 'off', frog: 7 }, 'custom'),
    { cat: 'standard', spider: 'standard', frog: 'gentle', corgi: 'gentle', capybara: 'zen', hamster: 'gentle', chinchilla: 'gentle', sheep: 'gentle' });
  assert.equal(C.getCatTemperamentPreset('bogus').id, 'standard');
  const rows = [
    ['zen_capybara', {}, { temperament: 'zen', locked: true, canAnger: false, label: '佛系淡定', kps: 99, calmDelaySec: 1, decayPerSec: 25 }],
    ['moss_mochi', {}, { temperament: 'gentle', happyOnFastTyping: true, enabled: false, fastTypingKps: 6 }],
    ['liquid_black', {}, { temperament: 'standard', enabled: true, angerOnTyping: true, allowKeyboardFlip: false, kps: 8, mashKeys: 4 }],
    ['liquid_black', { petTemperaments: { cat: 'feisty' } }, { angerOnOtherSources: true, allowKeyboardFlip: true, petLimit: 5, calmDelaySec: 3.5, decayPerSec: 12 }],
    [null, { skin: 'ink_spider' }, { species: 'spider', temperament: 'standard' }],
  ];
  for (const [skinId, over, want] of rows) {
    const p = C.resolvePetPersonality(skinId, cfg(over));
    for (const [k, v] of Object.entries(want)) assert.equal(p[k], v, `${skinId}: ${k}`);
  }
});

test('desk, gamepad and tablet themes', () => {
  const black = C.getSkinById('liquid_black');
  const auto = C.resolveDeskTheme(black, cfg());
  assert.deepEqual(auto, { ...black.deskTheme, keyboardStyle: 'classic', keyboardTheme: 'kb_default' });
  const spider = C.resolveDeskTheme(C.getSkinById('ink_spider'), cfg());
  assert.deepEqual([spider.mouseBody, spider.mouseRim, spider.mouseLine, spider.mouseWheel], ['#fffdf9', '#1e1d1b', '#1e1d1b', '#f39c2b'], 'mouse colours fall back to the keys');
  assert.equal(C.resolveDeskTheme(C.getSkinById('cloud_sheep'), cfg()).mouseBody, '#efe5d6');
  const noir = C.resolveDeskTheme(black, cfg({ deskThemePreset: 'noir_stealth' }));
  assert.deepEqual([noir.base, noir.mouseBody, noir.mouseRim, noir.mouseLine, noir.mouseWheel], ['#141518', '#25272c', '#d2d8e2', '#d2d8e2', '#ff7a45']);
  const custom = C.resolveDeskTheme(black, cfg({ deskThemePreset: 'custom', deskBaseColor: '#000000', deskKeyColor: '#ffffff', deskAccentColor: 'x', deskMouseColor: '#f0f0f0' }));
  assert.deepEqual([custom.base, custom.keyPlain, custom.keyAccent, custom.keyMod, custom.mouseRim], ['#000000', '#ffffff', '#f39c2b', '#dbdbdb', '#000000']);
  const xmas = C.resolveDeskTheme(black, cfg({ deskKeyboardTheme: ' kb_xmas_holiday ', deskKeyboardStyle: 'jelly' }));
  assert.deepEqual([xmas.base, xmas.keyAccent, xmas.keyboardStyle, xmas.keyboardTheme], ['#194c34', '#f5c24c', 'classic', 'kb_xmas_holiday']);
  assert.equal(C.resolveDeskTheme(black, cfg({ deskKeyboardTheme: 'custom_kb:gone' })).keyboardTheme, 'kb_default', 'unresolvable custom keyboard');
  const record = { id: 'custom_kb:k1', appearance: { chassis: { color: '#123456', style: 'pudding' }, keys: { zones: { plain: '#eeeeee', accent: '#ff0000' } } } };
  C.registerCustomKeyboardProvider(() => [record]);
  const kb = C.resolveDeskTheme(black, cfg({ deskKeyboardTheme: 'custom_kb:k1' }));
  assert.deepEqual([kb.base, kb.keyPlain, kb.keyMod, kb.keyAccent, kb.keyboardStyle, kb.customKeyboard], ['#123456', '#eeeeee', '#f1ece0', '#ff0000', 'pudding', record]);

  const pad = C.resolveGamepadTheme(black, cfg());
  assert.deepEqual([pad.shell, pad.grip, pad.accent, pad.style, pad.faceStyle], ['#fffdf9', '#f1ece0', '#f39c2b', 'classic', 'colorful']);
  assert.equal(pad.rim, '#3e3d3c', 'bright shell: rim 0.82 toward #141312');
  const xbox = C.resolveGamepadTheme(black, cfg({ gamepadThemePreset: 'xbox_noir' }));
  assert.deepEqual([xbox.shell, xbox.accent], ['#1e2024', '#38c96b']);
  assert.equal(xbox.shellSide, '#35363a', 'dark shell side 0.1 toward white');

  const tab = C.resolveTabletTheme(black, cfg());
  assert.deepEqual([tab.body, tab.canvas, tab.rim, tab.keyColor, tab.penRim, tab.style], ['#1e1d1b', '#353432', '#0e0e10', tab.pen, '#0b0b0c', 'matte']);
  const sketch = C.resolveTabletTheme(black, cfg({ tabletStyle: 'sketch', tabletThemePreset: 'nope', tabletBodyColor: '#ffffff' }));
  assert.deepEqual([sketch.body, sketch.canvas, sketch.pen], ['#ffffff', '#262930', '#2b2e35'], 'custom colours');
  assert.equal(C.resolveTabletTheme(black, cfg({ tabletStyle: 'sketch' })).canvas, '#fbf5e8');
});

test('option normalisers, labels and outline colour', () => {
  const rows = [
    [C.normalizeKeyboardStyle, 'jelly', 'jelly'], [C.normalizeKeyboardStyle, 'x', 'classic'],
    [C.normalizeGamepadStyle, 'x', 'classic'], [C.normalizeGamepadFaceStyle, 'x', 'colorful'],
    [C.normalizeTabletStyle, 'screen', 'screen'], [C.normalizeTabletStyle, 'x', 'matte'],
    [C.normalizeNotesPropStyle, 'x', 'folded'], [C.normalizePomoSoundProfile, 'marimba', 'marimba'], [C.normalizePomoSoundProfile, 'x', 'chime'],
  ];
  for (const [fn, v, want] of rows) assert.equal(fn(v), want, `${fn.name}(${v})`);
  const labels = [
    ['round_glasses', 'cat', '复古圆框眼镜'], ['corgi_scarf', 'cat', '飞行员红围脖'], ['glasses', 'frog', '旅行斜挎包'],
    ['glasses', 'british_blue', '迷你小皇冠'], ['retro', 'cat', '复古细梁'], ['unknown', 'cat', '经典头戴'],
    // Shop items show their catalogue name.
    ['star_clip', 'cat', '伴星发卡'], ['xmas_sheep_sweater', 'sheep', '圣诞雪花毛衣围脖'],
    ['rhythm_beat_wings', 'frog', '声波音浪光翼'], ['mouse_bone', 'corgi', '骨头饼干鼠标'],
  ];
  for (const [id, who, want] of labels) assert.equal(C.getHeadphoneStyleLabel(id, who), want, `${id}/${who}`);
  const outline = [[' ABC ', '#aabbcc'], ['#A1B2C3', '#a1b2c3'], ['Default', 'auto'], ['', 'auto'], ['red', 'auto'], [5, 'auto'], ['#abcd', 'auto']];
  for (const [v, want] of outline) assert.equal(C.normalizePetOutlineColor(v), want, `outline ${v}`);
  assert.deepEqual(C.KEY_SOUND_PROFILES.map((p) => p.id), ['thock', 'brown', 'blue', 'crisp', 'red', 'mahjong', 'silent', 'meow', 'bubble', 'woodfish', 'piano']);
  assert.ok(C.LOCKED_TEMPERAMENT_SPECIES.has('capybara'));
});

// What the settings console reads of each table: the field names of the page contract, every entry filled.
test('preset tables carry the fields the settings page reads', () => {
  const text = (v) => typeof v === 'string' && v.length > 0;
  const contract = [
    ['SCALE_PRESETS', { id: text, label: text, scale: (v) => typeof v === 'number' }],
    ['OUTLINE_COLOR_PRESETS', { id: text, hex: (v) => /^#[0-9a-f]{6}$/.test(v), label: text }],
    ['KEY_SOUND_PROFILES', { id: text, group: (v) => v === 'switch' || v === 'fun', label: text, desc: text }],
    ['POMO_SOUND_PROFILES', { id: text, label: text, desc: text }],
    ['NOTES_PROP_STYLES', { id: text, label: text, desc: text }],
    ['STAR_BADGE_POSITIONS', { id: text, label: text, badge: text, desc: text }],
    ['STREAM_BG_PRESETS', { id: text, name: text, color: text, desc: text }],
    ['POMO_PRESETS', { id: text, label: text, focusMin: Number.isFinite, breakMin: Number.isFinite }],
  ];
  for (const [name, fields] of contract) {
    assert.ok(C[name].length > 0, name);
    for (const entry of C[name]) {
      for (const [field, ok] of Object.entries(fields)) assert.ok(ok(entry[field]), `${name} ${entry.id}.${field} = ${entry[field]}`);
    }
  }
  assert.deepEqual(C.SCALE_PRESETS.map((p) => [p.scale, p.label]), [[0.75, '小'], [1, '中'], [1.25, '大'], [1.5, '特大']]);
  assert.equal(C.OUTLINE_COLOR_PRESETS.length, 6);
  assert.deepEqual(C.KEY_SOUND_PROFILES.map((p) => p.label).slice(0, 2), ['经典闷响', '茶轴']);
  assert.deepEqual(C.POMO_SOUND_PROFILES.map((p) => p.label), ['清脆风铃', '经典闹钟', '柔和八音盒', '温暖木琴', '轻柔叮咚']);
  assert.deepEqual(C.NOTES_PROP_STYLES.map((p) => p.label), ['极简折角', '焦糖皮质', '奶油线圈']);
  for (const skin of C.CAT_SKINS) {
    assert.equal(skin.isCustom, false, skin.id);
    assert.ok(text(skin.description), `${skin.id}.description`);
  }
  assert.equal(C.getSkinById('silver_fold').isCustom, false);
});

// Ids read from stored settings or packages never match what every object inherits.
test('stored ids that name object built-ins fall back like any unknown id', async () => {
  const { getDaydreamItemsForSpecies } = await import('../../../frontend-dist/src/engine/daydreamBubble.js');
  const { resolveSpeciesRecycleAction } = await import('../../../frontend-dist/src/engine/recycleRuntimeBridge.js');
  const skin = C.getSkinById('liquid_black');
  const plain = C.resolveDeskTheme(skin, { deskKeyboardTheme: 'no_such_theme' });
  for (const id of ['constructor', 'toString', '__proto__', 'hasOwnProperty']) {
    assert.deepEqual(C.resolveDeskTheme(skin, { deskKeyboardTheme: id }), plain, `keyboard theme ${id}`);
    assert.deepEqual(getDaydreamItemsForSpecies(id), getDaydreamItemsForSpecies('cat'), `daydream species ${id}`);
    assert.equal(resolveSpeciesRecycleAction(id, 0), resolveSpeciesRecycleAction('cat', 0), `recycle action of species ${id}`);
    assert.equal(C.getSpeciesTemperament(id), 'standard', `temperament of species ${id}`);
    C.registerCustomSkinsProvider(() => [{ id: 'odd', species: id }]);
    assert.equal(C.getHeadphoneStyleLabel('glasses', 'odd'), '专属配饰', `signature of species ${id}`);
  }
});

// Pages edit a deep copy of the frozen defaults; the copy behaves as the defaults do.
test('a deep copy of the defaults is editable and reads as the untouched defaults', () => {
  const copy = C.createDefaultConfig();
  assert.throws(() => { 'use strict'; C.DEFAULT_CONFIG.petEyeStyles.cat = 'starry'; }, TypeError);
  copy.petEyeStyles.frog = 'auto';
  copy.hotkeys.toggleFishing = copy.hotkeys.toggleFishing ?? null;
  assert.notEqual(copy.petEyeStyles, C.DEFAULT_CONFIG.petEyeStyles);
  assert.equal(C.getSpeciesEyeStyle('cat', { ...copy, catEyeStyle: 'starry' }), 'starry', 'legacy eye style with default map');
  assert.equal(C.resolvePetPersonality(C.getSkinById('liquid_black'), { ...copy, catTemperament: 'feisty' }).mode, 'feisty');
  copy.petEyeStyles.cat = 'hollow_ring';
  assert.equal(C.getSpeciesEyeStyle('cat', { ...copy, catEyeStyle: 'starry' }), 'hollow_ring', 'an edited map wins');
});
