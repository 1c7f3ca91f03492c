#include "input_hook/music_rhythm.h"

#include <algorithm>
#include <cmath>

namespace pawvella {
namespace {

constexpr float kSoundLevel = 0.015f;
constexpr float kPresenceOn = 600;
constexpr float kPresenceCap = 3000;
constexpr float kDrain = 1.5f;
constexpr float kSilenceOff = 550;
constexpr float kRiseTau = 70, kFallTau = 220, kBaselineTau = 650;
constexpr float kBeatLevel = 0.045f, kBeatRatio = 1.28f, kBaselineFloor = 0.025f;
constexpr float kRefractory = 250, kSinceBeatCap = 4000;
constexpr float kLearnMin = 300, kLearnMax = 1050, kBpmMin = 72, kBpmMax = 160, kBpmWeight = 0.18f;
constexpr std::chrono::seconds kFilterRefresh{15};
constexpr size_t kMaxClassified = 64;

// Values as the page reads them: three decimals are plenty, and float noise stays out of the text.
double rounded(float value) { return std::round(double(value) * 1000.0) / 1000.0; }

}  // namespace

nlohmann::ordered_json RhythmStep::to_json() const {
  nlohmann::ordered_json out;
  out["active"] = active;
  out["energy"] = rounded(energy);
  out["beat"] = rounded(beat);
  out["bpm"] = rounded(bpm);
  out["mode"] = active ? "realtime" : "idle";
  return out;
}

RhythmStep RhythmDetector::step(float level, float dt_ms) {
  const float h = std::clamp(dt_ms, 5.0f, 250.0f);
  if (level >= kSoundLevel) {
    presence_ = std::min(presence_ + h, kPresenceCap);
    silence_hold_ = 0;
    if (presence_ >= kPresenceOn && !active_) active_ = true;
  } else {
    presence_ = std::max(presence_ - kDrain * h, 0.0f);
    if (active_) {
      silence_hold_ += h;
      if (silence_hold_ >= kSilenceOff) {
        active_ = false;
        silence_hold_ = 0;
      }
    }
  }
  const float target = active_ ? level : 0;
  const float k = h / -(target > energy_ ? kRiseTau : kFallTau);
  energy_ += (target - energy_) * (1 - std::exp(k));
  refractory_ = std::max(refractory_ - h, 0.0f);
  since_beat_ = std::min(since_beat_ + h, kSinceBeatCap);

  float beat = 0;
  if (active_ && refractory_ == 0 && level >= kBeatLevel && level / std::max(baseline_, kBaselineFloor) >= kBeatRatio) {
    const float r = level / std::max(baseline_, kBaselineFloor);
    beat = std::min(std::max((r - 1) * 1.15f, 0.35f), 1.0f);
    refractory_ = kRefractory;
    if (since_beat_ >= kLearnMin && since_beat_ <= kLearnMax)
      bpm_ = (1 - kBpmWeight) * bpm_ + kBpmWeight * std::clamp(60000.0f / since_beat_, kBpmMin, kBpmMax);
    since_beat_ = 0;
  }
  baseline_ += (std::max(level, kBaselineFloor) - baseline_) * (1 - std::exp(h / -kBaselineTau));
  return {active_, std::clamp(energy_, 0.0f, 1.0f), beat, bpm_};
}

OwnProcessFilter::OwnProcessFilter(uint32_t own_pid) : own_pid_(own_pid) {}

bool OwnProcessFilter::needs_refresh(const std::vector<uint32_t>& active_ids, TimePoint now) const {
  if (active_ids.empty()) return false;
  for (uint32_t id : active_ids) {
    if (id == 0) continue;
    const bool known = (!own_.empty() && own_.count(id)) || (!classified_.empty() && classified_.count(id));
    if (!known) return true;
  }
  for (uint32_t id : active_ids)
    if (classified_.count(id) && last_refresh_ && now - *last_refresh_ >= kFilterRefresh) return true;
  return false;
}

void OwnProcessFilter::refresh(const std::vector<uint32_t>& own_ids, const std::vector<uint32_t>& active_ids,
                               TimePoint now) {
  last_refresh_ = now;
  own_ = {own_pid_};
  for (uint32_t id : own_ids) {
    if (id == 0) continue;
    own_.insert(id);
    classified_.insert(id);
  }
  for (uint32_t id : active_ids) {
    if (id == 0 || own_.count(id)) continue;
    if (classified_.size() >= kMaxClassified) classified_.clear();
    classified_.insert(id);
  }
}

float audio_session_level(const std::vector<AudioSessionLevel>& sessions, const OwnProcessFilter& filter,
                          bool name_rule) {
  float level = 0;
  for (const AudioSessionLevel& s : sessions) {
    if (filter.is_own(s.pid) || (name_rule && s.webview)) continue;
    if (std::isfinite(s.peak) && s.peak > level) level = s.peak;
  }
  return std::min(level, 1.0f);
}

nlohmann::ordered_json music_rhythm_status(MusicRhythmState& state) {
  std::string mode = "off";
  {
    std::lock_guard lock(state.mutex);
    mode = state.mode;
  }
  nlohmann::ordered_json out;
  out["enabled"] = state.enabled.load();
  out["active"] = state.active.load();
  out["mode"] = mode;
  out["platform"] = "linux";
  return out;
}

nlohmann::ordered_json music_rhythm_off_payload() { return RhythmStep{}.to_json(); }

}  // namespace pawvella
