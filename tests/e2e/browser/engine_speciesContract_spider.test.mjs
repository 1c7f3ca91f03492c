// The species renderer contract for the spider (engine_speciesContract.mjs).
import { speciesContract } from './engine_speciesContract.mjs';

await speciesContract('spider');
