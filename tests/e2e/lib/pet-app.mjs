// The real app with the fixture pet page, driven through its page interface and watched from outside.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { AppSandbox, freePort } from './app.mjs';
import { listPages, PageSession } from './cdp.mjs';
import { waitUntil } from './wait.mjs';
import { waitForWindow, readProps } from './x11.mjs';
import { startHelper } from './children.mjs';

const run = promisify(execFile);
const PET_TITLE = '帕维';

async function tool(cmd, args) {
  const { stdout } = await run(cmd, args, { timeout: 5000 });
  return stdout;
}

const xdotool = (...args) => tool('xdotool', args.map(String));
const wmctrl = (...args) => tool('wmctrl', args.map(String));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The pet page of a freshly launched app, with its window id; `prepare(box)` runs before the launch.
async function launchPet(t, { prepare } = {}) {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_TEST_ASSETS: 'fixtures', PAWVELLA_REMOTE_DEBUG_PORT: String(port) });
  if (prepare) await prepare(box);
  const app = box.launch();
  const describe = () => `stderr:\n${app.stderrTail()}`;
  const win = await waitForWindow({ title: PET_TITLE, pid: app.pid, timeoutMs: 30000, describe });
  const page = await waitUntil(async () => {
    for (const target of await listPages(port)) {
      const session = await PageSession.open(target);
      const ready = await session.evaluate(() => window.__probeReady === true && !!window.__PAWVELLA_SHELL__).catch(() => false);
      if (ready) return session;
      session.close();
    }
    return null;
  }, { timeoutMs: 30000, intervalMs: 200, what: 'the pet page', describe });
  t.after(() => page.close());
  // Events and presses, recorded in the page with the time they arrived.
  await page.evaluate(() => {
    window.__events = [];
    window.__presses = 0;
    document.addEventListener('mousedown', () => { window.__presses += 1; }, true);
    for (const name of ['game-passthrough-changed', 'pet-dock-changed', 'pet-rescue', 'pet-drag-motion', 'passthrough-lock-ui']) {
      window.__PAWVELLA_SHELL__.listen(name, (e) => window.__events.push({ name, payload: e.payload, at: performance.now() }));
    }
  });
  const pet = {
    box, app, page, win, describe,
    invoke: (cmd, args = {}) => page.evaluate(([c, a]) => window.__PAWVELLA_SHELL__.invoke(c, a)
      .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error })), [cmd, args]),
    events: (name) => page.evaluate((n) => window.__events.filter((e) => e.name === n), name),
    presses: () => page.evaluate(() => window.__presses),
    now: () => page.evaluate(() => performance.now()),
    // Draws the default hit rectangle on the page and gives the screen a plain colour, so that
    // screenshots show the pet window and where it takes clicks.
    markHitArea: async () => {
      await page.evaluate(() => {
        const box = document.createElement('div');
        box.style.cssText = 'position:fixed;left:14%;top:12%;width:72%;height:80%;background:rgba(255,140,0,0.6);outline:3px solid #c00';
        document.body.append(box);
      });
      await tool('xsetroot', ['-solid', '#3a6ea5']);
    },
    geometry: async () => {
      const out = await tool('xwininfo', ['-id', String(win)]);
      const field = (name) => Number(new RegExp(`^\\s*${name}:\\s*(-?\\d+)`, 'm').exec(out)?.[1]);
      return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height'), mapState: /Map State:\s*(\w+)/.exec(out)?.[1] };
    },
  };
  return pet;
}

// An X client that prints its button presses (xev), covering `geometry`; counts the presses it saw.
async function startClickRecorder(t, geometry = '1200x760+0+0') {
  const child = await startHelper(t, 'xev', ['-geometry', geometry, '-event', 'button', '-name', 'pawvella-beneath'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let presses = 0;
  child.stdout.on('data', (chunk) => { presses += (String(chunk).match(/ButtonPress event/g) || []).length; });
  const id = await waitForWindow({ title: 'pawvella-beneath', timeoutMs: 5000 });
  return { id, presses: () => presses };
}

// A click at (x, y) after the pointer has rested there long enough for the window-control loop.
// `holdMs`: how long the button is held down (a person's click lasts about a tenth of a second).
async function clickAt(x, y, { holdMs = 0 } = {}) {
  await xdotool('mousemove', x, y);
  await sleep(150);
  await (holdMs ? xdotool('mousedown', 1, 'sleep', String(holdMs / 1000), 'mouseup', 1) : xdotool('click', 1));
  await sleep(150);
}

async function stacking() {
  const { _NET_CLIENT_LIST_STACKING: raw } = await readProps('root', ['_NET_CLIENT_LIST_STACKING']);
  return (raw ?? '').replace(/window id #/g, '').split(',').map((v) => Number(v.trim())).filter(Number.isFinite);
}

async function activeWindow() {
  const { _NET_ACTIVE_WINDOW: raw } = await readProps('root', ['_NET_ACTIVE_WINDOW']);
  return raw === null ? 0 : Number(raw.replace(/window id #/, '').trim().split(',')[0]);
}

export { launchPet, startClickRecorder, clickAt, xdotool, wmctrl, sleep, stacking, activeWindow };
