// Try-on checkouts: the plan of what is redeemed, applied, taken off or refused, and the all-or-nothing batch.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildTryOnCheckoutPlan, applyTryOnBatchTransaction, resolveEffectiveTryOnOutfit } from '../../../frontend-dist/src/engine/shopTryOn.js';

const DEC_10 = new Date(2026, 11, 10, 12).getTime();
const JAN_2 = new Date(2027, 0, 2, 12).getTime();
const owner = {
  stars: 200, lifetimeStars: 300, unlockedIds: ['star_clip', 'mouse_bone'],
  equippedBySpecies: { cat: { head: 'star_clip', mouse: 'mouse_bone' } }, accessoryColors: { 'cat:star_clip': '#123456' },
};
const draft = (slots) => ({ slots });

test('the plan: redeem, restyle, take off and refuse, each slot once', () => {
  const plan = buildTryOnCheckoutPlan(owner, 'cat', 'normal', draft({
    head: { accessoryId: 'star_clip', color: '#654321', scale: 1 }, face: { accessoryId: 'cool_shades', color: 'default', scale: 1.1 },
    body: { accessoryId: 'xmas_cat_cape' }, wings: { accessoryId: 'ocean_tide_wings' }, mouse: { accessoryId: null },
  }), { now: JAN_2 });
  assert.deepEqual(plan.toRedeem.map((r) => [r.slot, r.id, r.price, r.color, r.scale]), [['face', 'cool_shades', 80, 'default', 1.1]]);
  assert.deepEqual(plan.toEquipOwned.map((r) => [r.id, r.slotChanged, r.styleChanged]), [['star_clip', false, true]]);
  assert.deepEqual(plan.toUnequipSlots, [{ slot: 'mouse', previousId: 'mouse_bone' }]);
  assert.deepEqual(plan.blocked.map((b) => [b.slot, b.reason, b.label]), [['body', 'expired', '圣诞限定已下架'], ['wings', 'milestone_only', '图鉴解锁 100 种']]);
  assert.deepEqual([plan.totalCost, plan.shortfall, plan.canAfford, plan.hasChanges, plan.draftCount], [80, 0, true, true, 5]);
  const tiny = buildTryOnCheckoutPlan(owner, 'cat', 'normal', draft({ head: { accessoryId: 'star_clip', color: '#123456', scale: 1.004 } }));
  assert.equal(tiny.hasChanges, false, 'a size change under 0.005 is none');
  const chef = buildTryOnCheckoutPlan(owner, 'cat', 'normal', draft({ head: { accessoryId: 'chef_toque_hat' } }));
  assert.equal(chef.blocked[0].label, '图鉴里程碑专属');
  const fur = resolveEffectiveTryOnOutfit(owner, 'cat', 'normal', draft({ head: { accessoryId: 'plush_hood_bear', material: 'fur' } }));
  assert.deepEqual([fur.bodySuppressedByFur, fur.slots.head.isOwned, fur.slots.mouse.id], [true, false, 'mouse_bone']);
});

test('the batch: all redemptions or none, owned changes without any, and the reasons', () => {
  const two = draft({ head: { accessoryId: 'painter_beret' }, wings: { accessoryId: 'butterfly_wings', color: '#00ff00' } });
  const poor = applyTryOnBatchTransaction(owner, 'cat', 'normal', two, { now: DEC_10 });
  assert.deepEqual([poor.ok, poor.reason, poor.required, poor.stars, poor.state.stars], [false, 'insufficient_stars', 300, 200, 200]);
  const one = applyTryOnBatchTransaction(owner, 'cat', 'focus', two, { selectedRedeemIds: ['butterfly_wings'], now: DEC_10 });
  assert.deepEqual([one.ok, one.redeemedIds, one.equippedIds, one.totalSpent, one.stars], [true, ['butterfly_wings'], ['butterfly_wings'], 150, 50]);
  assert.equal(one.state.sceneOutfitsBySpecies.cat.focus.wings, 'butterfly_wings');
  assert.equal(one.state.accessoryColors['cat:focus:butterfly_wings'], '#00ff00', 'the drafted colour goes with it');
  assert.equal(one.state.equippedBySpecies.cat.wings, null);
  const none = applyTryOnBatchTransaction(owner, 'cat', 'normal', two, { selectedRedeemIds: [], now: DEC_10 });
  assert.deepEqual([none.ok, none.reason], [false, 'no_changes']);
  const off = applyTryOnBatchTransaction(owner, 'cat', 'normal', draft({ head: { accessoryId: null }, face: { accessoryId: 'round_glasses' } }), { selectedRedeemIds: [] });
  assert.deepEqual([off.ok, off.unequippedSlots, off.equippedIds, off.state.equippedBySpecies.cat.head, off.state.equippedBySpecies.cat.face], [true, ['head'], ['round_glasses'], null, 'round_glasses']);
  assert.equal(applyTryOnBatchTransaction(owner, 'cat', 'normal', null).reason, 'no_changes');
});
