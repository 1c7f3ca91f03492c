// The pet page's weather (fetching, the 30-minute refresh, the front-end state) and what depends on
// it (automatic snow and the snow overlay), with the page's off-work check, stream background and
// pet opacity.
import { STREAM_BG_PRESETS } from '../engine/petPresets.js?v=1';
import { isSnowingWeather, normalizeSnowConfig } from '../engine/petRuntimeHelpers.js?v=1';
import { SNOW_COMPANION_SPECIES_IDS, normalizeSnowCompanionsConfig } from '../engine/snowCompanionsConfig.js?v=1';
import { invoke, isShellDesktop } from '../ui/shellBridge.js?v=16';

const REFRESH_INTERVAL_MS = 30 * 60 * 1000;
const CITY_MAX = 48;

const cityOf = (config) => {
  const text = typeof config.weatherCityOverride === 'string' ? config.weatherCityOverride.trim() : '';
  return Array.from(text).slice(0, CITY_MAX).join('');
};

function createWeatherAndSnowController(hooks = {}) {
  const h = hooks;
  const config = () => (typeof h.getConfig === 'function' ? h.getConfig() || {} : {});
  const call = (name, ...args) => (typeof h[name] === 'function' ? h[name](...args) : undefined);
  const timers = h.timers || globalThis;

  let state = { loading: false, data: null, error: null };
  let requestCounter = 0;
  let refreshTimer = null;
  let snowActive = false;
  let snowSignature = '';
  let snowCallCounter = 0;

  const getWeatherState = () => state;
  const publish = () => call('broadcastState', {});
  const redrawBadges = () => call('renderDesktopStarBadge', false);

  function computeEffectiveSnowActive() {
    const c = config();
    const mode = normalizeSnowConfig(c).mode;
    if (mode === 'on') return true;
    return mode === 'auto' && c.weatherEnabled === true && isSnowingWeather(state.data);
  }

  function buildSnowOverlayConfigPayload() {
    const c = config();
    const volume = Number(c.soundVolume);
    return {
      ...normalizeSnowConfig(c),
      companions: normalizeSnowCompanionsConfig(c),
      activeSpecies: call('getActiveSpecies') || 'cat',
      soundEnabled: c.soundEnabled !== false,
      soundVolume: Number.isFinite(volume) ? volume : 0.7,
      lockClickThrough: Boolean(c.lockClickThrough),
    };
  }

  function signatureOf(payload) {
    const b = (v) => (v ? '1' : '0');
    const c = payload.companions;
    return [payload.mode, payload.intensity, payload.wind, b(payload.accumulate), b(payload.lowPower), b(c.enabled),
      c.preset, SNOW_COMPANION_SPECIES_IDS.map((id) => c.counts[id]).join(','), c.scale, b(c.props),
      payload.activeSpecies, b(payload.soundEnabled), payload.soundVolume.toFixed(3), b(payload.lockClickThrough)].join('|');
  }

  function reconcileSnowOverlay(force = false) {
    const active = computeEffectiveSnowActive();
    const payload = buildSnowOverlayConfigPayload();
    const signature = signatureOf(payload);
    const machine = call('getStateMachine');
    if (machine && typeof machine.setSnowEnvironment === 'function') {
      machine.setSnowEnvironment({
        active, intensity: payload.intensity, wind: payload.wind, accumulate: payload.accumulate,
        lowPower: payload.lowPower, paused: Boolean(call('isGamePassthroughActive')),
      });
    }
    const changed = active !== snowActive;
    if (!isShellDesktop()) {
      snowActive = active;
      snowSignature = signature;
    } else if (changed || force) {
      const previous = { active: snowActive, signature: snowSignature };
      snowActive = active;
      snowSignature = signature;
      const callId = ++snowCallCounter;
      const undo = () => {
        if (callId !== snowCallCounter) return;  // a newer call decides
        snowActive = previous.active;
        snowSignature = previous.signature;
      };
      Promise.resolve(invoke('set_snow_overlay_active', { active, config: payload }))
        .then((shown) => {
          if (active && shown === false) undo();
        })
        .catch(undo);
    } else if (active && signature !== snowSignature) {
      const previous = snowSignature;
      snowSignature = signature;
      const callId = ++snowCallCounter;
      Promise.resolve(invoke('update_snow_overlay_config', { config: payload })).catch(() => {
        if (callId === snowCallCounter) snowSignature = previous;
      });
    }
    if (changed) {
      call('syncTrayMenuStateIfNeeded', false);
      const renderer = call('getRenderer');
      if (renderer && typeof renderer.wakeRenderLoop === 'function') renderer.wakeRenderLoop();
    }
  }

  async function refreshWeatherNow(force = false) {
    const c = config();
    const request = ++requestCounter;
    if (c.weatherEnabled !== true) {
      state = { loading: false, data: null, error: null };
      redrawBadges();
      publish();
      return;
    }
    if (!isShellDesktop()) {
      state = { loading: false, data: null, error: '仅桌面版支持实时天气拉取' };
      publish();
      return;
    }
    state = { loading: true, data: state.data, error: null };
    publish();
    const city = cityOf(c);
    let answer;
    let failure = null;
    try {
      answer = await invoke('fetch_weather', { city: city || null, force: Boolean(force) });
    } catch (error) {
      failure = typeof error === 'string' ? error : error && error.message ? String(error.message) : '';
      if (!failure) failure = '天气获取失败，请稍后重试';
    }
    if (request !== requestCounter || config().weatherEnabled !== true) return;
    state = failure === null
      ? { loading: false, data: answer || null, error: null }
      : { loading: false, data: state.data, error: failure };
    redrawBadges();
    reconcileSnowOverlay(false);
    publish();
  }

  function syncWeatherRefreshSchedule(force = false) {
    if (refreshTimer !== null) timers.clearInterval(refreshTimer);
    refreshTimer = null;
    if (config().weatherEnabled !== true) {
      requestCounter += 1;
      state = { loading: false, data: null, error: null };
      redrawBadges();
      reconcileSnowOverlay(false);
      return Promise.resolve();
    }
    refreshTimer = timers.setInterval(() => refreshWeatherNow(false), REFRESH_INTERVAL_MS);
    return refreshWeatherNow(force);
  }

  function applyStreamBackground() {
    if (!h.desktopRoot) return;
    const c = config();
    const preset = c.streamCaptureMode ? STREAM_BG_PRESETS.find((p) => p.id === c.streamBgPreset) : null;
    h.desktopRoot.style.background = preset ? preset.color : 'transparent';
  }

  function applyPetOpacity() {
    const value = Number(config().petOpacity);
    const opacity = !Number.isFinite(value) || value === 0 ? 1 : Math.min(1, Math.max(0.2, value));
    for (const el of [h.stageWrap, h.starBadgeEl, h.weatherBadgeEl]) if (el) el.style.opacity = String(opacity);
    if (h.notesBadgeEl) {
      const due = h.notesBadgeEl.classList && h.notesBadgeEl.classList.contains('is-due');
      h.notesBadgeEl.style.opacity = String(due ? Math.max(opacity, 0.88) : opacity);
    }
  }

  function dispose() {
    if (refreshTimer !== null) timers.clearInterval(refreshTimer);
    refreshTimer = null;
    requestCounter += 1;
  }

  return {
    getWeatherState, refreshWeatherNow, syncWeatherRefreshSchedule, computeEffectiveSnowActive,
    buildSnowOverlayConfigPayload, reconcileSnowOverlay, applyStreamBackground,
    applyPetOpacity, dispose,
  };
}

export { createWeatherAndSnowController };
