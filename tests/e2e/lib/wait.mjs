// Bounded polling for end-to-end tests: every wait has a deadline and says what it waited for.
import { setTimeout as delay } from 'node:timers/promises';

// Calls probe() until it returns a value other than undefined, null or false, and returns that value.
async function waitUntil(probe, { timeoutMs, intervalMs = 100, what, describe }) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== null && value !== false) return value;
    if (Date.now() >= deadline) {
      const detail = describe ? `; ${await describe()}` : '';
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${detail}`);
    }
    await delay(intervalMs);
  }
}

export { waitUntil };
