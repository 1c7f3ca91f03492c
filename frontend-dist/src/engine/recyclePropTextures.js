// Canvas pictures of the recycle prop: the file kinds' front faces, the box label and the two mound
// surfaces, drawn once per prop set; none without a document.

const CARD = [160, 192];
const MOUND = [256, 256];

// Linear congruential sequence, so the mounds look the same every time.
function seededRandom(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

function canvas2d([w, h]) {
  if (typeof document === 'undefined' || !document || typeof document.createElement !== 'function') return null;
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  const g = c.getContext && c.getContext('2d');
  return g ? { c, g, w, h } : null;
}

function roundRect(g, x, y, w, h, r) {
  g.beginPath();
  g.moveTo(x + r, y);
  g.arcTo(x + w, y, x + w, y + h, r);
  g.arcTo(x + w, y + h, x, y + h, r);
  g.arcTo(x, y + h, x, y, r);
  g.arcTo(x, y, x + w, y, r);
  g.closePath();
}

const PICTURES = {
  doc({ g, w, h }) {
    g.fillStyle = '#fffdf8';
    g.fillRect(0, 0, w, h);
    g.fillStyle = '#e9dfcf';
    g.beginPath();
    g.moveTo(w - 40, 0);
    g.lineTo(w, 40);
    g.lineTo(w - 40, 40);
    g.closePath();
    g.fill();
    g.fillStyle = '#eb8c34';
    roundRect(g, 18, 18, 46, 18, 5);
    g.fill();
    g.fillStyle = '#cfc6b8';
    for (let i = 0; i < 5; i += 1) g.fillRect(18, 62 + i * 24, i === 4 ? 70 : 122, 8);
  },
  image({ g, w, h }) {
    g.fillStyle = '#fffdf8';
    g.fillRect(0, 0, w, h);
    const sky = g.createLinearGradient(0, 14, 0, h - 14);
    sky.addColorStop(0, '#c8e4f6');
    sky.addColorStop(1, '#fbe6cf');
    g.fillStyle = sky;
    g.fillRect(14, 14, w - 28, h - 28);
    g.fillStyle = '#e86f68';
    g.beginPath();
    g.arc(110, 52, 18, 0, Math.PI * 2);
    g.fill();
    g.fillStyle = '#6fae5b';
    g.beginPath();
    g.moveTo(14, h - 14);
    g.lineTo(60, 96);
    g.lineTo(104, h - 14);
    g.fill();
    g.fillStyle = '#4f9446';
    g.beginPath();
    g.moveTo(70, h - 14);
    g.lineTo(112, 116);
    g.lineTo(w - 14, h - 14);
    g.fill();
  },
  video({ g, w, h }) {
    g.fillStyle = '#2a2536';
    g.fillRect(0, 0, w, h);
    g.fillStyle = '#f4ece0';
    for (let y = 10; y < h; y += 24) {
      g.fillRect(8, y, 12, 12);
      g.fillRect(w - 20, y, 12, 12);
    }
    g.fillStyle = '#7a72e8';
    g.beginPath();
    g.arc(w / 2, h / 2, 34, 0, Math.PI * 2);
    g.fill();
    g.fillStyle = '#fffdf8';
    g.beginPath();
    g.moveTo(w / 2 - 10, h / 2 - 16);
    g.lineTo(w / 2 + 16, h / 2);
    g.lineTo(w / 2 - 10, h / 2 + 16);
    g.fill();
  },
  code({ g, w, h }) {
    g.fillStyle = '#1f2430';
    g.fillRect(0, 0, w, h);
    ['#ff6b6b', '#ffd166', '#06d6a0'].forEach((c, i) => {
      g.fillStyle = c;
      g.beginPath();
      g.arc(18 + i * 16, 16, 5, 0, Math.PI * 2);
      g.fill();
    });
    const lines = [['#7cb8f0', 20, 90], ['#f7d08a', 34, 70], ['#67c7a5', 34, 96], ['#e86f68', 20, 60], ['#c792ea', 34, 84], ['#7cb8f0', 20, 50]];
    lines.forEach(([c, x, len], i) => {
      g.fillStyle = c;
      g.fillRect(x, 42 + i * 22, len, 8);
    });
  },
  archive({ g, w, h }) {
    g.fillStyle = '#d9a873';
    g.fillRect(0, 0, w, h);
    g.fillStyle = '#8a5a34';
    g.fillRect(w / 2 - 10, 0, 20, h);
    g.fillStyle = '#e6be8c';
    for (let y = 6; y < h; y += 14) g.fillRect(w / 2 - 6, y, 12, 6);
    g.fillStyle = '#3b2a20';
    roundRect(g, w / 2 - 20, h / 2 - 14, 40, 30, 6);
    g.fill();
  },
  label({ g, w, h }) {
    g.fillStyle = '#e6be8c';
    g.fillRect(0, 0, w, h);
    g.fillStyle = 'rgba(255, 244, 214, 0.75)';
    g.fillRect(0, 20, w, 22);
    g.fillStyle = '#fffdf8';
    roundRect(g, 30, 88, w - 60, 56, 8);
    g.fill();
    g.fillStyle = '#b68656';
    g.fillRect(44, 104, w - 88, 6);
    g.fillRect(44, 122, w - 110, 6);
  },
  sand({ g, w, h }) {
    const rnd = seededRandom(202607);
    const grad = g.createRadialGradient(w / 2, h / 2, 10, w / 2, h / 2, w / 2);
    grad.addColorStop(0, '#f7ecd4');
    grad.addColorStop(1, '#e2cba2');
    g.fillStyle = grad;
    g.fillRect(0, 0, w, h);
    for (let i = 0; i < 18; i += 1) {
      g.fillStyle = `rgba(214, 190, 150, ${0.12 + 0.12 * rnd()})`;
      g.beginPath();
      g.arc(rnd() * w, rnd() * h, 10 + rnd() * 26, 0, Math.PI * 2);
      g.fill();
    }
    g.strokeStyle = 'rgba(190, 160, 118, 0.55)';
    g.lineWidth = 3;
    for (let i = 0; i < 3; i += 1) {
      g.beginPath();
      g.arc(w / 2, h / 2, 40 + i * 26, 0.3 + i * 0.4, 2.2 + i * 0.4);
      g.stroke();
    }
    for (let i = 0; i < 380; i += 1) {
      g.fillStyle = rnd() < 0.5 ? 'rgba(194, 165, 122, 0.7)' : 'rgba(255, 250, 236, 0.8)';
      g.fillRect(rnd() * w, rnd() * h, 1.5, 1.5);
    }
  },
  dirt({ g, w, h }) {
    const rnd = seededRandom(909311);
    const grad = g.createRadialGradient(w / 2, h / 2, 10, w / 2, h / 2, w / 2);
    grad.addColorStop(0, '#b58359');
    grad.addColorStop(1, '#7a5333');
    g.fillStyle = grad;
    g.fillRect(0, 0, w, h);
    for (let i = 0; i < 52; i += 1) {
      g.fillStyle = `rgba(${rnd() < 0.5 ? '90, 60, 36' : '160, 112, 74'}, ${0.18 + 0.2 * rnd()})`;
      g.beginPath();
      g.arc(rnd() * w, rnd() * h, 6 + rnd() * 18, 0, Math.PI * 2);
      g.fill();
    }
    for (let i = 0; i < 260; i += 1) {
      g.fillStyle = rnd() < 0.5 ? 'rgba(60, 40, 24, 0.8)' : 'rgba(196, 150, 104, 0.8)';
      g.fillRect(rnd() * w, rnd() * h, 2 + rnd() * 2, 2 + rnd() * 2);
    }
    g.strokeStyle = 'rgba(50, 32, 20, 0.6)';
    g.lineWidth = 1.2;
    for (let i = 0; i < 38; i += 1) {
      const x = rnd() * w;
      const y = rnd() * h;
      g.beginPath();
      g.moveTo(x, y);
      g.lineTo(x + (rnd() - 0.5) * 14, y + (rnd() - 0.5) * 14);
      g.stroke();
    }
  },
};

const SIZES = { sand: MOUND, dirt: MOUND };

// Textures by name, or an empty table when no canvas can be drawn.
function createRecyclePropTextures(THREE) {
  const out = {};
  for (const [name, draw] of Object.entries(PICTURES)) {
    const surface = canvas2d(SIZES[name] || CARD);
    if (!surface) return {};
    draw(surface);
    const tex = new THREE.CanvasTexture(surface.c);
    tex.name = `pavo_recycle_${name}`;
    out[name] = tex;
  }
  return out;
}

export { createRecyclePropTextures, seededRandom };
