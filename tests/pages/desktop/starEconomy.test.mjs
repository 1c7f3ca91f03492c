// Stars the pet earns by itself, with a scripted shop store, activity runtime and renderer: what each earning
// saves, celebrates and broadcasts, and when it does nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createStarEconomy, KEY_BROADCAST_MS } from '../../../frontend-dist/src/desktop/starEconomy.js';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

function rig({ shop = {}, config = {}, docked = false, minigame = false, open = { settings: true }, inShell = true } = {}) {
  const loop = createFakeLoop();
  const log = [];
  const persistence = {
    shop,
    saveShopStateNow: (force, o) => log.push(['save', o || {}]),
    lazyShopSave: () => log.push(['lazy']),
  };
  const activity = {
    noteKeyActivityForRecap: () => log.push(['recapKey']), noteClickActivityForRecap: () => log.push(['recapClick']),
    recordActivityEcosystem: (kind, n) => log.push(['activity', kind, n]), recordActivityPomodoro: (m) => log.push(['pomodoro', m]),
  };
  const renderer = { triggerShopCelebrate: () => log.push(['celebrate']), spawnStarFloat: (n) => log.push(['float', n]) };
  const eco = createStarEconomy({
    persistence, activity, now: () => 1_000_000 + loop.now(), timers: loop, config: () => config, docked: () => docked,
    minigameOpen: () => minigame, renderer: () => renderer, broadcastState: () => log.push(['broadcast']), syncTray: () => log.push(['tray']),
    announceShop: () => log.push(['shopSummary']),
    renderBadge: (c) => log.push(['badge', c]), openWindows: () => open, inShell: () => inShell,
  });
  return { eco, loop, log, persistence, kinds: () => log.map((e) => e[0]) };
}

test('a key that completes a star: activity, passive save, celebration, badge pop, broadcast, tray', () => {
  const r = rig({ shop: { stars: 4, lifetimeStars: 4, actionProgress: 99 } });
  assert.equal(r.eco.onKeyActivity(), 1);
  assert.equal(r.persistence.shop.stars, 5);
  assert.deepEqual(r.log, [['recapKey'], ['activity', 'stars', 1], ['save', { passive: true }], ['celebrate'], ['float', 1],
    ['badge', true], ['broadcast'], ['shopSummary'], ['tray']]);
  const docked = rig({ shop: { actionProgress: 99 }, docked: true, config: { showStarFloat: false } });
  docked.eco.onKeyActivity();
  assert.ok(!docked.kinds().includes('celebrate') && !docked.kinds().includes('float'), 'no celebration while docked');
  const noFloat = rig({ shop: { actionProgress: 99 }, config: { showStarFloat: false } });
  noFloat.eco.onKeyActivity();
  assert.ok(noFloat.kinds().includes('celebrate') && !noFloat.kinds().includes('float'));
});

test('progress without a star: a lazy save and one broadcast per 320 ms, only to the settings or shop window', () => {
  const r = rig({ shop: { actionProgress: 10 } });
  for (let i = 0; i < 3; i += 1) r.eco.onKeyActivity();
  r.eco.onClickActivity();
  assert.equal(r.persistence.shop.actionProgress, 13);
  assert.equal(r.kinds().filter((k) => k === 'lazy').length, 3);
  assert.equal(r.kinds().filter((k) => k === 'broadcast').length, 0, 'the broadcast waits');
  r.loop.advance(KEY_BROADCAST_MS);
  assert.equal(r.kinds().filter((k) => k === 'broadcast').length, 1, 'keys within the wait share one broadcast');
  const closed = rig({ open: { fishing: true } });
  closed.eco.onKeyActivity();
  closed.loop.advance(1000);
  assert.ok(!closed.kinds().includes('broadcast'), 'no settings or shop window: no broadcast');
  const preview = rig({ open: {}, inShell: false });
  preview.eco.onKeyActivity();
  preview.loop.advance(1000);
  assert.ok(preview.kinds().includes('broadcast'), 'outside the shell every broadcast goes out');
});

test('showcase mode earns nothing; a daydream is skipped during a minigame and within 25 s of the last one', () => {
  const show = rig({ config: { showcaseMode: true }, shop: { actionProgress: 99 } });
  assert.equal(show.eco.onKeyActivity(), 0);
  show.eco.onClickActivity();
  assert.equal(show.eco.onDaydreamPop(), 0);
  assert.deepEqual(show.log, []);
  assert.equal(show.persistence.shop.actionProgress, 99);
  const game = rig({ minigame: true, shop: { actionProgress: 95 } });
  assert.equal(game.eco.onDaydreamPop(), 0);
  assert.deepEqual(game.log, []);
  const r = rig({ shop: { actionProgress: 95 } });
  assert.equal(r.eco.onDaydreamPop(), 1);
  assert.equal(r.persistence.shop.actionProgress, 5);
  const before = r.log.length;
  r.loop.advance(24_000);
  assert.equal(r.eco.onDaydreamPop(), 0);
  assert.equal(r.log.length, before, 'a throttled pop changes nothing');
  assert.equal(r.persistence.shop.actionProgress, 5);
});

test('a finished focus run earns by its minutes and is recorded; a skipped one or a break earns nothing', () => {
  const rows = [
    [{ completed: true, focusSec: 1500, plannedSec: 1500 }, 20, 25],
    [{ completed: true, focusSec: 598, plannedSec: 1500 }, 8, 10],
    [{ completed: true, focusSec: 3600, plannedSec: 597 }, 0, 9],
  ];
  for (const [info, stars, minutes] of rows) {
    const r = rig({ shop: { stars: 1 } });
    assert.equal(r.eco.onPhaseComplete('focus', 1, info), stars, JSON.stringify(info));
    assert.equal(r.persistence.shop.lifetimePomodoros, 1);
    assert.deepEqual(r.log.find((e) => e[0] === 'pomodoro'), ['pomodoro', minutes]);
    assert.deepEqual(r.log.find((e) => e[0] === 'save'), ['save', stars ? { passive: false } : {}], 'saved with a sync');
  }
  for (const [phase, info] of [['break', { completed: true, focusSec: 1500, plannedSec: 1500 }], ['focus', { completed: false, focusSec: 0, plannedSec: 1500 }]]) {
    const r = rig();
    assert.equal(r.eco.onPhaseComplete(phase, 1, info), 0);
    assert.deepEqual(r.log, []);
  }
});

test('the stars of every earning count in the day\'s activity as granted, once', () => {
  const rows = [
    // name, shop before, earning, stars granted
    ['the hundredth key', { actionProgress: 99 }, (eco) => eco.onKeyActivity(), 1],
    ['a key short of a star', { actionProgress: 10 }, (eco) => eco.onKeyActivity(), 0],
    ['a daydream that completes a star', { actionProgress: 95 }, (eco) => eco.onDaydreamPop(), 1],
    ['a daydream short of a star', { actionProgress: 50 }, (eco) => eco.onDaydreamPop(), 0],
    ['a 25-minute focus run', {}, (eco) => eco.onPhaseComplete('focus', 1, { completed: true, focusSec: 1500, plannedSec: 1500 }), 20],
    ['a 9-minute focus run', {}, (eco) => eco.onPhaseComplete('focus', 1, { completed: true, focusSec: 540, plannedSec: 540 }), 0],
    ['a completed note', {}, (eco) => eco.onNotesBonus(3), 3],
    ['a note bonus in part', {}, (eco) => eco.onNotesBonus(2.7), 2],
    ['a note bonus of nothing', {}, (eco) => eco.onNotesBonus(-1), 0],
  ];
  for (const [name, shop, earn, stars] of rows) {
    const r = rig({ shop: { stars: 0, lifetimeStars: 0, ...shop } });
    earn(r.eco);
    assert.deepEqual(r.log.filter((e) => e[0] === 'activity'), stars ? [['activity', 'stars', stars]] : [], name);
    assert.equal(r.persistence.shop.lifetimeStars, stars, `${name}: granted`);
  }
});
