// The weather card and the weather texts of the settings page, drawn from the pet page's broadcast.
import { isSnowingWeather } from '../engine/petRuntimeHelpers.js?v=1';
import { renderWeatherIconSVG } from '../engine/weatherIcons.js?v=1';
import { CITY_MAX, normalizeCityInput, weatherSummaryPart } from './settingsRules.js?v=1';

const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);

// The card's icon (22 px), main line and second line for the front-end weather state.
function describeWeatherCard(weather, config = {}) {
  const w = weather || {};
  const data = w.data && typeof w.data === 'object' ? w.data : null;
  if (w.loading && !data) {
    const city = typeof config.weatherCityOverride === 'string' ? config.weatherCityOverride.trim() : '';
    return { icon: 'partly_cloudy', main: '正在获取实时天气…', sub: city ? `定位城市：${city}` : '按当前 IP 边缘定位中' };
  }
  if (data) {
    const parts = [];
    if (isNumber(data.feelsLikeC)) parts.push(`体感 ${Math.round(data.feelsLikeC)}°`);
    if (isNumber(data.humidity)) parts.push(`湿度 ${Math.round(data.humidity)}%`);
    parts.push(data.source === 'city' ? '手动城市' : 'IP 定位');
    if (w.error) parts.push('刷新失败');
    const temp = isNumber(data.tempC) ? Math.round(data.tempC) : 0;
    return {
      icon: data.icon || 'partly_cloudy',
      main: `${data.city || '当前位置'} · ${temp}°C ${data.condition || ''}`.trimEnd(),
      sub: parts.join(' · '),
    };
  }
  if (w.error) return { icon: 'cloudy', main: '未能获取实时天气', sub: String(w.error) };
  return { icon: 'partly_cloudy', main: '等待刷新实时天气', sub: '点击右侧「刷新」立即拉取' };
}

// The automatic snow hint, the status pill while automatic snow waits, and whether to offer the
// "switch weather on" button.
function snowAutoTexts(weather, config = {}) {
  const on = config.weatherEnabled === true;
  const snowing = on && isSnowingWeather(weather && weather.data);
  if (!on) return { hint: '需先开启上方「实时天气」，下雪时将自动开启飘雪', pill: '待开启天气', offerWeather: true };
  return {
    hint: snowing ? '已感应当前城市降雪，正在自动飘雪' : '当前城市暂无降雪，待机中（零性能占用）',
    pill: snowing ? null : '天气待机中',
    offerWeather: false,
  };
}

// Fills the card's elements (all optional); texts from outside are set as text.
function renderWeatherCard(el, weather, config = {}) {
  const on = config.weatherEnabled === true;
  const card = describeWeatherCard(weather, config);
  if (el.toggle) el.toggle.textContent = on ? '已开启' : '已关闭';
  if (el.body) el.body.classList.toggle('is-hidden', !on);
  if (el.icon) el.icon.innerHTML = renderWeatherIconSVG(card.icon, 22);
  if (el.main) el.main.textContent = card.main;
  if (el.sub) el.sub.textContent = card.sub;
  if (el.refresh) {
    const loading = Boolean(weather && weather.loading);
    el.refresh.textContent = loading ? '获取中' : '刷新';
    el.refresh.disabled = loading;
  }
  if (el.badgeCheck) el.badgeCheck.checked = config.showWeatherBadge !== false;
  if (el.cityInput) {
    el.cityInput.maxLength = CITY_MAX;
    el.cityInput.placeholder = '手动城市（留空按 IP 自动识别）';
  }
  return card;
}

export { describeWeatherCard, weatherSummaryPart, snowAutoTexts, normalizeCityInput, renderWeatherCard };
