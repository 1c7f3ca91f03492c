// Glyph particles and ring bursts of the species renderers, as page elements in the stage's overlay layer:
// a particle rises over its life from a point above the head (its own offset), fading in quickly and out
// slowly; a burst is an SVG ring with ticks that grows and fades at a fixed stage point.
import { spawnSharedVfxParticle, isSharedVfxKind } from '../celebrationAndMusicVfx.js?v=1';
import { random } from '../random.js?v=1';

const RING_SVG = (color) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 60 60" width="100%" height="100%"><g fill="none" stroke="${color}" stroke-linecap="round"><circle cx="30" cy="30" r="17" stroke-width="3"/><path d="M30 4v7M30 49v7M4 30h7M49 30h7M11.6 11.6l5 5M43.4 43.4l5 5M11.6 48.4l5-5M43.4 16.6l5-5" stroke-width="3"/></g></svg>`;

// Spawns a particle of `kind` from `table` (kind: {glyph | svg, life s, fontPx, color, className, rise px,
// sway px, anchorY world units above the head, motion: false when reduced motion hides it}); the shared
// effects (music notes, confetti, the off-work title) go to their own code. Answers whether it spawned.
function spawnSpeciesParticle(r, request, table, { max = 16 } = {}) {
  const rec = typeof request === 'string' ? { kind: request } : request || {};
  const layer = r.chipLayer;
  if (!layer || r.disposed) return false;
  const list = r.particles || (r.particles = []);
  if (isSharedVfxKind(rec.kind)) return spawnSharedVfxParticle(layer, list, rec);
  const spec = Object.hasOwn(table, rec.kind) ? table[rec.kind] : null;
  if (!spec || (spec.motion === false && r.reduceMotion)) return false;
  while (list.length >= max) {
    const old = list.shift();
    if (old && old.el) old.el.remove();
  }
  const el = layer.ownerDocument.createElement('div');
  el.className = spec.className || `${r.species}-particle-float`;
  const st = el.style;
  st.position = 'absolute';
  st.left = '0';
  st.top = '0';
  st.pointerEvents = 'none';
  st.opacity = '0';
  st.willChange = 'transform, opacity';
  if (spec.svg) el.innerHTML = spec.svg;
  else {
    el.textContent = spec.glyph;
    st.font = `800 ${spec.fontPx || 15}px/1 'Nunito', 'Noto Sans', 'Noto Color Emoji', sans-serif`;
    st.color = spec.color || '#f06a8c';
    st.textShadow = '0 1px 0 rgba(255, 255, 255, 0.85)';
  }
  layer.appendChild(el);
  list.push({
    el, kind: rec.kind, age: 0, life: spec.life, ox: (random() * 2 - 1) * 14, rise: spec.rise ?? 48, sway: spec.sway || 0,
    anchorY: spec.anchorY ?? 0.85, speciesParticle: true,
  });
  return true;
}

// Moves a species particle at progress n from its anchor (x, y): up by its rise, swaying, faded as
// sin(min(1, 4n) pi/2) (1 - n^1.5). Answers false for particles it does not own.
function stepSpeciesParticle(p, n, x, y) {
  if (!p.speciesParticle) return false;
  const dx = p.ox + (p.sway ? Math.sin(n * Math.PI * 2) * p.sway : 0);
  p.el.style.transform = `translate3d(${Math.round(x + dx)}px, ${Math.round(y - p.rise * n)}px, 0) translate(-50%, -50%)`;
  p.el.style.opacity = (Math.sin(Math.min(1, 4 * n) * Math.PI / 2) * (1 - n ** 1.5)).toFixed(3);
  return true;
}

// A ring burst of `px` for `ms` at the stage point (x, y); at most `max` at once, none in reduced motion.
function spawnRingBurst(r, x, y, { px = 54, ms = 260, color = '#ffffff', className = 'pet-ring-burst', max = 8 } = {}) {
  if (r.reduceMotion || !r.chipLayer || r.disposed) return null;
  const list = r.bursts || (r.bursts = []);
  while (list.length >= max) list.shift().el.remove();
  const el = r.chipLayer.ownerDocument.createElement('div');
  el.className = className;
  el.innerHTML = RING_SVG(color);
  Object.assign(el.style, { position: 'absolute', left: '0', top: '0', width: `${px}px`, height: `${px}px`, pointerEvents: 'none', opacity: '0' });
  r.chipLayer.appendChild(el);
  const b = { el, x, y, age: 0, ms };
  list.push(b);
  return b;
}

// Grows each burst from 0.55 to 1.37 and fades it as 1 - h^1.4; removes the finished ones.
function stepRingBursts(r, dtMs) {
  const list = r.bursts;
  if (!list || !list.length) return;
  for (let i = list.length - 1; i >= 0; i -= 1) {
    const b = list[i];
    b.age += dtMs;
    const h = b.age / b.ms;
    if (h >= 1) {
      b.el.remove();
      list.splice(i, 1);
      continue;
    }
    b.el.style.transform = `translate3d(${Math.round(b.x)}px, ${Math.round(b.y)}px, 0) translate(-50%, -50%) scale(${(0.55 + 0.82 * h).toFixed(3)})`;
    b.el.style.opacity = (1 - h ** 1.4).toFixed(3);
  }
}

function clearRingBursts(r) {
  for (const b of r.bursts || []) b.el.remove();
  if (r.bursts) r.bursts.length = 0;
}

export { spawnSpeciesParticle, stepSpeciesParticle, spawnRingBurst, stepRingBursts, clearRingBursts };
