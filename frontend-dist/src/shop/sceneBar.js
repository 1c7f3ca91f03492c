// The scene bar (日常, 专注, 音乐) with its liquid thumb, the scene meta beside the equipped bar, the scene
// preview lease on the desktop pet and the two scene actions.
import { isSceneOutfitCustomized, copyNormalOutfitToScene, clearSceneOutfitOverride } from '../engine/shopEconomy.js?v=1';
import { SCENES, sceneLabel } from './shelfModel.js?v=1';
import { createLiquidThumb } from './liquidThumb.js?v=1';
import { h } from './shelfView.js?v=1';

const FLOW_MS = 260;
const PRIORITY = '生效优先级：音乐 > 专注 > 日常';

function createSceneBar(ctx) {
  const { doc, $ } = ctx;
  const bar = $('shop-scene-bar');
  const meta = $('shop-scene-meta-inline');
  bar.setAttribute('role', 'tablist');
  bar.setAttribute('aria-label', `选择穿搭场景（${PRIORITY}）`);
  bar.title = PRIORITY;
  const buttons = SCENES.map((scene) => {
    const btn = h(doc, 'button', { class: 'scene-seg-btn', type: 'button', role: 'tab', dataset: { scene } },
      h(doc, 'span', { class: 'scene-seg-label', text: sceneLabel(scene) }), h(doc, 'span', { class: 'scene-seg-badge' }));
    btn.addEventListener('click', () => choose(scene));
    bar.append(btn);
    return btn;
  });
  const thumb = createLiquidThumb(bar, { reducedMotion: () => ctx.reducedMotion });
  let flowTimer = null;
  let placed = false;
  if (typeof ResizeObserver === 'function') new ResizeObserver(() => thumb.place(activeButton(), { animate: false })).observe(bar);

  const activeButton = () => buttons.find((b) => b.dataset.scene === ctx.view.scene);
  const custom = (scene) => scene !== 'normal' && isSceneOutfitCustomized(ctx.state.shop, ctx.view.species, scene);

  function render() {
    for (const btn of buttons) {
      const scene = btn.dataset.scene;
      const on = scene === ctx.view.scene;
      btn.classList.toggle('active', on);
      btn.setAttribute('aria-selected', on ? 'true' : 'false');
      btn.title = scene === 'normal' ? '日常默认搭配' : custom(scene) ? `${sceneLabel(scene)}状态已启用独立搭配` : `${sceneLabel(scene)}状态当前跟随日常，换装即独立生效`;
      btn.querySelector('.scene-seg-badge').replaceChildren(...(custom(scene) ? [h(doc, 'span', { class: 'scene-dot' })] : []));
    }
    if (!placed) {
      placed = true;
      requestAnimationFrame(() => thumb.place(activeButton(), { animate: false }));
    }
    renderMeta();
  }

  function renderMeta() {
    const scene = ctx.view.scene;
    if (scene === 'normal') {
      meta.classList.add('is-hidden');
      meta.replaceChildren();
      return;
    }
    meta.classList.remove('is-hidden');
    const own = custom(scene);
    const label = sceneLabel(scene);
    const pill = h(doc, 'span', {
      class: `scene-status-pill${own ? ' is-custom' : ''}`, text: own ? `${label}独立中` : '跟随日常',
      title: own ? `${label}状态已启用独立搭配（优先级：音乐 > 专注 > 日常）` : '当前跟随日常搭配，任意换装即独立生效',
    });
    const action = own ? 'reset_follow' : 'copy_normal';
    const btn = h(doc, 'button', { class: 'scene-action-btn', type: 'button', text: own ? '恢复跟随日常' : '复制日常', dataset: { sceneAction: action } });
    btn.addEventListener('click', () => runAction(action));
    meta.replaceChildren(pill, btn);
  }

  function choose(scene) {
    if (scene === ctx.view.scene) return;
    ctx.view.scenePicked = true;
    ctx.spotlight.flushColorCommit({ refresh: false });
    ctx.spotlight.close({ restoreSpecies: false });
    const dir = SCENES.indexOf(scene) >= SCENES.indexOf(ctx.view.scene) ? 1 : -1;
    ctx.view.scene = scene;
    ctx.tryon.setComparing(false);
    ctx.checkout.closeCheckoutModal();
    if (ctx.tryOnActive()) ctx.tryon.sendOutfitPreview({ ensureAwake: false, triggerReact: false });
    else sendScenePreview();
    ctx.render(false);
    thumb.place(activeButton(), { animate: true, direction: dir });
    meta.style.setProperty('--flow-dir', String(dir));
    meta.classList.add('is-scene-flowing');
    clearTimeout(flowTimer);
    flowTimer = setTimeout(() => meta.classList.remove('is-scene-flowing'), FLOW_MS);
  }

  // The scene shown on the desktop pet, leased: cleared again when the shop stops looking.
  function sendScenePreview() {
    if (!ctx.inShell) return;
    const species = ctx.view.species;
    const scene = ctx.view.scene;
    if (scene === 'normal' && species === ctx.desktopSpecies()) {
      ctx.view.previewedSpecies = null;
      ctx.view.previewedScene = null;
      ctx.emit('shop-preview-scene', { scene: null });
      return;
    }
    ctx.view.previewedSpecies = species === ctx.desktopSpecies() ? null : species;
    ctx.view.previewedScene = scene === 'normal' ? null : scene;
    ctx.emit('shop-preview-scene', { scene, species });
  }

  function runAction(action) {
    const scene = ctx.view.scene;
    if (scene === 'normal') return;
    const run = action === 'copy_normal' ? copyNormalOutfitToScene : clearSceneOutfitOverride;
    const r = run(ctx.state.shop, ctx.view.species, scene, { now: ctx.now() });
    if (!r.ok) return;
    ctx.adopt(r.state);
    if (ctx.inShell) ctx.emit('shop-scene-action', { action, species: ctx.view.species, scene });
    else ctx.saveStandaloneShop();
    const label = sceneLabel(scene);
    ctx.toast.show(action === 'copy_normal' ? `已复制日常搭配到「${label}」` : `「${label}」已恢复跟随日常`);
    ctx.render(true);
  }

  return { render, sendScenePreview, runAction, stop: () => thumb.stop(), get thumbMoving() { return thumb.moving; } };
}

export { createSceneBar };
