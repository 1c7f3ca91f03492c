// The soft headwear's unlit shaders (plush fabric, lambswool, hood lining, face-contact shadow) and the helpers
// that sculpt puffy lambswool surfaces. Every material honours the renderer's clipping planes.
import { mixHexColors, pickHex } from '../colorUtils.js?v=5';
import { clamp, clamp01, smoothstep } from '../deskMath.js?v=1';
import { deriveLayeredCoatPalette, getCoatStyleProfile } from '../species/cat/catBreedAndFur.js?v=1';
import { getFurPatternTexture } from '../catFurLayers.js?v=1';

const PLUSH_DEFAULT_HEX = '#e5b985';
const LAMBSWOOL_DEFAULT_HEX = '#f5efe6';
const LINING_DEFAULT_HEX = '#f5ece0';
const PLUSH_BRIGHTEN_TO = '#fffdf9';
const PLUSH_DARKEN_TO = '#241b16';
const PLUSH_CONTRAST = 0.62;
const LAMBSWOOL_CONTRAST = 0.68;
const DEFAULT_CAT_HEAD_R = Object.freeze([0.88, 0.68, 0.72]);

function three() {
  const T = globalThis.THREE;
  if (!T) throw new Error('plushFabricMaterials: three.js is not loaded');
  return T;
}

const VIEW_VERTEX = (attributes) => `
#include <clipping_planes_pars_vertex>
${attributes}
varying vec3 vViewNormal;
varying vec3 vViewDir;
varying vec2 vUv;
void main() {
  vUv = uv;
  vec4 mvPosition = modelViewMatrix * vec4(position, 1.0);
  vViewNormal = normalize(normalMatrix * normal);
  vViewDir = normalize(-mvPosition.xyz);
  gl_Position = projectionMatrix * mvPosition;
  #include <clipping_planes_vertex>
`;

// A vertex shader with view normal, view direction and uv, plus its own attributes and their copies.
const softVertexShader = (attributes, body) => `${VIEW_VERTEX(attributes)}${body}
}`;

const PLUSH_VERTEX = softVertexShader(`
#ifdef USE_SEAM
attribute float aSeam;
#endif
varying float vSeam;`, `
#ifdef USE_SEAM
  vSeam = aSeam;
#else
  vSeam = 0.0;
#endif`);

// The head of both soft fragment shaders: the palette, the view vectors and the two lights' terms.
const SOFT_FRAGMENT_HEAD = (uniforms, varying, key, fill) => `
#include <clipping_planes_pars_fragment>
uniform vec3 uBaseColor;
uniform vec3 uLightColor;
uniform vec3 uShadeColor;
uniform vec3 uRimColor;
uniform float uIsDark;
uniform float uGrazingAmt;
${uniforms}
varying vec3 vViewNormal;
varying vec3 vViewDir;
varying vec2 vUv;
${varying}
void main() {
  #include <clipping_planes_fragment>
  vec3 n = normalize(vViewNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 v = normalize(vViewDir);
  float ndotl = dot(n, normalize(vec3(${key}))) * 0.5 + 0.5;
  float fill = dot(n, normalize(vec3(${fill}))) * 0.5 + 0.5;
  float facing = 1.0 - abs(dot(n, v));
`;

const PLUSH_FRAGMENT = `${SOFT_FRAGMENT_HEAD(`uniform float uShadeAmt;
uniform float uSheenAmt;
uniform float uSeamAmt;`, 'varying float vSeam;', '0.18, 0.74, 0.65', '-0.42, -0.20, 0.88')}
  float shadeBand = smoothstep(0.56, 0.14, ndotl);
  float lightBand = smoothstep(0.60, 0.94, ndotl);
  float underBounce = 0.10 * smoothstep(0.45, 0.90, fill);
  float seam = clamp(vSeam, 0.0, 1.0) * uSeamAmt;
  vec3 col = mix(uBaseColor, uShadeColor, clamp(shadeBand * uShadeAmt + 0.42 * seam, 0.0, 0.66));
  col = mix(col, uLightColor, clamp(0.36 * lightBand + underBounce, 0.0, 0.54));
  float fresnel = pow(facing, 2.2);
  col = mix(col, uRimColor, fresnel * uSheenAmt * mix(0.72, 0.95, uIsDark));
  float grazing = pow(facing, 3.0);
  col = mix(col, uShadeColor, grazing * uGrazingAmt);
  gl_FragColor = vec4(col, 1.0);
}`;

const PUFF_VERTEX = softVertexShader(`
attribute float aPuff;
varying float vPuff;`, '  vPuff = aPuff;');

const LAMBSWOOL_FRAGMENT = `${SOFT_FRAGMENT_HEAD('uniform float uPuffStrength;', 'varying float vPuff;', '0.18, 0.74, 0.64', '-0.42, -0.18, 0.88')}
  float shadeBand = smoothstep(0.54, 0.14, ndotl);
  float lightBand = smoothstep(0.60, 0.94, ndotl);
  float underBounce = 0.09 * smoothstep(0.44, 0.88, fill);
  float puffCrease = smoothstep(0.52, 0.06, vPuff) * uPuffStrength;
  float puffPeak = smoothstep(0.54, 0.92, vPuff) * uPuffStrength;
  vec3 col = mix(uBaseColor, uShadeColor, clamp(0.48 * shadeBand + 0.52 * puffCrease, 0.0, 0.70));
  col = mix(col, uLightColor, clamp(0.42 * lightBand + 0.44 * puffPeak + underBounce, 0.0, 0.68));
  col = mix(col, uRimColor, pow(facing, 2.1) * mix(0.24, 0.34, uIsDark));
  col = mix(col, uShadeColor, pow(facing, 2.8) * uGrazingAmt);
  gl_FragColor = vec4(col, 1.0);
}`;

const LINING_VERTEX = softVertexShader('', '');

const LINING_FRAGMENT = `
#include <clipping_planes_pars_fragment>
uniform vec3 uLiningColor;
uniform vec3 uDeepColor;
varying vec3 vViewNormal;
varying vec3 vViewDir;
varying vec2 vUv;
void main() {
  #include <clipping_planes_fragment>
  vec3 n = normalize(vViewNormal);
  float depthShade = smoothstep(0.02, 0.42, vUv.y);
  float softLit = dot(-n, normalize(vec3(0.0, 0.5, 0.85))) * 0.5 + 0.5;
  gl_FragColor = vec4(mix(uLiningColor, uDeepColor, clamp(0.72 * depthShade + 0.22 * (1.0 - softLit), 0.0, 0.86)), 1.0);
}`;

const FACE_AO_VERTEX = `
#include <clipping_planes_pars_vertex>
attribute float aAlpha;
varying float vAlpha;
void main() {
  vAlpha = aAlpha;
  vec4 mvPosition = modelViewMatrix * vec4(position, 1.0);
  gl_Position = projectionMatrix * mvPosition;
  #include <clipping_planes_vertex>
}`;

const FACE_AO_FRAGMENT = `
#include <clipping_planes_pars_fragment>
uniform vec3 uColor;
uniform float uOpacity;
varying float vAlpha;
void main() {
  #include <clipping_planes_fragment>
  float a = clamp(vAlpha, 0.0, 1.0) * uOpacity;
  if (a < 0.004) discard;
  gl_FragColor = vec4(uColor, a);
}`;

const num = (v, f) => (typeof v === 'number' && Number.isFinite(v) ? v : f);
// Only six-digit hex colours ("#rrggbb") are taken; anything else is the fallback.
const hex6 = (v, fallback) => pickHex(v, fallback).toLowerCase();

// The colour a soft material is given: a six-digit hex, mixed toward white-ish or dark by the amounts.
function resolveSoftBase(color, fallback, brighten, darken) {
  let base = hex6(color, fallback);
  const b = clamp01(num(brighten, 0));
  const d = clamp01(num(darken, 0));
  if (b > 0) base = mixHexColors(base, PLUSH_BRIGHTEN_TO, b);
  if (d > 0) base = mixHexColors(base, PLUSH_DARKEN_TO, d);
  return base;
}

function applySoftPalette(material, base, contrast) {
  const pal = deriveLayeredCoatPalette({ baseHex: base, contrast });
  const u = material.uniforms;
  u.uBaseColor.value.set(base);
  u.uLightColor.value.set(pal.top);
  u.uShadeColor.value.set(pal.under);
  u.uRimColor.value.set(pal.tip);
  u.uIsDark.value = pal.isDark ? 1 : 0;
  return pal;
}

// Generic code that sets `material.color` reaches the base colour uniform.
function aliasColor(material) {
  Object.defineProperty(material, 'color', { configurable: true, get: () => material.uniforms.uBaseColor.value });
  return material;
}

function createPlushFabricMaterial(color = PLUSH_DEFAULT_HEX, {
  doubleSide = false, shadeAmt = 0.42, grazingAmt = 0.3, sheenAmt = 0.24, seamAmt = 0.65, hasSeam = false, brighten = 0,
  darken = 0, tintRole,
} = {}) {
  const T = three();
  const m = new T.ShaderMaterial({
    uniforms: {
      uBaseColor: { value: new T.Color(PLUSH_DEFAULT_HEX) }, uLightColor: { value: new T.Color('#fffdf9') },
      uShadeColor: { value: new T.Color('#7a5b42') }, uRimColor: { value: new T.Color('#fffaf2') },
      uShadeAmt: { value: shadeAmt }, uGrazingAmt: { value: grazingAmt }, uSheenAmt: { value: sheenAmt },
      uSeamAmt: { value: seamAmt }, uIsDark: { value: 0 },
    },
    vertexShader: PLUSH_VERTEX,
    fragmentShader: PLUSH_FRAGMENT,
    side: doubleSide ? T.DoubleSide : T.FrontSide,
    clipping: true,
  });
  if (hasSeam) m.defines = { USE_SEAM: '' };
  m.userData.isPlushFabricMaterial = true;
  if (tintRole) {
    m.userData.tintRole = tintRole;
    m.userData.origHex = hex6(color, PLUSH_DEFAULT_HEX);
  }
  aliasColor(m);
  updatePlushFabricMaterial(m, color, { brighten, darken });
  return m;
}

function updatePlushFabricMaterial(material, color, { brighten = 0, darken = 0 } = {}) {
  if (!material || !material.uniforms || !material.uniforms.uBaseColor) return null;
  const base = resolveSoftBase(color, PLUSH_DEFAULT_HEX, brighten, darken);
  material.userData.plushBrighten = clamp01(num(brighten, 0));
  material.userData.plushDarken = clamp01(num(darken, 0));
  material.userData.baseColorHex = base;
  return applySoftPalette(material, base, PLUSH_CONTRAST);
}

function createLambswoolMaterial(color = LAMBSWOOL_DEFAULT_HEX, { doubleSide = false, puffStrength = 1, brighten = 0, grazingAmt = 0.28 } = {}) {
  const T = three();
  const m = new T.ShaderMaterial({
    uniforms: {
      uBaseColor: { value: new T.Color(LAMBSWOOL_DEFAULT_HEX) }, uLightColor: { value: new T.Color('#fffdf9') },
      uShadeColor: { value: new T.Color('#8c7a6b') }, uRimColor: { value: new T.Color('#ffffff') }, uIsDark: { value: 0 },
      uPuffStrength: { value: puffStrength }, uGrazingAmt: { value: grazingAmt },
    },
    vertexShader: PUFF_VERTEX,
    fragmentShader: LAMBSWOOL_FRAGMENT,
    side: doubleSide ? T.DoubleSide : T.FrontSide,
    clipping: true,
  });
  m.userData.isLambswoolMaterial = true;
  aliasColor(m);
  updateLambswoolMaterial(m, color, { brighten });
  return m;
}

function updateLambswoolMaterial(material, color, { brighten = 0 } = {}) {
  if (!material || !material.uniforms || !material.uniforms.uBaseColor) return null;
  const base = resolveSoftBase(color, LAMBSWOOL_DEFAULT_HEX, brighten, 0);
  material.userData.lambswoolBrighten = clamp01(num(brighten, 0));
  material.userData.baseColorHex = base;
  return applySoftPalette(material, base, LAMBSWOOL_CONTRAST);
}

// A fur shell stack of the cat fur module in the palette of `color`.
function applyPaletteToPlushFurStack(stack, color) {
  const u = stack && stack.uniforms;
  if (!u) return null;
  const base = hex6(color, PLUSH_DEFAULT_HEX);
  const pal = deriveLayeredCoatPalette({ baseHex: base, contrast: PLUSH_CONTRAST });
  if (u.useSolid) u.useSolid.value = 1;
  if (u.solidColor) u.solidColor.value.set(base);
  if (u.shadeColor) u.shadeColor.value.set(pal.under);
  if (u.tipColor) u.tipColor.value.set(pal.tip);
  if (u.darkFlag) u.darkFlag.value = pal.isDark ? 1 : 0;
  if (u.layerContrast) u.layerContrast.value = pal.isDark ? 0.44 : 0.62;
  return pal;
}

function liningColors(color) {
  const base = hex6(color, LINING_DEFAULT_HEX);
  return { base, lining: mixHexColors(base, '#fff9f0', 0.48), deep: mixHexColors(base, '#2c2119', 0.52) };
}

function createHoodInnerLiningMaterial(color = LINING_DEFAULT_HEX) {
  const T = three();
  const m = new T.ShaderMaterial({
    uniforms: { uLiningColor: { value: new T.Color() }, uDeepColor: { value: new T.Color() } },
    vertexShader: LINING_VERTEX,
    fragmentShader: LINING_FRAGMENT,
    side: T.BackSide,
    clipping: true,
  });
  m.userData.isHoodInnerLiningMaterial = true;
  updateHoodInnerLiningMaterial(m, color);
  return m;
}

function updateHoodInnerLiningMaterial(material, color) {
  if (!material || !material.uniforms || !material.uniforms.uLiningColor) return null;
  const c = liningColors(color);
  material.uniforms.uLiningColor.value.set(c.lining);
  material.uniforms.uDeepColor.value.set(c.deep);
  material.userData.baseColorHex = c.base;
  return c;
}

function createFaceContactAOMaterial(color = '#4a3528', opacity = 0.2) {
  const T = three();
  const m = new T.ShaderMaterial({
    uniforms: { uColor: { value: new T.Color(hex6(color, '#4a3528')) }, uOpacity: { value: clamp01(num(opacity, 0.2)) } },
    vertexShader: FACE_AO_VERTEX,
    fragmentShader: FACE_AO_FRAGMENT,
    side: T.DoubleSide,
    transparent: true,
    depthWrite: false,
    clipping: true,
  });
  m.userData.isFaceContactAOMaterial = true;
  return m;
}

// --- Shared plush fur pattern ---

let sharedPlushPattern = null;

function forgetSharedPlushPattern() {
  if (sharedPlushPattern) sharedPlushPattern.removeEventListener('dispose', forgetSharedPlushPattern);
  sharedPlushPattern = null;
}

// One pattern texture for every plush fur stack; scene disposal leaves it alone.
function getSharedPlushFurPatternTexture() {
  if (sharedPlushPattern) return sharedPlushPattern;
  const T = three();
  let tex;
  if (globalThis.document && typeof globalThis.document.createElement === 'function') {
    tex = getFurPatternTexture(T, getCoatStyleProfile('plush'));
  } else {
    tex = new T.DataTexture(new Uint8Array([200, 235, 220, 255, 96, 210, 190, 255, 96, 210, 190, 255, 200, 235, 220, 255]), 2, 2, T.RGBAFormat);
    tex.wrapS = T.RepeatWrapping;
    tex.wrapT = T.RepeatWrapping;
    tex.needsUpdate = true;
  }
  tex.userData = { ...(tex.userData || {}), _pavoSharedCachedTexture: true };
  tex.addEventListener('dispose', forgetSharedPlushPattern);
  sharedPlushPattern = tex;
  return tex;
}

// --- Lambswool geometry ---

// The puff field over two angles: 0..1, centred near 0.45.
function evalLambswoolPuff(u, v) {
  const a = 0.5 * Math.sin(8 * u + 6.2 * v) * Math.cos(4 * u - 4.5 * v)
    + 0.32 * Math.cos(13 * u - 8.4 * v + 0.8) * Math.sin(7.2 * v + 0.4)
    + 0.18 * Math.sin(6 * u + 10.5 * v + 1.4);
  return clamp01(0.5 + 0.62 * a) ** 0.82;
}

function attachConstantAttribute(geometry, name, value) {
  if (!geometry || !geometry.attributes || !geometry.attributes.position) return geometry;
  if (geometry.attributes[name]) return geometry;
  const T = three();
  const n = geometry.attributes.position.count;
  geometry.setAttribute(name, new T.Float32BufferAttribute(new Float32Array(n).fill(value), 1));
  return geometry;
}

function attachSeamAttribute(geometry, value = 0) {
  return attachConstantAttribute(geometry, 'aSeam', num(value, 0));
}

function attachConstantPuffAttribute(geometry, value = 0.68) {
  return attachConstantAttribute(geometry, 'aPuff', clamp01(num(value, 0.68)));
}

// A clone of `geometry` pushed out along its normals by base + amp x p, with p stored as `aPuff`.
function buildSculptedLambswoolGeometry(geometry, amp = 0.055, freq = 5.4, base = 0) {
  const T = three();
  const g = geometry.clone();
  if (!g.attributes.normal) g.computeVertexNormals();
  const pos = g.attributes.position;
  const nor = g.attributes.normal;
  const puff = new Float32Array(pos.count);
  for (let i = 0; i < pos.count; i += 1) {
    const x = pos.getX(i);
    const y = pos.getY(i);
    const z = pos.getZ(i);
    const gg = Math.sin(freq * x + 0.88 * freq * y) * Math.cos(0.95 * freq * z - 0.42 * freq * x);
    const h = Math.cos(1.45 * freq * y - 1.15 * freq * z + 0.7);
    const p = clamp01(0.5 + 0.52 * (0.62 * gg + 0.38 * h));
    const d = base + amp * p;
    pos.setXYZ(i, x + nor.getX(i) * d, y + nor.getY(i) * d, z + nor.getZ(i) * d);
    puff[i] = p;
  }
  g.setAttribute('aPuff', new T.Float32BufferAttribute(puff, 1));
  g.computeVertexNormals();
  g.computeBoundingSphere();
  return g;
}

function makeSculptedLambswoolSphereGeo(amp = 0.09) {
  const T = three();
  const g = new T.SphereGeometry(1, 16, 12);
  const pos = g.attributes.position;
  const puff = new Float32Array(pos.count);
  for (let i = 0; i < pos.count; i += 1) {
    const x = pos.getX(i);
    const y = pos.getY(i);
    const z = pos.getZ(i);
    const p = evalLambswoolPuff(Math.atan2(z, x), Math.acos(clamp(y, -1, 1)));
    const k = 1 + (p - 0.35) * amp;
    pos.setXYZ(i, x * k, y * k, z * k);
    puff[i] = p;
  }
  g.setAttribute('aPuff', new T.Float32BufferAttribute(puff, 1));
  g.computeVertexNormals();
  g.computeBoundingSphere();
  return g;
}

const px = (p) => (p.x !== undefined ? p.x : p[0]);
const py = (p) => (p.y !== undefined ? p.y : p[1]);
const pz = (p) => (p.z !== undefined ? p.z : p[2]);

// Rings of equal length joined into a surface that closes around each ring.
function buildLoftedClosedRingsGeo(rings, { withPuff = false, puffAmp = 0, puffFreqU = 1, puffFreqV = 1 } = {}) {
  const T = three();
  const n = Array.isArray(rings) ? rings.length : 0;
  const m = n ? rings[0].length : 0;
  if (n < 2 || m < 3 || rings.some((ring) => !ring || ring.length !== m)) throw new Error('buildLoftedClosedRingsGeo: at least 2 rings of one length (3 or more points) are needed');
  const cols = m + 1;
  const pos = new Float32Array(n * cols * 3);
  const uvs = new Float32Array(n * cols * 2);
  const puff = new Float32Array(n * cols);
  for (let i = 0; i < n; i += 1) {
    for (let j = 0; j < cols; j += 1) {
      const p = rings[i][j % m];
      const o = i * cols + j;
      pos[o * 3] = px(p);
      pos[o * 3 + 1] = py(p);
      pos[o * 3 + 2] = pz(p);
      uvs[o * 2] = j / m;
      uvs[o * 2 + 1] = i / (n - 1);
      const angle = (2 * Math.PI * j) / m;
      puff[o] = withPuff ? evalLambswoolPuff(angle * puffFreqU, 0.2 + (0.85 * Math.PI * puffFreqV * i) / (n - 1)) : 0.68;
    }
  }
  const index = [];
  for (let i = 0; i < n - 1; i += 1) {
    for (let j = 0; j < m; j += 1) {
      const a = i * cols + j;
      const b = a + 1;
      const c = a + cols;
      const d = c + 1;
      index.push(a, c, b, b, c, d);
    }
  }
  const g = new T.BufferGeometry();
  g.setAttribute('position', new T.Float32BufferAttribute(pos, 3));
  g.setAttribute('uv', new T.Float32BufferAttribute(uvs, 2));
  g.setIndex(index);
  g.computeVertexNormals();
  if (withPuff && puffAmp) {
    const nor = g.attributes.normal;
    const at = g.attributes.position;
    for (let i = 0; i < n; i += 1) {
      const w = i === 0 ? 0.55 : i === n - 1 ? 0.25 : 1;
      for (let j = 0; j < cols; j += 1) {
        const o = i * cols + j;
        const d = (puff[o] - 0.32) * puffAmp * w;
        at.setXYZ(o, at.getX(o) + nor.getX(o) * d, at.getY(o) + nor.getY(o) * d, at.getZ(o) + nor.getZ(o) * d);
      }
    }
    g.computeVertexNormals();
  }
  g.setAttribute('aPuff', new T.Float32BufferAttribute(puff, 1));
  g.computeBoundingSphere();
  return g;
}

// A puff mesh and, with a rim material, its outline shell `pad` larger, drawn just before it.
function addLambswoolPuffBall(parent, geometry, material, rimMaterial, sx, sy, sz, x, y, z, pad = 0.014, order = 6) {
  const T = three();
  const ball = new T.Mesh(geometry, material);
  ball.scale.set(sx, sy, sz);
  ball.position.set(x, y, z);
  ball.renderOrder = order;
  parent.add(ball);
  if (rimMaterial) {
    const rim = new T.Mesh(geometry, rimMaterial);
    rim.scale.set(sx + pad, sy + pad, sz + pad);
    rim.position.set(x, y, z);
    rim.renderOrder = order - 0.05;
    rim.userData.lambswoolRim = true;
    parent.add(rim);
    ball.userData.rim = rim;
  }
  return ball;
}

// A puffy tube along `curve` with an optional outline tube `rimPad` thicker.
function addLambswoolTube(parent, curve, radius, material, rimMaterial, segs = 48, radialSegs = 10, closed = false, rimPad = 0.012, order = 6) {
  const T = three();
  const base = new T.TubeGeometry(curve, segs, radius, radialSegs, closed);
  const pos = base.attributes.position;
  const nor = base.attributes.normal;
  const puff = new Float32Array(pos.count);
  for (let i = 0; i <= segs; i += 1) {
    for (let j = 0; j <= radialSegs; j += 1) {
      const o = i * (radialSegs + 1) + j;
      const p = evalLambswoolPuff((i / segs) * Math.PI * 2 * Math.max(1, segs / 12), (j / radialSegs) * Math.PI);
      const d = (p - 0.45) * 0.22 * radius;
      pos.setXYZ(o, pos.getX(o) + nor.getX(o) * d, pos.getY(o) + nor.getY(o) * d, pos.getZ(o) + nor.getZ(o) * d);
      puff[o] = p;
    }
  }
  base.setAttribute('aPuff', new T.Float32BufferAttribute(puff, 1));
  base.computeVertexNormals();
  const tube = new T.Mesh(base, material);
  tube.renderOrder = order;
  parent.add(tube);
  if (rimMaterial) {
    const rim = new T.Mesh(new T.TubeGeometry(curve, segs, radius + rimPad, radialSegs, closed), rimMaterial);
    rim.renderOrder = order - 0.05;
    rim.userData.lambswoolRim = true;
    parent.add(rim);
    tube.userData.rim = rim;
  }
  return tube;
}

const radiusOf = (r, i, key) => {
  if (!r) return DEFAULT_CAT_HEAD_R[i];
  const v = r[key] !== undefined ? r[key] : r[i];
  return num(v, DEFAULT_CAT_HEAD_R[i]);
};

function evalSkullCapPoint(headR, lon, lat, lift = 0.048, out = { x: 0, y: 0, z: 0 }) {
  const co = Math.cos(lat);
  out.x = (radiusOf(headR, 0, 'x') + lift) * co * Math.cos(lon);
  out.y = (radiusOf(headR, 1, 'y') + lift) * Math.sin(lat);
  out.z = (radiusOf(headR, 2, 'z') + lift) * co * Math.sin(lon);
  return out;
}

function evalBrowArchLat(lon, base, arch) {
  const s = Math.max(0, Math.sin(lon));
  return base + arch * s * s;
}

function makeBeveledFivePointStarGeo(outer, inner, depth = 0.036, bevel = 0.012) {
  const T = three();
  const shape = new T.Shape();
  for (let i = 0; i < 10; i += 1) {
    const r = i % 2 === 0 ? outer : inner;
    const a = Math.PI / 2 + (i * Math.PI) / 5;
    if (i === 0) shape.moveTo(Math.cos(a) * r, Math.sin(a) * r);
    else shape.lineTo(Math.cos(a) * r, Math.sin(a) * r);
  }
  shape.closePath();
  const g = new T.ExtrudeGeometry(shape, {
    depth, bevelEnabled: bevel > 0, bevelThickness: bevel, bevelSize: bevel, bevelSegments: 2, curveSegments: 1,
  });
  g.translate(0, 0, -depth / 2);
  g.computeVertexNormals();
  return g;
}

// --- Hood face opening: shadow ribbon and cuff ---

// The hood head direction (sin phi cos lon, sin phi sin lon, cos phi), scaled by the head radii plus `pad`.
function headPoint(cfg, lon, phi, pad, out) {
  const r = cfg.headR;
  const sp = Math.sin(phi);
  out.x = sp * Math.cos(lon) * (radiusOf(r, 0, 'x') + pad);
  out.y = sp * Math.sin(lon) * (radiusOf(r, 1, 'y') + pad);
  out.z = Math.cos(phi) * (radiusOf(r, 2, 'z') + pad);
  return out;
}

const hoodScaleOf = (cfg) => num(cfg && cfg.scale, 1);
const AO_RINGS = Object.freeze([[0.035, 0, 0.014], [0.004, 0.92, 0.011], [-0.42, 0.55, 0.009], [-1, 0, 0.007]]);

// Four rings just inside the face opening, fading out on both edges; `aAlpha` carries the fade.
function createFaceContactAORibbonGeo(hoodConfig, cutFunction, { segsU = 56, widthPhi = 0.11 } = {}) {
  const T = three();
  const cfg = hoodConfig || {};
  const s = hoodScaleOf(cfg);
  const cols = segsU + 1;
  const pos = new Float32Array(AO_RINGS.length * cols * 3);
  const alpha = new Float32Array(AO_RINGS.length * cols);
  const uvs = new Float32Array(AO_RINGS.length * cols * 2);
  const p = { x: 0, y: 0, z: 0 };
  AO_RINGS.forEach(([offset, ringAlpha, pad], i) => {
    const dPhi = i >= 2 ? offset * widthPhi : offset;
    for (let j = 0; j < cols; j += 1) {
      const lon = (j / segsU) * Math.PI * 2;
      const sl = Math.sin(lon);
      const phi = clamp(cutFunction(lon) + dPhi, 0.18, Math.PI - 0.12);
      headPoint(cfg, lon, phi, pad * s, p);
      const o = i * cols + j;
      pos.set([p.x, p.y, p.z], o * 3);
      const weight = sl >= 0 ? 1 + 0.18 * sl : 0.72 + 0.28 * (1 + sl);
      alpha[o] = ringAlpha * weight;
      uvs[o * 2] = j / segsU;
      uvs[o * 2 + 1] = i / (AO_RINGS.length - 1);
    }
  });
  const index = [];
  for (let i = 0; i < AO_RINGS.length - 1; i += 1) {
    for (let j = 0; j < segsU; j += 1) {
      const a = i * cols + j;
      index.push(a, a + cols, a + 1, a + 1, a + cols, a + cols + 1);
    }
  }
  const g = new T.BufferGeometry();
  g.setAttribute('position', new T.Float32BufferAttribute(pos, 3));
  g.setAttribute('uv', new T.Float32BufferAttribute(uvs, 2));
  g.setAttribute('aAlpha', new T.Float32BufferAttribute(alpha, 1));
  g.setIndex(index);
  g.computeVertexNormals();
  g.computeBoundingSphere();
  return g;
}

const SECTION_INNER = 0.72;
const SECTION_OUTER = 1.06;
const SECTION_ACROSS = 0.9600313;

// The cuff's radius factor and scallop value at angle `a`.
function sherpaCuffProfile(a, { scallopFreq = 16, chinTaperMin = 0.44, smoothBinding = false } = {}, out = { k: 0, taper: 1 }) {
  out.k = smoothBinding ? 0.65 : 0.5 + 0.34 * Math.sin(scallopFreq * a + 0.3) + 0.16 * Math.cos(0.5 * scallopFreq * a - 0.8);
  out.taper = 1 - (1 - chinTaperMin) * smoothstep(-0.28, -0.88, Math.sin(a));
  return out;
}

// The rolled cuff around the face opening, swept along the hood surface just behind the cut.
// `surfaceFunction(lon, phi, lift, outPosition, outNormal)` answers the hood's outer surface (lift in hood units).
function createContinuousSherpaCuffGeo(hoodConfig, cutFunction, surfaceFunction, {
  segsU = 84, segsTube = 12, baseRadius = 0.04, scallopAmp = 0.011, scallopFreq = 16, chinTaperMin = 0.44, smoothBinding = false,
} = {}) {
  const T = three();
  const s = hoodScaleOf(hoodConfig);
  const cols = segsU + 1;
  const rows = segsTube + 1;
  const count = cols * rows;
  const pos = new Float32Array(count * 3);
  const nor = new Float32Array(count * 3);
  const uvs = new Float32Array(count * 2);
  const puffs = new Float32Array(count);
  const seams = new Float32Array(count);
  const P = new T.Vector3();
  const N = new T.Vector3();
  const Pa = new T.Vector3();
  const Pb = new T.Vector3();
  const tmpN = new T.Vector3();
  const Tg = new T.Vector3();
  const B = new T.Vector3();
  const prof = { k: 0, taper: 1 };
  const opts = { scallopFreq, chinTaperMin, smoothBinding };
  const eps = 1e-3;
  const centre = (a, out, nOut) => {
    sherpaCuffProfile(a, opts, prof);
    const unscaled = (baseRadius + scallopAmp * (prof.k - 0.4)) * prof.taper;
    surfaceFunction(a, cutFunction(a) + 0.008, 0.42 * unscaled, out, nOut);
    return unscaled * s;
  };
  for (let i = 0; i < cols; i += 1) {
    const a = (i / segsU) * Math.PI * 2;
    const r = centre(a, P, N);
    const k = prof.k;
    const taper = prof.taper;
    N.normalize();
    centre(a - eps, Pa, tmpN);
    centre(a + eps, Pb, tmpN);
    Tg.subVectors(Pb, Pa);
    Tg.addScaledVector(N, -Tg.dot(N)).normalize();
    B.crossVectors(N, Tg).normalize();
    for (let j = 0; j < rows; j += 1) {
      const th = (j / segsTube) * Math.PI * 2;
      const ct = Math.cos(th);
      const st = Math.sin(th);
      const radial = st >= 0 ? SECTION_OUTER : SECTION_INNER;
      const puff = smoothBinding ? 0.68 : evalLambswoolPuff(2 * a, 0.5 * th + 0.6);
      const ripple = smoothBinding ? 0 : (puff - 0.45) * 0.008 * s * taper;
      // Section normal of the ellipse (across, radial) at th.
      tmpN.set(0, 0, 0).addScaledVector(B, ct * radial).addScaledVector(N, st * SECTION_ACROSS).normalize();
      const o = i * rows + j;
      const x = P.x + B.x * ct * SECTION_ACROSS * r + N.x * st * radial * r + tmpN.x * ripple;
      const y = P.y + B.y * ct * SECTION_ACROSS * r + N.y * st * radial * r + tmpN.y * ripple;
      const z = P.z + B.z * ct * SECTION_ACROSS * r + N.z * st * radial * r + tmpN.z * ripple;
      pos[o * 3] = x;
      pos[o * 3 + 1] = y;
      pos[o * 3 + 2] = z;
      nor[o * 3] = tmpN.x;
      nor[o * 3 + 1] = tmpN.y;
      nor[o * 3 + 2] = tmpN.z;
      uvs[o * 2] = i / segsU;
      uvs[o * 2 + 1] = j / segsTube;
      puffs[o] = clamp(0.55 * k + 0.45 * puff, 0.12, 0.98);
      seams[o] = smoothBinding && Math.abs(st + 0.7) < 0.25 ? 0.45 : 0;
    }
  }
  const index = [];
  for (let i = 0; i < segsU; i += 1) {
    for (let j = 0; j < segsTube; j += 1) {
      const a = i * rows + j;
      index.push(a, a + 1, a + rows, a + 1, a + rows + 1, a + rows);
    }
  }
  const g = new T.BufferGeometry();
  g.setAttribute('position', new T.Float32BufferAttribute(pos, 3));
  g.setAttribute('normal', new T.Float32BufferAttribute(nor, 3));
  g.setAttribute('uv', new T.Float32BufferAttribute(uvs, 2));
  g.setAttribute('aPuff', new T.Float32BufferAttribute(puffs, 1));
  if (smoothBinding) g.setAttribute('aSeam', new T.Float32BufferAttribute(seams, 1));
  g.setIndex(index);
  g.computeBoundingSphere();
  return g;
}

export {
  DEFAULT_CAT_HEAD_R, createPlushFabricMaterial, updatePlushFabricMaterial, createLambswoolMaterial, updateLambswoolMaterial,
  softVertexShader, PUFF_VERTEX, SOFT_FRAGMENT_HEAD, applyPaletteToPlushFurStack, createHoodInnerLiningMaterial, updateHoodInnerLiningMaterial, createFaceContactAOMaterial,
  createFaceContactAORibbonGeo, createContinuousSherpaCuffGeo, sherpaCuffProfile, attachSeamAttribute, evalLambswoolPuff,
  attachConstantPuffAttribute, buildSculptedLambswoolGeometry, makeSculptedLambswoolSphereGeo, buildLoftedClosedRingsGeo,
  addLambswoolPuffBall, addLambswoolTube, evalSkullCapPoint, evalBrowArchLat, makeBeveledFivePointStarGeo,
  getSharedPlushFurPatternTexture,
};
