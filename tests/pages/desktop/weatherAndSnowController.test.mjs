// The pet page's weather controller with a scripted shell: fetches, the request counter, the
// 30-minute timer, automatic snow and the snow overlay calls.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createWeatherAndSnowController } from '../../../frontend-dist/src/desktop/weatherAndSnowController.js';

function fakeShell() {
  const calls = [];
  const pending = [];
  const shell = {
    answers: {},
    invoke(cmd, args) {
      calls.push({ cmd, args });
      const answer = shell.answers[cmd];
      if (answer === 'hold') return new Promise((resolve, reject) => pending.push({ resolve, reject }));
      if (answer instanceof Error) return Promise.reject(answer.message);
      return Promise.resolve(typeof answer === 'function' ? answer(args) : answer);
    },
    calls,
    pending,
  };
  globalThis.window = { __PAWVELLA_SHELL__: shell };
  return shell;
}

function fakeIntervals() {
  const live = new Map();
  let next = 1;
  return {
    setInterval(cb, ms) { live.set(next, { cb, ms }); return next++; },
    clearInterval(id) { live.delete(id); },
    live,
  };
}

function harness(config) {
  const log = [];
  const timers = fakeIntervals();
  const machine = { env: null, setSnowEnvironment(env) { this.env = env; } };
  const controller = createWeatherAndSnowController({
    getConfig: () => config,
    renderDesktopStarBadge: () => log.push('badge'),
    broadcastState: () => log.push('broadcast'),
    getStateMachine: () => machine,
    getRenderer: () => ({ wakeRenderLoop: () => log.push('wake') }),
    isGamePassthroughActive: () => false,
    getActiveSpecies: () => 'sheep',
    syncTrayMenuStateIfNeeded: () => log.push('tray'),
    timers,
  });
  return { controller, log, timers, machine };
}

const flush = () => new Promise((resolve) => setImmediate(resolve));

test('outside the shell or while off nothing is requested', async () => {
  globalThis.window = undefined;
  const { controller } = harness({ weatherEnabled: true });
  await controller.refreshWeatherNow();
  assert.deepEqual(controller.getWeatherState(), { loading: false, data: null, error: '仅桌面版支持实时天气拉取' });
  const shell = fakeShell();
  const off = harness({ weatherEnabled: false });
  await off.controller.syncWeatherRefreshSchedule(true);
  assert.equal(shell.calls.length, 0);
  assert.equal(off.timers.live.size, 0);
});

test('a refresh sends the trimmed city, keeps data on failure and drops a stale answer', async () => {
  const shell = fakeShell();
  const config = { weatherEnabled: true, weatherCityOverride: '  北京  ' };
  const { controller, timers } = harness(config);
  shell.answers.fetch_weather = { tempC: 1, icon: 'cloudy' };
  await controller.syncWeatherRefreshSchedule(true);
  assert.deepEqual(shell.calls.at(-1), { cmd: 'fetch_weather', args: { city: '北京', force: true } });
  assert.equal(timers.live.size, 1);
  assert.equal([...timers.live.values()][0].ms, 1800000);
  assert.equal(controller.getWeatherState().data.tempC, 1);

  shell.answers.fetch_weather = new Error('');
  await controller.refreshWeatherNow();
  assert.deepEqual(controller.getWeatherState(), { loading: false, data: { tempC: 1, icon: 'cloudy' }, error: '天气获取失败，请稍后重试' });

  shell.answers.fetch_weather = 'hold';
  const older = controller.refreshWeatherNow();
  const newer = controller.refreshWeatherNow(true);
  assert.equal(controller.getWeatherState().loading, true);
  shell.pending[1].resolve({ tempC: 9 });
  await newer;
  shell.pending[0].resolve({ tempC: -20 });
  await older;
  assert.equal(controller.getWeatherState().data.tempC, 9, 'the older answer was dropped');
  config.weatherCityOverride = '';
  shell.answers.fetch_weather = { tempC: 2 };
  await [...timers.live.values()][0].cb();
  assert.deepEqual(shell.calls.at(-1).args, { city: null, force: false }, 'the timer refresh is not forced');
});

test('automatic snow follows the weather and the overlay call is undone when it fails', async () => {
  const shell = fakeShell();
  const config = { weatherEnabled: true, snowMode: 'auto', soundVolume: 'loud', lockClickThrough: 1 };
  const { controller, log, machine } = harness(config);
  shell.answers.fetch_weather = { tempC: -1, icon: ' SNOW ' };
  shell.answers.set_snow_overlay_active = false;
  await controller.refreshWeatherNow();
  await flush();
  assert.equal(controller.computeEffectiveSnowActive(), true);
  const overlay = shell.calls.find((c) => c.cmd === 'set_snow_overlay_active');
  assert.equal(overlay.args.active, true);
  assert.equal(overlay.args.config.activeSpecies, 'sheep');
  assert.equal(overlay.args.config.soundVolume, 0.7);
  assert.equal(overlay.args.config.lockClickThrough, true);
  assert.equal(machine.env.active, true);
  assert.ok(log.includes('tray') && log.includes('wake'));

  shell.answers.set_snow_overlay_active = true;
  controller.reconcileSnowOverlay();
  await flush();
  assert.equal(shell.calls.filter((c) => c.cmd === 'set_snow_overlay_active').length, 2, 'the refused activation is tried again');
  config.snowIntensity = 80;
  controller.reconcileSnowOverlay();
  controller.reconcileSnowOverlay();
  assert.equal(shell.calls.filter((c) => c.cmd === 'update_snow_overlay_config').length, 1, 'only a changed record is sent');

  shell.answers.fetch_weather = { tempC: 5, weatherCode: 85 };
  await controller.refreshWeatherNow();
  assert.equal(controller.computeEffectiveSnowActive(), true, 'WMO 85 snows');
  config.weatherEnabled = false;
  assert.equal(controller.computeEffectiveSnowActive(), false);
  config.snowMode = 'on';
  assert.equal(controller.computeEffectiveSnowActive(), true);
});

test('opacity and the stream background', () => {
  fakeShell();
  const el = () => ({ style: {}, classList: { contains: (c) => c === 'is-due' } });
  const config = { petOpacity: 0.1, streamCaptureMode: true, streamBgPreset: 'green' };
  const hooks = { getConfig: () => config, stageWrap: el(), starBadgeEl: el(), weatherBadgeEl: el(), notesBadgeEl: el(), desktopRoot: el() };
  const controller = createWeatherAndSnowController(hooks);
  controller.applyPetOpacity();
  assert.equal(hooks.stageWrap.style.opacity, '0.2');
  assert.equal(hooks.notesBadgeEl.style.opacity, '0.88');
  config.petOpacity = 0;
  controller.applyPetOpacity();
  assert.equal(hooks.weatherBadgeEl.style.opacity, '1');
  controller.applyStreamBackground();
  assert.equal(hooks.desktopRoot.style.background, '#00ff00');
  config.streamBgPreset = 'nope';
  controller.applyStreamBackground();
  assert.equal(hooks.desktopRoot.style.background, 'transparent');
});
