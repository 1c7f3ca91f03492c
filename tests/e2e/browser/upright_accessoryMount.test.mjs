// The upright species (frog, hamster) and the shop accessory mount in Chromium with real WebGL: the mount
// module loads once; a build without it warns once and keeps the built-in items; with a mount, the rig's groups
// are handed over (head in head space, neck and back in torso space), a shop item asked before the mount
// arrived is worn after it, and every frame shows the slots that may show and updates the handle.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEngineHarness } from './engine_harness.mjs';

let harness;
before(async () => { harness = await startEngineHarness(); });
after(async () => { await harness?.close(); });

const SPECIES = [
  { species: 'frog', module: '/src/engine/frogRenderer.js?v=1', cls: 'FrogDeskRenderer', skin: 'moss_mochi', ears: 0, sm: ['/src/engine/frogStateMachine.js?v=1', 'FrogStateMachine'] },
  { species: 'hamster', module: '/src/engine/hamsterRenderer.js?v=1', cls: 'HamsterDeskRenderer', skin: 'golden_hamster', ears: 2, sm: ['/src/engine/stateMachine.js?v=1', 'PetStateMachine'] },
];

for (const s of SPECIES) {
  test(`${s.species}: the accessory mount, present or missing, and a scripted mount's groups, slots and frames`, async () => {
    const { page, errors } = await harness.open();
    const warnings = [];
    page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
    const out = await page.evaluate(async (s) => {
      const Renderer = (await import(s.module))[s.cls];
      const present = (await fetch('/src/engine/species/accessoryMount.js')).ok;
      const Machine = (await import(s.sm[0]))[s.sm[1]];
      const make = (config) => {
        const host = document.createElement('div');
        host.style.cssText = 'position:relative;width:420px;height:330px';
        document.body.appendChild(host);
        const cfg = { skin: s.skin, ...config };
        return new Renderer(host, new Machine(cfg, {}, performance.now()), cfg, {});
      };
      // The same specifier settles with the renderers' own load of it.
      const settle = async () => {
        await import('/src/engine/species/accessoryMount.js?v=1').catch(() => null);
        await new Promise((res) => setTimeout(res, 20));
      };
      // The real build: two renderers share one load of the mount module.
      const a = (make({ headAccessory: 'classic' }));
      const b = (make({ headAccessory: 'classic' }));
      await settle();
      let t = performance.now();
      for (let i = 0; i < 5; i += 1) { t += 16; a._animate(t, true); }
      const real = {
        present, mounted: !!a.shopAccessories, sameModule: a._accessoryMount === b._accessoryMount,
        classic: a.headphoneModels.classic.visible, head: a._activeHeadAccessory,
      };
      // A scripted mount.
      const calls = { mount: [], show: [], update: 0, ctx: null };
      const fake = {
        mountRendererAccessories(r, opts) {
          calls.mount.push(opts);
          r.shopAccessories = {
            has: (id) => id === 'top_hat' || id === 'work_badge',
            update: (now, rm, ctx) => { calls.update += 1; calls.ctx = ctx; },
          };
        },
        showActiveAccessories(r, show) { calls.show.push({ ...show }); },
      };
      const c = (make({ headAccessory: 'top_hat', bodyAccessory: 'work_badge' }));
      const before = { head: c.config.headAccessory, body: c.config.bodyAccessory };
      c._mountShopAccessories(fake);
      const o = calls.mount[0];
      const mounted = {
        before, head: c._activeHeadAccessory, body: c._activeBodyAccessory, species: o.species,
        headInHead: o.headGroup && o.headGroup.parent === c.head, neckInTorso: o.neckGroup && o.neckGroup.parent === c.torso,
        neckAt: o.neckGroup && o.neckGroup.position.toArray(), backAt: o.wingsGroup && o.wingsGroup.position.toArray(),
        bodyMesh: o.bodyMesh === c.bodyMesh, arms: o.getArmMeshes().every((m) => m && m.isMesh),
        ears: (o.earGroups || []).filter((g) => g && g.isObject3D).length,
      };
      t = performance.now();
      for (let i = 0; i < 3; i += 1) { t += 16; c._animate(t, true); }
      const awakeShow = calls.show[calls.show.length - 1];
      const updates = calls.update;
      const ctxFilled = !!calls.ctx && calls.ctx === c.accessoryMotionCtx && Number.isFinite(calls.ctx.dt);
      c.applyConfig({ headphoneMode: 'off' });
      for (let i = 0; i < 3; i += 1) { t += 16; c._animate(t, true); }
      const offShow = calls.show[calls.show.length - 1];
      // A mount that arrives after the renderer is gone is dropped.
      const d = (make({}));
      d.dispose();
      const mountsBefore = calls.mount.length;
      d._mountShopAccessories(fake);
      return {
        real, mounted, awakeShow, offShow, updates, ctxFilled, headGroupOff: c.headAccessoryGroup.visible,
        disposedMounted: calls.mount.length !== mountsBefore,
      };
    }, s);
    assert.deepEqual(errors, []);
    assert.ok(out.real.sameModule, 'one module for every renderer');
    assert.equal(out.real.classic, true, 'the built-in headphones show with or without the mount');
    if (out.real.present) {
      assert.equal(out.real.mounted, true, 'the mount module of this build is used');
    } else {
      assert.equal(out.real.mounted, false);
      assert.equal(warnings.filter((w) => w.includes('shop accessory mount missing')).length, 1, `one warning: ${warnings}`);
    }
    const m = out.mounted;
    assert.deepEqual(m.before, { head: null, body: null }, 'shop items wait for their builder');
    assert.equal(m.head, 'top_hat', 'the asked hat is worn once the mount arrives');
    assert.equal(m.body, 'work_badge');
    assert.equal(m.species, s.species);
    assert.ok(m.headInHead && m.neckInTorso && m.bodyMesh && m.arms, JSON.stringify(m));
    assert.deepEqual(m.neckAt, [0, 0, 0], 'neck items are laid in torso space');
    assert.deepEqual(m.backAt, [0, 0, 0]);
    assert.equal(m.ears, s.ears);
    assert.deepEqual(out.awakeShow, { head: true, face: true, body: true, wings: true });
    assert.ok(out.updates >= 3 && out.ctxFilled, 'the handle is updated every frame with the filled context');
    assert.deepEqual(out.offShow, { head: false, face: false, body: false, wings: false });
    assert.equal(out.headGroupOff, false);
    assert.equal(out.disposedMounted, false);
  });
}
