// A private D-Bus session bus for one test: its address, for as long as the test runs.
import { createInterface } from 'node:readline';
import { startHelper } from './children.mjs';

async function startSessionBus(t) {
  const child = await startHelper(t, 'dbus-run-session', ['--', 'sh', '-c', 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec sleep 600'],
    { stdio: ['ignore', 'pipe', 'inherit'], detached: true });
  const address = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', () => reject(new Error('dbus-run-session ended')));
  });
  return address.trim();
}

export { startSessionBus };
