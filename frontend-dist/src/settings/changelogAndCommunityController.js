// The settings page's changelog sheet (with its "new" dot) and the community card.
import { CHANGELOG_RELEASES } from '../changelogData.js?v=1';
import { COMMUNITY_QQ_GROUP, COMMUNITY_SEEN_KEY, COMMUNITY_SIDEBAR_COPY, copyTextToClipboard } from '../ui/communityInfo.js?v=1';

const PRODUCT_SITE = 'https://pawvella.app';
const DEFAULT_VERSION = '2.0.0';
const COPIED_LABEL_MS = 2400;

function readStorage(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // a private profile may refuse; the dot then keeps showing
  }
}

function createChangelogAndCommunityController(options = {}) {
  const o = options;
  const status = () => {
    try {
      return (typeof o.getStatus === 'function' ? o.getStatus() : null) || {};
    } catch {
      return {};
    }
  };
  const runningVersion = () => status().appVersion || DEFAULT_VERSION;
  const show = (el, shown) => {
    if (el) el.classList.toggle('is-hidden', !shown);
  };
  const hideTip = () => {
    if (typeof o.hideTipPopover === 'function') o.hideTipPopover();
  };
  const toast = (text, ms) => {
    if (typeof o.showPortalToast === 'function') o.showPortalToast(text, ms);
  };

  let rendered = false;
  let labelTimer = null;
  const idleLabel = `复制群号 ${COMMUNITY_QQ_GROUP}`;

  function syncChangelogDot() {
    const seen = o.seenChangelogKey ? readStorage(o.seenChangelogKey) || '' : '';
    show(o.verDotEl, seen !== runningVersion());
  }

  function openChangelogModal() {
    hideTip();
    if (!rendered && o.changelogListEl && typeof o.renderChangelogReleases === 'function') {
      o.renderChangelogReleases(o.changelogListEl, CHANGELOG_RELEASES);
      rendered = true;
    }
    if (o.seenChangelogKey) writeStorage(o.seenChangelogKey, runningVersion());
    syncChangelogDot();
    show(o.changelogModal, true);
  }

  function closeChangelogModal() {
    show(o.changelogModal, false);
  }

  function resetCopyLabel() {
    clearTimeout(labelTimer);
    labelTimer = null;
    if (o.btnCopyCommunityQq) o.btnCopyCommunityQq.textContent = idleLabel;
  }

  function syncCommunityEntryUI() {
    if (o.communitySubEl) o.communitySubEl.textContent = COMMUNITY_SIDEBAR_COPY.sub;
    if (o.btnCommunityGroup) o.btnCommunityGroup.title = COMMUNITY_SIDEBAR_COPY.title;
    show(o.communityDotEl, readStorage(COMMUNITY_SEEN_KEY) !== '1');
    if (o.communityQqCodeEl) o.communityQqCodeEl.textContent = COMMUNITY_QQ_GROUP;
  }

  function openCommunityModal() {
    hideTip();
    writeStorage(COMMUNITY_SEEN_KEY, '1');
    syncCommunityEntryUI();
    resetCopyLabel();
    show(o.communityModal, true);
  }

  function closeCommunityModal() {
    show(o.communityModal, false);
    resetCopyLabel();
  }

  async function copyGroupNumber() {
    const copied = await copyTextToClipboard(COMMUNITY_QQ_GROUP);
    clearTimeout(labelTimer);
    labelTimer = null;
    if (copied) {
      if (o.btnCopyCommunityQq) o.btnCopyCommunityQq.textContent = `已复制群号 ${COMMUNITY_QQ_GROUP} ✓`;
      toast(`已复制 QQ 群号 ${COMMUNITY_QQ_GROUP}，打开 QQ 搜索即可入群`, 3000);
      labelTimer = setTimeout(resetCopyLabel, COPIED_LABEL_MS);
    } else {
      toast(`请手动复制 QQ 群号：${COMMUNITY_QQ_GROUP}`, 3600);
    }
  }

  const on = (el, type, handler) => {
    if (el) el.addEventListener(type, handler);
  };
  const onBackdrop = (modal, close) => on(modal, 'click', (event) => {
    if (event.target === modal) close();
  });
  on(o.btnChangelog, 'click', openChangelogModal);
  on(o.btnChangelogClose, 'click', closeChangelogModal);
  onBackdrop(o.changelogModal, closeChangelogModal);
  on(o.btnChangelogGuide, 'click', () => {
    const base = (status().updateUrl || PRODUCT_SITE).replace(/\/+$/, '');
    if (typeof o.openWebToolUrl === 'function') o.openWebToolUrl(`${base}/guide.html`, './guide.html');
  });
  on(o.btnCommunityGroup, 'click', openCommunityModal);
  on(o.btnCommunityModalClose, 'click', closeCommunityModal);
  onBackdrop(o.communityModal, closeCommunityModal);
  on(o.btnCopyCommunityQq, 'click', (event) => {
    event.stopPropagation();  // the button may sit inside the number box
    copyGroupNumber();
  });
  on(o.communityQqBox, 'click', copyGroupNumber);

  syncCommunityEntryUI();
  resetCopyLabel();

  return {
    syncChangelogDot,
    openChangelogModal,
    closeChangelogModal,
    syncCommunityEntryUI,
    openCommunityModal,
    closeCommunityModal,
  };
}

export { createChangelogAndCommunityController };
