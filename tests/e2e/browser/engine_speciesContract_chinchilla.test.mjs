// The species renderer contract for the chinchilla (engine_speciesContract.mjs).
import { speciesContract } from './engine_speciesContract.mjs';

await speciesContract('chinchilla');
