// The corgi's built-in skin with its full palette, and its timing table.

const deepFreeze = (o) => {
  for (const v of Object.values(o)) if (v && typeof v === 'object') Object.freeze(v);
  return Object.freeze(o);
};

const CORGI_SKINS = Object.freeze([
  deepFreeze({
    id: 'golden_corgi', species: 'corgi', name: '吐司柯基', swatch: '#f0b35e', swatchRing: '#4a2e1d',
    fur: '#f0b35e', furShade: '#da963d', furLight: '#f8ca82', cream: '#fffdf8', creamShade: '#ede1d0',
    earOuter: '#eeb05a', earInner: '#fff6e8', earRim: '#4a2e1d', nose: '#3a2216', eye: '#331e14', eyeSpark: '#ffffff',
    tongue: '#f4858e', tongueCrease: '#dc606d', blush: '#f7969e', blushPet: '#f27684',
    toeBean: '#4a2e1d', paw: '#fffdf8', line: '#4a2e1d', halo: '#f5ede0',
    goggleLeather: '#6b4226', goggleBrass: '#d4a259', goggleLens: '#3b2e28', scarf: '#d9483b', scarfShade: '#b3352a',
    headphones: '#6fa382', hitColor: '#ffc65c',
    deskTheme: {
      base: '#4a3324', keyPlain: '#fffdf8', keyMod: '#f5ebdc', keyAccent: '#ee9b38',
      mouseBody: '#fffdf8', mouseRim: '#4a3324', mouseLine: '#4a3324', mouseWheel: '#ee9b38',
    },
    isCustom: false,
  }),
]);

const CORGI_TIMING = Object.freeze({
  BUTT_EAR_WIGGLE_MS: 680, BUTT_HAPPY_MS: 800, PANT_PERIOD_MS: 290, FAST_TYPING_RATE: 2.4, BUTT_SPRING_K: 245, BUTT_SPRING_C: 11,
  BUTT_WIGGLE_K: 195, BUTT_WIGGLE_C: 10, EAR_SPRING_K: 265, EAR_SPRING_C: 11.5, SLEEP_ENTER_MS: 640, SLEEP_WAKE_MS: 680,
  SLEEP_HANDOFF: 0.5, DREAM_TWITCH_MIN_MS: 4800, DREAM_TWITCH_MAX_MS: 9200,
});

export { CORGI_SKINS, CORGI_TIMING };
