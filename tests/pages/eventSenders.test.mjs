// Every event a page listens for has a sender: a page that emits it or the native side.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { scanEvents, scanModule } from './eventSenders.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const { listeners, senders } = scanEvents({ pagesRoot: fromRepo('frontend-dist/src'), nativeRoot: fromRepo('src') });

// Listened for on purpose with no sender.
const NO_SENDER = {
  'restaurant-stars-commit': 'the hub books a bare star count from it; no page sends it (the restaurant reports its stars with its rewards)',
  'input-permission-changed': 'sent only where reading input needs a permission the user grants; here check_input_permission always answers true',
};
// The shop window's requests to the pet page: checked once the shop page is there.
const SHOP_PAGE = fromRepo('frontend-dist/shop.html');
const fromShopPage = (name) => name.startsWith('shop-') && [...listeners.get(name)].every((f) => f.startsWith('desktop/'));

test('the scan finds the listeners of every kind of page', () => {
  for (const name of ['pet-drag-motion', 'restaurant-pet-state', 'pet-state', 'config-updated', 'fishing-pet-sprite-updated', 'notes-state-updated', 'snow-surfaces', 'hotkey-recording']) {
    assert.ok(listeners.has(name), `${name} is listened for`);
  }
  assert.ok(listeners.size > 80, `${listeners.size} event names`);
});

test('every event a page listens for has a sender in the pages or the native side', (t) => {
  const missing = [];
  const waiting = [];
  for (const [name, files] of listeners) {
    if (senders.has(name) || Object.hasOwn(NO_SENDER, name)) continue;
    if (!existsSync(SHOP_PAGE) && fromShopPage(name)) waiting.push(name);
    else missing.push(`${name} (listened in ${[...files].join(', ')})`);
  }
  if (waiting.length) t.diagnostic(`waiting for the shop page: ${waiting.sort().join(', ')}`);
  assert.deepEqual(missing, []);
});

test('the events listened for without a sender are still so', () => {
  for (const name of Object.keys(NO_SENDER)) {
    assert.ok(listeners.has(name), `${name} is still listened for`);
    assert.equal(senders.has(name), false, `${name} has a sender now: drop it from NO_SENDER`);
  }
});

test('a listener loses its sender when the emit goes', () => {
  const listener = "listen('pet-state', (e) => apply(e)); const table = [['music-rhythm', onBeat]];";
  const sender = "emitTo('rhythm', 'pet-state', payload); send('music-rhythm', {});";
  const both = scanModule(`${listener}\n${sender}`);
  assert.deepEqual([...new Set(both.listened)].sort(), ['music-rhythm', 'pet-state']);
  assert.deepEqual([...new Set(both.sent)].sort(), ['music-rhythm', 'pet-state']);
  assert.deepEqual(scanModule(listener).sent, [], 'no sender left');
  assert.deepEqual(scanModule("const EVENT = 'hotkey-recording'; emit(EVENT, {});").sent, ['hotkey-recording'], 'a named constant');
  assert.deepEqual(scanModule("createScale({ emitEvent: 'rhythm-scale-changed' });").sent, ['rhythm-scale-changed'], 'an emitEvent option');
});
