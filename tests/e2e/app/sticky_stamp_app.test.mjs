// The notes pages' stamp in the real app under Xvfb and openbox, with a private sound server and a null
// sink, by real clicks (xdotool; the ticks held down as long as a person's): a checklist tick on a sticky
// note and a check on the board are heard on the sink's monitor, a dark custom paper colours the sticky's
// toolbar, and archiving shows the stamp's completed pose. Screenshots go to test-output/sticky-stamp/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { AppSandbox } from '../lib/app.mjs';
import { launchBootedPet } from '../lib/app_pages.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow, geometry } from '../lib/x11.mjs';
import { xdotool, sleep } from '../lib/pet-app.mjs';
import { clickInWindow } from '../lib/windowClick.mjs';
import { startHelper } from '../lib/children.mjs';
import { screenshotRoot } from '../lib/screenshot.mjs';

const OUT = fileURLToPath(new URL('../../../test-output/sticky-stamp', import.meta.url));
const STICKY = (slot) => `帕维 · 桌面便利贴 ${slot}`;
const BOARD = '帕维 · 动物便签';
const T0 = Date.now();
const pinned = (id, slot, text, extra = {}) => ({ id, text, createdAt: T0 - 3600000, updatedAt: T0 - 3600000,
  desktopPin: { slot, x: 200 + slot * 300, y: 160, layer: 'top', w: 256, h: 252 }, ...extra });

const loudIn = (file) => {
  const data = existsSync(file) ? readFileSync(file) : Buffer.alloc(0);
  const samples = new Int16Array(data.buffer, data.byteOffset, Math.floor(data.length / 2));
  return samples.reduce((n, v) => n + (Math.abs(v) > 300 ? 1 : 0), 0);
};
const ENOUGH = 50;
// A person's click holds the button down about this long; the pet answers the press meanwhile.
const PRESS = { holdMs: 120 };

// Samples louder than the sink's noise floor in the monitor's recording around `act`: until more than
// ENOUGH are heard (or 15 s pass, however slowly a loaded machine sounds it), or for `quietMs` when
// nothing should sound.
async function heard(t, box, act, { quietMs = 0 } = {}) {
  const file = join(box.home, `monitor-${Date.now()}.raw`);
  const rec = await startHelper(t, 'parec', ['-d', 'pawvella_test.monitor', '--format=s16le', '--channels=1', '--rate=8000', file], { env: box.env });
  // The null sink's monitor streams silence too: data in the file means the recording runs.
  await waitUntil(() => existsSync(file) && statSync(file).size > 0, { timeoutMs: 5000, what: 'the recorder started' });
  await act();
  if (quietMs) await sleep(quietMs);
  else await waitUntil(() => loudIn(file) > ENOUGH, { timeoutMs: 15000, what: 'a sound on the sink' }).catch(() => {});
  rec.kill('SIGTERM');
  await waitUntil(() => rec.exitCode !== null || rec.signalCode !== null, { timeoutMs: 3000, what: 'the recorder stopped' });
  const loud = loudIn(file);
  rmSync(file, { force: true });
  return loud;
}

test('the stamp heard on the sink, a dark paper\'s toolbar and the completed pose', { timeout: 300000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  const box = new AppSandbox();
  t.after(() => box.dispose());
  await startHelper(t, 'pulseaudio', ['--daemonize=no', '-n', '--exit-idle-time=-1', '--load=module-null-sink sink_name=pawvella_test',
    '--load=module-native-protocol-unix'], { env: box.env });
  await waitUntil(() => existsSync(join(box.runtimeDir, 'pulse', 'native')), { timeoutMs: 5000, what: 'the sound server' });
  const dataDir = join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop');
  mkdirSync(dataDir, { recursive: true });
  // The pet's click sounds off (nothing is typed), so that only the notes pages sound; its key sounds on
  // keep the sound settings on.
  writeFileSync(join(dataDir, 'settings.json'), JSON.stringify({ updatedAt: 1, keySoundEnabled: true, mouseSoundEnabled: false,
    pomoSoundEnabled: false, soundVolume: 1 }));
  writeFileSync(join(dataDir, 'notes_state.json'), JSON.stringify({ version: 1, revision: 2, updatedAt: T0 - 1000, notes: [
    pinned('a', 1, '带的东西\n- [ ] 雨伞\n- [ ] 钥匙'),
    pinned('b', 2, '深色的纸', { tone: '#202020' }),
  ] }));
  const { app, port, pet, describe } = await launchBootedPet(t, box);
  const sticky = {};
  for (const slot of [1, 2]) {
    sticky[slot] = { win: await waitForWindow({ title: STICKY(slot), pid: app.pid, timeoutMs: 20000, describe }) };
  }
  // Which page is which: each shows its own note.
  for (const slot of [1, 2]) {
    const page = await openPageMatching(port, new RegExp(`/sticky-note\\.html.*slot=${slot}`), { timeoutMs: 15000, describe });
    t.after(() => page.close());
    sticky[slot].page = page;
  }
  await waitUntil(() => sticky[1].page.evaluate(() => document.querySelectorAll('.check-btn').length === 2).catch(() => false),
    { timeoutMs: 15000, what: 'the first card\'s checklist', describe });
  const at = (slot) => ({ title: STICKY(slot), pid: app.pid });
  await sleep(2500);

  await t.test('nothing sounds at rest', async (tt) => {
    assert.ok((await heard(tt, box, async () => {}, { quietMs: 2000 })) < 20, 'the sink is quiet without an action');
  });

  await t.test('a checklist tick on the sticky note plays the stamp', async (tt) => {
    const loud = await heard(tt, box, () => clickInWindow(sticky[1].page, at(1), '.check-btn', PRESS));
    assert.equal(await sticky[1].page.evaluate(() => document.querySelector('.check-btn').getAttribute('aria-pressed')), 'true');
    assert.ok(loud > ENOUGH, `the sink's monitor carried the stamp (${loud} loud samples)`);
  });

  await t.test('a check on the board plays the stamp', async (tt) => {
    assert.equal(await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('open_notes_overlay', {})), true);
    await waitForWindow({ title: BOARD, pid: app.pid, timeoutMs: 20000, describe });
    const board = await openPageMatching(port, /\/notes\.html/, { timeoutMs: 20000, describe });
    t.after(() => board.close());
    await waitUntil(() => board.evaluate(() => document.querySelectorAll('.note-row .check-btn:not(.is-checked)').length > 0).catch(() => false),
      { timeoutMs: 15000, what: 'the board\'s checklist rows', describe });
    await sleep(1000);
    const checked = () => board.evaluate(() => document.querySelectorAll('.note-row .check-btn.is-checked').length);
    const before = await checked();
    const loud = await heard(tt, box, () => clickInWindow(board, { title: BOARD, pid: app.pid }, '.note-row .check-btn:not(.is-checked)', PRESS));
    assert.equal(await checked(), before + 1, 'the line is checked');
    assert.ok(loud > ENOUGH, `the sink's monitor carried the stamp (${loud} loud samples)`);
    await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('close_notes_overlay', {}));
  });

  await t.test('a dark custom paper colours the sticky\'s toolbar', async () => {
    const g = await geometry(sticky[2].win);
    await xdotool('mousemove', g.x + Math.round(g.width / 2), g.y + Math.round(g.height * 0.6));
    await waitUntil(() => sticky[2].page.evaluate(() => document.getElementById('sticky-paper').classList.contains('is-hovered')),
      { timeoutMs: 5000, what: 'the dark paper hovered' });
    const look = await sticky[2].page.evaluate(() => {
      const css = (sel) => getComputedStyle(document.querySelector(sel));
      return { dark: document.getElementById('sticky-stage').classList.contains('is-dark-paper'), tool: css('#btn-edit').backgroundColor,
        ink: css('#btn-edit').color, shown: css('#sticky-toolbar').visibility };
    });
    assert.deepEqual(look, { dark: true, tool: 'rgba(34, 30, 26, 0.86)', ink: 'rgb(244, 239, 230)', shown: 'visible' });
    writeFileSync(join(OUT, 'dark-paper-toolbar.png'), await sticky[2].page.screenshot());
  });

  await t.test('archiving shows the stamp\'s completed pose', async () => {
    const page = sticky[1].page;
    await page.evaluate(() => {
      window.__sheets = [];
      new MutationObserver(() => window.__sheets.push(document.getElementById('sticky-stamp').dataset.sheet))
        .observe(document.getElementById('sticky-stamp'), { attributes: true, attributeFilter: ['data-sheet'] });
    });
    const g = await geometry(sticky[1].win);
    await xdotool('mousemove', g.x + Math.round(g.width / 2), g.y + Math.round(g.height * 0.6));
    await waitUntil(() => page.evaluate(() => document.getElementById('sticky-paper').classList.contains('is-hovered')), { timeoutMs: 5000, what: 'hovered' });
    assert.equal(await sticky[2].page.evaluate(() => document.getElementById('sticky-paper').classList.contains('is-hovered')), false,
      'the card the pointer left shows no toolbar');
    await clickInWindow(page, at(1), '#btn-archive');
    // The card files itself away and its window closes within a second: the screen is taken at once.
    const sheets = await waitUntil(() => page.evaluate(() => window.__sheets.length && window.__sheets), { timeoutMs: 3000, what: 'the stamp changed' });
    await screenshotRoot(join(OUT, 'archiving.png'));
    assert.match(sheets[0], /\/completed\.png$/);
    const stored = () => JSON.parse(readFileSync(join(dataDir, 'notes_state.json'), 'utf8')).notes.find((n) => n.id === 'a');
    await waitUntil(() => stored().status === 'done', { timeoutMs: 10000, what: 'the note filed', describe });
  });
});
