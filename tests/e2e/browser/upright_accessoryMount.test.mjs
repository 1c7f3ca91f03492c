// The upright species (frog, hamster) and the shop accessory mount in Chromium with real WebGL: the handle is
// mounted while the renderer is built, so shop items in the first config are worn before the first frame; the
// rig's groups are handed over (head items under the head, neck and back items in torso space), every frame
// shows exactly the slots that may show and updates the handle with the filled motion context.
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
  test(`${s.species}: shop items worn from the first config, on the rig's groups, shown and updated each frame`, async () => {
    const { page, errors } = await harness.open();
    const warnings = [];
    page.on('console', (m) => { if (m.type() === 'warning' || m.type() === 'error') warnings.push(m.text()); });
    const out = await page.evaluate(async (s) => {
      const Renderer = (await import(s.module))[s.cls];
      const Machine = (await import(s.sm[0]))[s.sm[1]];
      const host = document.createElement('div');
      host.style.cssText = 'position:relative;width:420px;height:330px';
      document.body.appendChild(host);
      const cfg = { skin: s.skin, headAccessory: 'painter_beret', bodyAccessory: 'work_badge', wingsAccessory: 'angel_wings', headphoneMode: 'always' };
      const r = new Renderer(host, new Machine(cfg, {}, performance.now()), cfg, {});
      if (r._frameScheduler) r._frameScheduler.setPaused(true);
      const hat = r.shopAccessories.getModel('painter_beret');
      const badge = r.shopAccessories.getModel('work_badge');
      const wings = r.shopAccessories.getModel('angel_wings');
      const under = (o, g) => { for (let p = o && o.parent; p; p = p.parent) if (p === g) return true; return false; };
      const shownChain = (o) => { for (let p = o; p; p = p.parent) if (!p.visible) return false; return !!o; };
      const g = r._accessoryGroups;
      const atBuild = {
        head: r._activeHeadAccessory, body: r._activeBodyAccessory, wings: r._activeWingsAccessory, built: !!(hat && badge && wings),
        hatOnHead: under(hat, r.headAccessoryGroup) && under(r.headAccessoryGroup, r.head),
        badgeInTorso: under(badge, r.neckAccessoryGroup) && r.neckAccessoryGroup.parent === r.torso,
        wingsOnBack: under(wings, r.backAccessoryGroup) && r.backAccessoryGroup.parent === r.torso,
        groups: !!g && g.head === r.headAccessoryGroup && g.neck === r.neckAccessoryGroup && g.wings === r.backAccessoryGroup,
        neckAt: r.neckAccessoryGroup.position.toArray(), backAt: r.backAccessoryGroup.position.toArray(),
      };
      const calls = { update: 0, ctx: null };
      const realUpdate = r.shopAccessories.update.bind(r.shopAccessories);
      r.shopAccessories.update = (now, rm, ctx) => { calls.update += 1; calls.ctx = ctx; return realUpdate(now, rm, ctx); };
      let t = performance.now();
      for (let i = 0; i < 4; i += 1) { t += 16; r._animate(t, true); }
      const awake = {
        hat: shownChain(hat), badge: shownChain(badge), wings: shownChain(wings), updates: calls.update,
        ctx: !!calls.ctx && calls.ctx === r.accessoryMotionCtx && Number.isFinite(calls.ctx.dt) && calls.ctx.dt > 0,
      };
      // Taking the hat off hides it at once; the others stay.
      r.applyConfig({ headAccessory: null });
      t += 16; r._animate(t, true);
      const hatOff = { hat: !!r.shopAccessories.getModel('painter_beret') && shownChain(r.shopAccessories.getModel('painter_beret')), badge: shownChain(badge) };
      r.applyConfig({ headAccessory: 'painter_beret', headphoneMode: 'off' });
      for (let i = 0; i < 2; i += 1) { t += 16; r._animate(t, true); }
      const off = { hat: shownChain(r.shopAccessories.getModel('painter_beret')), badge: shownChain(badge), wings: shownChain(wings) };
      // The built-in headphones still answer through the same slots.
      r.applyConfig({ headAccessory: 'classic', bodyAccessory: null, wingsAccessory: null, headphoneMode: 'always' });
      for (let i = 0; i < 2; i += 1) { t += 16; r._animate(t, true); }
      const classic = shownChain(r.headphoneModels.classic);
      // A fur hood covers the body: the badge and the wings are hidden, not only told so.
      const hood = {};
      for (const material of ['classic', 'fur']) {
        r.applyConfig({ headAccessory: 'plush_hood_bear', headAccessoryMaterial: material, bodyAccessory: 'work_badge', wingsAccessory: 'angel_wings' });
        for (let i = 0; i < 2; i += 1) { t += 16; r._animate(t, true); }
        const m = (id) => shownChain(r.shopAccessories.getModel(id));
        hood[material] = { hood: m('plush_hood_bear'), badge: m('work_badge'), wings: m('angel_wings') };
      }
      const ears = (r.shopAccessories && r._accessoryMountFields().earGroups || []).filter((e) => e && e.isObject3D).length;
      r.dispose();
      return { atBuild, awake, hatOff, off, classic, ears, hood };
    }, s);
    assert.deepEqual(errors, []);
    assert.deepEqual(warnings, []);
    const b = out.atBuild;
    assert.deepEqual([b.head, b.body, b.wings], ['painter_beret', 'work_badge', 'angel_wings'], 'the first config\'s shop items are worn');
    assert.ok(b.built && b.hatOnHead && b.badgeInTorso && b.wingsOnBack && b.groups, JSON.stringify(b));
    assert.deepEqual(b.neckAt, [0, 0, 0], 'neck items are laid in torso space');
    assert.deepEqual(b.backAt, [0, 0, 0]);
    assert.deepEqual(out.awake, { hat: true, badge: true, wings: true, updates: 4, ctx: true });
    assert.deepEqual(out.hatOff, { hat: false, badge: true });
    assert.deepEqual(out.off, { hat: false, badge: false, wings: false }, 'headphones mode "off" hides every slot');
    assert.equal(out.classic, true);
    assert.deepEqual(out.hood, { classic: { hood: true, badge: true, wings: true }, fur: { hood: true, badge: false, wings: false } });
    assert.equal(out.ears, s.ears);
  });
}
