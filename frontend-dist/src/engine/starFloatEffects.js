// The little star that rises when stars are earned, and the burst of a shop celebration.
import { random } from './random.js?v=1';

const STYLE_ID = 'pavo-star-float-style';
const STAR_CSS = `
@keyframes pavoStarDimFade {
  0% { transform: translate(-50%, -50%) scale(0.28); opacity: 0; filter: drop-shadow(0 0 0 rgba(255, 214, 90, 0)); }
  18% { transform: translate(-50%, -50%) scale(1.1); opacity: 1; filter: drop-shadow(0 0 6px rgba(255, 214, 90, 0.9)); }
  34% { transform: translate(-50%, -50%) scale(1); opacity: 1; }
  100% { transform: translate(-50%, calc(-50% - 15px)) scale(0.62); opacity: 0; filter: drop-shadow(0 0 0 rgba(255, 214, 90, 0)); }
}
@keyframes pavoStarHaloDim {
  0% { transform: translate(-50%, -50%) scale(0.4); opacity: 0; }
  22% { transform: translate(-50%, -50%) scale(1.15); opacity: 0.9; }
  100% { transform: translate(-50%, -50%) scale(0.9); opacity: 0; }
}
@keyframes pavoStarMiniTwinkle {
  0%, 100% { transform: scale(0); opacity: 0; }
  40% { transform: scale(1.1); opacity: 1; }
  70% { transform: scale(0.8); opacity: 0.8; }
}
@keyframes pavoStarBurst {
  0% { transform: translate(-50%, -50%) rotate(0deg) scale(0.4); opacity: 0; }
  18% { opacity: 1; }
  100% { transform: translate(calc(-50% + var(--bx)), calc(-50% + var(--by))) rotate(96deg) scale(1); opacity: 0; }
}
.pavo-star-float { position: absolute; width: var(--star-size, 28px); height: var(--star-size, 28px); pointer-events: none;
  transform: translate(-50%, -50%); animation: pavoStarDimFade 1.5s ease-out forwards; z-index: 30; }
.pavo-star-halo { position: absolute; left: 50%; top: 50%; width: 175%; height: 175%; border-radius: 50%;
  background: radial-gradient(circle, rgba(255, 246, 196, 0.95) 0%, rgba(255, 221, 110, 0.55) 38%, rgba(255, 221, 110, 0) 70%);
  animation: pavoStarHaloDim 1.5s ease-out forwards; }
.pavo-star-svg { position: absolute; inset: 0; width: 100%; height: 100%; overflow: visible; }
.pavo-star-sub { transform-box: fill-box; transform-origin: center; animation: pavoStarMiniTwinkle 0.9s ease-out both; }
.pavo-star-burst-dot { position: absolute; color: #f3a62b; font-size: 15px; line-height: 1; pointer-events: none; z-index: 30;
  animation: pavoStarBurst 0.95s ease-out both; }
@media (prefers-reduced-motion: reduce) {
  .pavo-star-float, .pavo-star-halo { animation-duration: 0.55s; }
  .pavo-star-burst-dot { animation-duration: 0.4s; }
}`;

function ensureStarStyles(doc) {
  if (!doc || doc.getElementById(STYLE_ID)) return;
  const style = doc.createElement('style');
  style.id = STYLE_ID;
  style.textContent = STAR_CSS;
  (doc.head || doc.documentElement).appendChild(style);
}

let starCount = 0;
function starSvg() {
  starCount += 1;
  const g = `pavo-star-g${starCount}`;
  return '<svg class="pavo-star-svg" viewBox="-20 -20 40 40" aria-hidden="true">'
    + `<defs><radialGradient id="${g}" cx="0" cy="0" r="16" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#ffffff"/>`
    + '<stop offset="0.3" stop-color="#fff3b8"/><stop offset="0.7" stop-color="#f7be38"/><stop offset="1" stop-color="#df8c16"/></radialGradient></defs>'
    + `<path d="M0 -17Q2.2 -2.2 13 0Q2.2 2.2 0 17Q-2.2 2.2 -13 0Q-2.2 -2.2 0 -17Z" fill="url(#${g})"/>`
    + '<circle r="3.4" fill="#fffbe6"/>'
    + '<path class="pavo-star-sub" style="animation-delay:0.08s" d="M11 -12Q11.8 -10.8 13 -10Q11.8 -9.2 11 -8Q10.2 -9.2 9 -10Q10.2 -10.8 11 -12Z" fill="#fff3b8"/>'
    + '<path class="pavo-star-sub" style="animation-delay:0.16s" d="M-11 9Q-10.4 10.4 -9 11Q-10.4 11.6 -11 13Q-11.6 11.6 -13 11Q-11.6 10.4 -11 9Z" fill="#ffe27a"/>'
    + '</svg>';
}

function reducedPreference() {
  return Boolean(globalThis.matchMedia && globalThis.matchMedia('(prefers-reduced-motion: reduce)').matches);
}

// Is the focus clock showing over the host?
function clockShowing(host) {
  const clock = host.querySelector && host.querySelector('.pomo-led-clock');
  return Boolean(clock && !clock.hidden && clock.style.display !== 'none');
}

function spawnStarFloatOnHost(host, count = 1, fast = false) {
  if (!host || !host.ownerDocument) return [];
  const doc = host.ownerDocument;
  ensureStarStyles(doc);
  const withClock = clockShowing(host);
  const reduced = reducedPreference();
  const removeAfter = fast ? 780 : 1600;
  const shift = () => (random() * 2 - 1) * 14 + (withClock ? (random() < 0.5 ? -26 : 26) : 0);
  const baseTop = withClock ? 30 : 21;
  const specs = count <= 1 ? [{ dx: shift(), dy: 0, size: 28, delay: 0 }]
    : [[-25, 2, 24, 0], [0, -2, 32, fast ? 60 : 140], [25, 3, 22, fast ? 120 : 280]].map(([dx, dy, size, delay]) => ({
      dx: dx + (random() * 2 - 1) * 3, dy, size, delay,
    }));
  const base = shift();
  const made = [];
  const add = (spec) => {
    if (!host.isConnected) return;
    const el = doc.createElement('div');
    el.className = 'pavo-star-float';
    el.style.setProperty('--star-size', `${spec.size}px`);
    el.style.left = `calc(50% + ${(count <= 1 ? spec.dx : base + spec.dx).toFixed(1)}px)`;
    el.style.top = `${baseTop + spec.dy}%`;
    if (reduced) el.style.animationDuration = '0.55s';
    const halo = doc.createElement('div');
    halo.className = 'pavo-star-halo';
    el.appendChild(halo);
    el.insertAdjacentHTML('beforeend', starSvg());
    host.appendChild(el);
    made.push(el);
    globalThis.setTimeout(() => el.remove(), removeAfter);
  };
  for (const spec of specs) {
    if (spec.delay === 0) add(spec);
    else globalThis.setTimeout(() => add(spec), spec.delay);
  }
  return made;
}

function spawnStarCelebrationOnHost(host, reduced = false) {
  if (!host || !host.ownerDocument) return [];
  const doc = host.ownerDocument;
  ensureStarStyles(doc);
  const n = reduced ? 3 : 7;
  const made = [];
  for (let i = 0; i < n; i += 1) {
    const a = -0.92 * Math.PI + (i / Math.max(1, n - 1)) * 0.84 * Math.PI;
    const dist = i % 2 ? 60 : 42;
    const el = doc.createElement('span');
    el.className = 'pavo-star-burst-dot';
    el.textContent = i % 2 ? '★' : '✦';
    el.style.left = '50%';
    el.style.top = '34%';
    el.style.setProperty('--bx', `${(Math.cos(a) * dist).toFixed(1)}px`);
    el.style.setProperty('--by', `${(Math.sin(a) * dist - 14).toFixed(1)}px`);
    el.style.animationDelay = `${i * 30}ms`;
    if (reduced) el.style.animationDuration = '0.4s';
    host.appendChild(el);
    made.push(el);
  }
  globalThis.setTimeout(() => made.forEach((el) => el.remove()), reduced ? 500 : 1120);
  return made;
}

export { ensureStarStyles, spawnStarFloatOnHost, spawnStarCelebrationOnHost };
