// Moves a floating page element (particle, note, steam puff) without making a style text per frame: its
// transform reads three variables set only when their rounded values change, from texts made once each.

const TRANSFORM = 'translate3d(var(--fx), var(--fy), 0) translate(-50%, -50%) scale(var(--fs))';
const PX = new Map();
const MILLI = new Map();
const MAX_TEXTS = 8192;

function text(cache, key, make) {
  let t = cache.get(key);
  if (t === undefined) {
    t = make(key);
    if (cache.size < MAX_TEXTS) cache.set(key, t);
  }
  return t;
}

const makePx = (v) => `${v}px`;
const makeMilli = (v) => (v / 1000).toFixed(3);
const pxText = (k) => text(PX, k, makePx);
const milliText = (k) => text(MILLI, k, makeMilli);

// Readies a new element for placeFloat.
function initFloat(p) {
  p.el.style.transform = TRANSFORM;
  p.kx = NaN;
  p.ky = NaN;
  p.ks = NaN;
  p.ko = NaN;
}

// Places `p` at (p.px, p.py) stage pixels, scaled by p.ps, at opacity p.po (read from the record: numbers
// passed to a call out of line are boxed).
function placeFloat(p) {
  const st = p.el.style;
  const o = p.po;
  const kx = Math.round(p.px);
  const ky = Math.round(p.py);
  const ks = Math.round(p.ps * 1000);
  const ko = Math.round((o < 0 ? 0 : o > 1 ? 1 : o) * 1000);
  if (kx !== p.kx) {
    p.kx = kx;
    st.setProperty('--fx', pxText(kx));
  }
  if (ky !== p.ky) {
    p.ky = ky;
    st.setProperty('--fy', pxText(ky));
  }
  if (ks !== p.ks) {
    p.ks = ks;
    st.setProperty('--fs', milliText(ks));
  }
  if (ko !== p.ko) {
    p.ko = ko;
    st.opacity = milliText(ko);
  }
}

export { initFloat, placeFloat };
