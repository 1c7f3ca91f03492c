// The outline pass against real WebGL: the ring around the silhouette, plain draws, the MSAA fall-back,
// unclipped objects and the layered neck.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEngineHarness } from './engine_harness.mjs';

let harness;
before(async () => { harness = await startEngineHarness(); });
after(async () => { await harness?.close(); });

// Installs window.outlineKit: a 96 x 96 renderer, a scene builder and a pixel reader (top-left origin).
async function openKit() {
  const opened = await harness.open();
  await opened.page.evaluate(async () => {
    const O = await import('/src/engine/petOutlinePass.js?v=1');
    const renderer = new THREE.WebGLRenderer({ alpha: true, antialias: false, preserveDrawingBuffer: true });
    renderer.setPixelRatio(1);
    renderer.setSize(96, 96, false);
    renderer.setClearColor(0x000000, 0);
    document.body.appendChild(renderer.domElement);
    const camera = new THREE.OrthographicCamera(-2, 2, 2, -2, 0.1, 20);
    camera.position.set(0, 0, 10);
    const gl = renderer.getContext();
    const pixel = (x, y) => {
      const out = new Uint8Array(4);
      gl.readPixels(x, 95 - y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, out);
      return Array.from(out);
    };
    const box = (color, x = 0, y = 0, z = 0, size = 2, material = null) => {
      const m = new THREE.Mesh(new THREE.BoxGeometry(size, size, size), material || new THREE.MeshBasicMaterial({ color }));
      m.position.set(x, y, z);
      return m;
    };
    const warnings = [];
    const warn = console.warn;
    console.warn = (...args) => { warnings.push(args.map(String).join(' ')); warn.apply(console, args); };
    window.outlineKit = { O, renderer, camera, gl, pixel, box, warnings, pass: new O.PetOutlinePass(renderer, THREE) };
  });
  return opened;
}

// Pixel columns: the 2-unit box spans x 24..71 of 96; 72..74 is the outline ring, 90 is far outside.
test('the outline rings the silhouette in its colour and leaves the rest transparent', async () => {
  const { page, errors } = await openKit();
  const r = await page.evaluate(() => {
    const { pass, renderer, camera, pixel, box } = window.outlineKit;
    const scene = new THREE.Scene();
    scene.add(box(0xff0000));
    pass.render(scene, camera, { color: '#00ff00', radiusCssPx: 3 });
    const outlined = { inside: pixel(48, 48), ring: pixel(73, 48), far: pixel(90, 48), frame: { ...pass.lastFrame }, masked: !!pass._mask };
    pass.render(scene, camera, { enabled: false, color: '#00ff00' });
    const off = { ring: pixel(73, 48), inside: pixel(48, 48), masked: !!pass._mask, mode: pass.lastFrame.mode };
    return { outlined, off, clear: renderer.getClearAlpha(), autoClear: renderer.autoClear, target: renderer.getRenderTarget() };
  });
  assert.deepEqual(r.outlined.inside, [255, 0, 0, 255], 'the pet itself is drawn over the outline');
  assert.equal(r.outlined.ring[3], 255, 'the ring is opaque next to the edge');
  assert.deepEqual(r.outlined.ring.slice(0, 3), [0, 255, 0], 'in the outline colour');
  assert.deepEqual(r.outlined.far, [0, 0, 0, 0], 'transparent away from the pet');
  assert.deepEqual(r.outlined.frame, { mode: 'outline', scissored: true, msaa: true }, 'scissored, multisampled mask');
  assert.equal(r.outlined.masked, true);
  assert.deepEqual(r.off, { ring: [0, 0, 0, 0], inside: [255, 0, 0, 255], masked: false, mode: 'plain' }, 'outline off: plain draw, mask freed');
  assert.deepEqual([r.clear, r.autoClear, r.target], [0, true, null], 'renderer state restored');
  assert.deepEqual(errors, []);
});

test('a scene whose every mesh is excluded is drawn plainly', async () => {
  const { page } = await openKit();
  const r = await page.evaluate(() => {
    const { pass, camera, pixel, box } = window.outlineKit;
    const scene = new THREE.Scene();
    const tagged = box(0xff0000);
    tagged.userData.excludeFromPetOutline = true;
    const listed = box(0x0000ff, 0, 1.5, 0, 0.5);
    scene.add(tagged, listed);
    pass.render(scene, camera, { color: '#00ff00', exclude: [listed] });
    return { mode: pass.lastFrame.mode, ring: pixel(73, 48), inside: pixel(48, 48), visible: [tagged.visible, listed.visible] };
  });
  assert.deepEqual(r, { mode: 'plain', ring: [0, 0, 0, 0], inside: [255, 0, 0, 255], visible: [true, true] });
});

test('an incomplete multisampled mask falls back once, then outlines without multisampling', async () => {
  const { page } = await openKit();
  const r = await page.evaluate(() => {
    const { pass, camera, pixel, box, gl, warnings } = window.outlineKit;
    const scene = new THREE.Scene();
    scene.add(box(0xff0000));
    const real = gl.checkFramebufferStatus.bind(gl);
    gl.checkFramebufferStatus = () => 0x8cd6;
    pass.render(scene, camera, { color: '#00ff00' });
    gl.checkFramebufferStatus = real;
    const first = { mode: pass.lastFrame.mode, ring: pixel(73, 48), inside: pixel(48, 48), warnings: warnings.slice() };
    pass.render(scene, camera, { color: '#00ff00', radiusCssPx: 3 });
    return { first, second: { ...pass.lastFrame }, ring: pixel(73, 48) };
  });
  assert.equal(r.first.mode, 'fallback');
  assert.deepEqual(r.first.ring, [0, 0, 0, 0], 'the failing frame has no outline');
  assert.deepEqual(r.first.inside, [255, 0, 0, 255], 'but the pet is drawn');
  assert.equal(r.first.warnings.length, 1);
  assert.match(r.first.warnings[0], /^\[PetOutlinePass\] Falling back from MSAA mask target to direct render: Error: Outline mask FBO incomplete \(status=0x8cd6\)/);
  assert.deepEqual(r.second, { mode: 'outline', scissored: true, msaa: false }, 'next frame: plain mask, outlined');
  assert.equal(r.ring[1], 255);
});

test('unclipped objects escape the clipping planes; under-outline objects lie beneath the ring', async () => {
  const { page } = await openKit();
  const r = await page.evaluate(() => {
    const { pass, renderer, camera, pixel, box } = window.outlineKit;
    const scene = new THREE.Scene();
    const clipped = box(0xff0000, -1, 0, 0, 1);
    const free = box(0x0000ff, 1, 0, 0, 1);
    scene.add(clipped, free);
    renderer.clippingPlanes = [new THREE.Plane(new THREE.Vector3(0, -1, 0), 0)];
    pass.render(scene, camera, { color: '#00ff00', unclipped: [free] });
    const clipping = { kept: pixel(24, 54), cut: pixel(24, 42), freeCut: pixel(72, 42), planes: renderer.clippingPlanes.length };
    renderer.clippingPlanes = [];
    const scene2 = new THREE.Scene();
    const pet = box(0xff0000);
    const under = box(0x0000ff, 1.5, 0, -1, 1);
    scene2.add(pet, under);
    pass.render(scene2, camera, { color: '#00ff00', radiusCssPx: 3, underOutline: [under], exclude: [under] });
    return { clipping, underRing: pixel(73, 48), underFar: pixel(90, 48), petInside: pixel(48, 48), underVisible: under.visible };
  });
  assert.deepEqual(r.clipping.kept, [255, 0, 0, 255], 'the half below the plane stays');
  assert.notDeepEqual(r.clipping.cut.slice(0, 3), [255, 0, 0], 'the half above is cut');
  assert.deepEqual(r.clipping.freeCut, [0, 0, 255, 255], 'the unclipped box is whole above the plane too');
  assert.equal(r.clipping.planes, 1, 'clipping planes restored');
  assert.deepEqual(r.underRing, [0, 255, 0, 255], 'the ring covers the under-outline object');
  assert.deepEqual(r.underFar, [0, 0, 255, 255], 'which shows beyond the ring');
  assert.deepEqual(r.petInside, [255, 0, 0, 255]);
  assert.equal(r.underVisible, true);
});

test('a layered neck item shows over fur but behind solid parts', async () => {
  const { page } = await openKit();
  const r = await page.evaluate(() => {
    const { pass, camera, pixel, box } = window.outlineKit;
    const scene = new THREE.Scene();
    const petRoot = new THREE.Group();
    const furMaterial = new THREE.MeshBasicMaterial({ color: 0x888888, transparent: true, opacity: 0.99 });
    furMaterial.userData.petFur = true;
    const fur = box(0, 0, 0, 0, 2, furMaterial);
    const head = box(0xff0000, 0.75, 0, 2, 1);
    const scarf = box(0x00ff00, 0, 0, 0.5, 2.5);
    scarf.scale.set(1, 0.2, 0.2);
    petRoot.add(fur, head, scarf);
    scene.add(petRoot);
    pass.render(scene, camera, { color: '#ffffff', layeredNeck: { target: scarf, petRoot } });
    return { overFur: pixel(30, 48), behindHead: pixel(66, 48), furOnly: pixel(48, 30), layers: [scarf.layers.mask, head.layers.mask, camera.layers.mask] };
  });
  assert.deepEqual(r.overFur, [0, 255, 0, 255], 'scarf drawn over the fur in front of it');
  assert.deepEqual(r.behindHead, [255, 0, 0, 255], 'the head hides the scarf');
  assert.ok(r.furOnly.slice(0, 3).every((c) => Math.abs(c - 136) <= 2), `fur where no scarf lies: ${r.furOnly}`);
  assert.deepEqual(r.layers, [1, 1, 1], 'layer masks restored');
});
