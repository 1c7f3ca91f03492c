// The style of the desk species' floating page elements: hearts and stars, anger marks, quack and rain notes,
// and the capybara's steam; inserted once per document.

const STYLE_ID = 'pavo-species-float-style';

const FLOAT_CSS = `
.cat-heart-float { font: 700 15px/1 'Noto Sans Symbols 2', 'Noto Sans', sans-serif; color: #ef6f86; pointer-events: none;
  text-shadow: 0 1px 0 rgba(255, 255, 255, 0.9); white-space: nowrap; will-change: transform, opacity; }
.cat-anger-float { pointer-events: none; line-height: 0; will-change: transform, opacity; }
.duck-quack-note { font: 800 14px/1 'Nunito', 'Noto Sans', 'Noto Sans CJK SC', sans-serif; color: #6b4a1f; pointer-events: none; white-space: nowrap;
  padding: 3px 7px; border-radius: 10px; background: rgba(255, 250, 236, 0.92); box-shadow: 0 1px 4px rgba(90, 60, 20, 0.22);
  will-change: transform, opacity; }
.capy-steam { pointer-events: none; line-height: 0; will-change: transform, opacity; }`;

function ensureSpeciesFloatStyles(doc = globalThis.document) {
  if (!doc || doc.getElementById(STYLE_ID)) return;
  const style = doc.createElement('style');
  style.id = STYLE_ID;
  style.textContent = FLOAT_CSS;
  (doc.head || doc.documentElement).appendChild(style);
}

export { ensureSpeciesFloatStyles };
