// When the pet page calls its weather and snow controller: start, settings changes (weather switch, city,
// snow keys), the weather and snow pet actions, and the broadcast's weather and snow fields.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createWeatherSnowWiring } from '../../../frontend-dist/src/desktop/weatherSnowWiring.js?v=1';

function rig({ config = {}, snowing = false, data = null } = {}) {
  const calls = [];
  const state = { config: { ...config } };
  const sm = { clearHeadSnow: (t) => calls.push(['clearHeadSnow', t]) };
  const fake = {
    syncWeatherRefreshSchedule: (force) => { calls.push(['sync', force]); return Promise.resolve(); },
    refreshWeatherNow: (force) => { calls.push(['refresh', force]); return Promise.resolve(); },
    reconcileSnowOverlay: (force) => calls.push(['reconcile', force]),
    computeEffectiveSnowActive: () => snowing,
    getWeatherState: () => ({ loading: false, data, error: null }),
    applyStreamBackground: () => calls.push(['background']),
    applyPetOpacity: () => calls.push(['opacity']),
    dispose: () => {},
  };
  const wiring = createWeatherSnowWiring({
    create: () => fake, getConfig: () => state.config, getStateMachine: () => sm, now: () => 77,
    invoke: (cmd) => { calls.push(['invoke', cmd]); return Promise.reject(new Error('no overlay')); },
  });
  return { wiring, calls, state };
}

test('start fetches weather only when it is on, and always brings the snow in line', () => {
  const on = rig({ config: { weatherEnabled: true } });
  on.wiring.start();
  assert.deepEqual(on.calls, [['sync', false], ['reconcile', false]]);
  const off = rig({ config: { weatherEnabled: false } });
  off.wiring.start();
  assert.deepEqual(off.calls, [['reconcile', false]]);
});

test('settings changes: weather switch, city (trimmed, 48 characters) and snow keys', () => {
  const long = 'x'.repeat(48);
  const rows = [
    // [name, changed, before, next, calls before the background and opacity]
    ['weather switched on', ['weatherEnabled'], { weatherEnabled: false }, { weatherEnabled: true }, [['sync', false], ['reconcile', false]]],
    ['city while on', ['weatherCityOverride'], { weatherEnabled: true, weatherCityOverride: 'Paris' }, { weatherEnabled: true, weatherCityOverride: 'Oslo' }, [['sync', true]]],
    ['city while off', ['weatherCityOverride'], { weatherCityOverride: 'Paris' }, { weatherCityOverride: 'Oslo' }, []],
    ['city only padded', ['weatherCityOverride'], { weatherEnabled: true, weatherCityOverride: 'Paris' }, { weatherEnabled: true, weatherCityOverride: ' Paris ' }, []],
    ['city beyond 48', ['weatherCityOverride'], { weatherEnabled: true, weatherCityOverride: long }, { weatherEnabled: true, weatherCityOverride: `${long}yz` }, []],
    ['snow key', ['snowIntensity'], {}, { snowIntensity: 80 }, [['reconcile', false]]],
    ['skin (the overlay species)', ['skin'], {}, { skin: 'frog_green' }, [['reconcile', false]]],
    ['unrelated key', ['showKeyChips'], {}, { showKeyChips: false }, []],
  ];
  for (const [name, changed, before, next, expected] of rows) {
    const { wiring, calls } = rig();
    wiring.applyConfig(changed, before, next);
    assert.deepEqual(calls, [...expected, ['background'], ['opacity']], name);
  }
});

test('pet actions: snow toggles by what is in effect, clearing reaches overlay and head, refresh forces', async () => {
  for (const [snowing, mode, toast] of [[true, 'off', '冬日飘雪：已关闭'], [false, 'on', '❄️ 冬日飘雪：已开启']]) {
    const { wiring } = rig({ snowing });
    const patches = [];
    assert.equal(wiring.runAction('toggle_snow', (p) => patches.push(p)), toast, `snowing ${snowing}`);
    assert.deepEqual(patches, [{ snowMode: mode }]);
  }
  const { wiring, calls } = rig();
  wiring.runAction('clear_snow', () => {});
  wiring.runAction('refresh_weather', () => {});
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(calls, [['invoke', 'clear_snow_overlay_piles'], ['clearHeadSnow', 77], ['refresh', true]],
    'a failed overlay call still clears the head');
  assert.equal(wiring.runAction('pomo_skip', () => {}), undefined, 'other actions are not its own');
});

test('the broadcast carries the weather state and whether it snows', () => {
  const { wiring } = rig({ snowing: true, data: { icon: 'snow', temp: -2 } });
  assert.deepEqual(wiring.snapshot(), {
    weather: { loading: false, data: { icon: 'snow', temp: -2 }, error: null }, snowActive: true, weatherSnowing: true,
  });
});
