// The settings console in Chromium on a scripted shell that stands in for the back end and the pet page.

// Commands answer from window.__answers (a value, {reject}), else fail like a build without them.
function installFakeShell() {
  window.__log = [];
  window.__answers = {};
  window.__handlers = {};
  window.__PAWVELLA_SHELL__ = {
    invoke(cmd, args) {
      window.__log.push({ cmd, args: args ?? null });
      const answer = window.__answers[cmd];
      if (answer === undefined) return Promise.reject(new Error(`command ${cmd} is not available in this build`));
      if (answer && answer.reject !== undefined) return Promise.reject(answer.reject);
      return Promise.resolve(answer);
    },
    listen(event, handler) {
      window.__log.push({ listen: event });
      (window.__handlers[event] ||= []).push(handler);
      return Promise.resolve(() => {});
    },
    emit(event, payload) {
      window.__log.push({ emit: event, payload: payload === undefined ? null : JSON.parse(JSON.stringify(payload)), at: performance.now() });
      return Promise.resolve();
    },
    emitTo: () => Promise.resolve(),
    getCurrentWindow: () => ({ label: 'settings' }),
  };
  window.__fire = (event, payload) => (window.__handlers[event] || []).forEach((fn) => fn({ event, payload }));
}

// Opens the console once its start-up asked the pet for its state; `before` runs before any page script.
async function openConsole(env, { query = '', before = null, viewport = { width: 600, height: 620 } } = {}) {
  const page = await env.browser.newPage({ viewport });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (m) => { if (m.type() === 'error' && !/favicon|404/.test(m.text())) errors.push(m.text()); });
  await page.addInitScript(installFakeShell);
  if (before) await page.addInitScript(before);
  await page.goto(`${env.server.url}/settings.html${query}`);
  await page.waitForFunction(() => window.pawvellaSettings && window.__log.some((e) => e.emit === 'pet-action'));
  await page.evaluate(() => window.pawvellaSettings.ready);
  return { page, errors };
}

const emits = (page, name) => page.evaluate((n) => window.__log.filter((e) => e.emit === n).map((e) => e.payload), name);
const invoked = (page, name) => page.evaluate((n) => window.__log.filter((e) => e.cmd === n).map((e) => e.args), name);
const clearLog = (page) => page.evaluate(() => { window.__log.length = 0; });
const lastPatch = async (page) => (await emits(page, 'apply-config')).at(-1);

export { clearLog, emits, installFakeShell, invoked, lastPatch, openConsole };
