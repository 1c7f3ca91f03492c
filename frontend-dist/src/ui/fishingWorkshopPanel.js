// The rod workshop screen: regions rewritten only when their markup changes, the forge stage, delegated
// actions and the effects overlay. The host owns the record and the operations.
import { buildWorkshopViewModel, LIST_ORDER, RAIL_ORDER, PART_META } from './fishingWorkshop/viewModel.js?v=1';
import * as M from './fishingWorkshop/markup.js?v=1';
import { createWorkshopFxController } from './fishingWorkshop/fxCanvas.js?v=1';

const REGIONS = ['top', 'head', 'hotspots', 'rail', 'inspector', 'tray'];
const FORGE_MS = 650;

function createFishingWorkshopPanel({
  container, getFishingState, getEffectiveRodId, getOwnedRodIds, drawRodStage, drawRodPreview, reduceMotion = () => false, win = window,
  onExchangeAll = () => {}, onExchangeBucket = () => {}, onUpgradeRod = () => {}, onBuyBait = () => {}, onEquipBait = () => {}, onGoFishing = () => {},
  onSelectRod = () => {}, onOpenRodShop = () => {},
}) {
  const st = {
    destroyed: false, mounted: false, selected: null, hovered: null, tray: null, rodMenuOpen: false, forging: null, forge: null, active: false,
    written: {}, pulseTimer: 0, forgeTimer: 0, raf: 0, shownScales: null, countRaf: 0, vm: null, pillPositions: [],
  };
  const nodes = {};
  let fx = null;

  function mount() {
    if (st.mounted || !container || typeof container.querySelector !== 'function') return false;
    container.innerHTML = `<div class="ws-screen"><div class="ws-top" data-region="top"></div><div class="ws-bench"><div class="ws-stage-card">
<div class="ws-stage-head" data-region="head"></div><div class="ws-stage"><canvas class="ws-stage-canvas" width="504" height="288"></canvas><div class="ws-hotspots" data-region="hotspots"></div></div>
<div class="ws-rail" role="tablist" data-region="rail"></div></div><div class="ws-inspector" data-region="inspector"></div></div><div class="ws-tray" data-region="tray"></div>
<canvas class="ws-fx" aria-hidden="true"></canvas></div>`;
    for (const r of REGIONS) nodes[r] = container.querySelector(`[data-region="${r}"]`);
    nodes.stageCard = container.querySelector('.ws-stage-card');
    nodes.stage = container.querySelector('.ws-stage-canvas');
    nodes.fx = container.querySelector('.ws-fx');
    fx = createWorkshopFxController({ canvas: nodes.fx, reduceMotion, win });
    fx.onIconPop(() => container.querySelector('[data-role="scale-icon"]')?.classList.add('pop'));
    container.addEventListener('click', onClick);
    container.addEventListener('keydown', onKeyDown);
    container.addEventListener('pointermove', onPointerMove);
    container.addEventListener('pointerleave', () => setHover(null));
    win.addEventListener('pointerdown', onOutsidePress, true);
    st.mounted = true;
    return true;
  }

  const opts = () => ({ rodMenuOpen: st.rodMenuOpen, forgingPart: st.forging });
  const regionHtml = (vm) => ({
    top: M.topBar(vm), head: M.stageHead(vm, opts()), hotspots: M.hotspots(vm, opts()), rail: M.rail(vm), inspector: M.inspector(vm, opts()), tray: M.tray(vm),
  });

  function animateScales(from, to) {
    const node = container.querySelector('[data-role="scales"]');
    if (!node) return;
    if (win.cancelAnimationFrame && st.countRaf) win.cancelAnimationFrame(st.countRaf);
    if (!st.active || reduceMotion() || from === null || from === to) {
      node.textContent = String(to);
      return;
    }
    const t0 = performance.now();
    const step = (t) => {
      const k = Math.min(1, (t - t0) / 380);
      node.textContent = String(Math.round(from + (to - from) * (1 - (1 - k) ** 3)));
      st.countRaf = k < 1 ? win.requestAnimationFrame(step) : 0;
    };
    st.countRaf = win.requestAnimationFrame(step);
  }

  function render() {
    if (st.destroyed) return null;
    const record = getFishingState();
    const vm = buildWorkshopViewModel({ record, effectiveRodId: getEffectiveRodId(), ownedRodIds: getOwnedRodIds(), selectedUpgradeId: st.selected, requestedTray: st.tray });
    st.vm = vm;
    st.selected = vm.selectedUpgradeId;
    if (!mount() && !st.mounted) {
      if (container && 'innerHTML' in container) container.innerHTML = M.renderWorkshopMarkup(vm, opts());
      return vm;
    }
    const html = regionHtml(vm);
    for (const r of REGIONS) {
      if (st.written[r] === html[r]) continue;
      if (r === 'top' && st.written.top && st.written.top.replace(/<b data-role="scales">\d+<\/b>/, '') === html.top.replace(/<b data-role="scales">\d+<\/b>/, '')) {
        st.written.top = html.top;
        continue;
      }
      nodes[r].innerHTML = html[r];
      st.written[r] = html[r];
    }
    animateScales(st.shownScales, vm.scales);
    st.shownScales = vm.scales;
    nodes.stageCard.className = `ws-stage-card aura-${vm.aura.tier}`;
    drawStage(0.85);
    return vm;
  }

  function drawStage(fixedTime = null) {
    if (!nodes.stage || !st.vm) return;
    const ctx = nodes.stage.getContext('2d');
    const t = fixedTime ?? performance.now() / 1000;
    const forge = st.forge ? { ...st.forge, progress: Math.min(1, (performance.now() - st.forge.start) / st.forge.duration) } : null;
    if (forge?.phase === 'charging' && forge.progress >= 1) forge.progress = 0.92 + 0.08 * Math.sin(t * 6);
    if (forge && forge.phase !== 'charging') forge.flash = Math.max(0, (forge.phase === 'fail' ? 0.6 : 1) * (1 - forge.progress));
    const draw = drawRodStage ?? drawRodPreview;
    draw?.(ctx, {
      width: 504, height: 288, rodId: st.vm.rodId, workshop: getFishingState()?.workshop, activeBaitId: st.vm.activeBaitId, hoveredPart: st.hovered,
      selectedPart: st.selected, affordableParts: st.vm.affordableUpgradeIds, forge, time: t,
    });
  }

  function loop() {
    st.raf = 0;
    if (!st.active || st.destroyed) return;
    drawStage();
    if (st.forge && performance.now() - st.forge.start > st.forge.duration && st.forge.phase !== 'charging') st.forge = null;
    st.raf = win.requestAnimationFrame(loop);
  }

  function setActive(flag) {
    const on = Boolean(flag);
    if (on === st.active) return;
    st.active = on;
    if (on) {
      mount();
      fx?.resize();
      fx?.setActive(true);
      if (!reduceMotion()) st.raf = win.requestAnimationFrame(loop);
      else drawStage(0.85);
      return;
    }
    const needsRedraw = st.rodMenuOpen || st.forging !== null;
    win.clearTimeout(st.pulseTimer);
    st.rodMenuOpen = false;
    st.hovered = null;
    st.forging = null;
    st.forge = null;
    win.clearTimeout(st.forgeTimer);
    fx?.setActive(false);
    if (st.raf) win.cancelAnimationFrame(st.raf);
    st.raf = 0;
    if (needsRedraw) render();
  }

  function setHover(part) {
    if (st.hovered === part) return;
    st.hovered = part;
    if (nodes.stage) nodes.stage.style.cursor = part ? 'pointer' : '';
    if (!st.active || reduceMotion()) drawStage(0.85);
  }

  function hitPart(event) {
    const rect = nodes.stage.getBoundingClientRect();
    const x = (event.clientX - rect.left) / rect.width;
    const y = (event.clientY - rect.top) / rect.height;
    let best = null;
    let bestD = 1;
    for (const id of LIST_ORDER) {
      const [nx, ny, rx, ry] = PART_META[id].hotspot;
      const d = Math.hypot((x - nx) / rx, (y - ny) / ry);
      if (d <= bestD) { best = id; bestD = d; }
    }
    return best;
  }

  function onPointerMove(event) {
    if (event.target === nodes.stage) setHover(hitPart(event));
    else setHover(event.target.closest?.('[data-part]')?.dataset.part ?? null);
  }

  function onOutsidePress(event) {
    if (st.rodMenuOpen && !event.target.closest?.('.ws-rod-switch, .ws-rod-menu')) {
      st.rodMenuOpen = false;
      render();
    }
  }

  function pulseExchange() {
    st.tray = 'basket';
    render();
    const card = container.querySelector('.ws-tray');
    const btn = container.querySelector('.ws-exchange-all');
    card?.classList.add('pulse');
    btn?.classList.add('pulse');
    btn?.focus?.();
    win.clearTimeout(st.pulseTimer);
    st.pulseTimer = win.setTimeout(() => {
      card?.classList.remove('pulse');
      btn?.classList.remove('pulse');
    }, 750);
  }

  function rememberPills(el) {
    const rects = el ? [el] : [...container.querySelectorAll('.ws-bucket:not([disabled])')];
    const host = container.getBoundingClientRect();
    st.pillPositions = rects.map((n) => n.getBoundingClientRect()).map((r) => ({ x: r.left - host.left + r.width / 2, y: r.top - host.top + r.height / 2 }));
    if (!st.pillPositions.length) {
      const all = container.querySelector('.ws-exchange-all')?.getBoundingClientRect();
      if (all) st.pillPositions = [{ x: all.left - host.left + all.width / 2, y: all.top - host.top + all.height / 2 }];
    }
  }

  function onClick(event) {
    if (event.target === nodes.stage) {
      const part = hitPart(event);
      if (part) {
        st.selected = part;
        render();
      }
      return;
    }
    const el = event.target.closest?.('[data-action]');
    if (!el || el.disabled || el.getAttribute('aria-disabled') === 'true') {
      if (st.rodMenuOpen) {
        st.rodMenuOpen = false;
        render();
      }
      return;
    }
    const d = el.dataset;
    switch (d.action) {
      case 'toggle-rod-menu': st.rodMenuOpen = !st.rodMenuOpen; render(); break;
      case 'select-rod': st.rodMenuOpen = false; render(); onSelectRod(d.rod); break;
      case 'open-rod-shop': st.rodMenuOpen = false; render(); onOpenRodShop(); break;
      case 'select-part': st.selected = d.part; render(); break;
      case 'switch-tray':
        if (d.pulse) pulseExchange();
        else { st.tray = d.tray; render(); }
        break;
      case 'exchange-all': rememberPills(null); onExchangeAll(); break;
      case 'exchange-bucket': rememberPills(el); onExchangeBucket(d.bucket); break;
      case 'upgrade-rod':
        if (st.forging) return;
        try {
          onUpgradeRod(d.part);
        } catch (error) {
          cancelForgeCharge();
          throw error;
        }
        break;
      case 'buy-bait': onBuyBait(d.bait, Math.max(1, Number(d.qty) || 1)); break;
      case 'equip-bait': onEquipBait(d.bait || null); break;
      case 'go-fishing': onGoFishing(); break;
      default: break;
    }
  }

  function onKeyDown(event) {
    if (event.key === 'Escape' && st.rodMenuOpen) {
      st.rodMenuOpen = false;
      render();
      container.querySelector('.ws-rod-switch')?.focus?.();
      return;
    }
    const tabs = event.target.closest?.('[role="tablist"]');
    if (!tabs || !['ArrowLeft', 'ArrowRight', 'Home', 'End'].includes(event.key)) return;
    const list = [...tabs.querySelectorAll('[role="tab"]')];
    const i = list.indexOf(event.target.closest('[role="tab"]'));
    const next = event.key === 'Home' ? 0 : event.key === 'End' ? list.length - 1 : (i + (event.key === 'ArrowRight' ? 1 : -1) + list.length) % list.length;
    list[next]?.click();
    event.preventDefault();
    const region = tabs.dataset.region === 'rail' ? `[data-part="${RAIL_ORDER[next]}"]` : null;
    (region ? container.querySelector(region) : container.querySelectorAll('.ws-tray-tabs [role="tab"]')[next])?.focus?.();
  }

  const partCentre = (part) => {
    const [nx, ny] = PART_META[part]?.hotspot ?? [0.5, 0.5];
    const rect = nodes.stage?.getBoundingClientRect();
    const host = container.getBoundingClientRect();
    return rect ? { x: rect.left - host.left + nx * rect.width, y: rect.top - host.top + ny * rect.height } : { x: 0, y: 0 };
  };

  function triggerForgeChargeFx({ upgradeId, timeoutMs } = {}) {
    st.forging = upgradeId ?? st.selected ?? 'shiny_charm';
    st.forge = { phase: 'charging', part: st.forging, start: performance.now(), duration: FORGE_MS };
    render();
    const c = partCentre(st.forging);
    fx?.burst(c.x, c.y, 14, ['#ffe38a', '#ffffff'], { speed: [20, 50], life: [520, 650] });
    if (timeoutMs) {
      win.clearTimeout(st.forgeTimer);
      st.forgeTimer = win.setTimeout(cancelForgeCharge, timeoutMs);
    }
  }

  function cancelForgeCharge() {
    win.clearTimeout(st.forgeTimer);
    st.forging = null;
    st.forge = null;
    render();
  }

  function triggerForgeResultFx({ upgradeId, succeeded = true, newLevel, nextFails } = {}) {
    win.clearTimeout(st.forgeTimer);
    st.forging = null;
    const part = upgradeId ?? st.selected;
    st.forge = { phase: succeeded ? 'success' : 'fail', part, start: performance.now(), duration: succeeded ? 680 : 560 };
    render();
    const c = partCentre(part);
    if (succeeded) {
      fx?.burst(c.x, c.y, 16, ['#ffe38a', PART_META[part]?.accent ?? '#ffe38a', '#ffffff', '#f39c2b']);
      const pip = container.querySelector(`[data-pip="${newLevel}"]`);
      pip?.classList.add('forged');
      win.setTimeout(() => pip?.classList.remove('forged'), 700);
    } else {
      fx?.embers(c.x, c.y);
      fx?.floatText(c.x, c.y, '+10% 祝福', '#ffe38a', 920);
      const ins = nodes.inspector;
      ins?.classList.add('shake');
      win.setTimeout(() => ins?.classList.remove('shake'), 520);
    }
    void nextFails;
  }

  function triggerExchangeFx({ scalesEarned = 0 } = {}) {
    const icon = container.querySelector('[data-role="scale-icon"]')?.getBoundingClientRect();
    const host = container.getBoundingClientRect();
    const to = icon ? { x: icon.left - host.left + icon.width / 2, y: icon.top - host.top + icon.height / 2 } : { x: 20, y: 20 };
    return fx?.flyScales(st.pillPositions.length ? st.pillPositions : [{ x: host.width / 2, y: host.height - 40 }], to, scalesEarned) ?? 0;
  }

  function triggerBaitFx({ baitId } = {}) {
    const card = container.querySelector(`.ws-bait-card[data-bait="${baitId}"]`)?.getBoundingClientRect();
    const host = container.getBoundingClientRect();
    if (card) fx?.baitSparkle(card.left - host.left + 24, card.top - host.top + 24, baitId);
  }

  function destroy() {
    if (st.destroyed) return;
    setActive(false);
    st.destroyed = true;
    win.clearTimeout(st.pulseTimer);
    win.removeEventListener('pointerdown', onOutsidePress, true);
    if (container) {
      container.removeEventListener('click', onClick);
      container.removeEventListener('keydown', onKeyDown);
      container.removeEventListener('pointermove', onPointerMove);
      container.innerHTML = '';
    }
    fx?.destroy();
  }

  return {
    render, setActive, triggerExchangeFx, triggerForgeChargeFx, cancelForgeCharge, triggerForgeResultFx,
    triggerForgeFx: (o = {}) => triggerForgeResultFx({ ...o, succeeded: o.succeeded !== false }), triggerBaitFx, destroy,
    get forgingPart() { return st.forging; },
    get viewModel() { return st.vm; },
  };
}

export { createFishingWorkshopPanel };
