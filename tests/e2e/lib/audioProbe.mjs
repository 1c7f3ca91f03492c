// Runs in a page: records each sound the page starts as [wave, peak of its gain envelope], in
// window.__sounds (the notes pages schedule one linear ramp to the peak before each start).
function installAudioProbe() {
  window.__sounds = [];
  let peak = null;
  const ramp = AudioParam.prototype.linearRampToValueAtTime;
  AudioParam.prototype.linearRampToValueAtTime = function recorded(value, at) {
    peak = value;
    return ramp.call(this, value, at);
  };
  const start = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function counted(...args) {
    window.__sounds.push([this.type, Math.round(peak * 10000) / 10000]);
    return start.apply(this, args);
  };
}

// The sounds started since the last call.
const takeSounds = (page) => page.evaluate(() => window.__sounds.splice(0));

export { installAudioProbe, takeSounds };
