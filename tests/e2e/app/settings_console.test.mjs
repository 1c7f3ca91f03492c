// The settings console in the real app under Xvfb: a second launch opens it, every tab renders without
// a console error, and a click
// broadcasts its patch through the real page interface.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { listPages, PageSession } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { openConsole, waitForPetAnswer } from '../lib/settingsApp.mjs';

const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-settings-app');
mkdirSync(shots, { recursive: true });

test('the settings console in the real app', { timeout: 180000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  box.env.PAWVELLA_REMOTE_DEBUG_PORT = String(port);
  const { app, page, describe } = await openConsole(box, port);
  t.after(() => page.close());
  const errors = [];
  page.on('Runtime.exceptionThrown', (e) => errors.push(e.exceptionDetails?.exception?.description || 'exception'));
  page.on('Runtime.consoleAPICalled', (e) => { if (e.type === 'error') errors.push(JSON.stringify(e.args?.map((a) => a.value))); });
  await page.send('Runtime.enable');
  await page.evaluate(() => window.pawvellaSettings.ready);

  await waitForPetAnswer(page, describe);

  // A second view of the events: the settings page listens to what it broadcasts itself.
  await page.evaluate(() => {
    window.__heard = [];
    return window.__PAWVELLA_SHELL__.listen('apply-config', (e) => window.__heard.push(e.payload));
  });
  const clicks = [
    ['.toggle-btn[data-key="showKeyChips"]', 'interact', { showKeyChips: false }],
    ['[data-key="snowMode"] .pill[data-value="on"]', 'companion', { snowMode: 'on' }],
    ['.outline-swatch[data-hex="#89bde8"]', 'appearance', { petOutline: true, petOutlineColor: '#89bde8' }],
    ['.switch-btn[data-key="petOutline"]', 'appearance', { petOutline: false }],
    ['[data-cursor-size="64"]', 'cursor', { cursorSkinSize: 64 }],
    ['.snow-comp-tile[data-species="frog"] .snow-comp-step:last-child', 'companion',
      { snowCompanionsEnabled: true, snowCompanionPreset: 'custom', snowCompanionCounts: { cat: 1, spider: 0, frog: 1, capybara: 0, corgi: 0, hamster: 0, chinchilla: 0, sheep: 0 } }],
  ];
  for (const [selector, tab, want] of clicks) {
    const heard = await page.evaluate(async ([sel, tabId]) => {
      window.pawvellaSettings.switchSettingsTab(tabId, { animate: false });
      for (const b of document.querySelectorAll(`#panel-${tabId} .panel-subtab-btn`)) if (b.closest('.tab-panel').contains(document.querySelector(sel))) {
        const pane = document.querySelector(sel).closest('.panel-subpane');
        if (pane && b.dataset.subtab === pane.dataset.subpane) b.click();
      }
      window.__heard.length = 0;
      document.querySelector(sel).click();
      const until = performance.now() + 3000;
      while (!window.__heard.length && performance.now() < until) await new Promise((r) => setTimeout(r, 20));
      return window.__heard;
    }, [selector, tab]);
    assert.deepEqual(heard, [want], selector);
  }

  // Missing shop state: the star progress keeps its start value.
  assert.equal(await page.evaluate(() => document.getElementById('s-tele-progress').textContent), '0/100');
  await new Promise((r) => setTimeout(r, 800)); // the first paint of a fresh window
  // The web view's own pixels: the snow switched on above lays its full-screen overlay over the display.
  const shoot = async (name) => {
    await new Promise((r) => setTimeout(r, 320));
    writeFileSync(join(shots, `${name}.png`), await page.screenshot());
  };
  for (const tab of ['appearance', 'cursor', 'companion', 'audio', 'interact', 'window', 'system', 'sync']) {
    await page.evaluate((id) => window.pawvellaSettings.switchSettingsTab(id, { animate: false }), tab);
    if (tab === 'cursor') {
      // The cursor card draws from the embedded sprite sheet once it has loaded: until then every role's
      // tile is the same placeholder disc.
      await waitUntil(() => page.evaluate(() => new Set([...document.querySelectorAll('.cursor-role-tile canvas')].map((c) => c.toDataURL())).size > 1),
        { timeoutMs: 15000, intervalMs: 200, what: 'the cursor sprite sheet', describe });
    }
    await new Promise((r) => setTimeout(r, 900));
    const subs = await page.evaluate((id) => [...document.querySelectorAll(`#panel-${id} > .panel-subtabs .panel-subtab-btn`)].map((b) => b.dataset.subtab), tab);
    if (!subs.length) await shoot(`app-${tab}`);
    for (const sub of subs) {
      await page.evaluate(([id, name]) => document.querySelector(`#panel-${id} .panel-subtab-btn[data-subtab="${name}"]`).click(), [tab, sub]);
      await shoot(`app-${tab}-${sub}`);
    }
  }
  // The sheets, each opened the way the page opens it and closed again.
  for (const [name, open, close] of [
    ['changelog', () => document.getElementById('s-btn-changelog').click(), () => document.getElementById('s-changelog-close').click()],
    ['community', () => document.getElementById('s-btn-community-group').click(), () => document.getElementById('s-community-modal-close').click()],
    ['skins', () => window.__PAWVELLA_SHELL__.emit('open-custom-skins-sheet'), () => document.getElementById('s-skins-modal-close').click()],
  ]) {
    await page.evaluate(open);
    await waitUntil(() => page.evaluate(() => document.querySelector('.sheet-backdrop:not(.is-hidden)') !== null), { timeoutMs: 5000, what: `the ${name} sheet`, describe });
    await shoot(`app-sheet-${name}`);
    await page.evaluate(close);
  }
  assert.deepEqual(errors, []);

  // The pet page saved what the clicks sent, and a restarted console shows it.
  const saved = (c) => c && c.showKeyChips === false && c.snowMode === 'on' && c.petOutline === false && c.petOutlineColor === '#89bde8'
    && c.cursorSkinSize === 64 && c.snowCompanionCounts?.frog === 1;
  await waitUntil(async () => saved(await page.evaluate(() => window.__PAWVELLA_SHELL__.invoke('load_user_settings')
    .then((v) => (typeof v === 'string' ? JSON.parse(v) : v)).catch(() => null))),
  { timeoutMs: 10000, intervalMs: 200, what: 'load_user_settings holding the clicked values', describe });
  page.close();
  await app.stop();
  const again = await openConsole(box, port);
  t.after(() => again.page.close());
  await again.page.evaluate(() => window.pawvellaSettings.ready);
  const shown = await waitUntil(() => again.page.evaluate(() => {
    const q = (sel) => document.querySelector(sel);
    const view = {
      showKeyChips: q('.toggle-btn[data-key="showKeyChips"]').classList.contains('active'),
      snowOn: q('[data-key="snowMode"] .pill[data-value="on"]').classList.contains('active'),
      outline: q('.switch-btn[data-key="petOutline"]').classList.contains('active'),
      size64: q('[data-cursor-size="64"]').classList.contains('active'),
      frog: q('.snow-comp-tile[data-species="frog"] .snow-comp-num').textContent,
    };
    return view.size64 ? view : null;
  }), { timeoutMs: 15000, intervalMs: 200, what: 'the restarted console showing the saved values', describe: again.describe });
  assert.deepEqual(shown, { showKeyChips: false, snowOn: true, outline: false, size64: true, frog: '1' });
});

// Hidden by the app's toggle (the pet's hotkey, the tray), the console's page is frozen until it is shown
// again, and no event sent to it meanwhile is lost or reordered. No DevTools session stays on it while it
// is hidden, as the engine keeps a page it inspects from freezing.
test('a hidden console is frozen, and gets every event sent meanwhile in order', { timeout: 120000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  box.env.PAWVELLA_REMOTE_DEBUG_PORT = String(port);
  const { page, describe } = await openConsole(box, port);
  const target = (await listPages(port)).find((p) => /\/settings\.html/.test(p.url));
  const pet = await PageSession.open((await listPages(port)).find((p) => /\/desktop\.html/.test(p.url)));
  t.after(() => pet.close());
  await page.evaluate(async () => {
    window.__probe = { got: [], life: [] };
    for (const name of ['freeze', 'resume']) document.addEventListener(name, () => window.__probe.life.push([name, performance.now()]));
    await window.__PAWVELLA_SHELL__.listen('hidden-console-probe', (e) => window.__probe.got.push([e.payload, performance.now()]));
  });
  page.close();
  await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('toggle_settings_window'));
  // Sent over three seconds from the pet page while the console is hidden.
  await pet.evaluate(async () => {
    for (let i = 1; i <= 30; i++) {
      await window.__PAWVELLA_SHELL__.emitTo('settings', 'hidden-console-probe', i);
      await new Promise((r) => setTimeout(r, 100));
    }
  });
  assert.deepEqual(await box.launch().waitForExit(5000), { code: 0, signal: null });  // shows the console again
  const again = await PageSession.open(target);
  t.after(() => again.close());
  const probe = await waitUntil(() => again.evaluate(() => (window.__probe.got.length === 30 ? window.__probe : null)),
    { timeoutMs: 10000, intervalMs: 100, what: 'the 30 events in the shown console', describe });
  assert.deepEqual(probe.got.map(([n]) => n), Array.from({ length: 30 }, (_, i) => i + 1));
  assert.deepEqual(probe.life.map(([name]) => name), ['freeze', 'resume']);
  // Frozen before the first event and thawed after the last (the engine delivers them as they come).
  assert.ok(probe.life[0][1] < probe.got[0][1] && probe.got[29][1] < probe.life[1][1], JSON.stringify(probe));
});
