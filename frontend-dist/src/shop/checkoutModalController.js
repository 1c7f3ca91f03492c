// The try-on checkout dialog: what the draft redeems, applies for free or cannot settle, boxes to untick
// items, and the apply through the pet window (or on the page's own copy standalone).
import { buildTryOnCheckoutPlan, applyTryOnBatchTransaction } from '../engine/shopTryOn.js?v=1';
import { PLUSH_HOOD_MATERIALS, hasPlushHoodMaterials, ACTIONS_PER_STAR } from '../engine/shopCatalog.js?v=1';
import { ANIMAL_SERIES } from '../engine/petSkins.js?v=1';

const FAILURE_TOASTS = Object.freeze({
  insufficient_stars: '星星不足，请取消勾选部分饰品后再试',
  limited_expired: '包含已下架的圣诞限定饰品，已中止结算',
  milestone_only: '包含钓鱼图鉴里程碑专属饰品，需先收集对应图鉴自动解锁',
  no_changes: '当前试穿与原搭配一致，无需重复应用',
});

function formatCheckoutStyleMeta(row, { getSlotLabel, resolveColorLabel }) {
  const parts = [getSlotLabel(row.slot)];
  if (row.color && row.color !== 'default') parts.push(`配色 ${resolveColorLabel(row.color)}`);
  if (typeof row.scale === 'number' && Math.abs(row.scale - 1) > 0.005) parts.push(`大小 ${Math.round(row.scale * 100)}%`);
  if (hasPlushHoodMaterials(row.id) && row.material && row.material !== 'classic') {
    const m = PLUSH_HOOD_MATERIALS.find((x) => x.id === row.material);
    if (m) parts.push(`材质 ${m.label}`);
  }
  return parts.join(' · ');
}

function createCheckoutModalController(d) {
  const backdrop = d.checkoutBackdropEl;
  const doc = backdrop ? backdrop.ownerDocument : null;
  let open = false;
  let ticked = new Set();

  const el = (tag, cls, text) => {
    const x = doc.createElement(tag);
    if (cls) x.className = cls;
    if (text !== undefined) x.textContent = text;
    return x;
  };
  const plan = () => buildTryOnCheckoutPlan(d.getShop(), d.getActiveSpecies(), d.getActiveScene(), d.getCurrentTryOnDraft(), { now: d.getShopNowMs() });
  const isOpen = () => open;

  function openCheckoutModal() {
    d.hideToast();
    if (!backdrop) return;
    ticked = new Set(plan().toRedeem.map((r) => r.id));
    open = true;
    backdrop.classList.remove('is-hidden');
    renderCheckoutModal();
  }

  function closeCheckoutModal() {
    open = false;
    if (backdrop) backdrop.classList.add('is-hidden');
  }

  function dot(color) {
    const x = el('span', 'checkout-dot');
    x.style.background = color;
    return x;
  }

  function row({ checkbox = null, color, name, meta, tag, tagCls = '' }) {
    const r = el('label', 'checkout-row');
    if (checkbox) r.append(checkbox);
    if (color && color !== 'default') r.append(dot(color));
    const text = el('span', 'checkout-row-text');
    text.append(el('span', 'checkout-row-name', name), el('span', 'checkout-row-meta', meta));
    r.append(text, el('span', `checkout-row-tag ${tagCls}`.trim(), tag));
    return r;
  }

  const section = (title, rows) => {
    const s = el('div', 'checkout-section');
    s.append(el('div', 'checkout-section-title', title), ...rows);
    return s;
  };

  function renderCheckoutModal() {
    if (!open) return;
    const p = plan();
    const redeemIds = new Set(p.toRedeem.map((r) => r.id));
    for (const id of [...ticked]) if (!redeemIds.has(id)) ticked.delete(id);
    const applying = d.getApplyingTryOnBatch();
    const labels = { getSlotLabel: d.getSlotLabel, resolveColorLabel: d.resolveColorLabel };
    const species = ANIMAL_SERIES.find((s) => s.id === p.species) || ANIMAL_SERIES[0];
    const sceneText = p.scene === 'normal' ? '日常搭配' : `${d.getSceneLabel(p.scene)}搭配`;
    d.checkoutSubEl.textContent = `${species.name} · ${sceneText} · 勾选即扣星解锁并保留试穿调色与大小`;

    const parts = [];
    parts.push(section(`待解锁饰品（${p.toRedeem.length} 件）`, p.toRedeem.map((r) => {
      const box = el('input', 'checkout-check');
      box.type = 'checkbox';
      box.checked = ticked.has(r.id);
      box.disabled = applying;
      box.dataset.redeemId = r.id;
      box.addEventListener('change', () => {
        if (box.checked) ticked.add(r.id);
        else ticked.delete(r.id);
        renderCheckoutModal();
      });
      return row({ checkbox: box, color: r.color, name: r.meta.name, meta: formatCheckoutStyleMeta(r, labels), tag: `✦ ${r.price}`, tagCls: 'is-price' });
    })));
    if (p.hasOwnedChanges) {
      parts.push(section('将同步应用的已拥有搭配', [
        ...p.toEquipOwned.map((r) => {
          const box = el('input', 'checkout-check');
          box.type = 'checkbox';
          box.checked = true;
          box.disabled = true;
          return row({ checkbox: box, color: r.color, name: r.meta.name, meta: formatCheckoutStyleMeta(r, labels), tag: '免费应用', tagCls: 'is-free' });
        }),
        ...p.toUnequipSlots.map((u) => row({ name: u.slot === 'mouse' ? '恢复默认鼠标' : `卸下${d.getSlotLabel(u.slot)}饰品`, meta: d.getSlotLabel(u.slot), tag: '免费', tagCls: 'is-free' })),
      ]));
    }
    if (p.blocked.length > 0) {
      parts.push(section('暂不可结算（受限项不会扣星）', p.blocked.map((b) => row({
        name: (b.meta && b.meta.name) || b.id, meta: d.getSlotLabel(b.slot), tag: b.label, tagCls: 'is-blocked',
      }))));
    }
    d.checkoutBodyEl.replaceChildren(...parts);

    const cost = p.toRedeem.filter((r) => ticked.has(r.id)).reduce((s, r) => s + r.price, 0);
    const rest = p.stars - cost;
    const line = el('div', 'checkout-total-line', `所需 ✦ ${cost} · 余额 ✦ ${p.stars}`);
    const after = rest < 0 ? el('div', 'checkout-total-after is-err', `还差 ✦ ${-rest}（可取消部分勾选）`) : el('div', 'checkout-total-after', `结算后剩余 ✦ ${rest}`);
    d.checkoutTotalsEl.replaceChildren(line, after);

    const btn = d.checkoutConfirmBtn;
    const nothing = ticked.size === 0 && !p.hasOwnedChanges;
    btn.disabled = applying || nothing || rest < 0;
    if (applying) btn.textContent = '正在应用搭配…';
    else if (rest < 0) btn.textContent = `余额不足 · 差 ✦ ${-rest}`;
    else if (ticked.size > 0) btn.textContent = `确认兑换并穿戴 · ✦ ${cost}`;
    else if (p.hasOwnedChanges) btn.textContent = '仅应用已拥有搭配';
    else btn.textContent = '请至少勾选 1 件饰品';
  }

  function handleTryOnApplyResult(result) {
    d.setApplyingTryOnBatch(false);
    const r = result || {};
    if (r.ok) {
      d.getTryOnDraftMap().delete(d.getTryOnKey());
      d.setTryOnMode(false);
      d.setComparingOriginal(false);
      closeCheckoutModal();
      d.renderTryOnToggle();
      const n = Array.isArray(r.redeemedIds) ? r.redeemedIds.length : 0;
      d.showToast(n > 0 ? `已兑换 ${n} 件并应用整套搭配（共 ✦ ${r.totalSpent || 0}）` : '已将试穿搭配应用到桌宠 ✦');
      d.renderAll();
      return;
    }
    d.showToast(FAILURE_TOASTS[r.reason] || '应用试穿搭配失败，请稍后重试');
    d.renderTryOnBar();
    renderCheckoutModal();
  }

  function executeTryOnBatchApply(tickedIds) {
    if (d.getApplyingTryOnBatch()) return;
    const selected = Array.isArray(tickedIds) ? [...tickedIds] : [];
    if (d.shellApi) {
      d.setApplyingTryOnBatch(true);
      d.renderTryOnBar();
      renderCheckoutModal();
      const payload = { species: d.getActiveSpecies(), scene: d.getActiveScene(), draft: d.getCurrentTryOnDraft(), selectedRedeemIds: selected };
      Promise.resolve().then(() => d.emit('shop-apply-tryon', payload)).catch(() => {
        d.setApplyingTryOnBatch(false);
        d.renderTryOnBar();
        renderCheckoutModal();
      });
      return;
    }
    const r = applyTryOnBatchTransaction(d.getShop(), d.getActiveSpecies(), d.getActiveScene(), d.getCurrentTryOnDraft(), {
      selectedRedeemIds: selected, now: d.getShopNowMs(),
    });
    if (r.ok) {
      // The model's own state object, with the page's per-star count beside its keys.
      Object.defineProperty(r.state, 'actionsPerStar', { value: ACTIONS_PER_STAR, configurable: true, writable: true });
      d.getState().shop = r.state;
      d.saveStandaloneShop();
    }
    handleTryOnApplyResult(r);
  }

  if (backdrop) {
    d.checkoutCloseBtn?.addEventListener('click', closeCheckoutModal);
    d.checkoutCancelBtn?.addEventListener('click', closeCheckoutModal);
    backdrop.addEventListener('click', (e) => { if (e.target === backdrop) closeCheckoutModal(); });
    d.checkoutConfirmBtn?.addEventListener('click', () => executeTryOnBatchApply([...ticked]));
  }

  return { isOpen, openCheckoutModal, closeCheckoutModal, renderCheckoutModal, handleTryOnApplyResult, executeTryOnBatchApply };
}

export { createCheckoutModalController, formatCheckoutStyleMeta };
