// A custom keyboard package on the desk rig: key shapes, artisan keys, corner ornaments, front trim, particles,
// lights and ripples; cleaning up gives the plain rig back exactly.
import { pickHex, mixHexColors } from './colorUtils.js?v=5';
import { clamp, MIX_WEIGHT, mixColorByWeight, ANGLE, setEulerAxis } from './deskMath.js?v=1';
import { createRoundedSlabGeometry, createRoundedRectShape } from './deskKeyboard3D.js?v=1';
import { resolveCustomKeyHex, computeCustomKeyboardSignature, computeCustomKeyboardDecorSignature } from './customKeyboardProtocol.js?v=1';
import {
  baseHalfSize, makeBaseShell, basicMat, disposeDecor, createRipplePool, stopRipples, emitRipple, emitRipplesForKeys,
  ageRipples, rippleWaveAt, colorList,
} from './keyboardDecorKit.js?v=1';
import { buildAcrylicStandee3D } from './acrylicStandee3D.js?v=1';
import { buildCornerOrnament, buildArtisanOrnament, buildChinDecoration, buildParticleShape } from './customKeyboardArt3D.js?v=1';

const KEY_SHAPES = Object.freeze(['rounded', 'typewriter', 'moa', 'sculpted', 'pill', 'square']);
const PRISM = Object.freeze(['#45e6ff', '#ff70d9', '#ffe164', '#a778ff', '#5cffc4']);
const RIPPLE_LIFE = 0.82;
const RIPPLE_SPEED = 2.65;
const RIPPLE_BAND = 0.28;
const ARTISAN_Y = Object.freeze({ pill: -0.008, typewriter: 0.031, moa: 0.053 });
const CUSTOM_WAVE = Object.freeze({ life: RIPPLE_LIFE, speed: RIPPLE_SPEED, band: RIPPLE_BAND, exponent: 1.2, hueDist: 0.3, hueAge: 0.5 });
const NO_KEYS = Object.freeze([]);

const obj = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});
const oneOf = (v, list, fallback) => (list.includes(v) ? v : fallback);

// Reads an appearance defensively: colours only as strict #rrggbb, options only from their lists.
function readAppearance(appearance) {
  const a = obj(appearance);
  const ch = obj(a.chassis);
  const keys = obj(a.keys);
  const acc = obj(a.accessories);
  const li = obj(a.lighting);
  const corner = (c, color, accent) => {
    const x = obj(c);
    return {
      type: typeof x.type === 'string' ? x.type : 'none', color: pickHex(x.color, color), accentColor: pickHex(x.accentColor, accent),
      scale: clamp((typeof x.scale === 'number' && x.scale - x.scale === 0) ? x.scale : 1, 0.75, 1.25), acrylic: obj(x.acrylic),
    };
  };
  const part = (p, type, color, accent) => {
    const x = obj(p);
    return { type: typeof x.type === 'string' ? x.type : type, color: pickHex(x.color, color), accentColor: pickHex(x.accentColor, accent) };
  };
  const trimStyle = oneOf(ch.trimStyle, ['none', 'brass_inlay', 'frost_rim', 'neon_outline', 'dual_lip'], 'none');
  const hitColor = pickHex(li.hitColor, '#f39c2b');
  return {
    raw: a,
    chassis: {
      color: pickHex(ch.color, '#23211e'), style: oneOf(ch.style, ['classic', 'pudding', 'jelly'], 'classic'),
      linerColor: pickHex(ch.linerColor, '#f39c2b'), trimStyle, trimColor: pickHex(ch.trimColor, '#d49a45'),
      lowerLipColor: pickHex(ch.lowerLipColor, '#161513'),
    },
    keys: {
      shape: oneOf(keys.shape, KEY_SHAPES, 'rounded'), skirtColor: pickHex(keys.skirtColor, null), rimColor: pickHex(keys.rimColor, null),
      zones: obj(keys.zones),
    },
    artisanKeys: obj(a.artisanKeys),
    frontLeft: corner(acc.frontLeft, '#6fa382', '#f39c2b'),
    frontRight: corner(acc.frontRight, '#f39c2b', '#fffdf9'),
    frontChin: part(acc.frontChin, 'none', '#ffae38', '#ffffff'),
    particles: part(acc.particles, 'none', '#ffe07a', '#ffa6e6'),
    lighting: {
      hitMode: oneOf(li.hitMode, ['solid', 'brighten', 'rainbow'], 'solid'), hitColor,
      ripple: oneOf(li.ripple, ['none', 'ring', 'thermal', 'prism'], 'none'), rippleColor: pickHex(li.rippleColor, hitColor),
      breathing: oneOf(li.breathing, ['off', 'gentle', 'pulse'], 'gentle'),
    },
  };
}

// Key shapes, built once per namespace, shape and size and never freed by a key.
const shapeCaches = new WeakMap();
function frustumGeometry(THREE, w, d, inset, height) {
  const g = new THREE.BoxGeometry(w, height, d);
  const pos = g.attributes.position;
  const tw = (w / 2 - inset) / (w / 2);
  const td = (d / 2 - inset) / (d / 2);
  for (let i = 0; i < pos.count; i += 1) {
    if (pos.getY(i) > 0) pos.setXYZ(i, pos.getX(i) * tw, pos.getY(i), pos.getZ(i) * td);
  }
  g.translate(0, height / 2, 0);
  g.computeVertexNormals();
  return g;
}

function ringGeometry(THREE, outer, inner, height, segments) {
  const s = outer;
  s.holes.push(inner);
  const g = new THREE.ExtrudeGeometry(s, { depth: height, bevelEnabled: false, curveSegments: segments });
  g.rotateX(-Math.PI / 2);
  return g;
}

function getKeyShape(THREE, shape, w, d) {
  let cache = shapeCaches.get(THREE);
  if (!cache) {
    cache = new Map();
    shapeCaches.set(THREE, cache);
  }
  const key = `${shape}|${Math.round(w * 1000)}|${Math.round(d * 1000)}`;
  let entry = cache.get(key);
  if (entry) return entry;
  const m = Math.min(w, d);
  let body;
  let top;
  let topY = 0;
  if (shape === 'typewriter') {
    const round = Math.abs(w - d) < 0.024;
    const outline = (grow) => {
      if (round) {
        const s = new THREE.Shape();
        s.absarc(0, 0, 0.47 * m + grow, 0, Math.PI * 2, false);
        return s;
      }
      return createRoundedRectShape(THREE, 0.94 * w + 2 * grow, 0.94 * d + 2 * grow, 0.465 * m + grow);
    };
    body = new THREE.ExtrudeGeometry(outline(0), { depth: 0.074, bevelEnabled: false, curveSegments: 8 });
    body.rotateX(-Math.PI / 2);
    body.translate(0, -0.045, 0);
    const innerPath = outline(0);
    const hole = new THREE.Path(innerPath.getPoints(24).reverse());
    top = ringGeometry(THREE, outline(0.011), hole, 0.032, 8);
    topY = 0.004;
  } else if (shape === 'moa') {
    body = new THREE.ExtrudeGeometry(createRoundedRectShape(THREE, 0.92 * w - 0.034, 0.92 * d - 0.034, 0.42 * m), {
      depth: 0.06 - 0.02, bevelEnabled: true, bevelThickness: 0.01, bevelSize: 0.017, bevelSegments: 2, curveSegments: 6,
    });
    body.rotateX(-Math.PI / 2);
    body.translate(0, -0.028 + 0.01, 0);
    top = createRoundedSlabGeometry(THREE, 0.66 * w, 0.66 * d, 0.3 * m, 0.0045, 6);
    topY = 0.048;
  } else if (shape === 'sculpted') {
    const inset = Math.min(0.023, 0.175 * m, 0.34 * (w / 2), 0.34 * (d / 2));
    body = frustumGeometry(THREE, w, d, inset, 0.091);
    body.translate(0, -0.045, 0);
    top = createRoundedSlabGeometry(THREE, w - 2 * inset - 0.002, d - 2 * inset - 0.002, 0.24 * m, 0.006, 6);
    topY = 0.044;
  } else if (shape === 'pill') {
    body = createRoundedSlabGeometry(THREE, 0.95 * w, 0.95 * d, 0.15 * m, 0.034, 6);
    body.translate(0, -0.045, 0);
    top = createRoundedSlabGeometry(THREE, 0.82 * w, 0.82 * d, 0.12 * m, 0.003, 6);
    topY = -0.011;
  } else if (shape === 'square') {
    body = createRoundedSlabGeometry(THREE, 1.02 * w, 1.02 * d, 0.008, 0.092, 4);
    body.translate(0, -0.045, 0);
    top = createRoundedSlabGeometry(THREE, 0.86 * w, 0.86 * d, 0.005, 0.0035, 4);
    topY = 0.046;
  } else return null;
  body.userData._pavoSharedCachedGeometry = true;
  top.userData._pavoSharedCachedGeometry = true;
  entry = { body, top, topY };
  cache.set(key, entry);
  return entry;
}

const stateOf = (base) => {
  base.userData.customKb ||= { active: false, sig: '', decorSig: '', appearance: null, THREE: null, decor: null };
  return base.userData.customKb;
};

function keyCapSize(k) {
  if (k.builtGeometry) {
    if (!k.builtGeometry.boundingBox) k.builtGeometry.computeBoundingBox();
    const b = k.builtGeometry.boundingBox;
    return { w: b.max.x - b.min.x, d: b.max.z - b.min.z };
  }
  return { w: k.w || 0.142, d: k.d || 0.142 };
}

function buildDecoration(THREE, base, ap, textures, onAsyncReady) {
  const { hw, hd } = baseHalfSize(base);
  const g = new THREE.Group();
  g.name = 'customKeyboardDecor';
  const h = { trimMats: [], neonMat: null, chinMat: null, chinColors: null, chinLights: [], particles: [], hooks: [], rings: [] };
  const ch = ap.chassis;
  if (ch.trimStyle === 'brass_inlay') {
    const m = basicMat(THREE, ch.trimColor);
    const t = 0.022;
    for (const [w, d, x, z] of [[hw * 2, t, 0, hd - t / 2], [hw * 2, t, 0, -hd + t / 2], [t, hd * 2, hw - t / 2, 0], [t, hd * 2, -hw + t / 2, 0]]) {
      const bar = new THREE.Mesh(new THREE.BoxGeometry(w, t, d), m);
      bar.position.set(x, 0.086, z);
      g.add(bar);
    }
    h.trimMats.push(m);
  } else if (ch.trimStyle === 'frost_rim') {
    g.add(makeBaseShell(THREE, base, basicMat(THREE, ch.trimColor, 0.92), [1.018, 0.25, 1.028], 0.08));
  } else if (ch.trimStyle === 'neon_outline') {
    h.neonMat = basicMat(THREE, ch.trimColor, 0.78);
    h.neonBase = new THREE.Color(ch.trimColor);
    const neon = makeBaseShell(THREE, base, h.neonMat, [1.032, 0.34, 1.044], 0.02);
    neon.userData.excludeFromPetOutline = true;
    g.add(neon);
  } else if (ch.trimStyle === 'dual_lip') {
    g.add(makeBaseShell(THREE, base, basicMat(THREE, ch.lowerLipColor), [1.022, 0.28, 1.032], 0.006));
  }
  if (ch.style === 'pudding') g.add(makeBaseShell(THREE, base, basicMat(THREE, ch.linerColor, 0.56), [0.96, 0.2, 0.92], 0.068));
  if (ch.style === 'jelly') g.add(makeBaseShell(THREE, base, basicMat(THREE, ch.linerColor, 0.44), [0.91, 0.34, 0.85], 0.015));
  for (const [side, cfg, x] of [['L', ap.frontLeft, -hw - 0.055], ['R', ap.frontRight, hw + 0.055]]) {
    if (cfg.type === 'none') continue;
    let orn;
    if (cfg.type === 'acrylic_standee') {
      orn = buildAcrylicStandee3D({
        THREE, pngDataUrl: side === 'L' ? textures.leftAcrylic : textures.rightAcrylic, acrylicCfg: cfg.acrylic,
        onReady: () => { if (typeof onAsyncReady === 'function') onAsyncReady(); },
      });
    } else {
      const built = buildCornerOrnament(THREE, cfg.type, cfg.color, cfg.accentColor);
      if (!built) continue;
      orn = built.group;
      h.hooks.push(built.hooks);
    }
    orn.name = `kbCorner_${cfg.type}`;
    orn.scale.setScalar(cfg.scale);
    orn.position.set(x, 0.032, hd - 0.01);
    g.add(orn);
  }
  if (ap.frontChin.type !== 'none') {
    const chin = buildChinDecoration(THREE, ap.frontChin.type, ap.frontChin.color, ap.frontChin.accentColor, hw);
    if (chin) {
      chin.group.position.set(0, 0.03, hd + 0.012);
      g.add(chin.group);
      Object.assign(h, { chinMat: chin.barMat, chinColors: chin.colors, chinLights: chin.lights });
    }
  }
  if (ap.particles.type !== 'none') {
    const spots = [[-0.7 * hw, 0.3, hd + 0.12], [0, 0.34, hd + 0.14], [0.7 * hw, 0.3, hd + 0.12],
      [-hw - 0.14, 0.26, 0], [hw + 0.14, 0.26, 0], [0.35 * hw, 0.4, -hd * 0.2]];
    spots.forEach(([x, y, z], i) => {
      const color = i % 2 ? ap.particles.accentColor : ap.particles.color;
      const p = buildParticleShape(THREE, ap.particles.type, color);
      if (!p) return;
      p.mesh.position.set(x, y, z);
      p.mesh.userData.excludeFromPetOutline = true;
      g.add(p.mesh);
      h.particles.push({ mesh: p.mesh, mat: p.mat, homeX: x, homeY: y, phase: i * 1.05, baseOpacity: p.mat.opacity });
    });
  }
  if (ap.lighting.ripple === 'ring' || ap.lighting.ripple === 'prism') {
    const rg = new THREE.RingGeometry(0.11, 0.175, 32);
    rg.rotateX(-Math.PI / 2);
    for (let i = 0; i < 6; i += 1) {
      const mat = basicMat(THREE, ap.lighting.rippleColor, 0.62, { side: THREE.DoubleSide });
      const r = new THREE.Mesh(rg, mat);
      r.position.y = 0.208;
      r.visible = false;
      r.userData.excludeFromPetOutline = true;
      g.add(r);
      h.rings.push({ mesh: r, mat });
    }
  }
  base.add(g);
  return { group: g, handles: h };
}

// Colours a cap from its theme colour and its energy (the larger of glow and hit). `phase` is the rainbow's
// whole step, floor(2 t): an integer, so that passing it boxes nothing.
function colourKey(k, ap, C, tmp, keyIndex, phase) {
  const mode = ap.lighting.hitMode;
  const sculpted = k.ckShape === 'sculpted';
  const c = tmp.copy(k.themeColor);
  const glow = k.glow || 0;
  const hit = k.hit || 0;
  const energy = glow > hit ? glow : hit;
  if (energy > 0.001) {
    MIX_WEIGHT[0] = mode === 'brighten' ? 0.88 * energy : energy;
    mixColorByWeight(c, c, mode === 'brighten' ? C.white : mode === 'rainbow' ? C.prism[(keyIndex + phase) % 5] : C.hit);
  }
  if (sculpted) {
    MIX_WEIGHT[0] = 0.19;
    mixColorByWeight(k.mat.color, c, C.dark);
    if (k.ckTopMat) k.ckTopMat.color.copy(c);
  } else {
    k.mat.color.copy(c);
    if (k.ckTopMat && k.ckTopMode === 'highlight') {
      MIX_WEIGHT[0] = k.ckShape === 'moa' ? 0.22 : 0.13;
      mixColorByWeight(k.ckTopMat.color, c, C.white);
    }
  }
}

const colorCache = new WeakMap();
function colorsFor(THREE, ap) {
  let c = colorCache.get(THREE);
  if (!c) {
    c = {
      white: new THREE.Color('#ffffff'), dark: new THREE.Color('#141210'), prism: colorList(THREE, 'ckPrism', PRISM),
      hit: new THREE.Color(), ripple: new THREE.Color(), tmp: new THREE.Color(), tmp2: new THREE.Color(),
      wave: { total: 0, hue: 0 }, hitText: null, rippleText: null,
    };
    colorCache.set(THREE, c);
  }
  // Colour texts are parsed only when they change (a parse per frame allocates).
  if (c.hitText !== ap.lighting.hitColor) {
    c.hit.set(ap.lighting.hitColor);
    c.hitText = ap.lighting.hitColor;
  }
  if (c.rippleText !== ap.lighting.rippleColor) {
    c.ripple.set(ap.lighting.rippleColor);
    c.rippleText = ap.lighting.rippleColor;
  }
  return c;
}

function setCapTransparency(k, jelly) {
  for (const m of [k.mat, k.ckTopMat]) {
    if (!m) continue;
    if (m.transparent !== jelly) m.needsUpdate = true;
    m.transparent = jelly;
    m.opacity = jelly ? 0.78 : 1;
  }
}

function removeKeyTop(k) {
  if (k.ckTop) {
    k.ckTop.parent?.remove(k.ckTop);
    if (k.ckTopMat && !k.ckTopMat.userData.shared) k.ckTopMat.dispose();
  }
  k.ckTop = null;
  k.ckTopMat = null;
  k.ckTopMode = null;
}

function applyKeyShape(THREE, k, shape, main) {
  if (k.ckShape === shape) return;
  removeKeyTop(k);
  k.ckShape = shape;
  if (!k.mesh) return;
  const { w, d } = keyCapSize(k);
  const entry = shape === 'rounded' ? null : getKeyShape(THREE, shape, w, d);
  k.mesh.geometry = entry ? entry.body : k.builtGeometry;
  if (!entry) return;
  let mat;
  if (shape === 'typewriter') {
    mat = main.rimMat;
    k.ckTopMode = 'rim';
  } else {
    mat = new THREE.MeshBasicMaterial({ color: '#fffdf9' });
    k.ckTopMode = shape === 'sculpted' ? 'sculpted' : 'highlight';
  }
  const top = new THREE.Mesh(entry.top, mat);
  top.position.y = entry.topY;
  top.name = 'customKeyTop';
  k.mesh.add(top);
  k.ckTop = top;
  k.ckTopMat = shape === 'typewriter' ? null : mat;
}

function applyCustomKeyboard3D({ THREE, boardBase, boardBase98 = null, uniqueKeys = [], keyCapColors = null, customKeyboard, onAsyncReady } = {}) {
  if (!THREE || !boardBase || !customKeyboard) return;
  const ap = readAppearance(customKeyboard.appearance);
  const textures = obj(customKeyboard.textures);
  const sig = computeCustomKeyboardSignature(customKeyboard);
  const decorSig = computeCustomKeyboardDecorSignature(customKeyboard);
  const ch = ap.chassis;
  const boardMat = boardBase.material;
  const jelly = ch.style === 'jelly';
  if (jelly) boardMat.color.set(mixHexColors(mixHexColors(ch.color, ch.linerColor, 0.18), '#ffffff', 0.08));
  else if (ch.style === 'pudding') boardMat.color.set(mixHexColors(ch.color, '#0a0908', 0.24));
  else boardMat.color.set(ch.color);
  if (boardMat.transparent !== jelly) boardMat.needsUpdate = true;
  boardMat.transparent = jelly;
  boardMat.opacity = jelly ? 0.58 : 1;
  for (const base of [boardBase, boardBase98].filter(Boolean)) {
    const st = stateOf(base);
    base.userData.kbThemeId = 'kb_custom';
    base.userData.kbThemeTHREE = THREE;
    st.active = true;
    st.sig = sig;
    st.appearance = ap;
    st.THREE = THREE;
    if (st.decorSig !== decorSig || !st.decor) {
      if (st.decor) disposeDecor(st.decor.group);
      st.decor = buildDecoration(THREE, base, ap, textures, onAsyncReady);
      st.decorSig = decorSig;
    }
    st.decor.group.visible = true;
  }
  const main = stateOf(boardBase);
  main.ripples ||= createRipplePool(THREE, 6);
  const zones = ap.keys.zones;
  if (keyCapColors) {
    keyCapColors.plain.set(pickHex(zones.plain, '#fffdf9'));
    keyCapColors.mod.set(pickHex(zones.mod, '#ede6d8'));
    keyCapColors.accent.set(pickHex(zones.accent, '#f39c2b'));
  }
  const skirtHex = mixHexColors(ap.keys.skirtColor || ch.linerColor || '#fffdf9', '#ffffff', 0.34);
  if (!main.skirtMat) {
    main.skirtMat = new THREE.MeshBasicMaterial({ transparent: true, opacity: 0.76 });
    main.skirtMat.userData.shared = true;
  }
  main.skirtMat.color.set(skirtHex);
  if (!main.rimMat) {
    main.rimMat = new THREE.MeshBasicMaterial();
    main.rimMat.userData.shared = true;
  }
  main.rimMat.color.set(ap.keys.rimColor || (ch.trimStyle !== 'none' ? ch.trimColor : null) || '#dcd4c6');
  const C = colorsFor(THREE, ap);
  const foot = ch.style === 'pudding' ? 0.87 : 1;
  const raw = ap.raw;
  uniqueKeys.forEach((k, i) => {
    applyKeyShape(THREE, k, ap.keys.shape, main);
    setCapTransparency(k, jelly);
    let hex = pickHex(resolveCustomKeyHex(raw, k), '#fffdf9');
    if (jelly) hex = mixHexColors(hex, '#ffffff', 0.14);
    k.themeColor ||= new THREE.Color();
    k.themeColor.set(hex);
    colourKey(k, ap, C, C.tmp, i, 0);
    if (k.mesh) k.mesh.scale.set(foot, 1, foot);
    if (k.mesh && ch.style === 'pudding') {
      if (!k.ckSkirt) {
        k.ckSkirt = new THREE.Mesh(k.mesh.geometry, main.skirtMat);
        k.ckSkirt.name = 'customKeySkirt';
        k.mesh.add(k.ckSkirt);
      }
      k.ckSkirt.geometry = k.mesh.geometry;
      k.ckSkirt.scale.set(1.14 / foot, 0.56, 1.14 / foot);
      k.ckSkirt.position.y = -0.022;
      k.ckSkirt.visible = true;
    } else if (k.ckSkirt) k.ckSkirt.visible = false;
    const art = Object.hasOwn(ap.artisanKeys, k.code) ? obj(ap.artisanKeys[k.code]) : null;
    const artSig = art && typeof art.motif === 'string'
      ? [ap.keys.shape, art.motif, pickHex(art.color, '#ff8fab'), pickHex(art.accentColor, '#fffdf9')].join('|') : '';
    if (artSig !== (k.ckArtisanSig || '')) {
      if (k.ckArtisan) disposeDecor(k.ckArtisan);
      k.ckArtisan = null;
      k.ckArtisanSig = '';
      if (artSig && k.mesh) {
        const { w, d } = keyCapSize(k);
        const orn = buildArtisanOrnament(THREE, art.motif, pickHex(art.color, '#ff8fab'), pickHex(art.accentColor, '#fffdf9'), w, d);
        if (orn) {
          orn.position.y = ARTISAN_Y[ap.keys.shape] ?? 0.05;
          orn.name = 'customKeyArtisan';
          orn.scale.set(1 / foot, 1, 1 / foot);
          k.mesh.add(orn);
          k.ckArtisan = orn;
          k.ckArtisanSig = artSig;
        }
      }
    }
  });
}

function cleanupCustomKeyboard3D(base, keypadBase = null, keys = []) {
  for (const b of [base, keypadBase].filter(Boolean)) {
    const st = b.userData.customKb;
    if (!st) continue;
    if (st.ripples) stopRipples(st.ripples);
    if (st.decor) disposeDecor(st.decor.group);
    st.decor = null;
    st.active = false;
    st.sig = '';
    st.decorSig = '';
    st.appearance = null;
    if (b.userData.kbThemeId === 'kb_custom') b.userData.kbThemeId = null;
  }
  for (const k of keys) {
    if (k.ckArtisan) disposeDecor(k.ckArtisan);
    k.ckArtisan = null;
    k.ckArtisanSig = '';
    removeKeyTop(k);
    k.ckShape = null;
    if (k.mesh && k.builtGeometry) k.mesh.geometry = k.builtGeometry;
    if (k.ckSkirt) {
      k.ckSkirt.visible = false;
      k.ckSkirt.geometry = k.builtGeometry || k.ckSkirt.geometry;
    }
    if (k.mesh) k.mesh.scale.set(1, 1, 1);
    setCapTransparency(k, false);
    k.themeColor = null;
    if (k.base && k.mat) k.mat.color.copy(k.base);
  }
}

// One frame of the custom keyboard's lights, decorations and ripples. Allocates nothing: numbers stay in this
// function, in fields or in Float64Arrays; loops are indexed.
function updateCustomKeyboardFrame3D(frame) {
  const boardBase = frame && frame.boardBase;
  const main = boardBase && boardBase.userData.customKb;
  if (!main || !main.active || !main.appearance || !main.THREE) return;
  const boardBase98 = frame.boardBase98 || null;
  const uniqueKeys = frame.uniqueKeys || NO_KEYS;
  const nowSec = (typeof frame.nowSec === 'number' && frame.nowSec - frame.nowSec === 0) ? frame.nowSec : 0;
  const reduceMotion = Boolean(frame.reduceMotion);
  const THREE = main.THREE;
  const ap = main.appearance;
  const C = colorsFor(THREE, ap);
  const t = reduceMotion ? 0.45 : nowSec;
  const shown = boardBase98 && boardBase98.visible ? boardBase98 : boardBase;
  const ripple = ap.lighting.ripple;
  const pool = main.ripples;
  pool.clock[0] = nowSec;
  emitRipplesForKeys(THREE, pool, uniqueKeys, shown, true, !reduceMotion && ripple !== 'none');
  ageRipples(pool, RIPPLE_LIFE, 0.5, reduceMotion);
  let h = 0;
  for (let i = 0; i < uniqueKeys.length; i += 1) {
    const k = uniqueKeys[i];
    const glow = k.glow || 0;
    const hit = k.hit || 0;
    if (glow > h) h = glow;
    if (hit > h) h = hit;
  }
  const speed = ap.lighting.breathing === 'pulse' ? 4.6 : ap.lighting.breathing === 'gentle' ? 2.2 : 0;
  const b = speed > 0 && !reduceMotion ? 0.5 + 0.5 * Math.sin(speed * t) : 0.4;
  for (let bi = 0; bi < 2; bi += 1) {
    const base = bi === 0 ? boardBase : boardBase98;
    const st = base && base.userData.customKb;
    const d = st && st.decor;
    if (!d || !d.group.visible || !base.visible) continue;
    const hd = d.handles;
    if (hd.neonMat) {
      MIX_WEIGHT[0] = 0.24 * b + 0.28 * h;
      mixColorByWeight(hd.neonMat.color, hd.neonBase, C.white);
    }
    if (hd.chinMat && hd.chinColors) {
      MIX_WEIGHT[0] = 0.35 * b + 0.45 * h;
      mixColorByWeight(hd.chinMat.color, hd.chinColors[0], hd.chinColors[1]);
    }
    for (let i = 0; i < hd.chinLights.length; i += 1) {
      const l = hd.chinLights[i];
      const g = speed > 0 && !reduceMotion ? 0.5 + 0.5 * Math.sin(t * (speed + 1.2) - l.phase) : 0.45;
      MIX_WEIGHT[0] = 0.12 + 0.38 * g + 0.3 * h;
      mixColorByWeight(l.mat.color, l.color, C.white);
      if (l.kind === 'segment') l.mesh.scale.y = 1 + 0.42 * h;
      else if (l.kind === 'bulb') {
        const sc = 0.88 + 0.28 * g;
        const ls = l.mesh.scale;
        ls.x = sc;
        ls.y = sc;
        ls.z = sc;
      }
    }
    for (let i = 0; i < hd.hooks.length; i += 1) {
      const hook = hd.hooks[i];
      if (hook.disc) {
        ANGLE[0] = reduceMotion ? 0.4 : -(1.7 * t + 0.4 * h);
        setEulerAxis(hook.disc.rotation, 1);
      }
      if (hook.lantern) {
        ANGLE[0] = reduceMotion ? 0 : 0.08 * Math.sin(2.1 * t);
        setEulerAxis(hook.lantern.rotation, 2);
      }
      if (hook.arm) {
        ANGLE[0] = reduceMotion ? 0 : 0.35 * Math.sin(3.8 * t);
        setEulerAxis(hook.arm.rotation, 2);
      }
      if (hook.woofer) {
        const sc = reduceMotion ? 1 : 1 + 0.14 * h;
        const ws = hook.woofer.scale;
        ws.x = sc;
        ws.y = sc;
        ws.z = sc;
      }
      if (hook.stars) {
        for (let j = 0; j < hook.stars.length; j += 1) {
          ANGLE[0] = reduceMotion ? 0.3 : t * (1.2 + 0.5 * j);
          setEulerAxis(hook.stars[j].rotation, 1);
        }
      }
      if (hook.steam) {
        for (let j = 0; j < hook.steam.length; j += 1) {
          const puff = hook.steam[j];
          const ph = 0.55 * t + puff.userData.phase;
          const f = reduceMotion ? 0.4 : ph - Math.floor(ph);
          puff.position.y = puff.userData.homeY + 0.09 * f;
          const sc = 0.75 + 0.55 * f;
          const ps = puff.scale;
          ps.x = sc;
          ps.y = sc;
          ps.z = sc;
        }
      }
    }
    const type = ap.particles.type;
    for (let i = 0; i < hd.particles.length; i += 1) {
      const p = hd.particles[i];
      if (type === 'snow' || type === 'petals') {
        const ph = 0.25 * t + 0.16 * p.phase;
        const f = reduceMotion ? 0.4 : ph - Math.floor(ph);
        p.mesh.position.x = p.homeX + 0.06 * Math.sin(1.3 * t + p.phase);
        p.mesh.position.y = 0.52 - 0.38 * f;
        {
          ANGLE[0] = 1.4 * t + p.phase;
          setEulerAxis(p.mesh.rotation, 2);
        }
        p.mat.opacity = 0.2 + 0.72 * Math.sin(f * Math.PI);
      } else if (type === 'bubbles') {
        const ph = 0.28 * t + 0.17 * p.phase;
        const f = reduceMotion ? 0.4 : ph - Math.floor(ph);
        p.mesh.position.x = p.homeX + 0.04 * Math.sin(1.6 * t + p.phase);
        p.mesh.position.y = 0.14 + 0.38 * f;
        p.mat.opacity = 0.18 + 0.52 * Math.sin(f * Math.PI);
      } else {
        p.mesh.position.y = reduceMotion ? p.homeY : p.homeY + 0.045 * Math.sin(2.4 * t + p.phase) + 0.03 * h;
        {
          ANGLE[0] = reduceMotion ? 0.2 : 1.2 * t + p.phase;
          setEulerAxis(p.mesh.rotation, 1);
        }
      }
    }
    for (let i = 0; i < hd.rings.length; i += 1) {
      const ring = hd.rings[i];
      const slot = pool.slots[i];
      const show = base === shown && !reduceMotion && slot.active && slot.baseRef === base;
      ring.mesh.visible = show;
      if (!show) continue;
      const age = nowSec - slot.born;
      const a = age / RIPPLE_LIFE;
      const D = a < 0 ? 0 : a > 1 ? 1 : a;
      const rp = ring.mesh.position;
      rp.x = slot.local.x;
      rp.y = 0.208;
      rp.z = slot.local.z;
      const sc = 0.62 + 4.8 * age * RIPPLE_SPEED;
      const rs = ring.mesh.scale;
      rs.x = sc;
      rs.y = sc;
      rs.z = sc;
      const hue = slot.hue + 0.65 * D;
      const target = ripple === 'prism' ? C.prism[Math.floor((hue - Math.floor(hue)) * 5) % 5] : C.ripple;
      MIX_WEIGHT[0] = 0.22;
      mixColorByWeight(ring.mat.color, target, C.white);
      ring.mat.opacity = 0.62 * (1 - D) ** 1.35;
    }
  }
  const wave = C.wave;
  const waves = (ripple === 'thermal' || ripple === 'prism') && !reduceMotion;
  const phase = Math.floor(2 * t) | 0;
  for (let i = 0; i < uniqueKeys.length; i += 1) {
    const k = uniqueKeys[i];
    if (!k.themeColor) continue;
    const c = C.tmp2.copy(k.themeColor);
    if (waves) {
      rippleWaveAt(pool, k, CUSTOM_WAVE, wave);
      if (wave.total > 0.015) {
        if (ripple === 'prism') {
          MIX_WEIGHT[0] = 0.8 * wave.total;
          if (MIX_WEIGHT[0] > 0.82) MIX_WEIGHT[0] = 0.82;
          mixColorByWeight(c, c, C.prism[Math.floor((wave.hue - Math.floor(wave.hue)) * 5) % 5]);
        } else {
          MIX_WEIGHT[0] = 0.72 * wave.total;
          if (MIX_WEIGHT[0] > 0.75) MIX_WEIGHT[0] = 0.75;
          mixColorByWeight(c, c, C.ripple);
        }
      }
    }
    const saved = k.themeColor;
    k.themeColor = c;
    colourKey(k, ap, C, C.tmp, i, phase);
    k.themeColor = saved;
  }
}

function triggerCustomKeyboardRipple3D(base, key, nowSec, keypadBase = null) {
  const st = base && base.userData.customKb;
  if (!st || !st.active || !st.ripples || !key || st.appearance?.lighting.ripple === 'none') return false;
  st.ripples.clock[0] = nowSec;
  emitRipple(st.THREE, st.ripples, key, keypadBase && keypadBase.visible ? keypadBase : base, true);
  return true;
}

export {
  KEY_SHAPES, readAppearance as readCustomKeyboardAppearance, getKeyShape, applyCustomKeyboard3D, cleanupCustomKeyboard3D,
  updateCustomKeyboardFrame3D, triggerCustomKeyboardRipple3D,
};
