// A recording stand-in for the WebAudio context: every node, parameter event, start and stop is kept.

class FakeParam {
  constructor(owner, name, value = 0) {
    this.owner = owner;
    this.name = name;
    this.value = value;
    this.events = [];
  }

  record(type, value, time) {
    if (!Number.isFinite(value) || !Number.isFinite(time) || time < 0) {
      throw new RangeError(`${this.owner.kind}.${this.name}.${type}(${value}, ${time})`);
    }
    this.events.push({ type, value, time });
    this.value = value;
  }

  setValueAtTime(v, t) { this.record('set', v, t); }

  linearRampToValueAtTime(v, t) { this.record('linear', v, t); }

  exponentialRampToValueAtTime(v, t) {
    if (!(v > 0)) throw new RangeError(`exponential ramp to ${v}`);
    this.record('exp', v, t);
  }

  setTargetAtTime(v, t, tc) {
    if (!(tc > 0)) throw new RangeError(`target time constant ${tc}`);
    this.record('target', v, t);
  }

  cancelScheduledValues(t) { this.events.push({ type: 'cancel', value: null, time: t }); }

  max() { return Math.max(...this.events.filter((e) => e.value !== null).map((e) => e.value)); }
}

class FakeNode {
  constructor(ctx, kind, params = {}) {
    this.ctx = ctx;
    this.kind = kind;
    this.outputs = [];
    for (const [name, value] of Object.entries(params)) this[name] = new FakeParam(this, name, value);
    ctx.nodes.push(this);
  }

  connect(dest) {
    this.outputs.push(dest);
    return dest;
  }

  disconnect() { this.disconnected = true; }
}

class FakeSource extends FakeNode {
  start(t = 0) {
    if (!Number.isFinite(t)) throw new RangeError('start');
    this.startTime = t;
  }

  stop(t = 0) {
    if (!Number.isFinite(t)) throw new RangeError('stop');
    this.stopTimes = [...(this.stopTimes || []), t];
  }

  addEventListener() {}
}

class FakeAudioContext {
  constructor() {
    this.sampleRate = 48000;
    this.currentTime = 0;
    this.state = 'running';
    this.nodes = [];
    this.calls = [];
    this.destination = { kind: 'destination', connect() {} };
    FakeAudioContext.instances.push(this);
  }

  createOscillator() {
    const n = new FakeSource(this, 'oscillator', { frequency: 440, detune: 0 });
    n.type = 'sine';
    return n;
  }

  createGain() { return new FakeNode(this, 'gain', { gain: 1 }); }

  createBiquadFilter() {
    const n = new FakeNode(this, 'biquad', { frequency: 350, Q: 1, gain: 0, detune: 0 });
    n.type = 'lowpass';
    return n;
  }

  createBufferSource() { return new FakeSource(this, 'bufferSource', { playbackRate: 1 }); }

  createDynamicsCompressor() { return new FakeNode(this, 'compressor', { threshold: -24, knee: 30, ratio: 12, attack: 0.003, release: 0.25 }); }

  createBuffer(channels, length, sampleRate) {
    const data = Array.from({ length: channels }, () => new Float32Array(length));
    return { numberOfChannels: channels, length, sampleRate, getChannelData: (i) => data[i] };
  }

  resume() {
    this.calls.push('resume');
    this.state = 'running';
    return Promise.resolve();
  }

  close() {
    this.calls.push('close');
    this.state = 'closed';
    return Promise.resolve();
  }

  // With `slowSuspend` set, the state stays 'running' until `settleSuspend()`, as a real context's does
  // until its rendering has stopped.
  suspend() {
    this.calls.push('suspend');
    if (!this.slowSuspend) {
      this.state = 'suspended';
      return Promise.resolve();
    }
    return new Promise((resolve) => {
      this.settleSuspend = () => {
        this.state = 'suspended';
        resolve();
      };
    });
  }

  sources() { return this.nodes.filter((n) => n instanceof FakeSource); }

  oscillators() { return this.nodes.filter((n) => n.kind === 'oscillator'); }

  clear() { this.nodes = []; }
}
FakeAudioContext.instances = [];

export { FakeAudioContext, FakeParam };
