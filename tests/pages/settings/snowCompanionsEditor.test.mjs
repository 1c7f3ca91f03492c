import { test } from 'node:test';
import assert from 'node:assert/strict';
import { companionPetSpecies, companionStepPatch } from '../../../frontend-dist/src/settings/snowCompanionsEditor.js';

const counts = (over) => ({ cat: 0, spider: 0, frog: 0, capybara: 0, corgi: 0, hamster: 0, chinchilla: 0, sheep: 0, ...over });

test('companion steps stay within 0..2 per species and 8 in all, and switch the preset to custom', () => {
  const eight = { snowCompanionPreset: 'custom', snowCompanionCounts: counts({ corgi: 2, cat: 2, frog: 2, sheep: 2 }) };
  const cases = [
    { name: 'full roster: + refused', args: [eight, 'cat', 'hamster', 1], want: null },
    { name: 'full roster: − works', args: [eight, 'cat', 'corgi', -1],
      want: { snowCompanionsEnabled: true, snowCompanionPreset: 'custom', snowCompanionCounts: counts({ corgi: 1, cat: 2, frog: 2, sheep: 2 }) } },
    { name: 'below 0 refused', args: [eight, 'cat', 'hamster', -1], want: null },
    { name: 'above 2 refused', args: [{ snowCompanionPreset: 'custom', snowCompanionCounts: counts({ frog: 2 }) }, 'cat', 'frog', 1], want: null },
    { name: 'follow_pet starts from the pet, even when off', args: [{ snowCompanionsEnabled: false, snowCompanionPreset: 'follow_pet' }, 'frog', 'cat', 1],
      want: { snowCompanionsEnabled: true, snowCompanionPreset: 'custom', snowCompanionCounts: counts({ frog: 1, cat: 1 }) } },
    { name: 'all eight then one more refused', args: [{ snowCompanionPreset: 'all_eight' }, 'cat', 'cat', 1], want: null },
  ];
  for (const c of cases) assert.deepEqual(companionStepPatch(...c.args), c.want, c.name);
});

test('the pet species for the companions: the known skin, else the runtime, else the series', () => {
  assert.equal(companionPetSpecies({ skin: 'moss_mochi' }, { snow: { activeSpecies: 'sheep' } }), 'frog');
  assert.equal(companionPetSpecies({ skin: 'custom_unknown' }, { snow: { activeSpecies: 'sheep' } }), 'sheep');
  assert.equal(companionPetSpecies({ skin: 'custom_unknown' }, {}), 'cat');
});
