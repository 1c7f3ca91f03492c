// The sheep's skins with their full palettes, its timing and its body scale.

const FIELDS = Object.freeze([
  'swatch', 'swatchRing', 'fur', 'furShade', 'furLight', 'face', 'faceShade', 'belly', 'bellyShade', 'earOuter', 'earInner',
  'earRim', 'eyeWhite', 'pupil', 'nose', 'mouth', 'mouthInner', 'blush', 'blushPet', 'paw', 'claw', 'line', 'halo', 'bowBlue',
  'bowBlueDark', 'starGold', 'starShade', 'milkWhite', 'milkBlue', 'dreamCloud', 'dreamCloudLight', 'dreamCloudShade',
  'headphones', 'hitColor',
]);
const DESK_FIELDS = Object.freeze(['base', 'keyPlain', 'keyMod', 'keyAccent', 'mouseBody', 'mouseRim', 'mouseLine', 'mouseWheel']);

// One skin from its colours in the order of FIELDS and its desk theme in the order of DESK_FIELDS.
function sheepSkin(id, name, colors, desk) {
  const skin = { id, species: 'sheep', name, eyeSpark: '#ffffff' };
  FIELDS.forEach((k, i) => { skin[k] = colors[i]; });
  skin.deskTheme = Object.freeze(Object.fromEntries(DESK_FIELDS.map((k, i) => [k, desk[i]])));
  return Object.freeze(skin);
}

const SHEEP_SKINS = Object.freeze([
  sheepSkin('cloud_sheep', '云朵小羊', [
    '#fff6e8', '#473d36', '#fff8ee', '#d9c5ae', '#ffffff', '#fff1df', '#eccfb3', '#fffbf4', '#efe5d6', '#fff6e8', '#f7c1c8',
    '#473d36', '#ffffff', '#2f2723', '#473d36', '#473d36', '#f39ca6', '#f9a8b8', '#f37d97', '#f2d9be', '#d7b897', '#473d36',
    '#dfd0be', '#8ec7f5', '#69a7df', '#ffe17d', '#f2c14e', '#fffdf9', '#93c8f2', '#cfeaff', '#eef8ff', '#a6d2f5', '#8ec7f5',
    '#8ec7f5',
  ], ['#4a403a', '#fffcf7', '#f2e8da', '#8ec7f5', '#efe5d6', '#4a403a', '#4a403a', '#8ec7f5']),
  sheepSkin('blueberry_sheep', '蓝莓云朵羊', [
    '#edf5ff', '#3b4a66', '#f6faff', '#b7d2f2', '#ffffff', '#fff3e6', '#ebd1bc', '#fbfdff', '#deeaf8', '#f2f7ff', '#f7c5d2',
    '#3b4a66', '#ffffff', '#29354d', '#3b4a66', '#3b4a66', '#f59eb3', '#f9aec4', '#f082a5', '#f2d9c2', '#d4b59a', '#3b4a66',
    '#c4d9f0', '#84c1f7', '#5b9de0', '#ffe585', '#f2c44d', '#ffffff', '#84c1f7', '#c6e4ff', '#edf7ff', '#9cc8f5', '#84c1f7',
    '#84c1f7',
  ], ['#3b4a66', '#fbfdff', '#e1eefb', '#7bbaf5', '#e2effc', '#3b4a66', '#3b4a66', '#7bbaf5']),
  sheepSkin('strawberry_sheep', '草莓奶霜羊', [
    '#fce4ea', '#5a3d45', '#fdebf0', '#e2b2c1', '#fff8fa', '#fff3ea', '#edd0c0', '#fff5f7', '#f4d6df', '#fce5ec', '#f6a8b8',
    '#5a3d45', '#ffffff', '#3c272d', '#5a3d45', '#5a3d45', '#f0869a', '#f595ab', '#ea6c8b', '#f4d6c4', '#d8b29d', '#5a3d45',
    '#eac6d2', '#f29eb6', '#da7694', '#ffe384', '#f0be4d', '#fffafb', '#f4a2b8', '#d7ecff', '#f3faff', '#b0d6f7', '#f29eb6',
    '#f29eb6',
  ], ['#5a3d45', '#fff9fb', '#f9dfe6', '#ef8ea9', '#f7dbe3', '#5a3d45', '#5a3d45', '#ef8ea9']),
]);

const SHEEP_BODY_SCALE = 0.96;

const SHEEP_TIMING = Object.freeze({
  WOOL_SPRING_K: 168, WOOL_SPRING_C: 7.2, PET_SPRING_K: 152, PET_SPRING_C: 8.4, DRAG_BOUNCE_K: 148, DRAG_BOUNCE_C: 8,
  WOOL_POKE_HAPPY_MS: 960, WOOL_POP_COOLDOWN_MS: 1800, MEGA_FLUFF_WINDOW_MS: 3000, MEGA_FLUFF_DURATION_MS: 1350,
  HUG_STAR_MS: 2800, SIP_MILK_MS: 3000, PUFF_FLUFF_MS: 2100, EAR_FLAP_MS: 2200, COUNT_CLOUD_MS: 2800, CLOUD_ENTER_MS: 520,
  CLOUD_SHAKE_MS: 560, SLEEP_ENTER_MS: 720, SLEEP_WAKE_MS: 680, SLEEP_BREATH_HZ: 0.45,
});

const SHEEP_SKIN_FIELDS = FIELDS;

export { SHEEP_SKINS, SHEEP_SKIN_FIELDS, SHEEP_BODY_SCALE, SHEEP_TIMING };
