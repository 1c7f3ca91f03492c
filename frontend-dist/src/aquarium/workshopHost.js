// The aquarium's handlers for the workshop screen: apply an operation, announce it to the pet window and
// time the forge reveal.
import { exchangeFishBasket, upgradeRodWorkshop, buyFishingBait, setEquippedBait, setEquippedRodPreference } from '../engine/fishingStore.js?v=1';
import { getRodUpgradeById, getFishingBaitById } from '../engine/fishingWorkshop.js?v=1';
import { getFishingRodById } from '../engine/fishingCatalog.js?v=1';
import { reasonText, exchangeSoundLevel, forgeFailToast } from '../ui/fishingWorkshop/viewModel.js?v=1';
import * as Sfx from '../engine/sound/minigameAndRecycleSfx.js?v=1';

const FORGE_REVEAL_MS = 650;

// Whether a record from the pet window already shows a pending forge's result.
function pendingForgeSurvives(pending, record) {
  const w = record?.workshop;
  if (!pending || !w) return false;
  const { upgradeId, succeeded, nextLevel, nextFails, prevLevel } = pending.result;
  const level = Number(w.upgrades?.[upgradeId]) || 0;
  if (succeeded) return level >= nextLevel;
  return (Number(w.upgradeFails?.[upgradeId]) || 0) >= nextFails || level > prevLevel;
}

// The record the panel shows during a forge: the old levels with the new scales balance.
function forgePreviewRecord(before, after) {
  return { ...before, workshop: { ...before.workshop, scales: after.workshop.scales } };
}

function createWorkshopHost({
  getRecord, setRecord, getShopOwnedRodIds, persist, refresh, toast, getPanel, isShowing, reduceMotion = () => false, sound = () => ({ on: true, volume: 0.65 }),
  openRodShop = () => {}, win = window, now = () => Date.now(), random = Math.random,
}) {
  let pending = null;

  const play = (fn, ...args) => {
    const { on, volume } = sound();
    fn(on, ...args, volume);
  };

  function reveal({ effect = true, announce = true } = {}) {
    if (!pending) return;
    const { result, timer } = pending;
    win.clearTimeout(timer);
    pending = null;
    refresh();
    if (effect && isShowing()) getPanel()?.triggerForgeResultFx({ upgradeId: result.upgradeId, succeeded: result.succeeded, newLevel: result.nextLevel,
      blessingBonus: result.blessingBonus, nextFails: result.nextFails });
    else getPanel()?.cancelForgeCharge();
    if (!announce) return;
    const name = getRodUpgradeById(result.upgradeId)?.name ?? '';
    if (result.succeeded) {
      play(Sfx.playWorkshopForgeChimeSfx, result.nextLevel);
      toast(`锻造成功！「${name}」升至 Lv.${result.nextLevel}`);
    } else {
      play(Sfx.playWorkshopForgeFailSfx);
      toast(forgeFailToast(result.baseRate, result.nextFails));
    }
  }

  const finishPending = (opts) => reveal({ effect: false, ...opts });

  function apply(answer, payload, { before, after, message }) {
    finishPending();
    if (!answer.ok) {
      toast(reasonText(answer.reason));
      return null;
    }
    before?.(answer);
    setRecord(answer.state);
    persist(payload);
    refresh();
    after?.(answer);
    if (message) toast(message(answer));
    return answer;
  }

  return {
    get pending() { return pending; },
    panelRecord: () => (pending ? pending.preview : getRecord()),
    finishPending,
    // A record arrived from the pet window: keep the reveal only when it already shows the result.
    onIncomingRecord(record) {
      if (pending && !pendingForgeSurvives(pending, record)) {
        win.clearTimeout(pending.timer);
        pending = null;
        getPanel()?.cancelForgeCharge();
      }
    },
    exchange(bucket) {
      const all = bucket === 'all';
      return apply(exchangeFishBasket(getRecord(), { bucket, now: now() }), all ? { action: 'exchange_all' } : { action: 'exchange_bucket', bucket }, {
        before: (a) => {
          getPanel()?.triggerExchangeFx({ bucket, scalesEarned: a.scalesEarned });
          play(Sfx.playWorkshopScaleCollectSfx, exchangeSoundLevel(a.scalesEarned, all));
        },
        message: (a) => `兑换成功！获得 ${a.scalesEarned} 潮汐鳞片`,
      });
    },
    buyBait(baitId, count) {
      const n = Math.max(1, Math.floor(Number(count)) || 1);
      return apply(buyFishingBait(getRecord(), baitId, n, now()), { action: 'buy_bait', baitId, count: n }, {
        after: () => {
          getPanel()?.triggerBaitFx({ baitId, action: 'buy' });
          play(Sfx.playWorkshopBaitEquipSfx, 'buy');
        },
        message: (a) => `已购入 ${n} 份「${getFishingBaitById(baitId)?.name ?? ''}」${a.autoEquipped ? '并自动装配' : ''}`,
      });
    },
    equipBait(baitId) {
      return apply(setEquippedBait(getRecord(), baitId, now()), { action: 'equip_bait', baitId: baitId ?? null }, {
        after: () => {
          getPanel()?.triggerBaitFx({ baitId, action: baitId ? 'equip' : 'unequip' });
          play(Sfx.playWorkshopBaitEquipSfx, baitId ? 'equip' : 'unequip');
        },
        message: () => (baitId ? `已装备「${getFishingBaitById(baitId)?.name ?? ''}」` : '已卸下鱼饵'),
      });
    },
    selectRod(rodId) {
      finishPending();
      const owned = getShopOwnedRodIds();
      if (!owned.includes(rodId)) {
        openRodShop();
        return false;
      }
      const before = getRecord();
      const next = setEquippedRodPreference(before, rodId, owned, now());
      if (next.equippedRodId === before.equippedRodId) return false;
      setRecord(next);
      persist(null, { equippedRodId: rodId });
      refresh();
      toast(`已切换鱼竿：${getFishingRodById(rodId).name}`);
      return true;
    },
    upgrade(upgradeId) {
      if (pending) return null;
      const t = now();
      const roll = random();
      const before = getRecord();
      const answer = upgradeRodWorkshop(before, upgradeId, { now: t, roll });
      if (!answer.ok) {
        toast(reasonText(answer.reason));
        return answer;
      }
      setRecord(answer.state);
      persist({ action: 'upgrade_rod', upgradeId, now: t, roll });
      if (reduceMotion()) {
        pending = { result: answer, preview: answer.state, timer: 0 };
        reveal({ effect: true });
        return answer;
      }
      pending = { result: answer, preview: forgePreviewRecord(before, answer.state), timer: 0 };
      refresh();
      getPanel()?.triggerForgeChargeFx({ upgradeId });
      play(Sfx.playWorkshopForgeChargeSfx);
      pending.timer = win.setTimeout(() => reveal({ effect: true }), FORGE_REVEAL_MS);
      return answer;
    },
  };
}

export { FORGE_REVEAL_MS, pendingForgeSurvives, forgePreviewRecord, createWorkshopHost };
