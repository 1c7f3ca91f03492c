// Reads windows on the test display from outside, with xprop, xwininfo and xdotool.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { waitUntil } from './wait.mjs';
import { createInterface } from 'node:readline';
import { spawnTracked, startHelper } from './children.mjs';

const run = promisify(execFile);

function requireDisplay() {
  if (!process.env.DISPLAY) throw new Error('DISPLAY is not set: run these tests under scripts/with-xvfb');
}

async function tool(cmd, args) {
  requireDisplay();
  // The C locale makes xprop escape every non-ASCII byte, which parseString turns back into UTF-8.
  const { stdout } = await run(cmd, args, { timeout: 5000, env: { ...process.env, LC_ALL: 'C' } });
  return stdout;
}

// Turns one quoted xprop string value into text.
function parseString(quoted) {
  const body = quoted.trim().replace(/^"/, '').replace(/"$/, '');
  const bytes = [];
  for (let i = 0; i < body.length; i++) {
    const c = body[i];
    if (c === '\\' && /^[0-7]{3}$/.test(body.slice(i + 1, i + 4))) {
      bytes.push(parseInt(body.slice(i + 1, i + 4), 8));
      i += 3;
    } else if (c === '\\' && i + 1 < body.length) {
      bytes.push(body.charCodeAt(++i));
    } else {
      bytes.push(...Buffer.from(c, 'utf8'));
    }
  }
  return Buffer.from(bytes).toString('utf8');
}

// Reads properties of a window ('root' for the root window): name -> raw value text, or null when unset.
async function readProps(id, names) {
  const target = id === 'root' ? ['-root'] : ['-id', String(id)];
  const out = await tool('xprop', [...target, '-notype', ...names]);
  const props = Object.fromEntries(names.map((n) => [n, null]));
  for (const line of out.split('\n')) {
    // "NAME = value", "NAME: window id # 0x..", or "NAME:  not found." for an unset property.
    const m = /^(\w+)(?:\([^)]*\))?(?: = |: +)(.*)$/.exec(line);
    if (m && m[1] in props && m[2] !== 'not found.' && m[2] !== 'no such atom on any window.') props[m[1]] = m[2];
  }
  return props;
}

const numbers = (raw) => (raw === null ? null : raw.split(',').map((v) => Number(v.trim())));
const words = (raw) => (raw === null ? [] : raw.split(',').map((v) => v.trim()).filter(Boolean));

// Client windows the window manager manages, in mapping order.
async function clientWindows() {
  const { _NET_CLIENT_LIST: raw } = await readProps('root', ['_NET_CLIENT_LIST']);
  if (raw === null) return [];
  return raw.replace(/window id #/g, '').split(',').map((v) => Number(v.trim())).filter(Number.isFinite);
}

async function windowInfo(id) {
  const p = await readProps(id, ['_NET_WM_NAME', 'WM_NAME', '_NET_WM_PID']);
  const rawTitle = p._NET_WM_NAME ?? p.WM_NAME;
  return { id, title: rawTitle === null ? null : parseString(rawTitle), pid: p._NET_WM_PID === null ? null : Number(p._NET_WM_PID) };
}

// Managed windows whose title is exactly `title` (and, when given, that belong to `pid`).
async function findWindows({ title, pid }) {
  const found = [];
  for (const id of await clientWindows()) {
    let info;
    try {
      info = await windowInfo(id);
    } catch {
      continue; // destroyed between listing and reading
    }
    if (info.title === title && (pid === undefined || info.pid === pid)) found.push(info);
  }
  return found;
}

// `xdotool search` with its arguments (and any chained commands): its output, '' when nothing matches.
// xdotool gives up with BadWindow when a window goes away while it walks the tree; that walk is retried.
async function xdotoolSearch(...args) {
  requireDisplay();
  for (let attempt = 1; ; attempt++) {
    try {
      return (await run('xdotool', ['search', ...args], { timeout: 5000 })).stdout;
    } catch (err) {
      if (/BadWindow/.test(String(err.stderr ?? err.message)) && attempt < 8) continue;
      if (err.code === 1 && !String(err.stderr ?? '').trim()) return '';
      throw err;
    }
  }
}

async function waitForWindow({ title, pid, timeoutMs, describe }) {
  const windows = await waitUntil(async () => {
    const list = await findWindows({ title, pid });
    return list.length > 0 && list;
  }, { timeoutMs, intervalMs: 150, what: `a window titled ${JSON.stringify(title)}${pid ? ` of pid ${pid}` : ''}`, describe });
  return windows[0].id;
}

async function geometry(id) {
  const out = await tool('xwininfo', ['-id', String(id)]);
  const field = (name) => Number(new RegExp(`^\\s*${name}:\\s*(-?\\d+)`, 'm').exec(out)?.[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height'), mapState: /Map State:\s*(\w+)/.exec(out)?.[1] };
}

// What the window asks for and what the window manager did with it.
async function decorations(id) {
  const p = await readProps(id, ['_MOTIF_WM_HINTS', '_NET_FRAME_EXTENTS']);
  const motif = numbers(p._MOTIF_WM_HINTS);
  return {
    // MWM_HINTS_DECORATIONS is bit 1 of the flags; the decorations field is the third value.
    motifDecorations: motif && (motif[0] & 2) ? motif[2] : null,
    frameExtents: numbers(p._NET_FRAME_EXTENTS),
  };
}

async function netWmState(id) {
  return words((await readProps(id, ['_NET_WM_STATE']))._NET_WM_STATE);
}

async function wmDesktop(id) {
  const raw = (await readProps(id, ['_NET_WM_DESKTOP']))._NET_WM_DESKTOP;
  return raw === null ? null : Number(raw);
}

// The EWMH features the running window manager advertises.
async function wmSupported() {
  return words((await readProps('root', ['_NET_SUPPORTED']))._NET_SUPPORTED);
}

async function focusedWindow() {
  return Number((await tool('xdotool', ['getwindowfocus'])).trim());
}

// An ordinary decorated window that holds the keyboard focus, for checking that others don't take it.
async function startFocusKeeper(title = 'pawvella-focus-keeper') {
  requireDisplay();
  const child = spawnTracked('xmessage', ['-title', title, '-name', title, 'focus keeper'], { stdio: 'ignore' });
  const stop = () => { if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM'); };
  try {
    await child.started;
    const id = await waitForWindow({ title, pid: undefined, timeoutMs: 5000 });
    await tool('xdotool', ['windowactivate', '--sync', String(id)]);
    await waitUntil(async () => (await focusedWindow()) === id, { timeoutMs: 3000, what: `focus on ${title}` });
    return { id, stop };
  } catch (err) {
    stop();
    throw err;
  }
}

// A focused window that records the keys it receives (xev), for checking that keys still reach the
// program in front: `keys` holds the key names of its KeyPress events in order.
async function startKeySink(title = 'pawvella-key-sink') {
  requireDisplay();
  const child = spawnTracked('xev', ['-event', 'keyboard', '-name', title], { stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, LC_ALL: 'C' } });
  const keys = [];
  let pending = '';
  let press = false;
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    const lines = (pending + chunk).split('\n');
    pending = lines.pop();
    for (const line of lines) {
      if (/^KeyPress event/.test(line)) press = true;
      else if (/^KeyRelease event/.test(line)) press = false;
      const m = /keysym 0x[0-9a-f]+, (\w+)\)/.exec(line);
      if (m && press) keys.push(m[1]);
    }
  });
  const stop = () => { if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM'); };
  try {
    await child.started;
    const id = await waitForWindow({ title, pid: undefined, timeoutMs: 5000 });
    await tool('xdotool', ['windowactivate', '--sync', String(id)]);
    await waitUntil(async () => (await focusedWindow()) === id, { timeoutMs: 3000, what: `focus on ${title}` });
    return { id, keys, stop };
  } catch (err) {
    stop();
    throw err;
  }
}

// The lines a watching X client prints (xev, xprop -spy), each with the time it arrived here (Date.now()),
// until the test `t` ends: for changes too quick to catch by polling, or to be timed where they happen
// rather than where a poll (a program started each time) gets to see them.
async function watchX(t, cmd, args) {
  requireDisplay();
  const child = await startHelper(t, cmd, args, { stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, LC_ALL: 'C' } });
  const lines = [];
  createInterface({ input: child.stdout }).on('line', (text) => lines.push({ at: Date.now(), text }));
  return lines;
}

// The root's windows as xwininfo lists them (`-tree` or `-children`). xwininfo gives up ("Bad Window") when a
// window it is describing is destroyed under it: such a listing is taken again.
async function rootListing(mode) {
  for (let tries = 1; ; tries++) {
    try {
      return await tool('xwininfo', ['-root', mode]);
    } catch (err) {
      if (tries >= 20 || !/Bad (Window|Drawable)/.test(String(err.stderr || ''))) throw err;
    }
  }
}

// Top-level override-redirect windows of the app (menus and popups) that are mapped.
async function mappedPopups() {
  const stdout = await rootListing('-children');
  const ids = [...stdout.matchAll(/^\s+(0x[0-9a-f]+) .*\("pawvella" "Pawvella"\)/gm)].map((m) => m[1]);
  const mapped = [];
  for (const id of ids) {
    // A menu can be gone between the listing and this look-up.
    const info = await tool('xwininfo', ['-id', id]).catch(() => '');
    if (/Map State:\s*IsViewable/.test(info) && /Override Redirect State:\s*yes/.test(info)) mapped.push(id);
  }
  return mapped;
}

export { rootListing, mappedPopups, parseString, readProps, clientWindows, windowInfo, findWindows, xdotoolSearch, waitForWindow, geometry, decorations, netWmState, wmDesktop, wmSupported, focusedWindow, startFocusKeeper, startKeySink, watchX };
