// Skins of the desk species: which record is taken for an id, palettes laid over as six-digit hex only, and
// which custom pictures may load.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { resolveSpeciesSkin, collectSkinTextureUrls, layPaletteOver } from '../../../../frontend-dist/src/engine/species/speciesSkins.js';
import { CAPYBARA_SKINS } from '../../../../frontend-dist/src/engine/capybaraConfig.js';
import { CORGI_SKINS } from '../../../../frontend-dist/src/engine/corgiConfig.js';
import { CHINCHILLA_SKINS } from '../../../../frontend-dist/src/engine/chinchillaConfig.js';

const lookupOf = (records) => (id) => records.find((r) => r.id === id) || { id: 'liquid_black', species: 'cat' };

test('a record is taken when it is of the species and passes its check, else the list entry or the first', () => {
  const records = [
    { id: 'custom:full', species: 'capybara', fur: '#aa8866', snout: '#665544' },
    { id: 'custom:bare', species: 'capybara', fur: '#aa8866' },
    { id: 'custom:corgi', species: 'corgi', fur: '#aa8866', cream: '#ffffff' },
  ];
  const capy = (id) => resolveSpeciesSkin(id, { species: 'capybara', list: CAPYBARA_SKINS, lookup: lookupOf(records), accept: (s) => typeof s.snout === 'string' });
  const rows = [
    ['custom:full', 'custom:full', '#aa8866'],
    ['custom:bare', 'zen_capybara', CAPYBARA_SKINS[0].fur],
    ['custom:corgi', 'zen_capybara', CAPYBARA_SKINS[0].fur],
    ['zen_capybara', 'zen_capybara', CAPYBARA_SKINS[0].fur],
    ['liquid_black', 'zen_capybara', CAPYBARA_SKINS[0].fur],
  ];
  for (const [id, want, fur] of rows) {
    const s = capy(id);
    assert.deepEqual([s.id, s.fur], [want, fur], id);
  }
  const corgi = resolveSpeciesSkin('custom:x', { species: 'corgi', list: CORGI_SKINS, lookup: () => ({ id: 'custom:x', species: 'corgi', fur: '#123456' }), accept: (s) => typeof s.cream === 'string' });
  assert.equal(corgi.id, 'golden_corgi', 'a corgi record without cream falls back');
});

test('a laid-over palette keeps the list colour for every field the record lacks or gives in another form', () => {
  const record = {
    id: 'custom:grey', species: 'chinchilla', fur: '#8D9093', belly: 'red', chevron: '#abc', furShade: '#12345', nose: 42,
    deskTheme: { base: '#010203', keyPlain: 'url(x)' }, textures: { body: 'data:image/png;base64,AAAA' }, name: 'Grey',
  };
  const s = resolveSpeciesSkin('custom:grey', { species: 'chinchilla', list: CHINCHILLA_SKINS, lookup: () => record });
  const base = CHINCHILLA_SKINS[0];
  assert.equal(s.fur, '#8d9093', 'a six-digit colour is taken');
  for (const k of ['belly', 'chevron', 'furShade', 'nose', 'mushroomRed', 'leafGreen', 'rainBlue']) assert.equal(s[k], base[k], `${k} keeps the list colour`);
  assert.deepEqual([s.deskTheme.base, s.deskTheme.keyPlain, s.deskTheme.keyAccent], ['#010203', base.deskTheme.keyPlain, base.deskTheme.keyAccent]);
  assert.deepEqual([s.name, s.textures.body], ['Grey', 'data:image/png;base64,AAAA']);
  assert.equal(layPaletteOver(base, null).fur, base.fur);
});

test('only PNG, JPEG and WebP data URLs may load; every other picture is refused with a warning for its slot', () => {
  const warnings = [];
  const skin = {
    textures: {
      body: 'data:image/png;base64,iVBORw0KGgo=', head: 'https://example.invalid/head.png', sploot: 'data:image/svg+xml;base64,PHN2Zy8+',
      armL: 'data:image/webp;base64,UklGRg==', tail: 'javascript:alert(1)', extra: 'data:image/jpeg;base64,/9j/4AAQ',
    },
  };
  const got = collectSkinTextureUrls(skin, ['body', 'head', 'sploot', 'armL', 'tail', 'extra', 'none'], (key, text) => warnings.push([key, text]), 'Probe');
  assert.deepEqual(got.map(([slot]) => slot), ['body', 'armL', 'extra']);
  assert.deepEqual(warnings.map(([, text]) => text.match(/: (\w+)$/)[1]), ['head', 'sploot', 'tail']);
  assert.ok(warnings.every(([key, text]) => key.startsWith('refused:') && text.startsWith('[Probe]') && /refused/.test(text)));
  assert.deepEqual(collectSkinTextureUrls({ textures: { body: 'data:image/png;base64,AA\n<x>' } }, ['body'], () => {}, 'P'), [], 'nothing after the payload');
  assert.deepEqual(collectSkinTextureUrls({}, ['body'], () => assert.fail('no warning'), 'P'), []);
});
