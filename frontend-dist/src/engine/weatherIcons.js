// Weather icons as small SVG pictures; any unknown key draws the cloudy one.
const CLOUD = 'M7 18h10.5a3.5 3.5 0 0 0 .4-6.98A5 5 0 0 0 8.2 9.6 3.9 3.9 0 0 0 7 18z';
const SMALL_CLOUD = 'M8 19h9a3 3 0 0 0 .3-5.98A4.3 4.3 0 0 0 9 12a3.4 3.4 0 0 0-1 7z';
const LOW_CLOUD = 'M7 14h10.5a3.3 3.3 0 0 0 .4-6.58A4.7 4.7 0 0 0 8.3 6.1 3.7 3.7 0 0 0 7 14z';

const cloud = (d, fill, stroke) =>
  `<path d="${d}" fill="${fill}" stroke="${stroke}" stroke-width="1.4" stroke-linejoin="round"/>`;

function sun(cx, cy, r, rays) {
  let out = '';
  if (rays) {
    for (let i = 0; i < 8; i += 1) {
      const a = (i * Math.PI) / 4;
      const x1 = cx + Math.cos(a) * (r + 2);
      const y1 = cy + Math.sin(a) * (r + 2);
      const x2 = cx + Math.cos(a) * (r + 4.2);
      const y2 = cy + Math.sin(a) * (r + 4.2);
      out += `<line x1="${x1.toFixed(2)}" y1="${y1.toFixed(2)}" x2="${x2.toFixed(2)}" y2="${y2.toFixed(2)}" stroke="#ffb82e" stroke-width="1.6" stroke-linecap="round"/>`;
    }
  }
  return `${out}<circle cx="${cx}" cy="${cy}" r="${r}" fill="#ffcf4a" stroke="#4a2b07" stroke-width="1.3"/>`;
}

const PICTURES = {
  clear_day: () => sun(12, 12, 4.6, true),
  clear_night: () =>
    '<path d="M15.5 4.5a7.5 7.5 0 1 0 4 13.6A6.2 6.2 0 0 1 15.5 4.5z" fill="#ffe17d" stroke="#2c2440" stroke-width="1.3" stroke-linejoin="round"/>' +
    '<circle cx="18.6" cy="6.4" r="1.1" fill="#fff6cc"/>',
  partly_cloudy: () => sun(8.5, 8.5, 3.6, false) + cloud(SMALL_CLOUD, '#ffffff', '#2b313a'),
  cloudy: () => cloud(CLOUD, '#eef3f9', '#2b313a'),
  fog: () =>
    cloud(LOW_CLOUD, '#e6edf5', '#2b313a') +
    '<line x1="5" y1="17.5" x2="19" y2="17.5" stroke="#9fb2c9" stroke-width="1.6" stroke-linecap="round"/>' +
    '<line x1="7" y1="20.5" x2="17" y2="20.5" stroke="#9fb2c9" stroke-width="1.6" stroke-linecap="round"/>',
  rain: () =>
    cloud(LOW_CLOUD, '#e7f0fb', '#243242') +
    [8, 12, 16].map((x) => `<line x1="${x}" y1="16.5" x2="${x - 1.6}" y2="20.5" stroke="#4ca8ff" stroke-width="1.6" stroke-linecap="round"/>`).join(''),
  snow: () =>
    cloud(LOW_CLOUD, '#f5faff', '#2a3a4a') +
    [[8, 18], [12, 20.3], [16, 18]].map(([x, y]) => `<circle cx="${x}" cy="${y}" r="1.35" fill="#bfe3ff" stroke="#2a4d6e" stroke-width="0.9"/>`).join(''),
  thunder: () =>
    cloud(LOW_CLOUD, '#dce4f0', '#222a36') +
    '<path d="M12.6 14.2 9.6 18.6h2.6l-1.3 4 3.8-5.2h-2.6l1.2-3.2z" fill="#ffd249" stroke="#4a2c04" stroke-width="0.9" stroke-linejoin="round"/>',
};
PICTURES.drizzle = PICTURES.rain;

function renderWeatherIconSVG(key = 'partly_cloudy', size = 20) {
  const n = Number(size);
  const px = Number.isFinite(n) ? Math.max(12, Math.round(n)) : 20;
  const draw = Object.prototype.hasOwnProperty.call(PICTURES, key) ? PICTURES[key] : PICTURES.cloudy;
  return `<svg class="weather-svg-icon" width="${px}" height="${px}" viewBox="0 0 24 24" fill="none" aria-hidden="true" xmlns="http://www.w3.org/2000/svg">${draw()}</svg>`;
}

const WEATHER_ICON_KEYS = Object.freeze(Object.keys(PICTURES));

export { renderWeatherIconSVG, WEATHER_ICON_KEYS };
