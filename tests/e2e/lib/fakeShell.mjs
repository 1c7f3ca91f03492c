// A scripted shell for a page in Chromium, in place of the back end: run it as an init script, with
// page.addInitScript(installFakeShell, { label, answers }).
// Commands answer from window.__answers (a value, a function of the arguments, or {reject}), else fail like a
// build without them; listeners are kept in window.__handlers (window.__fire calls them) and every call and
// emitted event is recorded in window.__log.
function installFakeShell({ label = 'settings', answers = {} } = {}) {
  window.__log = [];
  window.__answers = { ...answers };
  window.__handlers = {};
  window.__PAWVELLA_SHELL__ = {
    invoke(cmd, args) {
      window.__log.push({ cmd, args: args ?? null });
      const answer = window.__answers[cmd];
      if (answer === undefined) return Promise.reject(new Error(`command ${cmd} is not available in this build`));
      if (answer && answer.reject !== undefined) return Promise.reject(answer.reject);
      return Promise.resolve(typeof answer === 'function' ? answer(args) : answer);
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
    getCurrentWindow: () => ({ label }),
  };
  window.__fire = (event, payload) => (window.__handlers[event] || []).forEach((fn) => fn({ event, payload }));
}

export { installFakeShell };
