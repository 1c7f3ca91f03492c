// The plush, lambswool, lining and face-shadow shaders in Chromium: they compile, honour a clipping plane, and
// weigh the rim by the dark flag (plush sheen 0.95 against 0.72, lambswool rim 0.34 against 0.24).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEngineHarness } from './engine_harness.mjs';

let harness;
before(async () => { harness = await startEngineHarness(); });
after(async () => { await harness?.close(); });

const MODULE = '/src/engine/accessories/plushFabricMaterials.js?v=1';

test('every soft material compiles and draws only on the kept side of a clipping plane', async () => {
  const { page, errors } = await harness.open();
  const consoleErrors = [];
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  const out = await page.evaluate(async (mod) => {
    const M = await import(mod);
    const renderer = new THREE.WebGLRenderer({ antialias: false, alpha: true });
    renderer.setSize(64, 64, false);
    renderer.setClearColor(0x000000, 0);
    const target = new THREE.WebGLRenderTarget(64, 64);
    const camera = new THREE.PerspectiveCamera(40, 1, 0.1, 20);
    camera.position.set(0, 0, 4);
    camera.lookAt(0, 0, 0);
    const hood = { headR: [0.88, 0.68, 0.72], scale: 1 };
    const ribbon = M.createFaceContactAORibbonGeo(hood, () => 1.2);
    const cases = {
      plush: [new THREE.SphereGeometry(1, 32, 16), M.createPlushFabricMaterial('#e5b985')],
      plushSeam: [M.attachSeamAttribute(new THREE.SphereGeometry(1, 32, 16), 0.5), M.createPlushFabricMaterial('#72ba58', { hasSeam: true })],
      lambswool: [M.makeSculptedLambswoolSphereGeo(), M.createLambswoolMaterial('#f5efe6')],
      lining: [new THREE.SphereGeometry(1, 32, 16), M.createHoodInnerLiningMaterial()],
      faceShadow: [ribbon, M.createFaceContactAOMaterial('#000000', 1)],
    };
    const result = {};
    const buf = new Uint8Array(64 * 64 * 4);
    const count = (rows) => {
      let n = 0;
      for (const y of rows) for (let x = 0; x < 64; x += 1) if (buf[(y * 64 + x) * 4 + 3] > 0) n += 1;
      return n;
    };
    const range = (a, b) => Array.from({ length: b - a }, (_, i) => a + i);
    for (const [name, [geo, mat]] of Object.entries(cases)) {
      const scene = new THREE.Scene();
      scene.add(new THREE.Mesh(geo, mat));
      const row = {};
      for (const clip of [false, true]) {
        // Keeps y < 0 (read-back rows run bottom up, so rows 0..31 are the lower half).
        renderer.clippingPlanes = clip ? [new THREE.Plane(new THREE.Vector3(0, -1, 0), 0)] : [];
        renderer.setRenderTarget(target);
        renderer.clear();
        renderer.render(scene, camera);
        renderer.readRenderTargetPixels(target, 0, 0, 64, 64, buf);
        row[clip ? 'clipped' : 'whole'] = { lower: count(range(0, 31)), upper: count(range(33, 64)) };
      }
      result[name] = row;
    }
    renderer.setRenderTarget(null);
    const gl = renderer.getContext();
    result.glError = gl.getError();
    result.programs = renderer.info.programs.map((p) => p.diagnostics ? p.diagnostics.runnable : true);
    renderer.dispose();
    return result;
  }, MODULE);
  for (const name of ['plush', 'plushSeam', 'lambswool', 'lining', 'faceShadow']) {
    const r = out[name];
    const least = name === 'faceShadow' ? 20 : 300;
    assert.ok(r.whole.lower > least && r.whole.upper > least, `${name} draws: ${JSON.stringify(r.whole)}`);
    assert.ok(r.clipped.lower > least, `${name} keeps the lower half: ${JSON.stringify(r.clipped)}`);
    assert.equal(r.clipped.upper, 0, `${name} draws nothing above the plane`);
  }
  assert.equal(out.glError, 0);
  assert.ok(out.programs.every(Boolean), 'every program links');
  assert.deepEqual([errors, consoleErrors], [[], []]);
});

test('the dark flag raises the rim weight of both shaders', async () => {
  const { page } = await harness.open();
  const out = await page.evaluate(async (mod) => {
    const M = await import(mod);
    const renderer = new THREE.WebGLRenderer({ antialias: false });
    const target = new THREE.WebGLRenderTarget(96, 96, { type: THREE.FloatType });
    const camera = new THREE.OrthographicCamera(-1.2, 1.2, 1.2, -1.2, 0.1, 10);
    camera.position.set(0, 0, 5);
    const buf = new Float32Array(96 * 96 * 4);
    // Everything black but the rim: a pixel's red is fresnel x weight (x sheen 1 on the plush).
    const rimAt = (mat, dark) => {
      const u = mat.uniforms;
      for (const k of ['uBaseColor', 'uLightColor', 'uShadeColor']) u[k].value.set('#000000');
      u.uRimColor.value.set('#ffffff');
      u.uIsDark.value = dark;
      u.uGrazingAmt.value = 0;
      if (u.uSheenAmt) u.uSheenAmt.value = 1;
      if (u.uPuffStrength) u.uPuffStrength.value = 0;
      const scene = new THREE.Scene();
      const geo = M.attachConstantPuffAttribute(new THREE.SphereGeometry(1, 64, 32));
      scene.add(new THREE.Mesh(geo, mat));
      renderer.setRenderTarget(target);
      renderer.render(scene, camera);
      renderer.readRenderTargetPixels(target, 0, 0, 96, 96, buf);
      // Along the middle row, 0.8 of the radius out: facing 1 - sqrt(1 - 0.64) = 0.4.
      const x = Math.round(48 + 0.8 * 40);
      return buf[(48 * 96 + x) * 4];
    };
    const plush = M.createPlushFabricMaterial('#e5b985');
    const wool = M.createLambswoolMaterial('#f5efe6');
    const res = { plush: rimAt(plush, 1) / rimAt(plush, 0), wool: rimAt(wool, 1) / rimAt(wool, 0), plushLight: rimAt(plush, 0) };
    renderer.dispose();
    return res;
  }, MODULE);
  assert.ok(Math.abs(out.plush - 0.95 / 0.72) < 0.03, `plush sheen ratio ${out.plush}`);
  assert.ok(Math.abs(out.wool - 0.34 / 0.24) < 0.03, `lambswool rim ratio ${out.wool}`);
  assert.ok(out.plushLight > 0.05 && out.plushLight < 0.5, `a rim is drawn (${out.plushLight})`);
});
