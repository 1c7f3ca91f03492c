// The shop's line icons: one per section (20 × 20) and a sketch of each of the eight species (24 × 24).
const SVG_NS = 'http://www.w3.org/2000/svg';

const NAV_PATHS = {
  limited: 'M10 2.5l2 4.3 4.7.6-3.4 3.3.8 4.7L10 13.2 5.9 15.4l.8-4.7L3.3 7.4 8 6.8z M6 17.5h8',
  head: 'M4 12.5c0-4 2.7-7 6-7s6 3 6 7 M2.5 12.5h15 M7.5 5.8L10 3l2.5 2.8',
  face: 'M2.5 9.5h15 M3.5 9.5a3 3 0 006 0 M10.5 9.5a3 3 0 006 0',
  body: 'M6 4l4 3 4-3 M6 4L3.5 8l2 1.2V16h9V9.2l2-1.2L14 4',
  wings: 'M10 7v9 M10 8C7 3 2.5 4 2.5 8c0 3 3 5 7.5 4 M10 8c3-5 7.5-4 7.5 0 0 3-3 5-7.5 4',
  mouse: 'M10 2.5c3.3 0 5.5 2.6 5.5 6.2v3.1c0 3.2-2.4 5.7-5.5 5.7s-5.5-2.5-5.5-5.7V8.7C4.5 5.1 6.7 2.5 10 2.5z M10 2.5v5 M4.5 8.5h11',
  keyboard: 'M2.5 6h15v8h-15z M5 8.5h1 M8 8.5h1 M11 8.5h1 M14 8.5h1 M6 11.5h8',
  bubble: 'M4 4.5h12a1.5 1.5 0 011.5 1.5v6A1.5 1.5 0 0116 13.5H9l-3.5 3v-3H4A1.5 1.5 0 012.5 12V6A1.5 1.5 0 014 4.5z M7 9h6',
  rod: 'M4 17L15 3 M15 3v9 M15 12a1.6 1.6 0 11-.01 0',
};

const SPECIES_PATHS = {
  cat: 'M5 10V4l4 3h6l4-3v6 M5 10a7 6.5 0 0014 0 M9 12.5h.01 M15 12.5h.01 M11 15.5l1 .8 1-.8',
  spider: 'M8 12a4 4 0 108 0 4 4 0 10-8 0 M8 11L3 8 M8 13l-5 2 M16 11l5-3 M16 13l5 2 M9 9L6 4 M15 9l3-5 M10.5 12h.01 M13.5 12h.01',
  frog: 'M7 9a2.5 2.5 0 115 0 M12 9a2.5 2.5 0 115 0 M4 14c0-3 3.6-5 8-5s8 2 8 5-3.6 5-8 5-8-2-8-5z M9 15.5c1.8 1 4.2 1 6 0',
  capybara: 'M4 13c0-4 3.5-7 8.5-7 3.5 0 6.5 2 7 5l.5 3c0 2.5-2 4-5 4H8c-2.5 0-4-2-4-5z M7 6.5L6 4.5 M15.5 11h.01 M19.5 13.5h.5',
  corgi: 'M5 11L4 3.5 9 7 M19 11l1-7.5L15 7 M5 11c0 4 3.2 7 7 7s7-3 7-7-3.2-5-7-5-7 1-7 5z M9.5 11.5h.01 M14.5 11.5h.01 M11 14.5h2',
  hamster: 'M6 7.5a2 2 0 113-1.7 M18 7.5a2 2 0 10-3-1.7 M4.5 13c0-4.2 3.4-7 7.5-7s7.5 2.8 7.5 7-3.4 6.5-7.5 6.5-7.5-2.3-7.5-6.5z M9.5 12h.01 M14.5 12h.01 M11 15h2',
  chinchilla: 'M6 9.5a3.2 3.2 0 113.4-5 M18 9.5a3.2 3.2 0 10-3.4-5 M5 14c0-3.8 3.1-6.5 7-6.5s7 2.7 7 6.5-3.1 5.5-7 5.5-7-1.7-7-5.5z M10 13h.01 M14 13h.01',
  sheep: 'M6 10a2.5 2.5 0 010-5 2.5 2.5 0 014.5-1.5A2.5 2.5 0 0115 3.5 2.5 2.5 0 0118 5a2.5 2.5 0 010 5 M7.5 10h9v4.5a4.5 4.5 0 01-9 0z M10.5 13h.01 M13.5 13h.01',
};

function icon(doc, size, d, cls) {
  const svg = doc.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', `0 0 ${size} ${size}`);
  svg.setAttribute('width', String(size));
  svg.setAttribute('height', String(size));
  svg.setAttribute('class', cls);
  svg.setAttribute('aria-hidden', 'true');
  const path = doc.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', d);
  path.setAttribute('fill', 'none');
  path.setAttribute('stroke', 'currentColor');
  path.setAttribute('stroke-width', '1.6');
  path.setAttribute('stroke-linecap', 'round');
  path.setAttribute('stroke-linejoin', 'round');
  svg.append(path);
  return svg;
}

const navIcon = (doc, sectionId) => icon(doc, 20, NAV_PATHS[sectionId] || NAV_PATHS.head, 'slot-nav-icon');

// The sketch of a species, or its emoji (else a paw) for a species without one.
function speciesIcon(doc, species) {
  if (species && Object.hasOwn(SPECIES_PATHS, species.id)) return icon(doc, 24, SPECIES_PATHS[species.id], 'species-sketch');
  const span = doc.createElement('span');
  span.className = 'species-fallback-icon';
  span.textContent = (species && species.icon) || '🐾';
  return span;
}

export { navIcon, speciesIcon };
