// The keyboard plaza panel of the shop window: its state, its requests and its flows (browse, search,
// sort and page the feed; get a keyboard free or for stars; pin and unpin cloud keyboards). The grid and
// the cloud list are drawn by kbPlazaRenderer from the state handed to it.
import { h } from '../ui/domBuild.js?v=1';
import { renderKbPlazaBrowseGridDom, renderKbPlazaCloudListDom } from './kbPlazaRenderer.js?v=1';

const SEARCH_DEBOUNCE_MS = 240;
const CONFIRM_MS = 5000;
const FEED_PAGE_SIZE = 24;  // what the feed command asks for
const FEED_LAST_PAGE = 50;  // the command's last page: no "load more" after it
const SORTS = [['hot', '热门'], ['featured', '精选'], ['latest', '最新'], ['free', '免费']];
const STAR_SYNC_SOURCE = 'kb_plaza_acquire';

const errorText = (e) => (typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : '').trim();
const count = (v) => (Number.isFinite(Number(v)) ? Math.max(0, Math.floor(Number(v))) : 0);
const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function buildPanelDom(modal) {
  const tab = (id, label, badge) => h('button', { type: 'button', id, class: 'kb-plaza-tab', role: 'tab', 'aria-selected': 'false' }, label, badge);
  const el = {
    badge: h('span', { id: 'kb-plaza-slot-badge', class: 'kb-plaza-slot-badge is-hidden' }),
    web: h('button', { type: 'button', id: 'kb-plaza-open-web', class: 'kb-plaza-web-btn', title: '在浏览器打开网页版键盘广场（支持 3D 实时试玩与二创）' }, '网页版'),
    close: h('button', { type: 'button', id: 'kb-plaza-close', class: 'kb-plaza-close', 'aria-label': '关闭' }, '×'),
    login: h('button', { type: 'button', id: 'kb-plaza-go-login', class: 'kb-action-pill is-accent' }, '去登录'),
    search: h('input', { type: 'search', id: 'kb-plaza-search', class: 'kb-plaza-search', maxlength: 48, placeholder: '搜索广场键盘名称、风格或作者…', autocomplete: 'off' }),
    refresh: h('button', { type: 'button', id: 'kb-plaza-refresh', class: 'kb-plaza-tool-btn' }, '刷新'),
    grid: h('div', { id: 'kb-plaza-grid', class: 'kb-plaza-grid' }),
    status: h('div', { id: 'kb-plaza-status', class: 'kb-plaza-status is-hidden' }),
    loadMore: h('button', { type: 'button', id: 'kb-plaza-load-more', class: 'kb-plaza-tool-btn' }, '加载更多键盘'),
    quota: h('span', { id: 'kb-plaza-cloud-quota', class: 'kb-plaza-cloud-quota' }, '桌面槽位：同步后显示'),
    cloudSync: h('button', { type: 'button', id: 'kb-plaza-cloud-sync-btn', class: 'kb-action-pill is-accent' }, '立即同步云端'),
    cloudList: h('div', { id: 'kb-plaza-cloud-list', class: 'kb-plaza-cloud-list' }),
  };
  el.tabBrowse = tab('kb-plaza-tab-browse', '浏览广场');
  el.tabCloud = tab('kb-plaza-tab-cloud', '我的云端键盘', el.badge);
  el.sorts = SORTS.map(([id, label]) => h('button', { type: 'button', class: 'kb-plaza-sort', 'data-kb-plaza-sort': id, 'aria-pressed': 'false' }, label));
  el.banner = h('div', { id: 'kb-plaza-auth-banner', class: 'kb-plaza-auth-banner is-hidden' },
    h('span', {}, '登录帕维账号即可一键免费获取或星光兑换广场键盘并同步到桌面'), el.login);
  el.loadWrap = h('div', { id: 'kb-plaza-load-wrap', class: 'kb-plaza-load-wrap is-hidden' }, el.loadMore);
  el.browsePane = h('div', { id: 'kb-plaza-browse-pane', class: 'kb-plaza-pane', role: 'tabpanel' },
    h('div', { class: 'kb-plaza-toolbar' }, el.search, h('div', { class: 'kb-plaza-sorts' }, el.sorts), el.refresh),
    h('div', { class: 'kb-plaza-scroll' }, el.status, el.grid, el.loadWrap));
  el.cloudPane = h('div', { id: 'kb-plaza-cloud-pane', class: 'kb-plaza-pane is-hidden', role: 'tabpanel' },
    h('div', { class: 'kb-plaza-cloud-head' }, el.quota, el.cloudSync),
    h('div', { class: 'kb-plaza-scroll' }, el.cloudList));
  el.card = h('div', { id: 'kb-plaza-card', class: 'kb-plaza-card' },
    h('div', { class: 'kb-plaza-head' },
      h('div', { class: 'kb-plaza-title' }, '键盘广场'),
      h('div', { class: 'kb-plaza-tabs', role: 'tablist' }, el.tabBrowse, el.tabCloud),
      h('div', { class: 'kb-plaza-head-end' }, el.web, el.close)),
    el.banner, el.browsePane, el.cloudPane);
  modal.replaceChildren(el.card);
  return el;
}

// deps: modal (the empty `kb-plaza-modal`), invoke, toast(text), openLink(url, localUrl), productSite() (the site base),
// getShop(), getEffectiveEquippedKeyboardId(shop), getCustomKeyboards(), reloadCustomKeyboards() (async),
// equipCustomKeyboard(kb), renderFull(), starSync(source) (async, settles within its own bound) and
// holdSpending(promise) (the shop's spend buttons wait for it), timers {setTimeout, clearTimeout}.
function createKbPlazaPanel(deps) {
  const { modal, invoke, toast, getShop, getEffectiveEquippedKeyboardId, getCustomKeyboards, reloadCustomKeyboards,
    equipCustomKeyboard, renderFull } = deps;
  const timers = deps.timers || globalThis;
  const el = buildPanelDom(modal);
  const st = {
    open: false, tab: 'browse', sort: 'hot', q: '', page: 1, hasMore: false, items: [], authenticated: false, loading: false,
    feedReqSeq: 0, error: '', busyIds: new Set(), confirmBuyId: null, confirmTimer: null, searchTimer: null,
    cloudLoading: false, cloudError: '', cloudLib: null,
  };

  const findInstalled = (marketId) => (getCustomKeyboards() || []).find((k) => k && k.marketplaceId === marketId) || null;
  const effectiveId = () => getEffectiveEquippedKeyboardId(getShop());
  const showBanner = (on) => el.banner.classList.toggle('is-hidden', !on);

  function renderGrid() {
    renderKbPlazaBrowseGridDom({
      kbPlazaState: st, kbPlazaGridEl: el.grid, kbPlazaStatusEl: el.status, kbPlazaLoadWrapEl: el.loadWrap, kbPlazaLoadMoreBtn: el.loadMore,
      findInstalledLocalKeyboardByMarketId: findInstalled, getEffectiveEquippedKeyboardId, getShop, handleKbPlazaAcquireOrPin: acquireOrPin,
    });
  }
  function renderCloud() {
    renderKbPlazaCloudListDom({
      kbPlazaState: st, kbPlazaCloudListEl: el.cloudList, kbPlazaCloudQuotaEl: el.quota, findInstalledLocalKeyboardByMarketId: findInstalled,
      getEffectiveEquippedKeyboardId, getShop, equipLocalCustomKeyboardAndNotify: equipAndNotify, closeKbPlazaModal: close, onToggleCloudPin: togglePin,
    });
  }
  function updateBadge() {
    const lib = st.cloudLib;
    const limit = lib ? count(lib.keyboardPinLimit) : 0;
    el.badge.textContent = limit > 0 ? `${count(lib.keyboardPinnedCount)}/${limit}` : '';
    el.badge.classList.toggle('is-hidden', !(limit > 0));
  }
  function keepLibrary(lib) {
    st.cloudLib = isObj(lib) ? lib : null;
    updateBadge();
  }

  function equipAndNotify(kb) {
    equipCustomKeyboard(kb);
    toast(`已装备创意键盘「${kb.name || '创意键盘'}」`);
    renderFull();
  }

  // A failure text that names signing in is read as signed out only when the account agrees: "登录会话已变更"
  // comes from a session that changed during the request.
  async function signedOutBy(error) {
    if (!errorText(error).includes('登录')) return false;
    try {
      const status = await invoke('account_get_status');
      return !(status && status.authenticated === true);
    } catch {
      return true;
    }
  }

  // --- confirmation of a priced buy ---
  function cancelConfirm() {
    if (st.confirmTimer) timers.clearTimeout(st.confirmTimer);
    st.confirmTimer = null;
    st.confirmBuyId = null;
  }
  function armConfirm(id) {
    cancelConfirm();
    st.confirmBuyId = id;
    st.confirmTimer = timers.setTimeout(() => {
      st.confirmTimer = null;
      st.confirmBuyId = null;
      renderGrid();
    }, CONFIRM_MS);
    renderGrid();
  }

  // --- feed ---
  async function fetchFeed(append = false) {
    if (append && (st.loading || !st.hasMore)) return;
    const seq = ++st.feedReqSeq;
    const page = append ? st.page + 1 : 1;
    st.loading = true;
    st.error = '';
    if (!append) {
      st.page = 1;
      st.items = [];
    }
    renderGrid();
    try {
      const q = st.q.trim();
      const answer = await invoke('account_list_market_keyboards', { sort: st.sort, q: q || null, page });
      if (seq !== st.feedReqSeq) return;
      // A page holds what was asked for; a work already shown (the feed moved between pages) is not shown twice.
      const items = isObj(answer) && Array.isArray(answer.items) ? answer.items.slice(0, FEED_PAGE_SIZE) : [];
      const shown = new Set(append ? st.items.map((item) => item && item.id) : []);
      st.page = page;
      st.items = append ? st.items.concat(items.filter((item) => isObj(item) && !shown.has(item.id))) : items;
      st.hasMore = !!(isObj(answer) && answer.hasMore) && page < FEED_LAST_PAGE;
      st.authenticated = !!(isObj(answer) && answer.authenticated);
      showBanner(!st.authenticated);
    } catch (error) {
      if (seq !== st.feedReqSeq) return;
      const line = errorText(error) || '拉取键盘广场失败，请稍后重试';
      if (append) toast(line);
      else st.error = line;
    } finally {
      if (seq === st.feedReqSeq) {
        st.loading = false;
        renderGrid();
      }
    }
  }

  // --- cloud library ---
  async function syncCloud(quiet = false) {
    if (st.cloudLoading) return;
    st.cloudLoading = true;
    el.cloudSync.disabled = true;
    st.cloudError = '';
    if (!quiet) renderCloud();
    try {
      const lib = await invoke('account_sync_cloud_skins');
      keepLibrary(lib);
      st.authenticated = true;
      showBanner(false);
      if (st.cloudLib && (count(st.cloudLib.syncedCount) > 0 || count(st.cloudLib.removedCount) > 0)) {
        await reloadCustomKeyboards();
        renderFull();
      }
    } catch (error) {
      if (await signedOutBy(error)) {
        st.cloudError = '请先在设置页登录帕维账号，即可查看并管理你在键盘广场领养的作品。';
        st.authenticated = false;
        showBanner(true);
      } else {
        st.cloudError = errorText(error) || '加载云端键盘库失败，请检查网络连接。';
      }
    } finally {
      st.cloudLoading = false;
      el.cloudSync.disabled = false;
      renderCloud();
    }
  }

  // The shelf's sync button.
  async function syncCloudKeyboards(button) {
    if (button) button.disabled = true;
    try {
      const lib = await invoke('account_sync_cloud_skins');
      keepLibrary(lib);
      st.authenticated = true;
      await reloadCustomKeyboards();
      renderFull();
      updateBadge();
      if (st.open) {
        renderGrid();
        renderCloud();
      }
      const n = st.cloudLib && Array.isArray(st.cloudLib.keyboards) ? st.cloudLib.keyboards.length : 0;
      const synced = st.cloudLib ? count(st.cloudLib.syncedCount) : 0;
      const removed = st.cloudLib ? count(st.cloudLib.removedCount) : 0;
      if (synced > 0 || removed > 0) toast(`云端同步完成：已同步 ${synced} 项，云端共 ${n} 把广场键盘`);
      else if (n > 0) toast(`云端键盘已是最新（共 ${n} 把）`);
      else toast('云端暂无已领养的广场键盘，可点击「键盘广场」挑选');
    } catch (error) {
      toast((await signedOutBy(error)) ? '请先在设置页登录帕维账号后再同步云端键盘' : errorText(error) || '同步云端键盘失败，请检查网络连接');
    } finally {
      if (button) button.disabled = false;
    }
  }

  // --- getting, pinning and equipping ---
  async function pinOwned(item, name) {
    keepLibrary(await invoke('account_toggle_cloud_skin_pin', { skinId: item.id, pinnedDesktop: true }));
    item.viewer = { ...(isObj(item.viewer) ? item.viewer : {}), pinnedDesktop: true };
    await reloadCustomKeyboards();
    const kb = findInstalled(item.id);
    if (kb) equipCustomKeyboard(kb);
    renderFull();
    toast(kb ? `已装到桌面并装备创意键盘「${name}」` : `已装到桌面创意键盘「${name}」`);
  }

  async function acquire(item, name, priced) {
    // A priced buy is judged by the server's ledger: local spends go up first, and the shop's spend
    // buttons wait until the sync after the purchase has brought the charge home.
    let release = () => {};
    if (priced && deps.holdSpending) deps.holdSpending(new Promise((resolve) => { release = resolve; }));
    let charged = false;
    try {
      if (priced) await deps.starSync(STAR_SYNC_SOURCE);
      const answer = await invoke('account_acquire_market_keyboard', { skinId: item.id });
      const a = isObj(answer) ? answer : {};
      item.viewer = { ...(isObj(item.viewer) ? item.viewer : {}), owned: true, pinnedDesktop: !!a.pinnedDesktop };
      await reloadCustomKeyboards();
      const kb = a.pinnedDesktop ? findInstalled(item.id) : null;
      if (kb) equipCustomKeyboard(kb);
      renderFull();
      const price = count(a.priceStars);
      if (price > 0) {
        charged = true;
        Promise.resolve(deps.starSync(STAR_SYNC_SOURCE)).finally(() => release());
      }
      if (st.cloudLib) syncCloud(true);
      if (kb) toast(price > 0 ? `已消耗 ✦ ${price} 兑换并装备「${name}」！` : `已免费装到桌面并装备「${name}」！`);
      else toast(typeof a.message === 'string' && a.message ? a.message : `已获取创意键盘「${name}」`);
    } finally {
      if (!charged) release();
    }
  }

  async function acquireOrPin(item) {
    if (!isObj(item) || st.busyIds.has(item.id)) return;
    const name = item.name || '创意键盘';
    const installed = findInstalled(item.id);
    if (installed) {
      if (installed.id === effectiveId()) return;
      equipAndNotify(installed);
      close();
      return;
    }
    if (!st.authenticated) {
      toast('请先登录帕维账号后再获取广场键盘');
      invoke('open_settings_window').catch(() => {});
      return;
    }
    const viewer = isObj(item.viewer) ? item.viewer : {};
    const owned = viewer.owned === true || viewer.isAuthor === true;
    const priced = count(item.priceStars) > 0;
    if (priced && !owned && st.confirmBuyId !== item.id) {
      armConfirm(item.id);
      return;
    }
    cancelConfirm();
    st.busyIds.add(item.id);
    renderGrid();
    try {
      if (owned) await pinOwned(item, name);
      else await acquire(item, name, priced);
    } catch (error) {
      toast(errorText(error) || '获取键盘失败，请稍后重试');
    } finally {
      st.busyIds.delete(item.id);
      renderGrid();
    }
  }

  async function togglePin(kb, button) {
    const name = kb.name || '创意键盘';
    const unpin = kb.pinnedDesktop === true;
    if (button) button.disabled = true;
    try {
      keepLibrary(await invoke('account_toggle_cloud_skin_pin', { skinId: kb.id, pinnedDesktop: !unpin }));
      await reloadCustomKeyboards();
      const equipped = unpin ? null : findInstalled(kb.id);
      if (equipped) equipCustomKeyboard(equipped);
      renderFull();
      renderCloud();
      renderGrid();
      toast(unpin ? `已移出本地槽位「${name}」` : equipped ? `已装到桌面并装备「${name}」` : `已装到桌面「${name}」`);
    } catch (error) {
      toast(errorText(error) || '切换桌面槽位失败');
      if (button) button.disabled = false;
    }
  }

  // --- tabs, opening and closing ---
  function setTab(tab, { fetch = true } = {}) {
    st.tab = tab === 'cloud' ? 'cloud' : 'browse';
    const browse = st.tab === 'browse';
    for (const [button, on] of [[el.tabBrowse, browse], [el.tabCloud, !browse]]) {
      button.classList.toggle('is-active', on);
      button.setAttribute('aria-selected', on ? 'true' : 'false');
    }
    el.browsePane.classList.toggle('is-hidden', !browse);
    el.cloudPane.classList.toggle('is-hidden', browse);
    if (!fetch) return;
    if (browse) {
      if (st.items.length === 0 && !st.loading) fetchFeed(false);
    } else {
      syncCloud(false);
    }
  }

  function open(tab = 'browse') {
    st.open = true;
    cancelConfirm();
    modal.classList.remove('is-hidden');
    const browse = tab !== 'cloud';
    setTab(tab, { fetch: !browse });
    if (browse) fetchFeed(false);
    renderCloud();
  }

  function close() {
    st.open = false;
    cancelConfirm();
    modal.classList.add('is-hidden');
  }

  function markSorts() {
    for (const button of el.sorts) {
      const on = button.getAttribute('data-kb-plaza-sort') === st.sort;
      button.classList.toggle('is-active', on);
      button.setAttribute('aria-pressed', on ? 'true' : 'false');
    }
  }

  el.close.addEventListener('click', close);
  modal.addEventListener('click', (e) => { if (e.target === modal) close(); });
  el.tabBrowse.addEventListener('click', () => setTab('browse'));
  el.tabCloud.addEventListener('click', () => setTab('cloud'));
  el.web.addEventListener('click', () => deps.openLink(`${deps.productSite()}/keyboard-gallery`, './keyboard-gallery.html'));
  el.login.addEventListener('click', () => { invoke('open_settings_window').catch(() => {}); });
  el.cloudSync.addEventListener('click', () => syncCloud(false));
  el.refresh.addEventListener('click', () => fetchFeed(false));
  el.loadMore.addEventListener('click', () => fetchFeed(true));
  el.search.addEventListener('input', () => {
    st.q = el.search.value;
    if (st.searchTimer) timers.clearTimeout(st.searchTimer);
    st.searchTimer = timers.setTimeout(() => {
      st.searchTimer = null;
      fetchFeed(false);
    }, SEARCH_DEBOUNCE_MS);
  });
  for (const button of el.sorts) {
    button.addEventListener('click', () => {
      const sort = button.getAttribute('data-kb-plaza-sort');
      if (sort === st.sort) return;
      st.sort = sort;
      markSorts();
      fetchFeed(false);
    });
  }
  markSorts();
  setTab('browse', { fetch: false });

  return {
    open, close, isOpen: () => st.open,
    rerender: () => { renderGrid(); renderCloud(); },
    syncCloudKeyboards, state: st,
  };
}

export { createKbPlazaPanel };
