// The sign-in sheet: e-mail and password, or an e-mailed six-digit code; the new-device code step; the
// offer to set a password after a code sign-in; the forgotten-password flow.
import { drawIcon } from './accountIcons.js?v=1';
import { el, errorText, setText } from './accountDom.js?v=1';

const NEW_DEVICE_MARKER = '__PV_NEW_DEVICE_OTP__:';
const NEW_DEVICE_CODE = 'NEW_DEVICE_OTP_REQUIRED';
const CODE_LENGTH = 6;

// The prompt of a new-device refusal: the marker's JSON object, or a failure object carrying the code.
function parseNewDeviceAnswer(error) {
  if (error && typeof error === 'object' && error.code === NEW_DEVICE_CODE) return error;
  const source = typeof error === 'string' ? error : error && typeof error.message === 'string' ? error.message : '';
  const at = source.indexOf(NEW_DEVICE_MARKER);
  if (at < 0) return null;
  const rest = source.slice(at + NEW_DEVICE_MARKER.length);
  const end = rest.lastIndexOf('}');
  try {
    const prompt = JSON.parse(rest.slice(0, end + 1));
    return prompt && typeof prompt === 'object' && prompt.code === NEW_DEVICE_CODE ? prompt : null;
  } catch {
    return null;
  }
}

const isValidEmail = (text) => text.includes('@') && Array.from(text).length >= 5;
const isSixDigits = (text) => /^[0-9]{6}$/.test(text);

// host: { adapters, takeStatus(status), getStatus(), closePopover(), showNotice(text) }
function createSignInSheet(host) {
  const state = { open: false, mode: 'password', step: 1, reset: false, pendingNotice: null, codeEmail: '',
    debugCode: '', cooldownLeft: 0, cooldownTimer: null, verifying: false };
  const o = {};

  const message = () => el('p', { class: 'pv-signin-msg', attrs: { role: 'status', 'aria-live': 'polite' } });
  const passwordToggle = (input) => {
    const button = el('button', { class: 'pv-signin-eye', attrs: { type: 'button', title: '显示密码', 'aria-label': '显示密码' } }, [drawIcon('eye')]);
    button.addEventListener('click', () => showPasswordText(input, button, input.type === 'password'));
    return button;
  };
  function showPasswordText(input, button, visible) {
    input.type = visible ? 'text' : 'password';
    const label = visible ? '隐藏密码' : '显示密码';
    button.title = label;
    button.setAttribute('aria-label', label);
  }
  const field = (label, input, extra) => el('label', { class: 'pv-signin-field' }, [el('span', { text: label }), el('span', { class: 'pv-signin-input' }, [input, extra])]);

  o.title = el('h2', { class: 'pv-signin-title', attrs: { id: 'pv-signin-title' } });
  o.subtitle = el('p', { class: 'pv-signin-sub' });
  o.tabPassword = el('button', { class: 'pv-signin-tab', text: '密码登录', attrs: { type: 'button', role: 'tab' }, on: { click: () => switchMode('password') } });
  o.tabCode = el('button', { class: 'pv-signin-tab', text: '验证码登录', attrs: { type: 'button', role: 'tab' }, on: { click: () => switchMode('code') } });
  o.tabs = el('div', { class: 'pv-signin-tabs', attrs: { role: 'tablist' } }, [o.tabPassword, o.tabCode]);

  o.emailPassword = el('input', { attrs: { type: 'email', autocomplete: 'email', maxlength: 254, spellcheck: 'false' } });
  o.password = el('input', { attrs: { type: 'password', autocomplete: 'current-password', maxlength: 128 } });
  o.passwordEye = passwordToggle(o.password);
  o.loginButton = el('button', { class: 'pv-signin-primary', text: '登录', attrs: { type: 'submit' } });
  o.msgPassword = message();
  o.paneP = el('form', { class: 'pv-signin-pane', attrs: { novalidate: true }, on: { submit: (e) => { e.preventDefault(); loginWithPassword(); } } }, [
    field('邮箱', o.emailPassword), field('密码', o.password, o.passwordEye), o.loginButton, o.msgPassword,
    el('div', { class: 'pv-signin-links' }, [
      el('button', { class: 'pv-signin-link', text: '忘记密码', attrs: { type: 'button' }, on: { click: forgotPassword } }),
      el('button', { class: 'pv-signin-link', text: '新用户用验证码注册', attrs: { type: 'button' }, on: { click: () => switchMode('code', false) } }),
    ]),
  ]);

  o.emailCode = el('input', { attrs: { type: 'email', autocomplete: 'email', maxlength: 254, spellcheck: 'false' } });
  o.sendButton = el('button', { class: 'pv-signin-primary', text: '获取验证码', attrs: { type: 'submit' } });
  o.msgCode = message();
  o.paneC = el('form', { class: 'pv-signin-pane', attrs: { novalidate: true }, on: { submit: (e) => { e.preventDefault(); sendCode(false); } } }, [
    field('邮箱', o.emailCode), o.sendButton, o.msgCode,
    el('p', { class: 'pv-signin-foot', text: '未注册邮箱验证后自动创建 · 不登录亦可离线使用' }),
  ]);

  o.sentTo = el('p', { class: 'pv-signin-sent' });
  o.boxes = Array.from({ length: CODE_LENGTH }, (_, i) => el('input', {
    class: 'pv-signin-box',
    attrs: { type: 'text', inputmode: 'numeric', autocomplete: i === 0 ? 'one-time-code' : 'off', maxlength: CODE_LENGTH, 'aria-label': `验证码第 ${i + 1} 位` },
  }));
  o.chip = el('button', { class: 'pv-signin-chip', attrs: { type: 'button', title: '点击自动填入本地调试码', hidden: true }, on: { click: useDebugCode } });
  o.msgVerify = message();
  o.resend = el('button', { class: 'pv-signin-link', text: '重新发送', attrs: { type: 'button' }, on: { click: () => sendCode(true) } });
  o.step2 = el('div', { class: 'pv-signin-step' }, [
    el('div', { class: 'pv-signin-step-head' }, [
      el('button', { class: 'pv-signin-link', text: '修改邮箱', attrs: { type: 'button' }, on: { click: () => showStep(1) } }),
      el('span', { class: 'pv-signin-note', text: '10 分钟内有效' }),
    ]),
    o.sentTo, el('div', { class: 'pv-signin-boxes' }, o.boxes), o.chip, o.msgVerify,
    el('p', { class: 'pv-signin-resend' }, [el('span', { text: '没收到邮件？' }), o.resend]),
  ]);

  o.newPassword = el('input', { attrs: { type: 'password', autocomplete: 'new-password', maxlength: 128 } });
  o.newPasswordEye = passwordToggle(o.newPassword);
  o.saveButton = el('button', { class: 'pv-signin-primary', text: '保存密码', attrs: { type: 'submit' } });
  o.msgSet = message();
  o.step3 = el('form', { class: 'pv-signin-step', attrs: { novalidate: true }, on: { submit: (e) => { e.preventDefault(); savePassword(); } } }, [
    el('p', { class: 'pv-signin-line', text: '下次可直接使用邮箱和密码登录' }),
    field('设置密码（至少 8 位）', o.newPassword, o.newPasswordEye), o.saveButton, o.msgSet,
    el('button', { class: 'pv-signin-link', text: '暂不设置，直接进入', attrs: { type: 'button' }, on: { click: () => closeAfterSignIn(null) } }),
  ]);

  o.step1 = el('div', { class: 'pv-signin-step' }, [o.tabs, o.paneP, o.paneC]);
  o.closeButton = el('button', { class: 'pv-signin-close', attrs: { type: 'button', title: '关闭', 'aria-label': '关闭' }, on: { click: close } }, [drawIcon('close')]);
  o.dialog = el('div', { class: 'pv-signin-dialog', attrs: { role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'pv-signin-title' } }, [
    o.closeButton, el('div', { class: 'pv-signin-logo' }, [drawIcon('cat')]), o.title, o.subtitle, o.step1, o.step2, o.step3,
  ]);
  o.root = el('div', { class: 'pv-signin', attrs: { hidden: true } }, [o.dialog]);
  o.root.addEventListener('mousedown', (e) => { if (e.target === o.root) close(); });
  o.root.addEventListener('keydown', (e) => { if (e.key === 'Escape') { e.preventDefault(); close(); } });
  o.boxes.forEach((box, i) => {
    box.addEventListener('input', () => onBoxInput(i));
    box.addEventListener('keydown', (e) => onBoxKey(i, e));
    box.addEventListener('paste', (e) => onBoxPaste(i, e));
  });
  document.body.appendChild(o.root);

  function showMessage(node, textValue, kind = '') {
    setText(node, textValue);
    node.classList.toggle('is-error', kind === 'error');
    node.classList.toggle('is-success', kind === 'success');
  }
  const clearMessage = (node) => showMessage(node, '');
  const stepMessage = () => (state.step === 2 ? o.msgVerify : state.step === 3 ? o.msgSet : state.mode === 'code' ? o.msgCode : o.msgPassword);

  function render() {
    o.root.hidden = !state.open;
    o.step1.hidden = state.step !== 1;
    o.step2.hidden = state.step !== 2;
    o.step3.hidden = state.step !== 3;
    o.paneP.hidden = state.mode !== 'password';
    o.paneC.hidden = state.mode !== 'code';
    o.tabPassword.classList.toggle('is-active', state.mode === 'password');
    o.tabCode.classList.toggle('is-active', state.mode === 'code');
    o.tabPassword.setAttribute('aria-selected', String(state.mode === 'password'));
    o.tabCode.setAttribute('aria-selected', String(state.mode === 'code'));
    setText(o.title, state.step === 3 ? (state.reset ? '重设登录密码' : '顺手设置密码') : '登录帕维账号');
    setText(o.subtitle, state.step === 3 ? '' : '星星、饰品与小游戏进度随账号云端保存');
    o.subtitle.hidden = state.step === 3;
    setText(o.sentTo, `验证码已发送至 ${state.codeEmail}`);
    o.chip.hidden = !state.debugCode;
    setText(o.chip, state.debugCode ? `本地调试码 ${state.debugCode} · 点击填入` : '');
  }

  function showStep(step) {
    state.step = step;
    if (step === 1) clearMessage(o.msgVerify);
    if (step === 3) {
      clearMessage(o.msgSet);
      o.newPassword.value = '';
      showPasswordText(o.newPassword, o.newPasswordEye, false);
    }
    render();
    if (step === 1) (state.mode === 'code' ? o.emailCode : o.emailPassword).focus();
    else if (step === 2) o.boxes[0].focus();
    else o.newPassword.focus();
  }

  function switchMode(mode, reset = false, hint = '') {
    const typed = (state.mode === 'code' ? o.emailCode : o.emailPassword).value;
    if (mode !== state.mode) (mode === 'code' ? o.emailCode : o.emailPassword).value = typed;
    state.mode = mode;
    state.reset = reset;
    clearMessage(o.msgPassword);
    showMessage(o.msgCode, hint);
    showStep(1);
  }

  function forgotPassword() {
    switchMode('code', true, '验证邮箱后即可重设登录密码');
  }

  function clearBoxes() {
    for (const box of o.boxes) box.value = '';
  }

  function open() {
    host.closePopover();
    state.open = true;
    state.verifying = false;
    state.reset = false;
    state.pendingNotice = null;
    for (const node of [o.msgPassword, o.msgCode, o.msgVerify, o.msgSet]) clearMessage(node);
    o.password.value = '';
    showPasswordText(o.password, o.passwordEye, false);
    clearBoxes();
    setBoxesDisabled(false);
    state.mode = 'password';
    showStep(1);
  }

  function close() {
    state.open = false;
    render();
  }

  function closeAfterSignIn(notice) {
    const shown = notice || state.pendingNotice;
    state.pendingNotice = null;
    close();
    if (shown) host.showNotice(shown);
  }

  function startCooldown(seconds) {
    clearInterval(state.cooldownTimer);
    state.cooldownLeft = typeof seconds === 'number' && Number.isFinite(seconds) ? Math.max(1, Math.floor(seconds)) : 60;
    o.resend.disabled = true;
    setText(o.resend, `${state.cooldownLeft}s 后重发`);
    state.cooldownTimer = setInterval(() => {
      state.cooldownLeft -= 1;
      if (state.cooldownLeft > 0) {
        setText(o.resend, `${state.cooldownLeft}s 后重发`);
        return;
      }
      clearInterval(state.cooldownTimer);
      state.cooldownTimer = null;
      o.resend.disabled = false;
      setText(o.resend, '重新发送');
    }, 1000);
  }

  function toCodeStep(email, devCode, cooldown, note) {
    state.codeEmail = email;
    state.debugCode = typeof devCode === 'string' ? devCode : '';
    startCooldown(cooldown ?? 60);
    clearBoxes();
    setBoxesDisabled(false);
    showStep(2);
    if (note) showMessage(o.msgVerify, note, 'success');
  }

  // The trimmed address when it passes the rule; else the error is shown and the field focused.
  function checkedEmail(input) {
    const email = input.value.trim();
    if (isValidEmail(email)) return email;
    showMessage(stepMessage(), '请输入有效的邮箱地址', 'error');
    input.focus();
    return null;
  }

  async function loginWithPassword() {
    if (o.loginButton.disabled) return;
    const email = checkedEmail(o.emailPassword);
    if (email === null) return;
    if (o.password.value === '') {
      showMessage(o.msgPassword, '请输入登录密码', 'error');
      o.password.focus();
      return;
    }
    clearMessage(o.msgPassword);
    o.loginButton.disabled = true;
    setText(o.loginButton, '登录中…');
    try {
      const reply = await host.adapters.loginPassword(o.emailPassword.value, o.password.value);
      host.takeStatus(reply?.status);
      state.pendingNotice = typeof reply?.notice === 'string' ? reply.notice : null;
      closeAfterSignIn(null);
    } catch (error) {
      const prompt = parseNewDeviceAnswer(error);
      if (prompt) {
        const note = typeof prompt.message === 'string' && prompt.message ? prompt.message : '检测到新设备登录，请输入邮箱 6 位安全码';
        toCodeStep(typeof prompt.email === 'string' && prompt.email ? prompt.email : email, prompt.devCode, prompt.cooldownSeconds, note);
      } else {
        showMessage(o.msgPassword, errorText(error, '邮箱或密码不正确'), 'error');
        o.password.focus();
        o.password.select();
      }
    } finally {
      o.loginButton.disabled = false;
      setText(o.loginButton, '登录');
    }
  }

  async function sendCode(resend) {
    if (o.sendButton.disabled) return;
    let email;
    if (resend) {
      if (state.cooldownTimer || !state.codeEmail) return;
      email = state.codeEmail;
    } else {
      email = checkedEmail(o.emailCode);
      if (email === null) return;
    }
    o.sendButton.disabled = true;
    setText(o.sendButton, '发送中…');
    o.resend.disabled = true;
    for (const node of [o.msgPassword, o.msgCode, o.msgVerify]) clearMessage(node);
    try {
      const reply = await host.adapters.sendOtp(email);
      toCodeStep(typeof reply?.email === 'string' && reply.email ? reply.email : email, reply?.devCode, reply?.cooldownSeconds);
    } catch (error) {
      showMessage(stepMessage(), errorText(error, '发送验证码失败，请稍后重试'), 'error');
      if (!state.cooldownTimer) {
        o.resend.disabled = false;
        setText(o.resend, '重新发送');
      }
    } finally {
      o.sendButton.disabled = false;
      setText(o.sendButton, '获取验证码');
    }
  }

  function setBoxesDisabled(disabled) {
    for (const box of o.boxes) box.disabled = disabled;
  }

  const typedCode = () => o.boxes.map((b) => b.value).join('');

  function spread(digits, from) {
    const list = digits.slice(0, CODE_LENGTH - from);
    list.split('').forEach((d, k) => { o.boxes[from + k].value = d; });
    return list.length;
  }

  function afterBoxChange(focusIndex) {
    if (isSixDigits(typedCode())) {
      verifyCode();
      return;
    }
    o.boxes[Math.min(focusIndex, CODE_LENGTH - 1)].focus();
  }

  function onBoxInput(i) {
    const box = o.boxes[i];
    const digits = box.value.replace(/[^0-9]/g, '');
    if (digits.length > 1) {
      clearBoxes();
      spread(digits, 0);
      const empty = o.boxes.findIndex((b) => b.value === '');
      afterBoxChange(empty < 0 ? CODE_LENGTH - 1 : empty);
    } else {
      box.value = digits;
      if (digits.length === 1) afterBoxChange(i + 1);
    }
  }

  function onBoxKey(i, event) {
    if (event.key === 'Backspace' && o.boxes[i].value === '' && i > 0) {
      event.preventDefault();
      o.boxes[i - 1].value = '';
      o.boxes[i - 1].focus();
    } else if (event.key === 'ArrowLeft' && i > 0) {
      event.preventDefault();
      o.boxes[i - 1].focus();
    } else if (event.key === 'ArrowRight' && i < CODE_LENGTH - 1) {
      event.preventDefault();
      o.boxes[i + 1].focus();
    }
  }

  function onBoxPaste(i, event) {
    event.preventDefault();
    const digits = (event.clipboardData?.getData('text') ?? '').replace(/[^0-9]/g, '');
    if (!digits) return;
    clearBoxes();
    const count = spread(digits, 0);
    afterBoxChange(count);
  }

  function useDebugCode() {
    if (isSixDigits(state.debugCode)) state.debugCode.split('').forEach((d, k) => { o.boxes[k].value = d; });
    verifyCode();
  }

  async function verifyCode() {
    const code = typedCode();
    if (state.verifying || !isSixDigits(code)) return;
    state.verifying = true;
    setBoxesDisabled(true);
    showMessage(o.msgVerify, '正在验证并同步数据…');
    try {
      const reply = await host.adapters.verifyOtp(state.codeEmail, code);
      host.takeStatus(reply?.status);
      state.pendingNotice = typeof reply?.notice === 'string' ? reply.notice : null;
      setBoxesDisabled(false);
      const user = host.getStatus().user;
      if (state.reset || !user?.hasPassword) showStep(3);
      else closeAfterSignIn(null);
    } catch (error) {
      clearBoxes();
      setBoxesDisabled(false);
      showMessage(o.msgVerify, errorText(error, '验证码不正确，请重试'), 'error');
      o.boxes[0].focus();
    } finally {
      state.verifying = false;
    }
  }

  async function savePassword() {
    if (o.saveButton.disabled) return;
    const password = o.newPassword.value;
    const length = Array.from(password).length;
    if (length < 8 || length > 72) {
      showMessage(o.msgSet, '密码长度需在 8–72 位之间', 'error');
      o.newPassword.focus();
      return;
    }
    o.saveButton.disabled = true;
    setText(o.saveButton, '保存中…');
    try {
      const reply = await host.adapters.setPassword(password);
      if (reply && (reply.user || reply.authenticated === true)) host.takeStatus(reply);
      else host.markHasPassword();
      const notice = state.reset ? '密码已重设，下次可直接密码登录' : '登录密码已设置';
      state.pendingNotice = null;
      closeAfterSignIn(notice);
    } catch (error) {
      showMessage(o.msgSet, errorText(error, '设置密码失败，请稍后重试'), 'error');
      o.newPassword.focus();
    } finally {
      o.saveButton.disabled = false;
      setText(o.saveButton, '保存密码');
    }
  }

  function dispose() {
    clearInterval(state.cooldownTimer);
    o.root.remove();
  }

  render();
  return { open, close, isOpen: () => state.open, element: o.root, dispose };
}

export { createSignInSheet, parseNewDeviceAnswer };
