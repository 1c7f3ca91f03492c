// Draws the restaurant on a 180 × 124 pixel buffer scaled 2.5× onto the 450 × 310 card: the kitchen, the
// order ticket, the wok with its steam, heat pips, the served plate, ingredient slots and the chef; then the
// heat meter, texts and key hints at full size.
import { getDishById, getDishGradeMeta } from './restaurantCatalog.js?v=1';
import { drawChef } from './restaurantChefSprites.js?v=1';

const BUFFER_W = 180;
const BUFFER_H = 124;
const PIXEL_SCALE = 2.5;
// The order ticket and the next order's preview start below the page's top bar (its chips end 26 px down).
const TICKET_Y = 12;
const TICKET_H = 38;
// The order's name and state, below the ticket, in canvas pixels.
const ORDER_TEXT_Y = (TICKET_Y + TICKET_H) * PIXEL_SCALE + 4;
const STOVE_RECT = Object.freeze({ x: 56, y: 47, w: 118, h: 41 });
const SLOT_TOP = 91;
const SLOT_HEIGHT = 29;

// The 24-colour palette of the sprite grids; "." is clear.
const PALETTE = Object.freeze({
  a: '#1a1418', b: '#fffdf7', c: '#f5b82e', d: '#fff5d6', e: '#d6cbb8', f: '#4da852', g: '#2f7a3b', h: '#e8a33a',
  i: '#c95e49', j: '#7a2e22', k: '#ef7642', l: '#d8ceb9', m: '#e04e3e', n: '#8e5a3b', o: '#f0b12b', p: '#5c3823',
  q: '#a8703e', r: '#c8c2b6', s: '#8a8478', t: '#e6f5e6', u: '#3a6ab0', v: '#b8e0f0', w: '#ffffff', x: '#f4a0a8',
});
const GREY = Object.freeze({ ...Object.fromEntries(Object.keys(PALETTE).map((k) => [k, '#9a948a'])), a: '#5a554e', b: '#c8c2b6', w: '#d8d2c6' });

// 10 × 10 ingredient grids, in catalogue order.
const INGREDIENT_GRIDS = Object.freeze({
  egg: ['...aaaa...', '..abbbba..', '.abbbbbba.', 'abbbccbbba', 'abbccccbba', 'abbccccbba', 'abbbccbbba', '.abbbbbba.', '..abbbba..', '...aaaa...'],
  rice: ['..........', '...aaaa...', '..abebeba.', '.abebebeba', 'abebebebea', 'auuuuuuuua', 'auvvvvvvua', '.auvvvvua.', '..auuuua..', '...aaaa...'],
  veggie: ['....aa....', '...afga...', '..afffga..', '.affgffga.', '.afgfffga.', 'afffgfffga', '.aaffgfaa.', '...agga...', '...agga...', '....aa....'],
  noodle: ['..........', '.hahahaha.', '.hahahaha.', 'ahhhhhhhha', 'ahahahahha', 'auuuuuuuua', 'auvvvvvvua', '.auvvvvua.', '..auuuua..', '...aaaa...'],
  meat: ['..........', '..aaaaaa..', '.aiiiiiia.', 'aiijiiiiia', 'aiiiiijiia', 'aibbbbbbia', 'aiiiiiiiia', '.aiijiiia.', '..aaaaaa..', '..........'],
  shrimp: ['...aaa....', '..akkka...', '.akkwka...', 'akkkkka...', 'akkkka.aa.', '.akkkkaka.', '..akkkkka.', '...aakkka.', '.....aaa..', '..........'],
  tofu: ['..........', '.aaaaaaaa.', '.alllllla.', 'alllllllba', 'allllllbba', 'allllllbba', 'alllllllba', '.aaaaaaaa.', '..........', '..........'],
  tomato: ['....gg....', '...agga...', '..ammmma..', '.ammwmmma.', 'ammwmmmmma', 'ammmmmmmma', 'ammmmmmmma', '.ammmmmma.', '..ammmma..', '...aaaa...'],
  mushroom: ['..aaaaaa..', '.annnnnna.', 'annbnnbnna', 'annnnnnnna', 'aaaaaaaaaa', '...adda...', '...adda...', '...adda...', '...aaaa...', '..........'],
  cheese: ['..........', '......aa..', '....aaooa.', '..aaoooooa', '.aooooaooa', 'aoooooooa.', 'aooaoooa..', 'aoooooa...', 'aaaaaaa...', '..........'],
});

// 14 × 12 dish bases by tier; "*" marks where the recipe's ingredients show.
const DISH_BASES = Object.freeze({
  1: ['..............', '..............', '..............', '....******....', '..**********..', '.aaaaaaaaaaaa.', 'awwwwwwwwwwwwa', 'arrrrrrrrrrrra', '.aaaaaaaaaaaa.', '..............', '..............', '..............'],
  2: ['..............', '..............', '...********...', '..**********..', '.aaaaaaaaaaaa.', 'auuuuuuuuuuuua', 'auvvvvvvvvvvua', '.auuuuuuuuuua.', '..auuuuuuuua..', '...aaaaaaaa...', '..............', '..............'],
  3: ['..............', '...********...', '..**********..', '.************.', 'aaaaaaaaaaaaaa', 'apppppppppppp.', 'apqqqqqqqqqqpa', 'apqqqqqqqqqqpa', '.apppppppppa..', '..aaaaaaaaa...', '..............', '..............'],
  4: ['.aa........aa.', 'a..**********a', '.************.', '**************', 'aaaaaaaaaaaaaa', 'ajjjjjjjjjjjja', 'ajiiiiiiiiiija', 'ajiiiiiiiiiija', 'ajjjjjjjjjjjja', '.aaaaaaaaaaaa.', '..a........a..', '..............'],
  5: ['......cc......', '..**********..', '.************.', '**************', 'aaaaaaaaaaaaaa', 'accccccccccca.', 'acoooooooooca.', 'acoooooooooca.', '.acccccccca...', '..aaaaaaaa....', '..............', '..............'],
});
const INGREDIENT_KEY = Object.freeze({ egg: 'c', rice: 'd', veggie: 'f', noodle: 'h', meat: 'i', shrimp: 'k', tofu: 'l', tomato: 'm', mushroom: 'n', cheese: 'o' });

// The 14 × 12 grid of a dish: its tier's base with the recipe's colours spread over the marked cells.
function dishGrid(dishId) {
  const dish = getDishById(dishId);
  if (!dish) return DISH_BASES[1].map((row) => row.replace(/\*/g, '.'));
  const keys = dish.recipe.map((id) => INGREDIENT_KEY[id] || 'b');
  let n = 0;
  return DISH_BASES[dish.tier].map((row) => row.replace(/\*/g, () => keys[(n++ * 7 + Math.floor(n / 5)) % keys.length]));
}

function drawGrid(ctx, rows, x, y, palette = PALETTE, scale = 1) {
  for (let r = 0; r < rows.length; r += 1) {
    const row = rows[r];
    for (let c = 0; c < row.length; c += 1) {
      const key = row[c];
      if (key === '.' || !palette[key]) continue;
      ctx.fillStyle = palette[key];
      ctx.fillRect(x + c * scale, y + r * scale, scale, scale);
    }
  }
}

function computeSlotLayout(count) {
  const n = Math.min(8, Math.max(1, Math.floor(Number(count)) || 4));
  const gap = n === 8 ? 1 : n >= 6 ? 2 : n === 5 ? 3 : 4;
  const margin = n === 8 ? 4 : n === 7 ? 5 : 7;
  const width = Math.floor((BUFFER_W - 2 * margin - gap * (n - 1)) / n);
  const total = n * width + (n - 1) * gap;
  const left = Math.floor((BUFFER_W - total) / 2);
  return Array.from({ length: n }, (_, i) => ({ index: i, x: left + i * (width + gap), y: SLOT_TOP, w: width, h: SLOT_HEIGHT }));
}

// The slot under a card point (450 × 310 coordinates), or -1.
function hitSlot(layout, cardX, cardY) {
  const x = cardX / PIXEL_SCALE;
  const y = cardY / PIXEL_SCALE;
  const slot = layout.find((s) => x >= s.x && x < s.x + s.w && y >= s.y && y < s.y + s.h);
  return slot ? slot.index : -1;
}

function isOnStove(cardX, cardY) {
  const x = cardX / PIXEL_SCALE;
  const y = cardY / PIXEL_SCALE;
  return x >= STOVE_RECT.x && x < STOVE_RECT.x + STOVE_RECT.w && y >= STOVE_RECT.y && y < STOVE_RECT.y + STOVE_RECT.h;
}

const KITCHEN_FALLBACK = Object.freeze({
  izakaya: ['#5c3823', '#a8703e', '#3a2418'], sakura_teahouse: ['#e6b8c8', '#f6dce4', '#9a7a6a'],
  imperial_palace: ['#8a2a22', '#d69a28', '#2a1010'], night_market: ['#1c2048', '#48508e', '#0e1024'],
});
const kitchenImages = new Map();

function kitchenUrl(themeId) {
  return `./src/assets/restaurant/kitchen_${themeId}.png?v=1`;
}

// Starts loading a kitchen picture (ids come from the catalogue only); draws colour bands until then.
function preloadKitchenArt(themeId) {
  if (!Object.hasOwn(KITCHEN_FALLBACK, themeId) || kitchenImages.has(themeId) || typeof Image === 'undefined') return;
  const img = new Image();
  const entry = { img, ready: false };
  img.onload = () => { entry.ready = true; };
  img.onerror = () => { entry.ready = false; };
  img.src = kitchenUrl(themeId);
  kitchenImages.set(themeId, entry);
}

function drawKitchen(ctx, themeId, t, session) {
  const theme = Object.hasOwn(KITCHEN_FALLBACK, themeId) ? themeId : 'izakaya';
  const entry = kitchenImages.get(theme);
  if (entry && entry.ready) ctx.drawImage(entry.img, 0, 0, BUFFER_W, BUFFER_H);
  else {
    const [wall, counter, floor] = KITCHEN_FALLBACK[theme];
    ctx.fillStyle = wall;
    ctx.fillRect(0, 0, BUFFER_W, 60);
    ctx.fillStyle = counter;
    ctx.fillRect(0, 60, BUFFER_W, 32);
    ctx.fillStyle = floor;
    ctx.fillRect(0, 92, BUFFER_W, 32);
  }
  const glow = 0.08 + 0.04 * Math.sin(t * 2.2);
  ctx.fillStyle = `rgba(255, 214, 140, ${glow.toFixed(3)})`;
  ctx.fillRect(0, 0, BUFFER_W, 60);
  if (session.phase === 'cooking' || session.combo >= 3) {
    ctx.fillStyle = session.combo >= 3 ? 'rgba(120, 170, 255, 0.16)' : 'rgba(255, 120, 40, 0.14)';
    ctx.fillRect(STOVE_RECT.x, STOVE_RECT.y, STOVE_RECT.w, STOVE_RECT.h);
  }
}

// The ticket's left edge in buffer pixels: it slides in from the left as a new order arrives.
const ticketX = (session) => 4 - (1 - Math.min(1, session.orderSlideProgress)) * 70;
// Recipe chip i on the ticket, in buffer pixels (three to a row).
const chipAt = (x, i) => ({ x: x + 20 + (i % 3) * 13, y: TICKET_Y + 3 + Math.floor(i / 3) * 12 });

// The key label of the slot holding an ingredient, or null when no slot holds it.
function ingredientKeyLabel(session, ingredientId) {
  const slot = session.availableIngredients.find((s) => s.id === ingredientId);
  return slot ? slot.binding.keyLabel : null;
}

// The key hints over the recipe chips still to pick: {x, y} of the chip in buffer pixels and the key label.
function remainingChipHints(session) {
  const order = session.currentOrder;
  if (!order || !['ready', 'ingredients'].includes(session.phase)) return [];
  const x = ticketX(session);
  const hints = [];
  order.recipe.forEach((id, i) => {
    const label = i >= session.ingredientCursor ? ingredientKeyLabel(session, id) : null;
    if (label) hints.push({ ...chipAt(x, i), label });
  });
  return hints;
}

// The first key of the next order, or null: there is none, or in endless mode the dish just served (or the
// one in the pan) is a wave's third, so the wave, its slots and the next order may change.
function nextOrderKeyHint(session) {
  const next = session.nextOrder;
  if (!next) return null;
  const served = session.ordersServed + (session.phase === 'serving' ? 0 : 1);
  if (session.endless && served % 3 === 0) return null;
  return ingredientKeyLabel(session, next.recipe[0]);
}

function drawTicket(ctx, session, t) {
  const order = session.currentOrder;
  if (!order) return;
  const x = ticketX(session);
  const y = TICKET_Y;
  const blink = order.isVip && Math.floor(t * 4) % 2 === 0;
  ctx.fillStyle = order.isVip ? (blink ? '#ffe38a' : '#f5c84a') : '#fffaf0';
  ctx.fillRect(x, y, 62, TICKET_H);
  ctx.fillStyle = '#1a1418';
  ctx.fillRect(x, y + TICKET_H, 62, 1);
  drawGrid(ctx, dishGrid(order.dishId), x + 3, y + 3);
  order.recipe.forEach((id, i) => {
    const chip = chipAt(x, i);
    const cx = chip.x;
    const cy = chip.y + (i === session.ingredientCursor && session.phase === 'ingredients' ? Math.round(Math.sin(t * 8)) : 0);
    drawGrid(ctx, INGREDIENT_GRIDS[id], cx, cy, i < session.ingredientCursor ? GREY : PALETTE);
    if (i < session.ingredientCursor) {
      ctx.fillStyle = '#2f7a3b';
      ctx.fillRect(cx + 6, cy + 6, 3, 3);
    }
  });
  if (order.isVip && order.vipTimeLimitSec > 0) {
    const f = Math.max(0, order.vipRemainingSec / order.vipTimeLimitSec);
    ctx.fillStyle = f < 0.3 ? '#e04e3e' : '#c97808';
    ctx.fillRect(x + 2, y + 35, Math.round(58 * f), 2);
  }
  if (session.nextOrder) {
    ctx.globalAlpha = 0.75;
    ctx.fillStyle = '#fffaf0';
    ctx.fillRect(x + 64, y, 18, 16);
    drawGrid(ctx, dishGrid(session.nextOrder.dishId).map((r) => r.slice(0, 14)), x + 66, y + 2, PALETTE, 1);
    ctx.globalAlpha = 1;
  }
}

function drawWok(ctx, session, fx, t) {
  const shake = fx.wokShake > 0 ? Math.round(Math.sin(t * 80) * 2) : 0;
  const toss = fx.wokToss > 0 ? -Math.round(fx.wokToss * 12) : 0;
  const cx = 115 + shake;
  const cy = 70 + toss;
  const flames = session.phase === 'cooking' ? 6 : 3;
  for (let i = 0; i < 5; i += 1) {
    const h = flames + Math.round(2 * Math.sin(t * 12 + i));
    ctx.fillStyle = session.combo >= 3 ? '#6ab0ff' : i % 2 ? '#ffb84a' : '#ef7642';
    ctx.fillRect(cx - 12 + i * 5, cy + 8 - h, 3, h);
  }
  ctx.fillStyle = fx.wokFlash > 0 ? '#e04e3e' : '#2a2624';
  ctx.fillRect(cx - 18, cy, 36, 4);
  ctx.fillRect(cx - 15, cy + 4, 30, 3);
  ctx.fillStyle = '#5a554e';
  ctx.fillRect(cx + 18, cy + 1, 10, 2);
  session.addedIngredients.slice(-5).forEach((id, i) => drawGrid(ctx, INGREDIENT_GRIDS[id], cx - 14 + i * 6, cy - 8));
  drawSteam(ctx, session, cx, cy, t);
  const steps = session.phase === 'cooking' ? session.heat.totalSteps : session.currentOrder ? session.currentOrder.heatSteps : 0;
  for (let i = 0; i < steps; i += 1) {
    ctx.fillStyle = i < session.heat.currentStep ? '#f5b82e' : '#5a554e';
    ctx.fillRect(cx - 3 * steps + i * 6, cy + 10, 4, 2);
  }
}

// Steam curling up from the wok: more while cooking, a wisp while ingredients sit in it.
function drawSteam(ctx, session, cx, cy, t) {
  const puffs = session.phase === 'cooking' ? 4 : session.addedIngredients.length ? 2 : 0;
  for (let i = 0; i < puffs; i += 1) {
    const k = (t * 0.9 + i / puffs) % 1;
    const px = Math.round(cx - 9 + i * 6 + Math.sin(t * 3 + i * 1.7) * 2);
    const py = Math.round(cy - 10 - k * 16);
    ctx.fillStyle = `rgba(255, 255, 255, ${(0.55 * (1 - k)).toFixed(3)})`;
    ctx.fillRect(px, py, 2 + (k > 0.5 ? 1 : 0), 2);
  }
}

// The dish just cooked, on a plate sliding away to the right while it is served: sparkles on a perfect
// dish, smoke over a burnt one.
function drawServedPlate(ctx, session, t) {
  if (session.phase !== 'serving' || !session.lastServedDish) return;
  const p = Math.min(1, Math.max(0, session.servingProgress));
  const ease = p * p * (3 - 2 * p);
  const x = Math.round(104 + ease * 84);
  const y = 56;
  ctx.fillStyle = '#1a1418';
  ctx.fillRect(x - 1, y + 11, 18, 2);
  ctx.fillStyle = '#fffdf7';
  ctx.fillRect(x, y + 10, 16, 2);
  drawGrid(ctx, dishGrid(session.lastServedDish), x + 1, y);
  const grade = session.lastServedGrade;
  if (grade === 'perfect') {
    for (let i = 0; i < 4; i += 1) {
      const on = Math.floor(t * 10 + i * 2) % 3 !== 0;
      if (!on) continue;
      ctx.fillStyle = i % 2 ? '#ffd54a' : '#fff7d6';
      ctx.fillRect(x + [0, 15, 3, 12][i], y + [-3, -1, 8, 5][i] - Math.round(p * 4), 1 + (i % 2), 1 + (i % 2));
    }
  } else if (grade === 'burnt') {
    for (let i = 0; i < 3; i += 1) {
      const k = (p + i / 3) % 1;
      ctx.fillStyle = `rgba(90, 85, 78, ${(0.7 * (1 - k)).toFixed(3)})`;
      ctx.fillRect(x + 3 + i * 4, Math.round(y - 2 - k * 10), 3, 2);
    }
  }
}

function drawSlots(ctx, session, layout, fx, t) {
  const expected = session.phase === 'ingredients' && session.currentOrder ? session.currentOrder.recipe[session.ingredientCursor] : null;
  const guide = session.stageId >= 1 && session.stageId <= 12 || session.practice;
  layout.forEach((slot, i) => {
    const item = session.availableIngredients[i];
    if (!item) return;
    const pressed = fx.slotPress[i] > 0 ? 1 : 0;
    ctx.fillStyle = fx.wrongSlot === i && fx.wrongSlotSec > 0 ? '#f7e1de' : item.bowlTint;
    ctx.fillRect(slot.x, slot.y + pressed, slot.w, slot.h - pressed);
    if (guide && item.id === expected) {
      const pulse = session.stageId === 1 || session.practice ? 0.5 + 0.5 * Math.sin(t * 6) : 1;
      ctx.fillStyle = `rgba(245, 184, 46, ${(0.35 + 0.4 * pulse).toFixed(3)})`;
      ctx.fillRect(slot.x, slot.y, slot.w, 2);
    }
    ctx.fillStyle = '#1a1418';
    ctx.fillRect(slot.x, slot.y + slot.h - 1, slot.w, 1);
    drawGrid(ctx, INGREDIENT_GRIDS[item.id], slot.x + Math.floor((slot.w - 10) / 2), slot.y + 4 + pressed);
  });
}

function drawParticles(ctx, fx) {
  for (const p of fx.particles) {
    ctx.globalAlpha = Math.max(0, 1 - p.age / p.life);
    ctx.fillStyle = p.color;
    ctx.fillRect(Math.round(p.x), Math.round(p.y), p.size, p.size);
  }
  ctx.globalAlpha = 1;
  for (const f of fx.flying) {
    const k = Math.min(1, f.elapsed / f.duration);
    const x = f.from.x + (f.to.x - f.from.x) * k;
    const y = f.from.y + (f.to.y - f.from.y) * k - Math.sin(Math.PI * k) * 14;
    drawGrid(ctx, INGREDIENT_GRIDS[f.id], Math.round(x), Math.round(y));
  }
}

// The heat meter at full card resolution.
function drawHeatMeter(ctx, session, t) {
  const heat = session.heat;
  const x0 = 150;
  const y0 = 104;
  const w = 250;
  ctx.fillStyle = 'rgba(26, 20, 24, 0.78)';
  ctx.fillRect(x0 - 4, y0 - 4, w + 8, 22);
  const good = Math.max(8, heat.goodHalf * 2 * w);
  const perfect = Math.max(6, heat.perfectHalf * 2 * w);
  const zx = x0 + heat.zoneCenter * w;
  ctx.fillStyle = '#6db173';
  ctx.fillRect(zx - good / 2, y0, good, 14);
  ctx.fillStyle = Math.floor(t * 6) % 2 ? '#ffd54a' : '#f5b82e';
  ctx.fillRect(zx - perfect / 2, y0, perfect, 14);
  if (heat.zoneDriftSpeed > 0) {
    ctx.fillStyle = '#fff';
    ctx.fillText(heat.zoneDriftDir > 0 ? '→' : '←', zx - 4, y0 - 6);
  }
  const nx = x0 + heat.needlePos * w;
  ctx.fillStyle = 'rgba(255, 255, 255, 0.35)';
  ctx.fillRect(x0 + heat.prevNeedlePos * w - 1, y0 - 2, 2, 18);
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(nx - 1.5, y0 - 3, 3, 20);
  if (heat.lastLockFlashSec > 0 && heat.lastLockedPos >= 0) {
    ctx.fillStyle = heat.lastLockGrade === 'perfect' ? '#ffd54a' : heat.lastLockGrade === 'good' ? '#6db173' : '#e04e3e';
    ctx.globalAlpha = heat.lastLockFlashSec / 0.24;
    ctx.fillRect(x0 + heat.lastLockedPos * w - 3, y0 - 4, 6, 22);
    ctx.globalAlpha = 1;
  }
}

function orderStatus(session) {
  const order = session.currentOrder;
  if (!order) return '';
  if (session.phase === 'cooking') {
    const drift = session.heat.zoneDriftSpeed > 0 ? '游火 ' : '';
    return `${drift}控火 ${session.heat.currentStep + 1}/${session.heat.totalSteps}`;
  }
  if (session.phase === 'serving' && session.lastServedGrade) return getDishGradeMeta(session.lastServedGrade).label;
  if (order.isVip) return `VIP×2 · ${Math.ceil(order.vipRemainingSec)}s`;
  return `${order.heatSteps}段火`;
}

// A small dark key cap with its label, at full card resolution.
function drawKeyCap(ctx, label, x, y, size) {
  const font = ctx.font;
  const baseline = ctx.textBaseline;
  ctx.font = `bold ${size}px sans-serif`;
  ctx.textBaseline = 'top';
  const w = Math.ceil(ctx.measureText(label).width) + 5;
  const h = size + 4;
  ctx.fillStyle = 'rgba(26, 20, 24, 0.82)';
  ctx.fillRect(x, y, w, h);
  ctx.fillStyle = '#ffd54a';
  ctx.fillRect(x, y + h - 1, w, 1);
  ctx.fillStyle = '#fffdf7';
  ctx.fillText(label, x + 2.5, y + 2);
  ctx.font = font;
  ctx.textBaseline = baseline;
}

function drawTexts(ctx, session, layout, { titleLabel, popups }) {
  ctx.textBaseline = 'top';
  ctx.font = '11px sans-serif';
  ctx.fillStyle = '#1a1418';
  if (session.currentOrder) {
    const lines = [session.currentOrder.name, orderStatus(session)];
    // A paper strip under the lines, which lie over the kitchen's picture.
    const width = Math.max(...lines.map((line) => ctx.measureText(line).width));
    ctx.fillStyle = 'rgba(255, 250, 240, 0.85)';
    ctx.fillRect(9, ORDER_TEXT_Y - 2, Math.ceil(width) + 6, 29);
    ctx.fillStyle = '#1a1418';
    lines.forEach((line, i) => ctx.fillText(line, 12, ORDER_TEXT_Y + i * 14));
  }
  if (session.phase === 'ready' && titleLabel) {
    ctx.fillStyle = '#c97808';
    ctx.fillText(`✦ ${titleLabel}`, 12, ORDER_TEXT_Y + 30);
  }
  ctx.fillStyle = '#fff';
  ctx.fillText(session.practice ? '练手中' : session.nextOrder ? '下一单' : '末单', 214, TICKET_Y * PIXEL_SCALE + 2);
  const nextKey = nextOrderKeyHint(session);
  if (nextKey) drawKeyCap(ctx, nextKey, 214, TICKET_Y * PIXEL_SCALE + 17, 11);
  for (const hint of remainingChipHints(session)) drawKeyCap(ctx, hint.label, (hint.x + 6) * PIXEL_SCALE, (hint.y + 6) * PIXEL_SCALE, 9);
  if (session.phase === 'cooking') ctx.fillText(session.heat.startGraceSec > 0 ? '准备锁火…' : 'Space 锁火', 250, 186);
  ctx.font = '10px sans-serif';
  layout.forEach((slot, i) => {
    const item = session.availableIngredients[i];
    if (!item) return;
    ctx.fillStyle = '#1a1418';
    ctx.fillText(`${item.binding.keyLabel} ${item.shortName}`, (slot.x + 2) * PIXEL_SCALE, (slot.y + 17) * PIXEL_SCALE);
  });
  ctx.font = 'bold 12px sans-serif';
  for (const p of popups) {
    const k = p.age / p.life;
    ctx.globalAlpha = k > 0.7 ? Math.max(0, (1 - k) / 0.3) : 1;
    ctx.fillStyle = p.color;
    ctx.fillText(p.text, p.x, p.y - 20 * k);
  }
  ctx.globalAlpha = 1;
}

// One frame. buffer is a 180 × 124 canvas, out the card's canvas (its backing store may be larger).
function renderRestaurantFrame(out, buffer, { session, chefProfile, time, fx, themeId, titleLabel, layout }) {
  const b = buffer.getContext('2d');
  b.imageSmoothingEnabled = false;
  const theme = session.endless ? 'night_market' : themeId;
  drawKitchen(b, theme, time, session);
  drawTicket(b, session, time);
  drawWok(b, session, fx, time);
  drawServedPlate(b, session, time);
  drawSlots(b, session, layout, fx, time);
  drawChef(b, chefProfile, fx.chefMood(session), time, fx.chefBounce);
  drawParticles(b, fx);
  const ctx = out.getContext('2d');
  const k = out.width / 450;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(buffer, 0, 0, out.width, out.height);
  ctx.setTransform(k, 0, 0, k, 0, 0);
  if (session.phase === 'cooking') drawHeatMeter(ctx, session, time);
  drawTexts(ctx, session, layout, { titleLabel, popups: fx.popups });
}

export {
  BUFFER_W, BUFFER_H, PIXEL_SCALE, STOVE_RECT, PALETTE, GREY, INGREDIENT_GRIDS, DISH_BASES, dishGrid, drawGrid,
  computeSlotLayout, hitSlot, isOnStove, kitchenUrl, preloadKitchenArt, renderRestaurantFrame, orderStatus,
  remainingChipHints, nextOrderKeyHint,
};
