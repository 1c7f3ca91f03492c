// The page bridge in a plain Chromium, with no shell: harmless defaults and real local storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const env = useFixtureBrowser();

test('the bridge answers its defaults outside the shell', async () => {
  const page = await env.browser.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  try {
    await page.goto(`${env.server.url}/bridge-probe.html`);
    const result = await page.evaluate(async () => {
      const b = await import('./src/ui/shellBridge.js?v=16');
      const again = await import('./src/ui/shellBridge.js?v=16');
      const unlisten = await b.listen('pet-state', () => {});
      unlisten();
      b.bindWindowDragHandle(document.getElementById('handle'));
      document.getElementById('handle').dispatchEvent(new MouseEvent('mousedown', { button: 0 }));
      localStorage.clear();
      localStorage.setItem('pawvella_cfg_v1', '{"petScale":1.2}');
      b.patchLocalConfig({ skin: 'liquid_black' });
      const mini = b.createMiniWindowSync({ listeners: { a: () => {} } });
      await mini.start();
      mini.dispose();
      return {
        sameInstance: b === again,
        shell: b.shell,
        currentWin: b.currentWin,
        desktop: b.isShellDesktop(),
        invoked: await b.invoke('load_user_settings', {}),
        emitted: await b.emit('x', 1),
        emittedTo: await b.emitTo('pet', 'x', 1),
        unlistenType: typeof unlisten,
        stored: localStorage.getItem('pawvella_config_v1'),
        legacy: localStorage.getItem('pawvella_cfg_v1'),
        loaded: b.loadInitialConfig(),
        scale: b.quantizeScale5Pct(1.33),
      };
    });
    assert.deepEqual(result, {
      sameInstance: true,
      shell: null,
      currentWin: null,
      desktop: false,
      invoked: null,
      emitted: undefined,
      emittedTo: undefined,
      unlistenType: 'function',
      stored: '{"petScale":1.2,"skin":"liquid_black"}',
      legacy: '{"petScale":1.2}',
      loaded: { petScale: 1.2, skin: 'liquid_black' },
      scale: 1.35,
    });
    assert.deepEqual(errors, [], 'no page errors');
  } finally {
    await page.close();
  }
});
