// Recycle phase lengths and the species' ways of eating a file dropped on the pet.
import { ownValue } from './storeUtils.js?v=1';

const RECYCLE_PHASE_DURATIONS_MS = Object.freeze({
  consumeNormal: 1460, consumeEnhanced: 1940, catBuryNormal: 2250, catBuryEnhanced: 2550,
  corgiBuryNormal: 2850, corgiBuryEnhanced: 3100, frogNormal: 1820, frogEnhanced: 2100,
  capybaraNormal: 2100, capybaraEnhanced: 2400, reject: 820, leaveSad: 720, shelfAccept: 560,
});

const SPECIES_RECYCLE_ACTIONS = Object.freeze({
  cat: Object.freeze(['cat_push', 'cat_bury']),
  frog: Object.freeze(['frog_tongue']),
  hamster: Object.freeze(['hamster_stuff']),
  spider: Object.freeze(['spider_cocoon']),
  capybara: Object.freeze(['capybara_chew']),
  corgi: Object.freeze(['corgi_shake_dig']),
  chinchilla: Object.freeze(['chinchilla_vortex']),
  sheep: Object.freeze(['sheep_cloud_puff']),
});

const D = RECYCLE_PHASE_DURATIONS_MS;
const CONSUME_DURATIONS = Object.freeze({
  cat_bury: [D.catBuryNormal, D.catBuryEnhanced],
  corgi_shake_dig: [D.corgiBuryNormal, D.corgiBuryEnhanced],
  frog_tongue: [D.frogNormal, D.frogEnhanced],
  capybara_chew: [D.capybaraNormal, D.capybaraEnhanced],
});

// The action for a variant number: the whole part of its absolute value picks from the species' list.
function resolveSpeciesRecycleAction(species, variant) {
  const list = ownValue(SPECIES_RECYCLE_ACTIONS, species) || SPECIES_RECYCLE_ACTIONS.cat;
  const n = Number(variant);
  const index = Number.isFinite(n) ? Math.floor(Math.abs(n)) % list.length : 0;
  return list[index];
}

function getRecycleConsumeDurationMs(action, enhanced) {
  const pair = CONSUME_DURATIONS[action] || [D.consumeNormal, D.consumeEnhanced];
  return enhanced ? pair[1] : pair[0];
}

export { RECYCLE_PHASE_DURATIONS_MS, SPECIES_RECYCLE_ACTIONS, resolveSpeciesRecycleAction, getRecycleConsumeDurationMs };
