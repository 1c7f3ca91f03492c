// Draws the scene with a soft single-colour silhouette outline taken from a coverage mask of the pet,
// plus the special draws the pets need: unclipped objects, objects under the outline, layered neck items.
import { normalizePetOutlineColor } from './petPresets.js?v=1';

const OUTLINE_MASK_SCALE = 1;
const OUTLINE_MASK_SAMPLES = 2;
const DEFAULT_OUTLINE_COLOR = '#efe9dc';
const DEFAULT_OUTLINE_RADIUS_CSS_PX = 1.85;
const OUTLINE_RADIUS_MIN_PX = 1.35;
const OUTLINE_RADIUS_MAX_PX = 3.2;
const FUR_BOUNDS_PADDING = 0.42;
const SOLID_BOUNDS_PADDING = 0.04;
const SCISSOR_MARGIN_PX = 8;
const SCISSOR_FULL_STAGE_RATIO = 0.92;
const FRAMEBUFFER_COMPLETE = 0x8cd5;
const NECK_LAYER = 1;
const OCCLUDER_LAYER = 2;
// The objects of a species' paw record that make up an arm.
const ARM_PARTS = Object.freeze(['core', 'rim', 'root', 'foot']);

const UPRIGHT_LAYERED_NECK_IDS = Object.freeze(['winter_scarf', 'xmas_striped_scarf', 'xmas_corgi_scarf', 'corgi_scarf', 'plaid_bowtie', 'bell_collar']);
const UNDER_ARM_BODY_IDS = Object.freeze(['sheep_yarn_bag', 'sheep_lace_apron', 'xmas_sheep_sweater', 'straw_bag', 'travel_canteen']);
const FUR_UNIFORM_NAMES = Object.freeze(['uShellLength', 'shellLength', 'uCardLength', 'cardLength']);

const MASK_FALLBACK_WARNING = '[PetOutlinePass] Falling back from MSAA mask target to direct render:';

const OUTLINE_VERTEX = `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = vec4(position.xy, 0.0, 1.0);
}`;

// 1 centre tap, 8 taps on a circle of 0.52 r, 16 on the circle of radius r.
const OUTLINE_FRAGMENT = `
uniform sampler2D tMask;
uniform vec2 texel;
uniform float radius;
uniform vec3 color;
varying vec2 vUv;
void main() {
  float centre = texture2D(tMask, vUv).a;
  if (centre > 0.98) { gl_FragColor = vec4(color, 1.0); return; }
  float inner = centre;
  vec2 ri = texel * radius * 0.52;
  inner = max(inner, texture2D(tMask, vUv + vec2(ri.x, 0.0)).a);
  inner = max(inner, texture2D(tMask, vUv - vec2(ri.x, 0.0)).a);
  inner = max(inner, texture2D(tMask, vUv + vec2(0.0, ri.y)).a);
  inner = max(inner, texture2D(tMask, vUv - vec2(0.0, ri.y)).a);
  inner = max(inner, texture2D(tMask, vUv + ri * 0.70710678).a);
  inner = max(inner, texture2D(tMask, vUv - ri * 0.70710678).a);
  inner = max(inner, texture2D(tMask, vUv + vec2(ri.x, -ri.y) * 0.70710678).a);
  inner = max(inner, texture2D(tMask, vUv + vec2(-ri.x, ri.y) * 0.70710678).a);
  float outerSum = 0.0;
  float outerMax = 0.0;
  vec2 ro = texel * radius;
  for (int i = 0; i < 16; i++) {
    float a = float(i) * 0.39269908;
    float s = texture2D(tMask, vUv + vec2(cos(a), sin(a)) * ro).a;
    outerSum += s;
    outerMax = max(outerMax, s);
  }
  float core = smoothstep(0.08, 0.45, inner);
  float rim = smoothstep(0.03, 0.27, outerSum / 16.0) * smoothstep(0.06, 0.42, outerMax);
  float alpha = max(core, rim);
  if (alpha < 0.01) discard;
  gl_FragColor = vec4(color, alpha);
}`;

// The configured colour ("#abc", "#aabbcc"), else a non-empty skin halo, else the fall-back.
function resolveOutlineColorHex(configured, skinHalo, fallback = DEFAULT_OUTLINE_COLOR) {
  const own = normalizePetOutlineColor(configured);
  if (own !== 'auto') return own;
  if (typeof skinHalo === 'string' && skinHalo.trim() !== '') return skinHalo.trim();
  return fallback;
}

// Finite by arithmetic (a call of Number.isFinite can box its number).
const finite = (v) => typeof v === 'number' && v - v === 0;

function resolveOutlineRadiusPx(radiusCssPx = DEFAULT_OUTLINE_RADIUS_CSS_PX, pixelRatio = 1) {
  const css = finite(radiusCssPx) ? radiusCssPx : DEFAULT_OUTLINE_RADIUS_CSS_PX;
  const ratio = finite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1;
  return Math.min(OUTLINE_RADIUS_MAX_PX, Math.max(OUTLINE_RADIUS_MIN_PX, css * ratio));
}

function materialList(material) {
  return Array.isArray(material) ? material : [material];
}

function isFurExtrudedMaterial(material) {
  if (!material) return false;
  if (material.userData && material.userData.petFur === true) return true;
  const uniforms = material.uniforms || (material.userData && material.userData.uniforms);
  if (!uniforms) return false;
  for (let i = 0; i < FUR_UNIFORM_NAMES.length; i += 1) if (uniforms[FUR_UNIFORM_NAMES[i]] !== undefined) return true;
  return false;
}

const _classes = new WeakMap();

// The cached class of a mesh: fur-extruded (instanced or fur material) or not, solid depth occluder or not.
function classifyMesh(mesh) {
  let entry = _classes.get(mesh);
  if (entry && entry.material === mesh.material && entry.parent === mesh.parent && entry.instanced === !!mesh.isInstancedMesh) return entry;
  const list = materialList(mesh.material);
  let fur = !!mesh.isInstancedMesh;
  let opaque = true;
  for (let i = 0; i < list.length; i += 1) {
    const m = list[i];
    if (isFurExtrudedMaterial(m)) fur = true;
    if (!m || m.transparent || m.opacity < 1 || m.depthWrite === false || m.colorWrite === false) opaque = false;
  }
  if (!entry) {
    entry = { material: null, parent: null, instanced: false, fur: false, solid: false, padding: 0, box: null, boxVersion: -1 };
    _classes.set(mesh, entry);
  }
  entry.material = mesh.material;
  entry.parent = mesh.parent;
  entry.instanced = !!mesh.isInstancedMesh;
  entry.fur = fur;
  entry.solid = !mesh.isInstancedMesh && opaque && !fur;
  entry.padding = fur ? FUR_BOUNDS_PADDING : SOLID_BOUNDS_PADDING;
  entry.boxVersion = -1;
  return entry;
}

function isSolidDepthOccluderMesh(mesh) {
  return !!(mesh && mesh.isMesh && classifyMesh(mesh).solid);
}

function isShown(object) {
  for (let o = object; o; o = o.parent) if (!o.visible) return false;
  return true;
}

let walkStamps = 0;

// A list reused every frame: truncating keeps its storage (setting an array's length to 0 drops it).
class ReusedList {
  constructor() {
    this.items = [];
    this.n = 0;
  }

  // `arguments` is not read: code that is not fully optimised would make an arguments object per call.
  push(a) {
    this.items[this.n] = a;
    this.n += 1;
  }

  pushPair(a, b) {
    this.items[this.n] = a;
    this.items[this.n + 1] = b;
    this.n += 2;
  }

  truncate(n) {
    for (let i = n; i < this.n; i += 1) this.items[i] = null;
    this.n = n;
  }
}

class PetOutlinePass {
  constructor(renderer, THREE = globalThis.THREE) {
    if (!THREE) throw new Error('Three.js not loaded');
    this.THREE = THREE;
    this.renderer = renderer;
    this._msaaDisabled = false;
    this._mask = null;
    this._maskChecked = false;
    this._plainFailureWarned = false;
    this._disposed = false;
    this._color = new THREE.Color(DEFAULT_OUTLINE_COLOR);
    this._colorHex = DEFAULT_OUTLINE_COLOR;
    this._quadMaterial = new THREE.ShaderMaterial({
      uniforms: {
        tMask: { value: null },
        texel: { value: new THREE.Vector2(1, 1) },
        radius: { value: DEFAULT_OUTLINE_RADIUS_CSS_PX },
        color: { value: this._color },
      },
      vertexShader: OUTLINE_VERTEX,
      fragmentShader: OUTLINE_FRAGMENT,
      transparent: true,
      depthTest: false,
      depthWrite: false,
    });
    this._quadGeometry = new THREE.PlaneGeometry(2, 2);
    this._quad = new THREE.Mesh(this._quadGeometry, this._quadMaterial);
    this._quad.frustumCulled = false;
    this._quadScene = new THREE.Scene();
    this._quadScene.add(this._quad);
    this._quadCamera = new THREE.OrthographicCamera(-1, 1, 1, -1, 0, 1);
    // The occluders' own materials with their colour writes off for the depth pass (their faces, vertex
    // shaders and cut-outs as drawn: a contour shell by its back faces, displaced wool where it lies), with
    // what each wrote before.
    this._depthMats = new ReusedList();
    // Scratch state, reused every frame.
    this._size = new THREE.Vector2();
    this._clearColor = new THREE.Color();
    this._v = new THREE.Vector3();
    this._box = new THREE.Box3();
    this._m = new THREE.Matrix4();
    this._hidden = new ReusedList();
    this._onlyHidden = new ReusedList();
    // The mark of this pass's last `_renderOnly` walk, kept on the objects themselves (a Set cleared every
    // frame reallocates); marks are unique across passes.
    this._walkStamp = 0;
    this._layerSaved = new ReusedList();
    this._emptyPlanes = [];
    this._rect = { x: 0, y: 0, w: 0, h: 0, known: false, meshes: 0 };
    this._dims = Float64Array.of(0, 0, 0, 0, NaN);
    // What the last frame did: "plain", "outline" or "fallback", and whether a scissor was used.
    this.lastFrame = { mode: 'plain', scissored: false, msaa: false };
  }

  render(scene, camera, options = {}) {
    if (this._disposed) return;
    const r = this.renderer;
    const enabled = options.enabled !== false;
    const prevTarget = r.getRenderTarget();
    const prevAutoClear = r.autoClear;
    const prevClearAlpha = r.getClearAlpha();
    r.getClearColor(this._clearColor);
    const prevPlanes = r.clippingPlanes;
    const prevAutoUpdate = scene.autoUpdate;
    // The pass draws the scene up to five times: its matrices are brought up to date once.
    camera.updateMatrixWorld();
    if (prevAutoUpdate) scene.updateMatrixWorld();
    scene.autoUpdate = false;
    const neck = this._prepareLayeredNeck(options.layeredNeck);
    try {
      if (!enabled) {
        this._freeMask();
        this._plainDraw(scene, camera, options.unclipped);
      } else {
        this._outlinedDraw(scene, camera, options, prevTarget);
      }
      if (neck) this._drawLayeredNeck(scene, camera, options.layeredNeck, options.unclipped, prevPlanes);
    } finally {
      scene.autoUpdate = prevAutoUpdate;
      this._restoreLayers();
      r.clippingPlanes = prevPlanes;
      r.setScissorTest(false);
      r.setRenderTarget(prevTarget);
      r.setClearColor(this._clearColor, prevClearAlpha);
      r.autoClear = prevAutoClear;
    }
  }

  onContextRestored() {
    this._freeMask();
  }

  dispose() {
    if (this._disposed) return;
    this._disposed = true;
    this._freeMask();
    this._quadGeometry.dispose();
    this._quadMaterial.dispose();
  }

  _plainDraw(scene, camera, unclipped) {
    const r = this.renderer;
    r.autoClear = true;
    this._drawScene(scene, camera, unclipped);
    this.lastFrame.mode = 'plain';
    this.lastFrame.scissored = false;
  }

  _outlinedDraw(scene, camera, options, prevTarget) {
    const r = this.renderer;
    r.getDrawingBufferSize(this._size);
    // Whole numbers already: `| 0` keeps them small integers, never boxed where they are passed on.
    const w = this._size.x | 0;
    const h = this._size.y | 0;
    const ratio = r.getPixelRatio() || 1;
    // This frame's sizes reach the steps below through an array (numbers passed to a call that is not
    // inlined are boxed): CSS width, height and outline radius, the radius in device pixels (then the last
    // radius given to the shader). As resolveOutlineRadiusPx, written out, the test too. The radius is
    // chosen and clamped in the array, by comparisons: a value merging a given number with a constant is
    // boxed, and the middle tier calls Math.min and Math.max with their numbers boxed.
    const dims = this._dims;
    const given = options.radiusCssPx;
    dims[3] = DEFAULT_OUTLINE_RADIUS_CSS_PX;
    if (typeof given === 'number' && given - given === 0) dims[3] = given;
    dims[3] *= finite(ratio) && ratio > 0 ? ratio : 1;
    if (dims[3] < OUTLINE_RADIUS_MIN_PX) dims[3] = OUTLINE_RADIUS_MIN_PX;
    else if (dims[3] > OUTLINE_RADIUS_MAX_PX) dims[3] = OUTLINE_RADIUS_MAX_PX;
    dims[0] = w / ratio;
    dims[1] = h / ratio;
    dims[2] = dims[3] / ratio;
    if (w < 2 || h < 2) {
      this._plainDraw(scene, camera, options.unclipped);
      return;
    }
    this._hideForMask(scene, options.exclude, options.skipExclude);
    let maskReady = false;
    try {
      const rect = this._measure(scene, camera);
      if (rect.meshes === 0 || (rect.known && (rect.w <= 0 || rect.h <= 0))) {
        this._showHidden();
        this._plainDraw(scene, camera, options.unclipped);
        return;
      }
      maskReady = this._renderMask(scene, camera, w, h, options.unclipped);
    } finally {
      this._showHidden();
    }
    r.setRenderTarget(prevTarget);
    if (!maskReady) {
      this._plainDraw(scene, camera, options.unclipped);
      this.lastFrame.mode = 'fallback';
      return;
    }
    r.autoClear = false;
    r.setClearColor(0x000000, 0);
    r.clear(true, true, true);
    const under = options.underOutline;
    if (under && under.length) this._drawUnderOutline(scene, camera, under);
    this._drawQuad(w, h, options.color, prevTarget);
    r.clearDepth();
    this._hideUnderOutline(under);
    try {
      this._drawScene(scene, camera, options.unclipped);
    } finally {
      this._showHidden();
    }
    this.lastFrame.mode = 'outline';
  }

  // The scene walkers, made once, apart from the frame's methods: a method holding a closure that uses `this`
  // makes a context for it on every call, even where the closure is not made.
  _makeWalkers() {
    this._excludeWalk = { scene: null, skip: null };
    this._collectExcluded = (o) => {
      const ctx = this._excludeWalk;
      if (o !== ctx.scene && o.userData && o.userData.excludeFromPetOutline && o !== ctx.skip) this._hidden.push(o);
    };
    this._measureMesh = (o) => this._measureOne(o);
    this._toNeckLayer = (o) => this._setLayerMask(o, 1 << NECK_LAYER);
  }

  // Hides excluded objects (but `skipExclude`) and visible objects tagged `excludeFromPetOutline`.
  _hideForMask(scene, exclude, skipExclude) {
    const hidden = this._hidden;
    if (exclude) {
      for (let i = 0; i < exclude.length; i += 1) {
        const o = exclude[i];
        if (o && o !== skipExclude && o.visible) {
          o.visible = false;
          hidden.push(o);
        }
      }
    }
    // One walker made once: a closure per frame would allocate.
    if (!this._collectExcluded) this._makeWalkers();
    this._excludeWalk.scene = scene;
    this._excludeWalk.skip = skipExclude;
    scene.traverseVisible(this._collectExcluded);
    this._excludeWalk.scene = null;
    this._excludeWalk.skip = null;
    for (let i = 0; i < hidden.n; i += 1) hidden.items[i].visible = false;
  }

  _showHidden() {
    const hidden = this._hidden;
    for (let i = 0; i < hidden.n; i += 1) hidden.items[i].visible = true;
    hidden.truncate(0);
  }

  _hideUnderOutline(under) {
    if (!under) return;
    for (let i = 0; i < under.length; i += 1) {
      const o = under[i];
      if (!o || !o.visible) continue;
      let only = null;
      for (let c = 0; c < o.children.length; c += 1) if (o.children[c].userData && o.children[c].userData.underOutlineOnly) only = o.children[c];
      const hide = only || o;
      if (hide.visible) {
        hide.visible = false;
        this._hidden.push(hide);
      }
    }
  }

  // The pet's screen rectangle in CSS pixels (top-left origin), widened by the outline margin.
  _measure(scene, camera) {
    const dims = this._dims;
    const cssW = dims[0];
    const cssH = dims[1];
    const radiusCss = dims[2];
    const rect = this._rect;
    rect.meshes = 0;
    rect.known = true;
    // The walker reads this frame's inputs from `_measureWalk`.
    const m = this._measureWalk || (this._measureWalk = { camera: null, cssW: 0, cssH: 0, minX: 0, minY: 0, maxX: 0, maxY: 0 });
    m.camera = camera;
    m.cssW = cssW;
    m.cssH = cssH;
    m.minX = Infinity;
    m.minY = Infinity;
    m.maxX = -Infinity;
    m.maxY = -Infinity;
    if (!this._measureMesh) this._makeWalkers();
    scene.traverseVisible(this._measureMesh);
    m.camera = null;
    const { minX, minY, maxX, maxY } = m;
    if (!rect.known || rect.meshes === 0) return rect;
    const margin = Math.ceil(radiusCss) + SCISSOR_MARGIN_PX;
    const x0 = Math.max(0, Math.floor(minX - margin));
    const y0 = Math.max(0, Math.floor(minY - margin));
    const x1 = Math.min(cssW, Math.ceil(maxX + margin));
    const y1 = Math.min(cssH, Math.ceil(maxY + margin));
    rect.x = x0;
    rect.y = y0;
    rect.w = x1 - x0;
    rect.h = y1 - y0;
    if (rect.w > 0 && rect.h > 0 && rect.w * rect.h >= SCISSOR_FULL_STAGE_RATIO * cssW * cssH) rect.known = false;
    return rect;
  }

  // Widens the measured screen rectangle by one visible mesh's projected box.
  _measureOne(o) {
    if (!o.isMesh) return;
    const rect = this._rect;
    const m = this._measureWalk;
    rect.meshes += 1;
    if (!rect.known) return;
    const entry = classifyMesh(o);
    const box = this._meshWorldBox(o, entry);
    if (!box) {
      rect.known = false;
      return;
    }
    const camera = m.camera;
    const view = camera.matrixWorldInverse;
    for (let c = 0; c < 8; c += 1) {
      const v = this._v.set(c & 1 ? box.max.x : box.min.x, c & 2 ? box.max.y : box.min.y, c & 4 ? box.max.z : box.min.z);
      v.applyMatrix4(view);
      if (v.z >= 0) {
        rect.known = false;
        return;
      }
      v.applyMatrix4(camera.projectionMatrix);
      const sx = (v.x * 0.5 + 0.5) * m.cssW;
      const sy = (0.5 - v.y * 0.5) * m.cssH;
      if (sx < m.minX) m.minX = sx;
      if (sx > m.maxX) m.maxX = sx;
      if (sy < m.minY) m.minY = sy;
      if (sy > m.maxY) m.maxY = sy;
    }
  }

  _meshWorldBox(mesh, entry) {
    const geometry = mesh.geometry;
    if (!geometry) return null;
    if (!geometry.boundingBox) geometry.computeBoundingBox();
    if (!geometry.boundingBox || geometry.boundingBox.isEmpty()) return null;
    if (mesh.isInstancedMesh) {
      const version = mesh.instanceMatrix.version * 4096 + mesh.count;
      if (!entry.box) entry.box = new this.THREE.Box3();
      if (entry.boxVersion !== version) {
        entry.box.makeEmpty();
        for (let i = 0; i < mesh.count; i += 1) {
          mesh.getMatrixAt(i, this._m);
          entry.box.union(this._box.copy(geometry.boundingBox).applyMatrix4(this._m));
        }
        entry.boxVersion = version;
      }
      if (entry.box.isEmpty()) return null;
      this._box.copy(entry.box);
    } else {
      this._box.copy(geometry.boundingBox);
    }
    return this._box.applyMatrix4(mesh.matrixWorld).expandByScalar(entry.padding);
  }

  _ensureMask(w, h) {
    const THREE = this.THREE;
    const r = this.renderer;
    const wantMsaa = !this._msaaDisabled && !!(r.capabilities && r.capabilities.isWebGL2 && r.capabilities.maxSamples >= OUTLINE_MASK_SAMPLES) && !!THREE.WebGLMultisampleRenderTarget;
    const mw = Math.max(1, Math.round(w * OUTLINE_MASK_SCALE));
    const mh = Math.max(1, Math.round(h * OUTLINE_MASK_SCALE));
    let mask = this._mask;
    if (mask && (mask.isWebGLMultisampleRenderTarget === true) !== wantMsaa) {
      this._freeMask();
      mask = null;
    }
    if (mask && (mask.width !== mw || mask.height !== mh)) {
      if (mask.isWebGLMultisampleRenderTarget) {
        this._freeMask();
        mask = null;
      } else {
        mask.setSize(mw, mh);
        this._maskChecked = false;
      }
    }
    if (!mask) {
      const params = { depthBuffer: true, stencilBuffer: false, format: THREE.RGBAFormat, minFilter: THREE.LinearFilter, magFilter: THREE.LinearFilter, generateMipmaps: false };
      mask = wantMsaa ? new THREE.WebGLMultisampleRenderTarget(mw, mh, params) : new THREE.WebGLRenderTarget(mw, mh, params);
      if (wantMsaa) mask.samples = OUTLINE_MASK_SAMPLES;
      this._mask = mask;
      this._maskChecked = false;
    }
    this.lastFrame.msaa = wantMsaa;
    return mask;
  }

  // Draws the mask; false when it failed in a way that falls back to a plain draw.
  _renderMask(scene, camera, w, h, unclipped) {
    const r = this.renderer;
    const mask = this._ensureMask(w, h);
    const multisampled = mask.isWebGLMultisampleRenderTarget === true;
    try {
      r.setRenderTarget(mask);
      r.setClearColor(0x000000, 0);
      r.autoClear = false;
      r.clear(true, true, true);
      this._drawScene(scene, camera, unclipped);
      if (!this._maskChecked) {
        r.setRenderTarget(mask);
        const gl = r.getContext();
        const status = gl.checkFramebufferStatus(gl.FRAMEBUFFER);
        if (status !== FRAMEBUFFER_COMPLETE) throw new Error(`Outline mask FBO incomplete (status=0x${status.toString(16)})`);
        this._maskChecked = true;
      }
      return true;
    } catch (error) {
      const incomplete = /Outline mask FBO incomplete/.test(String(error && error.message));
      if (!multisampled && !incomplete) throw error;
      this._freeMask();
      if (multisampled) {
        this._msaaDisabled = true;
        console.warn(MASK_FALLBACK_WARNING, error);
      } else if (!this._plainFailureWarned) {
        this._plainFailureWarned = true;
        console.warn('[PetOutlinePass] Drawing without outline:', error);
      }
      return false;
    }
  }

  _drawQuad(w, h, color, target) {
    const radius = this._dims[3];
    const r = this.renderer;
    const u = this._quadMaterial.uniforms;
    // The colour resolved only when it changes (its string work allocates).
    if (color !== this._colorIn || this._colorHex === undefined) {
      this._colorIn = color;
      const hex = resolveOutlineColorHex(color, null);
      if (hex !== this._colorHex) {
        this._color.set(hex);
        this._colorHex = hex;
      }
    }
    u.tMask.value = this._mask.texture;
    u.texel.value.set(1 / this._mask.width, 1 / this._mask.height);
    // Uniform records hold any value (a number stored into one is boxed): written when it changes, judged
    // against the last one written, kept in `_dims[4]` (a comparison with the record's value can box too).
    if (this._dims[4] !== radius) {
      this._dims[4] = radius;
      u.radius.value = radius;
    }
    const rect = this._rect;
    const scissored = rect.known && !target;
    if (scissored) {
      const cssH = h / (r.getPixelRatio() || 1);
      // Through a vector: numbers passed to a call that is not inlined are boxed.
      const box = this._scissorBox || (this._scissorBox = new this.THREE.Vector4());
      box.x = rect.x;
      box.y = cssH - rect.y - rect.h;
      box.z = rect.w;
      box.w = rect.h;
      r.setScissor(box);
      r.setScissorTest(true);
    }
    r.render(this._quadScene, this._quadCamera);
    if (scissored) r.setScissorTest(false);
    this.lastFrame.scissored = scissored;
  }

  // Renders with the renderer's clipping planes, drawing the unclipped objects in a second unclipped pass.
  _drawScene(scene, camera, unclipped) {
    const r = this.renderer;
    const planes = r.clippingPlanes;
    if (!planes || planes.length === 0 || !unclipped || !unclipped.length || !this._anyShown(unclipped)) {
      r.render(scene, camera);
      return;
    }
    const prevAutoClear = r.autoClear;
    const saved = this._onlyHidden;
    const base = saved.n;
    for (let i = 0; i < unclipped.length; i += 1) {
      const o = unclipped[i];
      if (o && o.visible) {
        o.visible = false;
        saved.push(o);
      }
    }
    try {
      r.render(scene, camera);
    } finally {
      for (let i = base; i < saved.n; i += 1) saved.items[i].visible = true;
      saved.truncate(base);
    }
    r.autoClear = false;
    r.clippingPlanes = this._emptyPlanes;
    try {
      this._renderOnly(scene, camera, unclipped, false);
    } finally {
      r.clippingPlanes = planes;
      r.autoClear = prevAutoClear;
    }
  }

  _anyShown(list) {
    for (let i = 0; i < list.length; i += 1) if (list[i] && isShown(list[i])) return true;
    return false;
  }

  // Renders only the given objects (and what lies under them); with `hideOverOnly` their
  // `overOutlineOnly` children stay hidden.
  _renderOnly(scene, camera, objects, hideOverOnly) {
    walkStamps += 1;
    const stamp = (this._walkStamp = walkStamps);
    let count = 0;
    for (let i = 0; i < objects.length; i += 1) {
      const o = objects[i];
      if (!o || !isShown(o)) continue;
      o._petOutlineTarget = stamp;
      count += 1;
      for (let p = o.parent; p; p = p.parent) p._petOutlineHolds = stamp;
    }
    if (count === 0) return;
    const saved = this._onlyHidden;
    const base = saved.n;
    this._hideAllBut(scene, hideOverOnly);
    try {
      this.renderer.render(scene, camera);
    } finally {
      for (let i = base; i < saved.n; i += 1) saved.items[i].visible = true;
      saved.truncate(base);
    }
  }

  // Hides what is neither a target nor holds one (a method, not a closure made per frame).
  _hideAllBut(node, hideOverOnly) {
    const stamp = this._walkStamp;
    const saved = this._onlyHidden;
    const children = node.children;
    for (let i = 0; i < children.length; i += 1) {
      const c = children[i];
      if (!c.visible) continue;
      if (c._petOutlineTarget === stamp) {
        if (hideOverOnly) {
          for (let k = 0; k < c.children.length; k += 1) {
            const g = c.children[k];
            if (g.visible && g.userData && g.userData.overOutlineOnly) {
              g.visible = false;
              saved.push(g);
            }
          }
        }
      } else if (c._petOutlineHolds === stamp) {
        this._hideAllBut(c, hideOverOnly);
      } else {
        c.visible = false;
        saved.push(c);
      }
    }
  }

  _drawUnderOutline(scene, camera, under) {
    const r = this.renderer;
    const planes = r.clippingPlanes;
    r.clippingPlanes = this._emptyPlanes;
    try {
      this._renderOnly(scene, camera, under, true);
    } finally {
      r.clippingPlanes = planes;
    }
  }

  _prepareLayeredNeck(neck) {
    if (!neck || !neck.target || !isShown(neck.target)) return false;
    if (!this._toNeckLayer) this._makeWalkers();
    neck.target.traverse(this._toNeckLayer);
    return true;
  }

  _setLayerMask(object, mask) {
    this._layerSaved.pushPair(object, object.layers.mask);
    object.layers.mask = mask;
  }

  _restoreLayers() {
    const saved = this._layerSaved;
    for (let i = saved.n - 2; i >= 0; i -= 2) saved.items[i].layers.mask = saved.items[i + 1];
    saved.truncate(0);
  }

  _markOccluders(root, skip, target) {
    if (!root || root === skip || root === target) return;
    if (root.isMesh && isSolidDepthOccluderMesh(root)) this._setLayerMask(root, root.layers.mask | (1 << OCCLUDER_LAYER));
    const children = root.children;
    for (let i = 0; i < children.length; i += 1) this._markOccluders(children[i], skip, target);
  }

  _dropOccluders(root) {
    if (!root) return;
    if (root.layers.mask & (1 << OCCLUDER_LAYER)) this._setLayerMask(root, root.layers.mask & ~(1 << OCCLUDER_LAYER));
    const children = root.children;
    for (let i = 0; i < children.length; i += 1) this._dropOccluders(children[i]);
  }

  // An arm is an object, or a species' paw record whose parts (tube, rim, shoulder root, foot) are objects.
  _markArm(arm, occludes, target) {
    if (arm.isObject3D) {
      if (occludes) this._markOccluders(arm, null, target);
      else this._dropOccluders(arm);
      return;
    }
    for (let i = 0; i < ARM_PARTS.length; i += 1) {
      const part = arm[ARM_PARTS[i]];
      if (!part || !part.isObject3D) continue;
      if (occludes) this._markOccluders(part, null, target);
      else this._dropOccluders(part);
    }
  }

  // The marked occluders drawn depth-only (undone by `_restoreMaterials`): the objects on the occluder layer
  // are the ones the layer list saved.
  _useDepthMaterials() {
    const saved = this._layerSaved;
    for (let i = 0; i < saved.n; i += 2) {
      const o = saved.items[i];
      if (!o.isMesh || !(o.layers.mask & (1 << OCCLUDER_LAYER))) continue;
      const mat = o.material;
      if (Array.isArray(mat)) for (let k = 0; k < mat.length; k += 1) this._colourOff(mat[k]);
      else this._colourOff(mat);
    }
  }

  _colourOff(material) {
    this._depthMats.pushPair(material, material.colorWrite);
    material.colorWrite = false;
  }

  // Last first: a material met twice gets back what it wrote before the first.
  _restoreMaterials() {
    const list = this._depthMats;
    for (let i = list.n - 2; i >= 0; i -= 2) list.items[i].colorWrite = list.items[i + 1];
    list.truncate(0);
  }

  // Neck item over the fur but behind the head, chin and occluding arms.
  _drawLayeredNeck(scene, camera, neck, unclipped, planes) {
    const r = this.renderer;
    const cameraMask = camera.layers.mask;
    this._markOccluders(neck.petRoot, neck.skipGroup, neck.target);
    const extra = neck.extraOccluders;
    if (extra) for (let i = 0; i < extra.length; i += 1) this._markOccluders(extra[i], null, neck.target);
    const paws = neck.vPaws;
    const armL = paws && (paws.L || paws[0]);
    const armR = paws && (paws.R || paws[1]);
    if (armL) this._markArm(armL, !!neck.occludeArmL, neck.target);
    if (armR) this._markArm(armR, !!neck.occludeArmR, neck.target);
    r.autoClear = false;
    r.clearDepth();
    try {
      camera.layers.set(OCCLUDER_LAYER);
      this._useDepthMaterials();
      r.clippingPlanes = planes;
      r.render(scene, camera);
      if (unclipped && unclipped.length && planes && planes.length) {
        const hideRoot = neck.petRoot && neck.petRoot.visible ? neck.petRoot : null;
        const hideBox = neck.parcelBox && neck.parcelBox.visible ? neck.parcelBox : null;
        if (hideRoot) hideRoot.visible = false;
        if (hideBox) hideBox.visible = false;
        r.clippingPlanes = this._emptyPlanes;
        try {
          r.render(scene, camera);
        } finally {
          if (hideRoot) hideRoot.visible = true;
          if (hideBox) hideBox.visible = true;
          r.clippingPlanes = planes;
        }
      }
      this._restoreMaterials();
      camera.layers.set(NECK_LAYER);
      r.render(scene, camera);
    } finally {
      this._restoreMaterials();
      camera.layers.mask = cameraMask;
    }
  }

  _freeMask() {
    if (this._mask) {
      this._mask.dispose();
      this._mask = null;
    }
    this._maskChecked = false;
  }
}

export {
  PetOutlinePass, resolveOutlineColorHex, resolveOutlineRadiusPx, isSolidDepthOccluderMesh, isFurExtrudedMaterial,
  UPRIGHT_LAYERED_NECK_IDS, UNDER_ARM_BODY_IDS, OUTLINE_MASK_SCALE, OUTLINE_MASK_SAMPLES, DEFAULT_OUTLINE_COLOR,
  DEFAULT_OUTLINE_RADIUS_CSS_PX,
};
