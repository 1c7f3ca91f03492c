// Bounded polling for end-to-end tests: every wait has a deadline and says what it waited for. The budget
// is spent at the machine's pace (lib/pace.mjs): a loaded machine gives a slow but correct app the time it
// needs, and a wait still ends when the app is at fault. `paced: false` spends it by the wall clock.
import { setTimeout as delay } from 'node:timers/promises';
import { machinePace } from './pace.mjs';

// Calls probe() until it returns a value other than undefined, null or false, and returns that value.
async function waitUntil(probe, { timeoutMs, intervalMs = 100, what, describe, paced = true }) {
  const started = Date.now();
  let last = started;
  let spent = 0;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== null && value !== false) return value;
    const now = Date.now();
    spent += (now - last) / (paced ? machinePace() : 1);
    last = now;
    if (spent >= timeoutMs) {
      const detail = describe ? `; ${await describe()}` : '';
      const wall = now - started > timeoutMs + 1000 ? ` (${now - started} ms on this loaded machine)` : '';
      throw new Error(`timed out after ${timeoutMs} ms${wall} waiting for ${what}${detail}`);
    }
    await delay(intervalMs);
  }
}

// Waits until fn(arg), evaluated in a Playwright page, returns a value other than undefined, null or false, on
// the paced budget above. A poll that meets the page between two documents counts as not yet; a closed page
// ends the wait at once. Running out tells the page's last answer or the last poll's error.
async function waitForPageState(page, fn, arg, { describe, ...options }) {
  let last = 'no answer';
  const probe = async () => {
    try {
      const value = await page.evaluate(fn, arg);
      last = `the page answered ${JSON.stringify(value)}`;
      return value;
    } catch (err) {
      if (page.isClosed()) throw err;
      last = `the last poll failed: ${err.message}`;
      return null;
    }
  };
  const tell = async () => [last, describe && await describe()].filter(Boolean).join('; ');
  return waitUntil(probe, { ...options, describe: tell });
}

export { waitUntil, waitForPageState };
