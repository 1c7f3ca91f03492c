// The little pictures inside daydream bubbles: 68 x 68 pastel drawings, soft shapes without dark outlines,
// each on a faint ground shadow, most with a highlight and a tiny yellow sparkle.

const shadow = (cx = 34, cy = 58, rx = 20, ry = 4.2, op = 0.4) => `<ellipse cx="${cx}" cy="${cy}" rx="${rx}" ry="${ry}" fill="#e6d3be" opacity="${op}"/>`;
// A four-pointed sparkle centred on (x, y) with arm length s.
const sparkle = (x, y, s = 5) => {
  const k = s * 0.28;
  return `<path d="M${x} ${y - s}Q${x + k} ${y - k} ${x + s} ${y}Q${x + k} ${y + k} ${x} ${y + s}Q${x - k} ${y + k} ${x - s} ${y}Q${x - k} ${y - k} ${x} ${y - s}Z" fill="#ffe175"/>`;
};
const gloss = (d, op = 0.7, w = 2.4) => `<path d="${d}" fill="none" stroke="#ffffff" stroke-width="${w}" stroke-linecap="round" opacity="${op}"/>`;
const dot = (cx, cy, r, fill, op = 1) => `<circle cx="${cx}" cy="${cy}" r="${r}" fill="${fill}"${op < 1 ? ` opacity="${op}"` : ''}/>`;
const blush = (cx, cy) => `<ellipse cx="${cx}" cy="${cy}" rx="3" ry="1.8" fill="#ff9eb5" opacity="0.6"/>`;
const eye = (cx, cy) => `<ellipse cx="${cx}" cy="${cy}" rx="1.6" ry="2" fill="#8a6a5c"/>${dot(cx + 0.5, cy - 0.7, 0.6, '#ffffff')}`;

const ART = {
  dried_fish: shadow(34, 57, 22, 4, 0.4)
    + '<path d="M10 34Q20 20 40 24Q50 26 54 32L62 24Q64 34 62 44L54 38Q48 46 36 46Q18 46 10 34Z" fill="#f8be64"/>'
    + '<path d="M22 27L26 42M30 25L33 45M38 25L40 45" stroke="#e79f45" stroke-width="2" stroke-linecap="round" opacity="0.55"/>'
    + eye(17, 32) + blush(19, 38) + gloss('M18 27Q26 22 36 23') + sparkle(54, 14, 5),
  cat_can: shadow(34, 58, 21, 4, 0.42)
    + '<rect x="14" y="30" width="40" height="24" rx="7" fill="#ffb3c6"/><ellipse cx="34" cy="30" rx="20" ry="6" fill="#ffd1dc"/>'
    + '<path d="M16 29Q28 14 42 22" fill="none" stroke="#e8c8d0" stroke-width="3" stroke-linecap="round"/>'
    + '<rect x="20" y="38" width="28" height="11" rx="5" fill="#fff4f6"/>'
    + '<path d="M26 43Q30 39 36 43Q30 47 26 43ZM36 43L40 40L40 46Z" fill="#9ed0f0"/>'
    + '<path d="M46 20Q49 16 46 12M52 22Q56 17 52 12" fill="none" stroke="#ffb3c6" stroke-width="1.8" stroke-linecap="round" opacity="0.8"/>'
    + '<path d="M27 10C27 8 30 8 30 10C30 8 33 8 33 10C33 12 30 14 30 14C30 14 27 12 27 10Z" fill="#ff8fab"/>'
    + gloss('M18 36L18 48', 0.6) + sparkle(56, 30, 4),
  yarn_ball: shadow(34, 58, 19, 4, 0.4)
    + dot(32, 36, 18, '#ffb0c4')
    + '<path d="M16 30Q32 22 48 32M15 38Q32 30 50 40M20 48Q32 40 46 50M24 20Q30 36 26 52M36 18Q44 34 40 53" fill="none" stroke="#ff8fab" stroke-width="1.8" opacity="0.7"/>'
    + '<path d="M48 44Q58 48 56 56Q54 62 60 62" fill="none" stroke="#ff8fab" stroke-width="2.2" stroke-linecap="round"/>'
    + gloss('M21 27Q26 21 33 20') + sparkle(52, 14, 5),
  catnip: shadow(34, 58, 16, 3.6, 0.38)
    + '<path d="M34 56Q33 40 34 24" fill="none" stroke="#5fbf76" stroke-width="3" stroke-linecap="round"/>'
    + '<path d="M34 26Q22 20 18 30Q26 36 34 30Z" fill="#78d98b"/><path d="M34 26Q46 20 50 30Q42 36 34 30Z" fill="#8fe3a0"/>'
    + '<path d="M34 22Q28 8 34 4Q40 8 34 22Z" fill="#9aeaa9"/><path d="M34 42Q24 40 22 48Q30 50 34 44Z" fill="#78d98b"/>'
    + '<path d="M48 38Q51 43 48 45Q45 43 48 38Z" fill="#bfeeff"/>' + dot(47.4, 42, 0.8, '#ffffff') + sparkle(16, 14, 4),
  bone: shadow(34, 56, 22, 4, 0.4)
    + '<path d="M18 30Q10 22 16 18Q22 14 24 22L44 22Q46 14 52 18Q58 22 50 30Q58 38 52 42Q46 46 44 38L24 38Q22 46 16 42Q10 38 18 30Z" fill="#f7d8a8"/>'
    + gloss('M24 26L44 26', 0.75) + sparkle(54, 10, 5),
  tennis_ball: shadow(34, 58, 18, 4, 0.4) + dot(34, 36, 18, '#c2eb57')
    + '<path d="M18 26Q30 36 18 48M50 24Q38 36 50 48" fill="none" stroke="#f7ffe0" stroke-width="2.6" stroke-linecap="round"/>'
    + gloss('M23 24Q28 20 34 19') + sparkle(55, 14, 4.5),
  frisbee: shadow(34, 56, 23, 4, 0.4)
    + '<ellipse cx="34" cy="36" rx="24" ry="11" fill="#ff906b"/><ellipse cx="34" cy="34" rx="20" ry="8" fill="#ffb08f"/>'
    + '<ellipse cx="34" cy="34" rx="10" ry="4" fill="none" stroke="#ff906b" stroke-width="1.6" opacity="0.8"/>'
    + gloss('M20 31Q28 27 38 27') + sparkle(14, 16, 4.5),
  sausage: shadow(34, 57, 22, 4, 0.4)
    + '<rect x="12" y="26" width="44" height="18" rx="9" fill="#f07c59" transform="rotate(-12 34 35)"/>'
    + '<path d="M22 38L26 30M30 36L34 28M38 34L42 26" stroke="#d8603f" stroke-width="2" stroke-linecap="round" opacity="0.5"/>'
    + '<path d="M34 35L34 58" stroke="#e8cfa8" stroke-width="3" stroke-linecap="round"/>'
    + gloss('M18 33Q30 26 46 24') + sparkle(54, 12, 4.5),
  sunflower_seed: shadow(34, 58, 15, 3.6, 0.4)
    + '<path d="M34 10Q50 24 46 44Q42 56 34 56Q26 56 22 44Q18 24 34 10Z" fill="#8a7b72"/>'
    + '<path d="M34 14L34 52M28 20Q26 36 30 52M40 20Q42 36 38 52" stroke="#f4ece4" stroke-width="1.8" opacity="0.75" fill="none"/>'
    + gloss('M29 18Q26 28 27 36', 0.55) + sparkle(54, 16, 5),
  cheese: shadow(34, 58, 22, 4, 0.4)
    + '<path d="M10 46L54 46L54 30L10 38Z" fill="#ffc93c"/><path d="M10 38L54 30L38 20Z" fill="#ffe28a"/>'
    + dot(22, 42, 3, '#f2b62a') + dot(40, 38, 3.6, '#f2b62a') + dot(48, 42, 2.2, '#f2b62a') + dot(36, 27, 2.2, '#f5c84f')
    + gloss('M14 37L36 22', 0.65) + sparkle(58, 16, 4.5),
  strawberry: shadow(34, 58, 17, 3.8, 0.4)
    + '<path d="M34 56Q14 44 16 28Q18 18 34 20Q50 18 52 28Q54 44 34 56Z" fill="#ff758f"/>'
    + '<path d="M24 16Q30 22 34 18Q38 22 44 16Q40 26 34 24Q28 26 24 16Z" fill="#78d98b"/>'
    + [[26, 30], [34, 30], [42, 30], [30, 38], [38, 38], [34, 46], [24, 40], [44, 40]].map(([x, y]) => `<ellipse cx="${x}" cy="${y}" rx="1.1" ry="1.6" fill="#ffe2a8"/>`).join('')
    + gloss('M21 30Q22 24 28 22', 0.6) + sparkle(54, 14, 4.5),
  mini_wheel: shadow(34, 59, 20, 4, 0.4)
    + dot(34, 34, 20, '#ffbd69') + dot(34, 34, 15, '#fff2dc')
    + '<path d="M34 19L34 49M19 34L49 34M23 23L45 45M45 23L23 45" stroke="#ffd49a" stroke-width="2"/>'
    + dot(34, 34, 3.4, '#ffbd69') + '<path d="M22 56L28 46M46 56L40 46" stroke="#f0a850" stroke-width="3" stroke-linecap="round"/>'
    + gloss('M21 24Q26 17 34 16') + sparkle(56, 12, 4.5),
  yuzu: shadow(34, 58, 19, 4, 0.4) + dot(34, 37, 18, '#ffd859')
    + '<path d="M34 19Q36 12 42 10" stroke="#a8d878" stroke-width="2.4" fill="none" stroke-linecap="round"/>'
    + '<path d="M36 15Q46 8 50 14Q44 20 36 15Z" fill="#8fd77f"/>'
    + [[26, 32], [40, 30], [30, 44], [44, 42], [36, 38]].map(([x, y]) => dot(x, y, 0.9, '#f2c23a')).join('')
    + gloss('M22 30Q25 23 31 21') + sparkle(14, 18, 4.5),
  watermelon: shadow(34, 57, 22, 4, 0.4)
    + '<path d="M8 28L60 28Q56 52 34 54Q12 52 8 28Z" fill="#9fe08a"/><path d="M12 28L56 28Q52 48 34 50Q16 48 12 28Z" fill="#fff6e8"/>'
    + '<path d="M14 28L54 28Q50 45 34 46Q18 45 14 28Z" fill="#ff7585"/>'
    + [[26, 34], [34, 38], [42, 34], [30, 31], [38, 31]].map(([x, y]) => `<ellipse cx="${x}" cy="${y}" rx="1.1" ry="1.8" fill="#8a5a5c" opacity="0.55"/>`).join('')
    + gloss('M18 31L30 31', 0.7) + sparkle(52, 14, 5),
  hot_spring: shadow(34, 58, 24, 4.2, 0.4)
    + '<ellipse cx="34" cy="48" rx="24" ry="8" fill="#82dff7"/><ellipse cx="34" cy="46" rx="19" ry="5" fill="#b7efff"/>'
    + '<path d="M22 38Q18 30 24 24Q28 18 24 12M34 36Q30 28 36 22Q40 16 36 8M46 38Q42 30 48 24Q52 18 48 12" fill="none" stroke="#d2f4ff" stroke-width="3" stroke-linecap="round"/>'
    + gloss('M20 46Q28 43 38 43', 0.8) + sparkle(58, 20, 4.5),
  tangerine: shadow(34, 58, 19, 4, 0.4) + '<ellipse cx="34" cy="38" rx="19" ry="16" fill="#ff9e4a"/>'
    + '<path d="M32 22Q34 16 38 14" stroke="#b5d98a" stroke-width="2.4" fill="none" stroke-linecap="round"/>'
    + '<path d="M34 20Q26 12 20 18Q26 24 34 20Z" fill="#8fd77f"/>'
    + gloss('M21 32Q24 26 30 24') + sparkle(54, 16, 4.5),
  firefly: shadow(34, 58, 14, 3.4, 0.36) + dot(34, 40, 13, '#fff4b0', 0.55)
    + '<ellipse cx="34" cy="42" rx="7" ry="9" fill="#ffe36e"/><ellipse cx="34" cy="30" rx="6" ry="5.5" fill="#ffcf8a"/>'
    + '<ellipse cx="24" cy="30" rx="8" ry="5" fill="#ffffff" opacity="0.75" transform="rotate(-25 24 30)"/>'
    + '<ellipse cx="44" cy="30" rx="8" ry="5" fill="#ffffff" opacity="0.75" transform="rotate(25 44 30)"/>'
    + '<path d="M31 25Q28 18 25 17M37 25Q40 18 43 17" stroke="#ffcf8a" stroke-width="1.6" fill="none" stroke-linecap="round"/>'
    + eye(31.5, 30) + eye(36.5, 30) + sparkle(54, 14, 4.5) + sparkle(14, 48, 3),
  lotus_leaf: shadow(34, 57, 24, 4, 0.4)
    + '<path d="M34 38L60 30Q60 50 34 52Q8 50 8 34Q10 24 34 22Z" fill="#76db7c"/>'
    + '<path d="M34 38L20 30M34 38L16 42M34 38L34 50M34 38L48 46" stroke="#9be8a0" stroke-width="1.6" opacity="0.8"/>'
    + '<path d="M40 24Q46 16 46 12Q52 18 48 26Q44 30 40 24Z" fill="#b7efff"/>' + dot(45, 19, 1.2, '#ffffff')
    + gloss('M14 34Q18 28 26 26', 0.6) + sparkle(58, 14, 4.5),
  dragonfly: shadow(34, 58, 16, 3.4, 0.36)
    + '<ellipse cx="22" cy="26" rx="13" ry="5" fill="#c8f1ff" opacity="0.9" transform="rotate(-14 22 26)"/>'
    + '<ellipse cx="46" cy="26" rx="13" ry="5" fill="#c8f1ff" opacity="0.9" transform="rotate(14 46 26)"/>'
    + '<ellipse cx="23" cy="35" rx="11" ry="4" fill="#dff7ff" opacity="0.9" transform="rotate(12 23 35)"/>'
    + '<ellipse cx="45" cy="35" rx="11" ry="4" fill="#dff7ff" opacity="0.9" transform="rotate(-12 45 35)"/>'
    + '<rect x="31" y="26" width="6" height="28" rx="3" fill="#70d6f7"/>' + dot(34, 22, 5, '#8fe0fa')
    + eye(31.8, 21.5) + eye(36.2, 21.5) + sparkle(56, 48, 4),
  raindrop: shadow(34, 58, 14, 3.4, 0.38)
    + '<path d="M34 8Q52 32 50 42Q48 54 34 54Q20 54 18 42Q16 32 34 8Z" fill="#78d2ff"/>'
    + gloss('M26 36Q25 28 30 22', 0.8, 3) + eye(29, 42) + eye(39, 42) + blush(25, 47) + blush(43, 47) + sparkle(54, 16, 4.5),
  glow_bug: shadow(34, 58, 14, 3.4, 0.36) + dot(34, 44, 14, '#fff4b0', 0.5)
    + '<ellipse cx="34" cy="44" rx="9" ry="8" fill="#ffe26e"/><ellipse cx="34" cy="32" rx="9" ry="7" fill="#c2b2ff"/>'
    + '<path d="M34 26L34 38" stroke="#ad9cf0" stroke-width="1.4"/>' + dot(34, 24, 5.5, '#d2c6ff')
    + eye(32, 23.5) + eye(36.5, 23.5) + '<path d="M31 19Q28 12 25 12M37 19Q40 12 43 12" stroke="#c2b2ff" stroke-width="1.6" fill="none" stroke-linecap="round"/>'
    + sparkle(54, 20, 4.5),
  star_web: shadow(34, 59, 20, 3.6, 0.36)
    + '<path d="M34 8L34 56M10 32L58 32M17 15L51 49M51 15L17 49" stroke="#c9e9ff" stroke-width="1.5"/>'
    + '<path d="M34 16L45 21L50 32L45 43L34 48L23 43L18 32L23 21Z M34 24L40 26L42 32L40 38L34 40L28 38L26 32L28 26Z" fill="none" stroke="#9bd8ff" stroke-width="1.6"/>'
    + dot(45, 21, 1.6, '#ffffff') + dot(23, 43, 1.4, '#ffffff') + dot(50, 32, 1.2, '#ffffff')
    + sparkle(34, 32, 5) + sparkle(54, 12, 3.5),
  cute_beetle: shadow(34, 58, 17, 3.6, 0.4)
    + dot(34, 40, 15, '#ff7b70') + '<path d="M34 25L34 55" stroke="#f2a39c" stroke-width="1.6"/>'
    + dot(27, 36, 2.6, '#ffd0cc') + dot(41, 36, 2.6, '#ffd0cc') + dot(28, 47, 2.2, '#ffd0cc') + dot(40, 47, 2.2, '#ffd0cc')
    + '<ellipse cx="34" cy="24" rx="9" ry="6" fill="#ffb3a8"/>' + eye(30.5, 23.5) + eye(37.5, 23.5)
    + gloss('M23 33Q25 28 30 27', 0.7) + sparkle(56, 18, 4.5),
  silk_spool: shadow(34, 58, 18, 3.8, 0.4)
    + '<rect x="16" y="16" width="36" height="6" rx="3" fill="#e8dcc8"/><rect x="16" y="48" width="36" height="6" rx="3" fill="#e8dcc8"/>'
    + '<rect x="20" y="22" width="28" height="26" rx="4" fill="#c2b2ff"/>'
    + '<path d="M20 28L48 26M20 34L48 32M20 40L48 38M20 46L48 44" stroke="#ddd3ff" stroke-width="1.6"/>'
    + '<path d="M48 40Q58 44 56 52Q55 58 60 60" fill="none" stroke="#c2b2ff" stroke-width="1.8" stroke-linecap="round"/>'
    + gloss('M24 25L24 45', 0.55) + sparkle(12, 12, 4),
  forest_acorn: shadow(34, 58, 16, 3.8, 0.4)
    + '<path d="M20 30Q20 54 34 56Q48 54 48 30Z" fill="#e8b27a"/><path d="M16 31Q18 18 34 18Q50 18 52 31Q34 36 16 31Z" fill="#d69758"/>'
    + '<path d="M22 25L46 25M20 29L48 29" stroke="#e9b888" stroke-width="1.4" opacity="0.7"/>'
    + '<path d="M34 18Q34 12 38 10" stroke="#b98052" stroke-width="2.6" fill="none" stroke-linecap="round"/>'
    + gloss('M25 36Q25 44 29 49', 0.6) + sparkle(54, 14, 4.5),
  rain_mushroom: shadow(34, 58, 18, 3.8, 0.4)
    + '<path d="M26 36Q24 54 34 56Q44 54 42 36Z" fill="#fff1e4"/>'
    + '<path d="M10 36Q12 14 34 12Q56 14 58 36Q34 42 10 36Z" fill="#ee7b72"/>'
    + dot(22, 26, 3.6, '#fff6f0') + dot(36, 20, 3, '#fff6f0') + dot(47, 28, 3.2, '#fff6f0')
    + '<path d="M50 44Q53 49 50 51Q47 49 50 44Z" fill="#bfeeff"/>' + gloss('M16 30Q20 20 30 16', 0.6) + sparkle(14, 50, 3.5),
  mini_chinchilla: shadow(34, 58, 19, 4, 0.4)
    + '<ellipse cx="34" cy="40" rx="18" ry="15" fill="#dfe8ee"/>' + dot(20, 24, 7, '#dfe8ee') + dot(48, 24, 7, '#dfe8ee')
    + dot(20, 24, 4, '#ffd6de') + dot(48, 24, 4, '#ffd6de') + '<ellipse cx="34" cy="46" rx="9" ry="7" fill="#f6f9fb"/>'
    + eye(27, 37) + eye(41, 37) + blush(24, 42) + blush(44, 42) + dot(34, 41, 1.3, '#ffb3c1') + sparkle(56, 12, 4.5),
  forest_berry: shadow(34, 58, 18, 3.8, 0.4)
    + dot(26, 40, 10, '#f58ca0') + dot(42, 40, 10, '#f27490') + dot(34, 30, 9, '#f8a3b3')
    + '<path d="M34 22Q32 14 26 12M34 22Q40 14 46 14" stroke="#7fcf7f" stroke-width="2.4" fill="none" stroke-linecap="round"/>'
    + '<path d="M40 16Q50 8 54 14Q46 20 40 16Z" fill="#8fd77f"/>'
    + dot(23, 36, 1.6, '#ffffff', 0.8) + dot(39, 36, 1.6, '#ffffff', 0.8) + dot(31, 26, 1.6, '#ffffff', 0.8) + sparkle(14, 16, 4),
  boba_tea: shadow(34, 59, 16, 3.6, 0.4)
    + '<path d="M18 20L50 20L46 56Q34 60 22 56Z" fill="#f3dcbc"/><path d="M19.5 30L48.5 30L46 56Q34 60 22 56Z" fill="#e8c092"/>'
    + [[27, 50], [33, 52], [39, 50], [30, 45], [37, 46], [25, 54]].map(([x, y]) => dot(x, y, 2.6, '#9b7a68')).join('')
    + '<ellipse cx="34" cy="20" rx="17" ry="4" fill="#ffffff" opacity="0.85"/>'
    + '<path d="M38 20L44 4" stroke="#ff9eb5" stroke-width="3.4" stroke-linecap="round"/>'
    + gloss('M23 26L25 50', 0.5) + sparkle(56, 22, 4.5),
  lucky_star: shadow(34, 58, 18, 3.8, 0.4)
    + '<path d="M34 8L41 24L58 25L45 36L49 53L34 44L19 53L23 36L10 25L27 24Z" fill="#ffe078" stroke="#ffe078" stroke-width="3" stroke-linejoin="round"/>'
    + eye(29, 31) + eye(39, 31) + blush(26, 36) + blush(42, 36)
    + '<path d="M31.5 37Q34 39.5 36.5 37" stroke="#c99a4a" stroke-width="1.4" fill="none" stroke-linecap="round"/>'
    + gloss('M26 22L31 21', 0.8) + sparkle(56, 12, 4) + sparkle(12, 48, 3),
  pastel_yarn: shadow(34, 58, 19, 4, 0.4) + dot(32, 36, 18, '#f7a5bc')
    + '<path d="M17 30Q32 20 47 30M15 39Q32 29 49 39M19 48Q32 38 46 48" fill="none" stroke="#fbd0dc" stroke-width="2"/>'
    + '<path d="M26 19Q21 36 27 52M38 18Q44 36 38 53" fill="none" stroke="#f28aa8" stroke-width="1.6" opacity="0.7"/>'
    + '<path d="M16 46Q8 52 12 58" fill="none" stroke="#f7a5bc" stroke-width="2.2" stroke-linecap="round"/>'
    + '<path d="M44 14Q48 8 53 12Q50 17 44 14Z" fill="#78d98b"/>' + dot(42, 16, 3, '#ff758f')
    + gloss('M21 27Q26 21 32 20') + sparkle(56, 24, 4),
  cloud_milk: shadow(34, 59, 15, 3.6, 0.4)
    + '<rect x="22" y="22" width="24" height="34" rx="8" fill="#ffffff"/><rect x="22" y="36" width="24" height="20" rx="8" fill="#9bd0fa" opacity="0.55"/>'
    + '<rect x="26" y="14" width="16" height="9" rx="3" fill="#cfe9ff"/><path d="M30 14Q34 4 38 14Z" fill="#ffc2d0"/>'
    + '<path d="M26 34Q26 28 31 29Q32 24 37 26Q42 25 42 30Q46 31 44 35Z" fill="#e8f5ff"/>'
    + gloss('M26 40L26 50', 0.7) + sparkle(54, 18, 4.5),
};

const DAYDREAM_ITEM_SVGS = Object.freeze(ART);

export { DAYDREAM_ITEM_SVGS };
