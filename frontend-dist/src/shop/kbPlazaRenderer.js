// The keyboard plaza's browse grid and cloud keyboard list, rebuilt from the panel state on every call.
// Everything taken from the server (names, descriptions, authors, errors, the search) goes in as text.
import { h, clear } from '../ui/domBuild.js?v=1';

const SVG = 'http://www.w3.org/2000/svg';
const MAX_CARDS = 50 * 24;  // every page the feed can load, 24 keyboards each

// A 28 × 28 line drawing of a keyboard in the current text colour.
function keyboardIcon() {
  const svg = document.createElementNS(SVG, 'svg');
  for (const [k, v] of Object.entries({ width: 28, height: 28, viewBox: '0 0 28 28', fill: 'none', stroke: 'currentColor',
    'stroke-width': 1.6, 'stroke-linecap': 'round', 'stroke-linejoin': 'round', 'aria-hidden': 'true' })) svg.setAttribute(k, String(v));
  const shapes = [['rect', { x: 3, y: 8, width: 22, height: 13, rx: 2.5 }], ['path', { d: 'M7 12h1M11 12h1M15 12h1M19 12h1M7 16h1M19 16h1M11 16h6' }]];
  for (const [tag, attrs] of shapes) {
    const node = document.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
    svg.append(node);
  }
  return svg;
}

const fallback = () => h('div', { class: 'kb-plaza-cover-fallback' }, keyboardIcon());
const price = (item) => Math.max(0, Math.floor(Number(item && item.priceStars) || 0));
const text = (v) => (typeof v === 'string' ? v : '');

function coverImage(cls, url, name, box = null) {
  const img = h('img', { class: cls, src: url, alt: name, loading: 'lazy' });
  img.addEventListener('error', () => {
    img.remove();
    if (box) box.prepend(fallback());
  }, { once: true });
  return img;
}

function ctaFor({ busy, installed, inUse, owned, cost, confirming }) {
  if (busy) return { label: '正在获取…', disabled: true };
  if (installed && inUse) return { label: '使用中', cls: 'is-equip', disabled: true };
  if (installed) return { label: '立即装备', cls: 'is-equip' };
  if (owned) return { label: '装到桌面' };
  if (cost === 0) return { label: '免费装到桌面' };
  if (confirming) return { label: `确认消耗 ✦ ${cost}`, cls: 'is-confirm' };
  return { label: `✦ ${cost} 兑换` };
}

function browseCard(item, { st, equippedId, findInstalledLocalKeyboardByMarketId, handleKbPlazaAcquireOrPin }) {
  const installed = findInstalledLocalKeyboardByMarketId(item.id) || null;
  const viewer = item.viewer && typeof item.viewer === 'object' ? item.viewer : {};
  const owned = !!installed || viewer.owned === true || viewer.isAuthor === true;
  const cost = price(item);
  const busy = !!(st.busyIds && st.busyIds.has(item.id));
  const name = text(item.name);
  const description = text(item.description);

  const box = h('div', { class: 'kb-plaza-cover-wrap' });
  box.append(item.coverUrl ? coverImage('kb-plaza-cover', item.coverUrl, name, box) : fallback());
  box.append(h('span', { class: cost === 0 ? 'kb-plaza-price-tag is-free' : 'kb-plaza-price-tag' }, cost === 0 ? '免费' : `✦ ${cost}`));
  if (installed) box.append(h('span', { class: 'kb-plaza-state-tag' }, '已装桌面'));
  else if (owned) box.append(h('span', { class: 'kb-plaza-state-tag is-cloud' }, '云端已拥有'));

  const cta = ctaFor({ busy, installed, inUse: !!installed && installed.id === equippedId, owned, cost, confirming: st.confirmBuyId === item.id });
  const button = h('button', { type: 'button', class: cta.cls ? `kb-plaza-cta ${cta.cls}` : 'kb-plaza-cta', disabled: !!cta.disabled }, cta.label);
  button.addEventListener('click', () => handleKbPlazaAcquireOrPin(item));
  const author = item.author && text(item.author.displayName) ? item.author.displayName : '帕维创作者';
  const likes = Math.max(0, Math.floor(Number(item.likesCount) || 0));
  const body = h('div', { class: 'kb-plaza-body' },
    h('div', { class: 'kb-plaza-name', title: description ? `${name} · ${description}` : name }, name),
    h('div', { class: 'kb-plaza-meta' }, h('span', { class: 'kb-plaza-author' }, author), h('span', {}, `♡ ${likes}`)),
    button);
  return h('article', { class: 'kb-plaza-item', dataset: { kbId: text(item.id) } }, box, body);
}

function renderKbPlazaBrowseGridDom({
  kbPlazaState: st, kbPlazaGridEl: grid, kbPlazaStatusEl: status, kbPlazaLoadWrapEl: wrap, kbPlazaLoadMoreBtn: more,
  findInstalledLocalKeyboardByMarketId, getEffectiveEquippedKeyboardId, getShop, handleKbPlazaAcquireOrPin,
}) {
  if (!grid || !status) return;
  clear(grid);
  const items = Array.isArray(st.items) ? st.items : [];
  const showStatus = (line) => {
    status.textContent = line;
    status.classList.remove('is-hidden');
    if (wrap) wrap.classList.add('is-hidden');
  };
  if (st.loading && items.length === 0) return showStatus('正在加载键盘广场作品…');
  if (st.error && items.length === 0) return showStatus(String(st.error));
  if (items.length === 0) {
    const q = text(st.q).trim();
    return showStatus(q ? `没有找到与「${q}」相关的广场键盘` : '键盘广场暂时还没有公开作品，欢迎点击「去做键盘」创作第一把！');
  }
  status.classList.add('is-hidden');
  const equippedId = getEffectiveEquippedKeyboardId(getShop());
  const card = { st, equippedId, findInstalledLocalKeyboardByMarketId, handleKbPlazaAcquireOrPin };
  const cards = document.createDocumentFragment();
  for (const item of items.slice(0, MAX_CARDS)) cards.append(browseCard(item, card));
  grid.append(cards);
  if (wrap) wrap.classList.toggle('is-hidden', !st.hasMore);
  if (more) {
    more.disabled = !!st.loading;
    more.textContent = st.loading ? '正在加载…' : '加载更多键盘';
  }
}

function cloudRow(kb, { equippedId, findInstalledLocalKeyboardByMarketId, equipLocalCustomKeyboardAndNotify, closeKbPlazaModal, onToggleCloudPin }) {
  const name = text(kb.name);
  const pinned = kb.pinnedDesktop === true;
  const version = Math.floor(Number(kb.skinVersion) || 0) || 1;
  const installed = findInstalledLocalKeyboardByMarketId(kb.id) || null;
  const left = h('div', { class: 'kb-plaza-cloud-left' });
  if (kb.coverUrl) left.append(coverImage('kb-plaza-cloud-thumb', kb.coverUrl, name));
  left.append(h('div', { class: 'kb-plaza-cloud-info' },
    h('div', { class: 'kb-plaza-cloud-name' }, name),
    h('div', { class: 'kb-plaza-cloud-sub' }, `v${version} · ${pinned ? '已装在桌面' : '仅存云端'}`)));
  const actions = h('div', { class: 'kb-plaza-cloud-actions' });
  if (installed) {
    const inUse = installed.id === equippedId;
    const equip = h('button', { type: 'button', class: 'kb-action-pill is-accent', disabled: inUse }, inUse ? '使用中' : '装备');
    equip.addEventListener('click', () => {
      if (installed.id === equippedId) return;
      equipLocalCustomKeyboardAndNotify(installed);
      closeKbPlazaModal();
    });
    actions.append(equip);
  }
  const pin = h('button', { type: 'button', class: 'kb-action-pill' }, pinned ? '移出本地' : '装到桌面');
  pin.addEventListener('click', () => onToggleCloudPin(kb, pin));
  actions.append(pin);
  return h('div', { class: 'kb-plaza-cloud-row', dataset: { kbId: text(kb.id) } }, left, actions);
}

function renderKbPlazaCloudListDom({
  kbPlazaState: st, kbPlazaCloudListEl: list, kbPlazaCloudQuotaEl: quota, findInstalledLocalKeyboardByMarketId,
  getEffectiveEquippedKeyboardId, getShop, equipLocalCustomKeyboardAndNotify, closeKbPlazaModal, onToggleCloudPin,
}) {
  if (!list) return;
  const lib = st.cloudLib && typeof st.cloudLib === 'object' ? st.cloudLib : null;
  if (quota) {
    const count = (v, d) => (Number.isFinite(v) ? v : d);
    quota.textContent = lib
      ? `桌面槽位 ${count(lib.keyboardPinnedCount, 0)}/${count(lib.keyboardPinLimit, 5)}（移除本地仅释放槽位，云端永久保留）`
      : '桌面槽位：同步后显示';
  }
  clear(list);
  const statusRow = (line) => list.append(h('div', { class: 'kb-plaza-status' }, line));
  if (st.cloudLoading) return statusRow('正在同步云端键盘库…');
  if (st.cloudError) return statusRow(String(st.cloudError));
  const keyboards = lib && Array.isArray(lib.keyboards) ? lib.keyboards : [];
  if (keyboards.length === 0) return statusRow('你还没有在键盘广场领养过键盘，切换到「浏览广场」挑一把吧！');
  const row = {
    equippedId: getEffectiveEquippedKeyboardId(getShop()), findInstalledLocalKeyboardByMarketId,
    equipLocalCustomKeyboardAndNotify, closeKbPlazaModal, onToggleCloudPin,
  };
  for (const kb of keyboards) list.append(cloudRow(kb, row));
}

export { renderKbPlazaBrowseGridDom, renderKbPlazaCloudListDom };
