// The chinchilla's built-in skin with its full palette, its timing table, body scale and the chevrons of its
// belly.

const deepFreeze = (o) => {
  for (const v of Object.values(o)) if (v && typeof v === 'object') Object.freeze(v);
  return Object.freeze(o);
};

const CHINCHILLA_SKINS = Object.freeze([
  deepFreeze({
    id: 'latte_chinchilla', species: 'chinchilla', name: '拿铁龙猫', swatch: '#967259', swatchRing: '#2d2520',
    fur: '#967259', furShade: '#7d5d47', furLight: '#b49074', belly: '#fcf8f0', bellyShade: '#eee5d8', chevron: '#c9aa90',
    earOuter: '#967259', earInner: '#e2cbb9', earRim: '#2d2520', eyeWhite: '#ffffff', pupil: '#2a221d', eyeSpark: '#ffffff',
    nose: '#2d2520', mouth: '#2d2520', mouthInner: '#e08b8d', toothWhite: '#fffdf8', whisker: '#332924', line: '#2d2520', halo: '#f4efe6',
    blush: '#f4a8ad', blushPet: '#ec7c87', paw: '#8c6a52', claw: '#634837',
    leafGreen: '#75b860', leafShade: '#538e42', leafVein: '#b9e39e',
    mushroomRed: '#df5c52', mushroomRedDark: '#b84239', mushroomDot: '#fffbf2', mushroomGill: '#f4e6cf', mushroomStem: '#faf3e6',
    acornBody: '#b67848', acornShade: '#8d562e', acornCap: '#6c4930',
    miniWhite: '#fbf7f1', miniShade: '#ebe5dc', flowerWhite: '#fffdf7', flowerCenter: '#f6cb52', sproutGreen: '#72c763', rainBlue: '#8ecae6',
    headphones: '#78b08a', hitColor: '#8cd178',
    deskTheme: {
      base: '#42352c', keyPlain: '#fbf7ef', keyMod: '#eadfd1', keyAccent: '#76b868',
      mouseBody: '#e8ddd0', mouseRim: '#42352c', mouseLine: '#42352c', mouseWheel: '#76b868',
    },
    isCustom: false,
  }),
]);

const CHINCHILLA_TIMING = Object.freeze({
  BELLY_SPRING_K: 175, BELLY_SPRING_C: 7.4, PET_SPRING_K: 155, PET_SPRING_C: 8.6, BELLY_POKE_HAPPY_MS: 920,
  BELLY_ACORN_POP_COOLDOWN_MS: 2200, RAIN_DROP_ENTER_MS: 480, UMBRELLA_SHAKE_MS: 520, MINI_CHINCHILLA_HOP_MS: 420,
  SLEEP_BREATH_HZ: 0.42,
});

const CHINCHILLA_BODY_SCALE = 0.96;
const CHINCHILLA_BELLY_RADII = Object.freeze([0.88, 0.63, 0.48]);
// Chevrons on the belly in belly-dome units: x, y, half-width, depth, turn.
const CHINCHILLA_BELLY_TUFT_SPECS = Object.freeze([
  Object.freeze([-0.27, 0.19, 0.088, 0.052, -0.1]), Object.freeze([0, 0.23, 0.098, 0.056, 0]),
  Object.freeze([0.27, 0.19, 0.088, 0.052, 0.1]), Object.freeze([-0.16, 0, 0.088, 0.05, -0.05]),
  Object.freeze([0.16, 0, 0.088, 0.05, 0.05]),
]);

export { CHINCHILLA_SKINS, CHINCHILLA_TIMING, CHINCHILLA_BODY_SCALE, CHINCHILLA_BELLY_RADII, CHINCHILLA_BELLY_TUFT_SPECS };
