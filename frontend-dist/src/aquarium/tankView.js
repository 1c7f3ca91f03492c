// The living tank on a canvas: backdrop, swimmers, food, bubbles, plants, the hover tip and clicks.
import { getAquariumSpecimens } from '../engine/fishingStore.js?v=1';
import { getTankThemeMeta, formatFishWeight } from '../engine/fishingCatalog.js?v=1';
import { drawAquariumBackdrop, drawAquariumForeground, drawArtFish, fishTopLimit } from '../engine/fishingArtPack.js?v=5';
import * as Sfx from '../engine/sound/minigameAndRecycleSfx.js?v=1';
import { computeTankSize, createAmbientBubbles, syncSwimmers, stepSwimmer, stepBubbles, dropFood, stepPellets, addBubble, MAX_AMBIENT_BUBBLES } from './tankSim.js?v=1';

function createTankView({ stage, canvas, tip, getRecord, getThemeId, onSpotlight, isActive, sound, win = window, random = Math.random }) {
  const ctx = canvas.getContext('2d');
  const world = { pellets: [], bubbles: createAmbientBubbles(), ripples: [], pointer: { x: -999, y: -999 }, agitation: 0 };
  const swimmers = new Map();
  let size = { W: 800, H: 420 };
  let t = 0;
  let ambientTimer = 1.5;
  let hovered = null;
  let lastHovered = null;
  let skipClick = false;

  function resize() {
    const rect = stage.getBoundingClientRect();
    const next = computeTankSize(rect.width, rect.height);
    const dpr = Math.min(2, win.devicePixelRatio || 1);
    canvas.width = Math.round(next.W * dpr);
    canvas.height = Math.round(next.H * dpr);
    canvas.style.width = `${next.W}px`;
    canvas.style.height = `${next.H}px`;
    const changed = next.W !== size.W || next.H !== size.H;
    size = next;
    if (changed) swimmers.clear();
    sync();
  }

  function sync() {
    syncSwimmers(swimmers, getAquariumSpecimens(getRecord()), { ...size, themeId: getThemeId(), random });
  }

  function step(dt, now) {
    t = now;
    const { W, H } = size;
    const themeId = getThemeId();
    const dark = getTankThemeMeta(themeId).darkMode;
    world.ripples = world.ripples.filter((r) => {
      r.life += dt;
      r.r += 48 * dt;
      return r.life < r.maxLife;
    });
    ambientTimer -= dt;
    if (ambientTimer <= 0) {
      if (world.bubbles.length < MAX_AMBIENT_BUBBLES) {
        const side = random() < 0.5 ? 0.065 : 0.935;
        addBubble(world.bubbles, { x: W * side + (random() * 14 - 7), y: H - 18, r: 1.8 + 1.8 * random(), speed: 22 + 14 * random(), transient: true });
      }
      ambientTimer = 1.15 + 1.4 * random();
    }
    const dpr = canvas.width / W;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.imageSmoothingEnabled = false;
    drawAquariumBackdrop(ctx, { W, H, themeId, t, ripples: world.ripples });
    stepPellets(world.pellets, { dt, t, H });
    for (const p of world.pellets) {
      const x = Math.round(p.x - 3);
      const y = Math.round(p.y - 3);
      ctx.fillStyle = '#3b2a14';
      ctx.fillRect(x, y, 6, 6);
      ctx.fillStyle = '#f3a435';
      ctx.fillRect(x + 1, y + 1, 4, 4);
      ctx.fillStyle = '#ffe59c';
      ctx.fillRect(x + 1, y + 1, 2, 2);
    }
    world.agitation *= Math.max(0, 1 - 6 * dt);
    const S = fishTopLimit(H, themeId);
    const list = [...swimmers.values()].sort((a, b) => a.scale - b.scale);
    hovered = null;
    for (const s of list) {
      stepSwimmer(s, { dt, t, W, H, S, pellets: world.pellets, bubbles: world.bubbles, pointer: world.pointer, agitation: world.agitation, random });
      const e = s.entry;
      drawArtFish(ctx, e.species, { x: s.drawX, y: s.drawY, scale: s.scale, pixelScale: 1.5, facing: s.visualFacing, phase: s.phase,
        isShiny: e.isShiny, isGiant: e.isGiant, darkTank: dark, turnSquash: s.turnBrakeTimer > 0 ? 0.6 : 1 });
      if (Math.hypot(s.drawX - world.pointer.x, s.drawY - world.pointer.y) < 28 * s.scale) hovered = s;
      if (s === lastHovered) {
        ctx.save();
        ctx.setLineDash([4, 4]);
        ctx.lineWidth = 2;
        ctx.strokeStyle = dark ? 'rgba(255, 226, 148, 0.78)' : 'rgba(20, 19, 18, 0.32)';
        ctx.beginPath();
        ctx.ellipse(s.drawX, s.drawY, 32 * s.scale, 20 * s.scale, 0, 0, Math.PI * 2);
        ctx.stroke();
        ctx.restore();
      }
    }
    lastHovered = hovered;
    renderTip(hovered);
    stepBubbles(world.bubbles, { dt, t, W, H, random });
    for (const b of world.bubbles) {
      const w = b.r >= 3 ? 6 : 4;
      const x = Math.round((b.drawX ?? b.x) - w / 2);
      const y = Math.round(b.y - w / 2);
      ctx.strokeStyle = dark ? 'rgba(206, 236, 255, 0.42)' : 'rgba(255, 253, 249, 0.65)';
      ctx.lineWidth = 1;
      ctx.strokeRect(x + 0.5, y + 0.5, w - 1, w - 1);
      ctx.fillStyle = 'rgba(255, 255, 255, 0.9)';
      ctx.fillRect(x + 1, y + 1, 2, 2);
    }
    drawAquariumForeground(ctx, { W, H, themeId, t });
  }

  function renderTip(s) {
    if (!s) {
      tip.hidden = true;
      return;
    }
    const e = s.entry;
    const text = `${e.isShiny ? '✨ 异色 · ' : ''}${e.species.name} · ${formatFishWeight(e.weightKg)} · ${e.sizeTier.label}${e.sizeTier.badge ? ` ${e.sizeTier.badge}` : ''}`;
    if (tip.textContent !== text) tip.textContent = text;
    tip.style.left = `${Math.min(Math.max(s.drawX, 96), size.W - 96)}px`;
    tip.style.top = `${Math.max(42, s.drawY - 18 * s.scale)}px`;
    tip.hidden = false;
  }

  const local = (event) => {
    const rect = canvas.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  };
  const overControls = (event) => Boolean(event.target.closest?.('.tank-controls, .tank-empty, .theme-menu'));

  function feed(x = size.W * (0.28 + 0.44 * random()), y = 26) {
    dropFood(world, Math.min(Math.max(x, 42), size.W - 42), Math.min(Math.max(y, 18), 0.45 * size.H), random, { ...size, themeId: getThemeId() });
    const { on, volume } = sound();
    Sfx.playAquariumFeedPlop(on, volume);
  }

  function onMove(event) {
    if (overControls(event)) {
      world.pointer = { x: -999, y: -999 };
      lastHovered = null;
      return;
    }
    const p = local(event);
    const moved = world.pointer.x < -900 ? 0 : Math.hypot(p.x - world.pointer.x, p.y - world.pointer.y);
    world.agitation = Math.min(900, 0.45 * world.agitation + 20 * moved);
    world.pointer = p;
  }

  function onLeave() {
    world.pointer = { x: -999, y: -999 };
    world.agitation = 0;
    lastHovered = null;
    tip.hidden = true;
  }

  function onClick(event) {
    if (overControls(event)) return;
    if (skipClick) {
      skipClick = false;
      return;
    }
    const p = local(event);
    let hit = null;
    for (const s of swimmers.values()) if (Math.hypot(s.x - p.x, s.y - p.y) < 28 * s.scale) hit = s;
    if (hit) onSpotlight(hit.entry.species.id, hit.entry.isShiny ? 'shiny' : 'plain');
    else feed(p.x, p.y);
  }

  stage.addEventListener('pointermove', onMove);
  stage.addEventListener('pointerleave', onLeave);
  stage.addEventListener('click', onClick);
  return {
    resize, sync, step, feed,
    skipNextClick() { skipClick = true; },
    get size() { return size; },
    get swimmerCount() { return swimmers.size; },
    get world() { return world; },
    isActive,
    dispose() {
      stage.removeEventListener('pointermove', onMove);
      stage.removeEventListener('pointerleave', onLeave);
      stage.removeEventListener('click', onClick);
    },
  };
}

export { createTankView };
