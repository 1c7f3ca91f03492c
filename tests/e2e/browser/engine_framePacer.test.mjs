// The frame pacer against real WebGL: renderer fall-back, forced context loss and the blank-canvas probe.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEngineHarness } from './engine_harness.mjs';

let harness;
before(async () => { harness = await startEngineHarness(); });
after(async () => { await harness?.close(); });

test('the renderer falls back when the first attempt fails and draws visible pixels', async () => {
  const { page, errors } = await harness.open();
  const r = await page.evaluate(async () => {
    const P = await import('/src/engine/framePacer.js?v=1');
    const tried = [];
    const namespace = {
      WebGLRenderer: function FailingFirst(opts) {
        tried.push(opts);
        if (opts.antialias) throw new Error('forced first-attempt failure');
        return new THREE.WebGLRenderer(opts);
      },
    };
    const renderer = P.createPetWebGLRenderer(namespace);
    renderer.setSize(64, 64, false);
    renderer.setClearColor(0x000000, 0);
    const scene = new THREE.Scene();
    const camera = new THREE.PerspectiveCamera(50, 1, 0.1, 10);
    camera.position.set(0, 0, 3);
    const empty = P.probeWebGLCanvasHasVisiblePixels(renderer, { renderSync: () => renderer.render(scene, camera) });
    scene.add(new THREE.Mesh(new THREE.BoxGeometry(1, 1, 1), new THREE.MeshBasicMaterial({ color: 0xff0000 })));
    const drawn = P.probeWebGLCanvasHasVisiblePixels(renderer, { renderSync: () => renderer.render(scene, camera) });
    const target = new THREE.WebGLRenderTarget(16, 16);
    renderer.setRenderTarget(target);
    renderer.render(scene, camera);
    renderer.setRenderTarget(null);
    const viaTarget = P.probeWebGLCanvasHasVisiblePixels(renderer, { renderTarget: target });
    const result = {
      tried, isWebGL: renderer instanceof THREE.WebGLRenderer, className: renderer.domElement.className,
      ratio: renderer.getPixelRatio(), alpha: renderer.getContext().getContextAttributes().alpha,
      empty: empty.reason, drawn: drawn.reason, viaTarget: viaTarget.reason,
    };
    P.disposeWebGLRendererSafely(renderer);
    result.afterDispose = [renderer.domElement.width, renderer.domElement.height, P.isWebGLContextLost(renderer)];
    return result;
  });
  assert.deepEqual(r.tried.map((o) => o.antialias), [true, false], 'two attempts');
  assert.equal(r.isWebGL, true);
  assert.equal(r.className, 'cat-3d-canvas');
  assert.equal(r.ratio, 1, 'headless device pixel ratio 1');
  assert.equal(r.alpha, true, 'transparent canvas');
  assert.equal(r.empty, 'zero_alpha', 'an empty scene is blank');
  assert.equal(r.drawn, 'visible', 'a drawn box is seen by the 7 x 7 grid');
  assert.equal(r.viaTarget, 'visible', 'render-target path');
  assert.deepEqual(r.afterDispose, [0, 0, true], 'disposal zeroes the canvas and loses the context');
  assert.deepEqual(errors, []);
});

test('both attempts failing is a WebGL initialisation error the host retries', async () => {
  const { page } = await harness.open();
  const r = await page.evaluate(async () => {
    const P = await import('/src/engine/framePacer.js?v=1');
    try {
      P.createPetWebGLRenderer({ WebGLRenderer: function Broken() { throw new Error('no GL here'); } });
      return null;
    } catch (err) {
      return { message: err.message, flag: err.isWebGLInitError, transient: P.isTransientBootLoadError(err) };
    }
  });
  assert.deepEqual(r, { message: 'no GL here', flag: true, transient: true });
});

test('the guards react to a forced context loss and its restore', async () => {
  const { page } = await harness.open();
  const r = await page.evaluate(async () => {
    const P = await import('/src/engine/framePacer.js?v=1');
    const renderer = P.createPetWebGLRenderer();
    document.body.appendChild(renderer.domElement);
    const log = [];
    const detach = P.attachWebGLContextGuards(renderer, {
      onLost: () => log.push('lost'), onRestored: () => log.push('restored'), onUnrecovered: () => log.push('unrecovered'),
      unrecoveredDelayMs: 150,
    });
    const ext = renderer.getContext().getExtension('WEBGL_lose_context');
    const wait = (ms) => new Promise((res) => setTimeout(res, ms));
    ext.loseContext();
    await wait(50);
    const during = { visibility: renderer.domElement.style.visibility, stamped: typeof renderer.domElement.__webglLostAt === 'number', lost: P.isWebGLContextLost(renderer) };
    await wait(250);
    ext.restoreContext();
    await wait(100);
    const afterRestore = { visibility: renderer.domElement.style.visibility, stamped: '__webglLostAt' in renderer.domElement, lost: P.isWebGLContextLost(renderer) };
    detach();
    ext.loseContext();
    await wait(50);
    return { log, during, afterRestore, afterDetach: renderer.domElement.style.visibility };
  });
  assert.deepEqual(r.during, { visibility: 'hidden', stamped: true, lost: true });
  assert.deepEqual(r.log, ['lost', 'unrecovered', 'restored'], 'unrecovered after the delay, then restored');
  assert.deepEqual(r.afterRestore, { visibility: '', stamped: false, lost: false }, 'the browser restored the context');
  assert.equal(r.afterDetach, '', 'a loss after detach is ignored');
});
