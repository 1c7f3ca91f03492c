// The daydream items of each species and the random pick of the next one.
import { random } from './random.js?v=1';
import { ownValue } from './storeUtils.js?v=1';

const items = (...rows) => Object.freeze(rows.map(([id, label, accent]) => Object.freeze({ id, label, accent })));

const DAYDREAM_ITEMS_BY_SPECIES = Object.freeze({
  cat: items(['dried_fish', '小鱼干', '#f8be64'], ['cat_can', '猫罐头', '#ff9eb5'], ['yarn_ball', '毛线球', '#ff8fab'],
    ['catnip', '猫薄荷', '#78d98b']),
  corgi: items(['bone', '肉骨头', '#f7d8a8'], ['tennis_ball', '网球', '#c2eb57'], ['frisbee', '飞盘', '#ff906b'],
    ['sausage', '烤肠零食', '#f07c59']),
  hamster: items(['sunflower_seed', '葵花籽', '#8a7b72'], ['cheese', '奶酪块', '#ffd559'], ['strawberry', '小草莓', '#ff758f'],
    ['mini_wheel', '小跑轮', '#ffbd69']),
  capybara: items(['yuzu', '温泉柚子', '#ffd859'], ['watermelon', '西瓜块', '#ff7585'], ['hot_spring', '温泉热气', '#82dff7'],
    ['tangerine', '小橘子', '#ff9e4a']),
  frog: items(['firefly', '萤火虫', '#ffe36e'], ['lotus_leaf', '荷叶露珠', '#76db7c'], ['dragonfly', '小蜻蜓', '#70d6f7'],
    ['raindrop', '小雨滴', '#78d2ff']),
  spider: items(['glow_bug', '小萤虫', '#ffe26e'], ['star_web', '亮晶晶蛛网', '#9bd8ff'], ['cute_beetle', '小甲虫', '#ff7b70'],
    ['silk_spool', '丝线团', '#c2b2ff']),
  chinchilla: items(['forest_acorn', '小橡果', '#d69758'], ['rain_mushroom', '小红蘑菇', '#ee7b72'],
    ['mini_chinchilla', '小白绒鼠', '#9bb8c7'], ['forest_berry', '森林浆果', '#f58ca0']),
  sheep: items(['boba_tea', '珍珠奶茶', '#e8c092'], ['lucky_star', '小金星', '#ffe078'], ['pastel_yarn', '草莓毛线球', '#f7a5bc'],
    ['cloud_milk', '云朵奶瓶', '#9bd0fa']),
});

function getDaydreamItemsForSpecies(species = 'cat') {
  return ownValue(DAYDREAM_ITEMS_BY_SPECIES, species) || DAYDREAM_ITEMS_BY_SPECIES.cat;
}

function getDaydreamItemById(species, id) {
  const list = getDaydreamItemsForSpecies(species);
  return list.find((item) => item.id === id) || list[0] || null;
}

// A uniform pick that never repeats the previous item when there is a choice.
function pickRandomDaydreamItem(species = 'cat', previousId = null, rand = random) {
  const list = getDaydreamItemsForSpecies(species);
  if (!list.length) return null;
  const choices = list.length > 1 ? list.filter((item) => item.id !== previousId) : list;
  const index = Math.min(choices.length - 1, Math.floor(rand() * choices.length));
  return choices[index];
}

export { DAYDREAM_ITEMS_BY_SPECIES, getDaydreamItemsForSpecies, getDaydreamItemById, pickRandomDaydreamItem };
