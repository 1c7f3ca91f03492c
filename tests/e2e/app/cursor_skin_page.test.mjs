// The cursor skin driven by the real pet page in the real app: switching it on in the settings makes the
// page draw a pack and install it, changing the look installs the new one, switching off restores.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import { startHelper } from '../lib/children.mjs';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { waitUntil } from '../lib/wait.mjs';

const REAL_PAGES = { PAWVELLA_TEST_ASSETS: 'real' };
const probePath = join(fileURLToPath(new URL('../../../', import.meta.url)), 'build', 'tests', 'cursor_probe');

// Another X client whose window shows the theme's left_ptr under the pointer; `show()` answers the cursor
// image the server shows it ("<name> <w>x<h> <hot> <checksum>"), `reload()` loads its cursor again.
async function startCursorProbe(t) {
  const child = await startHelper(t, probePath, ['left_ptr'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  const waiters = [];
  createInterface({ input: child.stdout }).on('line', (line) => { lines.push(line); waiters.splice(0).forEach((w) => w()); });
  const next = () => new Promise((resolve) => (lines.length ? resolve(lines.shift()) : waiters.push(() => resolve(lines.shift()))));
  assert.equal(await next(), 'ready');
  const ask = (command) => { child.stdin.write(`${command}\n`); return next(); };
  return { show: () => ask('show'), reload: () => ask('reload') };
}

test('the pet page installs, replaces and withdraws the cursor pack', { timeout: 180000 }, async (t) => {
  // The other program runs before the app starts, as most do.
  const probe = await startCursorProbe(t);
  const theme = await probe.show();
  assert.match(theme, /^left_ptr /, 'the Adwaita cursor theme is needed');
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
  // What another program shows: the pack's pointer under the theme's name, also once it loads it again.
  // An animated cursor shows a blank 1x1 image until its first frame's tick, then frame after frame.
  const drawn = async () => { const seen = await probe.show(); return !/ 1x1 /.test(seen) && seen; };
  const shape = (seen) => seen.split(' ').slice(0, 3).join(' ');
  const packed = await waitUntil(async () => { const seen = await drawn(); return seen !== theme && seen; },
    { timeoutMs: 5000, what: 'the pack on another client', describe: async () => `${await probe.show()} (theme ${theme})` });
  assert.match(packed, /^left_ptr /);
  assert.notEqual(shape(packed), shape(theme), `the pack's size and hot-spot: ${packed}`);
  // The fresh load first gets the theme's cursor; the app's watch puts the pack's over it when told.
  await probe.reload();
  await waitUntil(async () => { const seen = await drawn(); return seen && shape(seen) === shape(packed); },
    { timeoutMs: 5000, what: 'the pack\'s cursor over one the other client loads after the apply',
      describe: async () => `${await probe.show()} (pack ${packed})` });
  assert.equal(await pet.evaluate(() => window.__zorvDesktop.cursorSkin.getDisplayLabel()), '液态黑猫');

  await configure({ cursorSkinSource: 'pinned_skin', cursorSkinPinnedId: 'golden_corgi', cursorSkinSize: 64 });
  await installed('吐司柯基');

  await configure({ cursorSkinEnabled: false });
  await waitUntil(async () => (await status()).active === false, { timeoutMs: 20000, what: 'the system cursors back' });
  await waitUntil(async () => (await drawn()) === theme, { timeoutMs: 5000, what: 'the theme cursor on another client',
    describe: async () => `${await probe.show()} (theme ${theme})` });
  const failures = app.stderrLines.filter((l) => l.includes('Failed to apply cursor skin'));
  assert.deepEqual(failures, []);
});
