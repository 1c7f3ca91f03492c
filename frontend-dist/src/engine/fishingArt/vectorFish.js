// The fall-back drawing of a fish while its sprite loads: a few shapes in the species palette.
const SHAPE_PROPORTIONS = {
  jelly: [0.5, 0.5], puffer: [0.55, 0.5], sunfish: [0.5, 0.6], oarfish: [1.2, 0.22], whaleshark: [0.95, 0.34], flying: [0.8, 0.28],
  shrimp: [0.6, 0.28], tang: [0.55, 0.45], angler: [0.6, 0.42],
};

// Draws at (x, y) facing right in an already transformed context; size is the body length in pixels.
function drawFish2D(ctx, species, { x = 0, y = 0, size = 24, alpha = 1, silhouette = false } = {}) {
  const p = species?.palette ?? { body: '#9fb4a8', belly: '#e9efe8', fin: '#748d80', eye: '#1b1d1b' };
  const [lw, lh] = SHAPE_PROPORTIONS[species?.shapeType] ?? [0.62, 0.34];
  const rx = (size * lw) / 2;
  const ry = (size * lh) / 2;
  ctx.save();
  ctx.globalAlpha *= alpha;
  const body = silhouette ? '#ddd5c5' : p.body;
  const fin = silhouette ? '#bfb39e' : p.fin;
  if (species?.shapeType === 'jelly') {
    ctx.fillStyle = body;
    ctx.beginPath();
    ctx.ellipse(x, y, rx, ry, 0, Math.PI, 0);
    ctx.fill();
    ctx.fillStyle = fin;
    for (let i = -2; i <= 2; i += 1) ctx.fillRect(Math.round(x + i * rx * 0.35), Math.round(y), 1, Math.round(ry * 1.2));
  } else {
    ctx.fillStyle = fin;
    ctx.beginPath();
    ctx.moveTo(x - rx * 0.8, y);
    ctx.lineTo(x - rx * 1.35, y - ry * 0.9);
    ctx.lineTo(x - rx * 1.35, y + ry * 0.9);
    ctx.closePath();
    ctx.fill();
    ctx.fillStyle = body;
    ctx.beginPath();
    ctx.ellipse(x, y, rx, ry, 0, 0, Math.PI * 2);
    ctx.fill();
    if (!silhouette) {
      ctx.fillStyle = p.belly;
      ctx.beginPath();
      ctx.ellipse(x + rx * 0.1, y + ry * 0.4, rx * 0.7, ry * 0.4, 0, 0, Math.PI * 2);
      ctx.fill();
    }
  }
  if (!silhouette) {
    ctx.fillStyle = p.eye;
    ctx.fillRect(Math.round(x + rx * 0.55), Math.round(y - ry * 0.3), 2, 2);
  }
  ctx.restore();
}

export { drawFish2D };
