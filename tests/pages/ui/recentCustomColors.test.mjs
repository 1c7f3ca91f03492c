import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createRecentColorStore, loadRecentCustomColors, normalizeShortcutHex, pushRecentCustomColor, removeRecentCustomColor,
  sanitizeRecentColors, saveRecentCustomColors,
} from '../../../frontend-dist/src/ui/recentCustomColors.js';

function memoryStorage(initial = {}, { failWrites = false } = {}) {
  const data = { ...initial };
  const writes = [];
  return {
    data, writes,
    getItem: (k) => (k in data ? data[k] : null),
    setItem: (k, v) => {
      if (failWrites) throw new Error('quota');
      writes.push([k, v]);
      data[k] = v;
    },
  };
}

test('only "#" colours count, three digits doubled, lower-cased', () => {
  const cases = [['#ABC', '#aabbcc'], [' #A1b2C3 ', '#a1b2c3'], ['abc', null], ['a1b2c3', null], ['#abcd', null], [42, null], ['', null]];
  for (const [input, want] of cases) assert.equal(normalizeShortcutHex(input), want, JSON.stringify(input));
});

test('lists stay newest first, without repeats, within the clamped limit', () => {
  const cases = [
    { name: 'repeat moves to front', run: () => pushRecentCustomColor(['#111111', '#222222'], '#222222'), want: ['#222222', '#111111'] },
    { name: 'sixth drops oldest', run: () => pushRecentCustomColor(['#111111', '#222222', '#333333', '#444444', '#555555'], '#666666'), want: ['#666666', '#111111', '#222222', '#333333', '#444444'] },
    { name: 'excluded changes nothing', run: () => pushRecentCustomColor(['#111111'], '#FFFFFF', { excludeSet: new Set(['#ffffff']) }), want: ['#111111'] },
    { name: 'without #', run: () => pushRecentCustomColor([], 'abc'), want: [] },
    { name: 'sanitise skips junk and repeats', run: () => sanitizeRecentColors(['#ABC', 'x', null, '#aabbcc', '#123456']), want: ['#aabbcc', '#123456'] },
    { name: 'limit above 8 clamps to 8', run: () => sanitizeRecentColors(Array.from({ length: 12 }, (_, i) => `#00000${i.toString(16)}`), 20).length, want: 8 },
    { name: 'limit 0 clamps to 1', run: () => sanitizeRecentColors(['#111111', '#222222'], 0), want: ['#111111'] },
    { name: 'limit no number is 5', run: () => sanitizeRecentColors(Array.from({ length: 7 }, (_, i) => `#00000${i}`), 'x').length, want: 5 },
    { name: 'not a list', run: () => sanitizeRecentColors('#111111'), want: [] },
    { name: 'remove', run: () => removeRecentCustomColor(['#111111', '#222222'], '#111'), want: ['#222222'] },
    { name: 'remove invalid', run: () => removeRecentCustomColor(['#111111'], 'zz'), want: ['#111111'] },
  ];
  for (const c of cases) assert.deepEqual(c.run(), c.want, c.name);
});

test('storage: corrupt text reads as empty and is overwritten; failed writes keep the new list', () => {
  const storage = memoryStorage({ k: '{not json' });
  assert.deepEqual(loadRecentCustomColors('k', storage), []);
  assert.deepEqual(loadRecentCustomColors('missing', storage), []);
  assert.deepEqual(loadRecentCustomColors('k', null), []);
  const store = createRecentColorStore({ storageKey: 'k', storage });
  store.record('#ABC');
  assert.equal(storage.data.k, '["#aabbcc"]');
  const broken = memoryStorage({}, { failWrites: true });
  assert.deepEqual(saveRecentCustomColors('k', ['#111111', 'junk'], broken), ['#111111']);
  const s2 = createRecentColorStore({ storageKey: 'k', storage: broken });
  assert.deepEqual(s2.record('#222222'), ['#222222'], 'the list in memory is the new one');
});

test('the store saves only real changes, notifies on record and remove, and an empty clear is silent', () => {
  const storage = memoryStorage({ k: '["#111111"]' });
  const seen = [];
  const synced = [];
  const store = createRecentColorStore({
    storageKey: 'k', storage, excludeSet: new Set(['#ffffff']), pickerGroup: 'desk',
    onChange: (list) => seen.push(list), syncPicker: (list, group) => synced.push([list, group]),
  });
  store.record('#111111');
  assert.equal(storage.writes.length, 0, 'same list: no write');
  store.record('#ffffff');
  assert.equal(storage.writes.length, 0, 'excluded: no write');
  assert.equal(seen.length, 2, 'both still notify');
  store.record('#222222');
  assert.deepEqual(store.getColors(), ['#222222', '#111111']);
  store.remove('#333333');
  assert.equal(storage.writes.length, 1, 'removing an absent colour writes nothing');
  store.remove('#222222');
  store.clear();
  assert.equal(storage.data.k, '[]', 'clear writes an empty list, the key stays');
  const writes = storage.writes.length;
  const notified = seen.length;
  store.clear();
  assert.equal(storage.writes.length, writes);
  assert.equal(seen.length, notified, 'clearing an empty store notifies nobody');
  assert.deepEqual(synced.at(-1), [[], 'desk']);
});
