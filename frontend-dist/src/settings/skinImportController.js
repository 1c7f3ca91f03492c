// Custom skin packages in the settings page: inspect picked or dropped files, confirm, import, and the
// library list with its two-click delete. All native work goes through the command bridge.
import { invoke, isShellDesktop } from '../ui/shellBridge.js?v=16';
import { h } from '../ui/domBuild.js?v=1';

const MAX_FILES = 16;
const MAX_BYTES = 4 * 1024 * 1024;
const HEX = /^#[0-9a-f]{6}$/i;
const hexOr = (...values) => values.find((v) => typeof v === 'string' && HEX.test(v.trim()))?.trim();

const errText = (err) => {
  const t = typeof err === 'string' ? err : err && typeof err.message === 'string' ? err.message : '';
  return t.trim();
};

// The files a pick or drop hands over: .pavoskin files when there are any, at most 16.
function selectSkinFiles(files) {
  const list = [...(files || [])].filter(Boolean);
  const skins = list.filter((f) => /\.pavoskin$/i.test(String(f.name || '')));
  return (skins.length ? skins : list).slice(0, MAX_FILES);
}

async function fileToBase64(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function swatchOf(fill, ring) {
  const el = h('span', { class: 'skin-swatch' });
  el.style.background = fill;
  el.style.setProperty('--swatch-ring', ring);
  return el;
}

const tag = (cls, text) => h('span', { class: `skin-custom-tag ${cls}`.trim() }, text);

function createSkinImportController({
  skinConfirmModal, skinConfirmListEl, skinConfirmMsg, btnSkinConfirmOk, btnSkinConfirmCancel, btnImportSkin, btnModalImportSkin,
  skinFileInput, skinsModal, skinsModalMsg, customSkinsListEl, getLatestSkinId, getSpeciesDisplayName, closeSkinsModal,
  refreshCustomSkins, setActiveSeriesAndRender, pushConfig, showSkinImportMsg, showMsg, hideMsg, getCustomSkins,
} = {}) {
  let pending = [];
  let busy = false;
  let pendingDelete = null;
  const speciesName = (id) => (typeof getSpeciesDisplayName === 'function' ? getSpeciesDisplayName(id) : '') || '猫咪';
  const isOpen = (el) => Boolean(el) && !el.classList.contains('is-hidden');
  const customSkins = () => (typeof getCustomSkins === 'function' ? getCustomSkins() : null) || [];

  function setImportButtons(on, labels) {
    for (const [btn, busyLabel] of [[btnImportSkin, '验签中…'], [btnModalImportSkin, '正在离线验签…']]) {
      if (!btn) continue;
      if (!on) {
        labels.set(btn, btn.textContent);
        btn.disabled = true;
        btn.textContent = busyLabel;
      } else {
        btn.disabled = false;
        if (labels.has(btn)) btn.textContent = labels.get(btn);
      }
    }
  }

  async function inspectAndConfirmSkinFiles(files) {
    if (!isShellDesktop() || busy) return;
    const chosen = selectSkinFiles(files);
    if (!chosen.length) return;
    busy = true;
    const labels = new Map();
    setImportButtons(false, labels);
    try {
      const entries = [];
      for (const file of chosen) {
        if (Number(file.size) > MAX_BYTES) {
          entries.push({ fileName: file.name || '未知皮肤包', error: '皮肤包体积超过上限（最大 4 MB）' });
          continue;
        }
        try {
          const fileB64 = await fileToBase64(file);
          const inspect = await invoke('inspect_custom_skin', { fileB64 });
          entries.push({ fileName: file.name || '定制皮肤.pavoskin', fileB64, inspect: inspect || {} });
        } catch (err) {
          entries.push({ fileName: file.name || '未知皮肤包', error: errText(err) || '验签失败，请确认文件为官方签名的 .pavoskin 皮肤包' });
        }
      }
      pending = entries;
      if (skinConfirmMsg) hideMsg?.(skinConfirmMsg);
      renderSkinConfirmModal();
      skinConfirmModal?.classList.remove('is-hidden');
    } finally {
      busy = false;
      setImportButtons(true, labels);
      if (skinFileInput) skinFileInput.value = '';
    }
  }

  const importable = () => pending.filter((e) => !e.error && e.inspect?.canImport !== false && e.fileB64);

  function confirmCard(entry) {
    if (entry.error) {
      const err = h('div', { class: 'custom-skin-err' }, entry.error);
      err.style.color = '#a63429';
      return h('div', { class: 'custom-skin-card is-error' },
        h('div', { class: 'custom-skin-top' }, h('span', { class: 'skin-name' }, entry.fileName), tag('is-lock', '验签未通过')), err);
    }
    const info = entry.inspect || {};
    const skin = info.skin || {};
    const look = skin.appearance || {};
    const version = skin.skinVersion || 1;
    const top = h('div', { class: 'custom-skin-top' },
      swatchOf(hexOr(look.swatch, look.fur) || '#6d7178', hexOr(look.swatchRing, look.line) || '#ffffff'),
      h('span', { class: 'skin-name' }, skin.name || entry.fileName), tag('is-species', speciesName(skin.species)),
      info.willReplace ? tag('is-upgrade', `覆盖升级 v${info.previousVersion || 1} → v${version}`) : tag('', `v${version}`));
    const card = h('div', { class: 'custom-skin-card' }, top);
    if (info.canImport === false) {
      card.classList.add('is-locked-preview');
      top.append(tag('is-lock', '🔒 暂不可用'));
    }
    const slots = Array.isArray(info.textureSlots) ? info.textureSlots.length : Number(info.textureSlots) || 0;
    const detail = [];
    if (skin.author) detail.push(`作者：${skin.author}`);
    detail.push(slots > 0 ? `${slots} 张 UV 贴图` : '纯参数外观');
    detail.push(skin.isOfficial === false ? '创作台自制皮肤（本地自用）' : '官方签名定制皮肤');
    card.append(h('div', { class: 'custom-skin-detail' }, detail.join(' · ')));
    if (skin.description) card.append(h('div', { class: 'custom-skin-desc' }, skin.description));
    if (info.blockReason) {
      const reason = h('div', { class: 'custom-skin-block' }, info.blockReason);
      reason.style.color = '#9e5b0e';
      reason.style.fontWeight = '700';
      card.append(reason);
    }
    return card;
  }

  function renderSkinConfirmModal() {
    skinConfirmListEl?.replaceChildren(...pending.map(confirmCard));
    if (!btnSkinConfirmOk) return;
    const n = importable().length;
    btnSkinConfirmOk.disabled = n === 0;
    btnSkinConfirmOk.textContent = n === 0 ? '无可导入的皮肤包' : n === 1 ? '确认导入并换上' : `确认导入 ${n} 个皮肤`;
  }

  async function commitPendingSkinImports() {
    if (!isShellDesktop() || busy) return;
    const entries = importable();
    if (!entries.length) return;
    busy = true;
    if (btnSkinConfirmOk) {
      btnSkinConfirmOk.disabled = true;
      btnSkinConfirmOk.textContent = '导入中…';
    }
    if (btnSkinConfirmCancel) btnSkinConfirmCancel.disabled = true;
    try {
      const done = [];
      const failures = [];
      for (const entry of entries) {
        try {
          const answer = await invoke('import_custom_skin', { fileB64: entry.fileB64 });
          if (answer && answer.skin) done.push({ answer, entry });
        } catch (err) {
          failures.push(`${entry.inspect?.skin?.name || entry.fileName}：${errText(err) || '导入失败'}`);
        }
      }
      if (done.length) {
        await refreshCustomSkins?.();
        const { answer, entry } = done[0];
        const skin = answer.skin;
        setActiveSeriesAndRender?.(skin.species || 'cat');
        pushConfig?.({ skin: skin.id, _skinRevision: Date.now() });
        const name = skin.name || '';
        let msg;
        if (done.length > 1) msg = `已成功导入 ${done.length} 个定制皮肤，当前已切换为「${name}」`;
        else if (entry.inspect?.willReplace || answer.replaced) msg = `已更新定制皮肤「${name}」至 v${skin.skinVersion || 1}`;
        else msg = `已导入并换上定制皮肤「${name}」`;
        busy = false;
        closeSkinConfirmModal();
        showSkinImportMsg?.(msg, 'success', 5500);
        if (isOpen(skinsModal) && skinsModalMsg) showMsg?.(skinsModalMsg, msg, 'success');
        if (failures.length) showSkinImportMsg?.(`${msg}（另有 ${failures.length} 个失败）`, 'error', 7000);
      } else if (failures.length && skinConfirmMsg) {
        showMsg?.(skinConfirmMsg, failures.join('；'), 'error');
      }
    } finally {
      busy = false;
      if (btnSkinConfirmCancel) btnSkinConfirmCancel.disabled = false;
      if (isOpen(skinConfirmModal)) renderSkinConfirmModal();
    }
  }

  function closeSkinConfirmModal() {
    if (busy) return;
    pending = [];
    skinConfirmModal?.classList.add('is-hidden');
    if (skinConfirmMsg) hideMsg?.(skinConfirmMsg);
  }

  // `skin`: a renderer skin of the page's registry (market flag, swatch and name already resolved).
  function libraryCard(skin) {
    const market = skin.isMarketplace === true;
    const origin = skin.isOfficial ? '官方认证' : market ? '小猫广场' : '自创';
    const current = skin.id === getLatestSkinId?.();
    const use = h('button', { type: 'button', class: current ? 'mini-btn-dark' : 'mini-pill' }, current ? '使用中' : '换上');
    use.disabled = current;
    use.addEventListener('click', () => {
      setActiveSeriesAndRender?.(skin.species || 'cat');
      pushConfig?.({ skin: skin.id });
      closeSkinsModal?.();
    });
    const confirming = pendingDelete === skin.id;
    const del = h('button', { type: 'button', class: 'custom-skin-del-btn' },
      market ? (confirming ? '确认移出槽位' : '移出槽位') : (confirming ? '确认删除' : '删除'));
    del.addEventListener('click', async () => {
      if (pendingDelete !== skin.id) {
        pendingDelete = skin.id;
        renderCustomSkinsModalList();
        return;
      }
      pendingDelete = null;
      try {
        await invoke('delete_custom_skin', { skinId: skin.id });
        await refreshCustomSkins?.();
        showMsg?.(skinsModalMsg, market
          ? `已从本机槽位移出「${skin.name}」，小猫广场云端皮肤库仍保留，可随时重新同步`
          : `已删除定制皮肤「${skin.name}」`, 'success');
      } catch (err) {
        showMsg?.(skinsModalMsg, errText(err) || '删除定制皮肤失败', 'error');
        renderCustomSkinsModalList();
      }
    });
    const detail = [];
    if (skin.author) detail.push(`作者：${skin.author}`);
    if (market) detail.push('小猫广场皮肤');
    else if (skin.isOfficial === false) detail.push('创作台自制 · 本地自用');
    if (market && skin.allowRemix === false) detail.push('版权只读');
    const line = detail.join(' · ') || (skin.isOfficial ? '官方签名定制皮肤' : market ? '小猫广场已购皮肤' : '自定义皮肤');
    const card = h('div', { class: 'custom-skin-card' },
      h('div', { class: 'custom-skin-top' }, swatchOf(hexOr(skin.swatch) || '#6d7178', hexOr(skin.swatchRing) || '#ffffff'),
        h('span', { class: 'skin-name' }, skin.name || skin.id), tag('is-species', speciesName(skin.species)), tag('', origin),
        tag('', `v${skin.skinVersion || 1}`), h('span', { class: 'custom-skin-actions' }, use, del)),
      h('div', { class: 'custom-skin-detail' }, line));
    if (skin.description) card.append(h('div', { class: 'custom-skin-desc' }, skin.description));
    return card;
  }

  function renderCustomSkinsModalList() {
    if (!customSkinsListEl) return;
    const skins = customSkins();
    if (!skins.length) {
      const empty = h('div', { class: 'custom-skin-empty' }, '还没有导入定制皮肤。点击下方按钮或直接把 .pavoskin 文件拖进窗口即可导入。');
      empty.style.textAlign = 'center';
      empty.style.padding = '16px 8px';
      customSkinsListEl.replaceChildren(empty);
      return;
    }
    customSkinsListEl.replaceChildren(...skins.map(libraryCard));
  }

  return {
    inspectAndConfirmSkinFiles, renderSkinConfirmModal, commitPendingSkinImports, closeSkinConfirmModal,
    renderCustomSkinsModalList, resetPendingDelete: () => { pendingDelete = null; },
    isBusy: () => busy,
  };
}

// Whole-window file drops: the overlay shows while files hover, the drop hands them on.
function bindWindowFileDrop({ target = window, overlay, onFiles }) {
  let depth = 0;
  const hasFiles = (e) => [...(e.dataTransfer?.types || [])].includes('Files');
  const show = (on) => overlay?.classList.toggle('is-hidden', !on);
  target.addEventListener('dragenter', (e) => {
    if (!hasFiles(e)) return;
    e.preventDefault();
    depth += 1;
    show(true);
  });
  target.addEventListener('dragover', (e) => {
    if (!hasFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  });
  target.addEventListener('dragleave', (e) => {
    if (!hasFiles(e)) return;
    depth = Math.max(0, depth - 1);
    if (depth === 0) show(false);
  });
  target.addEventListener('drop', (e) => {
    if (!hasFiles(e)) return;
    e.preventDefault();
    depth = 0;
    show(false);
    onFiles?.(e.dataTransfer.files);
  });
}

export { MAX_BYTES, MAX_FILES, bindWindowFileDrop, createSkinImportController, selectSkinFiles };
