// Colour helpers of the art generator and the role colours a fish grid takes from a species palette.
const hexToRgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
const rgbToHex = (rgb) => `#${rgb.map((v) => Math.round(Math.min(255, Math.max(0, v))).toString(16).padStart(2, '0')).join('')}`;

function rgbToHsl([r, g, b]) {
  const [R, G, B] = [r / 255, g / 255, b / 255];
  const max = Math.max(R, G, B);
  const min = Math.min(R, G, B);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  const h = max === R ? (G - B) / d + (G < B ? 6 : 0) : max === G ? (B - R) / d + 2 : (R - G) / d + 4;
  return [h * 60, s, l];
}

function hslToRgb([h, s, l]) {
  const k = (n) => (n + h / 30) % 12;
  const a = s * Math.min(l, 1 - l);
  const f = (n) => l - a * Math.max(-1, Math.min(k(n) - 3, Math.min(9 - k(n), 1)));
  return [f(0) * 255, f(8) * 255, f(4) * 255];
}

const shade = (hex, factor) => {
  const [h, s, l] = rgbToHsl(hexToRgb(hex));
  return rgbToHex(hslToRgb([h, s, Math.max(0, Math.min(1, l * factor))]));
};
const lift = (hex, amount) => {
  const [h, s, l] = rgbToHsl(hexToRgb(hex));
  return rgbToHex(hslToRgb([h, s * 0.9, Math.min(0.96, l + (1 - l) * amount)]));
};

// Role letter to colour for a fish of this palette.
function fishRoleColors(p) {
  return {
    o: shade(p.body, 0.34), b: p.body, s: shade(p.body, 0.82), h: lift(p.body, 0.45), l: p.belly, f: p.fin, g: shade(p.fin, 0.8),
    a: p.accent, e: p.eye, w: '#fffdf8',
  };
}

export { hexToRgb, rgbToHex, rgbToHsl, hslToRgb, shade, lift, fishRoleColors };
