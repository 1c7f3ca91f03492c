// The fishing and aquarium pages in Debian's Chromium: preview demo phases, the quick tap, a seeded
// fish landed by a controller that reads the session, the events a fake shell receives, 31 tank keys,
// and outside text shown as text. Screenshots go to test-output/fishing-pages/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { decodePng } from '../lib/golden.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/fishing-pages');
let server;
let browser;
before(async () => {
  mkdirSync(OUT, { recursive: true });
  server = await startStaticServer([fromRepo('frontend-dist')]);
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// A stand-in for the window shell's page interface: records commands and events, lets the test fire events.
function fakeShell(label) {
  window.__shellLog = { invoked: [], emitted: [], listeners: {} };
  window.__PAWVELLA_SHELL__ = {
    invoke: async (cmd, args) => { window.__shellLog.invoked.push([cmd, args ?? null]); return null; },
    listen: async (event, handler) => { window.__shellLog.listeners[event] = handler; return () => {}; },
    emit: async (event, payload) => { window.__shellLog.emitted.push([event, JSON.parse(JSON.stringify(payload ?? null))]); },
    emitTo: async () => {},
    getCurrentWindow: () => ({ label, startDragging: async () => {} }),
  };
  window.__fire = (event, payload) => window.__shellLog.listeners[event]?.({ event, payload });
}

async function open(path, { viewport = { width: 520, height: 380 }, init = null, initArg = null } = {}) {
  const page = await browser.newPage({ viewport });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error' && !m.location().url.endsWith('favicon.ico')) errors.push(m.text()); });
  if (init) await (typeof init === 'string' ? page.addInitScript(init) : page.addInitScript(init, initArg));
  await page.goto(`${server.url}/${path}`);
  return { page, errors };
}

const phaseOf = (page) => page.evaluate(async () => (await import('/src/fishing.js?v=1')).session.phase);

test('demo phases and the catch modal', { timeout: 60000 }, async () => {
  const rows = [
    ['charging', '', null], ['biting', '&shiny=1&giant=1', '✨👑 异色巨无霸咬钩！快拉竿！'], ['reeling', '&species=golden_moyu_king', null],
    ['caught', '&species=abyssal_star_whale&giant=1', null],
  ];
  for (const [phase, extra, hint] of rows) {
    const { page, errors } = await open(`fishing.html?preview=1&seed=3&demoPhase=${phase}${extra}`);
    await page.waitForTimeout(600);
    await page.screenshot({ path: `${OUT}/fishing-${phase}.png` });
    assert.deepEqual(errors, [], phase);
    if (phase !== 'caught') assert.equal(await phaseOf(page), phase);
    if (hint) assert.equal(await page.locator('#hint-pill').textContent(), hint);
    if (phase === 'caught') {
      assert.equal(await page.locator('#catch-modal').isVisible(), true);
      assert.equal(await page.locator('.modal-name').textContent(), '深渊星海鲸');
      assert.match(await page.locator('.star-text').textContent(), /^✦ \+15$/, 'legendary 10 + discovery 5');
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#catch-modal').isVisible(), false, 'Esc dismisses the modal');
      assert.equal(await phaseOf(page), 'idle');
    }
    await page.close();
  }
});

test('a quick space tap with the line out recalls it', { timeout: 30000 }, async () => {
  const { page, errors } = await open('fishing.html?preview=1&seed=11');
  await page.keyboard.down('Space');
  await page.waitForTimeout(400);
  await page.keyboard.up('Space');
  await page.waitForFunction(async () => (await import('/src/fishing.js?v=1')).session.phase === 'waiting');
  // A tap well under the page's 180 ms; the pill shows the message from the next frame on.
  await page.keyboard.down('Space');
  await page.keyboard.up('Space');
  await page.waitForFunction(() => document.querySelector('#hint-pill').textContent === '提早收竿了，按住重新抛竿', null, { timeout: 1200 });
  assert.equal(await phaseOf(page), 'idle');
  assert.deepEqual(errors, []);
  await page.close();
});

test('from a seed, a controller reading the session lands a fish', { timeout: 90000 }, async () => {
  const { page, errors } = await open('fishing.html?preview=1&seed=7');
  const landed = await page.evaluate(async () => {
    const { session } = await import('/src/fishing.js?v=1');
    const key = (type, k) => window.dispatchEvent(new KeyboardEvent(type, { key: k, code: k === ' ' ? 'Space' : `Key${k.toUpperCase()}` }));
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    const until = async (fn, ms) => {
      const end = performance.now() + ms;
      while (performance.now() < end) {
        if (fn()) return true;
        await wait(20);
      }
      return false;
    };
    for (let attempt = 0; attempt < 8; attempt += 1) {
      key('keydown', ' ');
      await wait(500);
      key('keyup', ' ');
      if (!(await until(() => session.phase === 'biting', 8000))) continue;
      key('keydown', ' ');
      key('keyup', ' ');
      let held = null;
      await until(() => {
        const want = session.reel.pos > 0.03 ? 'a' : session.reel.pos < -0.03 ? 'd' : null;
        if (want !== held) {
          if (held) key('keyup', held);
          if (want) key('keydown', want);
          held = want;
        }
        return session.phase !== 'reeling';
      }, 20000);
      if (held) key('keyup', held);
      if (session.phase === 'caught') return true;
    }
    return false;
  });
  assert.equal(landed, true, 'a fish was landed');
  await page.waitForSelector('#catch-modal:not([hidden])');
  assert.match(await page.locator('.star-text').textContent(), /^✦ \+\d+$/);
  await page.screenshot({ path: `${OUT}/fishing-landed.png` });
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('pawvella_fishing_v1')));
  assert.equal(stored.totalCatches, 1, 'the page wrote its record');
  assert.deepEqual(errors, []);
  await page.close();
});

// Mean luminance (0..255) of a PNG's pixels.
function luminance(png) {
  const { data } = decodePng(png);
  let sum = 0;
  for (let i = 0; i < data.length; i += 4) sum += 0.2126 * data[i] + 0.7152 * data[i + 1] + 0.0722 * data[i + 2];
  return sum / (data.length / 4);
}

test('an idle catch at night shows its ribbon on paper, readable over the dark lake', { timeout: 30000 }, async () => {
  const { page, errors } = await open('fishing.html', { init: fakeShell, initArg: 'fishing' });
  await page.waitForFunction(() => window.__shellLog?.emitted.some(([e]) => e === 'pet-action'));
  await page.evaluate(() => window.__fire('pet-state-update', { config: { soundEnabled: false }, fishing: { idleMode: true, fishingTimeMode: 'night' } }));
  await page.evaluate(async () => {
    const { session } = await import('/src/fishing.js?v=1');
    const { getFishById } = await import('/src/engine/fishingCatalog.js?v=1');
    // A bite left to the idle rod: it lands the fish by itself.
    Object.assign(session, { idleMode: true, phase: 'biting', biteRemainingSec: 0.01, castOriginMode: 'idle',
      activeFish: { species: getFishById('clownfish'), weightKg: 0.2, isShiny: false, baitIdUsed: null, pityTriggered: false } });
  });
  await page.waitForSelector('#catch-ribbon:not([hidden])');
  await page.screenshot({ path: `${OUT}/fishing-night-idle-ribbon.png` });
  const lake = luminance(await page.screenshot({ clip: { x: 0, y: 120, width: 520, height: 60 } }));
  const ribbon = luminance(await page.locator('#catch-ribbon').screenshot());
  assert.ok(lake < 110, `the night lake is dark (${lake.toFixed(0)})`);
  assert.ok(ribbon > 200, `the ribbon is light paper (${ribbon.toFixed(0)})`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('inside a shell: commit payloads, state events and outside text', { timeout: 30000 }, async () => {
  const { page, errors } = await open('fishing.html', { init: fakeShell, initArg: 'fishing' });
  await page.waitForFunction(() => window.__shellLog?.emitted.some(([e]) => e === 'pet-action'));
  await page.evaluate(() => window.__fire('pet-state-update', { config: { soundEnabled: false }, fishing: { idleMode: true, workshop: { baits: { bait_giant: 2 }, equippedBaitId: 'bait_giant' } },
    shop: { stars: 42, unlockedIds: ['rod_ocean'] } }));
  assert.equal(await page.evaluate(async () => (await import('/src/fishing.js?v=1')).session.idleMode), true, 'idle mode follows the record');
  assert.equal(await page.locator('#star-chip').textContent(), '✦ 42');
  const evil = '<img src=x onerror="window.__xss=1">';
  await page.evaluate((name) => window.__fire('fishing-achievement-unlocked', { achievements: [{ id: 'x', name, stars: 5 }], milestones: [] }), evil);
  assert.equal(await page.locator('#toast-banner').textContent(), `🏆 解锁成就「${evil}」 +5✦`);
  assert.equal(await page.evaluate(() => window.__xss), undefined);
  await page.evaluate(async () => {
    const { fishingPage, session } = await import('/src/fishing.js?v=1');
    session.idleMode = false;
    fishingPage.state.interacted = true;
    Object.assign(session, { phase: 'biting', biteRemainingSec: 0.01, castOriginMode: 'manual' });
  });
  await page.waitForFunction(() => window.__shellLog.emitted.some(([e]) => e === 'fishing-escape-commit'));
  const log = await page.evaluate(() => window.__shellLog);
  const escape = log.emitted.find(([e]) => e === 'fishing-escape-commit')[1];
  assert.deepEqual(Object.keys(escape), ['reason', 'now']);
  assert.equal(escape.reason, 'missed_bite');
  await page.evaluate(async () => {
    const { session } = await import('/src/fishing.js?v=1');
    const { getFishById } = await import('/src/engine/fishingCatalog.js?v=1');
    Object.assign(session, { phase: 'reeling', activeFish: { species: getFishById('clownfish'), weightKg: 0.2, isShiny: false, baitIdUsed: 'bait_giant', pityTriggered: false } });
    Object.assign(session.reel, { catchProgress: 0.999, pos: 0, vel: 0, burstTimer: 9, zoneHalf: 0.3 });
  });
  await page.waitForFunction(() => window.__shellLog.emitted.some(([e]) => e === 'fishing-catch-commit'));
  const commit = (await page.evaluate(() => window.__shellLog.emitted)).find(([e]) => e === 'fishing-catch-commit')[1];
  assert.deepEqual(Object.keys(commit), ['speciesId', 'weightKg', 'mode', 'isShiny', 'isGoldenCast', 'isNight', 'baitIdUsed', 'pityTriggered', 'now']);
  assert.deepEqual([commit.speciesId, commit.mode, commit.baitIdUsed], ['clownfish', 'manual', 'bait_giant']);
  await page.waitForSelector('#catch-modal:not([hidden])');
  await page.keyboard.press('Enter');
  await page.click('#rod-btn');
  await page.click('.rod-row[data-rod="rod_golden"]');
  await page.waitForFunction(() => window.__shellLog.emitted.some(([e]) => e === 'shop-focus-section'));
  const after = await page.evaluate(() => window.__shellLog);
  assert.ok(after.invoked.some(([c]) => c === 'open_shop_window'), 'a locked rod opens the shop');
  assert.deepEqual(after.emitted.find(([e]) => e === 'shop-focus-section')[1], { section: 'rod' });
  assert.deepEqual(errors, []);
  await page.close();
});

test('inside a shell: popover presses, the last bait, toast repeats and Esc twice', { timeout: 30000 }, async () => {
  const { page, errors } = await open('fishing.html', { init: fakeShell, initArg: 'fishing' });
  await page.waitForFunction(() => window.__shellLog?.emitted.some(([e]) => e === 'pet-action'));
  await page.evaluate(() => window.__fire('pet-state-update', { fishing: { idleMode: true, workshop: { baits: { bait_giant: 1 }, equippedBaitId: 'bait_giant' } } }));
  const phaseAndPrefs = () => page.evaluate(async () => [(await import('/src/fishing.js?v=1')).session.idleMode,
    window.__shellLog.emitted.filter(([e]) => e === 'fishing-pref-update').length]);
  assert.deepEqual(await phaseAndPrefs(), [true, 0], 'the pet window\'s idle mode is followed, not announced back');
  await page.click('#idle-btn');
  assert.deepEqual(await phaseAndPrefs(), [false, 1], 'the player\'s toggle is announced');

  await page.click('#rod-btn');
  assert.equal(await page.locator('#rod-popover').isVisible(), true);
  // On the lake, right of the popover.
  const pop = await page.locator('#rod-popover').boundingBox();
  await page.mouse.move(pop.x + pop.width + 30, 240);
  await page.mouse.down();
  await page.waitForTimeout(250);
  await page.mouse.up();
  assert.equal(await page.locator('#rod-popover').isVisible(), false, 'the press closed the popover');
  assert.equal(await phaseOf(page), 'idle', 'and cast nothing');

  // Land a fish on the last giant bait: the first catch unlocks an achievement and the bait runs out.
  await page.evaluate(async () => {
    const { fishingPage, session } = await import('/src/fishing.js?v=1');
    const { getFishById } = await import('/src/engine/fishingCatalog.js?v=1');
    fishingPage.state.interacted = true;
    Object.assign(session, { phase: 'reeling', castOriginMode: 'manual', activeFish: { species: getFishById('clownfish'), weightKg: 0.2, isShiny: false, baitIdUsed: 'bait_giant', pityTriggered: false } });
    Object.assign(session.reel, { catchProgress: 0.999, pos: 0, vel: 0, burstTimer: 9, zoneHalf: 0.3 });
  });
  await page.waitForSelector('#catch-modal:not([hidden])');
  assert.match(await page.locator('#toast-banner').textContent(), /^🏆 (解锁成就「|连续解锁 )/);
  assert.equal(await page.locator('#hint-pill').textContent(), '「巨物诱饵」已用完，可前往渔获工坊补给');
  assert.equal(await page.evaluate(async () => (await import('/src/fishing.js?v=1')).fishingPage.record.workshop.equippedBaitId), null);

  // The pet window reports the same unlock: only the one the page has not toasted is shown.
  const own = await page.evaluate(async () => {
    const { fishingPage } = await import('/src/fishing.js?v=1');
    return Object.keys(fishingPage.record.achievementsUnlocked)[0];
  });
  await page.evaluate((id) => window.__fire('fishing-achievement-unlocked', { achievements: [{ id, name: '重复', stars: 5 }, { id: 'ach_other', name: '新的', stars: 3 }], milestones: [] }), own);
  assert.equal(await page.locator('#toast-banner').textContent(), '🏆 解锁成就「新的」 +3✦');

  await page.keyboard.press('Escape');
  assert.deepEqual([await page.locator('#catch-modal').isVisible(), await phaseOf(page)], [false, 'idle'], 'the first Esc dismisses the modal');
  assert.equal(await page.evaluate(() => window.__shellLog.invoked.some(([c]) => c === 'close_fishing_overlay')), false);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => window.__shellLog.invoked.some(([c]) => c === 'close_fishing_overlay')), true, 'the second closes the game');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the window scale: Ctrl + wheel and the zoom keys step it on the 0.05 grid and tell the pet window, the card fills its window', { timeout: 30000 }, async () => {
  const { page, errors } = await open('fishing.html', { viewport: { width: 540, height: 372 }, init: fakeShell, initArg: 'fishing' });
  await page.waitForFunction(() => window.__shellLog.listeners['pet-state-update']);
  const scales = () => page.evaluate(() => window.__shellLog.emitted.filter(([e]) => e === 'fishing-scale-update').map(([, p]) => p.fishingScale));
  const wheel = (deltaY, ctrlKey = true) => page.evaluate(([dy, ctrl]) => {
    const ev = new WheelEvent('wheel', { deltaY: dy, ctrlKey: ctrl, bubbles: true, cancelable: true });
    document.getElementById('fishing-card').dispatchEvent(ev);
    return ev.defaultPrevented;
  }, [deltaY, ctrlKey]);
  assert.equal(await wheel(-100), true, 'the page itself does not zoom');
  await wheel(-3);
  await wheel(120);
  assert.equal(await wheel(-100, false), false, 'a plain wheel is left alone');
  assert.deepEqual(await scales(), [1.05, 1.1, 1.05]);
  assert.equal(await page.evaluate(async () => (await import('/src/fishing.js?v=1')).fishingPage.state.message.text), '窗口缩放：105%');
  assert.equal(await page.evaluate(() => document.getElementById('fishing-root').style.getPropertyValue('--fishing-scale')), '1.2000',
    'the card fills the window it got: min(540 / 450, 372 / 310)');
  // The pet window's value, from a state update, is where the next step starts.
  await page.evaluate(() => window.__fire('pet-state-update', { config: { fishingScale: 1.87 } }));
  await wheel(-100);
  await page.keyboard.press('Control+Equal');
  await page.keyboard.press('Control+0');
  assert.deepEqual((await scales()).slice(3), [1.9, 2, 1]);
  for (let i = 0; i < 25; i++) await wheel(100);
  assert.equal((await scales()).at(-1), 0.5, 'never below 0.5');
  assert.deepEqual(errors, []);
  await page.close();

  // In the preview the card takes the chosen scale, shrunk to what the viewport holds.
  for (const [query, want] of [['scale=0.8', '0.8000'], ['scale=1.6', (540 / 450).toFixed(4)]]) {
    const preview = await open(`fishing.html?preview=1&${query}`, { viewport: { width: 540, height: 372 } });
    assert.equal(await preview.page.evaluate(() => document.getElementById('fishing-root').style.getPropertyValue('--fishing-scale')), want, query);
    await preview.page.close();
  }
});

test('the aquarium: 31 tank keys swim 30, every tab draws, outside text stays text', { timeout: 60000 }, async () => {
  const seedRecord = (record) => localStorage.setItem('pawvella_fishing_v1', JSON.stringify(record));
  const { FISH_SPECIES } = await import('../../../frontend-dist/src/engine/fishingCatalog.js');
  const ids = FISH_SPECIES.slice(0, 31).map((s) => s.id);
  const record = { version: 5, speciesRecords: Object.fromEntries(ids.map((id) => [id, { catchCount: 2, maxWeightKg: 0.5 }])), tankSpecimenKeys: ids, updatedAt: 5 };
  const { page, errors } = await open('aquarium.html?tab=tank', { viewport: { width: 1000, height: 660 }, init: seedRecord, initArg: record });
  await page.waitForFunction(async () => (await import('/src/aquarium.js?v=1')).aquariumPage.tank.swimmerCount >= 30, null, { timeout: 15000 })
    .catch(() => {});
  assert.equal(await page.evaluate(async () => (await import('/src/aquarium.js?v=1')).aquariumPage.tank.swimmerCount), 30);
  await page.waitForFunction(() => document.querySelector('[data-tab="tank"] .tab-badge')?.textContent === '30/30', null, { timeout: 15000 })
    .catch(() => {});
  assert.equal(await page.locator('[data-tab="tank"] .tab-badge').textContent(), '30/30');
  await page.screenshot({ path: `${OUT}/aquarium-tank.png` });
  await page.close();
  assert.deepEqual(errors, []);
  for (const tab of ['dex', 'ach', 'workshop']) {
    const demo = await open(`aquarium.html?demo=1&tab=${tab}`, { viewport: { width: 1000, height: 660 } });
    await demo.page.waitForTimeout(700);
    await demo.page.screenshot({ path: `${OUT}/aquarium-${tab}.png` });
    assert.deepEqual(demo.errors, [], tab);
    await demo.page.close();
  }
  const shell = await open('aquarium.html?tab=workshop', { viewport: { width: 1000, height: 660 }, init: fakeShell, initArg: 'aquarium' });
  await shell.page.waitForFunction(() => window.__shellLog?.emitted.some(([e]) => e === 'pet-action'));
  const evil = '<img src=x onerror="window.__xss=1">';
  await shell.page.evaluate((name) => window.__fire('fishing-achievement-unlocked', { achievements: [{ name, stars: 3, title: name }], milestones: [{ name }] }), evil);
  assert.equal(await shell.page.locator('#aq-toast').textContent(), `🏆 成就「${evil}」 +3✦ · 称号「${evil}」  |  🌊 里程碑「${evil}」已解锁`);
  assert.equal(await shell.page.evaluate(() => window.__xss), undefined);
  await shell.page.evaluate(() => window.__fire('fishing-state-updated', { workshop: { backfillDone: true, scales: 500, upgrades: { deep_lure: 2 } }, updatedAt: 9 }));
  await shell.page.click('[data-action="select-part"][data-part="deep_lure"] >> nth=-1');
  await shell.page.click('[data-action="upgrade-rod"]');
  await shell.page.waitForFunction(() => window.__shellLog.emitted.some(([e, p]) => e === 'fishing-workshop-action' && p.action === 'upgrade_rod'));
  const sent = (await shell.page.evaluate(() => window.__shellLog.emitted)).find(([e, p]) => e === 'fishing-workshop-action' && p.action === 'upgrade_rod')[1];
  assert.deepEqual(Object.keys(sent), ['action', 'upgradeId', 'now', 'roll']);
  assert.ok(sent.roll >= 0 && sent.roll < 1);
  const replayed = await shell.page.evaluate(async (payload) => {
    const { upgradeRodWorkshop } = await import('/src/engine/fishingStore.js?v=1');
    const { aquariumPage } = await import('/src/aquarium.js?v=1');
    const before = { workshop: { backfillDone: true, scales: 500, upgrades: { deep_lure: 2 } }, updatedAt: 9 };
    return [upgradeRodWorkshop(before, payload.upgradeId, { now: payload.now, roll: payload.roll }).state.workshop, aquariumPage.record.workshop];
  }, sent);
  assert.deepEqual(replayed[0], replayed[1], 'the pet window replaying now and roll gets the page\'s workshop');
  const forged = /^(锻造成功！「深水引流」升至 Lv\.3|锻造未成，星辉祝福 \+10%（下次成功率 98%）)$/;
  await shell.page.waitForFunction((re) => new RegExp(re).test(document.getElementById('aq-toast').textContent), forged.source, { timeout: 15000 })
    .catch(() => {});
  await shell.page.screenshot({ path: `${OUT}/aquarium-forge.png` });
  assert.match(await shell.page.locator('#aq-toast').textContent(), forged);
  assert.deepEqual(shell.errors, []);
  await shell.page.close();
});

test('the aquarium: the empty and resting panels, and the manager redrawn by a record from the pet window', { timeout: 30000 }, async () => {
  const viewport = { width: 1000, height: 660 };
  const empty = await open('aquarium.html?tab=tank', { viewport });
  await empty.page.waitForSelector('#tank-empty:not([hidden])');
  assert.equal(await empty.page.locator('#tank-empty b').textContent(), '水族馆还空着呢');
  assert.equal(await empty.page.locator('#tank-empty button').textContent(), '立刻抛第一竿');
  await empty.page.close();

  const resting = { version: 5, speciesRecords: { clownfish: { catchCount: 1, maxWeightKg: 0.1 } }, tankSpecimenKeys: [], updatedAt: 5 };
  const init = `(${fakeShell})('aquarium'); localStorage.setItem('pawvella_fishing_v1', ${JSON.stringify(JSON.stringify(resting))});`;
  const { page, errors } = await open('aquarium.html?tab=tank', { viewport, init });
  await page.waitForSelector('#tank-empty:not([hidden])');
  assert.equal(await page.locator('#tank-empty b').textContent(), '已收集的鱼儿都在休息中');
  assert.equal(await page.locator('#tank-empty button').count(), 0);
  await page.click('#manager-btn');
  assert.equal(await page.locator('.manager-card .count').textContent(), '已选 0 / 30');
  await page.evaluate(() => window.__fire('fishing-state-updated', { version: 5, tankSpecimenKeys: ['clownfish', 'blue_tang'], updatedAt: 9,
    speciesRecords: { clownfish: { catchCount: 1, maxWeightKg: 0.1 }, blue_tang: { catchCount: 2, maxWeightKg: 0.3 } } }));
  assert.equal(await page.locator('.manager-card .count').textContent(), '已选 2 / 30', 'the open manager follows the new record');
  assert.equal(await page.locator('.manager-card .spec-card').count(), 2);
  assert.equal(await page.locator('#tank-empty').isHidden(), true);
  assert.deepEqual(errors, []);
  await page.close();
});
