// The keyboard and key-bubble sections and their style spotlight: built-in themes and custom keyboards as
// cards, equipping and buying them, bubble sizes, importing and removing custom keyboards.
import {
  getKeyboardThemeById, getKeyBubbleThemeById, isShinyCollectionReward, isRhythmMilestoneReward, isRestaurantMilestoneReward,
  DEFAULT_KEYBOARD_THEME_ID, DEFAULT_KEY_BUBBLE_THEME_ID,
} from '../engine/shopCatalog.js?v=1';
import {
  isKeyboardThemeOwned, isKeyBubbleThemeOwned, equipKeyboardTheme, equipKeyBubbleTheme, redeemKeyboardTheme, redeemKeyBubbleTheme,
  setKeyBubbleScale, getKeyBubbleScale, normalizeKeyBubbleScale,
} from '../engine/shopEconomy.js?v=1';
import { setCustomKeyboards, getCustomKeyboardById, isCustomKeyboardId } from '../engine/customKeyboardRegistry.js?v=1';
import { KEYBOARD_KEY_SHAPES, KEYBOARD_CHASSIS_STYLES } from '../engine/customKeyboardProtocol.js?v=1';
import { FISH_SPECIES } from '../engine/fishingCatalog.js?v=1';
import { isLightColor } from '../engine/colorUtils.js?v=5';
import { renderKeyboardThumbnail, clearKeyboardThumbnailCache } from './shopThumbnails.js?v=1';
import { lazyController } from './afterFrame.js?v=1';
import { effectiveKeyboardId, effectiveBubbleId, shinyCount } from './shelfModel.js?v=1';
import { h, setBadge } from './shelfView.js?v=1';
import { listen } from '../ui/shellBridge.js?v=16';

const MAX_KEYBOARD_FILE_BYTES = 2097152;
const PRODUCT_SITE = 'https://pawvella.app';
const HEX6 = /^#[0-9a-f]{6}$/i;
const CUSTOM_DESC = Object.freeze({
  plaza: '来自键盘广场的创意 3D 键盘，全 8 物种与 60%/98% 配列通用',
  local: '本地导入的 .pavokb 创意 3D 键盘，全 8 物种与 60%/98% 配列通用',
});

// The product site's base address: the `productSiteUrl` setting when it is an https origin, else the default.
function productSiteBase(config) {
  const raw = config && typeof config.productSiteUrl === 'string' ? config.productSiteUrl.trim() : '';
  if (!raw) return PRODUCT_SITE;
  try {
    const u = new URL(raw);
    if (u.protocol !== 'https:' || u.username || u.password || u.search || u.hash) return PRODUCT_SITE;
    return `${u.origin}${u.pathname.replace(/\/+$/, '')}`;
  } catch {
    return PRODUCT_SITE;
  }
}

// A custom keyboard shown as a theme row.
function customTheme(kb) {
  const app = kb.appearance || {};
  const zones = (app.keys && app.keys.zones) || {};
  const plaza = !!(kb.isMarketplace || kb.marketplaceId);
  return {
    id: kb.id, name: kb.name || '创意键盘', price: 0, tier: 'custom', isFree: true, plaza, custom: kb,
    accent: HEX6.test(zones.accent || '') ? zones.accent : '#d97706',
    desc: typeof kb.description === 'string' && kb.description.trim() ? kb.description : CUSTOM_DESC[plaza ? 'plaza' : 'local'],
  };
}

const bubblePreviewScale = (size) => (size === null || size === undefined ? '1.000' : Math.min(1.22, Math.max(0.55, size)).toFixed(3));

function createStyleSections(ctx) {
  const { doc, $ } = ctx;
  const spot = $('style-spotlight');
  const fileInput = $('shop-kb-file-input');
  let selected = null; // {kind, id}
  let workingBubble = null;

  const shop = () => ctx.state.shop;
  const customs = () => ctx.customKeyboards();
  const themeOf = (kind, id) => {
    if (kind === 'keyboard' && isCustomKeyboardId(id)) {
      const kb = getCustomKeyboardById(id);
      return kb ? customTheme(kb) : null;
    }
    const t = kind === 'keyboard' ? getKeyboardThemeById(id) : getKeyBubbleThemeById(id);
    return t && t.id === id ? t : null;
  };
  const isOwned = (kind, theme) => (theme.custom ? true : kind === 'keyboard' ? isKeyboardThemeOwned(shop(), theme.id) : isKeyBubbleThemeOwned(shop(), theme.id));
  const effectiveId = (kind) => (kind === 'keyboard' ? effectiveKeyboardId(shop(), customs()) : effectiveBubbleId(shop()));
  const stars = () => Math.max(0, Math.floor(Number(shop().stars) || 0));
  const shiny = () => ({ count: shinyCount(ctx.state.fishing), total: FISH_SPECIES.length });

  // The spotlight's live preview loads after the first frame, or when a style spotlight first opens.
  const preview = lazyController(() => import('./styleSpotPreview.js?v=1').then((m) => m.createStyleSpotPreviewController({
    reducedMotion: ctx.reducedMotion, spotlight: spot, kbCanvas: $('style-spot-kb-canvas'), bubbleLayer: $('style-spot-bubble-layer'),
    getSelection: () => (selected ? { ...selected, custom: selected.kind === 'keyboard' ? getCustomKeyboardById(selected.id) : null } : null),
    getBubbleScale: () => workingBubble,
  })), { idle: ['stop', 'rescaleChips'] });

  // --- Cards ---

  function badge(kind, theme) {
    const equipped = isOwned(kind, theme) && effectiveId(kind) === theme.id;
    if (kind === 'bubble' && equipped) return ['使用中', 'is-equipped'];
    if (kind === 'keyboard' && theme.custom) return [theme.plaza ? '广场' : '本地', 'is-custom-kb'];
    if (isOwned(kind, theme)) return [theme.isFree ? '默认' : '已拥有', 'is-owned'];
    if (isShinyCollectionReward(theme)) return [`异色 ${shiny().count}/${shiny().total}`, 'is-prismatic'];
    if (isRhythmMilestoneReward(theme)) return ['音游解锁', 'is-prismatic'];
    if (isRestaurantMilestoneReward(theme)) return ['小馆解锁', 'is-prismatic'];
    return [`✦ ${theme.price}`, theme.tier === 'limited' ? 'is-limited' : 'is-price'];
  }

  function keyboardSub(theme) {
    const owned = isOwned('keyboard', theme);
    if (theme.custom) {
      const app = theme.custom.appearance || {};
      const shape = app.keys && app.keys.shape;
      const chassis = app.chassis && app.chassis.style;
      const label = (table, id) => (table.find((x) => x.id === id) || {}).label;
      const style = shape && shape !== 'rounded' ? label(KEYBOARD_KEY_SHAPES, shape) : chassis && chassis !== 'classic' ? label(KEYBOARD_CHASSIS_STYLES, chassis) : '';
      const author = typeof theme.custom.author === 'string' ? theme.custom.author.trim() : '';
      if (author && style) return `@${author} · ${style}`;
      if (author) return `@${author}`;
      if (style) return style;
      return theme.plaza ? '广场创意键盘' : '本地 .pavokb';
    }
    if (isShinyCollectionReward(theme)) return owned ? '异色全收集专属' : `集齐 ${shiny().total} 种异色鱼解锁`;
    if (isRhythmMilestoneReward(theme)) return owned ? '喵呜音浪专属' : '音游里程碑解锁';
    if (isRestaurantMilestoneReward(theme)) return owned ? '烟火小馆专属' : '小馆里程碑解锁';
    if (theme.tier === 'limited') return '2026 圣诞限定';
    return '跟随设置页配色与材质';
  }

  function bubbleMeta(theme) {
    const owned = isOwned('bubble', theme);
    if (isShinyCollectionReward(theme)) return owned ? '✦ 异色全收集毕业专属' : `集齐 ${shiny().total} 种异色鱼自动解锁`;
    if (isRhythmMilestoneReward(theme)) return owned ? '♪ 喵呜音浪专属 · 像素节拍气泡' : theme.rhythmHint || '在「喵呜音浪」达成里程碑自动解锁';
    if (isRestaurantMilestoneReward(theme)) return owned ? '🔥 烟火小馆专属 · 旺火分叉火苗气泡' : theme.restaurantHint || '在「烟火小馆」达成里程碑自动解锁';
    if (theme.tier === 'limited') return '2026 圣诞限定 · 键鼠手柄气泡';
    return '经典暖白底墨边按键提示';
  }

  function miniKeyboard(theme) {
    const row = (n) => h(doc, 'span', { class: 'kb-mini-row' }, ...Array.from({ length: n }, () => h(doc, 'span', { class: 'kb-mini-key' })));
    const variant = theme.custom ? 'is-custom' : { kb_xmas_holiday: 'is-xmas', kb_shiny_prismatic: 'is-prismatic', kb_rhythm_vinyl: 'is-rhythm', kb_restaurant_izakaya: 'is-restaurant' }[theme.id] || 'is-default';
    const art = h(doc, 'span', { class: `kb-mini-art ${variant}` }, row(7), row(6), h(doc, 'span', { class: 'kb-mini-row' }, h(doc, 'span', { class: 'kb-mini-key is-space' })));
    if (theme.custom) {
      const app = theme.custom.appearance || {};
      const zones = (app.keys && app.keys.zones) || {};
      const hex = (v, d) => (HEX6.test(v || '') ? v : d);
      const plain = hex(zones.plain, '#fffdf9');
      const accent = hex(zones.accent, '#f39c2b');
      const trimStyle = app.chassis && app.chassis.trimStyle;
      art.style.setProperty('--kb-base', hex(app.chassis && app.chassis.color, '#23211e'));
      art.style.setProperty('--kb-plain', plain);
      art.style.setProperty('--kb-mod', hex(zones.mod, '#e8e0cf'));
      art.style.setProperty('--kb-accent', accent);
      art.style.setProperty('--kb-space', hex(zones.space, plain));
      art.style.setProperty('--kb-trim', trimStyle && trimStyle !== 'none' ? hex(app.chassis.trimColor, accent) : 'rgba(20,19,18,0.22)');
    }
    const deco = { 'is-xmas': 10, 'is-prismatic': 3, 'is-rhythm': 4, 'is-restaurant': 1 }[variant] || 0;
    for (let i = 0; i < deco; i += 1) art.append(h(doc, 'span', { class: `kb-mini-deco kb-mini-deco-${i}` }));
    return art;
  }

  function keyboardStage(theme) {
    const chassis = theme.custom ? ((theme.custom.appearance || {}).chassis || {}).color : null;
    const dark = theme.custom ? !isLightColor(HEX6.test(chassis || '') ? chassis : '#23211e') : true;
    const stage = h(doc, 'div', { class: `style-shelf-stage ${dark ? 'is-dark-chassis' : 'is-light-chassis'}` });
    const img = h(doc, 'img', { class: 'kb-thumb-3d-img', alt: theme.name, draggable: 'false', decoding: 'async' });
    const art = miniKeyboard(theme);
    const show = (url) => {
      if (!url) return;
      img.src = url;
      art.remove();
    };
    const url = renderKeyboardThumbnail(theme.id, theme.custom || null, { onReady: show });
    if (url) {
      img.src = url;
      stage.append(img);
    } else stage.append(art, img);
    return stage;
  }

  function bubbleStage(theme) {
    const size = getKeyBubbleScale(shop(), theme.id);
    const stage = h(doc, 'div', { class: 'bubble-mini-stage' });
    stage.style.setProperty('--bubble-preview-scale', bubblePreviewScale(size));
    stage.append(h(doc, 'div', { class: 'key-chip-layer', dataset: { chipTheme: theme.id } },
      ...['⌘', 'A', '左键'].map((t, i) => h(doc, 'span', { class: `floating-key-chip${i === 2 ? ' is-mouse-chip' : ''}`, text: t }))));
    return stage;
  }

  function equipButton(kind, theme) {
    const on = effectiveId(kind) === theme.id;
    const btn = h(doc, 'button', {
      class: `style-card-equip-btn${on ? ' is-equipped' : ''}`, type: 'button', text: on ? '使用中 ✓' : '装备',
      title: on ? '当前已装备此键盘' : `直接装备「${theme.name}」`, 'aria-pressed': on ? 'true' : 'false', disabled: on,
    });
    btn.addEventListener('click', (e) => {
      e.stopPropagation();
      styleAction(kind, theme);
    });
    return btn;
  }

  function styleCard(kind, theme) {
    const owned = isOwned(kind, theme);
    const equipped = owned && effectiveId(kind) === theme.id;
    const card = h(doc, 'div', {
      class: `shelf-card style-shelf-card${kind === 'keyboard' ? ' is-kb-card' : ''} tier-${theme.tier || 'free'}${equipped ? ' is-equipped' : ''}`,
      role: 'button', tabindex: '0', dataset: { styleKind: kind, styleId: theme.id },
    });
    const [text, cls] = badge(kind, theme);
    card.append(h(doc, 'span', { class: `shelf-badge ${cls}`, text }));
    if (kind === 'keyboard') {
      card.append(keyboardStage(theme));
      const foot = h(doc, 'div', { class: 'style-card-foot' },
        h(doc, 'div', { class: 'style-card-text' }, h(doc, 'div', { class: 'style-card-name', text: theme.name, title: theme.name }), h(doc, 'div', { class: 'style-card-sub', text: keyboardSub(theme) })));
      if (owned) foot.append(equipButton(kind, theme));
      card.append(foot);
      if (theme.custom) {
        const del = h(doc, 'button', { class: 'style-card-del', type: 'button', text: '×', title: theme.plaza ? '移出本地槽位（云端永久保留）' : '移除本地创意键盘' });
        del.addEventListener('click', (e) => {
          e.stopPropagation();
          removeKeyboard(theme.custom, { closeSpotlight: false });
        });
        card.append(del);
      }
    } else {
      card.append(bubbleStage(theme));
      const dot = h(doc, 'span', { class: 'rod-tier-dot' });
      dot.style.background = theme.accent || '#6b6359';
      card.append(h(doc, 'div', { class: 'style-card-text' },
        h(doc, 'div', { class: 'style-card-title' }, dot, h(doc, 'span', { class: 'style-card-name', text: theme.name })),
        h(doc, 'div', { class: 'style-shelf-meta', text: bubbleMeta(theme) })));
    }
    card.addEventListener('click', (e) => {
      if (e.target.closest('button')) return;
      openSpotlight(kind, theme.id);
    });
    card.addEventListener('keydown', (e) => {
      if (e.target !== card || (e.key !== 'Enter' && e.key !== ' ')) return;
      e.preventDefault();
      openSpotlight(kind, theme.id);
    });
    return card;
  }

  function patchCard(card) {
    const kind = card.dataset.styleKind;
    const theme = themeOf(kind, card.dataset.styleId);
    if (!theme) return;
    const owned = isOwned(kind, theme);
    card.classList.toggle('is-equipped', owned && effectiveId(kind) === theme.id);
    let [text, cls] = badge(kind, theme);
    if (kind === 'keyboard' && text === '使用中') [text, cls] = [theme.isFree ? '默认' : '已拥有', 'is-owned'];
    setBadge(card.querySelector('.shelf-badge'), text, cls);
    const old = card.querySelector('.style-card-equip-btn');
    // The equip button is made again only when it turns on or off.
    if (old) {
      if (old.classList.contains('is-equipped') !== (effectiveId(kind) === theme.id)) old.replaceWith(equipButton(kind, theme));
    } else if (owned && kind === 'keyboard') card.querySelector('.style-card-foot')?.append(equipButton(kind, theme));
    if (kind === 'bubble') card.querySelector('.bubble-mini-stage')?.style.setProperty('--bubble-preview-scale', bubblePreviewScale(getKeyBubbleScale(shop(), theme.id)));
  }

  // --- Sections ---

  function iconButton(cls, attrs, text, onClick) {
    const btn = h(doc, 'button', { class: cls, type: 'button', ...attrs, text });
    btn.addEventListener('click', onClick);
    return btn;
  }

  function buildKeyboardBody(body, section) {
    const list = customs().map(customTheme);
    const actions = h(doc, 'div', { class: 'kb-group-actions' },
      iconButton('kb-icon-btn', { 'data-shop-import-kb': '', title: '导入本地 .pavokb 键盘包', 'aria-label': '导入本地 .pavokb 键盘包' }, '⇪', () => fileInput.click()));
    if (ctx.inShell && ctx.plaza.has()) {
      actions.append(iconButton('kb-icon-btn', { 'data-shop-sync-kb': '', title: '同步云端已领养的广场键盘', 'aria-label': '同步云端已领养的广场键盘' }, '⟳',
        (e) => ctx.plaza.syncCloudKeyboards(e.currentTarget)));
    }
    const base = productSiteBase(ctx.state.config);
    actions.append(iconButton('kb-pill', { 'data-open-kb-url': `${base}/keyboard-studio`, 'data-open-kb-local': './keyboard-studio.html' }, '去做键盘',
      () => ctx.openLink(`${productSiteBase(ctx.state.config)}/keyboard-studio`, './keyboard-studio.html')));
    if (ctx.plaza.has() || !ctx.inShell) {
      actions.append(iconButton('kb-pill is-primary', { 'data-open-kb-plaza': '', title: '浏览并一键免费获取或星光兑换广场键盘' }, '键盘广场', () => openPlaza()));
    }
    body.append(h(doc, 'div', { class: 'kb-group-head' },
      h(doc, 'div', { class: 'kb-group-title' }, h(doc, 'span', { text: '我的创意键盘' }), list.length ? h(doc, 'span', { class: 'kb-group-chip', text: `${list.length} 把` }) : null),
      actions));
    if (list.length > 0) body.append(h(doc, 'div', { class: 'style-grid' }, ...list.map((t) => styleCard('keyboard', t))));
    else {
      const note = h(doc, 'div', { class: 'kb-custom-empty' }, h(doc, 'span', { text: '还没有创意键盘，去广场免费挑选一把或导入本地' }), h(doc, 'code', { text: '.pavokb' }), h(doc, 'span', { text: '即可装备。' }));
      if (ctx.plaza.has() || !ctx.inShell) note.append(iconButton('kb-link-btn', { 'data-empty-open-plaza': '' }, '去挑一把 →', () => openPlaza()));
      body.append(note);
    }
    body.append(h(doc, 'div', { class: 'kb-group-head is-second' },
      h(doc, 'div', { class: 'kb-group-title' }, h(doc, 'span', { text: '基础与官方主题' }), h(doc, 'span', { class: 'kb-group-sub', text: '默认键盘跟随设置页配色与材质' }))));
    body.append(h(doc, 'div', { class: 'style-grid' }, ...section.items.map((t) => styleCard('keyboard', t))));
  }

  function buildBubbleBody(body, section) {
    body.append(h(doc, 'div', { class: 'style-grid' }, ...section.items.map((t) => styleCard('bubble', t))));
  }

  // The plaza in the shell; its web page standalone.
  function openPlaza() {
    if (ctx.inShell) ctx.plaza.open('browse');
    else ctx.win.open('./keyboard-gallery.html', '_blank', 'noopener');
  }

  // --- Style action ---

  function styleAction(kind, theme) {
    const owned = isOwned(kind, theme);
    if (owned && effectiveId(kind) === theme.id) return;
    if (owned) {
      if (ctx.inShell) {
        ctx.setShop({ ...ctx.state.shop, [kind === 'keyboard' ? 'equippedKeyboardId' : 'equippedBubbleId']: theme.id });
        ctx.emit(kind === 'keyboard' ? 'shop-equip-keyboard' : 'shop-equip-bubble', kind === 'keyboard' ? { keyboardId: theme.id } : { bubbleId: theme.id });
      } else {
        const r = (kind === 'keyboard' ? equipKeyboardTheme : equipKeyBubbleTheme)(shop(), theme.id, { now: ctx.now() });
        if (r.ok) ctx.adopt(r.state);
        ctx.saveStandaloneShop();
      }
      ctx.toast.show(`已装备「${theme.name}」`);
      ctx.render(true);
      return;
    }
    if (isShinyCollectionReward(theme)) {
      if (ctx.inShell) ctx.fire('open_fishing_overlay');
      else ctx.toast.show(`集齐全部 ${shiny().total} 种异色鱼后自动解锁「${theme.name}」`);
      return;
    }
    if (isRhythmMilestoneReward(theme)) {
      if (ctx.inShell) ctx.fire('open_rhythm_overlay');
      else ctx.toast.show(theme.rhythmHint || `在「喵呜音浪」达成里程碑自动解锁「${theme.name}」`);
      return;
    }
    if (isRestaurantMilestoneReward(theme)) {
      if (ctx.inShell) ctx.fire('open_restaurant_overlay');
      else ctx.toast.show(theme.restaurantHint || `在「烟火小馆」达成里程碑自动解锁「${theme.name}」`);
      return;
    }
    if (stars() < theme.price) {
      ctx.toast.show(`星星不足（需要 ${theme.price}✦，当前 ${stars()}✦）`);
      return;
    }
    if (ctx.inShell) {
      ctx.emit(kind === 'keyboard' ? 'shop-redeem-keyboard' : 'shop-redeem-bubble', kind === 'keyboard' ? { keyboardId: theme.id } : { bubbleId: theme.id, scale: workingBubbleFor(theme.id) });
      return;
    }
    const r = kind === 'keyboard' ? redeemKeyboardTheme(shop(), theme.id, { now: ctx.now() })
      : redeemKeyBubbleTheme(shop(), theme.id, { now: ctx.now(), scale: workingBubbleFor(theme.id) });
    if (!r.ok) {
      ctx.toast.show('兑换失败，请检查星星余额或限定时间');
      return;
    }
    ctx.adopt(r.state);
    ctx.saveStandaloneShop();
    ctx.toast.show(`兑换成功！已装备「${theme.name}」`);
    ctx.render(true);
  }

  const workingBubbleFor = (id) => (selected && selected.kind === 'bubble' && selected.id === id ? workingBubble : getKeyBubbleScale(shop(), id));

  function onRedeemResult(kind, p) {
    if (!p || typeof p !== 'object') return;
    const id = kind === 'keyboard' ? p.keyboardId : p.bubbleId;
    const theme = id ? themeOf(kind, id) : null;
    if (p.ok) ctx.toast.show(theme ? `兑换成功！已装备「${theme.name}」` : kind === 'keyboard' ? '键盘样式兑换成功！' : '气泡样式兑换成功！');
    else {
      const text = {
        insufficient_stars: '星星不足，继续敲键、专注或钓鱼即可赚取 ✦', milestone_only: '集齐全部 100 种异色鱼后自动解锁',
        season_unavailable: kind === 'keyboard' ? '该圣诞限定键盘已下架' : '该圣诞限定气泡已下架', save_failed: '兑换未能保存，星星已退回，请稍后重试',
      }[p.reason];
      if (text) ctx.toast.show(text);
    }
    ctx.render(true);
  }

  // --- Style spotlight ---

  function openSpotlight(kind, id) {
    const theme = themeOf(kind, id);
    if (!theme) return;
    if (ctx.spotlight.isOpen()) ctx.spotlight.close();
    if (ctx.rods.isOpen()) ctx.rods.close();
    preview.stop();
    selected = { kind, id };
    if (kind === 'bubble') workingBubble = getKeyBubbleScale(shop(), id);
    spot.classList.remove('is-hidden');
    renderSpotlight();
    preview.start();
    if (kind === 'keyboard') ctx.emit('shop-preview-keyboard', { keyboardId: id });
    else ctx.emit('shop-preview-bubble', { bubbleId: id, scale: workingBubble });
  }

  function closeSpotlight() {
    if (!selected) return;
    const kind = selected.kind;
    preview.stop();
    selected = null;
    spot.classList.add('is-hidden');
    if (kind === 'keyboard') ctx.emit('shop-preview-keyboard', { keyboardId: null });
    else ctx.emit('shop-preview-bubble', { bubbleId: null });
  }

  $('style-spot-close').addEventListener('click', closeSpotlight);
  spot.addEventListener('click', (e) => { if (e.target === spot) closeSpotlight(); });
  $('style-spot-cta').addEventListener('click', () => {
    if (!selected) return;
    const theme = themeOf(selected.kind, selected.id);
    if (theme) styleAction(selected.kind, theme);
  });
  $('style-spot-delete').addEventListener('click', () => {
    const kb = selected && selected.kind === 'keyboard' ? getCustomKeyboardById(selected.id) : null;
    if (kb) removeKeyboard(kb, { closeSpotlight: true });
  });

  function kicker(kind, theme) {
    if (theme.custom) return theme.plaza ? '创意键盘 · 来自键盘广场云端同步' : '创意键盘 · 本地导入 .pavokb';
    if (isShinyCollectionReward(theme)) return '异色图鉴 100/100 终极毕业专属 · 不可购买';
    if (isRhythmMilestoneReward(theme)) return '「喵呜音浪」音游里程碑专属 · 不可购买';
    if (isRestaurantMilestoneReward(theme)) return '「烟火小馆」厨神里程碑专属 · 不可购买';
    if (theme.tier === 'limited') return '2026 圣诞限定 · 已兑换永久保留';
    return kind === 'keyboard' ? '内置免费 · 跟随设置页键鼠配色' : '内置免费 · 经典按键提示气泡';
  }

  function ctaOf(kind, theme) {
    const owned = isOwned(kind, theme);
    if (owned && effectiveId(kind) === theme.id) return { text: '当前使用中 ✓', cls: 'is-equipped', disabled: true };
    if (owned) return { text: kind === 'keyboard' ? '装备此键盘样式' : '装备此气泡样式' };
    if (isShinyCollectionReward(theme)) return { text: `异色图鉴 ${shiny().count}/${shiny().total} 解锁 · 前往钓鱼 →` };
    if (isRhythmMilestoneReward(theme)) return { text: '达成音游里程碑解锁 · 打开喵呜音浪 →' };
    if (isRestaurantMilestoneReward(theme)) return { text: '达成小馆里程碑解锁 · 打开烟火小馆 →' };
    if (stars() >= theme.price) return { text: `✦ ${theme.price} 兑换并装备` };
    return { text: `还差 ${theme.price - stars()} ✦（当前 ${stars()}✦）`, cls: 'is-insufficient' };
  }

  function renderSpotlight() {
    if (!selected) return;
    const { kind, id } = selected;
    const theme = themeOf(kind, id);
    if (!theme) {
      closeSpotlight();
      return;
    }
    $('style-spot-stage').className = `style-spot-stage tier-${theme.tier || 'free'}`;
    $('style-spot-kb-canvas').classList.toggle('is-hidden', kind !== 'keyboard');
    $('style-spot-bubble-stage').classList.toggle('is-hidden', kind !== 'bubble');
    $('style-spot-stage-pill').textContent = kind === 'keyboard' ? '全 8 宠通用 · 实时 3D 键盘预览' : '全 8 宠通用 · 键盘 / 鼠标 / 手柄气泡';
    const k = $('style-spot-kicker');
    k.textContent = kicker(kind, theme);
    k.style.color = theme.accent || '#6b6359';
    $('style-spot-title').textContent = theme.name;
    $('style-spot-desc').textContent = theme.desc || '';
    $('style-spot-delete').classList.toggle('is-hidden', !theme.custom);
    $('style-spot-bubble-scale-block').classList.toggle('is-hidden', kind !== 'bubble');
    const c = ctaOf(kind, theme);
    const cta = $('style-spot-cta');
    cta.className = `rod-spot-cta${c.cls ? ` ${c.cls}` : ''}`;
    cta.textContent = c.text;
    cta.disabled = !!c.disabled;
    $('style-spot-hint').textContent = kind === 'bubble' ? '佩戴后全 8 物种的键盘、鼠标与手柄提示气泡统一切换，支持手动云同步'
      : theme.id === DEFAULT_KEYBOARD_THEME_ID ? '切回默认后，设置页中的键鼠配色与布丁/果冻材质将自动生效'
        : '佩戴后全 8 物种与 60%/98% 键盘同步生效，支持在设置「同步备份」中手动云同步';
    renderBubbleScales();
  }

  // --- Bubble size ---

  const range = $('style-spot-bubble-scale-range');
  range.addEventListener('input', () => setBubbleSize(Number(range.value) / 100));
  $('style-spot-bubble-scale-reset').addEventListener('click', () => {
    setBubbleSize(null);
    ctx.toast.show('已恢复跟随宠物自适应大小');
  });

  function setBubbleSize(value) {
    if (!selected || selected.kind !== 'bubble') return;
    const id = selected.id;
    const auto = value === null || value === '' || value === 'auto' || value === 'default';
    workingBubble = auto ? null : normalizeKeyBubbleScale(value);
    if (isKeyBubbleThemeOwned(shop(), id)) {
      const r = setKeyBubbleScale(shop(), id, workingBubble, ctx.now());
      if (r.ok) ctx.adopt(r.state);
      if (ctx.inShell) ctx.emit('shop-set-bubble-scale', { bubbleId: id, scale: workingBubble });
      else ctx.saveStandaloneShop();
    }
    ctx.emit('shop-preview-bubble', { bubbleId: id, scale: workingBubble });
    renderBubbleScales();
  }

  function renderBubbleScales() {
    for (const card of doc.querySelectorAll('.style-shelf-card[data-style-kind="bubble"]')) {
      card.querySelector('.bubble-mini-stage')?.style.setProperty('--bubble-preview-scale', bubblePreviewScale(getKeyBubbleScale(shop(), card.dataset.styleId)));
    }
    if (!selected || selected.kind !== 'bubble') return;
    if (doc.activeElement !== range) range.value = String(workingBubble === null ? 100 : Math.round(workingBubble * 100));
    $('style-spot-bubble-scale-val').textContent = workingBubble === null ? '跟随宠物' : `${Math.round(workingBubble * 100)}%`;
    $('style-spot-bubble-scale-reset').classList.toggle('is-hidden', workingBubble === null);
    preview.rescaleChips();
  }

  function reloadWorkingBubbleScale() {
    if (selected && selected.kind === 'bubble' && doc.activeElement !== range) workingBubble = getKeyBubbleScale(shop(), selected.id);
  }

  // --- Custom keyboards ---

  // With `skipUnchanged`, a list the same as the page's (at start-up, the usual answer) drops no images and
  // renders nothing.
  async function loadCustomKeyboards({ render = true, skipUnchanged = false } = {}) {
    const list = await ctx.invoke('list_custom_keyboards').catch(() => []);
    const before = JSON.stringify(customs());
    setCustomKeyboards(Array.isArray(list) ? list : []);
    if (skipUnchanged && JSON.stringify(customs()) === before) return;
    clearKeyboardThumbnailCache();
    if (render) ctx.render(true);
  }

  function startCustomKeyboards() {
    loadCustomKeyboards({ skipUnchanged: true });
    listen('custom-keyboards-changed', (e) => {
      const list = e && 'payload' in e ? e.payload : e;
      clearKeyboardThumbnailCache();
      setCustomKeyboards(Array.isArray(list) ? list : []);
      ctx.render(true);
      ctx.plaza.rerender();
    });
  }

  function readBase64(file) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => {
        const text = String(reader.result || '');
        resolve(text.slice(text.indexOf(',') + 1));
      };
      reader.onerror = () => reject(reader.error || new Error('read failed'));
      reader.readAsDataURL(file);
    });
  }

  fileInput.addEventListener('change', async () => {
    const file = fileInput.files && fileInput.files[0];
    fileInput.value = '';
    if (!file) return;
    if (!ctx.inShell) {
      ctx.toast.show('请在帕维桌面端装扮商店中导入本地 .pavokb 键盘文件');
      return;
    }
    if (!(file.size > 0) || file.size > MAX_KEYBOARD_FILE_BYTES) {
      ctx.toast.show('键盘文件体积无效（最大 2 MB）');
      return;
    }
    try {
      const fileB64 = await readBase64(file);
      const answer = await ctx.invoke('import_custom_keyboard', { fileB64 });
      await loadCustomKeyboards({ render: false });
      const kb = answer && answer.keyboard;
      if (kb && typeof kb.id === 'string' && kb.id) {
        equipCustomKeyboard(kb.id);
        ctx.toast.show(`已导入并装备创意键盘「${kb.name || '创意键盘'}」`);
      } else ctx.toast.show('自定义键盘已导入');
      ctx.render(true);
    } catch (error) {
      ctx.toast.show(errorText(error) || '导入 .pavokb 键盘失败');
    }
  });

  const errorText = (e) => (typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : '');

  function fallBackIfWorn(kb) {
    if ((shop().equippedKeyboardId || DEFAULT_KEYBOARD_THEME_ID) !== kb.id) return;
    ctx.setShop({ ...ctx.state.shop, equippedKeyboardId: DEFAULT_KEYBOARD_THEME_ID });
    if (ctx.inShell) ctx.emit('shop-equip-keyboard', { keyboardId: DEFAULT_KEYBOARD_THEME_ID });
    else ctx.saveStandaloneShop();
  }

  async function removeKeyboard(kb, { closeSpotlight: closing = false } = {}) {
    const name = kb.name || '创意键盘';
    if (!ctx.inShell) {
      setCustomKeyboards(customs().filter((k) => k.id !== kb.id));
      fallBackIfWorn(kb);
      if (closing) closeSpotlight();
      ctx.render(true);
      ctx.toast.show(`已移除创意键盘「${name}」`);
      return;
    }
    try {
      await ctx.invoke('delete_custom_keyboard', { keyboardId: kb.id });
      fallBackIfWorn(kb);
      await loadCustomKeyboards({ render: true });
      if (closing) closeSpotlight();
      ctx.toast.show(`已移除创意键盘「${name}」`);
    } catch (error) {
      ctx.toast.show(errorText(error) || '移除创意键盘失败');
    }
  }

  function equipCustomKeyboard(id) {
    if (!id) return false;
    ctx.setShop({ ...ctx.state.shop, equippedKeyboardId: id });
    ctx.emit('shop-equip-keyboard', { keyboardId: id });
    return true;
  }

  return {
    styleCard, patchCard, buildKeyboardBody, buildBubbleBody, openSpotlight, closeSpotlight, renderSpotlight, renderBubbleScales,
    reloadWorkingBubbleScale, onRedeemResult, startCustomKeyboards, loadCustomKeyboards, equipCustomKeyboard, removeKeyboard,
    isOpen: () => selected !== null, selected: () => selected, effectiveKeyboardId: () => effectiveId('keyboard'),
    effectiveBubbleId: () => effectiveId('bubble'), preview, DEFAULT_KEY_BUBBLE_THEME_ID,
  };
}

export { createStyleSections, productSiteBase, customTheme, bubblePreviewScale, MAX_KEYBOARD_FILE_BYTES };
