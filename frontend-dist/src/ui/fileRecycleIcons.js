// Small 24×24 line icons of the drop cues and recycle cards, built as SVG elements in the text colour.

const SVG_NS = 'http://www.w3.org/2000/svg';

const DRAWINGS = Object.freeze({
  file: ['M6 3 L14 3 L19 8 L19 21 L6 21 Z', 'M14 3 L14 8 L19 8', 'M9 13 L16 13 M9 17 L14 17'],
  folder: ['M3 6 L10 6 L12 8.5 L21 8.5 L21 19 L3 19 Z', 'M3 11 L21 11'],
  bag: ['M5 8 L19 8 L18 21 L6 21 Z', 'M9 8 C9 4 15 4 15 8', 'M9.5 12 C10.5 13.5 13.5 13.5 14.5 12'],
  clothespin: ['M9 2.5 L12 13 L10 21.5 L8 21.5 L8.8 13 Z', 'M15 2.5 L12 13 L14 21.5 L16 21.5 L15.2 13 Z', 'M7 10 L17 10'],
  check: ['M4.5 12.5 L9.5 17.5 L19.5 6.5'],
  shield: ['M12 2.5 L20 5.5 L20 11.5 C20 16.5 16.5 20 12 21.5 C7.5 20 4 16.5 4 11.5 L4 5.5 Z', 'M8.5 12 L11 14.5 L15.5 9.5'],
  trash: ['M4 6.5 L20 6.5', 'M9 6.5 L9 4 L15 4 L15 6.5', 'M6 6.5 L7 21 L17 21 L18 6.5', 'M10 10.5 L10 17 M14 10.5 L14 17'],
});

function recycleIcon(name) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('class', 'pavo-recycle-icon');
  svg.setAttribute('aria-hidden', 'true');
  svg.dataset.icon = name;
  for (const d of DRAWINGS[name] || DRAWINGS.file) {
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', d);
    path.setAttribute('fill', 'none');
    path.setAttribute('stroke', 'currentColor');
    path.setAttribute('stroke-width', '2');
    path.setAttribute('stroke-linecap', 'round');
    path.setAttribute('stroke-linejoin', 'round');
    svg.append(path);
  }
  return svg;
}

export { recycleIcon };
