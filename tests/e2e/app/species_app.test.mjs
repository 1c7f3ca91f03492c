// Every species of the build in the real app: a settings.json left with the species' default skin brings up,
// after a restart, that species' own renderer class, drawing a frame within 3 % of its gallery golden whose
// opaque pixels the hit rectangles cover. PAWVELLA_POSE_SPECIES=frog,hamster runs only those species.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchSpecies, drawnState, compareWithGolden, DEFAULT_SKINS, buildSpecies } from '../lib/speciesApp.mjs';

const onlySpecies = (process.env.PAWVELLA_POSE_SPECIES || '').split(',').map((s) => s.trim()).filter(Boolean);

test('each species drawn by the real app from its skin in settings.json', { timeout: 900000 }, async (t) => {
  const all = await buildSpecies();
  assert.ok(all.includes('cat'), `species of the build: ${all}`);
  for (const species of all.filter((s) => !onlySpecies.length || onlySpecies.includes(s))) {
    await t.test(species, async () => {
      const { box, pet } = await launchSpecies(species);
      try {
        const drawn = await drawnState(pet, species);
        assert.deepEqual([drawn.species, drawn.ownClass, drawn.skin], [species, true, DEFAULT_SKINS[species]], `the ${species}'s class draws: ${JSON.stringify(drawn)}`);
        if (species === 'frog') assert.equal(drawn.machine, 'FrogStateMachine', 'the frog runs on its own machine');
        const { ratio, coverage, opaque } = await compareWithGolden(pet, species);
        assert.ok(opaque > 2000, `the pet is drawn (${opaque} opaque pixels)`);
        assert.ok(ratio <= 0.03, `${(ratio * 100).toFixed(2)} % of pixels differ from the gallery golden`);
        assert.ok(coverage >= 0.98, `${(coverage * 100).toFixed(1)} % of opaque pixels inside the hit rectangles`);
      } finally {
        pet.close();
        await box.dispose();
      }
    });
  }
});
