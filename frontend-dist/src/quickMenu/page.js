// The quick-menu card: draws the pet's state and the progress lines, sends each control's id to the back
// end, fits the window height to the card, and counts the focus clock down while a phase runs.
import { invoke, isShellDesktop, listen } from '../ui/shellBridge.js?v=16';
import { COMMUNITY_QQ_GROUP, copyTextToClipboard } from '../ui/communityInfo.js?v=1';
import { createSummaryCache, notesCountsFromEvent } from '../ui/quickMenuSummaries.js?v=1';
import { h } from '../ui/domBuild.js?v=1';
import { renderFishingTitleBadge } from '../ui/desktopStoreSync.js?v=1';
import { fillIcons, icon } from './icons.js?v=1';
import {
  applyControl, applyPetMenuSnapshot, buildQuickMenuView, closesMenu, createInitialState, formatFocusClock,
  heightNeedsSending, scalePercentOf, wantedMenuHeight,
} from './menuState.js?v=1';
import { previewPayload } from './previewData.js?v=1';

const COMMUNITY_CONTACT_TEXT = `帕维官方 QQ 交流群：${COMMUNITY_QQ_GROUP}`;
const COPIED_MS = 2000;
const FADE_TOLERANCE = 2;
const noop = () => {};

function createQuickMenuPage({ doc = document, win = window, storage = () => win.localStorage } = {}) {
  const $ = (id) => doc.getElementById(id);
  const card = $('qm-card');
  const summaries = createSummaryCache({ storage });
  let state = createInitialState();
  let drawerOpen = false;
  let lastHeight = 0;
  let countdown = null;
  // Set by a closing action or Escape; the next snapshot starts the clock again.
  let countdownHeld = false;
  let fitFrame = 0;
  let scaleFrame = 0;
  let pendingScale = null;
  let lastSentScale = null;
  let sliderDragging = false;
  let skinGridKey = null;
  let stateArrived = false;
  let view = null;
  const inShell = isShellDesktop();

  const call = (command, args) => {
    try {
      return Promise.resolve(invoke(command, args)).catch(noop);
    } catch {
      return Promise.resolve(undefined);
    }
  };

  // ---- rendering ----

  const setText = (el, text) => {
    if (el.textContent !== text) el.textContent = text;
  };
  const toggle = (el, name, value) => el.classList.toggle(name, Boolean(value));
  const press = (el, value) => el.setAttribute('aria-pressed', value ? 'true' : 'false');

  function renderHeader(v) {
    setText($('qm-skin-name'), v.header.skinName);
    setText($('qm-skin-count'), String(v.header.skinCount));
    $('qm-skin-toggle').title = v.header.toggleTitle;
    $('qm-skin-toggle').setAttribute('aria-expanded', drawerOpen ? 'true' : 'false');
    renderFishingTitleBadge($('qm-title-badge'), v.header.title, 'title-badge', { cacheDatasetKey: 'titleKey' });
    setText($('qm-shop-label'), v.header.shopLabel);
  }

  function renderDrawer(v) {
    const drawer = $('qm-drawer');
    drawer.hidden = !drawerOpen;
    if (!drawerOpen) return;
    const grid = $('qm-skin-grid');
    const key = JSON.stringify(state.customSkins);
    if (key !== skinGridKey) {
      skinGridKey = key;
      const top = grid.scrollTop;
      grid.replaceChildren(...v.skins.map((item) => h('button', {
        class: 'skin-item', type: 'button', title: item.name, dataset: { action: item.actionId, skin: item.skinId },
      }, item.name)));
      grid.scrollTop = top;
    }
    for (const button of grid.children) toggle(button, 'active', button.dataset.skin === state.snapshot.skin);
    updateFades();
  }

  function updateFades() {
    const grid = $('qm-skin-grid');
    const overflow = grid.scrollHeight - grid.clientHeight > FADE_TOLERANCE;
    $('qm-fade-top').hidden = !(overflow && grid.scrollTop > FADE_TOLERANCE);
    $('qm-fade-bottom').hidden = !(overflow && grid.scrollTop + grid.clientHeight < grid.scrollHeight - FADE_TOLERANCE);
  }

  function renderFocus(v) {
    const f = v.focus;
    const button = $('qm-focus');
    for (const phase of ['idle', 'running', 'break', 'paused']) toggle(button, `is-${phase}`, f.phase === phase);
    const iconEl = $('qm-focus-icon');
    if (iconEl.dataset.icon !== f.icon) {
      iconEl.dataset.icon = f.icon;
      iconEl.replaceChildren(icon(f.icon));
    }
    setText($('qm-focus-label'), f.label);
    setText($('qm-focus-clock'), f.clock);
    $('qm-focus-sub').hidden = !f.subRow;
  }

  function renderCards(v) {
    const notes = $('qm-notes');
    toggle(notes, 'is-due', v.notes.due);
    setText($('qm-notes-meta'), v.notes.meta);
    renderCorner($('qm-notes-corner'), v.notes.corner);
    const shelf = $('qm-shelf');
    toggle(shelf, 'is-open', v.shelf.open);
    press(shelf, v.shelf.open);
    shelf.title = v.shelf.title;
    setText($('qm-shelf-meta'), v.shelf.meta);
    renderCorner($('qm-shelf-corner'), v.shelf.corner);
    setText($('qm-recap-meta'), v.recap.meta);
  }

  function renderCorner(el, text) {
    const key = text ?? '>';
    if (el.dataset.corner === key) return;
    el.dataset.corner = key;
    el.replaceChildren(text ? doc.createTextNode(text) : icon('chevron'));
    toggle(el, 'has-text', Boolean(text));
  }

  function renderTiles(v) {
    for (const name of ['rest', 'edge', 'nap', 'showcase', 'snow', 'cursor']) {
      const t = v.tiles[name];
      const el = $(`qm-tile-${name}`);
      toggle(el, 'is-on', t.on);
      press(el, t.on);
      el.title = t.title;
      setText(el.querySelector('.tile-label'), t.label);
    }
    toggle($('qm-tile-snow'), 'is-auto', v.tiles.snow.auto);
    toggle($('qm-tile-cursor'), 'is-unavailable', v.tiles.cursor.unavailable);
  }

  function renderPlay(v) {
    const idle = $('qm-fishing-idle');
    toggle(idle, 'is-on', v.play.idleOn);
    idle.setAttribute('aria-checked', v.play.idleOn ? 'true' : 'false');
    setText($('qm-idle-text'), v.play.idleOn ? '挂机中' : '后台挂机');
    for (const name of ['restaurant', 'rhythm']) {
      setText($(`qm-${name}-text`), v.play[name].text);
      $(`qm-${name}-bar`).style.width = `${v.play[name].pct}%`;
    }
  }

  function renderRows(v) {
    const slider = $('qm-size');
    if (!sliderDragging) slider.value = String(v.size.percent);
    const value = $('qm-size-value');
    setText(value, v.size.valueText);
    toggle(value, 'is-changed', v.size.changed);
    value.title = v.size.title;
    for (const seg of card.querySelectorAll('.segment')) {
      toggle(seg, 'active', seg.dataset.device === v.device);
      press(seg, seg.dataset.device === v.device);
    }
    for (const [id, value2] of [['qm-sound-key', v.sound.key], ['qm-sound-mouse', v.sound.mouse], ['qm-sound-pomo', v.sound.pomo]]) {
      toggle($(id), 'is-on', value2);
      press($(id), value2);
    }
    const mute = $('qm-sound-all');
    toggle(mute, 'is-on', v.sound.allOff);
    press(mute, v.sound.allOff);
    mute.title = v.sound.muteLabel;
    mute.setAttribute('aria-label', v.sound.muteLabel);
    const iconEl = $('qm-sound-all-icon');
    const name = v.sound.allOff ? 'mute' : 'sound';
    if (iconEl.dataset.icon !== name) {
      iconEl.dataset.icon = name;
      iconEl.replaceChildren(icon(name));
    }
  }

  function render() {
    view = buildQuickMenuView(state, summaries.values);
    toggle(card, 'is-compact', view.compact);
    renderHeader(view);
    renderDrawer(view);
    renderFocus(view);
    renderCards(view);
    renderTiles(view);
    renderPlay(view);
    renderRows(view);
    restartCountdown();
    requestHeightFit();
  }

  // ---- countdown ----

  function holdCountdown() {
    countdownHeld = true;
    stopCountdown();
  }

  function stopCountdown() {
    if (countdown !== null) win.clearInterval(countdown);
    countdown = null;
  }

  function restartCountdown() {
    stopCountdown();
    if (countdownHeld || !view?.focus.ticking) return;
    countdown = win.setInterval(() => {
      const left = state.snapshot.focusRemainingSec;
      if (typeof left !== 'number' || !(left > 0)) return;
      state = { ...state, snapshot: { ...state.snapshot, focusRemainingSec: left - 1 } };
      setText($('qm-focus-clock'), formatFocusClock(left - 1));
    }, 1000);
  }

  // ---- height fit ----

  function requestHeightFit() {
    if (!inShell || fitFrame) return;
    fitFrame = win.requestAnimationFrame(() => {
      fitFrame = 0;
      const rect = card.getBoundingClientRect();
      const wanted = wantedMenuHeight({
        offsetHeight: card.offsetHeight, clientHeight: card.clientHeight, scrollHeight: card.scrollHeight, rectHeight: rect.height,
      });
      if (!heightNeedsSending(lastHeight, wanted, win.innerHeight)) return;
      lastHeight = wanted;
      call('resize_quick_menu', { height: wanted });
    });
  }

  // ---- state ----

  function applyPayload(payload, reset) {
    const next = applyPetMenuSnapshot(state, payload);
    if (!next) return false;
    stateArrived = true;
    countdownHeld = false;
    summaries.refresh(reset);
    state = next;
    if (reset) {
      drawerOpen = false;
      lastHeight = 0;
      replayPopIn();
    }
    render();
    return true;
  }

  function replayPopIn() {
    card.classList.remove('pop-in');
    void card.offsetWidth;
    card.classList.add('pop-in');
  }

  // ---- controls ----

  function sendAction(actionId, { shown = {} } = {}) {
    const closeAfter = closesMenu(actionId);
    if (closeAfter) holdCountdown();
    const next = applyControl(state, actionId, shown);
    if (next !== state) {
      state = next;
      render();
    }
    return call('quick_menu_action', { actionId, closeAfter });
  }

  function sendScale(n) {
    lastSentScale = n;
    sendAction(`scale_pct:${n}`);
  }

  function flushScale() {
    if (scaleFrame) win.cancelAnimationFrame(scaleFrame);
    scaleFrame = 0;
    const n = scalePercentOf($('qm-size').value);
    pendingScale = null;
    if (n !== lastSentScale) sendScale(n);
  }

  function onSliderInput() {
    pendingScale = scalePercentOf($('qm-size').value);
    setText($('qm-size-value'), `${pendingScale}%`);
    if (scaleFrame) return;
    scaleFrame = win.requestAnimationFrame(() => {
      scaleFrame = 0;
      if (pendingScale === null) return;
      const n = pendingScale;
      pendingScale = null;
      if (n !== lastSentScale) sendScale(n);
    });
  }

  let copiedTimer = null;
  async function onCommunity() {
    if (inShell) {
      sendAction('open_community_group');
      return;
    }
    const copied = await copyTextToClipboard(COMMUNITY_CONTACT_TEXT);
    const label = $('qm-community-label');
    label.textContent = copied ? '已复制 ✓' : COMMUNITY_CONTACT_TEXT;
    if (copiedTimer !== null) win.clearTimeout(copiedTimer);
    copiedTimer = win.setTimeout(() => {
      copiedTimer = null;
      label.textContent = '交流群';
    }, COPIED_MS);
  }

  function toggleDrawer() {
    drawerOpen = !drawerOpen;
    render();
    if (drawerOpen) $('qm-skin-grid').querySelector('.skin-item.active')?.scrollIntoView({ block: 'nearest' });
  }

  const CLICKS = {
    'qm-skin-toggle': toggleDrawer,
    'qm-shop': () => sendAction('open_shop'),
    'qm-custom-skins': () => sendAction('open_custom_skins'),
    'qm-focus': () => sendAction('pomo_toggle'),
    'qm-pomo-skip': () => sendAction('pomo_skip'),
    'qm-pomo-reset': () => sendAction('pomo_reset'),
    'qm-notes': () => sendAction('toggle_notes'),
    'qm-shelf': () => sendAction('toggle_file_shelf'),
    'qm-recap': () => sendAction('open_recap'),
    'qm-tile-rest': () => sendAction('trigger_water'),
    'qm-tile-edge': () => sendAction('toggle_edge_dock'),
    'qm-tile-nap': () => sendAction('toggle_sleep'),
    'qm-tile-showcase': () => sendAction('toggle_showcase'),
    'qm-tile-snow': () => sendAction('toggle_snow'),
    'qm-tile-cursor': () => sendAction('toggle_cursor_skin'),
    'qm-fishing': () => sendAction('toggle_fishing'),
    'qm-restaurant': () => sendAction('toggle_restaurant'),
    'qm-rhythm': () => sendAction('toggle_rhythm'),
    'qm-size-value': () => {
      if (view?.size.changed) sendScale(100);
    },
    'qm-settings': () => sendAction('open_settings'),
    'qm-community': onCommunity,
    'qm-quit': () => sendAction('quit'),
  };

  function bindControls() {
    for (const [id, handler] of Object.entries(CLICKS)) $(id).addEventListener('click', handler);
    $('qm-fishing').addEventListener('keydown', (e) => {
      if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
        e.preventDefault();
        sendAction('toggle_fishing');
      }
    });
    $('qm-fishing-idle').addEventListener('click', (e) => {
      e.stopPropagation();
      sendAction('toggle_fishing_idle', { shown: { fishingIdle: view?.play.idleOn === true } });
    });
    $('qm-skin-grid').addEventListener('click', (e) => {
      const item = e.target.closest?.('.skin-item');
      if (item) sendAction(item.dataset.action);
    });
    $('qm-skin-grid').addEventListener('scroll', updateFades, { passive: true });
    for (const el of card.querySelectorAll('.segment, .chip')) el.addEventListener('click', () => sendAction(el.dataset.action));
    const slider = $('qm-size');
    slider.addEventListener('pointerdown', () => {
      sliderDragging = true;
      lastSentScale = null;
    });
    for (const name of ['pointerup', 'pointercancel']) {
      slider.addEventListener(name, () => {
        sliderDragging = false;
        flushScale();
      });
    }
    slider.addEventListener('input', onSliderInput);
    slider.addEventListener('change', flushScale);
    doc.addEventListener('keydown', (e) => {
      if (e.key !== 'Escape') return;
      holdCountdown();
      call('hide_quick_menu');
    });
    doc.addEventListener('contextmenu', (e) => e.preventDefault());
    win.addEventListener('resize', () => {
      lastHeight = 0;
    });
    win.addEventListener('storage', (e) => summaries.noteStorageEvent(e.key));
  }

  async function start() {
    fillIcons(doc);
    bindControls();
    summaries.refresh(true);
    card.classList.add('pop-in');
    const query = new URLSearchParams(win.location.search);
    if (!inShell && query.get('preview') === '1') {
      card.classList.add('is-preview');
      const sample = previewPayload(query.get('mode'));
      applyPayload(sample.payload, true);
      Object.assign(summaries.values, sample.summaries);
      drawerOpen = sample.drawerOpen;
      render();
      return;
    }
    await Promise.all([
      listen('quick-menu-state', (event) => applyPayload(event?.payload, event?.payload?.resetDrawer === true)),
      listen('quick-menu-notes-updated', (event) => {
        const counts = notesCountsFromEvent(event?.payload);
        if (!counts) return;
        summaries.setNotes(counts);
        render();
      }),
    ]);
    await call('quick_menu_ready');
    if (stateArrived) return;
    let answer;
    try {
      answer = await invoke('get_quick_menu_state');
    } catch {
      answer = undefined;
    }
    if (stateArrived) return;
    if (!applyPayload(answer, true)) render();
  }

  return {
    start,
    get state() {
      return state;
    },
    get drawerOpen() {
      return drawerOpen;
    },
  };
}

export { createQuickMenuPage };
