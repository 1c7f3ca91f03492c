// The console's actions on the real app under Xvfb and openbox, by real clicks: "预览庆祝" plays the off-work
// celebration on the pet, full-screen passthrough shows in the game card's pill, and Ctrl + wheel over the
// fishing window resizes it in 5 % steps that a restart keeps.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { startHelper } from '../lib/children.mjs';
import { sleep, wmctrl, xdotool } from '../lib/pet-app.mjs';
import { screenshot } from '../lib/screen.mjs';
import { CONSOLE_TITLE, openConsole, openPetPage } from '../lib/settingsApp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { clickInWindow } from '../lib/windowClick.mjs';
import { geometry, waitForWindow } from '../lib/x11.mjs';

const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-settings-actions');
const FISHING_TITLE = '帕维 · 2D 摸鱼钓鱼';

async function startConsole(t, box, port) {
  const opened = await openConsole(box, port);
  t.after(() => opened.page.close());
  await opened.page.evaluate(() => window.pawvellaSettings.ready);
  const pet = await openPetPage(port, opened.describe);
  t.after(() => pet.close());
  const click = (selector) => clickInWindow(opened.page, { title: CONSOLE_TITLE, pid: opened.app.pid }, selector);
  const text = (selector) => opened.page.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);
  const saved = () => opened.page.evaluate(() => window.__PAWVELLA_SHELL__.invoke('load_user_settings')
    .then((v) => (typeof v === 'string' ? JSON.parse(v) : v)).catch(() => null));
  return { ...opened, pet, click, text, saved };
}

test('the console\'s actions in the real app', { timeout: 240000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  box.env.PAWVELLA_REMOTE_DEBUG_PORT = String(port);
  const c = await startConsole(t, box, port);

  await t.test('"预览庆祝" plays the off-work celebration on the pet, docked at an edge as well', async () => {
    // Docked first, by the quick strip's "立即贴边": the preview brings the pet out to celebrate.
    await c.click('#card-quick .pill-group .pill:nth-child(2)');
    await waitUntil(() => c.pet.evaluate(() => window.__zorvDesktop.sm.edgeDocked === true), { timeoutMs: 5000, what: 'the pet docked', describe: c.describe });
    await c.click('.s-tab[data-tab="companion"]');
    await c.click('#panel-companion .panel-subtab-btn[data-subtab="ambiance"]');
    await c.click('#card-offwork .switch-btn[data-key="offWorkEnabled"]');
    await waitUntil(() => c.page.evaluate(() => !document.getElementById('offwork-body').hidden), { timeoutMs: 5000, what: 'the off-work body', describe: c.describe });
    assert.equal(await c.pet.evaluate(() => window.__zorvDesktop.sm.offWorkUntil > performance.now()), false, 'no celebration before');
    await c.click('#offwork-preview');
    const played = await waitUntil(() => c.pet.evaluate(() => {
      const sm = window.__zorvDesktop.sm;
      return sm.offWorkUntil > performance.now() && { preview: sm.offWorkIsPreview };
    }), { timeoutMs: 5000, intervalMs: 50, what: 'the celebration on the pet', describe: c.describe });
    assert.deepEqual(played, { preview: true });
    assert.equal(await c.pet.evaluate(() => window.__zorvDesktop.sm.edgeDocked), false, 'undocked to celebrate');
    for (const at of [800, 3000]) {
      await sleep(at === 800 ? 800 : 2200);
      await screenshot(join(shots, `offwork-preview-${at}ms.png`));
    }
  });

  await t.test('the game card\'s pill follows the passthrough switch and a full-screen game', async () => {
    await c.click('.s-tab[data-tab="window"]');
    assert.equal(await c.text('#s-game-pill'), '全屏穿透开');
    await c.click('.toggle-btn[data-key="gameSafeMode"]');
    // The click comes to a loaded page after its press (which is all the click helper waits for).
    await waitUntil(async () => (await c.text('#s-game-pill')) === '全屏穿透关', { timeoutMs: 5000, what: 'the pill of passthrough off',
      describe: async () => `${await c.text('#s-game-pill')}; ${c.describe()}` });
    await waitUntil(async () => (await c.saved())?.gameSafeMode === false, { timeoutMs: 10000, intervalMs: 200, what: 'the pet page saving gameSafeMode', describe: c.describe });
    await c.click('.toggle-btn[data-key="gameSafeMode"]');
    await waitUntil(async () => (await c.saved())?.gameSafeMode === true, { timeoutMs: 10000, intervalMs: 200, what: 'gameSafeMode back on', describe: c.describe });
    assert.equal(await c.text('#s-game-pill'), '全屏穿透开');
    assert.equal(await c.page.evaluate(() => document.getElementById('s-game-privilege').hidden), true, 'no privilege pill on this platform');

    const game = await startHelper(t, 'xmessage', ['-name', 'pawvella-game', '-title', 'pawvella-game', 'game']);
    const id = await waitForWindow({ title: 'pawvella-game', timeoutMs: 5000 });
    await wmctrl('-i', '-r', id, '-b', 'add,fullscreen');
    await xdotool('windowactivate', '--sync', id);
    await waitUntil(async () => (await c.text('#s-game-pill')) === '游戏中已穿透', { timeoutMs: 5000, intervalMs: 100, what: 'the pill of an active passthrough', describe: c.describe });
    await c.page.evaluate(() => window.pawvellaSettings.switchSettingsTab('window', { animate: false }));
    game.kill('SIGTERM');
    await waitUntil(async () => (await c.text('#s-game-pill')) === '全屏穿透开', { timeoutMs: 5000, intervalMs: 100, what: 'the pill once the game is gone', describe: c.describe });
    await screenshot(join(shots, 'game-card.png'));
  });

  // Ctrl + wheel over the window, as a user turns it: the X button events carry the Control state.
  const ctrlWheel = async (win, button) => {
    const g = await geometry(win);
    await xdotool('mousemove', g.x + Math.round(g.width / 2), g.y + Math.round(g.height / 2));
    await sleep(120);
    await xdotool('keydown', 'ctrl');
    await xdotool('click', button);
    await xdotool('keyup', 'ctrl');
  };
  const sizeIs = (win, width, height) => waitUntil(async () => {
    const g = await geometry(win);
    return g.width === width && g.height === height && g;
  }, { timeoutMs: 5000, intervalMs: 100, what: `the fishing window at ${width}×${height}`, describe: async () => JSON.stringify(await geometry(win)) });

  await t.test('Ctrl + wheel over the fishing window resizes it in 0.05 steps, kept after a restart', async () => {
    await c.click('.s-tab[data-tab="companion"]');
    await c.click('#panel-companion .panel-subtab-btn[data-subtab="games"]');
    await c.click('#btn-open-fishing');
    const win = await waitForWindow({ title: FISHING_TITLE, pid: c.app.pid, timeoutMs: 20000, describe: c.describe });
    await sizeIs(win, 450, 310);
    // The page's module up and listening (a loaded machine takes seconds to start it).
    const fishing = await openPageMatching(port, /^pawvella:\/\/localhost\/fishing\.html/, { timeoutMs: 20000, describe: c.describe });
    await waitUntil(() => fishing.evaluate(async () => {
      await (await import('/src/fishing.js?v=1')).ready;
      return true;
    }).catch(() => false), { timeoutMs: 20000, what: 'the fishing page started', describe: c.describe });
    fishing.close();
    await ctrlWheel(win, 4);
    await sizeIs(win, 473, 326);
    await ctrlWheel(win, 4);
    await sizeIs(win, 495, 341);
    await ctrlWheel(win, 5);
    await sizeIs(win, 473, 326);
    await screenshot(join(shots, 'fishing-105.png'));
    await waitUntil(async () => (await c.saved())?.fishingScale === 1.05, { timeoutMs: 10000, intervalMs: 200, what: 'fishingScale 1.05 saved', describe: c.describe });
    // The console hears of it by its own message, which a loaded machine may hand over after the save.
    const shownScale = () => c.page.evaluate(() => document.querySelector('input[data-key="fishingScale"]').value);
    await waitUntil(async () => (await shownScale()) === '105', { timeoutMs: 5000, what: 'the console showing 105',
      describe: async () => `${await shownScale()}; ${c.describe()}` });

    await c.app.stop();
    const again = await startConsole(t, box, port);
    assert.equal(await again.page.evaluate(() => window.__PAWVELLA_SHELL__.invoke('open_fishing_overlay').then(() => true)), true);
    const win2 = await waitForWindow({ title: FISHING_TITLE, pid: again.app.pid, timeoutMs: 20000, describe: again.describe });
    await sizeIs(win2, 473, 326);
  });
});
