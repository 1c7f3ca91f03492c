// Try-on mode and the previews on the desktop pet: the five-slot fitting room's drafts, the try-on switch,
// the equipped bar, the try-on dock with its compare and reset buttons, and the leases of the pet's previews.
import {
  TRYON_SLOTS, toggleTryOnItem, clearTryOnSlot, setTryOnSlotUnequipped, resolveEffectiveTryOnOutfit, buildTryOnCheckoutPlan,
} from '../engine/shopTryOn.js?v=1';
import {
  getEquippedSlotsForScene, unequipAccessorySlotForScene, isSceneOutfitCustomized, normalizeAccessoryScale,
} from '../engine/shopEconomy.js?v=1';
import {
  isAccessoryCompatibleWithSpecies, getAccessoryMetaById, getDefaultMouseForSpecies, hasPlushHoodMaterials, normalizePlushHoodMaterial,
  doesHeadAccessorySuppressBody, getUnifiedShopItemsForSpecies,
} from '../engine/shopCatalog.js?v=1';
import { HEADPHONE_COLORS } from '../engine/petPresets.js?v=1';
import { slotLabel, sceneLabel, scenePrefix, effectiveStyle } from './shelfModel.js?v=1';
import { h } from './shelfView.js?v=1';

const SLOT_CONFIG_KEYS = Object.freeze({ head: 'headAccessory', face: 'faceAccessory', body: 'bodyAccessory', wings: 'wingsAccessory', mouse: 'mouseAccessory' });

function colorLabel(color) {
  if (!color || color === 'default') return '默认原色';
  const c = String(color).toLowerCase();
  const row = HEADPHONE_COLORS.find((p) => p.color.toLowerCase() === c);
  return row ? row.label : c.toUpperCase();
}

function createTryOnController(ctx) {
  const { doc, $ } = ctx;
  const toggleBtn = $('shop-tryon-toggle');
  const countEl = $('shop-tryon-count');
  const bar = $('shop-equipped-bar');
  const dock = $('shop-tryon-bar');
  const body = doc.body;

  // --- Previews ---

  // A preview asked for while the page counts as inactive but is visible makes it active again.
  function previewAllowed() {
    if (!ctx.view.pageActive && doc.visibilityState !== 'hidden') ctx.view.pageActive = true;
    return ctx.view.pageActive;
  }

  function recordLease(species, scene) {
    ctx.view.previewedSpecies = species !== ctx.desktopSpecies() ? species : null;
    ctx.view.previewedScene = scene !== 'normal' ? scene : null;
  }

  function sendAccessoryPreview(id, { color, scale, material } = {}) {
    if (!previewAllowed()) return;
    const species = ctx.view.species;
    if (!id || !isAccessoryCompatibleWithSpecies(id, species)) {
      clearAccessoryPreview();
      return;
    }
    ctx.spotlight.notePreviewSent();
    recordLease(species, ctx.view.scene);
    ctx.emit('shop-preview', {
      species, scene: ctx.view.scene, accessoryId: id, color: color || 'default', scale: normalizeAccessoryScale(scale),
      material: hasPlushHoodMaterials(id) ? normalizePlushHoodMaterial(material) : 'classic',
    });
  }

  function clearAccessoryPreview({ keepSpecies = false, restoreScene = false } = {}) {
    if (keepSpecies) {
      ctx.emit('shop-preview', { accessoryId: null, species: ctx.view.species, keepSpecies: true, scene: ctx.view.scene });
      return;
    }
    ctx.view.previewedSpecies = null;
    ctx.view.previewedScene = null;
    ctx.emit('shop-preview', { accessoryId: null });
    if (restoreScene && ctx.view.scene !== 'normal' && ctx.view.pageActive) ctx.sceneBar.sendScenePreview();
  }

  function outfitSlots(draft) {
    const r = resolveEffectiveTryOnOutfit(ctx.state.shop, ctx.view.species, ctx.view.scene, draft, { now: ctx.now() });
    const slots = {};
    for (const slot of TRYON_SLOTS) {
      const row = r.slots[slot];
      slots[slot] = { id: row.id, color: row.color, scale: row.scale };
      if (slot === 'head') slots.head.material = row.material;
    }
    return slots;
  }

  function sendOutfitPreview({ draft = null, ensureAwake = false, triggerReact = false } = {}) {
    if (!previewAllowed() || ctx.tryOn.comparing) return;
    const species = ctx.view.species;
    recordLease(species, ctx.view.scene);
    ctx.emit('shop-preview-outfit', { species, scene: ctx.view.scene, slots: outfitSlots(draft || ctx.currentDraft()), ensureAwake, triggerReact });
  }

  function clearOutfitPreview({ keepScene = false } = {}) {
    ctx.view.previewedSpecies = null;
    ctx.view.previewedScene = null;
    ctx.emit('shop-preview-outfit', { slots: null });
    if (keepScene && ctx.view.scene !== 'normal' && ctx.view.pageActive) ctx.sceneBar.sendScenePreview();
  }

  // An inactive page hands the pet back: any species or scene lease is ended.
  function clearLeasedPreview() {
    if (ctx.view.previewedSpecies || ctx.view.previewedScene) clearAccessoryPreview();
  }

  function setComparing(on) {
    ctx.tryOn.comparing = !!on;
  }

  // --- Draft operations ---

  function toggleItem(id, { autoEnter = false, style = {} } = {}) {
    ctx.toast.hide();
    if (autoEnter) ctx.tryOn.mode = true;
    const r = toggleTryOnItem(ctx.currentDraft(), ctx.state.shop, ctx.view.species, ctx.view.scene, id, style);
    if (!r.ok) {
      renderAll();
      return r;
    }
    ctx.setDraft(r.draft);
    setComparing(false);
    sendOutfitPreview({ ensureAwake: true, triggerReact: r.action === 'added' });
    if (r.action === 'added' && r.slot === 'body') {
      const eff = resolveEffectiveTryOnOutfit(ctx.state.shop, ctx.view.species, ctx.view.scene, r.draft, { now: ctx.now() });
      if (eff.bodySuppressedByFur) ctx.toast.show('当前试穿了长毛绒头套，身体饰品会暂隐，切换头套材质即可显示');
    }
    if (r.action === 'noop') ctx.toast.show('当前已是默认鼠标');
    ctx.render(false);
    return r;
  }

  function exitTryOn({ keepDraft = false, restoreDesktop = true } = {}) {
    ctx.tryOn.mode = false;
    setComparing(false);
    if (!keepDraft) ctx.setDraft({ slots: {} });
    ctx.checkout.closeCheckoutModal();
    if (restoreDesktop) clearOutfitPreview({ keepScene: true });
    ctx.render(false);
  }

  function resetDraft({ exit = false } = {}) {
    ctx.setDraft({ slots: {} });
    setComparing(false);
    ctx.checkout.closeCheckoutModal();
    if (exit) {
      exitTryOn();
      return;
    }
    if (ctx.tryOn.mode) sendOutfitPreview({ ensureAwake: false, triggerReact: false });
    else clearOutfitPreview({ keepScene: true });
    ctx.render(false);
  }

  // --- Try-on switch ---

  function renderToggle() {
    const on = ctx.tryOn.mode;
    toggleBtn.classList.toggle('active', on);
    toggleBtn.setAttribute('aria-pressed', on ? 'true' : 'false');
    toggleBtn.title = on ? '退出 5 槽位试衣间并还原桌面桌宠' : '开启 5 槽位实时试衣间：点击卡片直接在桌面桌宠身上叠加试穿多件饰品';
    const n = Object.keys(ctx.currentDraft().slots).length;
    countEl.textContent = String(n);
    countEl.classList.toggle('is-hidden', n === 0);
    body.classList.toggle('is-tryon-mode', on);
  }

  toggleBtn.addEventListener('click', () => {
    if (ctx.tryOn.mode) {
      exitTryOn();
      ctx.toast.show('已退出试衣间并还原原搭配');
      return;
    }
    ctx.tryOn.mode = true;
    setComparing(false);
    sendOutfitPreview({ ensureAwake: true, triggerReact: false });
    ctx.render(false);
    ctx.toast.show('已进入试衣间：点卡片叠加试穿');
  });

  // --- Equipped bar ---

  const hasBodyItems = () => getUnifiedShopItemsForSpecies(ctx.view.species, { now: ctx.now(), ownedIds: ctx.state.shop.unlockedIds })
    .some((i) => i.slot === 'body');

  function pill(slot, classes, ...children) {
    return h(doc, 'div', { class: `slot-pill ${classes}`, dataset: { slot } }, h(doc, 'span', { class: 'slot-pill-tag', text: slotLabel(slot) }), ...children);
  }

  function suppressedTag() {
    return h(doc, 'span', { class: 'slot-pill-suppressed', text: '已暂隐', title: '长毛绒头套暂不支持同时显示身体饰品，切换材质或摘下头套后自动恢复' });
  }

  function renderEquippedBar() {
    const species = ctx.view.species;
    const scene = ctx.view.scene;
    const tryOn = ctx.tryOnActive();
    const inherited = !tryOn && scene !== 'normal' && !isSceneOutfitCustomized(ctx.state.shop, species, scene);
    bar.classList.toggle('is-inherited', inherited);
    bar.classList.toggle('is-tryon-mode', tryOn);
    const label = tryOn ? `试衣间 · ${sceneLabel(scene)}` : scene === 'normal' ? '日常搭配' : `${sceneLabel(scene)}搭配`;
    const parts = [h(doc, 'span', { class: 'equipped-bar-label', text: label })];
    if (!tryOn && species === ctx.desktopSpecies() && ctx.state.config.headphoneMode === 'off') {
      const warn = h(doc, 'button', { class: 'slot-pill is-hidden-warn', type: 'button', text: '配饰已隐藏 · 点此显示', title: '当前全局配饰显示已关闭，点击立即恢复在桌宠身上显示' });
      warn.addEventListener('click', () => {
        ctx.state.config.headphoneMode = 'always';
        ctx.emit('apply-config', { headphoneMode: 'always' });
        ctx.toast.show('已恢复显示桌宠配饰');
        ctx.render(true);
      });
      parts.push(warn);
    }
    parts.push(...(tryOn ? tryOnPills() : wornPills()));
    bar.replaceChildren(...parts);
    watchOverflow();
  }

  function nameButton(id, name, title) {
    const btn = h(doc, 'button', { class: 'slot-pill-name', type: 'button', text: name, title });
    btn.addEventListener('click', () => ctx.spotlight.open(id));
    return btn;
  }

  function tryOnPills() {
    const eff = resolveEffectiveTryOnOutfit(ctx.state.shop, ctx.view.species, ctx.view.scene, ctx.currentDraft(), { now: ctx.now() });
    const bodyItems = hasBodyItems();
    return TRYON_SLOTS.map((slot) => {
      const row = eff.slots[slot];
      const hiddenBody = slot === 'body' && eff.bodySuppressedByFur && row.id;
      const draftCls = row.isDraft ? ' is-tryon-draft' : '';
      if (row.id && !row.isUnequipDraft) {
        const name = (row.meta && row.meta.name) || row.id;
        const title = hiddenBody ? `当前试穿了长毛绒头套，身体饰品「${name}」已暂时隐藏（点击可调整配色与大小）` : `点击精调「${name}」的配色、大小或材质`;
        const kids = [nameButton(row.id, name, title)];
        if (row.isDraft && !row.isOwned) {
          const blocked = row.limited && row.availability !== 'active';
          kids.push(h(doc, 'span', { class: `slot-pill-tryon-tag${blocked ? ' is-blocked' : ''}`, text: blocked ? '受限' : `✦ ${row.price}` }));
        }
        if (hiddenBody) kids.push(suppressedTag());
        if (row.isDraft || !row.isDefaultMouse) kids.push(clearButton(slot, row.isDraft));
        return pill(slot, `is-filled${draftCls}`, ...kids);
      }
      const text = row.isUnequipDraft ? '试穿卸下' : slot === 'body' && !bodyItems ? '敬请期待' : '未佩戴';
      const kids = [h(doc, 'span', { class: 'slot-pill-empty', text })];
      if (row.isUnequipDraft) {
        const undo = h(doc, 'button', { class: 'slot-pill-clear', type: 'button', text: '↺', title: `恢复原有${slotLabel(slot)}饰品` });
        undo.addEventListener('click', () => {
          ctx.setDraft(clearTryOnSlot(ctx.currentDraft(), slot));
          sendOutfitPreview();
          ctx.render(false);
        });
        kids.push(undo);
      }
      return pill(slot, `is-empty${draftCls}`, ...kids);
    });
  }

  function clearButton(slot, isDraft) {
    const title = isDraft ? `撤销${slotLabel(slot)}试穿（恢复原搭配）` : slot === 'mouse' ? '试穿恢复默认鼠标' : `试穿卸下${slotLabel(slot)}饰品`;
    const btn = h(doc, 'button', { class: 'slot-pill-clear', type: 'button', text: '×', title });
    btn.addEventListener('click', () => {
      const d = ctx.currentDraft();
      ctx.setDraft(isDraft ? clearTryOnSlot(d, slot) : setTryOnSlotUnequipped(d, ctx.state.shop, ctx.view.species, ctx.view.scene, slot));
      sendOutfitPreview();
      ctx.render(false);
    });
    return btn;
  }

  function wornPills() {
    const species = ctx.view.species;
    const worn = getEquippedSlotsForScene(ctx.state.shop, species, ctx.view.scene);
    const view = ctx.cardView();
    const headMat = worn.head ? effectiveStyle(view, worn.head, 'head').material : 'classic';
    const bodyHidden = !!worn.head && doesHeadAccessorySuppressBody(worn.head, headMat);
    const bodyItems = hasBodyItems();
    return TRYON_SLOTS.map((slot) => {
      const id = worn[slot] || (slot === 'mouse' ? getDefaultMouseForSpecies(species) : null);
      if (!id) return pill(slot, 'is-empty', h(doc, 'span', { class: 'slot-pill-empty', text: slot === 'body' && !bodyItems ? '敬请期待' : '未佩戴' }));
      const meta = getAccessoryMetaById(id, species);
      const name = (meta && meta.name) || id;
      const hidden = slot === 'body' && bodyHidden;
      const kids = [nameButton(id, name, hidden ? `当前穿戴了长毛绒头套，身体饰品「${name}」已暂时隐藏（切换头套材质或摘下后自动恢复）` : `调整「${name}」的配色或大小`)];
      if (hidden) kids.push(suppressedTag());
      if (!(slot === 'mouse' && id === getDefaultMouseForSpecies(species))) {
        const label = slot === 'mouse' ? '恢复默认鼠标' : `卸下${name}`;
        const x = h(doc, 'button', { class: 'slot-pill-clear', type: 'button', text: '×', title: slot === 'mouse' ? '恢复默认鼠标' : `卸下${slotLabel(slot)}饰品`, 'aria-label': label });
        x.addEventListener('click', () => {
          if (ctx.spotlight.selectedItem() === id) ctx.spotlight.clearPreviewSent();
          unequip(slot);
        });
        kids.push(x);
      }
      return pill(slot, 'is-filled', ...kids);
    });
  }

  // The right-end fade while the bar's content runs past its end; measured on the next frame, once, so that
  // renders never wait for a layout.
  let overflowFrame = null;
  function watchOverflow() {
    if (overflowFrame !== null) return;
    overflowFrame = requestAnimationFrame(() => {
      overflowFrame = null;
      const over = bar.scrollWidth - bar.clientWidth > 2 && bar.scrollLeft + bar.clientWidth < bar.scrollWidth - 2;
      bar.classList.toggle('is-overflow-right', over);
    });
  }
  bar.addEventListener('scroll', watchOverflow, { passive: true });
  if (typeof ResizeObserver === 'function') new ResizeObserver(watchOverflow).observe(bar);

  // Takes a slot off in the shown scene, through the pet window (or the page's own copy standalone).
  function unequip(slot) {
    const species = ctx.view.species;
    const scene = ctx.view.scene;
    ctx.spotlight.cancelColorCommit();
    const r = unequipAccessorySlotForScene(ctx.state.shop, species, slot, scene, { now: ctx.now() });
    if (!r.ok) return false;
    ctx.adopt(r.state);
    if (species === ctx.desktopSpecies() && scene === 'normal') ctx.state.config[SLOT_CONFIG_KEYS[slot]] = slot === 'mouse' ? getDefaultMouseForSpecies(species) : null;
    if (ctx.inShell) ctx.emit('shop-unequip', { species, slot, scene });
    else ctx.saveStandaloneShop();
    if (ctx.tryOnActive()) ctx.setDraft(clearTryOnSlot(ctx.currentDraft(), slot));
    const p = scenePrefix(scene);
    ctx.toast.show(slot === 'mouse' ? `已恢复${p}默认鼠标` : `已卸下${p}${slotLabel(slot)}饰品`);
    ctx.render(true);
    return true;
  }

  // --- Try-on dock ---

  function miniButton(text, title, onClick, extra = '') {
    const btn = h(doc, 'button', { class: `tryon-mini-btn${extra}`, type: 'button', text, title });
    btn.addEventListener('click', onClick);
    return btn;
  }

  function renderDock() {
    const active = ctx.tryOnActive();
    dock.classList.toggle('is-hidden', !active);
    if (!active) {
      dock.replaceChildren();
      return;
    }
    const plan = buildTryOnCheckoutPlan(ctx.state.shop, ctx.view.species, ctx.view.scene, ctx.currentDraft(), { now: ctx.now() });
    const summary = [];
    if (plan.draftCount === 0) summary.push('点卡片试穿 · 悬停可精调');
    else {
      summary.push(`已试穿 ${plan.draftCount} 处`);
      if (plan.toRedeem.length > 0) summary.push(`待解锁 ${plan.toRedeem.length} 件 · ✦ ${plan.totalCost}`);
      else if (plan.hasOwnedChanges) summary.push('全部已拥有');
      if (plan.blocked.length > 0) summary.push(`${plan.blocked.length} 件受限`);
    }
    const kids = [h(doc, 'span', { class: 'tryon-bar-summary', text: summary.join(' · ') })];
    if (ctx.state.edgeDocked) {
      kids.push(miniButton('展开贴边桌宠', '桌宠当前贴边隐藏中，点击一键展开以便查看试穿效果', () => {
        ctx.fire('undock_pet');
        ctx.toast.show('已展开桌宠');
      }, ' is-dock-warn'));
    }
    kids.push(miniButton('避让桌宠', '若商店窗口挡住桌宠，点击自动挪到桌宠一侧', async () => {
      if (!ctx.inShell) {
        ctx.toast.show('请在桌面端使用自动避让');
        return;
      }
      const moved = await ctx.invoke('dodge_shop_from_pet').then((v) => v === true, () => false);
      ctx.toast.show(moved ? '已自动错开桌宠位置' : '商店与桌宠已错开，无遮挡');
    }));
    const empty = plan.draftCount === 0;
    const compare = h(doc, 'button', {
      class: `tryon-mini-btn tryon-compare-btn${ctx.tryOn.comparing ? ' is-holding' : ''}`, type: 'button',
      text: ctx.tryOn.comparing ? '松开回试穿' : '按住对比', title: '按住查看桌宠原本的真实搭配，松开切回试穿效果', disabled: empty,
    });
    bindCompare(compare);
    kids.push(compare);
    const reset = miniButton('还原', '清空当前试穿草稿，还原桌宠原搭配', () => {
      resetDraft();
      ctx.toast.show('已还原当前试穿搭配');
    });
    reset.disabled = empty;
    kids.push(reset);
    kids.push(primaryButton(plan));
    dock.replaceChildren(...kids);
  }

  function primaryButton(plan) {
    const btn = h(doc, 'button', { class: 'tryon-primary-btn', type: 'button' });
    if (ctx.tryOn.applying) {
      btn.textContent = '正在应用…';
      btn.disabled = true;
    } else if (plan.draftCount === 0 || !plan.hasChanges) {
      btn.textContent = plan.blocked.length > 0 ? '含受限饰品' : '选择饰品试穿';
      btn.disabled = true;
    } else if (plan.hasRedeemable) {
      btn.classList.add('is-amber');
      btn.textContent = plan.canAfford ? `兑换并穿戴 · ✦ ${plan.totalCost}` : `试穿清单 (${plan.toRedeem.length}) · 差 ✦ ${plan.shortfall}`;
      btn.addEventListener('click', () => ctx.checkout.openCheckoutModal());
    } else {
      btn.textContent = '应用这套搭配';
      btn.addEventListener('click', () => ctx.checkout.executeTryOnBatchApply([]));
    }
    return btn;
  }

  function bindCompare(btn) {
    const end = () => {
      if (!ctx.tryOn.comparing) return;
      setComparing(false);
      btn.classList.remove('is-holding');
      btn.textContent = '按住对比';
      if (ctx.tryOnActive()) sendOutfitPreview();
    };
    btn.addEventListener('pointerdown', (e) => {
      if (btn.disabled) return;
      setComparing(true);
      btn.classList.add('is-holding');
      btn.textContent = '松开回试穿';
      try { btn.setPointerCapture(e.pointerId); } catch { /* a synthetic pointer */ }
      clearOutfitPreview({ keepScene: true });
    });
    btn.addEventListener('pointerup', end);
    btn.addEventListener('pointercancel', end);
    btn.addEventListener('lostpointercapture', end);
  }

  function renderAll() {
    renderToggle();
    renderEquippedBar();
    renderDock();
  }

  return {
    sendAccessoryPreview, clearAccessoryPreview, sendOutfitPreview, clearOutfitPreview, clearLeasedPreview, setComparing,
    toggleItem, exitTryOn, resetDraft, renderToggle, renderEquippedBar, renderDock, renderAll, unequip,
    slotLabel, sceneLabel, colorLabel, SLOT_CONFIG_KEYS,
  };
}

export { createTryOnController, colorLabel, SLOT_CONFIG_KEYS };
