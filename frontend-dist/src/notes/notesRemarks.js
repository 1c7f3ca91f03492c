// The ink stamp's remarks in each pet's voice: idle, typing, two for saved, two for completed, remind,
// overloaded, sleep and poke.
import { normalizeNotesSpecies, normalizeNotesState } from './notesStickers.js';

const meta = (id, name, idle, typing, saved, completed, remind, overloaded, sleep, poke) => Object.freeze({
  id, name, disposeClass: `dispose-${id}`, quips: Object.freeze({ idle, typing, saved, completed, remind, overloaded, sleep, poke }),
});

const SPECIES_NOTES_META = Object.freeze({
  cat: meta('cat', '猫咪', '扒着爪印小信封，替你盯着今日待办呢。', '叮！小灯泡亮了，快记下来别忘啦。',
    ['OK！按了个猫爪印，稳稳替你压着。', '记好啦，等会儿别忘了瞄一眼。'], ['啪！纸团拍飞，这件搞定。', '揉成纸团踢进囤货箱啦，真利落！'],
    '！！喵，时间到啦，快瞄一眼这条待办。', '汗流浃背了…待办堆成小山，先划掉一条吧！', 'Zzz… 先蜷成小黑团打个盹，有事叫我。', '呼噜呼噜～收到爱心摸摸，心情大好！'),
  spider: meta('spider', '小蜘蛛', '在便签角结了张小网，替你兜住待办。', '蛛丝一抖，灵感挂上网啦，快记下！',
    ['吐根丝把便签牢牢粘住啦。', '记下了，本蛛替你守在网中央。'], ['嗖～用蛛丝把纸条吊进囤货箱！', '裹成小茧收好啦，这件搞定。'],
    '！！网在抖，时间到啦，快看这条。', '网上挂满了待办，快先剪断一根丝吧！', 'Zzz… 缩在丝茧里小睡一会儿。', '八只脚一起比心，谢谢摸摸！'),
  frog: meta('frog', '圆蛙', '蹲在荷叶上，替你看着这页待办。', '呱！舌头一卷抓住个灵感，快写下来。',
    ['啪嗒，荷叶印章盖好啦。', '记下了，呱呱帮你记着。'], ['舌头一甩，纸条吞进囤货箱！', '扑通～这件搞定，跳下一件。'],
    '！！呱呱，时间到啦，快看这条。', '待办多得像池塘的蝌蚪，先捞一条吧！', 'Zzz… 趴在荷叶上晒着打个盹。', '咕呱～被摸得鼓起了肚皮！'),
  capybara: meta('capybara', '卡皮巴拉', '顶着橘子泡在一边，慢慢陪你看待办。', '橘子都亮了，这个点子快记下。',
    ['稳稳记下啦，不慌不忙。', '收好啦，就像泡进温泉一样安心。'], ['慢悠悠地把纸条推进囤货箱，搞定。', '又完成一件，奖励自己一颗橘子。'],
    '！！时间到啦，慢慢起身去看看这条。', '待办有点多，先泡会儿再划一条吧。', 'Zzz… 橘子顶在头上，睡得很香。', '被摸得眯起了眼，好舒服～'),
  corgi: meta('corgi', '柯基', '趴在便签旁摇尾巴，替你守着待办。', '汪！耳朵竖起来了，快把点子记下！',
    ['叼好啦，替你放进小窝。', '记下了，尾巴摇摇算盖章。'], ['叼起纸条一路小跑送进囤货箱！', '汪汪，这件搞定，尾巴摇成螺旋桨。'],
    '！！汪，时间到啦，快看这条待办。', '待办堆得比零食山还高，先啃掉一条！', 'Zzz… 四脚朝天睡着了。', '屁屁扭起来，谢谢摸摸！'),
  hamster: meta('hamster', '小仓鼠', '鼓着腮帮蹲在角落，替你囤着待办。', '灵感塞进腮帮啦，快吐出来记下！',
    ['塞进腮帮收好啦。', '记下了，藏进小仓库。'], ['嚼嚼嚼，把纸条囤进囤货箱！', '这件搞定，滚轮都转快了。'],
    '！！吱吱，时间到啦，快看这条。', '腮帮都塞不下了，先清掉一条吧！', 'Zzz… 团成小毛球睡着了。', '腮帮被戳得鼓鼓的，开心！'),
  chinchilla: meta('chinchilla', '龙猫', '竖着大耳朵，替你听着今日待办。', '大耳朵一动，听见灵感啦，快记下。',
    ['用大耳朵压住便签，收好啦。', '记下了，藏进毛球里。'], ['滚成毛球把纸条撞进囤货箱！', '蹦一下，这件搞定。'],
    '！！耳朵竖起来了，时间到啦。', '待办多得耳朵都垂下来了，先划一条吧！', 'Zzz… 把自己团成毛球打个盹。', '毛被摸得蓬蓬的，好开心！'),
  sheep: meta('sheep', '小羊', '裹着一团羊毛，软软地陪你看待办。', '咩～羊毛里冒出个点子，快记下！',
    ['用羊毛裹好收起来啦。', '记下了，软软地压在云里。'], ['把纸条卷进羊毛团送走，搞定！', '咩咩，这件完成，毛都蓬起来了。'],
    '！！咩，时间到啦，快看这条。', '待办多得像数不完的羊，先划一只吧！', 'Zzz… 窝在自己的羊毛云里睡着了。', '羊毛被揉得软乎乎，谢谢摸摸！'),
});

const getSpeciesNotesMeta = (species) => SPECIES_NOTES_META[normalizeNotesSpecies(species)];

// saved and completed pick one of their two remarks at random; any other state gives its own, or idle's.
function pickSpeciesQuip(species, state, random = Math.random) {
  const quips = getSpeciesNotesMeta(species).quips;
  const s = normalizeNotesState(state);
  const q = quips[s];
  return Array.isArray(q) ? q[Math.floor(random() * q.length) % q.length] : q;
}

export { SPECIES_NOTES_META, getSpeciesNotesMeta, pickSpeciesQuip };
