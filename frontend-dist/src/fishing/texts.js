// The fishing page's texts and small rules that need no DOM: hints, badges, star lines, toasts, gauge
// labels, the pointer pull and the bobber's place on the card.
import { GOLDEN_CAST_MIN, GOLDEN_CAST_MAX, DAILY_FISHING_STAR_CAP, MAX_AQUARIUM_CAPACITY } from '../engine/fishingCatalog.js?v=1';

const CARD_W = 450;
const CARD_H = 310;
const TIME_LABELS = Object.freeze({ day: '白天', sunset: '黄昏', night: '夜晚' });
const QUICK_TAP_MS = 180;
const TEXTS = Object.freeze({
  quickTap: '提早收竿了，按住重新抛竿',
  firstHint: '按住水面或空格蓄力抛竿',
  idleWaiting: '佛系挂机垂钓中…',
  snapped: '鱼线绷断了，再试一竿～',
  missed: '鱼儿悄悄溜走了…',
  idleOn: '已开启挂机（关闭本窗仍会在后台自动钓，不产 ✦）',
  idleOff: '已切回手动模式（拉竿可赚 ✦ 星星）',
  unequipped: '已卸下鱼饵',
});

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// The player's pull while reeling: keys first, else the pointer's offset from the card's centre.
function resolvePlayerPull({ left = false, right = false, pointerX = CARD_W * 0.62 } = {}) {
  if (left !== right) return right ? 1 : -1;
  return clamp((pointerX - CARD_W / 2) / (0.34 * CARD_W), -1, 1);
}

function bobberCardPosition(power) {
  const raw = Number(power);
  const p = Number.isFinite(raw) && raw > 0 ? clamp(raw, 0.08, 1) : 0.45;
  return { x: ((122 + 46 * p) * CARD_W) / 180, y: ((92 - 22 * p) * CARD_H) / 124 };
}

const BITE_HINTS = {
  shinyGiant: ['✨👑 异色巨无霸咬钩！快拉竿！', '✨👑 异色巨无霸咬钩！快拉竿！'],
  shiny: ['✨ 异色闪光咬钩！快点水面或按空格！', '✨ 异色闪光咬钩！快点水面或按空格！'],
  giant: ['👑 巨无霸咬钩啦！快点水面或按空格！', '👑 巨无霸咬钩！点一下手动拉竿拿 ✦'],
  other: ['咬钩啦！快点水面或按空格！', '有鱼咬钩！点一下手动拉竿拿 ✦'],
};

// The hint pill: { text, alert } or null when hidden.
function resolveHintPill({ session, message = null, interacted = false, popoverOpen = false }) {
  if (popoverOpen) return null;
  if (message) return { text: message, alert: false };
  const phase = session?.phase;
  if (phase === 'biting') {
    const f = session.activeFish ?? {};
    const kind = f.isShiny && f.isGiant ? 'shinyGiant' : f.isShiny ? 'shiny' : f.isGiant ? 'giant' : 'other';
    return { text: BITE_HINTS[kind][session.idleMode ? 1 : 0], alert: true };
  }
  if (phase === 'idle' && !interacted && !session.idleMode) return { text: TEXTS.firstHint, alert: false };
  if (session?.idleMode && phase === 'waiting' && session.phaseElapsed < 1.8) return { text: TEXTS.idleWaiting, alert: false };
  return null;
}

function chargeLabel(power) {
  if (power >= GOLDEN_CAST_MIN && power <= GOLDEN_CAST_MAX) return { text: '✦ 黄金深水甜区', golden: true };
  if (power >= 0.72) return { text: '深水区', golden: false };
  if (power >= 0.35) return { text: '中水区', golden: false };
  return { text: '浅水区', golden: false };
}

function reelMessage(reel) {
  if (reel.inDangerZone) return '鱼线紧绷 · 往回拉！';
  if (reel.telegraphTimer > 0) return '鱼儿准备掉头…';
  if (reel.catchProgress > 0.72) return '快拉上来啦！';
  if (reel.inSafeZone) return '稳住金色甜区';
  return '轻移鼠标 / A·D 拉回中间';
}

// Badges of a catch result, in order; place is "modal" or "ribbon".
function catchBadges(result, place) {
  const out = [];
  if (result.isShiny) out.push(place === 'modal' && result.isNewShiny ? '✨ 新异色' : '✨ 异色');
  if (result.isGiant) out.push('👑 巨无霸');
  if (result.isNewSpecies) out.push('新图鉴');
  else if (result.isNewWeightRecord) {
    if (place === 'ribbon') out.push('新纪录');
    else if (!result.isShiny) out.push('破纪录');
  }
  if (place === 'ribbon' && result.mode === 'idle') out.push('挂机');
  if (result.pityTriggered) out.push('保底触发');
  if (result.addedToBasket) out.push(result.giantBonusAdded ? '+1 入篓·巨物' : '+1 入篓');
  return out;
}

function modalStarText(result) {
  if (result.totalStarsEarned > 0) return `✦ +${result.totalStarsEarned}`;
  if (result.dailyCapReached) return `今日已满 ${DAILY_FISHING_STAR_CAP}✦`;
  return result.tankFull ? '已收录图鉴' : '已收录入缸';
}

function ribbonStatusText(result) {
  return `${result.tankFull ? '已收录图鉴' : '已收录入缸'}${result.idleBasketCapReached ? ' · 挂机入篓已满' : ''}`;
}

const tankFullNote = () => `水族馆已满 ${MAX_AQUARIUM_CAPACITY}/${MAX_AQUARIUM_CAPACITY}，可去展缸管理替换展示`;

function modalGlints(result) {
  const rarity = result.species?.rarity;
  const n = result.isShiny || rarity === 'legendary' ? 4 : result.isGiant || rarity === 'epic' ? 3 : rarity === 'rare' ? 2 : 0;
  const glyph = result.isShiny || rarity === 'legendary' ? '✦' : '✧';
  const colors = ['#d864c4', '#e09a1e', '#4ec5e8'];
  return Array.from({ length: n }, (_, i) => ({ glyph, color: result.isShiny ? colors[i % 3] : null }));
}

function modalPixelScale(shapeType, isGiant) {
  let k = 2.85;
  if (shapeType === 'oarfish' || shapeType === 'whaleshark') k = 2.48;
  else if (shapeType === 'jelly' || shapeType === 'sunfish') k = 2.42;
  else if (['koi', 'betta', 'moyuking'].includes(shapeType)) k = 2.68;
  return isGiant ? 0.9 * k : k;
}

// The toast for new unlocks: up to two parts joined with " ｜ ".
function formatUnlockToast(achievements = [], milestones = []) {
  const parts = [];
  const m = milestones[milestones.length - 1];
  if (m) parts.push(`🌊 收集达 ${m.count}/100 · 解锁「${m.name}」`);
  if (achievements.length === 1) {
    const a = achievements[0];
    parts.push(`🏆 解锁成就「${a.name}」 +${a.stars}✦${a.title ? ` · 称号「${a.title.label ?? a.title}」` : ''}`);
  } else if (achievements.length > 1) {
    parts.push(`🏆 连续解锁 ${achievements.length} 项成就 +${achievements.reduce((s, a) => s + (Number(a.stars) || 0), 0)}✦`);
  }
  return parts.slice(0, 2).join(' ｜ ');
}

// A rate as a percentage with at most one decimal.
function formatCompactPercent(rate) {
  const v = Math.round(clamp(Number(rate) || 0, 0, 1) * 1000) / 10;
  return `${Number.isInteger(v) ? v : v.toFixed(1)}%`;
}

function timeButtonTitle(mode, label) {
  return mode === 'auto' ? `时光：跟随时间自动（当前：${label}）` : `时光：手动锁定「${label}」`;
}

function timeChangeToast(mode, label) {
  return mode === 'auto' ? `时光：跟随时间自动（当前：${label}）` : `时光已切换：${label}`;
}

const baitUsedUpText = (bait) => `「${bait.name}」已用完，可前往渔获工坊补给`;

export {
  CARD_W, CARD_H, TIME_LABELS, QUICK_TAP_MS, TEXTS, resolvePlayerPull, bobberCardPosition, resolveHintPill, chargeLabel, reelMessage,
  catchBadges, modalStarText, ribbonStatusText, tankFullNote, modalGlints, modalPixelScale, formatUnlockToast, formatCompactPercent,
  timeButtonTitle, timeChangeToast, baitUsedUpText,
};
