// Snowballs and snowmen on the snow simulation: rolling with the cursor, growing in deep snow,
// pushing and swallowing, holding and throwing, stacking into snowmen, landing and shattering.
const GRAVITY = 900;
const BALL_START_R = 7;
const BALL_MAX_R = 30;
const MAX_BALLS = 18;
const MAX_LINKS = 6;
// How near a snowball the pointer is caught.
const BALL_CAPTURE_PAD = 12;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const finite = Number.isFinite;
const sign = (v) => (v < 0 ? -1 : 1);

function attachBalls(sim) {
  sim.balls = [];
  sim._nextBallId = 1;
  sim.activeBallId = null;
  sim.dragBallId = null;
  sim.dragOffset = { x: 0, y: 0 };
  sim.dragTarget = { x: 0, y: 0 };
  sim.dragVel = { x: 0, y: 0 };
  sim.lastCursor = null;
}

// Ellipse tiers of a two- or three-ball snowman, from the ground up.
function computeSnowmanTierLayout(stack) {
  if (!Array.isArray(stack) || stack.length < 2) return null;
  const valid = stack.every((b) => b && finite(b.x) && finite(b.y) && finite(b.r) && b.r > 0);
  if (!valid) return null;
  const [base, ...rest] = stack;
  const torsoBall = rest.length >= 2 ? rest[0] : null;
  const headBall = rest[rest.length - 1];
  const groundY = base.y + base.r;
  const b = { rx: 1.15 * base.r, ry: 0.89 * base.r };
  b.cy = groundY - 0.94 * b.ry;
  b.topY = b.cy - 0.96 * b.ry;
  let torso = null;
  if (torsoBall) {
    torso = { rx: 1.07 * torsoBall.r, ry: 0.92 * torsoBall.r };
    torso.cy = b.topY - 0.54 * torso.ry;
    torso.topY = torso.cy - torso.ry;
  }
  const head = { rx: 1.05 * headBall.r, ry: 0.96 * headBall.r };
  head.cy = torso ? torso.topY - 0.58 * head.ry : b.topY - 0.56 * head.ry;
  head.topY = head.cy - head.ry;
  return { groundY, base: b, torso, head };
}

const BALL_METHODS = {
  _ballById(id) {
    if (id === null || id === undefined) return null;
    return this.balls.find((b) => b.id === id) ?? null;
  },
  _ballAbove(ball) {
    return this.balls.find((b) => b.belowId === ball.id && !b.markedForRemoval) ?? null;
  },
  _baseOf(ball) {
    let at = ball;
    const seen = new Set();
    for (let i = 0; at && at.belowId !== null && i < MAX_LINKS && !seen.has(at.id); i++) {
      seen.add(at.id);
      const below = this._ballById(at.belowId);
      if (!below) break;
      at = below;
    }
    return at;
  },
  // The ball's whole stack, base first.
  _stackFrom(ball) {
    const out = [];
    const seen = new Set();
    for (let at = this._baseOf(ball); at && out.length < MAX_LINKS && !seen.has(at.id); at = this._ballAbove(at)) {
      seen.add(at.id);
      out.push(at);
    }
    return out;
  },
  _pileOf(ball) {
    return ball && ball.pileId !== null && ball.pileId !== undefined ? this.piles.get(ball.pileId) ?? null : null;
  },
  _restingBase(ball) {
    return ball && !ball.markedForRemoval && !ball.falling && !ball.dragging && ball.belowId === null;
  },

  _newBall(fields) {
    const ball = {
      id: this._nextBallId++, x: 0, y: 0, r: BALL_START_R, vx: 0, vy: 0, slideVx: 0, dropStartY: 0,
      burstOnLand: false, markedForRemoval: false, popTimer: 0, popDelay: 0, wobbleTimer: 0, angle: 0,
      pileId: null, falling: false, dragging: false, belowId: null, snowman: false, snowmanTorso: false, ...fields,
    };
    this.balls.push(ball);
    return ball;
  },

  _syncStackPositions(stack) {
    const layout = computeSnowmanTierLayout(stack);
    if (!layout) return;
    const [base, ...rest] = stack;
    const tiers = rest.length >= 2 ? [layout.torso, layout.head] : [layout.head];
    rest.forEach((ball, i) => {
      ball.x = base.x;
      ball.y = tiers[i].cy;
    });
  },

  handleCursorMove(x, y) {
    if (!finite(x) || !finite(y)) return;
    if (this.dragBallId !== null) {
      this.updateDragBall(x, y);
      return;
    }
    if (!this.lastCursor) {
      this.lastCursor = { x, y };
      return;
    }
    const prevX = this.lastCursor.x;
    const dx = x - prevX;
    this.lastCursor = { x, y };
    if (!this.config.accumulate || Math.abs(dx) < 0.25 || Math.abs(dx) > 260) return;
    let active = this._ballById(this.activeBallId);
    let pile = null;
    const activePile = active && this._restingBase(active) && !this._ballAbove(active) ? this._pileOf(active) : null;
    if (activePile && activePile.dragCooldown <= 0 && Math.abs(y - activePile.y) < Math.max(46, 2 * active.r + 14) &&
        Math.abs(x - (active.x - dx)) < active.r + 42) {
      pile = activePile;
    } else {
      let best = Infinity;
      for (const p of this.piles.values()) {
        if (p.dragCooldown > 0 || x < p.x - 10 || x > p.x + p.width + 10 || y < p.y - 40 || y > p.y + 18) continue;
        const d = Math.abs(y - p.y);
        if (d < best) {
          best = d;
          pile = p;
        }
      }
    }
    if (!pile) {
      this.activeBallId = null;
      return;
    }
    let isNew = false;
    const keeps = active && this._restingBase(active) && active.pileId === pile.id && !this._ballAbove(active) &&
      Math.abs(active.x - prevX) <= active.r + 36;
    if (!keeps) {
      active = null;
      const near = this.balls.find((b) => this._restingBase(b) && b.pileId === pile.id && Math.abs(b.x - x) <= b.r + 12);
      if (near) {
        const h = Math.abs(x - near.x);
        const towards = sign(near.x - prevX) === sign(dx);
        if (this._ballAbove(near) || !(h >= 0.62 * near.r && (towards || Math.abs(dx) >= 3))) {
          this.activeBallId = null;
          return;
        }
        active = near;
      } else {
        const c = pile.colAt(clamp(x, pile.x + 1, pile.x + pile.width - 1));
        if (c < 0 || !(pile.h[c] > 1)) {
          this.activeBallId = null;
          return;
        }
        const bx = clamp(prevX, pile.x + BALL_START_R, pile.x + pile.width - BALL_START_R);
        active = this._newBall({ x: bx, y: pile.y - BALL_START_R + 1.2, pileId: pile.id });
        isNew = true;
        this._trimBalls([active.id]);
      }
      this.activeBallId = active.id;
    }
    const targetX = isNew ? x : active.x + dx;
    if (pile.kind === 'ground') {
      const to = clamp(targetX, pile.x + active.r, pile.x + pile.width - active.r);
      const from = active.x;
      this._rollBallOnPile(active, pile, to);
      this._pushOrStackAhead(active, from, sign(to - from || dx), pile);
    } else {
      const to = clamp(targetX, pile.x - 2, pile.x + pile.width + 2);
      const from = active.x;
      this._rollBallOnPile(active, pile, to);
      this._pushOrStackAhead(active, from, sign(to - from || dx), pile);
      if (this._restingBase(active) && !this._ballAbove(active)) {
        if (active.x < pile.x - 1.5) this._dropBall(active, -130, -28);
        else if (active.x > pile.x + pile.width + 1.5) this._dropBall(active, 130, -28);
      }
    }
    this._sweepBalls();
  },

  _rollBallOnPile(ball, pile, x) {
    const d = x - ball.x;
    if (Math.abs(d) <= 0.01) return;
    if (ball.r < BALL_MAX_R && pile.total > 0.1) {
      const take = Math.min(0.65, (0.65 * Math.abs(d)) / Math.max(6, 1.5 * ball.r));
      const c0 = pile.colAt(clamp(Math.min(ball.x, x) - 0.9 * ball.r, pile.x, pile.x + pile.width - 0.001));
      const c1 = pile.colAt(clamp(Math.max(ball.x, x) + 0.9 * ball.r, pile.x, pile.x + pile.width - 0.001));
      let taken = 0;
      for (let i = c0; i >= 0 && i <= c1; i++) {
        const amount = pile.h[i] * take;
        if (amount <= 0.005) continue;
        pile.h[i] -= amount;
        taken += amount;
      }
      if (taken > 0) {
        pile.recomputeTotal();
        pile.dirty = true;
        const area = Math.PI * ball.r * ball.r + taken * 4 * 1.55;
        ball.r = Math.min(BALL_MAX_R, Math.sqrt(area / Math.PI));
      }
    }
    ball.x = x;
    ball.y = pile.y - ball.r + 1.2;
    ball.angle += d / Math.max(3, ball.r);
    const stack = this._stackFrom(ball);
    if (stack.length > 1) this._syncStackPositions(stack);
  },

  _pushOrStackAhead(ball, fromX, dir, pile) {
    const ahead = this.balls
      .filter((b) => b !== ball && this._restingBase(b) && b.pileId === pile.id && (b.x - fromX) * dir > 0)
      .sort((a, b) => Math.abs(a.x - fromX) - Math.abs(b.x - fromX));
    let pusher = ball;
    for (const other of ahead) {
      if (other.markedForRemoval) continue;
      const contact = pusher.x + dir * (pusher.r + other.r);
      if ((contact - other.x) * dir <= 0) break;
      const single = !this._ballAbove(other);
      if (pusher === ball && single && (ball.r < 29.9 || other.r < ball.r - 0.5)) {
        ball.r = Math.min(BALL_MAX_R, Math.sqrt(ball.r * ball.r + 0.94 * other.r * other.r));
        ball.y = pile.y - ball.r + 1.2;
        ball.popTimer = 0.16;
        other.markedForRemoval = true;
        this._spawnBurstAt(other.x, other.y, 7, 48);
        if (this.activeBallId === other.id) this.activeBallId = ball.id;
        continue;
      }
      const margin = pile.kind === 'ground' ? other.r : 0;
      if (contact < pile.x + margin || contact > pile.x + pile.width - margin) {
        this._shiftStack(other, contact - other.x);
        this._dropBall(other, dir * 135, -24);
      } else if (single) {
        this._rollBallOnPile(other, pile, contact);
      } else {
        this._shiftStack(other, contact - other.x);
      }
      pusher = other;
    }
  },

  _shiftStack(ball, dx) {
    for (const b of this._stackFrom(ball)) b.x += dx;
  },

  ballAt(x, y, padValue = 6) {
    if (!finite(x) || !finite(y)) return null;
    const pad = Math.max(0, finite(padValue) ? padValue : 0);
    let inside = null;
    let near = null;
    let nearEdge = Infinity;
    for (const b of this.balls) {
      if (b.falling || b.markedForRemoval) continue;
      const d = Math.hypot(x - b.x, y - b.y);
      if (d <= b.r) {
        if (!inside || b.y < inside.y) inside = b;
      } else if (d <= b.r + pad) {
        const edge = d - b.r;
        if (edge < nearEdge - 0.5 || (Math.abs(edge - nearEdge) <= 0.5 && near && b.y < near.y)) {
          near = b;
          nearEdge = Math.min(edge, nearEdge);
        }
      }
    }
    return inside ?? near;
  },

  shouldCapturePointer(x, y) {
    if (this.dragBallId !== null) return true;
    return Boolean(this.config.accumulate && this.ballAt(x, y, BALL_CAPTURE_PAD));
  },

  // Squares [x, y, width, height] around every snowball the pointer would be caught near.
  captureRects() {
    if (!this.config.accumulate) return [];
    return this.balls.filter((b) => !b.falling && !b.markedForRemoval && finite(b.x) && finite(b.y) && finite(b.r))
      .map((b) => [b.x - b.r - BALL_CAPTURE_PAD, b.y - b.r - BALL_CAPTURE_PAD, 2 * (b.r + BALL_CAPTURE_PAD), 2 * (b.r + BALL_CAPTURE_PAD)]);
  },

  beginDragBall(x, y) {
    if (!this.config.accumulate) return false;
    const ball = this.ballAt(x, y, 14);
    if (!ball) return false;
    const stack = this._stackFrom(ball);
    let held = ball;
    if (ball.belowId === null && stack.length > 1) {
      held = stack[0];
    } else {
      for (const above of stack.slice(stack.indexOf(ball) + 1)) {
        Object.assign(above, { belowId: null, snowman: false, snowmanTorso: false, pileId: null, falling: true,
          vx: this.rand(-50, 50), vy: this.rand(-100, -40), burstOnLand: false, dropStartY: above.y });
      }
      for (const b of stack) Object.assign(b, { snowman: false, snowmanTorso: false });
      ball.belowId = null;
    }
    Object.assign(held, { pileId: null, slideVx: 0, dragging: true, falling: false, vx: 0, vy: 0 });
    this.dragBallId = held.id;
    this.activeBallId = null;
    this.dragOffset = { x: held.x - x, y: held.y - y };
    this.dragTarget = { x, y };
    this.dragVel = { x: 0, y: 0 };
    return true;
  },

  updateDragBall(x, y) {
    if (finite(x) && finite(y)) this.dragTarget = { x, y };
  },

  endDragBall() {
    const ball = this._ballById(this.dragBallId);
    this.dragBallId = null;
    if (!ball) return false;
    ball.dragging = false;
    const stack = this._stackFrom(ball);
    const target = stack.length < 3 ? this._stackTargetFor(ball, stack) : null;
    if (target && this._tryStackBallOnto(ball, target)) return true;
    this._dropBall(ball, clamp(this.dragVel.x * 0.5, -600, 600), clamp(this.dragVel.y * 0.5, -400, 400));
    return true;
  },

  _stackTargetFor(ball, stack) {
    let best = null;
    let bestDx = Infinity;
    for (const b of this.balls) {
      if (stack.includes(b) || b.falling || b.dragging || b.markedForRemoval || this._ballAbove(b)) continue;
      if (this._stackFrom(b).length + stack.length > 3) continue;
      const dx = Math.abs(b.x - ball.x);
      const dy = b.y - ball.y;
      if (dx > b.r + 0.85 * ball.r || dy < -(b.r + 0.45 * ball.r) || dy > b.r + ball.r + 64) continue;
      if (dx < bestDx) {
        best = b;
        bestDx = dx;
      }
    }
    return best;
  },

  _dropBall(ball, vx = 0, vy = -20) {
    const stack = this._stackFrom(ball);
    stack.forEach((b, i) => {
      Object.assign(b, { pileId: null, slideVx: 0, falling: true, dragging: false, dropStartY: b.y });
      if (i === 0) Object.assign(b, { vx: clamp(vx, -2000, 2000), vy: clamp(vy, -2000, 2000) });
      else Object.assign(b, { vx: 0, vy: 0 });
      if (this.activeBallId === b.id) this.activeBallId = null;
    });
  },

  _dropBallsOnPile(pileId, vx, vy) {
    for (const b of [...this.balls]) if (this._restingBase(b) && b.pileId === pileId) this._dropBall(b, vx, vy);
  },

  _dropBallsOutside(pile) {
    for (const b of [...this.balls]) {
      if (this._restingBase(b) && b.pileId === pile.id && (b.x < pile.x || b.x > pile.x + pile.width)) this._dropBall(b, 0, -18);
    }
  },

  _tryStackBallOnto(ball, target) {
    const own = this._stackFrom(ball);
    const theirs = this._stackFrom(target);
    if (own.length + theirs.length > 3 || theirs[theirs.length - 1] === ball) return false;
    const top = theirs[theirs.length - 1];
    const base = theirs[0];
    own[0].belowId = top.id;
    for (const b of own) {
      Object.assign(b, { pileId: base.pileId, falling: false, dragging: false, vx: 0, vy: 0, slideVx: 0 });
      if (this.activeBallId === b.id) this.activeBallId = null;
      if (this.dragBallId === b.id) this.dragBallId = null;
    }
    const joined = this._stackFrom(base);
    if (joined.length >= 2) this._assembleSnowman(joined, {});
    return true;
  },

  _assembleSnowman(stack, { preserveRadii = false, pile = null } = {}) {
    const [base, ...rest] = stack;
    if (!preserveRadii) {
      if (rest.length === 1) {
        base.r = clamp(Math.max(base.r, 19), 19, 30);
        rest[0].r = clamp(Math.max(rest[0].r, 0.72 * base.r), 13.5, Math.min(0.84 * base.r, 24));
      } else {
        base.r = clamp(Math.max(base.r, 22), 22, 30);
        rest[0].r = clamp(Math.max(rest[0].r, 0.76 * base.r), 17, 0.84 * base.r);
        rest[1].r = clamp(Math.max(rest[1].r, 0.78 * rest[0].r), 13.5, 0.84 * rest[0].r);
      }
    }
    for (const b of stack) Object.assign(b, { snowman: false, snowmanTorso: false });
    rest[rest.length - 1].snowman = true;
    if (rest.length === 2) rest[0].snowmanTorso = true;
    const on = pile ?? this._pileOf(base);
    if (on) {
      base.pileId = on.id;
      base.y = on.y - base.r + 1.5;
    }
    this._syncStackPositions(stack);
    for (const b of stack) b.popTimer = 0.28;
    const head = rest[rest.length - 1];
    if (rest.length === 1) this._spawnBurstAt(head.x, head.y - head.r, 10, 56);
    else this._spawnBurstAt(head.x, head.y - head.r, 16, 76);
  },

  spawnLaunchedSnowball({ x, y, vx = 0, vy = -200, r = 9.5, burstOnLand = false } = {}) {
    if (!finite(x) || !finite(y)) return null;
    if (!this.config.accumulate) {
      this._spawnBurstAt(x, y, 8, 70);
      return null;
    }
    const ball = this._newBall({
      x, y, r: clamp(finite(r) ? r : 9.5, BALL_START_R, BALL_MAX_R), vx: clamp(finite(vx) ? vx : 0, -4000, 4000),
      vy: clamp(finite(vy) ? vy : -200, -4000, 4000), falling: true, burstOnLand: Boolean(burstOnLand),
      popTimer: 0.14, dropStartY: y,
    });
    this._trimBalls([ball.id]);
    return ball;
  },

  pushBallByCompanion(ball, dir, dist = 22) {
    if (!ball || !this._restingBase(ball) || this._ballAbove(ball) || !finite(dir)) return false;
    const pile = this._pileOf(ball);
    if (!pile || pile.dragCooldown > 0) return false;
    const step = clamp(Math.abs(dist) || 22, 2, 120) * sign(dir);
    const raw = ball.x + step;
    let to;
    if (pile.kind === 'ground') {
      if (pile.width < 2 * ball.r) return false;
      to = clamp(raw, pile.x + ball.r, pile.x + pile.width - ball.r);
    } else {
      to = clamp(raw, pile.x - 2, pile.x + pile.width + 2);
    }
    const from = ball.x;
    this._rollBallOnPile(ball, pile, to);
    this._pushOrStackAhead(ball, from, sign(dir), pile);
    if (pile.kind !== 'ground' && this._restingBase(ball) && !this._ballAbove(ball)) {
      const beyond = (v) => v < pile.x - 1.5 || v > pile.x + pile.width + 1.5;
      if (beyond(ball.x) || beyond(raw)) this._dropBall(ball, sign(dir) * 128, -28);
    }
    this._sweepBalls();
    return Math.abs(ball.x - from) > 0.01;
  },

  spawnSnowmanByCompanion(pile, xValue) {
    if (!this.config.accumulate || !pile || pile.dragCooldown > 0 || pile.width < 44 || !finite(xValue)) return null;
    const x = clamp(xValue, pile.x + 20, pile.x + pile.width - 20);
    for (const s of this.getSnowmanStacks()) {
      if (Math.abs(s.base.x - x) < 48 && Math.abs(s.base.y - (pile.y - s.base.r)) < 48) return null;
    }
    const small = pile.kind === 'taskbar' || pile.kind === 'dock';
    const [r0, r1, r2] = small ? [15, 11, 8] : [19, 14, 10];
    const base = this._newBall({ x, y: pile.y - r0 + 1.5, r: r0, pileId: pile.id, popDelay: 0, popTimer: 0.28 });
    const torso = this._newBall({ x, r: r1, pileId: pile.id, belowId: base.id, popDelay: 0.08, popTimer: 0.28 });
    const head = this._newBall({ x, r: r2, pileId: pile.id, belowId: torso.id, popDelay: 0.16, popTimer: 0.28 });
    torso.snowmanTorso = true;
    head.snowman = true;
    this._syncStackPositions([base, torso, head]);
    this._trimBalls([base.id, torso.id, head.id]);
    return [base, torso, head].every((b) => this.balls.includes(b)) ? [base, torso, head] : null;
  },

  triggerSnowmanWobble(ball) {
    if (!ball) return false;
    const stack = this._stackFrom(ball);
    if (stack.length < 2) return false;
    for (const b of stack) b.wobbleTimer = 0.36;
    return true;
  },

  getSnowmanStacks() {
    const out = [];
    for (const base of this.balls) {
      if (base.belowId !== null || base.falling || base.dragging || base.markedForRemoval) continue;
      const tiers = this._stackFrom(base);
      const head = tiers[tiers.length - 1];
      if (tiers.length < 2 || !head.snowman) continue;
      out.push({ base, head, x: base.x, groundY: base.y + base.r, topY: head.y - head.r, tiers });
    }
    return out;
  },

  _puff(ball) {
    const n = Math.min(32, Math.max(8, Math.floor(1.5 * ball.r)));
    for (let i = 0; i < n; i++) {
      const a = this.rand(0, Math.PI * 2);
      const s = this.rand(20, 70);
      if (!this._addClump({ x: ball.x + Math.cos(a) * ball.r * 0.6, y: ball.y + Math.sin(a) * ball.r * 0.6,
        vx: Math.cos(a) * s, vy: Math.sin(a) * s - 20, r: this.rand(1.6, 3.2), alpha: this.rand(0.85, 1),
        maxLife: this.rand(0.5, 1.1), discardOnLanding: true })) break;
    }
    ball.markedForRemoval = true;
  },

  _shatter(ball, pile) {
    const stack = this._stackFrom(ball);
    const base = stack[0];
    const c = pile.colAt(base.x);
    if (c >= 0) {
      const spread = Math.max(2, Math.floor((1.4 * base.r) / 4));
      const weights = [];
      let sum = 0;
      for (let o = -spread; o <= spread; o++) {
        const wgt = 1 - Math.abs(o) / (spread + 1);
        weights.push([o, wgt]);
        sum += wgt;
      }
      const depth = (Math.PI * base.r * base.r * 0.7) / 4;
      for (const [o, wgt] of weights) {
        const i = c + o;
        if (i < 0 || i >= pile.count) continue;
        pile.h[i] = Math.min(pile.caps[i], pile.h[i] + (depth * wgt) / sum);
      }
      pile.recomputeTotal();
      pile.dirty = true;
    }
    const count = Math.min(18, Math.floor(0.75 * base.r) + 4);
    for (let i = 0; i < count; i++) {
      const a = this.rand(Math.PI, Math.PI * 2);
      const s = this.rand(40, 120);
      if (!this._addClump({ x: base.x, y: pile.y - 2, vx: Math.cos(a) * s, vy: Math.sin(a) * s, r: this.rand(1.8, 3.6),
        alpha: this.rand(0.9, 1), maxLife: this.rand(1.2, 2.4), sourceId: pile.id })) break;
    }
    base.markedForRemoval = true;
    for (const b of stack.slice(1)) this._puff(b);
  },

  _stepBalls(dt) {
    const held = this._ballById(this.dragBallId);
    if (held) {
      const nx = this.dragTarget.x + this.dragOffset.x;
      const ny = this.dragTarget.y + this.dragOffset.y;
      const blend = 1 - Math.pow(0.7, dt * 60);
      this.dragVel.x += (clamp((nx - held.x) / dt, -4000, 4000) - this.dragVel.x) * blend;
      this.dragVel.y += (clamp((ny - held.y) / dt, -4000, 4000) - this.dragVel.y) * blend;
      held.angle += (nx - held.x) / Math.max(3, held.r);
      held.x = nx;
      held.y = ny;
      const stack = this._stackFrom(held);
      if (stack.length > 1) this._syncStackPositions(stack);
    }
    const wind = this.config.wind;
    for (let i = this.balls.length - 1; i >= 0; i--) {
      const b = this.balls[i];
      if (!finite(b.x) || !finite(b.y) || !finite(b.r) || b.r <= 0 || b.markedForRemoval) {
        b.markedForRemoval = true;
        continue;
      }
      for (const key of ['vx', 'vy', 'slideVx', 'angle']) if (!finite(b[key])) b[key] = 0;
      b.wobbleTimer = Math.max(0, b.wobbleTimer - dt);
      if (b.popDelay > 0) b.popDelay = Math.max(0, b.popDelay - dt);
      else b.popTimer = Math.max(0, b.popTimer - dt);
      if (b.dragging) continue;
      if (b.belowId !== null) {
        const below = this._ballById(b.belowId);
        if (!below || below.markedForRemoval) {
          Object.assign(b, { belowId: null, snowman: false, snowmanTorso: false, falling: true, pileId: null, dropStartY: b.y });
        } else {
          b.falling = below.falling;
          b.pileId = below.pileId;
          this._syncStackPositions(this._stackFrom(b));
          continue;
        }
      }
      if (!b.falling) {
        this._slide(b, dt);
        continue;
      }
      const oldBottom = b.y + b.r;
      b.vx += (wind * 0.25 - 0.35 * b.vx) * dt;
      b.vy += GRAVITY * dt;
      b.x += b.vx * dt;
      b.y += b.vy * dt;
      if (!this._ballAbove(b) && !b.snowman) b.angle += (b.vx * dt) / Math.max(4, b.r);
      const stack = this._stackFrom(b);
      if (stack.length > 1) this._syncStackPositions(stack);
      if (b.y - b.r > this.height + 24) {
        for (const s of stack) this._puff(s);
        continue;
      }
      if (!this.config.accumulate) continue;
      const newBottom = b.y + b.r;
      if (b.vy > 0 && b.vy < 460 && stack.length < 3 && this._stackMidAir(b, stack, oldBottom, newBottom)) continue;
      if (!(b.vy > 0)) continue;
      const pile = this._landingPile(b.x, oldBottom, newBottom);
      if (!pile) continue;
      const fall = pile.y - b.r - b.dropStartY;
      const heavy = pile.kind === 'taskbar' || pile.kind === 'dock' ? fall > 95 || b.vy > 250 : fall > 140 || b.vy > 340;
      if (b.burstOnLand || pile.kind === 'ground' || heavy) {
        this._shatter(b, pile);
        continue;
      }
      if (stack.length < 3) {
        const target = this.balls.find((o) => !stack.includes(o) && this._restingBase(o) && o.pileId === pile.id &&
          this._stackFrom(o).length + stack.length <= 3 &&
          Math.abs(this._stackFrom(o).at(-1).x - b.x) <= 0.88 * (this._stackFrom(o).at(-1).r + b.r));
        if (target && this._tryStackBallOnto(b, this._stackFrom(target).at(-1))) continue;
      }
      Object.assign(b, { falling: false, pileId: pile.id, slideVx: clamp(b.vx * 0.42, -170, 170), vx: 0, vy: 0,
        y: pile.y - b.r + 1.2 });
      for (const s of stack.slice(1)) Object.assign(s, { falling: false, pileId: pile.id });
      if (stack.length > 1) this._syncStackPositions(stack);
      this._spawnBurstAt(b.x, pile.y - 2, 4, 28);
    }
    this._sweepBalls();
  },

  _stackMidAir(b, stack, oldBottom, newBottom) {
    for (const o of this.balls) {
      if (stack.includes(o) || !this._restingBase(o)) continue;
      const theirs = this._stackFrom(o);
      if (theirs.length + stack.length > 3) continue;
      const top = theirs[theirs.length - 1];
      if (Math.abs(top.x - b.x) > 0.92 * (top.r + b.r)) continue;
      if (oldBottom <= top.y + 0.35 * top.r && newBottom >= top.y - top.r - 4) return this._tryStackBallOnto(b, top);
    }
    return false;
  },

  _landingPile(x, oldBottom, newBottom) {
    let best = null;
    for (const p of this.piles.values()) {
      if (p.dragCooldown > 0 || x < p.x || x > p.x + p.width) continue;
      if (!(oldBottom <= p.y + 10 && newBottom >= p.y - 1)) continue;
      if (!best || p.y < best.y) best = p;
    }
    return best;
  },

  _slide(b, dt) {
    if (Math.abs(b.slideVx) <= 2) return;
    const pile = this._pileOf(b);
    if (!pile) {
      b.slideVx = 0;
      return;
    }
    const target = b.x + b.slideVx * dt;
    const speed = b.slideVx;
    b.slideVx *= Math.exp(-5.5 * dt);
    if (Math.abs(b.slideVx) <= 2) b.slideVx = 0;
    if (pile.kind !== 'ground' && (target < pile.x || target > pile.x + pile.width)) {
      this._dropBall(b, speed, -18);
      return;
    }
    const to = pile.kind === 'ground' ? clamp(target, pile.x + b.r, pile.x + pile.width - b.r) : target;
    const from = b.x;
    this._rollBallOnPile(b, pile, to);
    if (!this._ballAbove(b)) this._pushOrStackAhead(b, from, sign(to - from || speed), pile);
    if (to !== target) b.slideVx = 0;
  },

  _trimBalls(spared = []) {
    const keep = new Set(spared);
    const free = (b) => !keep.has(b.id) && !b.dragging && b.id !== this.activeBallId && b.id !== this.dragBallId;
    while (this.balls.length > MAX_BALLS) {
      let victim = this.balls.find((b) => free(b) && !b.falling && b.belowId === null && !this._ballAbove(b));
      if (!victim) victim = this.balls.find((b) => free(b) && b.belowId === null && !this._ballAbove(b));
      if (victim) {
        this.balls.splice(this.balls.indexOf(victim), 1);
        continue;
      }
      const base = this.balls.find((b) => b.belowId === null && this._stackFrom(b).every(free));
      if (!base) return;
      const stack = this._stackFrom(base);
      this.balls = this.balls.filter((b) => !stack.includes(b));
    }
  },

  _sweepBalls() {
    if (this.balls.some((b) => b.markedForRemoval)) this.balls = this.balls.filter((b) => !b.markedForRemoval);
  },

  _clearBalls(burst) {
    if (burst) for (const b of this.balls) this._spawnBurstAt(b.x, b.y, 6, 52);
    this.balls = [];
    this.activeBallId = null;
    this.dragBallId = null;
  },
};

export { BALL_MAX_R, BALL_METHODS, BALL_START_R, GRAVITY, MAX_BALLS, attachBalls, computeSnowmanTierLayout };
