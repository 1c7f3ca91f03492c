// Draws the companion receipt of one day into a 2D canvas at any scale.
import { findPeakHour, formatHourRangeLabel } from './activityStore.js';
import { tintDuotoneRgbaBuffer } from './notesStickers.js';
import { drawSpeciesLineIcon } from './receiptIcons.js';
import {
  RECEIPT_LOGICAL_WIDTH, RECEIPT_THEME_SPECS, RECEIPT_FONT_SANS as SANS, RECEIPT_FONT_MONO as MONO,
  computeReceiptLayoutMetrics, formatDurationZh, formatReceiptDateMeta, formatCount, encodeReceiptBarcode,
  buildRecapCommentary, resolveRecapStickerSpec,
} from './receiptModel.js';

const PAD = 24;
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? Math.floor(v) : 0);
const pad2 = (n) => String(n).padStart(2, '0');

function roundRectPath(ctx, x, y, w, h, r) {
  const rr = Math.min(r, w / 2, h / 2);
  ctx.beginPath();
  ctx.moveTo(x + rr, y);
  ctx.arcTo(x + w, y, x + w, y + h, rr);
  ctx.arcTo(x + w, y + h, x, y + h, rr);
  ctx.arcTo(x, y + h, x, y, rr);
  ctx.arcTo(x, y, x + w, y, rr);
  ctx.closePath();
}

function paperPath(ctx, t, x, y, w, h) {
  if (t.edge === 'journal') {
    roundRectPath(ctx, x, y, w, h, 16);
    return;
  }
  const teeth = Math.floor(w / 10);
  const tw = w / teeth;
  ctx.beginPath();
  ctx.moveTo(x, y + 5);
  for (let i = 0; i < teeth; i += 1) {
    ctx.lineTo(x + (i + 0.5) * tw, y);
    ctx.lineTo(x + (i + 1) * tw, y + 5);
  }
  ctx.lineTo(x + w, y + h - 5);
  for (let i = teeth - 1; i >= 0; i -= 1) {
    ctx.lineTo(x + (i + 0.5) * tw, y + h);
    ctx.lineTo(x + i * tw, y + h - 5);
  }
  ctx.closePath();
}

function text(ctx, value, x, y, font, color, align = 'left') {
  ctx.font = font;
  ctx.fillStyle = color;
  ctx.textAlign = align;
  ctx.fillText(value, x, y);
}

function dashedRule(ctx, t, x0, x1, y) {
  ctx.save();
  ctx.strokeStyle = t.rule;
  ctx.lineWidth = 1;
  ctx.setLineDash(t.dash);
  ctx.beginPath();
  ctx.moveTo(x0, y + 0.5);
  ctx.lineTo(x1, y + 0.5);
  ctx.stroke();
  ctx.restore();
}

// Breaks text character by character into lines no wider than `width`; the last allowed line ends in "…"
// when more would follow.
function wrapLines(ctx, value, width, maxLines) {
  const lines = [];
  let line = '';
  const chars = Array.from(value);
  for (let i = 0; i < chars.length; i += 1) {
    if (line && ctx.measureText(line + chars[i]).width > width) {
      lines.push(line);
      line = '';
      if (lines.length === maxLines) {
        const last = Array.from(lines[maxLines - 1]);
        lines[maxLines - 1] = `${last.slice(0, -1).join('')}…`;
        return lines;
      }
    }
    line += chars[i];
  }
  if (line) lines.push(line);
  return lines;
}

function hourValues(day) {
  return Array.from({ length: 24 }, (_, h) => num(day?.hourlyKeys?.[h]) + Math.round(0.4 * num(day?.hourlyClicks?.[h])));
}

function makeScratchCanvas(canvas, w, h) {
  const doc = canvas.ownerDocument;
  const c = doc ? doc.createElement('canvas') : new OffscreenCanvas(w, h);
  c.width = w;
  c.height = h;
  return c;
}

// One frame of the sheet (or the whole image), tinted and cropped to its opaque pixels, fitted into size x size.
function drawPortraitImage(ctx, canvas, image, frameIndex, ink, cx, cy, size) {
  const iw = image.naturalWidth || image.width;
  const ih = image.naturalHeight || image.height;
  if (!iw || !ih) return false;
  const isSheet = iw >= ih * 3;
  const fw = isSheet ? Math.floor(iw / 4) : iw;
  const sx = isSheet ? (((num(frameIndex) % 4) + 4) % 4) * fw : 0;
  let source = image;
  let box = { x: sx, y: 0, w: fw, h: ih };
  try {
    const scratch = makeScratchCanvas(canvas, fw, ih);
    const sctx = scratch.getContext('2d');
    sctx.drawImage(image, sx, 0, fw, ih, 0, 0, fw, ih);
    const data = sctx.getImageData(0, 0, fw, ih);
    tintDuotoneRgbaBuffer(data.data, ink);
    let x0 = fw; let y0 = ih; let x1 = -1; let y1 = -1;
    for (let y = 0; y < ih; y += 1) {
      for (let x = 0; x < fw; x += 1) {
        if (data.data[(y * fw + x) * 4 + 3] <= 20) continue;
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
    }
    sctx.putImageData(data, 0, 0);
    source = scratch;
    box = x1 < 0 ? { x: 0, y: 0, w: fw, h: ih } : { x: x0, y: y0, w: x1 - x0 + 1, h: y1 - y0 + 1 };
  } catch {
    source = image;
  }
  const fit = fitBox(box, size);
  ctx.drawImage(source, box.x, box.y, box.w, box.h, cx - fit.w / 2, cy - fit.h / 2, fit.w, fit.h);
  return true;
}

function fitBox(box, size) {
  const k = Math.min(size / box.w, size / box.h);
  return { w: box.w * k, h: box.h * k };
}

function drawCard(ctx, t, x0, x1, y, info) {
  const w = x1 - x0;
  roundRectPath(ctx, x0, y, w, 74, 10);
  ctx.fillStyle = t.card;
  ctx.fill();
  const fx = x0 + 10;
  const fy = y + 7;
  roundRectPath(ctx, fx, fy, 60, 60, 10);
  ctx.fillStyle = t.paper;
  ctx.fill();
  ctx.strokeStyle = t.rule;
  ctx.lineWidth = 1;
  ctx.stroke();
  const cx = fx + 30;
  const cy = fy + 30;
  let drawn = false;
  if (info.stickerImage) {
    try {
      drawn = drawPortraitImage(ctx, info.canvas, info.stickerImage, info.frameIndex, t.ink, cx, cy, 52);
    } catch {
      drawn = false;
    }
  }
  if (!drawn) drawSpeciesLineIcon(ctx, info.species, cx, cy, { ink: t.ink, fill: t.softAccent });
  const tx = x0 + 82;
  text(ctx, Array.from(`陪伴伙伴 · ${info.speciesName}`).slice(0, 12).join(''), tx, y + 22, `bold 14px ${SANS}`, t.ink);
  text(ctx, `高光 ${formatHourRangeLabel(findPeakHour(info.day))}`, tx, y + 41, `11.5px ${SANS}`, t.mutedInk);
  text(ctx, 'PAWVELLA COMPANION', tx, y + 59, `600 10.5px ${MONO}`, t.mutedInk);
  ctx.save();
  ctx.translate(x1 - 36, y + 37);
  ctx.rotate(-0.11);
  roundRectPath(ctx, -33, -12, 66, 24, 6);
  ctx.fillStyle = t.softAccent;
  ctx.fill();
  ctx.strokeStyle = t.accent;
  ctx.lineWidth = 1.35;
  ctx.stroke();
  ctx.textBaseline = 'middle';
  text(ctx, info.stampText, 0, 0.5, `bold 11.5px ${SANS}`, t.accent, 'center');
  ctx.restore();
  return { x: fx, y: fy, w: 60, h: 60 };
}

function drawRows(ctx, t, x0, x1, y, day) {
  const pomo = num(day?.pomoMin);
  const rows = [
    ['真实敲键', `${formatCount(day?.keys)} 次`],
    ['鼠标点击', `${formatCount(day?.clicks)} 次`],
    ['番茄专注', pomo > 0 ? `${formatCount(pomo)} 分钟 (${formatCount(day?.pomoCount)} 轮)` : '0 分钟'],
    ['桌宠陪伴', formatDurationZh(day?.activeMin)],
    ['峰值手速', `${formatCount(day?.peakKpm)} 键/分`],
  ];
  for (const [label, value] of rows) {
    text(ctx, label, x0, y, `12px ${SANS}`, t.softInk);
    const labelEnd = x0 + ctx.measureText(label).width;
    text(ctx, value, x1, y, `bold 12.5px ${MONO}`, t.ink, 'right');
    const valueStart = x1 - ctx.measureText(value).width;
    if (valueStart - labelEnd - 16 > 6) {
      ctx.save();
      ctx.strokeStyle = t.rule;
      ctx.lineWidth = 1;
      ctx.setLineDash([1.5, 3.5]);
      ctx.beginPath();
      ctx.moveTo(labelEnd + 8, y - 3.5);
      ctx.lineTo(valueStart - 8, y - 3.5);
      ctx.stroke();
      ctx.restore();
    }
    y += 20;
  }
  return y;
}

function drawRhythm(ctx, t, x0, x1, y, day) {
  y += 4;
  text(ctx, '24H 活跃节律', x0, y, `600 11px ${SANS}`, t.mutedInk);
  const peak = findPeakHour(day);
  text(ctx, peak >= 0 ? `峰值 ${pad2(peak)}:00` : '暂无峰值', x1, y, `10.5px ${MONO}`, t.mutedInk, 'right');
  y += 9;
  const values = hourValues(day);
  const highest = Math.max(0, ...values);
  const bw = (x1 - x0 - 23 * 3) / 24;
  values.forEach((v, h) => {
    const bh = v > 0 ? Math.max(4, Math.round((v / highest) * 28)) : 3;
    roundRectPath(ctx, x0 + h * (bw + 3), y + 28 - bh, bw, bh, 1.5);
    ctx.fillStyle = v > 0 ? t.bar : t.emptyBar;
    ctx.fill();
  });
  y += 39;
  const axis = `10.5px ${MONO}`;
  text(ctx, '00h', x0, y, axis, t.mutedInk);
  text(ctx, '12h', (x0 + x1) / 2, y, axis, t.mutedInk, 'center');
  text(ctx, '23h', x1, y, axis, t.mutedInk, 'right');
  return y + 10;
}

function drawEco(ctx, t, x0, x1, y, items) {
  dashedRule(ctx, t, x0, x1, y);
  y += 12;
  const colW = (x1 - x0 - 10) / 2;
  items.forEach((item, i) => {
    const bx = x0 + (i % 2) * (colW + 10);
    const by = y + Math.floor(i / 2) * 24;
    roundRectPath(ctx, bx, by - 3, colW, 20, 6);
    ctx.fillStyle = t.card;
    ctx.fill();
    text(ctx, item.label, bx + 8, by + 11, `11px ${SANS}`, t.softInk);
    text(ctx, item.value, bx + colW - 8, by + 11, `bold 11.5px ${MONO}`, t.ink, 'right');
  });
  return y + Math.ceil(items.length / 2) * 24 + 5;
}

function drawBarcode(ctx, t, paperX, y, contentW, modules) {
  const width = Math.min(contentW - 24, 224);
  const units = modules.reduce((s, [, w]) => s + w, 0);
  const unit = width / units;
  let x = paperX + (RECEIPT_LOGICAL_WIDTH - width) / 2;
  ctx.fillStyle = t.ink;
  for (const [dark, w] of modules) {
    if (dark) ctx.fillRect(x, y, Math.max(0.9, w * unit), 22);
    x += w * unit;
  }
}

function renderReceiptToCanvas(canvas, {
  day, themeId = 'warm_paper', stickerImage = null, stickerFrameIndex, stickerCycleOffset = 0, fallbackSpecies = 'cat',
  quipVariant = 0, streakDays = 0, scale = 3, includeOuterBackdrop = true,
} = {}) {
  const t = RECEIPT_THEME_SPECS[themeId] ?? RECEIPT_THEME_SPECS.warm_paper;
  const metrics = computeReceiptLayoutMetrics(day, { oneLineNote: day?.note });
  const margin = includeOuterBackdrop ? 14 : 0;
  const logicalW = RECEIPT_LOGICAL_WIDTH + 2 * margin;
  const logicalH = metrics.height + 2 * margin;
  const k = typeof scale === 'number' && Number.isFinite(scale) && scale > 0 ? scale : 3;
  canvas.width = Math.round(logicalW * k);
  canvas.height = Math.round(logicalH * k);
  const ctx = canvas.getContext('2d');
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.setTransform(k, 0, 0, k, 0, 0);
  ctx.textBaseline = 'alphabetic';
  if (includeOuterBackdrop) {
    ctx.fillStyle = t.backdrop;
    ctx.fillRect(0, 0, logicalW, logicalH);
  }
  const px = margin;
  const py = margin;
  ctx.save();
  if (includeOuterBackdrop) {
    // Canvas shadows ignore the transform: scale them by hand.
    ctx.shadowColor = 'rgba(20, 19, 18, 0.14)';
    ctx.shadowBlur = 16 * k;
    ctx.shadowOffsetY = 6 * k;
  }
  paperPath(ctx, t, px, py, RECEIPT_LOGICAL_WIDTH, metrics.height);
  ctx.fillStyle = t.paper;
  ctx.fill();
  ctx.restore();
  paperPath(ctx, t, px + 0.5, py + 0.5, RECEIPT_LOGICAL_WIDTH - 1, metrics.height - 1);
  ctx.strokeStyle = includeOuterBackdrop ? t.rule : 'rgba(26, 25, 23, 0.22)';
  ctx.lineWidth = 1;
  ctx.stroke();
  if (t.edge === 'journal') {
    roundRectPath(ctx, px + (RECEIPT_LOGICAL_WIDTH - 88) / 2, py - 4, 88, 12, 3);
    ctx.fillStyle = 'rgba(45, 138, 102, 0.24)';
    ctx.fill();
  }

  const x0 = px + PAD;
  const x1 = px + RECEIPT_LOGICAL_WIDTH - PAD;
  const commentary = buildRecapCommentary(day, { fallbackSpecies, variantOffset: quipVariant });
  const stickerSpec = resolveRecapStickerSpec(day, { fallbackSpecies, cycleOffset: stickerCycleOffset });
  const meta = formatReceiptDateMeta(day?.date);
  let y = py + 22;
  text(ctx, '帕维 · 陪工小票', x0, y, `bold 14px ${SANS}`, t.ink);
  text(ctx, meta.orderNo, x1, y, `600 11px ${MONO}`, t.mutedInk, 'right');
  y += 17;
  const streak = num(streakDays);
  text(ctx, `${meta.displayDate} ${meta.weekday}${streak > 1 ? ` · 连续陪伴 ${streak} 天` : ''}`, x0, y, `11.5px ${MONO}`, t.softInk);
  y += 12;
  dashedRule(ctx, t, x0, x1, y);
  y += 10;
  const frame = drawCard(ctx, t, x0, x1, y, {
    canvas, day, stickerImage, frameIndex: stickerFrameIndex ?? stickerSpec.frameIndex, species: stickerSpec.species,
    speciesName: commentary.speciesName, stampText: commentary.stampText,
  });
  y += 85;
  dashedRule(ctx, t, x0, x1, y);
  y += 15;
  y = drawRows(ctx, t, x0, x1, y, day);
  y = drawRhythm(ctx, t, x0, x1, y, day);
  if (metrics.hasEco) y = drawEco(ctx, t, x0, x1, y, metrics.ecoItems);
  dashedRule(ctx, t, x0, x1, y);
  y += 14;
  ctx.font = `600 12px ${SANS}`;
  wrapLines(ctx, `“${commentary.quip}”`, x1 - x0, 2).forEach((line, i) => text(ctx, line, x0, y + i * 16.5, ctx.font, t.ink));
  y += 2 * 16.5;
  if (metrics.hasNote) {
    y += 4;
    ctx.font = `11.5px ${SANS}`;
    const lines = wrapLines(ctx, `✎ ${metrics.trimmedNote}`, x1 - x0 - 18, 2);
    const boxH = lines.length * 15 + 11;
    roundRectPath(ctx, x0, y, x1 - x0, boxH, 7);
    ctx.fillStyle = t.card;
    ctx.fill();
    ctx.textBaseline = 'top';
    lines.forEach((line, i) => text(ctx, line, x0 + 9, y + 6.5 + i * 15, `11.5px ${SANS}`, t.softInk));
    ctx.textBaseline = 'alphabetic';
    y += boxH + 8;
  } else {
    y += 6;
  }
  y += 14;
  dashedRule(ctx, t, x0, x1, y);
  y += 16;
  drawBarcode(ctx, t, px, y, x1 - x0, encodeReceiptBarcode(day?.date ?? '', day?.keys, day?.pomoMin));
  y += 38;
  text(ctx, 'PAWVELLA · 桌上有伴，久坐不孤单', px + RECEIPT_LOGICAL_WIDTH / 2, y, `600 10.5px ${MONO}`, t.mutedInk, 'center');

  return {
    width: logicalW, height: logicalH, commentary, stickerSpec,
    portraitRect: { ...frame, logicalW, logicalH },
  };
}

export { renderReceiptToCanvas, wrapLines };
