// The cursor skin driven by the real pet page in the real app: switching it on in the settings makes the
// page draw a pack and install it, changing the look installs the new one, switching off restores.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { waitUntil } from '../lib/wait.mjs';

const REAL_PAGES = { PAWVELLA_TEST_ASSETS: 'real' };

test('the pet page installs, replaces and withdraws the cursor pack', { timeout: 180000 }, async (t) => {
  const { box, app, pet } = await launchPetWindow({ env: REAL_PAGES });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  await waitUntil(() => pet.evaluate(() => !!(window.__zorvDesktop && window.__zorvDesktop.renderer)), { timeoutMs: 30000, what: 'the pet page' });
  const status = () => pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('get_cursor_skin_status'));
  const configure = (patch) => pet.evaluate((p) => window.__zorvDesktop.applyConfig(p), patch);
  const installed = (name) => waitUntil(async () => {
    const s = await status();
    return s && s.active === true && s.activePackName === name && s;
  }, { timeoutMs: 60000, what: `the pack "${name}" installed`,
    describe: async () => `${JSON.stringify(await status())}; ${app.stderrLines.filter((l) => /cursor|js:/i.test(l)).slice(-8).join(' | ')}` });

  assert.equal((await status()).active, false, 'off by default');
  await configure({ cursorSkinEnabled: true, cursorSkinStyle: 'liquid' });
  await installed('液态黑猫');
  assert.equal(await pet.evaluate(() => window.__zorvDesktop.cursorSkin.getDisplayLabel()), '液态黑猫');

  await configure({ cursorSkinSource: 'pinned_skin', cursorSkinPinnedId: 'golden_corgi', cursorSkinSize: 64 });
  await installed('吐司柯基');

  await configure({ cursorSkinEnabled: false });
  await waitUntil(async () => (await status()).active === false, { timeoutMs: 20000, what: 'the system cursors back' });
  const failures = app.stderrLines.filter((l) => l.includes('Failed to apply cursor skin'));
  assert.deepEqual(failures, []);
});
