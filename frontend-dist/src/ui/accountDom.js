// Element building for the account panel: every text from outside is set as text, never as markup.
import { drawIcon } from './accountIcons.js?v=1';
import { avatarInitial, normalizeAccountStatus, parseAvatarToken } from './accountModel.js?v=1';

// el('button', { class: 'a b', text: '…', attrs: { type: 'button' }, on: { click } }, [children])
function el(tag, options = {}, children = []) {
  const node = document.createElement(tag);
  if (options.class) node.className = options.class;
  if (options.id) node.id = options.id;
  if (options.text !== undefined && options.text !== null) node.textContent = String(options.text);
  for (const [name, value] of Object.entries(options.attrs ?? {})) {
    if (value !== undefined && value !== null && value !== false) node.setAttribute(name, value === true ? '' : String(value));
  }
  for (const [event, handler] of Object.entries(options.on ?? {})) node.addEventListener(event, handler);
  for (const child of children) if (child) node.appendChild(child);
  return node;
}

function setText(node, value) {
  if (node) node.textContent = value === undefined || value === null ? '' : String(value);
}

// A failure's text: a rejected string, an Error's message, else the fallback.
function errorText(error, fallback) {
  if (typeof error === 'string') return error || fallback;
  if (error && typeof error.message === 'string' && error.message) return error.message;
  return fallback;
}

// Fills `target` with the round badge of a status: the token's colour with its drawing or initial, or
// the signed-out cat.
function renderAccountAvatar(target, status) {
  if (!target) return target;
  const s = normalizeAccountStatus(status);
  target.replaceChildren();
  target.classList.add('pv-acct-avatar');
  if (!s.authenticated) {
    target.classList.add('is-guest');
    target.style.background = '';
    target.appendChild(drawIcon('guest'));
    return target;
  }
  target.classList.remove('is-guest');
  const { icon, color } = parseAvatarToken(s.user.avatarColor);
  target.style.background = color;
  target.dataset.icon = icon;
  if (icon === 'mono') target.appendChild(el('span', { class: 'pv-acct-avatar-initial', text: avatarInitial(s.user) }));
  else target.appendChild(drawIcon(icon));
  return target;
}

export { el, errorText, renderAccountAvatar, setText };
