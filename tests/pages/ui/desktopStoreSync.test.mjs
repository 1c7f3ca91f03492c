// The pages' local-state loaders (missing, broken, stored, raw or sanitised, hostile) and the fishing title badge.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  loadLocalShop, loadLocalFishing, loadLocalRestaurant, loadLocalRhythm, loadLocalNotes, renderFishingTitleBadge,
} from '../../../frontend-dist/src/ui/desktopStoreSync.js?v=1';
import { sanitizeShopState, createDefaultShopState } from '../../../frontend-dist/src/engine/shopEconomy.js?v=1';
import { sanitizeFishingState, createDefaultFishingState } from '../../../frontend-dist/src/engine/fishingRecord.js?v=1';
import { sanitizeNotesState } from '../../../frontend-dist/src/notes/notesStore.js';

const NOW = new Date(2026, 4, 6, 9).getTime();
const memory = (items) => ({ getItem: (key) => (Object.hasOwn(items, key) ? items[key] : null) });
const throwing = { getItem() { throw new Error('SecurityError'); } };

const SHOP = { stars: 12, lifetimeStars: 30, unlockedIds: ['wizard_hat'] };
const FISHING = { totalCatches: 2, equippedRodId: 'rod_bamboo' };
const RESTAURANT = { stageRecords: { 1: { clears: 1 } }, futureField: 'kept' };
const RHYTHM = { audioOffsetMs: 40, futureField: 'kept' };
const NOTES = { revision: 3, notes: [{ id: 'n_1_abcd', text: 'buy milk', createdAt: NOW - 1000, updatedAt: NOW - 1000 }] };

const LOADERS = [
  // [name, key, stored value, load(options), what a usable record gives, what nothing usable gives]
  ['shop', 'pawvella_shop_v1', SHOP, (o) => loadLocalShop(o), sanitizeShopState, () => createDefaultShopState()],
  ['shop raw', 'pawvella_shop_v1', SHOP, (o) => loadLocalShop({ ...o, raw: true }), (v) => v, () => null],
  ['fishing', 'pawvella_fishing_v1', FISHING, (o) => loadLocalFishing(o), sanitizeFishingState, () => createDefaultFishingState()],
  ['fishing raw', 'pawvella_fishing_v1', FISHING, (o) => loadLocalFishing({ ...o, raw: true }), (v) => v, () => null],
  ['restaurant', 'pawvella_restaurant_v1', RESTAURANT, (o) => loadLocalRestaurant(o), (v) => v, () => null],
  ['rhythm', 'pawvella_rhythm_v1', RHYTHM, (o) => loadLocalRhythm(o), (v) => v, () => null],
  ['notes', 'pawvella_notes_v1', NOTES, (o) => loadLocalNotes({ ...o, now: NOW }), (v) => sanitizeNotesState(v, NOW), () => sanitizeNotesState(null, NOW)],
  ['notes raw', 'pawvella_notes_v1', NOTES, (o) => loadLocalNotes({ ...o, raw: true }), (v) => v, () => null],
];

test('each loader reads its key: a stored record, and missing, broken or unreadable storage', () => {
  for (const [name, key, value, load, usable, nothing] of LOADERS) {
    const cases = [
      ['stored', memory({ [key]: JSON.stringify(value) }), usable(value)],
      ['missing key', memory({}), nothing()],
      ['empty text', memory({ [key]: '' }), nothing()],
      ['bad JSON', memory({ [key]: '{"stars": 1' }), nothing()],
      ['JSON that is not an object', memory({ [key]: '[1,2]' }), nothing()],
      ['storage that throws', throwing, nothing()],
      ['no storage', null, nothing()],
      ['another key only', memory({ pawvella_other_v1: JSON.stringify(value) }), nothing()],
    ];
    for (const [label, storage, want] of cases) assert.deepEqual(load({ storage }), want, `${name}: ${label}`);
  }
});

test('without a storage given the page\'s local storage is read', (t) => {
  const had = Object.hasOwn(globalThis, 'localStorage');
  const saved = globalThis.localStorage;
  Object.defineProperty(globalThis, 'localStorage', { value: memory({ pawvella_rhythm_v1: JSON.stringify(RHYTHM) }), configurable: true, writable: true });
  t.after(() => {
    if (had) globalThis.localStorage = saved;
    else delete globalThis.localStorage;
  });
  assert.deepEqual(loadLocalRhythm(), RHYTHM);
  assert.equal(loadLocalShop().stars, 0, 'no shop stored: the default state');
});

test('a hostile stored record comes back sanitised, and raw reads leave it to the caller', () => {
  const shopText = '{"stars":-5,"lifetimeStars":"9999","unlockedIds":["wizard_hat",7,{"x":1}],"__proto__":{"polluted":true},'
    + '"equippedBySpecies":{"cat":{"head":"<img src=x onerror=alert(1)>"}}}';
  const fishingText = '{"speciesRecords":{"__proto__":{"catchCount":5}},"equippedRodId":"<img src=x onerror=alert(1)>","totalCatches":-4}';
  const storage = memory({ pawvella_shop_v1: shopText, pawvella_fishing_v1: fishingText });

  const shop = loadLocalShop({ storage });
  assert.deepEqual(shop, sanitizeShopState(JSON.parse(shopText)), 'the shop store\'s own sanitiser');
  assert.equal(shop.stars, 0, 'negative stars');
  assert.equal(shop.lifetimeStars, 0, 'a text for a count');
  assert.ok(shop.unlockedIds.every((id) => typeof id === 'string'), 'only text ids stay owned');
  assert.equal(shop.equippedBySpecies.cat.head, null, 'an item that is not owned is not worn');
  assert.equal({}.polluted, undefined, 'no prototype reached');

  const fishing = loadLocalFishing({ storage });
  assert.deepEqual(fishing, sanitizeFishingState(JSON.parse(fishingText)), 'the fishing record\'s own sanitiser');
  assert.equal(fishing.equippedRodId, 'rod_bamboo', 'an unknown rod falls back to the free one');
  assert.equal(fishing.totalCatches, 0, 'negative catches');
  assert.equal(Object.keys(fishing.speciesRecords).length, 0, 'no record under a prototype key');

  assert.equal(loadLocalShop({ storage, raw: true }).stars, -5, 'raw: as stored');
});

// A small element stand-in: children, text, classes, data set and attributes; markup is refused.
function createElement(doc, tag) {
  const el = {
    tag, ownerDocument: doc, className: '', dataset: {}, attributes: {}, children: [], rebuilds: 0,
    get textContent() { return this.text ?? this.children.map((c) => c.textContent).join(''); },
    set textContent(value) { this.children = []; this.text = String(value); },
    set innerHTML(value) { throw new Error(`markup set: ${value}`); },
    setAttribute(name, value) { this.attributes[name] = String(value); },
    replaceChildren(...nodes) { this.text = undefined; this.children = nodes; this.rebuilds += 1; },
  };
  return el;
}
const createDoc = () => {
  const doc = { created: [] };
  doc.createElement = (tag) => {
    const el = createElement(doc, tag);
    doc.created.push(tag);
    return el;
  };
  return doc;
};

test('the title badge: star and label, tone classes, hidden, and text never read as markup', () => {
  const cases = [
    // [name, title, options, class, text]
    ['shown', { id: 't1', tone: 'legendary', label: '传说见证者' }, {}, 'title-badge tone-legendary', '✦传说见证者'],
    ['tone missing', { id: 't1', label: '钓鱼新手' }, {}, 'title-badge tone-common', '✦钓鱼新手'],
    ['no title', null, {}, 'title-badge is-hidden', ''],
    ['not visible', { id: 't1', tone: 'rare', label: 'x' }, { visible: false }, 'title-badge is-hidden', ''],
    ['markup in the label', { id: 't2', tone: 'epic', label: '<img src=x onerror=alert(1)>' }, {}, 'title-badge tone-epic', '✦<img src=x onerror=alert(1)>'],
  ];
  for (const [name, title, options, cls, text] of cases) {
    const doc = createDoc();
    const el = createElement(doc, 'div');
    el.textContent = 'old';
    renderFishingTitleBadge(el, title, 'title-badge', options);
    assert.equal(el.className, cls, `${name}: class`);
    assert.equal(el.textContent, text, `${name}: text`);
    assert.ok(doc.created.every((tag) => tag === 'span'), `${name}: only the two spans are made`);
    if (text) {
      const [star, label] = el.children;
      assert.deepEqual([star.className, star.attributes['aria-hidden'], star.textContent], ['title-star', 'true', '✦'], `${name}: the star`);
      assert.equal(label.className, '', `${name}: no label class asked for`);
    }
  }
  const el = createElement(createDoc(), 'div');
  renderFishingTitleBadge(el, { id: 't1', tone: 'rare', label: 'x' }, 'qm-badge', { labelClass: 'title-label' });
  assert.equal(el.children[1].className, 'title-label', 'the label class');
});

test('a cached title badge is rebuilt only when id, tone or label changed, and keeps its content while hidden', () => {
  const el = createElement(createDoc(), 'span');
  const opts = { cacheDatasetKey: 'titleKey' };
  const steps = [
    // [title, options, class, dataset key, rebuilds so far, text]
    [{ id: 't1', tone: 'rare', label: '老练钓手' }, opts, 'title-badge tone-rare', 't1:rare:老练钓手', 1, '✦老练钓手'],
    [{ id: 't1', tone: 'rare', label: '老练钓手' }, opts, 'title-badge tone-rare', 't1:rare:老练钓手', 1, '✦老练钓手'],
    [{ id: 't1', label: '老练钓手' }, opts, 'title-badge tone-common', 't1:common:老练钓手', 2, '✦老练钓手'],
    [{ id: 't1', label: '新称号' }, opts, 'title-badge tone-common', 't1:common:新称号', 3, '✦新称号'],
    [null, opts, 'title-badge is-hidden', 't1:common:新称号', 3, '✦新称号'],
    [{ id: 't1', label: '新称号' }, { ...opts, visible: false }, 'title-badge is-hidden', 't1:common:新称号', 3, '✦新称号'],
    [{ id: 't1', label: '新称号' }, opts, 'title-badge tone-common', 't1:common:新称号', 3, '✦新称号'],
    [{ id: 't2', label: '新称号' }, opts, 'title-badge tone-common', 't2:common:新称号', 4, '✦新称号'],
  ];
  steps.forEach(([title, options, cls, key, rebuilds, text], i) => {
    renderFishingTitleBadge(el, title, 'title-badge', options);
    assert.deepEqual([el.className, el.dataset.titleKey, el.rebuilds, el.textContent], [cls, key, rebuilds, text], `step ${i}`);
  });
  const plain = createElement(createDoc(), 'span');
  renderFishingTitleBadge(plain, { id: 't1', label: 'a' }, 'title-badge');
  renderFishingTitleBadge(plain, { id: 't1', label: 'a' }, 'title-badge');
  assert.equal(plain.rebuilds, 2, 'without caching every call rebuilds');
  assert.deepEqual(plain.dataset, {}, 'and stores no key');
});
