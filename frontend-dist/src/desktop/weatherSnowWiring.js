// When the pet page asks its weather and snow controller for what: start, settings changes, the weather and
// snow pet actions, game passthrough, and the weather and snow parts of the state broadcast.
import { createWeatherAndSnowController } from './weatherAndSnowController.js';
import { isSnowingWeather } from '../engine/petRuntimeHelpers.js?v=1';

const CITY_MAX = 48;
// Settings whose change can alter the overlay's record or whether snow falls.
const SNOW_KEYS = [
  'snowMode', 'snowIntensity', 'snowWind', 'snowAccumulate', 'snowLowPower', 'snowCompanionsEnabled', 'snowCompanionPreset',
  'snowCompanionCounts', 'snowCompanionScale', 'snowCompanionProps', 'soundEnabled', 'soundVolume', 'lockClickThrough', 'skin',
  'weatherEnabled',
];

const cityKey = (v) => Array.from(typeof v === 'string' ? v.trim() : '').slice(0, CITY_MAX).join('');

// `hooks`: the controller's page hooks (getConfig, broadcastState, getStateMachine, getRenderer, ...), plus
// invoke, now() and an optional `create` for tests.
function createWeatherSnowWiring(hooks) {
  const h = hooks;
  const weather = (h.create || createWeatherAndSnowController)(h);
  const config = () => h.getConfig() || {};
  const swallow = (p) => Promise.resolve(p).catch(() => null);

  function start() {
    if (config().weatherEnabled === true) swallow(weather.syncWeatherRefreshSchedule(false));
    weather.reconcileSnowOverlay(false);
  }

  // After a settings patch: `changed` keys, `before` and `next` settings.
  function applyConfig(changed, before, next) {
    const cityChanged = cityKey(before.weatherCityOverride) !== cityKey(next.weatherCityOverride);
    if (changed.includes('weatherEnabled') || (cityChanged && next.weatherEnabled === true)) {
      swallow(weather.syncWeatherRefreshSchedule(cityChanged));
    }
    if (changed.some((k) => SNOW_KEYS.includes(k))) weather.reconcileSnowOverlay(false);
    weather.applyStreamBackground();
    weather.applyPetOpacity();
  }

  // Pet actions: a toast text or null. `applyConfigPatch` stores a settings change.
  function runAction(action, applyConfigPatch) {
    if (action === 'refresh_weather') {
      swallow(weather.refreshWeatherNow(true));
      return null;
    }
    if (action === 'toggle_snow') {
      const on = !weather.computeEffectiveSnowActive();
      applyConfigPatch({ snowMode: on ? 'on' : 'off' });
      return on ? '❄️ 冬日飘雪：已开启' : '冬日飘雪：已关闭';
    }
    if (action === 'clear_snow') {
      swallow(h.invoke('clear_snow_overlay_piles'));
      const sm = h.getStateMachine();
      if (sm && typeof sm.clearHeadSnow === 'function') sm.clearHeadSnow(h.now());
      return null;
    }
    return undefined;
  }

  function snapshot() {
    const state = weather.getWeatherState();
    return { weather: state, snowActive: weather.computeEffectiveSnowActive(), weatherSnowing: isSnowingWeather(state.data) };
  }

  return {
    weather, start, applyConfig, runAction, snapshot,
    onPassthroughChanged: () => weather.reconcileSnowOverlay(false),
    snowActive: () => weather.computeEffectiveSnowActive(),
    dispose: () => weather.dispose(),
  };
}

export { createWeatherSnowWiring, SNOW_KEYS };
