// Try-on checkouts: the plan of what is redeemed, applied, taken off or refused, and the all-or-nothing batch.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as T from '../../../frontend-dist/src/engine/shopTryOn.js';

const { buildTryOnCheckoutPlan, applyTryOnBatchTransaction, resolveEffectiveTryOnOutfit } = T;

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

test('draft toggles: add, take off, revert, restyle and the default mouse', () => {
  const frozen = (d) => Object.freeze({ slots: Object.freeze(Object.fromEntries(Object.entries(d.slots).map(([k, v]) => [k, Object.freeze(v)]))) });
  const empty = frozen(T.createEmptyTryOnDraft());
  const steps = [
    // [draft before, id, style, action, slot entry after]
    [empty, 'star_clip', {}, 'unequipped_preview', { accessoryId: null }],
    [{ slots: { head: { accessoryId: null } } }, 'star_clip', {}, 'reverted', undefined],
    [empty, 'star_clip', { color: '#ABCDEF' }, 'added', { accessoryId: 'star_clip', color: '#abcdef', scale: 1, material: 'classic' }],
    [empty, 'painter_beret', {}, 'added', { accessoryId: 'painter_beret', color: 'default', scale: 1, material: 'classic' }],
    [{ slots: { head: { accessoryId: 'painter_beret', color: 'default', scale: 1 } } }, 'painter_beret', {}, 'reverted', undefined],
    [empty, 'plush_hood_bear', { material: ' FUR ', scale: 1.234 }, 'added', { accessoryId: 'plush_hood_bear', color: 'default', scale: 1.25, material: 'fur' }],
    [empty, 'mouse_bone', {}, 'unequipped_preview', { accessoryId: 'mouse_little_mouse', color: 'default', scale: 1, material: 'classic' }],
    [{ slots: { mouse: { accessoryId: 'mouse_little_mouse' } } }, 'mouse_bone', {}, 'reverted', undefined],
    [empty, 'cool_shades', { color: 'nonsense' }, 'added', { accessoryId: 'cool_shades', color: 'default', scale: 1, material: 'classic' }],
  ];
  for (const [before, id, style, action, after] of steps) {
    const d = frozen({ slots: { ...before.slots } });
    const r = T.toggleTryOnItem(d, owner, 'cat', 'normal', id, style);
    const slot = r.slot;
    assert.equal(r.action, action, `${id} ${JSON.stringify(style)}: action`);
    assert.deepEqual(r.draft.slots[slot], after, `${id}: entry`);
  }
  const own = { ...owner, equippedBySpecies: { cat: { head: 'star_clip' } } };
  assert.equal(T.toggleTryOnItem(empty, own, 'cat', 'normal', 'mouse_little_mouse').action, 'noop', 'the equipped default mouse');
  assert.equal(T.toggleTryOnItem(empty, owner, 'spider', 'normal', 'mouse_bone').action, 'invalid', 'a mouse the spider cannot hold');
  assert.equal(T.toggleTryOnItem(empty, owner, 'cat', 'normal', '').ok, false, 'no id');
  const styled = T.toggleTryOnItem(empty, owner, 'cat', 'normal', 'star_clip');
  assert.equal(styled.draft.slots.head.accessoryId, null);
  assert.deepEqual(empty.slots, {}, 'the argument is never changed');
  assert.equal(T.hasTryOnDraft(styled.draft), true);
  assert.equal(T.hasTryOnDraft(null), false, 'a missing draft is empty');
  assert.deepEqual(T.getTryOnDraftSlot(styled.draft, 'head'), { accessoryId: null });
  assert.equal(T.getTryOnDraftSlot(styled.draft, 'tail'), null, 'unknown slot');
  assert.deepEqual(T.clearTryOnSlot(styled.draft, 'head'), { slots: {} });
});

test('draft restyles and take-offs keep what was drafted before', () => {
  const d = { slots: { head: { accessoryId: 'plush_hood_bear', color: '#112233', scale: 0.8, material: 'fur' } } };
  const r = T.updateTryOnSlotStyle(d, owner, 'cat', 'normal', 'plush_hood_bear', { scale: 1.2 });
  assert.deepEqual(r.draft.slots.head, { accessoryId: 'plush_hood_bear', color: '#112233', scale: 1.2, material: 'fur' }, 'only the size changes');
  const other = T.updateTryOnSlotStyle(d, owner, 'cat', 'normal', 'plush_hood_panda', { material: 'fur' });
  assert.deepEqual(other.draft.slots.head, { accessoryId: 'plush_hood_panda', color: 'default', scale: 1, material: 'fur' }, 'another member starts from its stored style');
  const stored = T.updateTryOnSlotStyle(null, owner, 'cat', 'normal', 'star_clip', {});
  assert.equal(stored.draft.slots.head.color, '#123456', 'the stored colour of the species');
  assert.deepEqual(T.updateTryOnSlotStyle(d, owner, 'spider', 'normal', 'bell_collar', {}), { ok: false, slot: 'body', draft: d }, 'incompatible');
  const cases = [
    ['head', { accessoryId: null }], ['face', undefined], ['mouse', { accessoryId: 'mouse_little_mouse', color: 'default', scale: 1, material: 'classic' }],
  ];
  for (const [slot, want] of cases) assert.deepEqual(T.setTryOnSlotUnequipped(d, owner, 'cat', 'normal', slot).slots[slot], want, `take off ${slot}`);
  const plain = { ...owner, equippedBySpecies: { cat: { head: 'star_clip' } } };
  assert.equal('mouse' in T.setTryOnSlotUnequipped({ slots: { mouse: { accessoryId: 'mouse_bone' } } }, plain, 'cat', 'normal', 'mouse').slots, false, 'default mouse already worn');
  assert.deepEqual(T.setTryOnSlotUnequipped(d, owner, 'cat', 'normal', 'tail'), d, 'unknown slot');
});

test('species picker helpers', () => {
  const list = [{ id: 'cat', name: '小猫' }, { id: 'corgi', name: '柯基', aliases: ['Dog'] }, { id: 'sheep', name: '小羊' }, 5];
  const cases = [['', ['cat', 'corgi', 'sheep', undefined]], ['  小 ', ['cat', 'sheep']], ['DOG', ['corgi']], ['CAT', ['cat']], ['zz', []]];
  for (const [q, want] of cases) assert.deepEqual(T.filterAnimalSeries(list, q).map((e) => e && e.id), want, `query ${JSON.stringify(q)}`);
  assert.deepEqual(T.filterAnimalSeries('x', 'a'), [], 'not a list');
  const keys = [
    [[7, 'ArrowDown', 8, 3], 7], [[7, 'ArrowRight', 8], 0], [[0, 'ArrowLeft', 8], 7], [[1, 'ArrowDown', 8], 4], [[4, 'ArrowUp', 8], 1],
    [[1, 'ArrowUp', 8], 1], [[3, 'Home', 8], 0], [[3, 'End', 8], 7], [[3, 'Tab', 8], -1], [[0, 'ArrowRight', 0], -1],
    [[20, 'ArrowLeft', 8], 6], [[2, 'ArrowDown', 8, 'x'], 5], [[2, 'ArrowDown', 8, 0], 3],
  ];
  for (const [args, want] of keys) assert.equal(T.resolveSpeciesGridNextIndex(...args), want, JSON.stringify(args));
});
