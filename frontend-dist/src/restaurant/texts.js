// Pure helpers of the restaurant card: top-bar and result texts, popup stacking, and the guide keys.
import { getDishGradeMeta, DISH_GRADE_IDS, getStageById, MAX_RESTAURANT_STAGE, ENDLESS_UNLOCK_STAGE } from '../engine/restaurantCatalog.js?v=1';

const TOAST_MS = Object.freeze({ milestone: 3200, kitchen: 2800, achievement: 2800, standard: 2200, title: 1500, decor: 1600, mute: 1100 });
const GRADE_STRIP = Object.freeze({ perfect: 'S完美', tasty: 'A美味', pass: 'B合格', burnt: 'C暗黑' });

function gradeStrip(counts) {
  const parts = DISH_GRADE_IDS.filter((g) => counts && counts[g] > 0).map((g) => `${GRADE_STRIP[g]}×${counts[g]}`);
  return parts.length ? parts.join(' · ') : '暂无出餐';
}

function stageLabel(session) {
  if (session.practice) return '练手中';
  if (session.endless) return `无尽·W${session.stage.wave}`;
  return `第 ${session.stageId} 关`;
}

function ordersText(session) {
  if (session.practice) return `练手 ${session.ordersServed}份`;
  if (session.endless) return `${session.ordersServed}单`;
  return `${session.ordersServed}/${session.targetOrders}`;
}

function timerText(session) {
  return session.practice ? '' : `${Math.ceil(Math.max(0, session.timeRemainingSec) - 1e-9)}s`;
}

const isTimerUrgent = (session) => !session.practice && session.timeRemainingSec <= 10 && ['ingredients', 'cooking'].includes(session.phase);

function comboChip(combo) {
  if (combo >= 3) return { text: `爆火 x${combo}`, hot: true, shown: true };
  if (combo >= 2) return { text: `x${combo}`, hot: false, shown: true };
  return { text: '', hot: false, shown: false };
}

// Where a new popup goes: up 15 px per younger popup nearby, cycling every three, never above y 116.
function stackPopup(popups, x, y) {
  const near = popups.filter((p) => p.age < 0.45 && Math.abs(p.x - x) <= 76).length;
  return { x, y: Math.max(116, y - 15 * (near % 3)) };
}

function resultView({ kind, session, booking, state }) {
  const strip = gradeStrip(session.gradeCounts);
  const combo = `x${session.maxCombo}`;
  if (kind === 'endless') {
    return {
      badge: '无尽夜市 · 营业结算', clear: true, stars: 0,
      title: booking.isNewRecord ? '新纪录！夜市大丰收' : '今晚顺利打烊！',
      orders: `${session.ordersServed} 单`, midLabel: '历史最佳', midValue: `${state.endlessBestServed} 单`, combo, strip,
      reward: booking.starsAwarded > 0 ? `获得 +${booking.starsAwarded}✦ 商店星星` : null,
      secondary: '回主线', primary: '再开一局',
    };
  }
  const stage = getStageById(session.stageId);
  const badge = `第 ${stage.id} 关 · ${stage.name}`;
  if (kind === 'failed') {
    return {
      badge, clear: false, stars: 0, title: '时间到，差一点点！', orders: `${session.ordersServed}/${session.targetOrders}`,
      midLabel: '失误次数', midValue: `${session.mistakes} 次`, combo, strip, reward: null, secondary: '选关', primary: '再来一次',
    };
  }
  let title = '关卡通过！';
  if (stage.id === MAX_RESTAURANT_STAGE) title = '20 关全通！一代食神加冕';
  else if (stage.id === ENDLESS_UNLOCK_STAGE && booking.unlockedEndlessNow) title = '第 1 章通关！解锁第 2 章与无尽夜市';
  else if (session.starsEarned === 3) title = '完美三星通关！';
  const parts = [
    [booking.baseStarGranted, '过关'], [booking.firstClearBonus, '首通'], [booking.firstThreeStarBonus, '首次三星'], [booking.achievementBonusStars, '成就'],
  ].filter(([n]) => n > 0).map(([n, label]) => `${label} +${n}✦`);
  let primary = '挑战无尽夜市 →';
  if (stage.id === ENDLESS_UNLOCK_STAGE) primary = '第 13 关 · 大师赛 →';
  else if (stage.id < MAX_RESTAURANT_STAGE) primary = `第 ${stage.id + 1} 关 →`;
  return {
    badge, clear: true, stars: session.starsEarned, title, orders: `${session.ordersServed}/${session.targetOrders}`,
    midLabel: '剩余时间', midValue: `${Math.max(0, session.timeRemainingSec).toFixed(1)}s`, combo, strip,
    reward: booking.starsAwarded > 0 ? `本关结算 +${booking.starsAwarded}✦（${parts.join(' · ')}）` : '今日饭馆过关星星已达 60✦ 上限',
    secondary: '重玩本关', primary,
  };
}

function dishPopup(result) {
  const meta = getDishGradeMeta(result.dishGrade);
  if (result.dishGrade === 'burnt') return `${meta.badge} · ${meta.label}`;
  if (result.vipCleared) return `★ VIP双倍 +2s · ${meta.label}`;
  if (result.dishGrade === 'perfect') return `★ ${meta.label}！`;
  return `${meta.badge} · ${meta.label}`;
}

function unlockToast(booking, names) {
  const milestone = booking.newlyUnlockedShopMilestones && booking.newlyUnlockedShopMilestones[0];
  if (milestone) return { text: `解锁 3D 商店大奖「${names.milestone(milestone)}」!`, ms: TOAST_MS.milestone };
  const theme = booking.newlyUnlockedKitchenThemes && booking.newlyUnlockedKitchenThemes[0];
  if (theme) return { text: `解锁新厨房装潢「${names.theme(theme)}」!`, ms: TOAST_MS.kitchen };
  const ach = booking.newlyUnlockedAchievements || [];
  if (ach.length) {
    const first = names.achievement(ach[0]);
    const more = ach.length > 1 ? ` 等${ach.length}项` : '';
    return { text: `成就达成「${first.name}」${more} +${booking.achievementBonusStars || first.stars}✦`, ms: TOAST_MS.achievement };
  }
  return null;
}

function guideKeys(session) {
  return session.availableIngredients.map((s) => s.binding.keyLabel);
}

export { TOAST_MS, gradeStrip, stageLabel, ordersText, timerText, isTimerUrgent, comboChip, stackPopup, resultView, dishPopup, unlockToast, guideKeys };
