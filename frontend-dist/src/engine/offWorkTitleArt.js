// The "下班啦!" title as a layered vector drawing: brush strokes per glyph, a seven-step extrusion, a golden
// face, an inner highlight, gloss marks and two sparkles.

const s = (d, w) => Object.freeze({ d, w });
// Strokes in glyph units around the glyph centre (about 64 units tall); "!" is drawn from filled shapes.
const OFF_WORK_GLYPHS = Object.freeze([
  Object.freeze({
    id: 'xia', char: '下', x: 42, y: 54, rot: -6.2, scale: 0.98, filled: false,
    strokes: Object.freeze([s('M-25 -22Q-2 -26 25 -21', 9.6), s('M-3 -21Q0 2 -2 28', 10.6), s('M4 -5Q12 -1 16 7', 8.6)]),
    gloss: Object.freeze(['M-19 -25Q-8 -27 2 -26', 'M-6 -14L-5.4 -4']),
  }),
  Object.freeze({
    id: 'ban', char: '班', x: 115, y: 46, rot: 3.2, scale: 1.02, filled: false,
    strokes: Object.freeze([
      s('M-33 -20Q-24 -22 -14 -21', 6.6), s('M-23 -20Q-22 0 -23 18', 7.2), s('M-30 -1Q-23 -2 -16 -2', 6.2),
      s('M-34 22Q-24 18 -12 13', 6.8), s('M-6 -25Q-3 -21 -2 -16', 5.8), s('M0 -9Q-1 10 -11 27', 6.4),
      s('M10 -20Q20 -22 31 -21', 6.6), s('M20 -20Q21 2 20 23', 7.2), s('M13 0Q21 -1 29 -1', 6.2), s('M8 24Q20 22 34 21', 7),
    ]),
    gloss: Object.freeze(['M-31 -23L-22 -24', 'M12 -23L21 -24', 'M-25 -12L-25 -5']),
  }),
  Object.freeze({
    id: 'la', char: '啦', x: 192, y: 48, rot: -2.8, scale: 1, filled: false,
    strokes: Object.freeze([
      s('M-34 -9L-34 10L-20 10', 5.6), s('M-34 -9L-21 -10L-21 11', 5.4), s('M-17 -12Q-9 -13 1 -14', 6.2),
      s('M-9 -24Q-8 4 -9 24Q-11 28 -15 24', 6.8), s('M-18 10Q-8 4 2 -1', 6), s('M18 -27Q21 -24 22 -20', 6.4),
      s('M7 -15Q20 -17 33 -16', 6.6), s('M12 -8Q14 2 16 8M29 -9Q27 0 24 9', 5.8), s('M5 20Q20 18 35 18', 7.4),
    ]),
    gloss: Object.freeze(['M9 -18L20 -19', 'M-11 -16L-11 -6']),
  }),
  Object.freeze({
    id: 'bang', char: '!', x: 252, y: 50, rot: 10.2, scale: 1.1, filled: true,
    strokes: Object.freeze([
      s('M-7 -30Q0 -34 7 -30L3.5 12Q0 15 -3.5 12Z', 5.6), s('M0 19Q6.5 19 6.5 25Q6.5 31 0 31Q-6.5 31 -6.5 25Q-6.5 19 0 19Z', 5.4),
    ]),
    gloss: Object.freeze(['M-3.5 -27L-2 -6']),
  }),
]);
const EXTRUDE_COLORS = Object.freeze(['#8c3208', '#9f3c0b', '#b3480f', '#c75615', '#d9661b', '#e87824', '#f28b30']);
const EXTRUDE_OFFSETS = Object.freeze(EXTRUDE_COLORS.map((_, i) => {
  const t = i / (EXTRUDE_COLORS.length - 1);
  return [5.4 + (0.5 - 5.4) * t, 6.2 + (0.6 - 6.2) * t];
}));

const cleanPrefix = (p) => String(p || 'owt').replace(/[^a-z0-9_-]/gi, '');

function strokesOf(glyph, paint, widthScale = 1, extra = '') {
  return glyph.strokes.map((st) => (glyph.filled
    ? `<path d="${st.d}" fill="${paint}" stroke="${paint}" stroke-width="${(2.2 * widthScale).toFixed(2)}" stroke-linejoin="round"${extra}/>`
    : `<path d="${st.d}" fill="none" stroke="${paint}" stroke-width="${(st.w * widthScale).toFixed(2)}" stroke-linecap="round" stroke-linejoin="round"${extra}/>`)).join('');
}

function glyphSvg(glyph, ids) {
  let out = '';
  EXTRUDE_OFFSETS.forEach(([dx, dy], i) => {
    out += `<g transform="translate(${dx.toFixed(2)} ${dy.toFixed(2)})">${strokesOf(glyph, EXTRUDE_COLORS[i])}</g>`;
  });
  out += strokesOf(glyph, `url(#${ids.face})`);
  const hlOpacity = glyph.filled ? 0.34 : 0.48;
  out += glyph.filled
    ? `<g opacity="${hlOpacity}" transform="scale(0.72)">${strokesOf(glyph, `url(#${ids.hi})`, 0.44)}</g>`
    : `<g opacity="${hlOpacity}" transform="translate(-0.8 -1.2)">${strokesOf(glyph, `url(#${ids.hi})`, 0.44)}</g>`;
  out += glyph.gloss.map((d) => `<path d="${d}" fill="none" stroke="#fffef7" stroke-width="2" stroke-linecap="round" opacity="0.9"/>`).join('');
  return `<g class="offwork-glyph" data-glyph="${glyph.id}" transform="translate(${glyph.x} ${glyph.y}) rotate(${glyph.rot}) scale(${glyph.scale})">`
    + `<g class="offwork-glyph-inner">${out}</g></g>`;
}

const STAR_D = 'M0 -9Q1.6 -1.6 9 0Q1.6 1.6 0 9Q-1.6 1.6 -9 0Q-1.6 -1.6 0 -9Z';
const COMET = '<path d="M-8 6L3 -3" stroke-width="2.6"/><path d="M-5 9L5 1" stroke-width="1.8"/>';

function renderOffWorkTitleSVG(idPrefix = 'owt') {
  const p = cleanPrefix(idPrefix);
  const ids = { face: `${p}-face`, hi: `${p}-hi` };
  const defs = `<defs><linearGradient id="${ids.face}" x1="0" y1="-30" x2="0" y2="30" gradientUnits="userSpaceOnUse">`
    + '<stop offset="0" stop-color="#ffe882"/><stop offset="0.5" stop-color="#ffbc33"/><stop offset="1" stop-color="#ff7d30"/></linearGradient>'
    + `<linearGradient id="${ids.hi}" x1="0" y1="-30" x2="0" y2="30" gradientUnits="userSpaceOnUse">`
    + '<stop offset="0" stop-color="#fffef6"/><stop offset="1" stop-color="#ffd966"/></linearGradient></defs>';
  const star = `<g class="offwork-sparkle" data-sparkle="star" transform="translate(13 21)"><path d="${STAR_D}" fill="#c75615" transform="translate(1.6 1.8)"/>`
    + `<path d="${STAR_D}" fill="#ffe882"/></g>`;
  const comet = '<g class="offwork-sparkle" data-sparkle="comet" transform="translate(271 21)">'
    + `<g stroke="#c75615" fill="none" stroke-linecap="round" transform="translate(1.4 1.6)">${COMET}</g><circle cx="6.4" cy="-4.6" r="3" fill="#c75615" transform="translate(1.4 1.6)"/>`
    + `<g stroke="#ffe882" fill="none" stroke-linecap="round">${COMET}</g><circle cx="6.4" cy="-4.6" r="3" fill="#fff4c2"/></g>`;
  return `<svg class="offwork-title-svg" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 296 98" role="img" aria-label="下班啦!">`
    + `${defs}${OFF_WORK_GLYPHS.map((g) => glyphSvg(g, ids)).join('')}${star}${comet}</svg>`;
}

let titleCounter = 0;

function createOffWorkTitleElement(doc = globalThis.document) {
  const el = doc.createElement('div');
  el.className = 'offwork-title-3d';
  titleCounter += 1;
  el.innerHTML = renderOffWorkTitleSVG(`owt${titleCounter}`);
  const glyphs = Array.from(el.querySelectorAll('.offwork-glyph-inner'));
  const sparkles = Array.from(el.querySelectorAll('.offwork-sparkle'));
  return { el, glyphs, sparkles };
}

export { OFF_WORK_GLYPHS, renderOffWorkTitleSVG, createOffWorkTitleElement };
