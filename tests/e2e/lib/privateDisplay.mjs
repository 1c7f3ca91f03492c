// A display of one test's own, which the test may take away under the app: Xvfb on a number it picks
// itself, managed by openbox, and X tools run against it. Both end with the test.
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { promisify } from 'node:util';
import { spawnTracked, stopChild } from './children.mjs';
import { waitUntil } from './wait.mjs';

const run = promisify(execFile);
const OPENBOX_CONFIG = '/etc/xdg/openbox/rc.xml';

// The number Xvfb writes to its -displayfd descriptor once it takes clients.
function displayNumber(stream, timeoutMs) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb named no display within ${timeoutMs} ms`)), timeoutMs);
    stream.on('data', (chunk) => {
      text += chunk;
      if (!text.includes('\n')) return;
      clearTimeout(timer);
      resolve(text.trim());
    });
    stream.on('end', () => { clearTimeout(timer); reject(new Error('Xvfb ended before it named its display')); });
  });
}

async function startPrivateDisplay(t) {
  const xvfb = spawnTracked('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  t.after(() => stopChild(xvfb));
  await xvfb.started;
  const display = `:${await displayNumber(xvfb.stdio[3], 10000)}`;
  const env = { ...process.env, DISPLAY: display };
  const tool = async (cmd, args) => (await run(cmd, args.map(String), { env, timeout: 5000 })).stdout;
  const wm = spawnTracked('openbox', ['--sm-disable', ...(existsSync(OPENBOX_CONFIG) ? ['--config-file', OPENBOX_CONFIG] : [])],
    { env, stdio: 'ignore' });
  t.after(() => stopChild(wm));
  await wm.started;
  await waitUntil(() => tool('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']).then((out) => out.includes('window id'), () => false),
    { timeoutMs: 10000, what: `openbox managing ${display}` });
  return {
    display,
    tool,
    // The server ends at once, as in a crash or a logout that ends the display with its programs.
    kill: () => xvfb.kill('SIGKILL'),
  };
}

export { startPrivateDisplay };
