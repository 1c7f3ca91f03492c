// The notes card's display: the notebook-style box (shown while the notebook is on) with its badge and tip, and
// the sticker-tone badge, tip and a swatch of each tone's ink for the pet's species.
import { h } from '../ui/domBuild.js?v=1';
import { NOTES_PROP_STYLES } from '../engine/petPresets.js?v=1';
import { NOTES_STICKER_TONES, normalizeNotesStickerTone, resolveNotesStickerInkHex } from '../notes/notesStickers.js';

const TONE_TIP_TAIL = '；也可直接在便签内右键或悬停贴纸秒切。';
// The cat and the spider stamp in greys of their own.
const GREY_TONES = Object.freeze({ light: '#877e73', deep: '#3e3934', pastel: '#b2a89c', ink: '#141312' });

function toneSwatch(series, tone) {
  return series === 'cat' || series === 'spider' ? GREY_TONES[tone] : resolveNotesStickerInkHex(series, tone);
}

// card: the notes card with its pill rows built; getSeries(config) answers the pet's species.
function buildNotesDisplay({ card, addRenderer, tipIcon, setTip, getSeries }) {
  const styleRow = card.querySelector('[data-key="notesPropStyle"]')?.closest('.set-row');
  const toneGroup = card.querySelector('[data-key="notesStickerTone"]');
  const toneRow = toneGroup?.closest('.set-row');
  if (!styleRow || !toneRow) return;
  const styleBadge = h('span', { class: 'set-badge', id: 's-notes-style-badge' });
  const styleTip = tipIcon('', { id: 's-notes-style-tip' });
  const box = h('div', { class: 'set-box', id: 's-notes-style-box' });
  styleRow.replaceWith(box);
  styleRow.querySelector('.set-ctl').append(h('span', { class: 'set-meta' }, styleBadge, styleTip));
  box.append(styleRow);

  const toneBadge = h('span', { class: 'set-badge', id: 's-notes-tone-badge' });
  const toneTip = tipIcon('', { id: 's-notes-tone-tip' });
  toneRow.querySelector('.set-ctl').append(h('span', { class: 'set-meta' }, toneBadge, toneTip));
  const swatches = new Map();
  for (const pill of toneGroup.querySelectorAll('.pill')) {
    const dot = h('span', { class: 'tone-swatch', 'aria-hidden': 'true' });
    pill.prepend(dot);
    swatches.set(pill.dataset.value, dot);
  }

  addRenderer((c) => {
    box.hidden = c.notesBadgeEnabled === false;
    const style = NOTES_PROP_STYLES.find((s) => s.id === c.notesPropStyle) || NOTES_PROP_STYLES[0];
    styleBadge.textContent = style.label;
    setTip(styleTip, style.desc);
    const tone = NOTES_STICKER_TONES.find((t) => t.id === normalizeNotesStickerTone(c.notesStickerTone));
    toneBadge.textContent = tone.label;
    setTip(toneTip, `${tone.description}${TONE_TIP_TAIL}`);
    const series = getSeries(c);
    for (const [id, dot] of swatches) dot.style.background = toneSwatch(series, id);
  });
}

export { buildNotesDisplay, toneSwatch };
