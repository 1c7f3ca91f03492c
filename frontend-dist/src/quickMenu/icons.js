// Line icons of the quick menu (24 × 24, drawn in the current text colour); no icon font is needed.
const SVG_NS = 'http://www.w3.org/2000/svg';

const PATHS = Object.freeze({
  paw: 'M8 9.5a1.8 2.2 0 1 0 0-.1M16 9.5a1.8 2.2 0 1 0 0-.1M4.6 13.6a1.6 1.9 0 1 0 0-.1M19.4 13.6a1.6 1.9 0 1 0 0-.1M12 13c-3 0-5 3.4-5 5.2 0 1.4 1.2 1.8 2.4 1.8 1 0 1.6-.5 2.6-.5s1.6.5 2.6.5c1.2 0 2.4-.4 2.4-1.8C17 16.4 15 13 12 13z',
  play: 'M8 5.5v13l10-6.5z',
  pause: 'M8 5.5v13M16 5.5v13',
  skip: 'M6 6l8 6-8 6zM17 6v12',
  reset: 'M5 12a7 7 0 1 0 2.1-5M5 4.5V8h3.5',
  note: 'M6 4h9l3 3v13H6zM9 10h6M9 14h6M9 18h3',
  bag: 'M3 6h18M6 6l1 4h10l1-4M7 10l1 9h8l1-9',
  receipt: 'M6 3h12v18l-2-1.5-2 1.5-2-1.5-2 1.5-2-1.5L6 21zM9 8h6M9 12h6M9 16h4',
  cup: 'M5 8h11v5a5 5 0 0 1-10 0zM16 9h2a2 2 0 0 1 0 4h-2M8 3v2M12 3v2',
  edge: 'M19 4v16M5 12h10M11 8l4 4-4 4',
  moon: 'M19 14.5A7.5 7.5 0 1 1 9.5 5a6 6 0 0 0 9.5 9.5z',
  camera: 'M4 8h3l2-3h6l2 3h3v11H4zM12 10.5a3 3 0 1 0 0 6 3 3 0 0 0 0-6z',
  snow: 'M12 3v18M4.2 7.5l15.6 9M4.2 16.5l15.6-9M9.5 4.5L12 7l2.5-2.5M9.5 19.5L12 17l2.5 2.5',
  cursor: 'M6 3l12 9-5.5 1L15 19l-2.5 1.2-2.5-6L6 17z',
  fish: 'M3 12c3-5 9-6 13-2l4-3v10l-4-3c-4 4-10 3-13-2zM8 11h.01',
  bowl: 'M3 11h18a9 9 0 0 1-18 0zM8 7c0-1.5 1-1.5 1-3M12 7c0-1.5 1-1.5 1-3M16 7c0-1.5 1-1.5 1-3',
  music: 'M9 18V6l10-2v12M9 18a2.5 2.5 0 1 1-5 0 2.5 2.5 0 0 1 5 0zM19 16a2.5 2.5 0 1 1-5 0 2.5 2.5 0 0 1 5 0z',
  gear: 'M12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6zM12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1',
  chat: 'M4 5h16v11H9l-5 4z',
  power: 'M12 3v9M7 6.5a7 7 0 1 0 10 0',
  chevron: 'M9 6l6 6-6 6',
  mute: 'M4 9h4l5-4v14l-5-4H4zM16 9l5 6M21 9l-5 6',
  sound: 'M4 9h4l5-4v14l-5-4H4zM16.5 8.5a5 5 0 0 1 0 7M19 6a8.5 8.5 0 0 1 0 12',
});

// An <svg> element for the named icon (an empty one for an unknown name).
function icon(name, className = 'qm-icon') {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('class', className);
  svg.setAttribute('aria-hidden', 'true');
  const d = PATHS[name];
  if (d) {
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', d);
    svg.append(path);
  }
  return svg;
}

// Replaces the children of every `[data-icon]` element under `root` by its icon.
function fillIcons(root) {
  for (const el of root.querySelectorAll('[data-icon]')) el.replaceChildren(icon(el.dataset.icon));
}

export { icon, fillIcons };
