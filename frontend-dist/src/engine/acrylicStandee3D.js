// The acrylic standee at a custom keyboard's front corner: the user's picture on a clear plate in a small base.
import { pickHex } from './colorUtils.js?v=5';
import { clamp } from './deskMath.js?v=1';
import { createRoundedRectShape } from './deskKeyboard3D.js?v=1';

const ACRYLIC_FRAMES = Object.freeze(['auto_contour', 'rounded', 'circle', 'heart', 'polaroid']);
const PNG_DATA_URL_PREFIX = 'data:image/png;base64,';
const CACHE_LIMIT = 24;
const CONTOUR_RAYS = 48;

// Prepared pictures, oldest first. Keyed on the whole data URL: a shorter key could mix two pictures up.
const pictureCache = new Map();

function normalizeAcrylicConfig(cfg) {
  const c = cfg && typeof cfg === 'object' ? cfg : {};
  const tilt = Number(c.tiltDeg);
  return {
    frame: ACRYLIC_FRAMES.includes(c.frame) ? c.frame : 'auto_contour',
    edgeColor: pickHex(c.edgeColor, '#fffdf9'),
    baseColor: pickHex(c.baseColor, '#23211e'),
    tiltDeg: Math.round(clamp(c.tiltDeg === undefined || c.tiltDeg === null ? 8 : Number.isFinite(tilt) ? tilt : -12, -12, 18)),
  };
}

const isPngDataUrl = (url) => typeof url === 'string' && url.startsWith(PNG_DATA_URL_PREFIX) && url.length > PNG_DATA_URL_PREFIX.length;

function extractAcrylicContourPoints(rgba, w, h) {
  if (!rgba || !(w >= 4) || !(h >= 4)) return null;
  const total = w * h;
  const opaque = new Uint8Array(total);
  let count = 0;
  for (let i = 0; i < total; i += 1) {
    if (rgba[i * 4 + 3] >= 24) {
      opaque[i] = 1;
      count += 1;
    }
  }
  if (count < 8 || count > 0.94 * total) return null;
  const mask = new Uint8Array(total);
  for (let y = 0; y < h; y += 1) {
    for (let x = 0; x < w; x += 1) {
      if (!opaque[y * w + x]) continue;
      for (let dy = -2; dy <= 2; dy += 1) {
        for (let dx = -2; dx <= 2; dx += 1) {
          if (dx * dx + dy * dy > 5) continue;
          const xx = x + dx;
          const yy = y + dy;
          if (xx >= 0 && yy >= 0 && xx < w && yy < h) mask[yy * w + xx] = 1;
        }
      }
    }
  }
  let n = 0;
  let sx = 0;
  let sy = 0;
  let minX = w;
  let maxX = -1;
  let minY = h;
  let maxY = -1;
  for (let y = 0; y < h; y += 1) {
    for (let x = 0; x < w; x += 1) {
      if (!mask[y * w + x]) continue;
      n += 1;
      sx += x;
      sy += y;
      minX = Math.min(minX, x);
      maxX = Math.max(maxX, x);
      minY = Math.min(minY, y);
      maxY = Math.max(maxY, y);
    }
  }
  if (n < 8) return null;
  const cx = sx / n;
  const cy = sy / n;
  const start = 0.55 * Math.hypot(w, h);
  const radii = new Float64Array(CONTOUR_RAYS);
  for (let k = 0; k < CONTOUR_RAYS; k += 1) {
    const a = (k / CONTOUR_RAYS) * Math.PI * 2;
    const ca = Math.cos(a);
    const sa = Math.sin(a);
    for (let r = start; r >= 1; r -= 0.75) {
      const x = Math.round(cx + ca * r);
      const y = Math.round(cy + sa * r);
      if (x >= 0 && y >= 0 && x < w && y < h && mask[y * w + x]) {
        radii[k] = r + 0.8;
        break;
      }
    }
  }
  for (let pass = 0; pass < 2; pass += 1) {
    const prev = Float64Array.from(radii);
    for (let k = 0; k < CONTOUR_RAYS; k += 1) {
      const p = prev[(k + CONTOUR_RAYS - 1) % CONTOUR_RAYS];
      const q = prev[(k + 1) % CONTOUR_RAYS];
      radii[k] = prev[k] <= 0.1 ? 0.85 * Math.max(p, q) : 0.55 * prev[k] + 0.225 * (p + q);
    }
  }
  const points = [];
  for (let k = 0; k < CONTOUR_RAYS; k += 1) {
    const a = (k / CONTOUR_RAYS) * Math.PI * 2;
    const x = clamp(cx + Math.cos(a) * radii[k], 0, w - 1);
    const y = clamp(cy + Math.sin(a) * radii[k], 0, h - 1);
    points.push({ u: x / (w - 1) - 0.5, v: 0.5 - y / (h - 1) });
  }
  return {
    points,
    bbox: { minU: minX / (w - 1), maxU: maxX / (w - 1), minV: 1 - maxY / (h - 1), maxV: 1 - minY / (h - 1) },
  };
}

function computeAcrylicPlateSize(aspect, frame) {
  if (frame === 'polaroid') return { width: 0.28, height: 0.34 };
  const a = clamp(Number.isFinite(aspect) && aspect > 0 ? aspect : 0.9, 0.55, 1.65);
  let width = 0.3;
  let height = 0.3 / a;
  if (height > 0.36) {
    height = 0.36;
    width = 0.36 * a;
  }
  if (width > 0.32) {
    width = 0.32;
    height = 0.32 / a;
  }
  if (frame === 'circle' || frame === 'heart') {
    const side = Math.min(0.31, Math.max(width, height));
    return { width: side, height: side };
  }
  return { width, height };
}

function heartShape(THREE, size) {
  const k = size / 2;
  const s = new THREE.Shape();
  s.moveTo(0, -0.95 * k);
  s.bezierCurveTo(-0.55 * k, -0.45 * k, -1.05 * k, -0.05 * k, -0.95 * k, 0.42 * k);
  s.bezierCurveTo(-0.85 * k, 0.95 * k, -0.2 * k, 1.05 * k, 0, 0.58 * k);
  s.bezierCurveTo(0.2 * k, 1.05 * k, 0.85 * k, 0.95 * k, 0.95 * k, 0.42 * k);
  s.bezierCurveTo(1.05 * k, -0.05 * k, 0.55 * k, -0.45 * k, 0, -0.95 * k);
  return s;
}

function plateOutline(THREE, frame, width, height, contour) {
  if (frame === 'auto_contour' && contour && contour.points.length >= 3) {
    const s = new THREE.Shape();
    contour.points.forEach((p, i) => (i ? s.lineTo(p.u * width, p.v * height) : s.moveTo(p.u * width, p.v * height)));
    s.closePath();
    return s;
  }
  if (frame === 'circle') {
    const s = new THREE.Shape();
    s.absarc(0, 0, width / 2, 0, Math.PI * 2, false);
    return s;
  }
  if (frame === 'heart') return heartShape(THREE, 0.52 * Math.min(width, height) * 1.9);
  if (frame === 'polaroid') return createRoundedRectShape(THREE, width, height, 0.022);
  return createRoundedRectShape(THREE, width, height, 0.045);
}

// Maps a flat shape's x and y onto 0..1 across the given box; mirrored left to right for the back face.
function setBoxUv(geometry, minX, minY, sizeX, sizeY, mirror) {
  const pos = geometry.attributes.position;
  const uv = geometry.attributes.uv;
  for (let i = 0; i < pos.count; i += 1) {
    const u = (pos.getX(i) - minX) / sizeX;
    uv.setXY(i, mirror ? 1 - u : u, (pos.getY(i) - minY) / sizeY);
  }
  uv.needsUpdate = true;
}

function buildStandeeRig(THREE, cfg, entry) {
  const owned = [];
  const track = (x) => (owned.push(x), x);
  const rig = new THREE.Group();
  rig.name = 'acrylicStandeeRig';
  const { width, height } = computeAcrylicPlateSize(entry ? entry.aspect : 0.9, cfg.frame);
  const baseW = Math.max(0.2, Math.min(0.3, 0.86 * width));
  const baseMat = track(new THREE.MeshBasicMaterial({ color: cfg.baseColor }));
  const edgeMat = track(new THREE.MeshBasicMaterial({ color: cfg.edgeColor, transparent: true, opacity: 0.55 }));
  const block = new THREE.Mesh(track(new THREE.BoxGeometry(baseW, 0.026, 0.095)), baseMat);
  block.position.y = 0.013;
  const slot = new THREE.Mesh(track(new THREE.BoxGeometry(0.84 * baseW, 0.008, 0.044)), edgeMat);
  slot.position.y = 0.03;
  rig.add(block, slot);
  const lean = new THREE.Group();
  lean.position.y = 0.024;
  lean.rotation.x = -THREE.MathUtils.degToRad(cfg.tiltDeg);
  rig.add(lean);
  const contour = cfg.frame === 'auto_contour' ? entry?.contour : null;
  const outline = plateOutline(THREE, cfg.frame, width, height, contour);
  const acrylicGeo = track(new THREE.ExtrudeGeometry(outline, { depth: 0.032, bevelEnabled: false, curveSegments: 18 }));
  acrylicGeo.translate(0, 0, -0.016);
  const acrylicMat = track(new THREE.MeshBasicMaterial({
    color: cfg.edgeColor, transparent: true, opacity: cfg.frame === 'polaroid' ? 0.96 : 0.76, depthWrite: false,
  }));
  const plate = new THREE.Mesh(acrylicGeo, acrylicMat);
  plate.position.y = height / 2;
  plate.name = 'acrylicStandeePlate';
  lean.add(plate);
  if (entry && entry.texture) {
    let face = outline;
    let box = { minX: -width / 2, minY: -height / 2, sx: width, sy: height };
    if (cfg.frame === 'polaroid') {
      const side = 0.84 * width;
      const up = (height - side) / 2 - 0.08 * width;
      face = createRoundedRectShape(THREE, side, side, 0.01, 0, up);
      box = { minX: -side / 2, minY: up - side / 2, sx: side, sy: side };
    } else if (cfg.frame !== 'auto_contour' || !contour) {
      const g = new THREE.ShapeGeometry(face, 18);
      g.computeBoundingBox();
      const b = g.boundingBox;
      box = { minX: b.min.x, minY: b.min.y, sx: b.max.x - b.min.x, sy: b.max.y - b.min.y };
      g.dispose();
    }
    const picMat = track(new THREE.MeshBasicMaterial({ map: entry.texture, transparent: true, alphaTest: 0.05 }));
    for (const back of [false, true]) {
      const g = track(new THREE.ShapeGeometry(face, 18));
      setBoxUv(g, box.minX, box.minY, box.sx, box.sy, back);
      const m = new THREE.Mesh(g, picMat);
      m.position.set(0, height / 2, back ? -0.018 : 0.018);
      if (back) {
        m.rotation.y = Math.PI;
        // The back face is turned half a turn; mirror its shape back so it covers the plate.
        m.scale.x = -1;
      }
      m.name = back ? 'acrylicStandeePictureBack' : 'acrylicStandeePicture';
      lean.add(m);
    }
  }
  rig.userData.acrylicPlate = { width, height, frame: cfg.frame };
  return rig;
}

function buildPlaceholder(THREE, cfg) {
  const g = new THREE.Group();
  g.name = 'acrylicStandeePlaceholder';
  const block = new THREE.Mesh(new THREE.BoxGeometry(0.22, 0.026, 0.09), new THREE.MeshBasicMaterial({ color: cfg.baseColor }));
  block.position.y = 0.013;
  const panel = new THREE.Mesh(new THREE.BoxGeometry(0.24, 0.28, 0.032),
    new THREE.MeshBasicMaterial({ color: cfg.edgeColor, transparent: true, opacity: 0.72 }));
  panel.position.y = 0.026 + 0.14;
  g.add(block, panel);
  return g;
}

function disposeTree(root) {
  root.traverse((o) => {
    o.geometry?.dispose?.();
    if (o.material && !o.material.userData?.shared) o.material.dispose();
  });
  root.parent?.remove(root);
}

function cacheStore(key, entry) {
  pictureCache.delete(key);
  pictureCache.set(key, entry);
  while (pictureCache.size > CACHE_LIMIT) {
    const [oldestKey, oldest] = pictureCache.entries().next().value;
    pictureCache.delete(oldestKey);
    oldest.texture?.dispose?.();
  }
}

function loadPicture(THREE, url, frame) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.crossOrigin = 'anonymous';
    img.onload = () => {
      try {
        const nw = img.naturalWidth || 128;
        const nh = img.naturalHeight || 128;
        let contour = null;
        if (frame === 'auto_contour') {
          const c = document.createElement('canvas');
          c.width = 64;
          c.height = 64;
          const g = c.getContext('2d');
          g.drawImage(img, 0, 0, 64, 64);
          contour = extractAcrylicContourPoints(g.getImageData(0, 0, 64, 64).data, 64, 64);
        }
        const scale = Math.min(1, 512 / Math.max(nw, nh));
        const c = document.createElement('canvas');
        c.width = Math.max(1, Math.round(nw * scale));
        c.height = Math.max(1, Math.round(nh * scale));
        c.getContext('2d').drawImage(img, 0, 0, c.width, c.height);
        const texture = new THREE.CanvasTexture(c);
        texture.userData = { ...(texture.userData || {}), _pavoSharedCachedTexture: true };
        resolve({ THREE, texture, contour, aspect: nw / nh });
      } catch (err) {
        reject(err);
      }
    };
    img.onerror = () => reject(new Error('picture did not load'));
    img.src = url;
  });
}

function buildAcrylicStandee3D({ THREE, pngDataUrl = null, acrylicCfg = null, onReady = null } = {}) {
  const cfg = normalizeAcrylicConfig(acrylicCfg);
  const slot = new THREE.Group();
  slot.name = 'acrylicStandeeSlot';
  const hasDom = typeof document !== 'undefined' && typeof Image !== 'undefined';
  // Only a PNG data URL is loaded; anything else gets the plain plate.
  if (!isPngDataUrl(pngDataUrl) || !hasDom) {
    slot.add(buildStandeeRig(THREE, cfg, null));
    return slot;
  }
  const key = `${cfg.frame}|${pngDataUrl}`;
  const hit = pictureCache.get(key);
  if (hit && hit.THREE === THREE) {
    slot.add(buildStandeeRig(THREE, cfg, hit));
    return slot;
  }
  const placeholder = buildPlaceholder(THREE, cfg);
  slot.add(placeholder);
  loadPicture(THREE, pngDataUrl, cfg.frame).then((entry) => {
    cacheStore(key, entry);
    if (slot.userData.disposed) return;
    disposeTree(placeholder);
    slot.add(buildStandeeRig(THREE, cfg, entry));
    if (typeof onReady === 'function') onReady(slot);
  }, (err) => {
    console.warn('[acrylicStandee3D] keeping the placeholder:', err && err.message);
  });
  return slot;
}

const acrylicPictureCacheSize = () => pictureCache.size;

export {
  ACRYLIC_FRAMES, normalizeAcrylicConfig, extractAcrylicContourPoints, computeAcrylicPlateSize, buildAcrylicStandee3D,
  acrylicPictureCacheSize,
};
