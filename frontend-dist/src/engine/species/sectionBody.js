// The seated body of a desk species: a closed surface whose cross-section at height h is an ellipse of half
// width w(h) reaching from back(h) to front(h), each a spline through a table of control heights; the bottom is
// rounded and the top narrows (and leans forward) toward its crown. Pure, for a caller-owned point record.
import { makeSpline } from '../petLimbGeometry3D.js?v=1';
import { smoothstep } from './speciesMath.js?v=1';

// The last share of the rows closes the crown into a low dome.
const CROWN_ROWS = 0.04;

// rows: [[hWidth, hDepth, halfWidth, front, back], ...]; height; round (the rounded bottom), narrow {amount,
// from, shift}. Answers the section function (u, v, out) for the grid builder and the profile's own lookups.
function createSectionBodyProfile(THREE, { rows, height, round = 0.13, narrow = { amount: 0.7, from: 0.9, shift: 0.08 } }) {
  const halfWidth = makeSpline(THREE, rows.map((r) => [r[0], r[2]]));
  const front = makeSpline(THREE, rows.map((r) => [r[1], r[3]]));
  const back = makeSpline(THREE, rows.map((r) => [r[1], r[4]]));
  const section = (h, out) => {
    const lift = h / round;
    const rounded = lift >= 1 ? 1 : Math.sqrt(Math.max(0, 1 - (1 - lift) * (1 - lift)));
    const top = smoothstep(narrow.from, height, h);
    const shrink = 1 - narrow.amount * top;
    out.hw = halfWidth(h) * rounded * shrink;
    const f = front(h);
    const b = back(h);
    out.hd = ((f - b) / 2) * rounded * shrink;
    out.cz = (f + b) / 2 + narrow.shift * top;
    return out;
  };
  const scratch = { hw: 0, hd: 0, cz: 0 };
  const point = (u, v, out) => {
    const body = 1 - CROWN_ROWS;
    const h = (v < body ? v / body : 1) * height;
    section(h, scratch);
    let k = 1;
    let y = h;
    if (v > body) {
      const t = (v - body) / CROWN_ROWS;
      k = Math.sqrt(Math.max(0, 1 - t * t));
      y = height + 0.35 * scratch.hd * (1 - k);
    }
    const th = u * Math.PI * 2;
    out.x = Math.cos(th) * scratch.hw * k;
    out.y = y;
    out.z = scratch.cz + Math.sin(th) * scratch.hd * k;
    return out;
  };
  return { section, point, height };
}

export { createSectionBodyProfile };
