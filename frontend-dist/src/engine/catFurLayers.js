// The cat's coat shader, fur shell stacks, instanced fur cards, the sculpted chest ruff and the procedural
// strand, pattern and tuft textures (all from a fixed hash, so every run paints the same pixels).

const FUR_SHELL_COUNT = 14;
const FUR_OUTLINE_SHELL_CUTOFF = 8;
const FUR_LIGHT_SHELL_COUNT = 8;
const FUR_LIGHT_OUTLINE_CUTOFF = 5;
const ZONES = Object.freeze({ head: 0, body: 1, ruff: 2, tail: 3, ear: 4, arm: 5, hood: 6 });

const hash = (n) => {
  const x = Math.sin(n) * 43758.5453;
  return x - Math.floor(x);
};

const GLSL_COMMON = `
float sm(float a, float b, float x) { return smoothstep(a, b, x); }
`;

// The end of a vertex shader: view-space normal and direction, position and clipping, for local point `p`.
const viewTail = (p) => `
  vec4 mvPosition = modelViewMatrix * vec4(${p}, 1.0);
  vViewNormal = normalize(normalMatrix * normal);
  vViewDir = normalize(-mvPosition.xyz);
  gl_Position = projectionMatrix * mvPosition;
  #include <clipping_planes_vertex>
}`;

const COAT_VERTEX = `
#include <clipping_planes_pars_vertex>
varying vec2 vUv;
varying vec3 vObjPos;
varying vec3 vObjNormal;
varying vec3 vViewNormal;
varying vec3 vViewDir;
void main() {
  vUv = uv;
  vObjPos = position;
  vObjNormal = normalize(normal);
${viewTail('position')}`;

const COAT_FRAGMENT = `
#include <clipping_planes_pars_fragment>
uniform sampler2D map;
uniform float useMap;
uniform vec3 solidColor;
uniform float opacity;
uniform int zoneMode;
uniform float coatActive;
uniform sampler2D strandTex;
uniform float strandFreq;
uniform float strandIntensity;
uniform float layerContrast;
uniform float darkFlag;
uniform float velvetRim;
uniform float silkSheen;
uniform vec3 shadeColor;
uniform vec3 tipColor;
uniform vec3 tipTintColor;
uniform float tipTintAmt;
uniform vec3 cheekTint;
uniform float cheekTintAmt;
uniform float sleepShade;
uniform float foldedEars;
varying vec2 vUv;
varying vec3 vObjPos;
varying vec3 vObjNormal;
varying vec3 vViewNormal;
varying vec3 vViewDir;
${GLSL_COMMON}
float foldedContact(vec3 p) {
  float d = length(vec3((abs(p.x) - 0.55) * 1.18, (p.y - 0.36) * 1.85, (p.z - 0.22) * 1.25));
  return (1.0 - sm(0.06, 0.25, d)) * sm(-0.04, 0.12, p.z) * sm(0.16, 0.3, p.y);
}
void main() {
  #include <clipping_planes_fragment>
  vec3 b = useMap > 0.5 ? texture2D(map, vUv).rgb : solidColor;
  vec3 n = normalize(vViewNormal);
  vec3 on = normalize(vObjNormal);
  float ndv = abs(dot(n, normalize(vViewDir)));
  bool folded = foldedEars > 0.5 && (zoneMode == 4 || zoneMode == 0);
  vec3 col = b;
  if (coatActive < 0.5) {
    if (darkFlag > 0.5 && sleepShade <= 0.0 && !folded) { gl_FragColor = vec4(b, opacity); return; }
    float h = clamp(0.45 * dot(n, normalize(vec3(0.22, 0.74, 0.63))) + 0.55, 0.0, 1.0);
    vec3 shadowC = mix(b * vec3(0.74, 0.71, 0.75), shadeColor * 0.88, 0.4);
    vec3 liftC = mix(b, vec3(1.0, 0.99, 0.96), 0.14);
    float s = 0.24 * (1.0 - h);
    float l = 0.16 * sm(0.62, 0.96, h);
    float weight = sleepShade;
    if (zoneMode == 0) {
      s = min(0.68, 0.24 * (1.0 - h) + 0.42 * (1.0 - sm(-0.72, -0.08, on.y)) + 0.16 * (1.0 - sm(-0.38, 0.18, on.z)));
      l = min(0.34, 0.24 * sm(0.62, 0.96, h));
    } else if (zoneMode == 1) {
      s = 0.28 * (1.0 - h) + 0.34 * (1.0 - sm(0.06, 0.4, vObjPos.y)) + 0.36 * sm(0.56, 0.95, vUv.y);
      l = 0.24 * sm(0.58, 0.96, h);
    } else if (zoneMode == 3) {
      s = 0.07 + 0.38 * (1.0 - h) + 0.22 * (1.0 - sm(0.07, 0.28, vObjPos.y));
      l = 0.2 * sm(0.64, 0.96, h);
    } else if (zoneMode == 4) {
      if (folded) {
        shadowC = mix(b * vec3(0.6, 0.58, 0.63), shadeColor * 0.78, 0.38);
        liftC = mix(b, vec3(1.0, 0.99, 0.97), 0.2);
        s = 0.44 * (1.0 - sm(-0.45, 0.25, n.y)) + 0.26 * sm(0.48, 0.94, vUv.y) + 0.46 * pow(1.0 - ndv, 1.85);
        l = 0.34 * sm(0.06, 0.34, vUv.y) * (1.0 - sm(0.36, 0.74, vUv.y)) * sm(-0.05, 0.55, n.y);
        weight = mix(0.86, 1.0, sleepShade);
      } else {
        s = 0.28 * (1.0 - sm(0.02, 0.38, vUv.y)) + 0.22 * (1.0 - h);
        l = 0.18 * sm(0.45, 0.94, vUv.y);
      }
    }
    vec3 shaded = mix(mix(b, shadowC, clamp(s, 0.0, 0.72)), liftC, clamp(l, 0.0, 0.36));
    col = mix(b, shaded, weight);
    if (zoneMode == 0 && folded) {
      float c = foldedContact(vObjPos);
      col = mix(col, mix(b * vec3(0.64, 0.62, 0.66), shadeColor * 0.8, 0.35), min(0.38, c * mix(0.28, 0.38, sleepShade)));
    }
    gl_FragColor = vec4(col, opacity);
    return;
  }
  float f = strandFreq;
  vec2 flow;
  float weight = 1.0;
  float mask = 0.0;
  if (zoneMode == 0) {
    vec3 axis = normalize(vec3(0.0, -0.06, 1.0));
    vec3 d = normalize(vObjPos);
    float theta = atan(vObjPos.y + 0.06, vObjPos.x);
    float rho = acos(clamp(dot(d, axis), -1.0, 1.0));
    flow = vec2((theta / 6.2831853 + 0.5) * 4.0 * f, rho / 3.14159265 * 2.5 * f);
    weight = mix(0.28, 1.0, sm(0.24, 0.86, rho));
    mask = sm(0.04, 0.54, d.y) * sm(0.86, 0.12, d.z);
    float cheek = sm(0.36, 0.8, abs(d.x)) * sm(0.58, 0.04, d.y);
    col = mix(col, cheekTint, cheek * cheekTintAmt);
  } else if (zoneMode == 1) {
    flow = vec2(5.0 * f * vUv.x, 2.9 * f * vUv.y);
    mask = max(sm(0.36, -0.44, on.z), 0.76 * sm(0.2, 0.8, abs(on.x))) * sm(0.05, 0.26, vUv.y);
  } else if (zoneMode == 2) {
    flow = vec2(3.4 * f * vUv.x, 2.4 * f * vUv.y);
    weight = 0.95;
  } else if (zoneMode == 3) {
    flow = vec2(2.4 * f * vUv.x, 3.8 * f * vUv.y);
    mask = mix(0.42, 0.9, sm(0.0, 0.68, vUv.y));
  } else if (zoneMode == 4) {
    flow = vec2(2.4 * f * vUv.x, 2.2 * f * vUv.y);
    weight = 0.85;
    mask = 0.84 * sm(0.14, 0.84, vUv.y);
  } else {
    flow = vec2(2.2 * f * vUv.x, 2.8 * f * vUv.y);
    weight = 0.88;
    mask = 0.62 * sm(0.26, 0.84, 1.0 - vUv.y) * sm(0.3, -0.35, on.z);
  }
  vec4 st = texture2D(strandTex, flow);
  float g = 2.0 * (st.r - 0.5);
  float lock = 2.0 * (st.g - 0.5);
  vec3 kp = normalize(vec3(0.24, 0.68, 0.69));
  float w = clamp(0.46 * dot(n, kp) + 0.54, 0.0, 1.0);
  float c = layerContrast;
  if (darkFlag > 0.5) {
    col = mix(col, tipColor, clamp(pow(w, 1.35) * (0.09 + 0.11 * c) + max(0.0, g * strandIntensity * weight * (0.07 + 0.05 * c)), 0.0, 0.36));
    col *= 1.0 + 0.04 * lock * weight;
  } else {
    col = mix(col, shadeColor, clamp((1.0 - w) * (0.12 + 0.15 * c), 0.0, 0.28));
    float a = strandIntensity * weight * (0.078 + 0.062 * c);
    col = mix(col, shadeColor, clamp(-1.25 * g * a, 0.0, 0.26));
    col = mix(col, tipColor, clamp(0.92 * g * a, 0.0, 0.2));
    col = mix(col, shadeColor, clamp(0.07 * (-lock) * weight, 0.0, 0.12));
  }
  if (tipTintAmt > 0.001 && mask > 0.002) {
    float t = mix(0.44, 1.0, clamp(0.6 * st.b + 0.4 * st.r, 0.0, 1.0));
    col = mix(col, tipTintColor, clamp((mask * mix(0.28, 1.0, pow(1.0 - ndv, 1.02)) * t + mask * sm(0.1, 0.85, mask) * 0.26 * t) * tipTintAmt * 1.15, 0.0, 0.82));
  }
  float silk = pow(1.0 - abs(dot(n, kp) - 0.56), 4.6) * silkSheen * weight * (0.55 + 0.45 * st.r);
  float rim = pow(1.0 - ndv, 2.3) * velvetRim * (1.0 - clamp(mask * tipTintAmt * 0.42, 0.0, 0.38));
  col = mix(col, tipColor, clamp(silk + rim, 0.0, 0.4));
  if (darkFlag < 0.5 && (sleepShade > 0.0 || folded)) {
    vec3 aoC = mix(col * vec3(0.73, 0.69, 0.74), shadeColor * 0.84, 0.45);
    if (zoneMode == 0) col = mix(col, aoC, clamp((0.36 * (1.0 - sm(-0.72, -0.08, on.y)) * sleepShade + (folded ? 0.26 * foldedContact(vObjPos) : 0.0)) * 0.76, 0.0, 0.52));
    else if (zoneMode == 1) col = mix(col, aoC, clamp((0.34 * sm(0.56, 0.96, vUv.y) + 0.42 * (1.0 - sm(0.06, 0.44, vObjPos.y))) * 0.76 * sleepShade, 0.0, 0.52));
    else if (zoneMode == 4 && folded) col = mix(col, mix(col * vec3(0.6, 0.58, 0.63), shadeColor * 0.78, 0.38), clamp((0.4 * (1.0 - sm(-0.45, 0.25, n.y)) + 0.22 * sm(0.48, 0.94, vUv.y) + 0.38 * pow(1.0 - ndv, 1.85)) * 0.78 * max(0.58, sleepShade), 0.0, 0.52));
  }
  gl_FragColor = vec4(col, opacity);
}`;

function colorUniform(THREE, hex) {
  return { value: new THREE.Color(hex) };
}

// The unlit coat shader of one zone (head 0, body 1, ruff 2, tail 3, ears 4, arms 5).
function createCatCoatMaterial(THREE, { map = null, strandTexture = null, zoneMode = 0, useSolidColor = false, solidColor = '#f5efe6', side = THREE.FrontSide } = {}) {
  const m = new THREE.ShaderMaterial({
    uniforms: {
      map: { value: map }, useMap: { value: map && !useSolidColor ? 1 : 0 }, solidColor: colorUniform(THREE, solidColor),
      opacity: { value: 1 }, zoneMode: { value: zoneMode }, coatActive: { value: 0 }, strandTex: { value: strandTexture },
      strandFreq: { value: 1.08 }, strandIntensity: { value: 0.62 }, layerContrast: { value: 0.45 }, darkFlag: { value: 0 },
      velvetRim: { value: 0.3 }, silkSheen: { value: 0.22 }, shadeColor: colorUniform(THREE, '#8c7a6b'),
      tipColor: colorUniform(THREE, '#fffdf9'), tipTintColor: colorUniform(THREE, '#484e58'), tipTintAmt: { value: 0 },
      cheekTint: colorUniform(THREE, '#f5efe6'), cheekTintAmt: { value: 0 }, sleepShade: { value: 0 }, foldedEars: { value: 0 },
    },
    vertexShader: COAT_VERTEX,
    fragmentShader: COAT_FRAGMENT,
    side,
    clipping: true,
  });
  m.userData.catCoat = true;
  // Code that sets colours the usual way reaches the shader's solid colour.
  Object.defineProperty(m, 'color', { get: () => m.uniforms.solidColor.value });
  return m;
}

function setCoatMap(material, texture) {
  material.uniforms.map.value = texture || null;
  material.uniforms.useMap.value = texture ? 1 : 0;
}

// Growth masks per zone (vertex stage), shared by shells and cards.
const GROWTH_GLSL = `
uniform int zone;
uniform float primaryAmt;
uniform float secondaryAmt;
uniform float sleepTuck;
uniform float neckClear;
uniform float gravityAmt;
uniform float macroAmp;
uniform float cheekTuft;
uniform float armBalance;
float macroTerm(vec3 p) {
  return 1.0 - macroAmp + macroAmp * (0.5 + 0.5 * sin(p.x * 9.1 + p.y * 7.3) * cos(p.z * 8.7 - p.y * 5.1));
}
float growth(vec3 p, vec3 n, vec2 uv, out vec3 grav) {
  float m = 0.0;
  float mac = macroTerm(p);
  if (zone == 0) {
    vec3 u = normalize(p);
    float face = clamp(sm(0.54, 1.06, length(vec2(u.x / 0.64, (u.y - 0.03) / 0.6))) + sm(0.42, -0.14, u.z), 0.0, 1.0)
      * clamp(sm(0.16, 0.52, abs(u.x)) + sm(0.64, 0.18, u.z), 0.0, 1.0);
    float cheek = sm(0.36, 0.8, abs(u.x)) * sm(0.58, 0.04, u.y) * sm(-0.92, -0.28, u.y) * (1.0 + 0.25 * sin(u.y * 30.0)) * primaryAmt * mix(0.22, 1.0, cheekTuft);
    float crown = sm(0.56, 0.93, u.y) * sm(0.64, 0.08, u.z) * secondaryAmt * 0.92;
    float nape = 0.48 * sm(0.24, -0.45, u.z) * max(primaryAmt, secondaryAmt);
    m = face * max(cheek, max(crown, nape)) * mac;
    grav = mix(vec3(sign(u.x) * 0.24, -0.96, -0.08), vec3(0.0, 0.28, -0.22), sm(0.56, 0.93, u.y));
  } else if (zone == 1) {
    float flank = sm(0.08, 0.66, abs(n.x));
    float back = 0.86 * sm(0.24, -0.4, n.z);
    float front = 0.38 * (1.0 - sm(1.08, 1.68, p.y) * sm(0.25, 0.72, n.z));
    m = sm(0.06, 0.26, p.y) * sm(2.34, 1.84, p.y) * max(flank, max(back, front)) * mac * primaryAmt;
    grav = vec3(0.22 * n.x, -0.97, 0.0);
  } else if (zone == 2) {
    m = pow(max(0.0, sin(3.14159 * uv.x)), 0.62) * pow(max(0.0, sin(3.14159 * uv.y)), 0.48) * mac * primaryAmt;
    grav = vec3(0.0, -0.94, 0.24);
  } else if (zone == 3) {
    m = sm(0.04, 0.24, uv.y) * (0.72 + 0.34 * sin(2.95 * uv.y)) * mac * primaryAmt;
    grav = vec3(0.0, -0.45, -0.1);
  } else if (zone == 4) {
    m = sm(0.02, 0.14, p.y) * sm(0.67, 0.5, p.y) * clamp(sm(0.11, 0.25, abs(p.x)) + sm(0.08, -0.05, p.z) + sm(0.46, 0.6, p.y), 0.0, 1.0) * mac * primaryAmt;
    grav = vec3(sign(p.x) * 0.25, -0.6, -0.2);
  } else {
    float a = armBalance;
    m = sm(0.02, 0.14, uv.y) * (1.0 - sm(mix(0.32, 0.3, a), mix(0.56, 0.78, a), uv.y)) * (mix(0.62, 0.68, a) + mix(0.42, 0.34, a) * sm(-0.2, 0.55, abs(n.x))) * mac * primaryAmt;
    grav = vec3(0.0, -0.85, -0.15);
  }
  return m * sleepTuck;
}`;

const SHELL_VERTEX = `
#include <clipping_planes_pars_vertex>
${GLSL_COMMON}
${GROWTH_GLSL}
uniform float uShellLength;
uniform float shellH;
uniform vec2 sway;
varying vec2 vUv;
varying float vMask;
varying vec3 vViewNormal;
varying vec3 vViewDir;
void main() {
  vec3 grav;
  float m = growth(position, normalize(normal), uv, grav);
  vMask = m;
  vUv = uv;
  float L = uShellLength * m;
  vec3 p = position + normalize(normal) * L * pow(shellH, 0.88) + grav * L * gravityAmt * shellH * shellH + vec3(sway, 0.0) * L * shellH * shellH;
${viewTail('p')}`;

const SHELL_FRAGMENT = `
#include <clipping_planes_pars_fragment>
uniform sampler2D colorMap;
uniform sampler2D furPattern;
uniform float useSolid;
uniform vec3 solidColor;
uniform float shellH;
uniform vec2 uvScale;
uniform float combShift;
uniform float taper;
uniform float tipFade;
uniform float layerContrast;
uniform float darkFlag;
uniform float rimGlow;
uniform vec3 shadeColor;
uniform vec3 tipColor;
uniform vec3 tipTintColor;
uniform float tipTintAmt;
uniform vec3 cheekTint;
uniform float cheekTintAmt;
varying vec2 vUv;
varying float vMask;
varying vec3 vViewNormal;
varying vec3 vViewDir;
${GLSL_COMMON}
void main() {
  #include <clipping_planes_fragment>
  if (vMask < 0.015) discard;
  float h = shellH;
  vec4 pat = texture2D(furPattern, vUv * uvScale + vec2(0.0, h * combShift));
  float tuft = pat.r * pat.g;
  float fv = mix(0.13, 0.22, h);
  float alpha = sm(h * taper - fv, h * taper + 0.06, tuft) * (1.0 - sm(0.72, 1.0, h) * tipFade) * sm(0.015, 0.22, vMask);
  if (alpha < 0.04) discard;
  vec3 col = useSolid > 0.5 ? solidColor : texture2D(colorMap, vUv).rgb;
  col = mix(col, cheekTint, cheekTintAmt * sm(0.2, 0.9, vMask));
  float c = layerContrast;
  if (darkFlag > 0.5) {
    col = mix(col * (0.94 - 0.06 * (1.0 - h)), tipColor, pow(h, 0.82) * (0.2 + 0.24 * c));
    col *= mix(0.9, 1.04, pat.b);
  } else {
    col = mix(col, shadeColor, clamp((0.16 + 0.2 * c) * (1.0 - pow(h, 0.72)) + (0.08 + 0.12 * c) * (1.0 - pat.b), 0.0, 0.44));
    col = mix(col, tipColor, sm(0.5, 1.0, h) * (0.12 + 0.15 * c));
  }
  float ndv = abs(dot(normalize(vViewNormal), normalize(vViewDir)));
  if (tipTintAmt > 0.001) col = mix(col, tipTintColor, min(0.65, sm(0.62, 0.98, h) * pow(1.0 - ndv, 1.2) * tipTintAmt));
  col = mix(col, tipColor, pow(1.0 - ndv, 2.1) * rimGlow * (0.3 + 0.7 * h));
  gl_FragColor = vec4(col, alpha);
}`;

// One uniform set shared by all shells of a stack; the coat step overrides these defaults.
function createFurUniforms(THREE, { zoneMode = 0, colorTexture = null, patternTexture = null, maxLength = 0.22, combSign = 1, useSolidColor = false, solidColor = '#f5efe6' } = {}) {
  return {
    zone: { value: zoneMode }, colorMap: { value: colorTexture }, furPattern: { value: patternTexture },
    useSolid: { value: useSolidColor || !colorTexture ? 1 : 0 }, solidColor: colorUniform(THREE, solidColor),
    uShellLength: { value: maxLength }, primaryAmt: { value: 0 }, secondaryAmt: { value: 0 }, sleepTuck: { value: 1 },
    neckClear: { value: 0 }, gravityAmt: { value: 0.5 }, macroAmp: { value: 0.5 }, cheekTuft: { value: 1 },
    armBalance: { value: 0 }, sway: { value: new THREE.Vector2(0, 0) }, uvScale: { value: new THREE.Vector2(1.4, 1.1) },
    combShift: { value: 0.045 * combSign }, taper: { value: 0.86 }, tipFade: { value: 0.5 }, layerContrast: { value: 0.55 },
    darkFlag: { value: 0 }, rimGlow: { value: 0.25 }, shadeColor: colorUniform(THREE, '#8c7a6b'),
    tipColor: colorUniform(THREE, '#fffdf9'), tipTintColor: colorUniform(THREE, '#fffdf9'), tipTintAmt: { value: 0 },
    cheekTint: colorUniform(THREE, '#f5efe6'), cheekTintAmt: { value: 0 },
  };
}

// N transparent copies of `sourceMesh`'s geometry, shell i lifted by h = i / N along the normals.
function createFurShellStack(THREE, sourceMesh, {
  zoneMode = 1, colorTexture = null, patternTexture = null, maxLength = 0.22, combSign = 1, baseRenderOrder = 1,
  shellCount = FUR_SHELL_COUNT, outlineCutoff = FUR_OUTLINE_SHELL_CUTOFF, useSolidColor = false, solidColor = '#f5efe6', doubleSided = false,
} = {}) {
  const count = Math.max(4, shellCount);
  const uniforms = createFurUniforms(THREE, { zoneMode, colorTexture, patternTexture, maxLength, combSign, useSolidColor, solidColor });
  const group = new THREE.Group();
  group.name = 'furShells';
  const materials = [];
  const outer = [];
  for (let i = 1; i <= count; i += 1) {
    const h = i / count;
    const own = { ...uniforms, shellH: { value: h } };
    const material = new THREE.ShaderMaterial({
      uniforms: own, vertexShader: SHELL_VERTEX, fragmentShader: SHELL_FRAGMENT, transparent: true, depthWrite: false,
      side: doubleSided ? THREE.DoubleSide : THREE.FrontSide, clipping: true,
    });
    material.userData.petFur = true;
    const shell = new THREE.Mesh(sourceMesh.geometry, material);
    shell.renderOrder = baseRenderOrder + 0.56 * h;
    shell.frustumCulled = false;
    shell.userData.furShellIndex = i;
    if (i > outlineCutoff) {
      shell.userData.outerFurShell = true;
      outer.push(shell);
    }
    materials.push(material);
    group.add(shell);
  }
  return {
    group, uniforms, materials, outer, count, sourceMesh,
    setUndercoat(on) {
      group.children.forEach((s, i) => { s.visible = !on || i < 3; });
    },
    dispose() {
      for (const m of materials) m.dispose();
    },
  };
}

const CARD_VERTEX = `
#include <clipping_planes_pars_vertex>
${GLSL_COMMON}
uniform float uCardLength;
uniform float widthRatio;
uniform float combMix;
uniform float gravityBend;
uniform float primaryAmt;
uniform float secondaryAmt;
uniform float sleepTuck;
uniform float cheekTuft;
uniform vec2 sway;
attribute vec3 aRoot;
attribute vec3 aNormal;
attribute vec3 aComb;
attribute vec4 aParams;
varying vec2 vUv;
varying float vFade;
varying float vRim;
varying float vWrap;
varying float vV;
void main() {
  float w = aParams.x * mix(primaryAmt, secondaryAmt, step(1.5, aParams.w)) * sleepTuck;
  vec3 n = normalize(aNormal);
  vec3 worldRoot = (modelMatrix * vec4(aRoot, 1.0)).xyz;
  vec3 worldN = normalize(mat3(modelMatrix) * n);
  vec3 view = normalize(cameraPosition - worldRoot);
  float len = uCardLength * w * mix(0.8, 1.2, aParams.y);
  float width = len * widthRatio * mix(0.86, 1.16, aParams.z);
  vec3 comb = normalize(mat3(modelMatrix) * aComb);
  vec3 axis = normalize(mix(worldN, comb, min(0.88, combMix)));
  vec3 side = cross(axis, view);
  if (dot(side, side) < 1e-6) side = cross(axis, vec3(0.0, 1.0, 0.0));
  side = normalize(side);
  float v = uv.y;
  vec3 p = worldRoot - axis * 0.28 * len + side * (uv.x - 0.5) * width + axis * v * len + worldN * sin(3.14159 * v) * 0.055 * len
    + comb * v * v * len * gravityBend + vec3(sway, 0.0) * len * v * v;
  if (w < 0.015) p = worldRoot;
  float ndv = dot(worldN, view);
  float edge = 1.0 - abs(dot(axis, view));
  vFade = mix(0.5, 1.0, sm(0.08, 0.34, edge)) * sm(-0.46, -0.1, ndv);
  vRim = pow(1.0 - abs(ndv), 1.75);
  vWrap = clamp(0.48 * dot(worldN, normalize(vec3(0.24, 0.72, 0.65))) + 0.52, 0.0, 1.0);
  float tile = mod(aParams.w, 1.5) > 0.75 ? 1.0 : 0.0;
  float tx = floor(fract(aParams.y * 7.0) * 2.0);
  float ty = floor(fract(aParams.z * 5.0) * 2.0);
  vec2 inner = vec2(mix(0.015, 0.985, uv.x), mix(0.015, 0.985, uv.y));
  if (fract(aParams.y * 13.0) > 0.5) inner.x = 1.0 - inner.x;
  vUv = (vec2(tx, ty) + inner) * 0.5;
  vV = v;
  vec4 mv = viewMatrix * vec4(p, 1.0);
  gl_Position = projectionMatrix * mv;
  #include <clipping_planes_vertex>
}`;

const CARD_FRAGMENT = `
#include <clipping_planes_pars_fragment>
uniform sampler2D atlas;
uniform float cardOpacity;
uniform float cutOut;
uniform vec3 baseColor;
uniform float layerContrast;
uniform float darkFlag;
uniform float rimGlow;
uniform vec3 shadeColor;
uniform vec3 tipColor;
uniform vec3 tipTintColor;
uniform float tipTintAmt;
uniform float opaqueCore;
varying vec2 vUv;
varying float vFade;
varying float vRim;
varying float vWrap;
varying float vV;
${GLSL_COMMON}
void main() {
  #include <clipping_planes_fragment>
  vec4 t = texture2D(atlas, vUv);
  float alpha = t.a * cardOpacity * vFade;
  if (alpha < max(0.05, cutOut)) discard;
  float s = 2.0 * (t.r - 0.5);
  float c = layerContrast;
  vec3 col = baseColor;
  if (darkFlag > 0.5) {
    col = mix(col, tipColor, clamp(vRim * (0.35 + 0.65 * vWrap) * rimGlow * (0.25 + 0.55 * vV) + sm(0.55, 1.0, vV) * vWrap * (0.04 + 0.05 * c) + 0.03 * max(0.0, s), 0.0, 0.2));
  } else {
    col = mix(col, shadeColor, clamp((1.0 - vWrap) * (0.14 + 0.14 * c) + (1.0 - sm(0.0, 0.58, vV)) * (0.09 + 0.12 * c) + max(0.0, -s) * (0.06 + 0.06 * c), 0.0, 0.34));
    col = mix(col, tipColor, clamp(sm(0.46, 1.0, vV) * vWrap * (0.1 + 0.1 * c) + 0.045 * max(0.0, s) + vRim * vWrap * rimGlow * (0.28 + 0.62 * vV), 0.0, 0.32));
  }
  if (tipTintAmt > 0.001) col = mix(col, tipTintColor, min(0.72, sm(0.42, 0.95, vV) * (0.35 + 0.65 * vRim) * tipTintAmt));
  gl_FragColor = vec4(col, opaqueCore > 0.5 ? 1.0 : alpha);
}`;

// Card sites on a mesh: vertices drawn with a minimum spacing, weighted by `weightFn(p, n, uv)` (null drops a site).
function sampleFurCardBindings(geometry, { count = 400, spacing = 0.08, weightFn } = {}) {
  const pos = geometry.attributes.position;
  const nrm = geometry.attributes.normal;
  const uv = geometry.attributes.uv;
  const sites = [];
  const grid = new Map();
  const cell = Math.max(0.01, spacing);
  const key = (x, y, z) => `${Math.floor(x / cell)},${Math.floor(y / cell)},${Math.floor(z / cell)}`;
  const total = pos.count;
  const p = { x: 0, y: 0, z: 0 };
  const n = { x: 0, y: 0, z: 1 };
  const tex = { x: 0, y: 0 };
  for (let k = 0; k < total * 2 && sites.length < count; k += 1) {
    const i = Math.floor(hash(k * 12.9898 + 78.233) * total);
    p.x = pos.getX(i);
    p.y = pos.getY(i);
    p.z = pos.getZ(i);
    const gk = key(p.x, p.y, p.z);
    if (grid.has(gk)) continue;
    if (nrm) {
      n.x = nrm.getX(i);
      n.y = nrm.getY(i);
      n.z = nrm.getZ(i);
    }
    if (uv) {
      tex.x = uv.getX(i);
      tex.y = uv.getY(i);
    }
    const w = weightFn ? weightFn(p, n, tex) : { weight: 1, comb: [0, -1, 0], secondary: false };
    if (!w || w.weight < 0.08) continue;
    grid.set(gk, true);
    sites.push({ index: i, weight: Math.min(1.25, w.weight), comb: w.comb, secondary: !!w.secondary, r1: hash(i * 3.1 + 1), r2: hash(i * 5.7 + 2), tile: hash(i * 9.3 + 3) });
  }
  return sites;
}

// An instanced card layer over `sourceMesh`: a depth-writing core and a soft translucent layer.
function createFurCardLayer(THREE, sourceMesh, sites, { atlas, length = 0.28, widthRatio = 1.18, combMix = 0.58, gravityBend = 0.38, baseRenderOrder = 1.15, opacity = 0.97 } = {}) {
  const quad = new THREE.PlaneGeometry(1, 1, 1, 3);
  quad.translate(0.5, 0.5, 0);
  const geo = new THREE.InstancedBufferGeometry();
  geo.index = quad.index;
  geo.setAttribute('position', quad.attributes.position);
  geo.setAttribute('uv', quad.attributes.uv);
  const n = sites.length;
  const root = new Float32Array(n * 3);
  const normal = new Float32Array(n * 3);
  const comb = new Float32Array(n * 3);
  const params = new Float32Array(n * 4);
  sites.forEach((s, i) => {
    comb.set(s.comb, i * 3);
    params.set([s.weight, s.r1, s.r2, (s.tile > 0.5 ? 1 : 0) + (s.secondary ? 2 : 0)], i * 4);
  });
  geo.setAttribute('aRoot', new THREE.InstancedBufferAttribute(root, 3));
  geo.setAttribute('aNormal', new THREE.InstancedBufferAttribute(normal, 3));
  geo.setAttribute('aComb', new THREE.InstancedBufferAttribute(comb, 3));
  geo.setAttribute('aParams', new THREE.InstancedBufferAttribute(params, 4));
  geo.instanceCount = n;
  const uniforms = {
    atlas: { value: atlas }, uCardLength: { value: length }, widthRatio: { value: widthRatio }, combMix: { value: combMix },
    gravityBend: { value: gravityBend }, primaryAmt: { value: 0 }, secondaryAmt: { value: 0 }, sleepTuck: { value: 1 },
    cheekTuft: { value: 1 }, sway: { value: new THREE.Vector2() }, cardOpacity: { value: opacity }, cutOut: { value: 0.05 },
    baseColor: colorUniform(THREE, '#888888'), layerContrast: { value: 0.5 }, darkFlag: { value: 0 }, rimGlow: { value: 0.24 },
    shadeColor: colorUniform(THREE, '#8c7a6b'), tipColor: colorUniform(THREE, '#fffdf9'), tipTintColor: colorUniform(THREE, '#fffdf9'),
    tipTintAmt: { value: 0 }, opaqueCore: { value: 0 },
  };
  const make = (core) => {
    const m = new THREE.ShaderMaterial({
      uniforms: core ? { ...uniforms, cutOut: { value: 0.78 }, opaqueCore: { value: 1 } } : uniforms,
      vertexShader: CARD_VERTEX, fragmentShader: CARD_FRAGMENT, transparent: !core, depthWrite: core, side: THREE.DoubleSide, clipping: true,
    });
    m.userData.petFur = true;
    return m;
  };
  const coreMat = make(true);
  const softMat = make(false);
  const group = new THREE.Group();
  group.name = 'furCards';
  const core = new THREE.Mesh(geo, coreMat);
  const soft = new THREE.Mesh(geo, softMat);
  core.renderOrder = baseRenderOrder - 0.02;
  soft.renderOrder = baseRenderOrder;
  for (const m of [core, soft]) {
    m.frustumCulled = false;
    group.add(m);
  }
  const layer = {
    group, uniforms, sites, geometry: geo, sourceMesh, materials: [coreMat, softMat],
    sync() {
      syncFurCardLayerFromGeo(layer);
    },
    dispose() {
      geo.dispose();
      quad.dispose();
      coreMat.dispose();
      softMat.dispose();
    },
  };
  syncFurCardLayerFromGeo(layer);
  return layer;
}

// Moves the card roots onto the (possibly deformed) source surface.
function syncFurCardLayerFromGeo(layer) {
  const src = layer.sourceMesh.geometry;
  const pos = src.attributes.position;
  const nrm = src.attributes.normal;
  const root = layer.geometry.attributes.aRoot;
  const normal = layer.geometry.attributes.aNormal;
  const r = root.array;
  const nn = normal.array;
  layer.sites.forEach((s, i) => {
    r[i * 3] = pos.getX(s.index);
    r[i * 3 + 1] = pos.getY(s.index);
    r[i * 3 + 2] = pos.getZ(s.index);
    if (nrm) {
      nn[i * 3] = nrm.getX(s.index);
      nn[i * 3 + 1] = nrm.getY(s.index);
      nn[i * 3 + 2] = nrm.getZ(s.index);
    }
  });
  root.needsUpdate = true;
  normal.needsUpdate = true;
  if (!src.boundingBox) src.computeBoundingBox();
  layer.geometry.boundingBox = src.boundingBox.clone().expandByScalar(0.35);
}

// A bib-shaped sheet in front of the chest with five scallops along its lower edge.
function createSculptedChestRuffGeometry(THREE, segU = 40, segV = 24, pleatDepth = 1) {
  const pos = [];
  const uvs = [];
  for (let j = 0; j <= segV; j += 1) {
    const v = j / segV;
    for (let i = 0; i <= segU; i += 1) {
      const u = (i / segU) * 2 - 1;
      const lower = 1.04 + (1.56 - 1.04) * Math.abs(u) ** 1.42 - 0.052 * pleatDepth * Math.max(0, Math.cos(u * Math.PI * 2.5)) * (1 - Math.abs(u));
      const upper = 1.78 - 0.06 * Math.abs(u);
      const y = lower + (upper - lower) * v;
      const hw = 0.76 + (0.56 - 0.76) * v;
      const hd = 0.49 + (0.41 - 0.49) * v;
      const cz = -0.14 + (-0.05 + 0.14) * v;
      const a = u * 1.2;
      const bulge = 0.185 * Math.sin(Math.PI * v) * (1 - u * u);
      pos.push(Math.sin(a) * hw, y, cz + Math.cos(a) * hd + bulge);
      uvs.push((u + 1) / 2, v);
    }
  }
  const index = [];
  const row = segU + 1;
  for (let j = 0; j < segV; j += 1) {
    for (let i = 0; i < segU; i += 1) {
      const a = j * row + i;
      index.push(a, a + 1, a + row, a + 1, a + row + 1, a + row);
    }
  }
  const g = new THREE.BufferGeometry();
  g.setAttribute('position', new THREE.Float32BufferAttribute(pos, 3));
  g.setAttribute('uv', new THREE.Float32BufferAttribute(uvs, 2));
  g.setIndex(index);
  g.computeVertexNormals();
  return g;
}

// --- Procedural textures (canvas), cached per document and size ---
const _textureCache = new Map();

function cachedTexture(THREE, key, size, paint) {
  const id = `${key}:${size}`;
  let t = _textureCache.get(id);
  if (t && t.image && t.image.ownerDocument === globalThis.document) return t;
  const canvas = globalThis.document.createElement('canvas');
  canvas.width = size;
  canvas.height = size;
  paint(canvas.getContext('2d'), size);
  t = new THREE.CanvasTexture(canvas);
  t.wrapS = THREE.RepeatWrapping;
  t.wrapT = THREE.RepeatWrapping;
  t.minFilter = THREE.LinearFilter;
  t.generateMipmaps = false;
  t._pavoSharedCachedTexture = true;
  _textureCache.set(id, t);
  return t;
}

function paintStrands(g, size, curly) {
  g.fillStyle = 'rgb(128,128,128)';
  g.fillRect(0, 0, size, size);
  for (let i = 0; i < 520; i += 1) {
    const x = hash(i * 1.71) * size;
    const y = hash(i * 2.37 + 4) * size;
    const len = 15 + hash(i * 3.11 + 9) * 19;
    const w = 1.1 + hash(i * 4.7 + 3) * 1.4;
    const tilt = (hash(i * 6.1 + 1) - 0.5) * 0.5;
    const light = hash(i * 8.3 + 5) > 0.5;
    g.strokeStyle = light ? `rgba(210,190,${150 + Math.floor(hash(i) * 100)},0.7)` : `rgba(50,70,${60 + Math.floor(hash(i + 3) * 120)},0.6)`;
    g.lineWidth = w;
    g.lineCap = 'round';
    for (const ox of [-size, 0, size]) {
      for (const oy of [-size, 0, size]) {
        g.beginPath();
        g.moveTo(x + ox, y + oy);
        if (curly) g.bezierCurveTo(x + ox + len * 0.4, y + oy - len * 0.3, x + ox - len * 0.2, y + oy - len * 0.7, x + ox + Math.sin(tilt) * len, y + oy - len);
        else g.lineTo(x + ox + Math.sin(tilt) * len, y + oy - Math.cos(tilt) * len);
        g.stroke();
      }
    }
  }
}

function getStrandTexture(THREE, curly = false) {
  return cachedTexture(THREE, curly ? 'curlyStrand' : 'microStrand', 256, (g, s) => paintStrands(g, s, curly));
}

// Per pixel: the strongest clump's coverage (r), its height (g) and an occlusion term (b).
function getFurPatternTexture(THREE, profile) {
  const { gridX = 15, gridY = 11, clumpRadius = 0.72, shapePow = 0.72, heightVariance = 0.34 } = profile || {};
  return cachedTexture(THREE, `furPattern-${gridX}-${gridY}-${clumpRadius}-${shapePow}-${heightVariance}`, 128, (g, size) => {
    const img = g.createImageData(size, size);
    const cw = size / gridX;
    const ch = size / gridY;
    for (let py = 0; py < size; py += 1) {
      for (let px = 0; px < size; px += 1) {
        let best = 0;
        let height = 0;
        const gx = Math.floor(px / cw);
        const gy = Math.floor(py / ch);
        for (let oy = -1; oy <= 1; oy += 1) {
          for (let ox = -1; ox <= 1; ox += 1) {
            const cx = (((gx + ox) % gridX) + gridX) % gridX;
            const cy = (((gy + oy) % gridY) + gridY) % gridY;
            const seed = cx * 17.13 + cy * 91.7;
            const jx = (gx + ox + 0.2 + 0.6 * hash(seed)) * cw;
            const jy = (gy + oy + 0.2 + 0.6 * hash(seed + 3.3)) * ch;
            const r = clumpRadius * (0.84 + 0.34 * hash(seed + 7.7)) * Math.min(cw, ch);
            const d = Math.hypot(px - jx, py - jy) / r;
            if (d < 1) {
              const cov = (1 - d) ** shapePow;
              if (cov > best) {
                best = cov;
                height = 1 - heightVariance + heightVariance * hash(seed + 11.1);
              }
            }
          }
        }
        const i = (py * size + px) * 4;
        img.data[i] = Math.round(best * 255);
        img.data[i + 1] = Math.round(height * 255);
        img.data[i + 2] = Math.round((0.66 + 0.34 * best) * 255);
        img.data[i + 3] = 255;
      }
    }
    g.putImageData(img, 0, 0);
  });
}

// Four tuft shapes in a 2 x 2 atlas: alpha the tuft, red its strand relief.
function getTuftAtlasTexture(THREE) {
  return cachedTexture(THREE, 'tuftAtlas', 256, (g, size) => {
    g.clearRect(0, 0, size, size);
    const half = size / 2;
    for (let tile = 0; tile < 4; tile += 1) {
      const ox = (tile % 2) * half;
      const oy = Math.floor(tile / 2) * half;
      const strands = 5 + tile * 2;
      for (let s = 0; s < strands; s += 1) {
        const x0 = ox + half * (0.3 + 0.4 * hash(tile * 31 + s));
        const lean = (hash(tile * 53 + s) - 0.5) * half * 0.35;
        const w = half * (0.05 + 0.05 * hash(tile * 71 + s));
        const light = Math.round(110 + 120 * hash(tile * 91 + s));
        g.fillStyle = `rgba(${light},128,128,0.92)`;
        g.beginPath();
        g.moveTo(x0 - w, oy + half);
        g.quadraticCurveTo(x0 + lean * 0.4, oy + half * 0.45, x0 + lean, oy + half * 0.04);
        g.quadraticCurveTo(x0 + lean * 0.4 + w * 0.6, oy + half * 0.45, x0 + w, oy + half);
        g.fill();
      }
    }
  });
}

function disposeFurTextureCache() {
  for (const t of _textureCache.values()) t.dispose();
  _textureCache.clear();
}

export {
  FUR_SHELL_COUNT, FUR_OUTLINE_SHELL_CUTOFF, FUR_LIGHT_SHELL_COUNT, FUR_LIGHT_OUTLINE_CUTOFF, ZONES, hash as furHash,
  createCatCoatMaterial, setCoatMap, createFurUniforms, createFurShellStack, sampleFurCardBindings, createFurCardLayer,
  syncFurCardLayerFromGeo, createSculptedChestRuffGeometry, getStrandTexture, getFurPatternTexture, getTuftAtlasTexture,
  disposeFurTextureCache,
};
