// The accessory spotlight: one item on a turntable with its colour, size, material and display editors, its
// collection picker and its call to action (redeem, equip, unequip, or the game that unlocks it).
import {
  getAccessoryMetaById, isAccessoryCompatibleWithSpecies, isFreeAccessory, isMilestoneAccessory, isAccessoryLimited,
  getAccessoryAvailability, getSeasonalEventMeta, formatAccessoryRemainingTime, getCollectionGroupMembers, getCollectionGroupMeta,
  hasPlushHoodMaterials, normalizePlushHoodMaterial, PLUSH_HOOD_MATERIALS, getDefaultMouseForSpecies, DEFAULT_PLUSH_HOOD_MATERIAL,
} from '../engine/shopCatalog.js?v=1';
import {
  isAccessoryOwned, getEquippedSlotsForScene, equipAccessoryForScene, redeemAccessory, setAccessoryColor, setAccessoryScale,
  setAccessoryMaterial, normalizeAccessoryScale, isSceneOutfitCustomized, DEFAULT_ACCESSORY_SCALE,
} from '../engine/shopEconomy.js?v=1';
import { updateTryOnSlotStyle, clearTryOnSlot, getTryOnDraftSlot } from '../engine/shopTryOn.js?v=1';
import { HEADPHONE_COLORS } from '../engine/petPresets.js?v=1';
import { normalizeHexColor, hexToRgb, rgbToHex, isLightColor } from '../engine/colorUtils.js?v=5';
import {
  openColorPicker, closeColorPicker, isColorPickerOpen, wasColorPickerClosedRecently, syncColorPickerExternalValue,
  syncColorPickerRecentColors, isScreenColorPickerSupported, pickScreenColor,
} from '../ui/colorPickerPopover.js?v=15';
import { createRecentColorStore, RECENT_SHOP_COLORS_KEY } from '../ui/recentCustomColors.js?v=6';
import { SpotlightTurntable } from './spotlightTurntable.js?v=1';
import { threeOrNull } from './threeLoader.js?v=1';
import { slotLabel, sceneLabel, scenePrefix, itemSlot, milestoneLabels, effectiveStyle, isWornIn } from './shelfModel.js?v=1';
import { SLOT_CONFIG_KEYS } from './tryOnController.js?v=1';
import { h } from './shelfView.js?v=1';

const COMMIT_QUIET_MS = 120;
const FALLBACK_COLOR = '#f39c2b';
const PALETTE = new Set(HEADPHONE_COLORS.map((c) => c.color.toLowerCase()));
const MILESTONE_TARGETS = Object.freeze({
  restaurant: ['open_restaurant_overlay', './restaurant.html?preview=1&tab=achievements'],
  rhythm: ['open_rhythm_overlay', './rhythm.html?preview=1'],
  aquarium: ['open_aquarium_window', './aquarium.html?tab=ach'],
});
const WHEN = Object.freeze({ focus: '开启番茄专注', music: '播放音乐', normal: '退出当前场景' });

function createAccessorySpotlight(ctx) {
  const { doc, $ } = ctx;
  const backdrop = $('shop-spotlight');
  const stageEl = $('spotlight-stage');
  const msgEl = $('spot-msg');
  const hexInput = $('spot-hex-input');
  const rgbRow = $('spot-rgb-row');
  const rgb = ['r', 'g', 'b'].map((c) => $(`spot-rgb-${c}`));
  const scaleRange = $('spot-scale-range');
  const customBtn = h(doc, 'button', { class: 'swatch-custom-wrap', id: 'spot-custom-color', type: 'button', title: '自定义任意颜色', text: '+' });
  // Made once three.js is in (it loads after the first frame); null where it cannot be made.
  let turntable;
  const table = () => {
    if (turntable !== undefined) return turntable;
    if (!globalThis.THREE) return null;
    try {
      turntable = new SpotlightTurntable($('spotlight-canvas'), { reducedMotion: ctx.reducedMotion });
    } catch {
      turntable = null;
    }
    return turntable;
  };

  const st = {
    item: null, color: 'default', scale: DEFAULT_ACCESSORY_SCALE, material: DEFAULT_PLUSH_HOOD_MATERIAL, previewSent: false,
    redeemInFlight: false, session: 0, picking: false, pending: null, pendingTimer: null, pickerPending: false, rgbShown: false,
  };
  const recent = createRecentColorStore({
    storageKey: RECENT_SHOP_COLORS_KEY, excludeSet: PALETTE, pickerGroup: 'shop', syncPicker: syncColorPickerRecentColors,
    onChange: () => renderRecent(),
  });

  const isOpen = () => st.item !== null;
  const species = () => ctx.view.species;
  const scene = () => ctx.view.scene;
  const meta = (id = st.item) => (id ? getAccessoryMetaById(id, species()) : null);
  const owned = (id = st.item) => !!id && isAccessoryOwned(ctx.state.shop, id, species());
  const onDesktop = () => species() === ctx.desktopSpecies();
  const stars = () => Math.max(0, Math.floor(Number(ctx.state.shop.stars) || 0));
  // Six hex digits only (a leading "#" optional as typed); three-digit shorthands are refused.
  const validHex = (c) => (typeof c === 'string' && /^#?[0-9a-f]{6}$/i.test(c.trim()) ? normalizeHexColor(c) : null);
  const itemDefault = () => validHex((meta() || {}).defaultColor) || FALLBACK_COLOR;
  const shownColor = () => validHex(st.color) || itemDefault();
  const message = (text, err = false) => {
    msgEl.textContent = text || '';
    msgEl.className = `spot-msg${err ? ' is-err' : ''}`;
  };

  // --- Previews ---

  function sendSpotlightPreview({ reaction = false } = {}) {
    const id = st.item;
    if (!id) return;
    if (ctx.tryOnActive()) {
      const slot = itemSlot(meta(), species());
      const entry = getTryOnDraftSlot(ctx.currentDraft(), slot);
      if (entry && entry.accessoryId === id) {
        ctx.tryon.sendOutfitPreview({ ensureAwake: true, triggerReact: reaction });
        return;
      }
      const r = updateTryOnSlotStyle(ctx.currentDraft(), ctx.state.shop, species(), scene(), id, workingStyle());
      ctx.tryon.sendOutfitPreview({ draft: r.ok ? r.draft : ctx.currentDraft(), ensureAwake: true, triggerReact: reaction });
      return;
    }
    ctx.tryon.sendAccessoryPreview(id, workingStyle());
  }

  const workingStyle = () => ({ color: st.color, scale: st.scale, material: hasPlushHoodMaterials(st.item) ? st.material : 'classic' });

  // --- Open and close ---

  function open(id) {
    const m = getAccessoryMetaById(id, species());
    if (!m) return;
    flushColorCommit({ refresh: false });
    if (ctx.styles && ctx.styles.isOpen()) ctx.styles.closeSpotlight();
    if (ctx.rods && ctx.rods.isOpen()) ctx.rods.close();
    st.session += 1;
    st.item = id;
    const style = effectiveStyle(ctx.cardView(), id, itemSlot(m, species()));
    st.color = style.color;
    st.scale = style.scale;
    st.material = style.material;
    st.previewSent = true;
    st.redeemInFlight = false;
    message('');
    backdrop.classList.remove('is-hidden');
    showOnTable();
    sendSpotlightPreview({ reaction: true });
    render();
  }

  // The open item on the turntable; opened before three.js is in, it is put there once it is.
  function showOnTable() {
    const t = table();
    if (t) t.show(species(), st.item, st.color, st.scale, hasPlushHoodMaterials(st.item) ? st.material : null);
    else if (turntable === undefined) {
      const session = st.session;
      threeOrNull().then((T) => { if (T && st.session === session && isOpen() && ctx.view.pageActive) showOnTable(); });
    }
  }

  function close({ restoreSpecies = false } = {}) {
    closeColorPicker(true);
    if (!isOpen()) return;
    flushColorCommit({ refresh: false });
    st.session += 1;
    backdrop.classList.add('is-hidden');
    if (turntable) turntable.pause();
    const hadPreview = st.previewSent;
    st.item = null;
    st.previewSent = false;
    st.redeemInFlight = false;
    st.pickerPending = false;
    if (ctx.tryOnActive()) {
      ctx.tryon.sendOutfitPreview({ ensureAwake: false, triggerReact: false });
      ctx.render(false);
      return;
    }
    if (hadPreview) {
      ctx.tryon.clearAccessoryPreview({
        keepSpecies: !restoreSpecies && ctx.view.previewedSpecies === species(), restoreScene: !restoreSpecies && scene() !== 'normal',
      });
    } else if (restoreSpecies && (ctx.view.previewedSpecies || ctx.view.previewedScene)) ctx.tryon.clearAccessoryPreview();
    ctx.shelf.rebuild();
  }

  // Shown again after the window came back: on the turntable, and on the pet without a reaction.
  function resume() {
    if (!isOpen()) return;
    showOnTable();
    sendSpotlightPreview({ reaction: false });
  }

  $('spotlight-close').addEventListener('click', () => close());
  backdrop.addEventListener('click', (e) => {
    if (e.target !== backdrop || st.picking || isColorPickerOpen() || wasColorPickerClosedRecently(260)) return;
    close();
  });

  // --- Colour ---

  function buildSwatches() {
    const row = $('spot-swatch-row');
    const def = h(doc, 'button', { class: 'swatch-btn is-default', type: 'button', title: '默认原色（设计师配色）', 'aria-label': '默认原色', dataset: { color: 'default' } });
    def.addEventListener('click', () => applyColor('default', { record: false }));
    const palette = HEADPHONE_COLORS.map((c) => {
      const b = h(doc, 'button', { class: 'swatch-btn', type: 'button', title: c.label, 'aria-label': c.label, dataset: { color: c.color.toLowerCase() } });
      b.style.background = c.color;
      b.addEventListener('click', () => applyColor(c.color.toLowerCase()));
      return b;
    });
    customBtn.addEventListener('click', openPicker);
    row.replaceChildren(def, ...palette, customBtn);
  }

  function openPicker() {
    if (!st.item) return;
    openColorPicker(customBtn, {
      title: '装扮自定义颜色', value: validHex(st.color) || itemDefault(), recentGroup: 'shop', recentColors: recent.getColors(),
      onInput: (c) => applyColor(c, { fromPicker: true }), onCommit: (c) => applyColor(c, { fromPicker: true, commit: true }),
      onRemoveRecent: (c) => recent.remove(c), onClearRecent: () => recent.clear(),
    });
  }

  function renderRecent() {
    recent.render({
      containerEl: $('spot-recent-colors'), activeHex: st.color, labelText: '最近自定义',
      applyTitleFn: (hex) => `一键复用 ${hex.toUpperCase()}`, onApply: (hex) => applyColor(hex, { record: true }),
    });
  }

  function applyColor(color, { fromPicker = false, commit = false, record = false } = {}) {
    const id = st.item;
    if (!id) return;
    const c = color === 'default' || !color ? 'default' : validHex(color);
    if (!c) return;
    st.color = c;
    if (turntable) turntable.setColor(c);
    const remember = (commit || record) && c !== 'default';
    if (ctx.tryOnActive()) {
      const r = updateTryOnSlotStyle(ctx.currentDraft(), ctx.state.shop, species(), scene(), id, workingStyle());
      if (r.ok) ctx.setDraft(r.draft);
      ctx.tryon.sendOutfitPreview({ ensureAwake: false, triggerReact: false });
      if (remember) recent.record(c);
      ctx.tryon.renderAll();
      render({ fromPicker });
      return;
    }
    ctx.tryon.sendAccessoryPreview(id, workingStyle());
    if (owned(id)) {
      clearTimeout(st.pendingTimer);
      if (fromPicker && !commit) {
        st.pending = { species: species(), scene: scene(), id, color: c };
        st.pickerPending = true;
        st.pendingTimer = setTimeout(() => flushColorCommit({ refresh: false }), COMMIT_QUIET_MS);
      } else {
        st.pending = null;
        st.pickerPending = false;
        storeColor(species(), scene(), id, c, true);
      }
    }
    if (remember) recent.record(c);
    render({ fromPicker });
  }

  function storeColor(sp, sc, id, color, refresh) {
    if (!isAccessoryOwned(ctx.state.shop, id, sp)) return;
    const r = setAccessoryColor(ctx.state.shop, id, color === 'default' ? null : color, { species: sp, scene: sc, now: ctx.now() });
    if (r.ok) ctx.adopt(r.state);
    if (ctx.inShell) ctx.emit('shop-set-color', { species: sp, scene: sc, accessoryId: id, color });
    else ctx.saveStandaloneShop();
    ctx.sceneBar.render();
    ctx.tryon.renderEquippedBar();
    if (refresh) ctx.shelf.rebuild();
  }

  function flushColorCommit({ refresh = false } = {}) {
    clearTimeout(st.pendingTimer);
    st.pendingTimer = null;
    const p = st.pending;
    st.pending = null;
    if (p) storeColor(p.species, p.scene, p.id, p.color, refresh);
    st.pickerPending = false;
  }

  function cancelColorCommit() {
    clearTimeout(st.pendingTimer);
    st.pendingTimer = null;
    st.pending = null;
    st.pickerPending = false;
  }

  function commitHex(record) {
    const hex = validHex(hexInput.value);
    if (!hex) {
      renderColor();
      return;
    }
    applyColor(hex, { record });
  }

  // A complete colour typed in applies at once; the input keeps what was typed while it has focus.
  hexInput.addEventListener('input', () => {
    const hex = validHex(hexInput.value);
    if (hex) applyColor(hex);
  });
  hexInput.addEventListener('change', () => commitHex(true));
  hexInput.addEventListener('blur', () => commitHex(true));
  hexInput.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    commitHex(true);
    hexInput.blur();
  });
  $('spot-rgb-toggle').addEventListener('click', () => {
    st.rgbShown = !st.rgbShown;
    rgbRow.classList.toggle('is-hidden', !st.rgbShown);
    $('spot-rgb-toggle').setAttribute('aria-expanded', st.rgbShown ? 'true' : 'false');
    renderColor();
  });
  // The colour of the three fields, when all three hold numbers.
  const rgbColor = () => {
    if (rgb.some((f) => f.value.trim() === '')) return null;
    const v = rgb.map((f) => Number(f.value));
    return v.every(Number.isFinite) ? rgbToHex(...v.map((n) => Math.round(Math.min(255, Math.max(0, n))))) : null;
  };
  for (const field of rgb) {
    field.addEventListener('input', () => { const c = rgbColor(); if (c) applyColor(c); });
    field.addEventListener('change', () => { const c = rgbColor(); if (c) applyColor(c, { record: true }); });
    field.addEventListener('blur', () => renderColor());
  }
  $('spot-eyedropper-btn').addEventListener('click', async () => {
    if (!st.item || st.picking) return;
    const note = { item: st.item, species: species(), scene: scene(), session: st.session };
    st.picking = true;
    $('spot-eyedropper-btn').classList.add('is-picking');
    try {
      const hex = await pickScreenColor();
      if (hex && st.item === note.item && species() === note.species && scene() === note.scene && st.session === note.session) applyColor(hex, { record: true });
    } finally {
      st.picking = false;
      $('spot-eyedropper-btn').classList.remove('is-picking');
    }
  });

  function renderColor({ fromPicker = false } = {}) {
    const c = st.color;
    $('spot-color-name').textContent = ctx.tryon.colorLabel(c);
    for (const b of $('spot-swatch-row').querySelectorAll('.swatch-btn')) b.classList.toggle('active', b.dataset.color === c);
    const custom = c !== 'default' && !PALETTE.has(c) && !!validHex(c);
    customBtn.classList.toggle('active', custom);
    customBtn.style.background = custom ? c : '';
    customBtn.style.color = custom ? (isLightColor(c) ? '#141312' : '#ffffff') : '';
    customBtn.dataset.color = custom ? c : itemDefault();
    if (!fromPicker) syncColorPickerExternalValue(customBtn, customBtn.dataset.color);
    $('spot-hex-swatch').style.background = shownColor();
    if (doc.activeElement !== hexInput) hexInput.value = shownColor().toUpperCase();
    const channels = hexToRgb(shownColor()) || { r: 0, g: 0, b: 0 };
    ['r', 'g', 'b'].forEach((k, i) => { if (doc.activeElement !== rgb[i]) rgb[i].value = String(channels[k]); });
    $('spot-eyedropper-btn').classList.toggle('is-hidden', !isScreenColorPickerSupported());
    renderRecent();
  }

  // --- Size, material and display ---

  scaleRange.addEventListener('input', () => applyScale(Number(scaleRange.value) / 100));
  $('spot-scale-reset').addEventListener('click', () => applyScale(1));

  function applyScale(value) {
    const id = st.item;
    if (!id) return;
    st.scale = normalizeAccessoryScale(value);
    if (turntable) turntable.setScale(st.scale);
    renderScale();
    if (ctx.tryOnActive()) {
      const r = updateTryOnSlotStyle(ctx.currentDraft(), ctx.state.shop, species(), scene(), id, workingStyle());
      if (r.ok) ctx.setDraft(r.draft);
      ctx.tryon.sendOutfitPreview();
      ctx.tryon.renderAll();
      return;
    }
    ctx.tryon.sendAccessoryPreview(id, workingStyle());
    if (owned(id)) {
      const r = setAccessoryScale(ctx.state.shop, id, st.scale, { species: species(), scene: scene(), now: ctx.now() });
      if (r.ok) ctx.adopt(r.state);
      if (ctx.inShell) ctx.emit('shop-set-scale', { species: species(), scene: scene(), accessoryId: id, scale: st.scale });
      else ctx.saveStandaloneShop();
      ctx.sceneBar.render();
      ctx.tryon.renderEquippedBar();
    }
  }

  function renderScale() {
    $('spot-scale-val').textContent = `${Math.round(st.scale * 100)}%`;
    if (doc.activeElement !== scaleRange) scaleRange.value = String(Math.round(st.scale * 100));
    $('spot-scale-reset').classList.toggle('is-hidden', Math.abs(st.scale - 1) < 0.005);
  }

  for (const btn of $('spot-material-block').querySelectorAll('[data-hood-material]')) {
    btn.addEventListener('click', () => applyMaterial(btn.dataset.hoodMaterial));
  }

  function applyMaterial(value) {
    const id = st.item;
    if (!id || !hasPlushHoodMaterials(id)) return;
    st.material = normalizePlushHoodMaterial(value);
    if (turntable) turntable.setMaterial(st.material);
    if (ctx.tryOnActive()) {
      const r = updateTryOnSlotStyle(ctx.currentDraft(), ctx.state.shop, species(), scene(), id, workingStyle());
      if (r.ok) ctx.setDraft(r.draft);
      ctx.tryon.sendOutfitPreview();
      ctx.tryon.renderAll();
      renderMaterial();
      return;
    }
    ctx.tryon.sendAccessoryPreview(id, workingStyle());
    if (owned(id)) {
      const r = setAccessoryMaterial(ctx.state.shop, id, st.material, { species: species(), scene: scene(), now: ctx.now() });
      if (r.ok) ctx.adopt(r.state);
      if (onDesktop() && scene() === 'normal' && getEquippedSlotsForScene(ctx.state.shop, species(), 'normal').head === id) {
        ctx.state.config.headAccessoryMaterial = st.material;
      }
      if (ctx.inShell) ctx.emit('shop-set-material', { species: species(), scene: scene(), accessoryId: id, material: st.material });
      else ctx.saveStandaloneShop();
      ctx.sceneBar.render();
      ctx.tryon.renderEquippedBar();
      ctx.shelf.rebuild();
    }
    renderMaterial();
  }

  function renderMaterial() {
    const on = hasPlushHoodMaterials(st.item);
    stageEl.classList.toggle('has-material-picker', on);
    $('spot-material-block').classList.toggle('is-hidden', !on);
    if (!on) return;
    const m = PLUSH_HOOD_MATERIALS.find((x) => x.id === st.material) || PLUSH_HOOD_MATERIALS[0];
    $('spot-material-name').textContent = m.label;
    for (const btn of $('spot-material-block').querySelectorAll('[data-hood-material]')) {
      const active = btn.dataset.hoodMaterial === st.material;
      btn.classList.toggle('active', active);
      btn.setAttribute('aria-pressed', active ? 'true' : 'false');
      btn.title = (PLUSH_HOOD_MATERIALS.find((x) => x.id === btn.dataset.hoodMaterial) || {}).desc || '';
    }
    $('spot-material-note').classList.toggle('is-hidden', st.material !== 'fur');
  }

  for (const btn of $('spot-mode-block').querySelectorAll('[data-hp-mode]')) {
    btn.addEventListener('click', () => {
      ctx.state.config.headphoneMode = btn.dataset.hpMode;
      ctx.emit('apply-config', { headphoneMode: btn.dataset.hpMode });
      render();
      ctx.shelf.rebuild();
    });
  }

  // --- Call to action ---

  function wornAnywhere() {
    const m = meta();
    return !!m && isWornIn(ctx.cardView(), st.item, itemSlot(m, species()), { anySlot: true });
  }

  function cta() {
    const m = meta();
    const slot = itemSlot(m, species());
    const P = scenePrefix(scene());
    const label = slotLabel(slot);
    const name = ctx.speciesName(species());
    if (owned()) {
      if (wornAnywhere()) {
        if (slot === 'mouse' && st.item === getDefaultMouseForSpecies(species())) return { text: '当前默认鼠标', cls: 'is-unequip', disabled: true, action: 'none' };
        return { text: slot === 'mouse' ? `恢复${P}默认鼠标` : `从${P}${label}卸下`, cls: 'is-unequip', action: 'unequip' };
      }
      if (slot === 'mouse') return { text: onDesktop() ? `装备为${P}鼠标` : `设为${name}${P}鼠标`, action: 'equip' };
      return { text: onDesktop() ? `穿戴到${P}${label}` : `设为${name}${P}${label}`, action: 'equip' };
    }
    if (isMilestoneAccessory(m)) return { text: milestoneLabels(m, ctx.discovered()).cta, action: 'milestone' };
    if (isAccessoryLimited(m)) {
      const a = getAccessoryAvailability(m, ctx.now());
      if (a !== 'active') return { text: a === 'expired' ? '该圣诞限定已下架' : '暂未上架', disabled: true, action: 'none' };
    }
    if (stars() < m.price) return { text: `还差 ${m.price - stars()} ✦（需 ✦ ${m.price}）`, disabled: true, action: 'none' };
    if (st.redeemInFlight) return { text: '兑换中…', cls: 'is-amber', disabled: true, action: 'none', redeemOnly: true };
    return { text: slot === 'mouse' ? `兑换并装备 · ✦ ${m.price}` : `兑换并穿戴 · ✦ ${m.price}`, cls: 'is-amber', action: 'redeem', redeemOnly: true };
  }

  $('spot-cta-btn').addEventListener('click', () => {
    if (!st.item || st.redeemInFlight) return;
    const c = cta();
    if (c.disabled) return;
    if (c.action === 'unequip' || c.action === 'equip') {
      st.previewSent = false;
      if (c.action === 'unequip') {
        const slot = itemSlot(meta(), species());
        const worn = getEquippedSlotsForScene(ctx.state.shop, species(), scene());
        const wornSlot = ['head', 'face', 'body', 'wings', 'mouse'].find((s) => worn[s] === st.item) || slot;
        cancelColorCommit();
        const name = meta().name;
        if (ctx.tryon.unequip(wornSlot)) message(wornSlot === 'mouse' ? '已恢复默认鼠标' : `已卸下「${name}」`);
      } else equip();
      return;
    }
    if (c.action === 'milestone') {
      const [cmd, local] = MILESTONE_TARGETS[milestoneLabels(meta()).opens];
      if (ctx.inShell) ctx.fire(cmd);
      else ctx.win.open(local, '_blank', 'noopener');
      return;
    }
    if (c.action === 'redeem') redeem(true);
  });

  $('spot-redeem-only-btn').addEventListener('click', () => {
    if (!st.item || st.redeemInFlight || owned()) return;
    const m = meta();
    if (stars() < m.price) {
      message(`星星不足，还差 ${m.price - stars()} ✦`, true);
      return;
    }
    redeem(false);
  });

  // The working colour, size and material set on `state` for a species and scene; a refused one is skipped.
  function applyWorkingStyles(state, id, sp, sc) {
    const opts = { species: sp, scene: sc, now: ctx.now() };
    const steps = [
      (s) => setAccessoryColor(s, id, st.color === 'default' ? null : st.color, opts),
      (s) => setAccessoryScale(s, id, st.scale, opts),
    ];
    if (hasPlushHoodMaterials(id)) steps.push((s) => setAccessoryMaterial(s, id, st.material, opts));
    return steps.reduce((s, step) => {
      const r = step(s);
      return r.ok ? r.state : s;
    }, state);
  }

  function writeConfigSlot(id, slot) {
    ctx.state.config[SLOT_CONFIG_KEYS[slot]] = id;
    if (slot === 'head' && hasPlushHoodMaterials(id)) ctx.state.config.headAccessoryMaterial = st.material;
    if (slot !== 'mouse' && ctx.state.config.headphoneMode === 'off') ctx.state.config.headphoneMode = 'always';
  }

  function equip() {
    const id = st.item;
    const m = meta();
    const sp = species();
    const sc = scene();
    cancelColorCommit();
    const r = equipAccessoryForScene(ctx.state.shop, sp, id, sc, { now: ctx.now() });
    if (!r.ok) return;
    const slot = r.slot;
    ctx.adopt(applyWorkingStyles(r.state, id, sp, sc));
    if (onDesktop() && sc === 'normal') writeConfigSlot(id, slot);
    if (ctx.inShell) {
      const payload = { species: sp, scene: sc, accessoryId: id, color: st.color, scale: st.scale };
      if (hasPlushHoodMaterials(id)) payload.material = st.material;
      ctx.emit('shop-equip', payload);
    } else ctx.saveStandaloneShop();
    if (ctx.tryOnActive()) ctx.setDraft(clearTryOnSlot(ctx.currentDraft(), slot));
    ctx.render(true);
    const P = scenePrefix(sc);
    const name = ctx.speciesName(sp);
    const label = slotLabel(slot);
    const active = (ctx.state.shop && ctx.state.shop.activeOutfitScene) || 'normal';
    const mouse = slot === 'mouse';
    if (!onDesktop()) {
      ctx.toast.show(mouse ? `已设为${name}${P}鼠标（切换伙伴后生效）` : `已设为${name}${P}穿戴（切换伙伴后生效）`);
      message(mouse ? `已设为${name}${P}鼠标（切换为${name}时生效）` : `已设为${name}${P}${label}穿戴（切换伙伴后生效）`);
    } else if (sc !== active) {
      const toast = { focus: '已设为专注穿搭（开启番茄专注时生效）', music: '已设为音乐穿搭（播放音乐时生效）', normal: `已设为日常穿搭（当前为${sceneLabel(active)}场景）` }[sc];
      ctx.toast.show(toast);
      message(mouse ? `已设为${P}鼠标（${WHEN[sc]}时生效）` : `已设为${P}${label}穿搭（${WHEN[sc]}时生效）`);
    } else {
      ctx.toast.show(mouse ? `已装备「${m.name}」` : `已穿戴「${m.name}」`);
      message(mouse ? `已装备为${P}鼠标 ✦` : `已穿戴到${P}${label} ✦`);
    }
  }

  function redeem(withEquip) {
    const id = st.item;
    const m = meta();
    const sp = species();
    const sc = scene();
    cancelColorCommit();
    if (ctx.inShell) {
      if (withEquip) st.previewSent = false;
      st.redeemInFlight = true;
      render();
      const payload = { accessoryId: id, species: sp, scene: sc, color: st.color, scale: st.scale };
      if (hasPlushHoodMaterials(id)) payload.material = st.material;
      payload.equip = withEquip;
      ctx.emit('shop-redeem', payload).then((sent) => {
        if (!sent) {
          st.redeemInFlight = false;
          render();
        }
      });
      return;
    }
    const r = redeemAccessory(ctx.state.shop, id, { targetSpecies: sp, targetScene: sc, autoEquip: withEquip, now: ctx.now() });
    if (!r.ok) {
      const text = { limited_expired: '该圣诞限定装扮已下架', limited_unavailable: '该限定装扮暂未上架' }[r.reason];
      if (text) {
        ctx.toast.show(text);
        message(text, true);
      } else if (r.reason === 'insufficient_stars') message('星星不足，继续真实敲键或专注即可赚取 ✦', true);
      return;
    }
    const owner = r.resolvedSpecies || sp;
    const styleScene = withEquip || isSceneOutfitCustomized(r.state, owner, sc) ? sc : 'normal';
    ctx.adopt(applyWorkingStyles(r.state, id, owner, styleScene));
    if (withEquip && onDesktop() && sc === 'normal' && r.equipped) writeConfigSlot(id, r.slot);
    ctx.saveStandaloneShop();
    const verb = r.slot === 'mouse' ? '装备' : '穿戴';
    ctx.toast.show(withEquip ? `兑换成功！已${verb}「${m.name}」` : `兑换成功！已收入衣橱「${m.name}」`);
    message(withEquip ? `兑换成功！已永久解锁并${verb}「${m.name}」` : '兑换成功！已收入衣橱（未替换当前搭配）');
    ctx.render(true);
  }

  function onRedeemResult(p) {
    if (!p || typeof p !== 'object') return;
    st.redeemInFlight = false;
    const equipped = p.equipped !== false;
    const m = p.accessoryId ? getAccessoryMetaById(p.accessoryId, species()) : null;
    if (p.ok) {
      if (ctx.tryOnActive() && equipped && m) ctx.setDraft(clearTryOnSlot(ctx.currentDraft(), itemSlot(m, species())));
      const verb = m && itemSlot(m, species()) === 'mouse' ? '装备' : '穿戴';
      if (!m) {
        ctx.toast.show('兑换成功！');
        message('兑换成功！');
      } else if (equipped) {
        ctx.toast.show(`兑换成功！已${verb}「${m.name}」`);
        message(`已永久解锁并${verb}「${m.name}」`);
      } else {
        ctx.toast.show(`兑换成功！已收入衣橱「${m.name}」`);
        message('兑换成功！已收入衣橱（未替换当前搭配）');
      }
    } else if (p.reason === 'insufficient_stars') message('星星不足，继续真实敲键或专注即可赚取 ✦', true);
    else if (p.reason === 'limited_expired' || p.reason === 'limited_unavailable') {
      const text = p.reason === 'limited_expired' ? '该圣诞限定装扮已下架' : '该限定装扮暂未上架';
      ctx.toast.show(text);
      message(text, true);
    } else if (p.reason === 'save_failed') message('兑换未能保存，星星已退回，请稍后重试', true);
    ctx.render(true);
  }

  function onEquipResult(p) {
    if (!p || typeof p !== 'object' || p.ok !== false) return;
    const text = p.reason === 'not_owned' ? '该饰品尚未解锁，已恢复当前状态' : '穿戴未生效，已恢复当前状态';
    ctx.toast.show(text);
    message(text, true);
    ctx.render(false);
  }

  // Try-on button: the item in or out of the five-slot draft.
  $('spot-tryon-btn').addEventListener('click', () => {
    const id = st.item;
    if (!id) return;
    const m = meta();
    const slot = itemSlot(m, species());
    const entry = getTryOnDraftSlot(ctx.currentDraft(), slot);
    if (entry && entry.accessoryId === id) {
      ctx.setDraft(clearTryOnSlot(ctx.currentDraft(), slot));
      if (ctx.tryOnActive()) sendSpotlightPreview();
      else ctx.tryon.sendAccessoryPreview(id, workingStyle());
      ctx.toast.show(`已将「${m.name}」移出试穿`);
    } else {
      ctx.tryOn.mode = true;
      const r = updateTryOnSlotStyle(ctx.currentDraft(), ctx.state.shop, species(), scene(), id, workingStyle());
      if (r.ok) ctx.setDraft(r.draft);
      ctx.tryon.setComparing(false);
      ctx.tryon.sendOutfitPreview({ ensureAwake: true, triggerReact: true });
      ctx.toast.show(`已加入 5 槽位试穿「${m.name}」`);
    }
    ctx.tryon.renderAll();
    render();
    ctx.shelf.patch();
  });

  // --- Rendering ---

  function kicker(m) {
    const slot = slotLabel(itemSlot(m, species()));
    const name = ctx.speciesName(species());
    if (isFreeAccessory(m.id)) return `${name} · ${slot} · 经典自带`;
    if (isMilestoneAccessory(m)) return `${slot} · ${milestoneLabels(m, ctx.discovered()).kicker}`;
    if (isAccessoryLimited(m)) return `${name} · ${slot} · ${(getSeasonalEventMeta(m.seasonId) || {}).name || '圣诞限定'}`;
    if (m.species === 'all') return `${slot} · 全物种通用装饰`;
    if (Array.isArray(m.species)) return `${slot} · 通用装饰`;
    return `${name} · ${slot} · 专属装扮`;
  }

  function seasonPill(m) {
    const pill = $('spot-limited-pill');
    pill.className = 'spot-limited-pill';
    let text = '';
    if (isMilestoneAccessory(m)) {
      pill.classList.add('is-milestone');
      const labels = milestoneLabels(m, ctx.discovered());
      text = owned() ? labels.ownedPill : labels.lockedPill;
    } else if (isAccessoryLimited(m)) {
      const season = getSeasonalEventMeta(m.seasonId) || {};
      const a = getAccessoryAvailability(m, ctx.now());
      if (a === 'expired') {
        pill.classList.add('is-retired');
        text = `${season.name || '2026 圣诞限定'} · ${owned() ? '已绝版珍藏' : '已下架'}`;
      } else if (a === 'upcoming') text = `${season.name || '2026 圣诞限定'} · 即将上架`;
      else text = `${season.shortLabel || '圣诞限定'} · ${formatAccessoryRemainingTime(m, ctx.now())}${season.deadlineLabel ? `（${season.deadlineLabel}）` : ''}`;
    }
    pill.textContent = text;
    pill.classList.toggle('is-hidden', !text);
  }

  function renderCollection(m) {
    const block = $('spot-collection-block');
    const members = m.collectionGroup ? getCollectionGroupMembers(m.collectionGroup, species()) : [];
    if (members.length <= 1) {
      block.classList.add('is-hidden');
      return;
    }
    block.classList.remove('is-hidden');
    const group = getCollectionGroupMeta(m.collectionGroup) || {};
    $('spot-collection-title').textContent = group.pickerTitle || (m.collectionGroup === 'ear_out_hood' ? '选择露耳款式' : '选择款式');
    const ownedCount = members.filter((x) => isAccessoryOwned(ctx.state.shop, x.id, species())).length;
    $('spot-collection-meta').textContent = `已解锁 ${ownedCount}/${members.length}`;
    const row = $('spot-collection-row');
    row.className = `spot-collection-row ${members.length <= 4 ? 'is-cols-2' : 'is-cols-3'}`;
    const view = ctx.cardView();
    row.replaceChildren(...members.map((x) => {
      const own = isAccessoryOwned(ctx.state.shop, x.id, species());
      const worn = own && isWornIn(view, x.id, x.slot);
      const btn = h(doc, 'button', {
        class: `spot-col-btn${x.id === st.item ? ' active' : ''}${own ? ' is-owned' : ''}`, type: 'button', dataset: { collectionMemberId: x.id },
        title: worn ? `${x.name}（佩戴中）` : own ? `${x.name}（已解锁）` : `${x.name}（✦ ${x.price} 单独解锁）`,
      });
      const dot = h(doc, 'span', { class: 'spot-col-dot' });
      dot.style.background = x.defaultColor || x.accent || '#fff6ee';
      btn.append(dot, h(doc, 'span', { class: 'spot-col-name', text: x.shortName || x.name }), h(doc, 'span', { class: 'spot-col-state', text: worn ? '戴' : own ? '✓' : '🔒' }));
      btn.addEventListener('click', () => switchMember(x));
      return btn;
    }));
  }

  function switchMember(x) {
    if (x.id === st.item) return;
    flushColorCommit({ refresh: false });
    if (ctx.tryOnActive()) {
      const entry = getTryOnDraftSlot(ctx.currentDraft(), x.slot);
      const current = entry && meta(entry.accessoryId);
      if (current && current.collectionGroup === x.collectionGroup) {
        const r = updateTryOnSlotStyle(ctx.currentDraft(), ctx.state.shop, species(), scene(), x.id, hasPlushHoodMaterials(x.id) ? { material: entry.material } : {});
        if (r.ok) ctx.setDraft(r.draft);
        ctx.tryon.renderAll();
      }
    }
    open(x.id);
  }

  function render({ fromPicker = false } = {}) {
    if (!isOpen()) return;
    const m = meta();
    if (!m) return;
    const compatible = isAccessoryCompatibleWithSpecies(st.item, species());
    const tryBtn = $('spot-tryon-btn');
    tryBtn.classList.toggle('is-hidden', !compatible);
    const entry = getTryOnDraftSlot(ctx.currentDraft(), itemSlot(m, species()));
    const inDraft = !!(entry && entry.accessoryId === st.item);
    tryBtn.textContent = inDraft ? '移出试穿' : '加入试穿';
    tryBtn.title = inDraft ? '将这件饰品从 5 槽位试衣间移除' : '加入 5 槽位试衣间，保留当前调色与大小并与其他部位叠加预览';
    $('spotlight-kicker').textContent = kicker(m);
    $('spotlight-title').textContent = m.name;
    $('spotlight-desc').textContent = m.desc || '';
    const credit = $('spot-credit-pill');
    const hasCredit = typeof m.creditBy === 'string' && m.creditBy.trim() !== '';
    credit.textContent = hasCredit ? `✦ ${m.creditBy} ${m.creditLabel || '定制'}` : '';
    credit.classList.toggle('is-hidden', !hasCredit);
    $('spotlight-drag-hint').textContent = st.item === 'mouse_pearl_shell' ? '按住拖动 360° 旋转 · 轻点测试合壳' : '按住拖动可 360° 旋转观赏';
    seasonPill(m);
    renderMaterial();
    renderCollection(m);
    renderColor({ fromPicker });
    renderScale();
    const mode = $('spot-mode-block');
    mode.classList.toggle('is-hidden', itemSlot(m, species()) === 'mouse');
    const active = ctx.state.config.headphoneMode === 'off' ? 'off' : 'always';
    for (const b of mode.querySelectorAll('[data-hp-mode]')) b.classList.toggle('active', b.dataset.hpMode === active);
    const c = cta();
    const btn = $('spot-cta-btn');
    btn.className = `spot-cta-btn${c.cls ? ` ${c.cls}` : ''}`;
    btn.textContent = c.text;
    btn.disabled = !!c.disabled;
    const only = $('spot-redeem-only-btn');
    only.classList.toggle('is-hidden', !c.redeemOnly);
    only.textContent = st.redeemInFlight ? '兑换中…' : `仅兑换 · ✦ ${m.price}`;
    only.disabled = st.redeemInFlight;
  }

  buildSwatches();

  return {
    open, close, render, resume, isOpen, onRedeemResult, onEquipResult, applyColor, applyScale, applyMaterial, flushColorCommit, cancelColorCommit,
    selectedItem: () => st.item,
    selectedOwned: () => owned(),
    fitsSpecies: (sp) => !!st.item && isAccessoryCompatibleWithSpecies(st.item, sp),
    colorEditInProgress: () => !!st.item && (doc.activeElement === customBtn || st.pending !== null || st.pickerPending),
    markPickerPending: () => { st.pickerPending = true; },
    eyedropperPicking: () => st.picking,
    colorPickerOpen: () => isColorPickerOpen(),
    colorPickerClosedRecently: () => wasColorPickerClosedRecently(260),
    previewSent: () => st.previewSent,
    notePreviewSent: () => { st.previewSent = true; },
    clearPreviewSent: () => { st.previewSent = false; },
    pauseTurntable: () => { if (turntable) turntable.pause(); },
    get turntable() { return turntable; },
  };
}

export { createAccessorySpotlight };
