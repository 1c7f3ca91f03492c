// Simple line icons of the eight species (about 36 px across), drawn when no portrait sheet is loaded.

function shape(ctx, build, { ink, fill }, filled = true) {
  ctx.beginPath();
  build(ctx);
  if (filled) {
    ctx.fillStyle = fill;
    ctx.fill();
  }
  ctx.strokeStyle = ink;
  ctx.stroke();
}

const circle = (x, y, r) => (c) => c.arc(x, y, r, 0, Math.PI * 2);
const ellipse = (x, y, rx, ry) => (c) => c.ellipse(x, y, rx, ry, 0, 0, Math.PI * 2);
const dot = (ctx, ink, x, y, r = 1.6) => {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.fillStyle = ink;
  ctx.fill();
};
const eyes = (ctx, ink, dx, y, r) => {
  dot(ctx, ink, -dx, y, r);
  dot(ctx, ink, dx, y, r);
};
const line = (ctx, ink, pts) => {
  ctx.beginPath();
  pts.forEach(([x, y], i) => (i ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
  ctx.strokeStyle = ink;
  ctx.stroke();
};

const ICONS = {
  cat(ctx, c) {
    shape(ctx, (p) => {
      p.moveTo(-15, 2);
      p.lineTo(-13, -16);
      p.lineTo(-5, -9);
      p.quadraticCurveTo(0, -11, 5, -9);
      p.lineTo(13, -16);
      p.lineTo(15, 2);
      p.quadraticCurveTo(15, 15, 0, 15);
      p.quadraticCurveTo(-15, 15, -15, 2);
    }, c);
    eyes(ctx, c.ink, 6, 0, 1.7);
    line(ctx, c.ink, [[-1.5, 5], [0, 6.5], [1.5, 5]]);
    line(ctx, c.ink, [[-9, 5], [-18, 3]]);
    line(ctx, c.ink, [[-9, 8], [-18, 9]]);
    line(ctx, c.ink, [[9, 5], [18, 3]]);
    line(ctx, c.ink, [[9, 8], [18, 9]]);
  },
  spider(ctx, c) {
    for (const s of [-1, 1]) {
      for (const [a, b] of [[-8, -14], [-2, -17], [4, -16], [9, -11]]) line(ctx, c.ink, [[s * 8, a / 3], [s * 14, b / 2], [s * 18, a / 2 + 6]]);
    }
    shape(ctx, ellipse(0, 2, 10, 11), c);
    shape(ctx, circle(0, -11, 5.5), c);
    eyes(ctx, c.ink, 2.4, -11.5, 1.2);
  },
  frog(ctx, c) {
    shape(ctx, ellipse(0, 4, 17, 11), c);
    shape(ctx, circle(-8, -8, 5.5), c);
    shape(ctx, circle(8, -8, 5.5), c);
    eyes(ctx, c.ink, 8, -8, 1.8);
    line(ctx, c.ink, [[-8, 6], [0, 9], [8, 6]]);
  },
  capybara(ctx, c) {
    shape(ctx, (p) => p.roundRect ? p.roundRect(-16, -8, 32, 22, 9) : ellipse(0, 3, 16, 11)(p), c);
    shape(ctx, circle(-11, -8, 3), c);
    shape(ctx, circle(11, -8, 3), c);
    eyes(ctx, c.ink, 6, 0, 1.5);
    shape(ctx, ellipse(0, 7, 5, 3.5), c, false);
    shape(ctx, circle(0, -14, 4.5), { ink: c.ink, fill: '#F2A33A' });
    line(ctx, c.ink, [[0, -18.5], [2, -20]]);
  },
  corgi(ctx, c) {
    shape(ctx, (p) => {
      p.moveTo(-14, -2);
      p.lineTo(-15, -17);
      p.lineTo(-5, -10);
      p.lineTo(5, -10);
      p.lineTo(15, -17);
      p.lineTo(14, -2);
      p.quadraticCurveTo(12, 14, 0, 15);
      p.quadraticCurveTo(-12, 14, -14, -2);
    }, c);
    eyes(ctx, c.ink, 6, -1, 1.7);
    dot(ctx, c.ink, 0, 6, 2.2);
    line(ctx, c.ink, [[0, 8], [0, 10], [-3, 12]]);
    line(ctx, c.ink, [[0, 10], [3, 12]]);
  },
  hamster(ctx, c) {
    shape(ctx, circle(-10, -11, 4), c);
    shape(ctx, circle(10, -11, 4), c);
    shape(ctx, ellipse(0, 2, 17, 14), c);
    shape(ctx, ellipse(-10, 6, 4, 3), c, false);
    shape(ctx, ellipse(10, 6, 4, 3), c, false);
    eyes(ctx, c.ink, 6, -1, 1.7);
    dot(ctx, c.ink, 0, 4, 1.3);
  },
  chinchilla(ctx, c) {
    shape(ctx, ellipse(-9, -11, 6, 8), c);
    shape(ctx, ellipse(9, -11, 6, 8), c);
    shape(ctx, circle(0, 4, 13), c);
    eyes(ctx, c.ink, 5, 2, 2);
    line(ctx, c.ink, [[-6, 8], [-15, 7]]);
    line(ctx, c.ink, [[6, 8], [15, 7]]);
    dot(ctx, c.ink, 0, 7, 1.2);
  },
  sheep(ctx, c) {
    for (const [x, y] of [[-12, -6], [-6, -13], [2, -14], [10, -10], [14, -2], [-14, 3], [12, 7], [-8, 11], [2, 13]]) {
      shape(ctx, circle(x, y, 6), c);
    }
    shape(ctx, ellipse(0, 1, 8, 10), { ink: c.ink, fill: '#FFFFFF' });
    eyes(ctx, c.ink, 3.5, 0, 1.5);
    line(ctx, c.ink, [[-2, 6], [0, 7.5], [2, 6]]);
  },
};

function drawSpeciesLineIcon(ctx, species, cx, cy, colors) {
  ctx.save();
  ctx.translate(cx, cy);
  ctx.lineWidth = 1.65;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  (ICONS[species] ?? ICONS.cat)(ctx, colors);
  ctx.restore();
}

export { drawSpeciesLineIcon };
