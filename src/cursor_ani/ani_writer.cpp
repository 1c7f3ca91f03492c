#include "cursor_ani/ani_writer.h"

#include <algorithm>
#include <cmath>

#include "cursor_ani/riff_bytes.h"

namespace pawvella {
namespace {

constexpr uint32_t kMinJif = 2;
constexpr uint32_t kMaxJif = 120;
constexpr uint32_t kMaxUniformJif = 60;
constexpr uint32_t kAnihSize = 36;
constexpr uint32_t kAniFlagIcon = 1;
constexpr uint8_t kMaskedAlphaBelow = 16;

// sin(0.18 pi) on the squash curve 1 + 0.14 s, 1 - 0.12 s, as 32-bit floats; the peak is s = 1.
constexpr float kBounceNearX = 1.0750158F;
constexpr float kBounceNearY = 0.9357008F;
constexpr float kBouncePeakX = 1.14F;
constexpr float kBouncePeakY = 0.88F;
constexpr uint32_t kBounceJifs[] = {2, 3, 2, 60};

uint32_t clamp_jif(uint32_t jif, uint32_t max) { return std::clamp(jif, kMinJif, max); }

}  // namespace

void write_riff_chunk(std::string& out, std::string_view four_letters, std::string_view data) {
  out.append(four_letters.substr(0, 4));
  put_u32(out, static_cast<uint32_t>(data.size()));
  out.append(data);
  if (data.size() % 2 != 0) out.push_back('\0');
}

std::string encode_cursor_icon(const CursorFrame& frame) {
  const uint32_t w = frame.width;
  const uint32_t h = frame.height;
  const uint32_t mask_row = ((w + 31) >> 3) & ~3U;
  const uint32_t bitmaps = 4 * w * h + mask_row * h;
  std::string out;
  out.reserve(62 + bitmaps);
  put_u16(out, 0);
  put_u16(out, 2);  // cursor
  put_u16(out, 1);  // one image
  out.push_back(static_cast<char>(w & 0xFF));
  out.push_back(static_cast<char>(h & 0xFF));
  out.push_back('\0');
  out.push_back('\0');
  put_u16(out, static_cast<uint16_t>(std::min<uint32_t>(frame.hotspot_x, w - 1)));
  put_u16(out, static_cast<uint16_t>(std::min<uint32_t>(frame.hotspot_y, h - 1)));
  put_u32(out, 40 + bitmaps);
  put_u32(out, 22);
  // BITMAPINFOHEADER: the height counts the colour rows and the mask rows.
  put_u32(out, 40);
  put_u32(out, w);
  put_u32(out, 2 * h);
  put_u16(out, 1);
  put_u16(out, 32);
  put_u32(out, 0);
  put_u32(out, bitmaps);
  out.append(16, '\0');
  for (uint32_t row = h; row-- > 0;) {
    const uint8_t* p = frame.pixels.data() + static_cast<size_t>(row) * w * 4;
    for (uint32_t x = 0; x < w; ++x, p += 4) {
      out.push_back(static_cast<char>(p[2]));
      out.push_back(static_cast<char>(p[1]));
      out.push_back(static_cast<char>(p[0]));
      out.push_back(static_cast<char>(p[3]));
    }
  }
  for (uint32_t row = h; row-- > 0;) {
    const size_t start = out.size();
    out.append(mask_row, '\0');
    const uint8_t* p = frame.pixels.data() + static_cast<size_t>(row) * w * 4;
    for (uint32_t x = 0; x < w; ++x) {
      if (p[x * 4 + 3] < kMaskedAlphaBelow) out[start + x / 8] = static_cast<char>(out[start + x / 8] | (0x80 >> (x % 8)));
    }
  }
  return out;
}

AniBytes encode_ani_cursor(std::span<const CursorFrame> frames, std::span<const uint32_t> frame_jifs) {
  if (frames.empty()) return AniError{"cannot encode empty animated cursor"};
  if (frames.size() != frame_jifs.size()) {
    return AniError{"frame_jifs length mismatch: expected " + std::to_string(frames.size()) + ", got " +
                    std::to_string(frame_jifs.size())};
  }
  const auto n = static_cast<uint32_t>(frames.size());
  std::string rate;
  for (uint32_t jif : frame_jifs) put_u32(rate, clamp_jif(jif, kMaxJif));
  std::string anih;
  for (uint32_t field : {kAnihSize, n, n, 0U, 0U, 0U, 1U, clamp_jif(frame_jifs[0], kMaxJif), kAniFlagIcon}) {
    put_u32(anih, field);
  }
  std::string list = "fram";
  for (const CursorFrame& frame : frames) {
    if (frame.width < 1 || frame.width > kMaxCursorFrameSide || frame.height < 1 ||
        frame.height > kMaxCursorFrameSide) {
      return AniError{"invalid cursor frame dimensions: " + std::to_string(frame.width) + "x" +
                      std::to_string(frame.height)};
    }
    const size_t expected = static_cast<size_t>(frame.width) * frame.height * 4;
    if (frame.pixels.size() != expected) {
      return AniError{"RGBA buffer length mismatch: expected " + std::to_string(expected) + ", got " +
                      std::to_string(frame.pixels.size())};
    }
    write_riff_chunk(list, "icon", encode_cursor_icon(frame));
  }
  std::string body = "ACON";
  write_riff_chunk(body, "anih", anih);
  write_riff_chunk(body, "rate", rate);
  write_riff_chunk(body, "LIST", list);
  std::string out = "RIFF";
  put_u32(out, static_cast<uint32_t>(body.size()));
  out += body;
  return out;
}

AniBytes encode_uniform_ani_cursor(std::span<const CursorFrame> frames, uint32_t jif) {
  if (frames.empty()) return AniError{"cannot encode empty animated cursor"};
  const std::vector<uint32_t> jifs(frames.size(), clamp_jif(jif, kMaxUniformJif));
  return encode_ani_cursor(frames, jifs);
}

AniBytes encode_click_bounce_cursor(const CursorFrame& frame) {
  const CursorFrame near = scale_cursor_frame(frame, kBounceNearX, kBounceNearY);
  const CursorFrame peak = scale_cursor_frame(frame, kBouncePeakX, kBouncePeakY);
  const CursorFrame frames[] = {near, peak, near, frame};
  return encode_ani_cursor(frames, kBounceJifs);
}

CursorFrame scale_cursor_frame(const CursorFrame& frame, float sx, float sy) {
  const uint32_t w = frame.width;
  const uint32_t h = frame.height;
  if (w == 0 || h == 0 || frame.pixels.size() != static_cast<size_t>(w) * h * 4 || !(sx > 0.01F) ||
      !(sy > 0.01F)) {
    return frame;
  }
  CursorFrame out = frame;
  std::fill(out.pixels.begin(), out.pixels.end(), uint8_t{0});
  const float half_w = static_cast<float>(w) / 2.0F;
  const float half_h = static_cast<float>(h) / 2.0F;
  for (uint32_t y = 0; y < h; ++y) {
    const float v = (static_cast<float>(y) + 0.5F - half_h) / sy + half_h - 0.5F;
    const float y0f = std::floor(v);
    const float fy = v - y0f;
    for (uint32_t x = 0; x < w; ++x) {
      const float u = (static_cast<float>(x) + 0.5F - half_w) / sx + half_w - 0.5F;
      const float x0f = std::floor(u);
      const float fx = u - x0f;
      const auto x0 = static_cast<int64_t>(x0f);
      const auto y0 = static_cast<int64_t>(y0f);
      float sum[3] = {0, 0, 0};
      float weight_sum = 0;
      const struct {
        int64_t x, y;
        float weight;
      } taps[] = {{x0, y0, (1 - fx) * (1 - fy)}, {x0 + 1, y0, fx * (1 - fy)}, {x0, y0 + 1, (1 - fx) * fy},
                  {x0 + 1, y0 + 1, fx * fy}};
      for (const auto& tap : taps) {
        if (tap.x < 0 || tap.y < 0 || tap.x >= static_cast<int64_t>(w) || tap.y >= static_cast<int64_t>(h)) continue;
        const uint8_t* p = frame.pixels.data() + (static_cast<size_t>(tap.y) * w + static_cast<size_t>(tap.x)) * 4;
        const float weight = tap.weight * (static_cast<float>(p[3]) / 255.0F);
        for (int c = 0; c < 3; ++c) sum[c] += static_cast<float>(p[c]) * weight;
        weight_sum += weight;
      }
      if (!(weight_sum > 0.0001F)) continue;
      uint8_t* o = out.pixels.data() + (static_cast<size_t>(y) * w + x) * 4;
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::round(std::clamp(sum[c] / weight_sum, 0.0F, 255.0F)));
      o[3] = static_cast<uint8_t>(std::clamp(std::round(weight_sum * 255.0F), 0.0F, 255.0F));
    }
  }
  return out;
}

}  // namespace pawvella
