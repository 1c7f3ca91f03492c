// The skin library's cloud block: the works the account holds in the cloud, each installed on this
// desktop or kept in the cloud only.
import { h } from '../ui/domBuild.js?v=1';

const errText = (err) => (typeof err === 'string' ? err : err && typeof err.message === 'string' ? err.message : '').trim();
const count = (v, fallback) => (Number.isFinite(v) ? v : fallback);

function createCloudSkinsBlock({ invoke, showLine, reloadCustomSkins }) {
  const quota = h('span', { class: 'set-badge', id: 's-cloud-skins-quota' });
  const syncBtn = h('button', { type: 'button', class: 'btn-sm', id: 's-btn-sync-cloud-skins' }, '同步云端');
  const list = h('div', { class: 'custom-skin-list', id: 's-cloud-skins-list' });
  const root = h('div', { class: 'cloud-skins-block', id: 's-cloud-skins-block' },
    h('div', { class: 'set-row' }, h('b', {}, '云端小猫广场库'), quota, syncBtn), list);

  function card(item, kind, refresh) {
    const pinned = item.pinnedDesktop === true;
    const name = item.name || '';
    const btn = h('button', { type: 'button', class: pinned ? 'mini-btn-dark' : 'mini-pill' }, pinned ? '移出本地' : '装到桌面');
    btn.addEventListener('click', async () => {
      btn.disabled = true;
      try {
        await invoke('account_toggle_cloud_skin_pin', { skinId: item.skinId || item.id, pinnedDesktop: !pinned });
        await reloadCustomSkins();
        await refresh(true);
        showLine(pinned ? `已移出本地${kind}「${name}」（云端永久保留）` : `已同步安装${kind}「${name}」到桌面`, 'success');
      } catch (err) {
        showLine(errText(err) || '切换槽位失败', 'error');
        btn.disabled = false;
      }
    });
    return h('div', { class: 'custom-skin-card' }, h('div', { class: 'custom-skin-top' },
      h('span', { class: 'skin-name' }, name),
      h('span', { class: 'skin-custom-tag' }, `v${item.skinVersion || 1}`),
      h('span', { class: 'skin-custom-tag' }, pinned ? '已装在桌面' : '仅存云端'),
      h('span', { class: 'custom-skin-actions' }, btn)));
  }

  async function refresh(quiet = false) {
    if (!quiet) showLine('正在同步云端皮肤库…', 'info');
    let answer;
    try {
      answer = await invoke('account_sync_cloud_skins');
    } catch (err) {
      quota.textContent = '';
      list.replaceChildren();
      showLine(errText(err).includes('登录') ? '登录帕维账号后自动同步你在小猫广场与键盘广场领养的作品。' : '云端皮肤库暂不可用，请检查网络连接。', 'error');
      return;
    }
    const a = answer && typeof answer === 'object' ? answer : {};
    const skins = Array.isArray(a.items) ? a.items : [];
    const keyboards = Array.isArray(a.keyboards) ? a.keyboards : [];
    quota.textContent = keyboards.length
      ? `猫皮 ${count(a.pinnedCount, 0)}/${count(a.pinLimit, 0)} · 键盘 ${count(a.keyboardPinnedCount, 0)}/${count(a.keyboardPinLimit, 5)}`
      : `桌面槽位 ${count(a.pinnedCount, 0)}/${count(a.pinLimit, 0)}`;
    if (!skins.length && !keyboards.length) {
      list.replaceChildren(h('div', { class: 'custom-skin-empty' }, '云端暂无广场作品，点击下方「逛小猫广场」或前往商店「键盘广场」获取吧。'));
    } else {
      const rows = skins.map((s) => card(s, '皮肤', refresh));
      if (keyboards.length) {
        const head = h('b', { class: 'cloud-kb-head' },
          `云端广场键盘（桌面槽位 ${count(a.keyboardPinnedCount, 0)}/${count(a.keyboardPinLimit, 5)} · 可在装扮商店直接穿戴）`);
        if (skins.length) head.style.marginTop = '8px';
        rows.push(head, ...keyboards.map((k) => card(k, '键盘', refresh)));
      }
      list.replaceChildren(...rows);
    }
    if (!quiet) showLine('', 'info');
    if (count(a.syncedCount, 0) > 0 || count(a.removedCount, 0) > 0) await reloadCustomSkins();
  }

  syncBtn.addEventListener('click', () => refresh(false));
  return { root, refresh };
}

export { createCloudSkinsBlock };
