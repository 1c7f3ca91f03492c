// The style sheet of the stage overlay: key-chip layer, sleep letters, focus clock, daydream bubble and its
// pop burst, shared particles, the off-work title and the mouse trail.

const STYLE_ID = 'pavo-stage-overlay-style';

const STAGE_CSS = `
.key-chip-layer { position: absolute; inset: 0; pointer-events: none; overflow: visible; z-index: 5; }
.key-chip-layer > * { position: absolute; left: 0; top: 0; }
.floating-key-chip { box-sizing: border-box; min-width: 22px; padding: 3px 7px 4px; border-radius: 9px; text-align: center;
  font: 800 13px/1.1 'Nunito', 'Noto Sans', sans-serif; color: #2b2622; background: rgba(255, 253, 247, 0.96);
  border: 1px solid rgba(40, 32, 26, 0.18); box-shadow: 0 2px 6px rgba(0, 0, 0, 0.22); white-space: nowrap; pointer-events: none;
  transform-origin: 50% 100%; will-change: transform, opacity; }
.floating-key-chip.is-mouse-chip { background: rgba(255, 236, 200, 0.96); }
[data-chip-theme="bubble_xmas_holiday"] .floating-key-chip { background: #fff4f2; color: #b3261e; border-color: rgba(46, 125, 50, 0.55); }
[data-chip-theme="bubble_shiny_prismatic"] .floating-key-chip { background: linear-gradient(135deg, #fff3fb, #eef6ff 55%, #f4fff0); color: #4b3b8f; }
[data-chip-theme="bubble_rhythm_beat"] .floating-key-chip { background: #231c3a; color: #ffd36e; border-color: rgba(255, 211, 110, 0.5); }
[data-chip-theme="bubble_restaurant_wok"] .floating-key-chip { background: #fff1dc; color: #8a3b12; border-color: rgba(200, 90, 30, 0.45); }
.desk-mouse-trail-canvas { position: absolute; inset: 0; width: 100%; height: 100%; pointer-events: none; overflow: visible; }
.cat-zzz { position: absolute; left: 0; top: 0; font: 800 18px/1 'Nunito', 'Noto Sans', sans-serif; color: #9fb6ff;
  text-shadow: 0 1px 0 rgba(255, 255, 255, 0.85), 0 0 6px rgba(120, 150, 255, 0.35); white-space: nowrap; pointer-events: none;
  will-change: transform; }
.cat-zzz span { display: inline-block; animation: pavoZzzFloat 2.4s ease-in-out infinite; opacity: 0; }
.cat-zzz span:nth-child(1) { font-size: 0.7em; animation-delay: 0s; }
.cat-zzz span:nth-child(2) { font-size: 0.85em; animation-delay: 0.8s; }
.cat-zzz span:nth-child(3) { font-size: 1em; animation-delay: 1.6s; }
@keyframes pavoZzzFloat {
  0% { transform: translate(0, 6px) scale(0.7); opacity: 0; }
  25% { opacity: 1; }
  75% { opacity: 0.85; }
  100% { transform: translate(6px, -14px) scale(1.05); opacity: 0; }
}
.pomo-led-clock { position: absolute; left: 0; top: 0; margin: 0; padding: 0; border: 0; background: transparent;
  cursor: pointer; pointer-events: auto; will-change: transform; line-height: 0; -webkit-tap-highlight-color: transparent; }
.pomo-led-clock:focus-visible { outline: 2px solid rgba(255, 255, 255, 0.7); outline-offset: 2px; border-radius: 12px; }
.pomo-led-clock .pomo-led-svg { display: block; width: 100%; height: 100%; overflow: visible; }
.daydream-bubble { position: absolute; left: 0; top: 0; margin: 0; padding: 0; border: 0; background: transparent;
  cursor: pointer; pointer-events: auto; line-height: 0; transform: scale(var(--dd-scale, 1)); transform-origin: 30% 100%;
  -webkit-tap-highlight-color: transparent; }
.daydream-bubble.is-left { transform-origin: 70% 100%; }
.daydream-bubble.is-fading { pointer-events: none; }
.daydream-bubble-svg { display: block; width: 100%; height: auto; overflow: visible;
  filter: drop-shadow(0 2px 3px rgba(120, 96, 70, 0.18)); }
.daydream-bubble-item { transform-box: fill-box; transform-origin: center; animation: pavoDreamFloat 3.2s ease-in-out infinite; }
@keyframes pavoDreamFloat {
  0%, 100% { transform: translate(0, 0) rotate(-2deg); }
  50% { transform: translate(0, -2.5px) rotate(2deg); }
}
.daydream-pop-ring { position: absolute; border-radius: 50%; border: 3px solid rgba(255, 250, 240, 0.95);
  box-shadow: 0 0 8px rgba(255, 236, 190, 0.7); pointer-events: none; animation: pavoPopRing 0.42s ease-out forwards; }
@keyframes pavoPopRing {
  0% { transform: scale(0.35); opacity: 0.95; }
  100% { transform: scale(1.1); opacity: 0; border-width: 1px; }
}
.daydream-pop-puff { position: absolute; border-radius: 50%; width: var(--puff-size); height: var(--puff-size);
  background: radial-gradient(circle at 35% 35%, #ffffff 0%, #fffaf0 55%, rgba(245, 236, 222, 0.9) 100%);
  pointer-events: none; animation: pavoPopPuff 0.44s ease-out forwards; }
.daydream-pop-puff.is-spark { border-radius: 2px; background: var(--puff-accent, #ffd24c); transform: rotate(45deg); }
@keyframes pavoPopPuff {
  0% { transform: translate(0, 0) scale(0.4); opacity: 1; }
  70% { opacity: 0.9; }
  100% { transform: translate(var(--dx), var(--dy)) scale(0.2); opacity: 0; }
}
.music-note-particle { position: absolute; left: 0; top: 0; font: 700 20px/1 'Noto Sans Symbols 2', 'Noto Sans', 'DejaVu Sans', sans-serif;
  text-shadow: 0 1px 0 rgba(255, 255, 255, 0.9), 0 0 4px rgba(0, 0, 0, 0.12); pointer-events: none; will-change: transform, opacity; }
.music-note-particle.is-accent { font-size: 23px; }
.confetti-particle { position: absolute; left: 0; top: 0; width: 7px; height: 4px; border-radius: 1px; pointer-events: none;
  will-change: transform, opacity; }
.offwork-title-3d { position: absolute; left: 0; top: 0; pointer-events: none; transform-origin: 50% 100%; will-change: transform, opacity;
  filter: drop-shadow(0 3px 2px rgba(90, 30, 0, 0.28)); }
.offwork-title-svg { display: block; width: 100%; height: 100%; overflow: visible; }
@media (prefers-reduced-motion: reduce) {
  .cat-zzz span, .daydream-bubble-item { animation: none; opacity: 1; }
}`;

function ensureStageOverlayStyles(doc = globalThis.document) {
  if (!doc || doc.getElementById(STYLE_ID)) return;
  const style = doc.createElement('style');
  style.id = STYLE_ID;
  style.textContent = STAGE_CSS;
  (doc.head || doc.documentElement).appendChild(style);
}

export { STAGE_CSS, ensureStageOverlayStyles };
