// Small 24×24 line drawings of the account panel: the avatar silhouettes, the signed-out cat and a few
// controls, built as SVG elements (no markup strings).

const SVG_NS = 'http://www.w3.org/2000/svg';

// Each drawing is a list of path data, stroked with the current colour.
const DRAWINGS = Object.freeze({
  cat: ['M5 10 L5 4 L9 7.5 M19 10 L19 4 L15 7.5', 'M5 10 C5 16 8 20 12 20 C16 20 19 16 19 10 C19 8 17 7 12 7 C7 7 5 8 5 10 Z',
    'M9.5 12.5 L9.5 13.2 M14.5 12.5 L14.5 13.2', 'M11 16 L12 16.8 L13 16'],
  sleep: ['M5 10 L5 4 L9 7.5 M19 10 L19 4 L15 7.5', 'M5 10 C5 16 8 20 12 20 C16 20 19 16 19 10 C19 8 17 7 12 7 C7 7 5 8 5 10 Z',
    'M8.5 13 Q9.8 11.6 11 13 M13 13 Q14.2 11.6 15.5 13', 'M10.5 16 Q12 17.5 13.5 16'],
  paw: ['M12 13 C9 13 7 15.5 7 17.5 C7 19.5 9 20 12 19 C15 20 17 19.5 17 17.5 C17 15.5 15 13 12 13 Z',
    'M6 11 a1.8 2.2 0 1 0 0.01 0', 'M9.5 7.5 a1.8 2.3 0 1 0 0.01 0', 'M14.5 7.5 a1.8 2.3 0 1 0 0.01 0', 'M18 11 a1.8 2.2 0 1 0 0.01 0'],
  hamster: ['M4 13 C4 8 7.5 5.5 12 5.5 C16.5 5.5 20 8 20 13 C20 17.5 16.5 20 12 20 C7.5 20 4 17.5 4 13 Z',
    'M6.5 7.5 a1.8 1.8 0 1 1 2.5 -1.4 M17.5 7.5 a1.8 1.8 0 1 0 -2.5 -1.4', 'M9.5 12 L9.5 12.6 M14.5 12 L14.5 12.6',
    'M6.5 15 L8 15 M16 15 L17.5 15', 'M11.2 15 L12 15.7 L12.8 15'],
  frog: ['M4 15 C4 10.5 7.5 9 12 9 C16.5 9 20 10.5 20 15 C20 18.5 16.5 20 12 20 C7.5 20 4 18.5 4 15 Z',
    'M8 9.5 a2.5 2.5 0 1 1 0.01 0 M16 9.5 a2.5 2.5 0 1 1 0.01 0', 'M8 7 L8 7.6 M16 7 L16 7.6', 'M8.5 15 Q12 18 15.5 15'],
  chinchilla: ['M6 9 C3 6 4 3 7 3.5 C9 4 9.5 6.5 9 8 M18 9 C21 6 20 3 17 3.5 C15 4 14.5 6.5 15 8',
    'M5 14 C5 9.5 8 7.5 12 7.5 C16 7.5 19 9.5 19 14 C19 18 16 20.5 12 20.5 C8 20.5 5 18 5 14 Z',
    'M9.5 13 L9.5 13.6 M14.5 13 L14.5 13.6', 'M12 15.5 L12 16.5 M10 17.5 Q12 18.5 14 17.5'],
  sheep: ['M7 9 C5 9 4 11 5 12.5 C3.5 13.5 4 16.5 6.5 16.5 C7 19 10 19.5 11.5 18 C13 19.5 16.5 19 17 16.5 C19.5 16.5 20.5 13.5 19 12.5 C20 11 19 9 17 9 C16.5 6.5 13 6 12 7.5 C11 6 7.5 6.5 7 9 Z',
    'M9 12.5 C9 11 10.5 10.5 12 10.5 C13.5 10.5 15 11 15 12.5 L15 14 C15 15.5 13.5 16.5 12 16.5 C10.5 16.5 9 15.5 9 14 Z',
    'M10.8 12.8 L10.8 13.3 M13.2 12.8 L13.2 13.3'],
  guest: ['M5 10 L5 4 L9 7.5 M19 10 L19 4 L15 7.5', 'M5 10 C5 16 8 20 12 20 C16 20 19 16 19 10 C19 8 17 7 12 7 C7 7 5 8 5 10 Z',
    'M9 12.5 Q9.8 13.5 10.6 12.5 M13.4 12.5 Q14.2 13.5 15 12.5', 'M3 13 L6.5 13.5 M3 16 L6.5 15 M21 13 L17.5 13.5 M21 16 L17.5 15'],
  sync: ['M19 8 A7.5 7.5 0 0 0 5.5 9.5', 'M5 16 A7.5 7.5 0 0 0 18.5 14.5', 'M19 4 L19 8 L15 8', 'M5 20 L5 16 L9 16'],
  pencil: ['M5 19 L6 15 L15.5 5.5 L18.5 8.5 L9 18 Z', 'M13.5 7.5 L16.5 10.5'],
  close: ['M6 6 L18 18 M18 6 L6 18'],
  eye: ['M2.5 12 C5 7 8.5 5.5 12 5.5 C15.5 5.5 19 7 21.5 12 C19 17 15.5 18.5 12 18.5 C8.5 18.5 5 17 2.5 12 Z', 'M12 9.5 a2.5 2.5 0 1 1 -0.01 0'],
});

function drawIcon(name, className = 'pv-acct-icon') {
  const doc = typeof document === 'undefined' ? null : document;
  if (!doc) return null;
  const svg = doc.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('width', '24');
  svg.setAttribute('height', '24');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('class', className);
  for (const d of DRAWINGS[name] ?? DRAWINGS.guest) {
    const path = doc.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', d);
    path.setAttribute('fill', 'none');
    path.setAttribute('stroke', 'currentColor');
    path.setAttribute('stroke-width', '1.6');
    path.setAttribute('stroke-linecap', 'round');
    path.setAttribute('stroke-linejoin', 'round');
    svg.appendChild(path);
  }
  return svg;
}

const hasDrawing = (name) => Object.prototype.hasOwnProperty.call(DRAWINGS, name);

export { DRAWINGS, drawIcon, hasDrawing };
