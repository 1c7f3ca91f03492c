// The real pet page behind a full-screen window in passthrough: the page counts as hidden and draws no
// frame while the window covers it, and draws again as soon as the window goes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow } from '../lib/x11.mjs';
import { wmctrl, xdotool, sleep } from '../lib/pet-app.mjs';
import { startHelper } from '../lib/children.mjs';

test('a pet covered in passthrough stops drawing and draws again after', { timeout: 120000 }, async (t) => {
  const { box, app, pet } = await launchPetWindow({ env: { PAWVELLA_TEST_ASSETS: 'real' } });
  t.after(() => box.dispose());
  await waitUntil(() => pet.evaluate(() => !!(window.__zorvDesktop && window.__zorvDesktop.booted
    && window.__zorvDesktop.renderer && window.__zorvDesktop.renderer.active)),
  { timeoutMs: 30000, what: 'the pet page to boot', describe: () => app.stderrTail() });
  // Counts the frames the active cat renderer draws.
  const frames = () => pet.evaluate(() => {
    const cat = window.__zorvDesktop.renderer.active;
    if (!cat.__testDraw) {
      const draw = cat._draw.bind(cat);
      cat._draw = (F) => { window.__testFrames = (window.__testFrames || 0) + 1; return draw(F); };
      cat.__testDraw = true;
    }
    return window.__testFrames || 0;
  });
  const state = () => pet.evaluate(() => ({ visibility: document.visibilityState, passthrough: window.__zorvDesktop.gamePassthrough }));
  const start = await frames();
  await waitUntil(async () => (await frames()) > start + 3, { timeoutMs: 10000, what: 'the pet drawing' });

  const game = await startHelper(t, 'xmessage', ['-name', 'pawvella-game', '-title', 'pawvella-game', 'game']);
  const id = await waitForWindow({ title: 'pawvella-game', timeoutMs: 5000 });
  await wmctrl('-i', '-r', id, '-b', 'add,fullscreen');
  await xdotool('windowactivate', '--sync', id);
  await waitUntil(async () => { const s = await state(); return s.passthrough && s.visibility === 'hidden'; },
    { timeoutMs: 5000, what: 'the page told of passthrough and hidden', describe: async () => JSON.stringify(await state()) });
  // Hidden, the pacer would still draw 4 frames a second if the engine let it.
  const covered = await frames();
  await sleep(1500);
  assert.equal(await frames(), covered, 'no frame drawn behind the full-screen window');

  game.kill('SIGTERM');
  await waitUntil(async () => { const s = await state(); return !s.passthrough && s.visibility === 'visible'; },
    { timeoutMs: 5000, what: 'passthrough over and the page visible', describe: async () => JSON.stringify(await state()) });
  const back = await frames();
  await waitUntil(async () => (await frames()) > back + 3, { timeoutMs: 5000, what: 'the pet drawing again' });
});
