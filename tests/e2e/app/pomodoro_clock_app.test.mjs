// The focus clock in the real app, read where the user reads it: the settings console's pomodoro card and
// the tray icon's tooltip, as a desktop's status-notifier tray gets it over a private session bus.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { startHelper } from '../lib/children.mjs';
import { startSessionBus } from '../lib/sessionBus.mjs';
import { openConsole, waitForPetAnswer } from '../lib/settingsApp.mjs';
import { waitUntil } from '../lib/wait.mjs';

const run = promisify(execFile);
const watcherScript = fileURLToPath(new URL('../lib/sni_watcher.py', import.meta.url));

// The tray's watcher on the bus; answers the lines it prints, as they come.
async function startTrayWatcher(t, env) {
  const child = await startHelper(t, '/usr/bin/python3', [watcherScript], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = [];
  createInterface({ input: child.stdout }).on('line', (line) => lines.push(line));
  await waitUntil(() => lines.includes('ready'), { timeoutMs: 10000, what: 'the tray watcher on the bus' });
  return lines;
}

// The clock in the tooltip of the registered item, as the tray reads it: "MM:SS", or null when it shows none.
async function trayClock(env, service) {
  const { stdout } = await run('gdbus', ['call', '--session', '--dest', service, '--object-path', '/StatusNotifierItem',
    '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'ToolTip'], { env, timeout: 5000 });
  return /(\d{2,}:\d{2})/.exec(stdout)?.[1] ?? null;
}

test('the console and the tray show the same second of the focus clock', { timeout: 120000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const address = await startSessionBus(t);
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), DBUS_SESSION_BUS_ADDRESS: address });
  const tray = await startTrayWatcher(t, box.env);
  const { page, describe } = await openConsole(box, port);
  t.after(() => page.close());
  const item = await waitUntil(() => tray.find((l) => l.startsWith('item '))?.slice(5) ?? null,
    { timeoutMs: 20000, what: 'the app\'s tray item', describe });
  assert.equal(await trayClock(box.env, item), null, 'no clock before a pomodoro runs');

  await waitForPetAnswer(page, describe);

  const texts = () => page.evaluate(() => ({ clock: document.getElementById('pomo-clock').textContent, main: document.getElementById('pomo-main').textContent }));
  await page.evaluate(() => document.getElementById('pomo-main').click());
  await waitUntil(async () => (await texts()).main === '暂停', { timeoutMs: 10000, what: 'the pomodoro running in the console', describe });
  await waitUntil(async () => (await trayClock(box.env, item)) !== null, { timeoutMs: 10000, what: 'the clock in the tray', describe });
  // The console turns its button at the click; the clock itself starts when the pet has it.
  await waitUntil(async () => (await texts()).clock !== '25:00', { timeoutMs: 10000, what: 'the clock running in the console', describe });
  // Paused between two whole seconds, the clock stands still: both places show its second.
  for (const wait of [1300, 1700]) {
    await new Promise((r) => setTimeout(r, wait));
    await page.evaluate(() => document.getElementById('pomo-main').click());
    const paused = await waitUntil(async () => {
      const now = await texts();
      return now.main === '继续' ? now : null;
    }, { timeoutMs: 10000, what: 'the pomodoro paused in the console', describe });
    const shown = await waitUntil(async () => {
      const [console, inTray] = [(await texts()).clock, await trayClock(box.env, item)];
      return console === paused.clock && inTray !== null ? { console, inTray } : null;
    }, { timeoutMs: 5000, what: 'the paused clock in both places', describe });
    t.diagnostic(`paused: the console shows ${shown.console}, the tray ${shown.inTray}`);
    assert.equal(shown.inTray, shown.console, `paused after ${wait} ms more: the tray and the console`);
    assert.notEqual(shown.console, '25:00', 'the clock ran');
    await page.evaluate(() => document.getElementById('pomo-main').click());
    await waitUntil(async () => (await texts()).main === '暂停', { timeoutMs: 10000, what: 'the pomodoro running again', describe });
  }
});
