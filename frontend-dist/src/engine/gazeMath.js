// The pointer as a gaze direction from the head, with a virtual screen depth.

function computeVirtualDepthGaze(pointer, rect, headNdcX, headNdcY, origin, out = { valid: false, dirX: 0, dirY: 0, vecX: 0, vecY: 0 }) {
  out.valid = false;
  out.dirX = 0;
  out.dirY = 0;
  out.vecX = 0;
  out.vecY = 0;
  if (!pointer || !rect || !(rect.width > 0) || !(rect.height > 0) || !Number.isFinite(headNdcX) || !Number.isFinite(headNdcY)) return out;
  if (!Number.isFinite(pointer.x) || !Number.isFinite(pointer.y)) return out;
  const hx = (rect.left || 0) + ((headNdcX + 1) / 2) * rect.width;
  const hy = (rect.top || 0) + ((1 - headNdcY) / 2) * rect.height;
  const dx = pointer.x - hx;
  const dy = pointer.y - hy;
  // A number either way (a number-or-null value is boxed).
  const depth = origin && Number.isFinite(origin.depth) ? Math.max(40, origin.depth) : Math.min(520, Math.max(260, Math.max(0.88 * rect.width, 280)));
  const len = Math.sqrt(dx * dx + dy * dy + depth * depth);
  out.valid = true;
  out.vecX = dx;
  out.vecY = dy;
  out.dirX = dx / len;
  out.dirY = dy / len;
  return out;
}

export { computeVirtualDepthGaze };
