// The settings console in the real app under Xvfb: a second launch opens it, every tab renders without
// a console error, and a click broadcasts its patch through the real page interface.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { listPages, PageSession } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { CONSOLE_TITLE, openConsole, waitForPetAnswer } from '../lib/settingsApp.mjs';
import { KEYS } from '../lib/sync-devices.mjs';
import { clickInWindow } from '../lib/windowClick.mjs';
import { xdotool } from '../lib/pet-app.mjs';
import { geometry, waitForWindow } from '../lib/x11.mjs';
import { buildPackage } from '../../pages/skins/packageBuilder.mjs';

const run = promisify(execFile);
const XDND = join(fileURLToPath(new URL('../../../', import.meta.url)), 'build', 'tests', 'xdnd_drop_files');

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
  // The broadcast comes back through the shell, seconds late on a loaded machine: the wait is at its pace.
  for (const [selector, tab, want] of clicks) {
    const heard = await page.evaluate(async ([sel, tabId, budget]) => {
      window.pawvellaSettings.switchSettingsTab(tabId, { animate: false });
      for (const b of document.querySelectorAll(`#panel-${tabId} .panel-subtab-btn`)) if (b.closest('.tab-panel').contains(document.querySelector(sel))) {
        const pane = document.querySelector(sel).closest('.panel-subpane');
        if (pane && b.dataset.subtab === pane.dataset.subpane) b.click();
      }
      window.__heard.length = 0;
      document.querySelector(sel).click();
      const until = performance.now() + budget;
      while (!window.__heard.length && performance.now() < until) await new Promise((r) => setTimeout(r, 20));
      return window.__heard;
    }, [selector, tab, pacedMs(3000)]);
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

// The console's page frozen while the window is out of sight, hidden by the app's toggle (the pet's hotkey,
// the tray) or minimised by the window manager, and a skin file dropped onto the window by another X client.
// No DevTools session stays on the page while it is out of sight, as the engine keeps a page it inspects from
// freezing.
test('the console out of sight, and a skin file dropped on it', { timeout: 180000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  box.env.PAWVELLA_REMOTE_DEBUG_PORT = String(port);
  box.env.PAWVELLA_PACKAGE_PUBKEY = KEYS.testPublicKeyHex;
  const { app, page, describe } = await openConsole(box, port);
  const target = (await listPages(port)).find((p) => /\/settings\.html/.test(p.url));
  const pet = await PageSession.open((await listPages(port)).find((p) => /\/desktop\.html/.test(p.url)));
  t.after(() => pet.close());
  const win = await waitForWindow({ title: CONSOLE_TITLE, pid: app.pid, timeoutMs: 10000, describe });

  await t.test('hidden, it is frozen and gets every event sent meanwhile in order', async () => {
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
    again.close();
  });

  await t.test('minimised by the window manager, its timers stop until it is restored', async () => {
    // The page tells the pet page as it freezes and thaws, so the test waits for the state, not for time.
    await pet.evaluate(() => {
      window.__consoleLife = [];
      return window.__PAWVELLA_SHELL__.listen('console-life-probe', (e) => window.__consoleLife.push(e.payload));
    });
    const session = await PageSession.open(target);
    await session.evaluate(() => {
      window.__ticks = [];
      window.__life = [];
      setInterval(() => window.__ticks.push(Date.now()), 100);
      for (const name of ['freeze', 'resume']) {
        document.addEventListener(name, () => {
          window.__life.push([name, Date.now()]);
          window.__PAWVELLA_SHELL__.emit('console-life-probe', name);
        });
      }
      return true;
    });
    session.close();
    const heard = (name) => waitUntil(() => pet.evaluate((n) => window.__consoleLife.includes(n), name),
      { timeoutMs: 20000, intervalMs: 100, what: `the console's page to ${name}`, describe });
    await xdotool('windowminimize', win);
    await heard('freeze');
    await new Promise((r) => setTimeout(r, 1500));
    await xdotool('windowactivate', win);
    await heard('resume');
    const again = await PageSession.open(target);
    t.after(() => again.close());
    const seen = await waitUntil(() => again.evaluate(() => {
      const resumed = window.__life.find(([n]) => n === 'resume');
      return resumed && window.__ticks.some((at) => at > resumed[1]) ? { ticks: window.__ticks, life: window.__life } : null;
    }), { timeoutMs: 10000, intervalMs: 100, what: 'ticks after the restore', describe });
    assert.deepEqual(seen.life.map(([name]) => name), ['freeze', 'resume']);
    const [[, frozeAt], [, resumedAt]] = seen.life;
    assert.ok(resumedAt - frozeAt >= 1500, JSON.stringify(seen.life));
    assert.deepEqual(seen.ticks.filter((at) => at > frozeAt && at < resumedAt), [], 'no timer ran while minimised');
    again.close();
  });

  await t.test('a skin file dropped on the window shows the drop overlay and starts the import', async () => {
    const file = join(box.home, '冬日 皮肤.pavoskin');
    writeFileSync(file, buildPackage({ kind: 'skin', schemaVersion: 4, payload: { id: 'dropped', name: '拖进来的皮肤' } }, KEYS));
    const session = await PageSession.open(target);
    t.after(() => session.close());
    await session.evaluate(() => {
      window.__overlay = [];
      const overlay = document.getElementById('s-skin-drop-overlay');
      new MutationObserver(() => window.__overlay.push(!overlay.classList.contains('is-hidden'))).observe(overlay, { attributes: true, attributeFilter: ['class'] });
      return true;
    });
    await xdotool('windowactivate', '--sync', win).catch(() => xdotool('windowraise', win));
    const g = await geometry(win);
    const at = (fx, fy) => [Math.round(g.x + fx * g.width), Math.round(g.y + fy * g.height)];
    const drag = await run(XDND, [String(win), ...at(0.3, 0.3), ...at(0.5, 0.5), file], { timeout: pacedMs(20000) }).catch((err) => err);
    assert.equal(drag.code ?? 0, 0, `the drop was delivered: ${drag.stdout}${drag.stderr}`);
    const shown = await waitUntil(() => session.evaluate(() => {
      const modal = document.getElementById('s-skin-confirm-modal');
      return modal.classList.contains('is-hidden') ? null : { overlay: window.__overlay, list: document.getElementById('s-skin-confirm-list').textContent };
    }), { timeoutMs: 15000, intervalMs: 100, what: 'the import\'s confirmation', describe });
    assert.deepEqual(shown.overlay, [true, false], 'shown while the file hovered, hidden at the drop');
    assert.match(shown.list, /拖进来的皮肤/);
    await clickInWindow(session, { title: CONSOLE_TITLE, pid: app.pid }, '#s-btn-skin-confirm-ok');
    const skins = () => session.evaluate(() => window.__PAWVELLA_SHELL__.invoke('list_custom_skins'));
    await waitUntil(async () => (await skins()).some((s) => s.rawId === 'dropped'), { timeoutMs: 15000, intervalMs: 200, what: 'the dropped skin in the store',
      describe: async () => `${JSON.stringify(await skins())}; ${await session.evaluate(() => document.getElementById('s-skin-confirm-msg').textContent)}; ${describe()}` });
  });
});
