// The product's QQ chat group and the clipboard copy its card uses.
// The group number is the deployment's value; change it here for another community.
const COMMUNITY_QQ_GROUP = '738291046';
const COMMUNITY_SEEN_KEY = `pawvella_seen_community_qq_${COMMUNITY_QQ_GROUP}`;
const COMMUNITY_SIDEBAR_COPY = Object.freeze({
  sub: '领定制饰品 · 交流',
  title: `加入帕维官方 QQ 交流群（${COMMUNITY_QQ_GROUP}）：入群领定制饰品、抢先体验与反馈建议`,
});

async function copyTextToClipboard(text) {
  try {
    const value = text === null || text === undefined ? '' : String(text);
    if (!value) return false;
    try {
      if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
        await navigator.clipboard.writeText(value);
        return true;
      }
    } catch {
      // refused: try the text-area copy below
    }
    if (!document.body) return false;
    const area = document.createElement('textarea');
    area.value = value;
    area.readOnly = true;
    area.style.position = 'fixed';
    area.style.left = '-9999px';
    area.style.top = '-9999px';
    area.style.opacity = '0';
    document.body.appendChild(area);
    try {
      area.select();
      return document.execCommand('copy') === true;
    } finally {
      area.remove();
    }
  } catch {
    return false;
  }
}

export { COMMUNITY_QQ_GROUP, COMMUNITY_SEEN_KEY, COMMUNITY_SIDEBAR_COPY, copyTextToClipboard };
