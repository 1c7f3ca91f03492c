// Draws the rhythm stage: a 225 × 155 pixel scene scaled to the 450 × 310 card, with the backdrop,
// spotlights, four lanes, notes, receptors, the dancer, and the score, combo and judgement texts.
import { RHYTHM_LANES, getStageThemeById, isValidStageThemeId } from './rhythmCatalog.js?v=1';
import { drawAnimalDancer, preloadDancerSprite } from './rhythmDancerSprites.js?v=1';
import { isArrowKeybindLayout } from './rhythmKeys.js?v=1';

const BASE_RHYTHM_W = 450;
const BASE_RHYTHM_H = 310;
const SCENE_W = 225;
const SCENE_H = 155;
const LANE_X = 129;
const LANE_W = 22;
const LANE_TOP = 22;
const JUDGE_Y = 127;
const HIT_BOTTOM = 149;
const TRAVEL_MS = 1320;
const SPARKLES = 44;
const CONFETTI = 34;
const ARROW_GLYPHS = ['←', '↓', '↑', '→'];

const stageImages = new Map();
const sparkles = Array.from({ length: SPARKLES }, () => ({ life: 0 }));
const confetti = Array.from({ length: CONFETTI }, () => ({ life: 0 }));

// The lane under a point of the 450 × 310 card, or -1.
function getLaneFromCardPoint(x, y) {
  const sx = x / 2;
  const sy = y / 2;
  if (!(sx >= LANE_X && sx < LANE_X + 4 * LANE_W && sy >= LANE_TOP && sy <= HIT_BOTTOM)) return -1;
  return Math.floor((sx - LANE_X) / LANE_W);
}

function resolveEffectiveNoteStyle(style, keybinds) {
  if (style === 'bars' || style === 'arrows') return style;
  return isArrowKeybindLayout(keybinds) ? 'arrows' : 'bars';
}

function preloadRhythmStageAssets(stageId, dancerProfile) {
  if (dancerProfile) preloadDancerSprite(dancerProfile);
  if (!isValidStageThemeId(stageId) || stageId === 'vinyl_club' || stageImages.has(stageId) || typeof Image === 'undefined') return;
  const img = new Image();
  const entry = { img, ready: false };
  img.onload = () => { entry.ready = true; };
  img.src = `./src/assets/rhythm/stage_${stageId}.png?v=1`;
  stageImages.set(stageId, entry);
}

function spawnHitSparkles(lane, grade, fever = false, combo = 0) {
  const n = grade === 'perfect' && (fever || combo >= 20) ? 8 : grade === 'perfect' ? 6 : 3;
  let placed = 0;
  for (const p of sparkles) {
    if (placed >= n) break;
    if (p.life > 0) continue;
    const a = (placed / n) * Math.PI * 2;
    Object.assign(p, { x: LANE_X + lane * LANE_W + LANE_W / 2, y: JUDGE_Y, vx: Math.cos(a) * 40, vy: Math.sin(a) * 40 - 20, life: 0.42,
      color: grade === 'perfect' ? '#ffd54a' : RHYTHM_LANES[lane].glow });
    placed += 1;
  }
}

function spawnStageConfettiBurst(count = 20, height = 40) {
  const n = Math.min(CONFETTI, Math.max(1, Math.floor(count)));
  let placed = 0;
  for (const p of confetti) {
    if (placed >= n) break;
    if (p.life > 0) continue;
    Object.assign(p, { x: 20 + ((placed * 37) % 185), y: height * 0.2, vx: ((placed % 5) - 2) * 12, vy: -30 - (placed % 7) * 6, life: 1.6,
      color: RHYTHM_LANES[placed % 4].color });
    placed += 1;
  }
}

function stepParticles(dt) {
  for (const p of [...sparkles, ...confetti]) {
    if (p.life <= 0) continue;
    p.life -= dt;
    p.vy += 60 * dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
  }
}

function drawBackdrop(g, stageId, beatPhase, fever, combo, time) {
  const entry = stageImages.get(stageId);
  if (entry && entry.ready) g.drawImage(entry.img, 0, 0, SCENE_W, SCENE_H);
  else {
    const grad = g.createLinearGradient(0, 0, 0, SCENE_H);
    grad.addColorStop(0, '#2a1a20');
    grad.addColorStop(0.7, '#4a2a22');
    grad.addColorStop(1, '#1a1014');
    g.fillStyle = grad;
    g.fillRect(0, 0, SCENE_W, SCENE_H);
    g.fillStyle = '#2a1610';
    g.fillRect(0, 124, SCENE_W, 31);
    for (let i = 0; i < 5; i += 1) {
      g.fillStyle = i % 2 ? '#d9822b' : '#f5a623';
      g.beginPath();
      g.arc(24 + i * 20, 24, 8, 0, Math.PI * 2);
      g.fill();
      g.fillStyle = '#1a1014';
      g.beginPath();
      g.arc(24 + i * 20, 24, 2, 0, Math.PI * 2);
      g.fill();
    }
  }
  const swing = Math.sin((beatPhase + time * 0.1) * Math.PI * 2) * 18;
  const cone = (x, color) => {
    g.fillStyle = color;
    g.beginPath();
    g.moveTo(x, 0);
    g.lineTo(x - 24 + swing, 130);
    g.lineTo(x + 24 + swing, 130);
    g.closePath();
    g.fill();
  };
  cone(60, 'rgba(255, 240, 190, 0.10)');
  if (fever || combo >= 15) cone(110, 'rgba(190, 120, 255, 0.12)');
  if (fever) {
    g.fillStyle = '#fff7d6';
    for (let i = 0; i < 12; i += 1) if (Math.floor(time * 6 + i) % 3 === 0) g.fillRect((i * 53) % SCENE_W, (i * 29) % 60, 1, 1);
  }
}

function drawLanes(g, run, opts) {
  const { noteStyle, speedMult, time } = opts;
  g.fillStyle = 'rgba(10, 8, 16, 0.62)';
  g.fillRect(LANE_X, LANE_TOP, 4 * LANE_W, HIT_BOTTOM - LANE_TOP);
  const travel = TRAVEL_MS / (run.difficultyMeta.scrollSpeed * Math.min(2, Math.max(0.6, speedMult || 1)));
  const t = run.songTimeMs;
  const beat = run.chart.beatMs;
  g.fillStyle = 'rgba(255, 255, 255, 0.08)';
  for (let k = Math.ceil((t - 1800) / beat); ; k += 1) {
    const bt = 1800 + k * beat;
    const y = JUDGE_Y - ((bt - t) / travel) * (JUDGE_Y - LANE_TOP);
    if (y < LANE_TOP) break;
    if (y <= JUDGE_Y) g.fillRect(LANE_X, Math.round(y), 4 * LANE_W, 1);
  }
  for (let lane = 0; lane < 4; lane += 1) {
    const x = LANE_X + lane * LANE_W;
    const meta = RHYTHM_LANES[lane];
    if (run.laneFlashMs[lane] > 0) {
      g.fillStyle = `rgba(255, 255, 255, ${(run.laneFlashMs[lane] / 180) * 0.18})`;
      g.fillRect(x, LANE_TOP, LANE_W, JUDGE_Y - LANE_TOP);
    }
    g.fillStyle = 'rgba(255, 255, 255, 0.1)';
    g.fillRect(x, LANE_TOP, 1, HIT_BOTTOM - LANE_TOP);
    g.fillStyle = run.laneDown[lane] ? meta.glow : meta.dark;
    g.fillRect(x + 2, JUDGE_Y - 2, LANE_W - 4, 5);
    if (run.laneHitGlowMs[lane] > 0) {
      g.fillStyle = run.laneHitGrade[lane] === 'miss' ? 'rgba(255, 107, 107, 0.5)' : `rgba(255, 240, 160, ${(run.laneHitGlowMs[lane] / 240) * 0.6})`;
      g.fillRect(x + 1, JUDGE_Y - 6, LANE_W - 2, 12);
    }
  }
  for (const n of run.notes) {
    if (n.state === 'hit' || n.state === 'missed') continue;
    if (n.timeMs - t > travel) break;
    const meta = RHYTHM_LANES[n.lane];
    const x = LANE_X + n.lane * LANE_W;
    const yOf = (ms) => JUDGE_Y - ((ms - t) / travel) * (JUDGE_Y - LANE_TOP);
    const head = Math.min(JUDGE_Y, yOf(n.timeMs));
    if (n.kind === 'hold') {
      const tail = Math.max(LANE_TOP, yOf(n.endTimeMs));
      g.fillStyle = n.state === 'holding' ? meta.glow : meta.dark;
      g.fillRect(x + 7, tail, LANE_W - 14, Math.max(0, head - tail));
    }
    if (head < LANE_TOP - 4) continue;
    g.fillStyle = meta.color;
    if (noteStyle === 'arrows') {
      g.font = 'bold 12px sans-serif';
      g.textAlign = 'center';
      g.fillText(ARROW_GLYPHS[n.lane], x + LANE_W / 2, head + 4);
    } else {
      g.fillRect(x + 2, Math.round(head) - 2, LANE_W - 4, 4);
      g.fillStyle = '#ffffff';
      g.fillRect(x + 3, Math.round(head) - 2, LANE_W - 6, 1);
    }
  }
  void time;
}

function drawParticles(g) {
  for (const p of [...sparkles, ...confetti]) {
    if (p.life <= 0) continue;
    g.fillStyle = p.color;
    g.fillRect(Math.round(p.x), Math.round(p.y), 2, 2);
  }
}

function drawTexts(ctx, run, { titleLabel, countdown, prompt }) {
  ctx.textAlign = 'left';
  ctx.textBaseline = 'top';
  ctx.fillStyle = '#fff7d6';
  ctx.font = 'bold 14px sans-serif';
  ctx.fillText(String(run.score), 14, 44);
  ctx.font = '11px sans-serif';
  ctx.fillText(`${run.accuracy.toFixed(1)}%`, 14, 62);
  if (run.combo >= 2) {
    ctx.font = 'bold 18px sans-serif';
    ctx.fillStyle = run.feverActive ? '#ffd54a' : '#ffffff';
    ctx.textAlign = 'center';
    ctx.fillText(String(run.combo), 346, 100);
    ctx.font = '10px sans-serif';
    ctx.fillText(run.feverActive ? '★ FEVER ×1.5 ★' : run.combo >= 50 ? '✦ ON FIRE ✦' : 'COMBO', 346, 122);
  }
  const j = run.lastJudgment;
  if (j) {
    ctx.textAlign = 'center';
    ctx.font = 'bold 14px sans-serif';
    const colors = { perfect: '#ffd54a', great: '#58e3b3', good: '#6cb8ff', miss: '#ff6b6b' };
    ctx.fillStyle = colors[j.grade] || '#fff';
    ctx.fillText(j.grade.toUpperCase(), 346, 200);
    if ((j.grade === 'great' || j.grade === 'good') && Math.abs(j.deltaMs) > 22) {
      ctx.font = '10px sans-serif';
      ctx.fillText(j.deltaMs < 0 ? 'FAST' : 'SLOW', 346, 218);
    }
  }
  if (titleLabel) {
    ctx.textAlign = 'left';
    ctx.font = '10px sans-serif';
    ctx.fillStyle = '#ffd54a';
    ctx.fillText(`✦ ${titleLabel}`, 14, 280);
  }
  if (prompt || countdown) {
    ctx.textAlign = 'center';
    ctx.fillStyle = 'rgba(10, 8, 16, 0.7)';
    ctx.fillRect(80, 140, 290, 34);
    ctx.fillStyle = '#fff7d6';
    ctx.font = '12px sans-serif';
    ctx.fillText(countdown ? `准备归位 · 即将继续 ${countdown}` : prompt, 225, 151);
  }
}

// One frame onto the card's canvas (drawn in 450 × 310 units).
function renderRhythmFrame(ctx, opts) {
  const { run, stageId, dancer, keybinds, noteStyle = 'auto', speedMult = 1, countdown = 0, titleLabel = '', time = 0, dt = 0, beatPhase = 0,
    scene } = opts;
  stepParticles(dt / 1000);
  const g = scene.getContext('2d');
  g.imageSmoothingEnabled = false;
  const phase = run ? run.beatPhase : beatPhase;
  drawBackdrop(g, getStageThemeById(stageId).id, phase, Boolean(run && run.feverActive), run ? run.combo : 0, time);
  if (run) drawLanes(g, run, { noteStyle: resolveEffectiveNoteStyle(noteStyle, keybinds), speedMult, time });
  drawAnimalDancer(g, dancer, run ? run.dancerPose : 'idle', {
    x: 44, y: 78, beatPhase: phase, beatIndex: run ? run.beatIndex : 0, fever: Boolean(run && run.feverActive), time,
  });
  drawParticles(g);
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(scene, 0, 0, BASE_RHYTHM_W, BASE_RHYTHM_H);
  if (!run) return;
  let prompt = null;
  if (run.phase === 'ready') prompt = '点击舞台或按空格起舞';
  else if (run.phase === 'paused' && !countdown) prompt = '已暂停 · 按空格或点击继续';
  drawTexts(ctx, run, { titleLabel, countdown, prompt });
}

export {
  BASE_RHYTHM_W, BASE_RHYTHM_H, SCENE_W, SCENE_H, LANE_X, LANE_W, LANE_TOP, JUDGE_Y, TRAVEL_MS, getLaneFromCardPoint,
  resolveEffectiveNoteStyle, preloadRhythmStageAssets, spawnHitSparkles, spawnStageConfettiBurst, renderRhythmFrame,
};
