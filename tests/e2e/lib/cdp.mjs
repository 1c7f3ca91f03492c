// A small DevTools-protocol client for the pages of the real app (Qt's web engine offers per-page
// targets only, which Playwright's browser-level connection cannot drive).
import { get } from 'node:http';
import { ws as WebSocket } from 'playwright-core/lib/utilsBundle';
import { waitUntil } from './wait.mjs';

function getJson(url) {
  return new Promise((resolve, reject) => {
    get(url, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { body += chunk; });
      res.on('end', () => {
        try {
          resolve(JSON.parse(body));
        } catch (err) {
          reject(new Error(`${url} answered no JSON: ${body.slice(0, 200)}`));
        }
      });
    }).on('error', reject);
  });
}

// The page targets: [{ url, title, webSocketDebuggerUrl }], or an empty list while the port is closed.
async function listPages(port) {
  try {
    return (await getJson(`http://127.0.0.1:${port}/json/list`)).filter((t) => t.type === 'page');
  } catch {
    return [];
  }
}

class PageSession {
  constructor(target, socket) {
    this.url = target.url;
    this.title = target.title;
    this._target = target;
    this._socket = socket;
    this._closing = false;
    this._closedWhy = 'the page session closed';
    this._next = 1;
    this._pending = new Map();
    this._events = new Map();
    socket.on('message', (data) => {
      const message = JSON.parse(String(data));
      if (message.method && !message.id) for (const fn of this._events.get(message.method) ?? []) fn(message.params);
      const waiter = message.id && this._pending.get(message.id);
      if (!waiter) return;
      this._pending.delete(message.id);
      if (message.error) waiter.reject(new Error(`${message.error.message} (${message.error.code})`));
      else waiter.resolve(message.result);
    });
    // A close this side did not ask for says how the socket ended and whether the page is still there
    // (its render process lost, or the window closed, takes the page's target with it).
    socket.on('close', (code, reason) => {
      const pending = [...this._pending.values()];
      this._pending.clear();
      const told = this._closing ? Promise.resolve('') : this._whyClosed(code, String(reason ?? ''));
      told.then((why) => {
        if (why) this._closedWhy = `the page session closed (${why})`;
        for (const waiter of pending) waiter.reject(new Error(this._closedWhy));
      });
    });
  }

  static async open(target) {
    const socket = new WebSocket(target.webSocketDebuggerUrl, { perMessageDeflate: false });
    await new Promise((resolve, reject) => {
      socket.once('open', resolve);
      socket.once('error', reject);
    });
    return new PageSession(target, socket);
  }

  send(method, params = {}) {
    return new Promise((resolve, reject) => {
      // A closed socket would take the message without a word and never answer.
      if (this._socket.readyState > WebSocket.OPEN) {
        reject(new Error(this._closedWhy));
        return;
      }
      const id = this._next++;
      this._pending.set(id, { resolve, reject });
      this._socket.send(JSON.stringify({ id, method, params }));
    });
  }

  // Runs `fn(arg)` in the page, awaits its promise, and answers its JSON value; a page exception
  // (or rejection) becomes an Error carrying the thrown value's description.
  async evaluate(fn, arg) {
    const expression = `(${fn.toString()})(${arg === undefined ? '' : JSON.stringify(arg)})`;
    const result = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) {
      const thrown = result.exceptionDetails.exception;
      const error = new Error(`page threw: ${thrown?.description ?? thrown?.value ?? result.exceptionDetails.text}`);
      error.value = thrown?.value;
      throw error;
    }
    return result.result.value;
  }

  // Loads `url` in this page and waits until `readyFn` (evaluated in the page) answers true.
  async navigate(url, readyFn = () => document.readyState === 'complete', { timeoutMs = 20000 } = {}) {
    const answer = await this.send('Page.navigate', { url });
    if (answer.errorText) throw new Error(`navigating to ${url} failed: ${answer.errorText}`);
    await waitUntil(async () => (await this.evaluate(readyFn).catch(() => false)) === true, { timeoutMs, what: `${url} to become ready` });
  }

  // A PNG (Buffer) of the page's view, transparent where the page draws nothing.
  async screenshot() {
    await this.send('Emulation.setDefaultBackgroundColorOverride', { color: { r: 0, g: 0, b: 0, a: 0 } });
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  // Calls fn(params) for every protocol event of this name (enable its domain first).
  on(method, fn) {
    if (!this._events.has(method)) this._events.set(method, []);
    this._events.get(method).push(fn);
  }

  close() {
    this._closing = true;
    this._socket.close();
  }

  async _whyClosed(code, reason) {
    const port = new URL(this._target.webSocketDebuggerUrl).port;
    const listed = await Promise.race([
      getJson(`http://127.0.0.1:${port}/json/list`).then((all) => (all.some((t) => t.id === this._target.id) ? 'its page is still listed' : 'its page is gone'),
        () => 'the app\'s debugging port is closed'),
      new Promise((resolve) => { setTimeout(() => resolve('the target list did not answer in 3 s'), 3000).unref(); })]);
    return `socket code ${code}${reason ? ` ${reason}` : ''}; ${listed}`;
  }
}

// Waits for the page target whose URL matches `pattern` and opens a session on it.
async function openPageMatching(port, pattern, { timeoutMs = 30000, describe = () => '' } = {}) {
  const target = await waitUntil(async () => (await listPages(port)).find((t) => pattern.test(t.url)),
    { timeoutMs, intervalMs: 200, what: `a page matching ${pattern}`, describe: async () => `\n${await describe()}` });
  return PageSession.open(target);
}

export { listPages, PageSession, openPageMatching };
