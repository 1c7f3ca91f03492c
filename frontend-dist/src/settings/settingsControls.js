// Builds the tab controls from the table and rewrites them from the configuration copy.
import { h } from '../ui/domBuild.js?v=1';
import { SCALE_PRESETS, normalizePomoSoundProfile } from '../engine/petPresets.js?v=1';
import {
  PATCHERS, buildScaleTicks, effectiveSound, offUnlessTrue, onUnlessFalse, percentOf, pitchLabel, scalePercent,
  soundTogglePatch, soundVolumeLabel, soundVolumePatch, windLabel,
} from './settingsRules.js?v=1';

const READERS = { on: onUnlessFalse, off: offUnlessTrue, exact: (v) => v === true };

const num = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

// What a slider shows for the stored value, and its label.
const SLIDER_VIEWS = {
  petScale: (c) => scalePercent(c.petScale, 30, 200),
  petOpacity: (c) => percentOf(c.petOpacity, 20, 100, 100),
  notesOpacity: (c) => percentOf(c.notesOpacity, 30, 100, 100),
  fishingScale: (c) => scalePercent(c.fishingScale, 50, 200),
  restaurantScale: (c) => scalePercent(c.restaurantScale, 50, 200),
  rhythmScale: (c) => scalePercent(c.rhythmScale, 50, 200, 1.35),
  pomoSoundVolume: (c) => Math.round(Math.min(1, Math.max(0, num(c.pomoSoundVolume, 0.75))) * 100),
  keySoundPitch: (c) => Math.round((Math.min(1.25, Math.max(0.75, num(c.keySoundPitch, 1))) - 1) * 100),
  snowIntensity: (c) => num(c.snowIntensity, 55) || 55,
  snowWind: (c) => num(c.snowWind, 0),
  snowCompanionScale: (c) => Math.round(num(c.snowCompanionScale, 1) * 100),
  angerFastDelaySec: (c) => num(c.angerFastDelaySec, 4),
};
const SLIDER_LABELS = {
  keySoundPitch: (c) => pitchLabel(c.keySoundPitch),
  snowWind: (c) => windLabel(c.snowWind),
  angerFastDelaySec: (c) => `${SLIDER_VIEWS.angerFastDelaySec(c)} 秒`,
};

const PET_TICKS = { min: 30, max: 200, first: { label: '极小', scale: 0.3 }, last: { label: '特大', scale: 2 } };
const MINI_TICKS = { min: 50, max: 200, first: { label: '极小', scale: 0.5 }, last: { label: '特大', scale: 2 } };

function readBool(cfg, control) {
  return (READERS[control.read] || onUnlessFalse)(cfg[control.key]);
}

function pillValue(cfg, control) {
  const value = cfg[control.key];
  return control.options.some(([v]) => v === value) ? value : control.fallback;
}

// The page's focus guard: no value goes into a focused range/number input or a pressed pet-size slider.
function mayWrite(input) {
  if (typeof document !== 'undefined' && document.activeElement === input && (input.type === 'range' || input.type === 'number')) return false;
  return input.dataset.pressed !== '1';
}

function createControlSet(ctx) {
  const renderers = [];
  const cfg = () => ctx.getConfig();
  const patch = (p) => ctx.applySettingsPatch(p);

  function row(label, ...children) {
    return h('div', { class: 'set-row' }, h('span', { class: 'set-label' }, label), h('div', { class: 'set-ctl' }, ...children));
  }

  function pomoPreview(force) {
    const c = cfg();
    const extra = { profile: normalizePomoSoundProfile(c.pomoSoundProfile), volume: num(c.pomoSoundVolume, 0.75) };
    if (force) extra.force = true;
    ctx.sendPetAction('preview_pomo_sound', extra);
  }

  function keyPreview() {
    const c = cfg();
    ctx.sendPetAction('preview_key_sound', {
      profile: c.keySoundProfile || 'thock', volume: num(c.keySoundVolume, 0.7), pitch: num(c.keySoundPitch, 1),
      enabled: effectiveSound(c, 'key').enabled,
    });
  }

  function soundPreview(kind) {
    if (kind === 'key') keyPreview();
    else ctx.sendPetAction('preview_mouse_sound');
  }

  const builders = {
    toggle(c) {
      const btn = h('button', { type: 'button', class: 'toggle-btn', dataset: { key: c.key } }, c.label);
      btn.addEventListener('click', () => {
        const next = !readBool(cfg(), c);
        const p = { [c.key]: next };
        patch(p);
        if (c.pomoSound && next) pomoPreview(true);
      });
      renderers.push((conf) => {
        const on = readBool(conf, c);
        const shown = c.shelfChild ? on && onUnlessFalse(conf.fileShelfEnabled) : on;
        btn.classList.toggle('active', shown);
        btn.setAttribute('aria-pressed', String(shown));
        if (c.shelfChild) btn.hidden = !onUnlessFalse(conf.fileShelfEnabled);
        if (c.hiddenWhenPadOff) btn.hidden = conf.gamepadMode === 'off';
      });
      return btn;
    },
    switch(c) {
      const state = h('span', { class: 'switch-state' });
      const btn = h('button', { type: 'button', class: 'switch-btn', dataset: { key: c.key } }, h('span', { class: 'switch-knob' }), state);
      btn.addEventListener('click', () => {
        const next = !readBool(cfg(), c);
        patch({ [c.key]: next });
        if (c.pomoSound && next) pomoPreview(true);
      });
      renderers.push((conf) => {
        const on = readBool(conf, c);
        btn.classList.toggle('active', on);
        btn.setAttribute('aria-pressed', String(on));
        state.textContent = on ? '已开启' : '已关闭';
      });
      return row(c.label, btn);
    },
    pills(c) {
      const group = h('div', { class: 'pill-group', dataset: { key: c.key } });
      for (const [value, label, title] of c.options) {
        const btn = h('button', { type: 'button', class: 'pill', title, dataset: { value: String(value) } }, label);
        btn.addEventListener('click', () => {
          const p = { [c.key]: value, ...(c.extra || {}) };
          if (c.pomoProfile) p.pomoSoundEnabled = true;
          patch(p);
          if (c.pomoProfile) pomoPreview(true);
        });
        group.append(btn);
      }
      const wrap = row(c.label, group);
      renderers.push((conf) => {
        const current = pillValue(conf, c);
        for (const btn of group.children) btn.classList.toggle('active', btn.dataset.value === String(current));
        if (c.hiddenWhenPadOff) wrap.hidden = conf.gamepadMode === 'off';
      });
      return wrap;
    },
    dots(c) {
      const group = h('div', { class: 'dot-group', dataset: { key: c.key } });
      for (const [value, label, color] of c.options) {
        if (value === 'custom' && ctx.customDot) {
          const own = ctx.customDot(c);
          own.dataset.value = 'custom';
          group.append(own);
          continue;
        }
        const btn = h('button', { type: 'button', class: 'color-dot', title: label, 'aria-label': label, dataset: { value } });
        if (color) btn.style.background = color;
        else btn.classList.add('is-auto');
        btn.addEventListener('click', () => patch({ [c.key]: value }));
        group.append(btn);
      }
      renderers.push((conf) => {
        const current = pillValue(conf, c);
        for (const btn of group.children) btn.classList.toggle('active', btn.dataset.value === current);
      });
      return row(c.label, group);
    },
    slider(c) {
      const input = h('input', { type: 'range', min: c.min, max: c.max, step: c.step, dataset: { key: c.key } });
      const label = h('span', { class: 'slider-val' });
      const view = SLIDER_VIEWS[c.key] || ((conf) => num(conf[c.key], 0));
      const labelOf = SLIDER_LABELS[c.key] || (() => `${input.value}%`);
      input.addEventListener('input', () => {
        if (c.pomoVolume) {
          const n = Math.round(PATCHERS.pomoSoundVolume(input.value) * 100);
          for (const other of document.querySelectorAll('input[data-key="pomoSoundVolume"]')) if (other !== input) other.value = String(n);
          for (const l of document.querySelectorAll('[data-label-of="pomoSoundVolume"]')) l.textContent = `${n}%`;
          patch({ pomoSoundVolume: n / 100 });
          return;
        }
        const value = PATCHERS[c.key] ? PATCHERS[c.key](input.value) : Number(input.value);
        label.textContent = SLIDER_LABELS[c.key] ? SLIDER_LABELS[c.key]({ ...cfg(), [c.key]: value }) : `${input.value}%`;
        patch({ [c.key]: value });
      });
      if (c.pomoVolume) {
        label.dataset.labelOf = 'pomoSoundVolume';
        input.addEventListener('change', () => {
          if (Number(input.value) > 0 && onUnlessFalse(cfg().pomoSoundEnabled)) pomoPreview(false);
        });
      }
      if (c.key === 'keySoundPitch') {
        input.addEventListener('change', () => {
          const s = effectiveSound(cfg(), 'key');
          if (s.enabled && s.volume > 0) keyPreview();
        });
      }
      if (c.key === 'petScale') {
        const release = () => { delete input.dataset.pressed; };
        input.addEventListener('pointerdown', () => { input.dataset.pressed = '1'; });
        for (const ev of ['pointerup', 'pointercancel', 'change']) input.addEventListener(ev, release);
      }
      const parts = [input];
      if (c.ends) parts.unshift(h('span', { class: 'slider-end' }, c.ends[0])), parts.push(h('span', { class: 'slider-end' }, c.ends[1]));
      const ctl = [h('div', { class: 'slider-line' }, ...parts, label)];
      if (c.scaleTicks) {
        const ticks = buildScaleTicks(SCALE_PRESETS, c.scaleTicks === 'pet' ? PET_TICKS : MINI_TICKS);
        const tol = c.scaleTicks === 'pet' ? 0.005 : 0.01;
        const strip = h('div', { class: 'tick-row' });
        for (const t of ticks) {
          const btn = h('button', { type: 'button', class: t.className, title: t.title }, t.text);
          btn.style.setProperty('--pos', t.pos);
          btn.addEventListener('click', () => patch({ [c.key]: t.scale }));
          strip.append(btn);
          renderers.push((conf) => btn.classList.toggle('active', Math.abs(num(conf[c.key], c.fallbackScale ?? 1) - t.scale) < tol));
        }
        ctl.push(strip);
      }
      const wrap = row(c.label, ...ctl);
      renderers.push((conf) => {
        if (mayWrite(input)) input.value = String(view(conf));
        label.textContent = c.pomoVolume ? `${view(conf)}%` : SLIDER_LABELS[c.key] ? labelOf(conf) : `${view(conf)}%`;
        if (c.disabledWhenOff) {
          const off = !onUnlessFalse(conf.pomoSoundEnabled);
          input.disabled = off;
          wrap.classList.toggle('is-disabled', off);
        }
      });
      if (c.fold) return h('details', { class: 'set-fold' }, h('summary', {}, c.fold), wrap);
      return wrap;
    },
    checkbox(c) {
      const input = h('input', { type: 'checkbox', dataset: { key: c.key } });
      input.addEventListener('change', () => patch({ [c.key]: input.checked }));
      renderers.push((conf) => { input.checked = readBool(conf, c); });
      return h('label', { class: 'set-check' }, input, h('span', {}, c.label));
    },
    select(c) {
      const sel = h('select', { dataset: { key: c.key } }, ...c.options.map(([v, l]) => h('option', { value: String(v) }, l)));
      sel.addEventListener('change', () => patch({ [c.key]: c.numeric ? PATCHERS[c.key](sel.value) : sel.value }));
      renderers.push((conf) => { sel.value = String(conf[c.key]); });
      return row(c.label, sel);
    },
    number(c) {
      const input = h('input', { type: 'number', min: c.min, max: c.max, step: 1, dataset: { key: c.key } });
      input.addEventListener('change', () => {
        const value = PATCHERS[c.key](input.value);
        input.value = String(value);
        patch({ [c.key]: value });
      });
      renderers.push((conf) => { if (mayWrite(input)) input.value = String(conf[c.key] ?? ''); });
      return h('label', { class: 'set-number' }, h('span', {}, c.before), input, h('span', {}, c.after));
    },
    text(c) {
      const input = h('input', { type: 'text', maxlength: c.maxLength, placeholder: c.label, dataset: { key: c.key } });
      const btn = h('button', { type: 'button', class: 'btn-sm' }, c.button);
      const submit = () => {
        const value = PATCHERS[c.key](input.value);
        input.value = value;
        patch({ [c.key]: value });
      };
      btn.addEventListener('click', submit);
      input.addEventListener('keydown', (e) => { if (e.key === 'Enter') submit(); });
      renderers.push((conf) => { if (document.activeElement !== input) input.value = String(conf[c.key] ?? ''); });
      return row(c.label, h('div', { class: 'text-line' }, input, btn));
    },
    presets() {
      const group = h('div', { class: 'pill-group' });
      for (const p of ctx.pomoPresets) {
        const btn = h('button', { type: 'button', class: 'pill', dataset: { preset: p.id } }, p.label);
        btn.addEventListener('click', () => patch({ pomoFocusMin: p.focusMin, pomoBreakMin: p.breakMin }));
        renderers.push((conf) => btn.classList.toggle('active', conf.pomoFocusMin === p.focusMin && conf.pomoBreakMin === p.breakMin));
        group.append(btn);
      }
      return group;
    },
    action(c) {
      const btn = h('button', { type: 'button', class: 'btn-sm' }, c.label);
      btn.addEventListener('click', () => { if (c.pomoPreview) pomoPreview(true); });
      return btn;
    },
    soundToggle(c) {
      const btn = h('button', { type: 'button', class: 'toggle-btn', dataset: { sound: c.sound } }, c.label);
      btn.addEventListener('click', () => {
        const p = soundTogglePatch(cfg(), c.sound);
        patch(p);
        if (p[`${c.sound}SoundEnabled`]) soundPreview(c.sound);
      });
      renderers.push((conf) => {
        const on = effectiveSound(conf, c.sound).enabled;
        btn.classList.toggle('active', on);
        btn.setAttribute('aria-pressed', String(on));
      });
      return btn;
    },
    soundVolume(c) {
      const input = h('input', { type: 'range', min: 0, max: 100, step: 5, dataset: { key: `${c.sound}SoundVolume` } });
      const label = h('span', { class: 'slider-val' });
      input.addEventListener('input', () => patch(soundVolumePatch(cfg(), c.sound, input.value)));
      input.addEventListener('change', () => {
        const s = effectiveSound(cfg(), c.sound);
        if (s.enabled && s.volume > 0) soundPreview(c.sound);
      });
      const wrap = row(c.label, h('div', { class: 'slider-line' }, input, label));
      renderers.push((conf) => {
        const s = effectiveSound(conf, c.sound);
        if (mayWrite(input)) input.value = String(Math.round(s.volume * 100));
        label.textContent = soundVolumeLabel(conf, c.sound);
        wrap.classList.toggle('is-muted', !s.enabled || s.volume <= 0);
      });
      return wrap;
    },
    keyProfiles(c) {
      const current = h('span', { class: 'set-badge', id: 'key-profile-label' });
      const groups = c.groups.map(([gid, glabel]) => {
        const group = h('div', { class: 'pill-group', dataset: { key: 'keySoundProfile', group: gid } });
        for (const p of c.profiles.filter((x) => x.group === gid)) {
          const btn = h('button', { type: 'button', class: 'pill', title: p.desc, dataset: { value: p.id } }, p.label);
          btn.addEventListener('click', () => {
            const conf = cfg();
            const s = effectiveSound(conf, 'key');
            const p2 = { keySoundProfile: p.id };
            if (!s.enabled) Object.assign(p2, { keySoundEnabled: true, soundEnabled: true });
            if (s.volume <= 0) p2.keySoundVolume = 0.7;
            patch(p2);
            keyPreview();
          });
          group.append(btn);
        }
        return h('div', { class: 'sound-group' }, h('div', { class: 'sound-group-title' }, glabel), group);
      });
      renderers.push((conf) => {
        const profile = c.profiles.find((p) => p.id === conf.keySoundProfile) || c.profiles[0];
        current.textContent = profile.label;
        for (const btn of document.querySelectorAll('[data-key="keySoundProfile"] .pill')) btn.classList.toggle('active', btn.dataset.value === profile.id);
      });
      return h('div', { class: 'set-block' }, h('div', { class: 'set-row' }, h('span', { class: 'set-label' }, c.label), current), ...groups);
    },
    starPositions(c) {
      const group = h('div', { class: 'pill-group', dataset: { key: c.key } });
      const badge = h('span', { class: 'set-badge', id: 'star-pos-badge' });
      const tip = ctx.tipIcon('', { id: 'star-pos-tip' });
      for (const [value, label] of c.options) {
        const btn = h('button', { type: 'button', class: 'pill', dataset: { value } }, label);
        btn.addEventListener('click', () => {
          const positions = { ...(cfg().widgetPositions || {}) };
          delete positions.star;
          patch({ showStarBadge: true, starBadgePosition: value, widgetPositions: positions });
        });
        group.append(btn);
      }
      const box = h('div', { class: 'set-box', id: 'star-pos-box' }, row(c.label, group, h('span', { class: 'set-meta' }, badge, tip)));
      renderers.push((conf) => {
        box.hidden = !offUnlessTrue(conf.showStarBadge);
        const free = Boolean(conf.widgetPositions && conf.widgetPositions.star);
        const pos = ctx.starPositions.find((p) => p.id === conf.starBadgePosition) || ctx.starPositions[0];
        for (const btn of group.children) btn.classList.toggle('active', !free && btn.dataset.value === pos.id);
        badge.textContent = free ? '自定义位置' : pos.badge;
        ctx.setTip(tip, free ? '当前为桌面自由拖拽摆放位置，点下方任意预设可切回快捷点位，或右键桌面星星挂件恢复自动排布。' : pos.desc);
      });
      return box;
    },
    widgetReset(c) {
      const status = h('span', { class: 'set-badge', id: 'widget-status' });
      const btn = h('button', { type: 'button', class: 'btn-sm', id: 'btn-widget-reset' }, c.button);
      btn.addEventListener('click', () => {
        patch({ widgetPositions: {} });
        ctx.toast('已恢复全部挂件默认自动排布', 2200);
      });
      renderers.push((conf) => {
        const n = Object.keys(conf.widgetPositions && typeof conf.widgetPositions === 'object' ? conf.widgetPositions : {}).length;
        status.textContent = n > 0 ? `已自定义 ${n} 项` : '全部自动';
        btn.disabled = n === 0;
      });
      return h('div', { class: 'set-row' }, h('span', { class: 'set-label' }, c.label), status, btn);
    },
  };

  function build(control) {
    const make = builders[control.kind];
    if (!make) throw new Error(`unknown control kind ${control.kind}`);
    return make(control);
  }

  function render(conf) {
    for (const fn of renderers) fn(conf);
  }

  // Extra renderers from the page's custom blocks.
  function addRenderer(fn) {
    renderers.push(fn);
  }

  return { build, render, addRenderer, row };
}

export { SLIDER_VIEWS, createControlSet, mayWrite, pillValue, readBool };
