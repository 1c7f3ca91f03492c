// The frog's idle act pools.

const FROG_IDLE_ACT_POOL = Object.freeze([
  'croak', 'croak', 'blow_bubble', 'blow_bubble', 'tongue_nose', 'frog_stretch', 'frog_cheek_alt', 'frog_nod_doze',
  'frog_tiny_hop', 'lookL', 'lookR', 'tilt',
]);
const FROG_DEEP_IDLE_ACT_POOL = Object.freeze([...FROG_IDLE_ACT_POOL, 'frog_happy_chorus', 'frog_happy_chorus']);

export { FROG_IDLE_ACT_POOL, FROG_DEEP_IDLE_ACT_POOL };
