// The species renderer contract for one species class the renderer host can load, and the class's behaviour
// against real WebGL: key release, the desk mouse, context loss, refused textures, resources and contexts.
// Each species has a test file of its own (engine_speciesContract_<species>.test.mjs), so the species run side
// by side, each under its own deadline.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startEngineHarness } from './engine_harness.mjs';
import { fullOutfitConfig, wornItemsConfig } from '../lib/accessoryOutfits.mjs';

let harness;
const contractFile = (species) => fileURLToPath(new URL(`./engine_speciesContract_${species}.test.mjs`, import.meta.url));

// Traits of a species that the contract leaves to it; a species not listed has the defaults.
// `textureSlots`: the skin texture slots it reads; `customFields`: what a custom skin record of the species
// needs besides the menu entry's fields; `painted`: an expression on the renderer `r` telling that the
// painted body texture is in place (on the skin `customBase`, default the first); `bodyCanvas`: one giving the canvas of the body texture (species whose
// skin images are drawn over it); `roundSkins`: custom skins for the rounds of skins (else the built-in);
// `hooves`: an expression giving the world points of forelimbs that the shared desk paw step places;
// `angerFlips`: whether its temperament lets anger flip the desk gear (the capybara's fixed calm does not).
const DEFAULT_TRAITS = Object.freeze({
  canvasPressesKeys: true, textureSlots: ['body'], customFields: {}, painted: 'r.skinTextures.body.texture.image === r.skinTextures.body.canvas',
  bodyCanvas: 'r.skinTextures.body.canvas', roundSkins: [], angerFlips: true,
});
const TRAITS = {
  cat: {
    canvasPressesKeys: true, textureSlots: ['body', 'head'], customBase: 'silver_fold', painted: '!!r.M.body.uniforms.map.value', bodyCanvas: null,
    roundSkins: [['round_shell', { coat: { chestRuff: 0.4, cheekFluff: 0.5 } }], ['round_cards', { coat: { renderMode: 'cards', flankFluff: 0.6, cheekFluff: 0.6 } }],
      ['round_marks', { markings: { bodyPattern: 'calico', sockHeight: 0.6 } }]],
  },
  frog: { canvasPressesKeys: true, textureSlots: ['body'], customFields: { belly: '#dff1c2' }, roundSkins: [['round_frog', { belly: '#f0e0b0', body: '#6fbf73' }]] },
  hamster: { canvasPressesKeys: false, textureSlots: ['body', 'head'], roundSkins: [['round_hamster', { fur: '#c08050', cream: '#fff0e0' }]] },
  capybara: { textureSlots: ['body', 'head'], customFields: { snout: '#936d56' }, roundSkins: [['round_capybara', { fur: '#c9a27a', snout: '#7d5a44' }]], angerFlips: false },
  corgi: { textureSlots: ['body', 'head', 'sploot'], customFields: { cream: '#fffdf8' }, roundSkins: [['round_corgi', { fur: '#d8894a', cream: '#fff6ea' }]] },
  chinchilla: { textureSlots: ['body', 'head'], roundSkins: [['round_chinchilla', { fur: '#8a8f93', belly: '#f4f1ea' }]] },
  sheep: {
    canvasPressesKeys: true, textureSlots: ['body', 'head'], painted: 'r.M.wool.uniforms.uUseMap.value === 0 && r.M.face.uniforms.uUseMap.value === 0',
    // The canvas only while it is the wool's map (a blank one otherwise).
    bodyCanvas: "r.M.wool.uniforms.uMap.value === r.skinTextures.body.texture ? r.skinTextures.body.canvas : document.createElement('canvas')",
    roundSkins: [['round_sheep', { fur: '#e7dcf7', furShade: '#b9a4dc', face: '#fff4ea' }]],
    hooves: "[r.vPaws.L.foot.position, r.vPaws.R.foot.position]",
  },
  spider: {
    canvasPressesKeys: false, textureSlots: ['body'], painted: '!r.M.ink.map',
    bodyCanvas: "r.M.ink.map === r.skinTextures.body.texture ? r.skinTextures.body.canvas : document.createElement('canvas')",
    roundSkins: [['round_spider', { ink: '#2a1f3d', blush: '#ff8899' }]],
  },
};
const REQUIRED = [
  'applyConfig', 'setSkin', 'setAccessorySlots', 'setReduceMotion', 'setDragState', 'updateDragMotion', 'setEdgeDock',
  'setEdgeDockHover', 'setEdgeDockPreview', 'triggerEdgeDockPat', 'setSwitchActorState', 'wakeRenderLoop',
  'getNormalizedHitRects', 'getPomoClockRect', 'hitTestAnySolid', 'hitTestHead', 'hitTestInteractivePart', 'hitTestKey',
  'hitTestMouse', 'hitTestSleepBody', 'clearVisualKeysAndChips', 'releaseAllSvgKeys', 'dispose',
];

// The species the renderer host can load, each with its first built-in skin, a skin of another species and
// the state machine it runs on.
async function listSpecies(h) {
  const { page } = await h.open();
  const list = await page.evaluate(async () => {
    const { SPECIES_MODULES } = await import('/src/engine/petRenderer.js?v=1');
    const { getSkinsForSeries } = await import('/src/engine/petSkins.js?v=1');
    return Object.keys(SPECIES_MODULES).map((id) => ({
      id, firstSkin: getSkinsForSeries(id)[0].id, foreignSkin: id === 'cat' ? 'moss_mochi' : 'liquid_black',
    }));
  });
  await page.close();
  return list.map((s) => ({ ...s, ...DEFAULT_TRAITS, ...(TRAITS[s.id] || {}), outfit: fullOutfitConfig(s.id), worn: wornItemsConfig(s.id) }));
}

// Installs window.kit: make(config) builds a renderer of the species in a fresh 420 x 330 host with the real
// state machine of the species (the frog's own, else the pet's).
async function openKit(spec) {
  const opened = await harness.open();
  await opened.page.evaluate(async (s) => {
    const { SPECIES_MODULES } = await import('/src/engine/petRenderer.js?v=1');
    const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
    const Machine = s.id === 'frog' ? (await import('/src/engine/frogStateMachine.js?v=1')).FrogStateMachine : PetStateMachine;
    const Ctor = await SPECIES_MODULES[s.id]();
    const made = [];
    window.kit = {
      Ctor,
      PetStateMachine: Machine,
      made,
      make(config = {}, handlers = {}, size = [420, 330]) {
        const host = document.createElement('div');
        host.style.cssText = `position:relative;width:${size[0]}px;height:${size[1]}px`;
        document.body.appendChild(host);
        const cfg = { skin: s.firstSkin, showKeyChips: true, ...config };
        const sm = new Machine(cfg, {}, performance.now());
        const r = new Ctor(host, sm, cfg, handlers);
        made.push(r);
        return { r, sm, host };
      },
    };
  }, spec);
  return opened;
}

// Registers the contract's tests of one species in the calling test file.
async function speciesContract(id) {
  after(async () => { await harness?.close(); });
  harness = await startEngineHarness();
  const all = await listSpecies(harness);
  const SPECIES = all.filter((s) => s.id === id);

  test(`${id}: the renderer host loads it, and every species it loads has a contract file`, () => {
    assert.deepEqual(SPECIES.map((s) => s.id), [id], `the host's species: ${all.map((s) => s.id)}`);
    assert.deepEqual(all.filter((s) => !existsSync(contractFile(s.id))).map((s) => s.id), [], 'species without a contract file');
  });

  for (const spec of SPECIES) {
    test(`${spec.id}: the species renderer contract`, async () => {
      const { page, errors } = await openKit(spec);
      const r = await page.evaluate(async ({ required, foreignSkin, firstSkin }) => {
        const { r, sm, host } = window.kit.make();
        const missing = required.filter((name) => typeof r[name] !== 'function');
        const canvas = host.querySelector('canvas.cat-3d-canvas');
        const rect = host.getBoundingClientRect();
        const cx = rect.left + rect.width / 2;
        const out = {
          missing, canvas: !!canvas, scheduler: ['schedule', 'wake', 'setPaused', 'isPaused', 'isAlive'].every((k) => typeof r._frameScheduler[k] === 'function'),
          diag: Object.keys(r.getWebGLHealthDiagnostics({ checkGlError: true })).sort(),
          headShapes: [], keyShape: null, partShape: 'none', rects: r.getNormalizedHitRects(),
          released: r.releaseAllSvgKeys(), patUndocked: r.triggerEdgeDockPat(cx, rect.top + 100), sparkles: host.querySelectorAll('.pet-sparkle-float').length,
        };
        for (let y = rect.top; y < rect.bottom; y += 15) {
          for (let x = rect.left; x < rect.right; x += 15) {
            const head = r.hitTestHead(x, y);
            if (!out.headShapes.includes(head)) out.headShapes.push(head);
            const key = r.hitTestKey(x, y);
            if (key && !out.keyShape) out.keyShape = Object.keys(key).sort();
            const part = r.hitTestInteractivePart(x, y);
            if (part) out.partShape = Object.keys(part).sort();
          }
        }
        r.setSkin(foreignSkin);
        out.foreign = r.activeSkin.id;
        out.firstSkin = firstSkin;
        // Docking clears chips and lit keys.
        sm.keyDown('KeyA', 'A', performance.now());
        for (let i = 0; i < 8; i += 1) r._animate(performance.now() + i * 20, true);
        out.chipsBeforeDock = host.querySelectorAll('.floating-key-chip').length;
        r.setEdgeDock('left');
        out.chipsAfterDock = host.querySelectorAll('.floating-key-chip').length;
        out.litAfterDock = (r.uniqueKeys || []).filter((k) => k.glow > 0 || k.down).length;
        // Privacy: landings neither light keys nor spawn chips.
        r.setEdgeDock(null);
        sm.keyUp('KeyA', performance.now());
        const p = window.kit.make({ privacyMode: true });
        p.sm.keyDown('KeyJ', 'J', performance.now());
        for (let i = 0; i < 10; i += 1) p.r._animate(performance.now() + 40 + i * 20, true);
        out.privateChips = p.host.querySelectorAll('.floating-key-chip').length;
        out.privateLit = (p.r.uniqueKeys || []).filter((k) => k.glow > 0).length;
        r.dispose();
        r.dispose();
        const before = r._scheduledFrameCount;
        r.wakeRenderLoop();
        await new Promise((res) => setTimeout(res, 80));
        out.afterDispose = r._scheduledFrameCount - before;
        p.r.dispose();
        return out;
      }, { required: REQUIRED, foreignSkin: spec.foreignSkin, firstSkin: spec.firstSkin });
      assert.deepEqual(r.missing, [], 'every required operation');
      assert.equal(r.canvas, true, 'the stage canvas in the slot');
      assert.equal(r.scheduler, true, 'the frame scheduler');
      for (const k of ['contextLost', 'canvasHidden', 'zeroSize', 'glError', 'loopDead', 'renderStalled', 'canvasBlank']) assert.ok(r.diag.includes(k), `diagnostics ${k}`);
      assert.ok(r.headShapes.every((v) => [-1, 0, 1].includes(v)) && r.headShapes.includes(1) && r.headShapes.includes(-1), `head sides ${r.headShapes}`);
      assert.deepEqual(r.keyShape, ['code', 'label'], 'a key hit');
      assert.ok(r.partShape === 'none' || JSON.stringify(r.partShape) === JSON.stringify(['act', 'meta', 'part']), 'an interactive part hit');
      assert.ok(r.rects.length > 0 && r.rects.every((q) => ['x', 'y', 'w', 'h'].every((k) => q[k] >= 0 && q[k] <= 1 && Math.abs(Math.round(q[k] * 1e4) - q[k] * 1e4) < 1e-6)), 'hit rectangles in 0..1 at 4 decimals');
      assert.deepEqual(r.released, [], 'nothing held through the canvas');
      assert.deepEqual([r.patUndocked, r.sparkles], [false, 0], 'a pat while undocked is refused');
      assert.equal(r.foreign, r.firstSkin, "another species' skin shows the first built-in skin");
      assert.ok(r.chipsBeforeDock > 0, 'a key chip showed');
      assert.deepEqual([r.chipsAfterDock, r.litAfterDock], [0, 0], 'docking clears chips and lit keys');
      assert.deepEqual([r.privateChips, r.privateLit], [0, 0], 'privacy: nothing lights or floats');
      assert.equal(r.afterDispose, 0, 'wakeRenderLoop after dispose schedules nothing');
      assert.deepEqual(errors, []);
    });
  }

  for (const spec of SPECIES) test(`${spec.id}: a point where a worn item is drawn in front hits the pet, a head or face item its head`, async () => {
    const { page, errors } = await openKit(spec);
    const r = await page.evaluate((worn) => {
      const { r } = window.kit.make(worn);
      let t = performance.now();
      for (let i = 0; i < 20; i += 1) { t += 16; r._animate(t, true); }
      const slots = { head: r._activeHeadAccessory, face: r._activeFaceAccessory, body: r._activeBodyAccessory, wings: r._activeWingsAccessory };
      const models = Object.entries(slots).filter(([, id]) => id && r.headphoneModels[id]).map(([slot, id]) => [slot, r.headphoneModels[id]]);
      const shown = (o) => { for (let p = o; p; p = p.parent) if (!p.visible) return false; return true; };
      const drawn = (m) => m && m.visible !== false && m.colorWrite !== false && !(m.transparent && m.opacity < 0.1);
      const slotOf = (o) => { for (let p = o; p; p = p.parent) { const hit = models.find(([, m]) => m === p); if (hit) return hit[0]; } return null; };
      const ray = new THREE.Raycaster();
      const ndc = new THREE.Vector2();
      const rect = r.renderer.domElement.getBoundingClientRect();
      const rects = r.getNormalizedHitRects();
      const out = { worn: Object.fromEntries(models.map(([slot]) => [slot, slots[slot]])), seen: {} };
      for (let y = rect.top + 1; y < rect.bottom; y += 3) {
        for (let x = rect.left + 1; x < rect.right; x += 3) {
          ndc.set(((x - rect.left) / rect.width) * 2 - 1, -(((y - rect.top) / rect.height) * 2 - 1));
          ray.setFromCamera(ndc, r.camera);
          // What the user sees at the point: the nearest drawn mesh.
          const front = ray.intersectObject(r.scene, true).find((h) => h.object.isMesh && shown(h.object) && [h.object.material].flat().some(drawn));
          const slot = front && slotOf(front.object);
          if (!slot) continue;
          const s = out.seen[slot] || (out.seen[slot] = { points: 0, solid: 0, head: 0, inRect: 0, misses: [] });
          s.points += 1;
          const nx = (x - rect.left) / rect.width;
          const ny = (y - rect.top) / rect.height;
          const solid = r.hitTestAnySolid(x, y);
          const head = r.hitTestHead(x, y) !== 0;
          const inRect = rects.some((q) => nx >= q.x && nx <= q.x + q.w && ny >= q.y && ny <= q.y + q.h);
          s.solid += solid ? 1 : 0;
          s.head += head ? 1 : 0;
          s.inRect += inRect ? 1 : 0;
          if ((!solid || !inRect || ((slot === 'head' || slot === 'face') && !head)) && s.misses.length < 3) s.misses.push({ x, y, solid, head, inRect });
        }
      }
      r.dispose();
      return out;
    }, spec.worn);
    assert.ok(r.worn.head && r.worn.face, `a hat and a face item worn: ${JSON.stringify(r.worn)}`);
    for (const slot of ['head', 'face']) assert.ok(r.seen[slot] && r.seen[slot].points > 0, `the ${slot} item ${r.worn[slot]} is in front somewhere`);
    for (const [slot, s] of Object.entries(r.seen)) {
      const what = `the ${slot} item ${r.worn[slot]} (${JSON.stringify(s)})`;
      assert.equal(s.solid, s.points, `${what}: every point hits the pet`);
      assert.equal(s.inRect, s.points, `${what}: every point takes clicks`);
      if (slot === 'head' || slot === 'face') assert.equal(s.head, s.points, `${what}: every point hits the head`);
    }
    assert.deepEqual(errors, []);
  });

  for (const spec of SPECIES) test(`${spec.id}: keys pressed on the canvas ${spec.canvasPressesKeys ? 'are released on up, cancel, lost capture and dispose' : 'are never pressed'}`, async () => {
    const { page } = await openKit(spec);
    const r = await page.evaluate(() => {
      const { r, sm } = window.kit.make();
      const canvas = r.renderer.domElement;
      const ups = [];
      const keyUp = sm.keyUp.bind(sm);
      sm.keyUp = (code, t) => { ups.push(code); keyUp(code, t); };
      const key = r.keyMap.get('KeyG');
      const v = new THREE.Vector3();
      key.mesh.getWorldPosition(v).project(r.camera);
      const rect = canvas.getBoundingClientRect();
      const x = rect.left + ((v.x + 1) / 2) * rect.width;
      const y = rect.top + ((1 - v.y) / 2) * rect.height;
      const ev = (type, id) => canvas.dispatchEvent(new PointerEvent(type, { pointerId: id, clientX: x, clientY: y, button: 0, bubbles: true }));
      const held = () => [...sm.down.keys()];
      const out = {};
      for (const [i, type] of [[1, 'pointerup'], [2, 'pointercancel'], [3, 'lostpointercapture']]) {
        ev('pointerdown', i);
        out[`${type}Held`] = held();
        ev(type, i);
        out[type] = held();
      }
      ev('pointerdown', 4);
      out.beforeDispose = held();
      r.dispose();
      out.afterDispose = held();
      out.ups = ups;
      return out;
    });
    if (!spec.canvasPressesKeys) {
      assert.deepEqual([r.pointerupHeld, r.beforeDispose, r.ups], [[], [], []], 'the canvas presses no key');
      return;
    }
    assert.deepEqual(r.pointerupHeld, ['KeyG'], 'a press on the key holds it');
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) assert.deepEqual(r[type], [], `released on ${type}`);
    assert.deepEqual([r.beforeDispose, r.afterDispose], [['KeyG'], []], 'released on dispose');
    assert.deepEqual(r.ups, ['KeyG', 'KeyG', 'KeyG', 'KeyG']);
  });

  for (const spec of SPECIES) test(`${spec.id}: the desk mouse follows the pointer across the screen and rests at home without it`, async () => {
    const { page, errors } = await openKit(spec);
    const r = await page.evaluate(() => {
      const { r, sm } = window.kit.make();
      let t = performance.now();
      const run = (frames, x) => {
        for (let i = 0; i < frames; i += 1) {
          t += 16;
          if (x !== undefined) sm.onPointerMove(x + (i % 2) * 12, innerHeight / 2, t);
          r._animate(t);
        }
        const v = new THREE.Vector3();
        r.mouseGroup.getWorldPosition(v).project(r.camera);
        return { x: r.mouseGroup.position.x, screenX: v.x };
      };
      const home = run(30);
      const left = run(60, 0);
      const right = run(60, innerWidth - 12);
      const back = run(300);
      const out = { base: r.MOUSE_BASE.x, home, left, right, back };
      r.dispose();
      return out;
    });
    const near = (a, b) => Math.abs(a - b) < 0.03;
    assert.ok(near(r.home.x, r.base), `at home without a pointer: ${r.home.x} vs ${r.base}`);
    assert.ok(Math.abs(r.left.x - r.right.x) > 0.5, `the mouse crosses the mat with the pointer: left ${r.left.x}, right ${r.right.x}`);
    // The pet faces the viewer: a pointer going right takes its mouse to its own right, the screen's left.
    assert.ok(r.right.screenX < r.left.screenX, `the pet's mouse goes its own way with the pointer: ${JSON.stringify(r)}`);
    assert.ok(near(r.back.x, r.base), `back home once the pointer rests: ${r.back.x}`);
    assert.deepEqual(errors, []);
  });

  for (const spec of SPECIES) test(`${spec.id}: the desk wears its settings live: an animated theme, a plain style, the base colour, the accent, the gamepad and tablet looks, a custom keyboard loaded on first wear`, async () => {
    const { page, errors } = await openKit(spec);
    const r = await page.evaluate(async () => {
      const style = await import('/src/engine/deskKeyboardStyle3D.js?v=1');
      const { registerCustomKeyboardProvider } = await import('/src/engine/liquidCatConfig.js?v=1');
      const { GALLERY_KEYBOARDS, drawStandeePictures } = await import('/src/deskGalleryKeyboards.js');
      const { r, sm } = window.kit.make();
      r._frameScheduler.setPaused(true);
      let t = performance.now();
      const frames = (n) => {
        for (let i = 0; i < n; i += 1) {
          t += 40;
          r._animate(t, true);
        }
      };
      const hex = (c) => `#${c.getHexString()}`;
      const shown = (o) => {
        if (!o) return false;
        for (let p = o; p; p = p.parent) if (!p.visible) return false;
        return true;
      };
      const out = {};
      frames(3);
      // The settings patch the shop sends when the holiday board is worn.
      r.applyConfig({ deskKeyboardTheme: 'kb_xmas_holiday' });
      const decor = r.boardBase.getObjectByName('xmasKeyboardDecor');
      const bulbs = decor.getObjectByName('xmasLightBulbs');
      const bulb = () => {
        const c = new THREE.Color();
        const m = new THREE.Matrix4();
        bulbs.getColorAt(0, c);
        bulbs.getMatrixAt(0, m);
        return [hex(c), m.elements[0]];
      };
      frames(1);
      const lit = bulb();
      frames(5);
      out.xmas = {
        shown: shown(decor), tree: shown(decor.getObjectByName('xmasMiniTree')), board: hex(r.boardBase.material.color),
        breathes: JSON.stringify(lit) !== JSON.stringify(bulb()),
      };
      r.applyConfig({ deskKeyboardTheme: 'kb_default', deskKeyboardStyle: 'jelly' });
      frames(1);
      out.plain = { theme: r.boardBase.userData.kbThemeId, decorShown: shown(decor), transparent: r.boardBase.material.transparent };
      r.applyConfig({ deskKeyboardStyle: 'classic', deskThemePreset: 'custom', deskBaseColor: '#3366ff', deskAccentColor: '#22cc88' });
      frames(2);
      out.base = hex(r.boardBase.material.color);
      out.accentCap = hex(r.keyCapColors.accent);
      out.shatterAccent = r.shatterCtrl ? hex(r.shatterCtrl.accentMat.color) : null;
      r.applyConfig({ gamepadStyle: 'jelly', tabletStyle: 'sketch' });
      out.gamepadJelly = r.deskGamepad.jellyInternalsGroup.visible;
      sm.setTabletActive(true, t);
      frames(20);
      let canvas = null;
      r.deskTablet.group.traverse((o) => {
        const map = o.material && o.material.map;
        if (map && map.image && typeof map.image.getContext === 'function') canvas = map.image;
      });
      const px = canvas ? canvas.getContext('2d').getImageData(300, 6, 1, 1).data : null;
      out.tabletPaper = px ? `#${[px[0], px[1], px[2]].map((v) => v.toString(16).padStart(2, '0')).join('')}` : null;
      sm.setTabletActive(false, t);
      frames(20);
      out.modelBeforeWear = style.customKeyboardModelLoaded();
      await drawStandeePictures();
      registerCustomKeyboardProvider(() => Object.values(GALLERY_KEYBOARDS));
      r.applyConfig({ deskKeyboardTheme: GALLERY_KEYBOARDS.g.id });
      const until = Date.now() + 8000;
      const pending = () => r.boardBase.userData.kbThemeId !== 'kb_custom' || r.scene.getObjectByName('acrylicStandeePlaceholder');
      while (pending() && Date.now() < until) await new Promise((res) => setTimeout(res, 25));
      frames(2);
      let standees = 0;
      r.boardBase.traverse((o) => { if (o.name === 'acrylicStandeeRig' && shown(o)) standees += 1; });
      out.custom = {
        loaded: style.customKeyboardModelLoaded(), theme: r.boardBase.userData.kbThemeId, decor: shown(r.boardBase.getObjectByName('customKeyboardDecor')),
        standees, typewriter: shown(r.keyMap.get('KeyQ').mesh.getObjectByName('customKeyTop')), crown: shown(r.keyMap.get('Escape').mesh.getObjectByName('customKeyArtisan')),
      };
      registerCustomKeyboardProvider(null);
      r.dispose();
      return out;
    });
    assert.deepEqual(r.xmas, { shown: true, tree: true, board: '#194c34', breathes: true }, 'the holiday board is worn and its lights breathe frame by frame');
    assert.deepEqual(r.plain, { theme: 'kb_default', decorShown: false, transparent: true }, 'a plain style puts the decoration away');
    assert.equal(r.base, '#3366ff', 'the base colour reaches the board');
    assert.equal(r.accentCap, '#22cc88', 'the accent reaches the caps');
    if (r.shatterAccent !== null) assert.equal(r.shatterAccent, '#22cc88', 'and the shatter debris');
    assert.equal(r.gamepadJelly, true, 'the gamepad wears jelly');
    assert.equal(r.tabletPaper, '#fbf5e8', 'the tablet draws on sketch paper');
    assert.equal(r.modelBeforeWear, false, 'the custom keyboard model is not loaded before one is worn');
    assert.deepEqual(r.custom, { loaded: true, theme: 'kb_custom', decor: true, standees: 2, typewriter: true, crown: true }, 'the custom keyboard with its shapes and standees');
    assert.deepEqual(errors, []);
  });

  for (const spec of SPECIES) test(`${spec.id}: the desk swaps to the gamepad and the tablet over the switch's 380 ms${spec.hooves ? ', the hooves on them,' : ''} and an angry flip ${spec.angerFlips ? 'lifts' : 'never lifts'} the gamepad`, async () => {
    const { page, errors } = await openKit(spec);
    const r = await page.evaluate(async (hoovesOf) => {
      const { resolveGamepadPawPose } = await import('/src/engine/deskGamepad3D.js?v=1');
      const { r, sm } = window.kit.make();
      r._frameScheduler.setPaused(true);
      sm.nextAct = Number.MAX_SAFE_INTEGER;
      const hooves = hoovesOf ? new Function('r', `return ${hoovesOf};`) : null;
      let t = performance.now();
      const frame = () => { t += 16; r._animate(t, true); };
      // Frames from now until the swap settles, as milliseconds.
      const swapMs = () => {
        let n = 0;
        do { frame(); n += 1; } while (r.peripheralSwitch.isAnimating() && n < 100);
        return n * 16;
      };
      const pad = r.deskGamepad;
      const off = (p, q) => +p.distanceTo(q).toFixed(3);
      for (let i = 0; i < 10; i += 1) frame();
      sm.setGamepadActive(true, t);
      const out = { padMs: swapMs(), padShown: pad.group.visible };
      for (let i = 0; i < 30; i += 1) frame();
      const padSpot = (side) => {
        const v = new THREE.Vector3();
        resolveGamepadPawPose(pad, sm.gamepad, side, t, v);
        return v;
      };
      if (hooves) out.hoovesOnPad = hooves(r).map((p, i) => off(p, padSpot(i ? 'R' : 'L')));
      const rest = pad.bodyPivot.position.y;
      sm.triggerKeyboardFlipDemo(t);
      const flipAt = t;
      let top = rest;
      let slamAt = null;
      while (t - flipAt < 2600) {
        frame();
        const y = pad.bodyPivot.position.y;
        if (y > top) top = y;
        if (slamAt === null && top - rest > 0.6 && y - rest < 0.1) slamAt = t - flipAt;
      }
      Object.assign(out, { lift: +(top - rest).toFixed(3), slamAt, back: +(pad.bodyPivot.position.y - rest).toFixed(3), padAfter: pad.group.visible });
      sm.setGamepadActive(false, t);
      sm.setTabletActive(true, t);
      sm.tabletPenDown({ nx: -0.3, ny: 0.1, pressure: 0.7 }, t);
      out.tabletMs = swapMs();
      out.tabletShown = r.deskTablet.group.visible && !pad.group.visible;
      for (let i = 0; i < 30; i += 1) frame();
      if (hooves) {
        const side = r.deskTablet.getDrawSide();
        out.penHoof = off(hooves(r)[side === 'L' ? 0 : 1], r.deskTablet.resolvePawGoalWorld(side, sm.tablet, t, new THREE.Vector3()));
      }
      r.dispose();
      return out;
    }, spec.hooves || null);
    const within = (ms) => ms >= 380 - 32 && ms <= 380 + 32;
    assert.ok(within(r.padMs) && within(r.tabletMs), `each swap takes its 380 ms: gamepad ${r.padMs} ms, tablet ${r.tabletMs} ms`);
    assert.ok(r.padShown && r.tabletShown, `the device in use is shown: ${JSON.stringify(r)}`);
    if (spec.angerFlips) {
      assert.ok(r.lift > 0.6, `the angry pet lifts the gamepad (${r.lift} above its rest)`);
      assert.ok(r.slamAt > 440 && r.slamAt < 700, `and slams it down at about 560 ms (${r.slamAt} ms)`);
    } else {
      assert.ok(r.lift < 0.02, `the calm pet leaves the gamepad on the desk (${r.lift} above its rest)`);
    }
    assert.ok(Math.abs(r.back) < 0.02 && r.padAfter, `the gamepad rests on the desk again after the flip (${r.back})`);
    if (spec.hooves) {
      assert.ok(r.hoovesOnPad.every((d) => d < 0.03), `the hooves on the gamepad's paw spots: ${r.hoovesOnPad}`);
      assert.ok(r.penHoof < 0.03, `the drawing hoof on the pen: ${r.penHoof}`);
    }
    assert.deepEqual(errors, []);
  });

  for (const spec of SPECIES) test(`${spec.id}: a lost WebGL context is answered with a rebuild by the host`, async () => {
    const { page, errors } = await openKit(spec);
    const r = await page.evaluate(async (skin) => {
      const { PetRenderer } = await import('/src/engine/petRenderer.js?v=1');
      const host = document.createElement('div');
      host.style.cssText = 'position:relative;width:420px;height:330px';
      document.body.appendChild(host);
      const sm = new window.kit.PetStateMachine({ skin }, {}, performance.now());
      const pr = new PetRenderer(host, sm, { skin }, {});
      const first = await pr.ready;
      const ext = first.renderer.getContext().getExtension('WEBGL_lose_context');
      ext.loseContext();
      await new Promise((res) => setTimeout(res, 50));
      ext.restoreContext();
      const deadline = performance.now() + 8000;
      while (pr.active === first && performance.now() < deadline) await new Promise((res) => setTimeout(res, 50));
      const second = pr.active;
      await pr.ready;
      const events = pr.getRecoveryDiagnostics().map((e) => e.event);
      const out = {
        rebuilt: second !== first && !!second, sameClass: !!second && second.constructor === window.kit.Ctor, firstDisposed: first.disposed, events,
        canvases: host.querySelectorAll('canvas.cat-3d-canvas').length,
      };
      pr.dispose();
      return out;
    }, spec.firstSkin);
    assert.equal(r.rebuilt, true, 'a new renderer');
    assert.equal(r.sameClass, true, 'of the same species');
    assert.equal(r.firstDisposed, true);
    assert.ok(r.events.includes('webgl_context_restored') && r.events.includes('rebuild_scheduled'), r.events.join());
    assert.equal(r.canvases, 1, 'one canvas afterwards');
    assert.deepEqual(errors, []);
  });

  for (const spec of SPECIES) test(`${spec.id}: a skin texture that is not a PNG, JPEG or WebP data URL loads nothing and warns once per slot`, async () => {
    const { page } = await openKit(spec);
    const r = await page.evaluate(async (s) => {
      const { registerCustomSkinsProvider, getSkinById } = await import('/src/engine/petSkins.js?v=1');
      const bad = ['https://example.invalid/body.png', 'javascript:alert(1)', 'data:image/svg+xml;base64,PHN2Zy8+'];
      const textures = Object.fromEntries(s.textureSlots.map((slot, i) => [slot, bad[i % bad.length]]));
      registerCustomSkinsProvider(() => [{ ...getSkinById(s.customBase || s.firstSkin), ...s.customFields, id: 'remote_tex', isCustom: true, textures }]);
      const requested = [];
      const RealImage = window.Image;
      window.Image = class extends RealImage { set src(v) { requested.push(v); super.src = v; } get src() { return super.src; } };
      const warnings = [];
      const warn = console.warn;
      console.warn = (...a) => { warnings.push(a.join(' ')); };
      const { r } = window.kit.make({ skin: 'remote_tex' });
      r.setSkin('remote_tex');
      await new Promise((res) => setTimeout(res, 200));
      console.warn = warn;
      window.Image = RealImage;
      const out = { requested, warnings: warnings.filter((w) => w.includes(r.constructor.name)), painted: !!new Function('r', `return ${s.painted}`)(r) };
      r.dispose();
      registerCustomSkinsProvider(null);
      return out;
    }, spec);
    assert.deepEqual(r.requested, [], 'nothing fetched');
    assert.equal(r.warnings.length, spec.textureSlots.length, `one warning per refused slot: ${r.warnings.join(' | ')}`);
    assert.ok(r.warnings.every((w) => /refused/.test(w)));
    assert.equal(r.painted, true, 'the painted texture stays');
  });

  for (const spec of SPECIES.filter((s) => s.bodyCanvas)) test(`${spec.id}: a PNG data URL is decoded and drawn over the body; a broken one keeps the painted body`, async () => {
    const { page, errors } = await openKit(spec);
    const r = await page.evaluate(async (s) => {
      const { registerCustomSkinsProvider, getSkinById } = await import('/src/engine/petSkins.js?v=1');
      const c = document.createElement('canvas');
      c.width = 8;
      c.height = 8;
      const g = c.getContext('2d');
      g.fillStyle = '#ff0000';
      g.fillRect(0, 0, 8, 8);
      const red = c.toDataURL('image/png');
      const broken = 'data:image/png;base64,iVBORw0KGgoAAAAN';
      const base = { ...getSkinById(s.firstSkin), ...s.customFields, isCustom: true };
      registerCustomSkinsProvider(() => [{ ...base, id: 'red_tex', textures: { body: red } }, { ...base, id: 'broken_tex', textures: { body: broken } }]);
      const pixel = (r) => {
        const canvas = new Function('r', `return ${s.bodyCanvas}`)(r);
        return [...canvas.getContext('2d').getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data.slice(0, 3)];
      };
      const fetched = [];
      const realFetch = window.fetch;
      window.fetch = (...a) => { fetched.push(String(a[0])); return realFetch(...a); };
      const warn = console.warn;
      console.warn = () => {};
      const { r } = window.kit.make({ skin: 'broken_tex' });
      const painted = pixel(r);
      await new Promise((res) => setTimeout(res, 300));
      const afterBroken = pixel(r);
      r.applyConfig({ skin: 'red_tex' });
      await new Promise((res) => setTimeout(res, 300));
      const afterRed = pixel(r);
      console.warn = warn;
      window.fetch = realFetch;
      r.dispose();
      registerCustomSkinsProvider(null);
      return { painted, afterBroken, afterRed, fetched };
    }, spec);
    assert.deepEqual(r.afterBroken, r.painted, 'a failed decode keeps the painted body');
    assert.deepEqual(r.afterRed, [255, 0, 0], 'the decoded image covers the body texture');
    assert.deepEqual(r.fetched, [], 'images are decoded, never fetched');
    assert.deepEqual(errors, []);
  });

  for (const spec of SPECIES) test(`${spec.id}: repeated rounds of skins, sleeps and breaks reuse their resources; disposal frees them`, async () => {
    const { page, errors } = await openKit(spec);
    const r = await page.evaluate(async (s) => {
      const { registerCustomSkinsProvider, getSkinById, getSkinsForSeries } = await import('/src/engine/petSkins.js?v=1');
      const builtIn = getSkinsForSeries(s.id).filter((k) => !k.isCustom).map((k) => k.id);
      const base = { ...getSkinById(builtIn[builtIn.length - 1]), ...s.customFields, isCustom: true };
      registerCustomSkinsProvider(() => s.roundSkins.map(([id, fields]) => ({ ...base, id, ...fields })));
      const skins = [...builtIn.slice(1), ...s.roundSkins.map(([id]) => id), builtIn[0]];
      const { r, sm } = window.kit.make();
      let t = performance.now();
      const frames = (n) => { for (let i = 0; i < n; i += 1) { t += 16; r._animate(t, true); } };
      const round = () => {
        // In a full outfit: every slot worn while skins, sleep and breaks come and go.
        r.applyConfig(s.outfit);
        frames(3);
        for (const skin of skins) {
          r.applyConfig({ skin });
          frames(3);
        }
        r.applyConfig({ headAccessory: 'glasses' });
        frames(2);
        r.applyConfig({ headAccessory: 'classic' });
        sm.enterSleep(t, { manual: true });
        frames(40);
        sm.wake(t);
        frames(40);
        sm.triggerBreakReminder(t, true);
        frames(40);
        sm.acknowledgeBreak(t);
        frames(60);
      };
      const info = () => ({ geometries: r.renderer.info.memory.geometries, textures: r.renderer.info.memory.textures, programs: r.renderer.info.programs.length });
      // Everything the scene holds drawn once (props a round may not show, such as the other break scene or an
      // idle act's prop), so that later rounds can only add what they leak.
      const drawAll = () => {
        const shown = [];
        r.scene.traverse((o) => { if (!o.visible) { o.visible = true; shown.push(o); } });
        r.renderer.render(r.scene, r.camera);
        for (const o of shown) o.visible = false;
      };
      round();
      drawAll();
      const first = info();
      round();
      round();
      const later = info();
      const gl = r.renderer.getContext();
      // Every geometry and texture the renderer holds is listed with the scene's objects; the renderer's own
      // 'dispose' listener shows which it still holds when it is disposed itself, last.
      const held = (o) => !!(o._listeners && o._listeners.dispose && o._listeners.dispose.length);
      const shared = (o) => !!(o._pavoSharedCachedGeometry || o._pavoSharedCachedTexture || (o.userData && (o.userData._pavoSharedCachedGeometry || o.userData._pavoSharedCachedTexture)));
      const entries = new Set();
      r.scene.traverse((o) => {
        if (o.geometry) entries.add(o.geometry);
        for (const m of [o.material].flat()) {
          if (!m) continue;
          for (const v of Object.values(m)) if (v && v.isTexture) entries.add(v);
          for (const u of Object.values(m.uniforms || {})) if (u && u.value && u.value.isTexture) entries.add(u.value);
        }
      });
      let atRendererDispose = null;
      const disposeRenderer = r.renderer.dispose;
      r.renderer.dispose = function () {
        const left = [...entries].filter(held);
        atRendererDispose = {
          geometries: r.renderer.info.memory.geometries, textures: r.renderer.info.memory.textures, programs: r.renderer.info.programs.length,
          listedGeometries: left.filter((e) => e.isBufferGeometry).length, listedTextures: left.filter((e) => e.isTexture).length,
          notShared: left.filter((e) => !shared(e)).map((e) => `${e.type || e.constructor.name}:${e.name || e.uuid}`),
        };
        return disposeRenderer.call(this);
      };
      r.dispose();
      const lost = gl.isContextLost();
      // Twenty builds and disposals leave no context behind.
      for (let i = 0; i < 20; i += 1) window.kit.make().r.dispose();
      const probe = document.createElement('canvas').getContext('webgl2');
      registerCustomSkinsProvider(null);
      return { first, later, lost, atRendererDispose, probe: !!probe, hosts: document.querySelectorAll('canvas.cat-3d-canvas').length };
    }, spec);
    const left = r.atRendererDispose;
    assert.deepEqual(left.notShared, [], 'every entry the renderer still holds belongs to a shared cache');
    assert.deepEqual([left.geometries, left.textures], [left.listedGeometries, left.listedTextures], 'and none it holds is unlisted');
    assert.equal(left.programs, 0, 'no program outlives its materials');
    assert.deepEqual(r.later, r.first, 'more rounds keep renderer.info.memory and programs');
    assert.equal(r.lost, true, 'disposal releases the WebGL context');
    assert.equal(r.probe, true, 'a new context is still available after 20 builds');
    assert.equal(r.hosts, 0, 'no canvas left in the hosts');
    assert.deepEqual(errors, []);
  });
}

export { speciesContract };
