// The quick menu's progress lines read from local storage: each record's rule, and the cache that
// re-reads only what changed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createSummaryCache, displayPct, notesCountsFromEvent, notesSummary, readFishingTitle, readStoredIdleMode, restaurantProgress,
  rhythmProgress,
} from '../../../frontend-dist/src/ui/quickMenuSummaries.js';

const stages = (n, value = { clears: 1 }) => Object.fromEntries(Array.from({ length: n }, (_, i) => [String(i + 1), value]));

test('the angler title needs a known id and its achievement unlocked', () => {
  const cases = [
    ['unlocked true', { equippedTitleId: 'title_starry_shore', achievementsUnlocked: { ach_starry_night_angler: true } }, '星夜守岸:rare'],
    ['unlocked record', { equippedTitleId: ' title_curator ', achievementsUnlocked: { ach_full_aquarium: { at: 3 } } }, '生态馆长:rare'],
    ['unlocked by a number only', { equippedTitleId: 'title_curator', achievementsUnlocked: { ach_full_aquarium: 5 } }, null],
    ['not unlocked', { equippedTitleId: 'title_curator', achievementsUnlocked: {} }, null],
    ['unknown title', { equippedTitleId: 'title_nobody', achievementsUnlocked: { ach_full_aquarium: true } }, null],
    ['achievement only on the prototype', JSON.parse('{"equippedTitleId":"title_curator","achievementsUnlocked":{"__proto__":{"ach_full_aquarium":true}}}'), null],
    ['not an object', 'title_curator', null],
  ];
  for (const [name, record, want] of cases) {
    const title = readFishingTitle(record);
    assert.equal(title ? `${title.label}:${title.tone}` : null, want, name);
  }
  assert.equal(readStoredIdleMode({ idleMode: 1 }), true, 'truthy idle mode');
  assert.equal(readStoredIdleMode(JSON.parse('{"__proto__":{"idleMode":true}}')), false, 'idle mode on the prototype');
});

test('restaurant progress: stages first, then endless, then recipes', () => {
  const cases = [
    ['all stages, no endless', { stageRecords: stages(20) }, '20关全通 · 无尽夜市', 100],
    ['all stages and endless', { stageRecords: stages(20, { bestStars: 2 }), endlessBestServed: 15 }, '20关全通 · 夜市15单', 100],
    ['stars count as a clear', { stageRecords: { 1: { clears: 0, bestStars: 3 }, 2: { clears: 2 }, 3: { clears: 0 } } }, '已通 2/20 关', 10],
    ['stages and endless', { stageRecords: { 4: { clears: 1 } }, endlessBestServed: 7.9 }, '1/20关 · 夜市7单', 5],
    ['keys outside 1..20 and non-records', { stageRecords: { 0: { clears: 1 }, 21: { clears: 1 }, 1.5: { clears: 1 }, 2: 1, '': { clears: 1 } },
      dishRecords: { sunny_egg: {} } }, '菜谱 1/30', 3],
    ['the same stage twice', { stageRecords: { 1: { clears: 1 }, '01': { clears: 1 } } }, '已通 1/20 关', 5],
    ['only catalogue dishes count', { dishRecords: { sunny_egg: {}, egg_rice: { n: 1 }, moon_cake: {}, tomato_egg: true } }, '菜谱 2/30', 7],
    ['nothing yet', { stageRecords: {}, dishRecords: {} }, '第1关 · 像素饭馆', 8],
    ['not a record', null, '第1关 · 像素饭馆', 0],
    ['an array', [], '第1关 · 像素饭馆', 0],
  ];
  for (const [name, record, text, pct] of cases) assert.deepEqual(restaurantProgress(record), { text, pct }, name);
});

test('rhythm progress counts tracks at the three difficulties', () => {
  const record = {
    chartRecords: {
      'neon_alley:fever': { bestScore: 5, clears: 0 },
      'neon_alley:chill': { clears: 1, fc: true },
      'neon_alley:hard': { clears: 4 },
      'vinyl_morning:groove': { clears: 0, bestScore: 0 },
      'mocha_jazz:groove': { clears: 2, ap: true },
      'mocha_jazz:groove:x': { clears: 2 },
      'lost_track:chill': { clears: 2 },
      'disco_paws:chill': 'played',
    },
  };
  assert.deepEqual(rhythmProgress(record), { text: '2/8曲 · 2全连', pct: 25 }, 'two tracks, two full combos');
  assert.deepEqual(rhythmProgress({ chartRecords: { 'neon_alley:fever': { bestScore: 5, clears: 0 } } }), { text: '1/8曲 · 0全连', pct: 13 },
    'a score without a clear counts');
  assert.deepEqual(rhythmProgress({ chartRecords: { 'neon_alley:hard': { clears: 4 } } }), { text: '8首像素曲 · 4轨起舞', pct: 0 },
    'a difficulty outside the three');
  assert.deepEqual(rhythmProgress('x'), { text: '8首像素曲 · 4轨起舞', pct: 0 }, 'not a record');
});

test('bars: empty stays empty, any progress shows at least a tenth', () => {
  for (const [pct, want] of [[0, 0], [-4, 0], [3, 10], [10, 10], [55, 55], [140, 100], [NaN, 0]]) {
    assert.equal(displayPct(pct), want, `pct ${pct}`);
  }
});

test('notes: live active notes and the due reminders among them', () => {
  const now = 1_000_000;
  const record = {
    updatedAt: 500,
    notes: [
      { id: 'a', text: 'buy milk', createdAt: 100, updatedAt: 200 },
      { id: 'b', text: 'tombstoned at its time', createdAt: 100, updatedAt: 300 },
      { id: 'c', text: 'older tombstone', createdAt: 100, updatedAt: 400 },
      { id: 'd', text: 'due', createdAt: 100, remindAt: now - 1, remindDismissedAt: 0 },
      { id: 'e', text: 'dismissed', createdAt: 100, remindAt: now - 10, remindDismissedAt: now - 5 },
      { id: 'f', text: 'later', createdAt: 100, remindAt: now + 60000 },
      { id: 'g', text: 'done', status: 'done', createdAt: 100, remindAt: now - 1 },
      { id: 'h', text: '   ', createdAt: 100 },
      { id: 'bad id!', text: 'x', createdAt: 100 },
      { id: 'a', text: 'done on a tie', status: 'done', createdAt: 100, updatedAt: 200 },
    ],
    deletedIds: { b: 300, c: 399 },
  };
  assert.deepEqual(notesSummary(record, now), { activeCount: 4, dueCount: 1 }, 'c d e f active; d due');
  const many = { notes: Array.from({ length: 230 }, (_, i) => ({ id: `n${i}`, text: 't', createdAt: 5, remindAt: 10 })) };
  assert.deepEqual(notesSummary(many, 100), { activeCount: 200, dueCount: 200 }, 'counting stops at 200');
  assert.deepEqual(notesSummary(null, now), { activeCount: 0, dueCount: 0 }, 'no record');
  const events = [[{ activeCount: 3.7, dueCount: -1 }, { activeCount: 3, dueCount: 0 }], [{ activeCount: '2' }, { activeCount: 0, dueCount: 0 }],
    [null, null], ['x', null], [[1], null]];
  for (const [payload, want] of events) assert.deepEqual(notesCountsFromEvent(payload), want, JSON.stringify(payload));
});

function fakeStorage(items) {
  const reads = [];
  return {
    reads,
    items,
    store: { getItem: (key) => { reads.push(key); return Object.hasOwn(items, key) ? items[key] : null; } },
  };
}

test('the cache reads only after a change is signalled, and parses only changed texts', () => {
  const s = fakeStorage({ pawvella_restaurant_v1: JSON.stringify({ stageRecords: stages(2) }) });
  let now = 1000;
  const cache = createSummaryCache({ storage: () => s.store, now: () => now });
  assert.equal(cache.refresh(), true, 'the first read');
  assert.equal(cache.values.restaurant.text, '已通 2/20 关');
  const first = cache.values.restaurant;
  s.reads.length = 0;
  assert.equal(cache.refresh(), false, 'nothing signalled');
  assert.deepEqual(s.reads, [], 'no storage read while clean');

  cache.noteStorageEvent('pawvella_settings_v2');
  assert.equal(cache.isDirty(), false, 'an unrelated key');
  cache.noteStorageEvent('pawvella_rhythm_v1');
  assert.equal(cache.refresh(), false, 'signalled, but no text changed');
  assert.equal(cache.values.restaurant, first, 'unchanged text is not parsed again');

  s.items.pawvella_restaurant_v1 = '{not json';
  cache.noteStorageEvent(null);
  assert.equal(cache.refresh(), true, 'a clear signals every key');
  assert.deepEqual(cache.values.restaurant, { text: '第1关 · 像素饭馆', pct: 0 }, 'invalid JSON is no record');

  s.items.pawvella_notes_v1 = JSON.stringify({ notes: [{ id: 'a', text: 'x', createdAt: 1, remindAt: 5000 }] });
  cache.noteStorageEvent('pawvella_notes_v1');
  cache.refresh();
  assert.deepEqual(cache.values.notes, { activeCount: 1, dueCount: 0 }, 'not due yet');
  now = 6000;
  cache.refresh();
  assert.equal(cache.values.notes.dueCount, 0, 'not forced: the counts stay');
  cache.refresh(true);
  assert.equal(cache.values.notes.dueCount, 1, 'forced: recounted against the new time');
});

test('a storage that throws gives the initial summaries', () => {
  const cache = createSummaryCache({ storage: () => ({ getItem: () => { throw new Error('denied'); } }) });
  cache.refresh(true);
  assert.deepEqual(cache.values, {
    fishingTitle: null, storedIdleMode: false, restaurant: { text: '第1关 · 像素饭馆', pct: 0 },
    rhythm: { text: '8首像素曲 · 4轨起舞', pct: 0 }, notes: { activeCount: 0, dueCount: 0 },
  });
});
