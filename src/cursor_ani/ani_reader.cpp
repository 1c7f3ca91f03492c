#include "cursor_ani/ani_reader.h"

#include <optional>
#include <string>

#include "cursor_ani/riff_bytes.h"

namespace pawvella {
namespace {

constexpr uint32_t kAniFlagIcon = 1;
constexpr uint32_t kAniFlagSequence = 2;

struct Chunk {
  std::string_view id;
  std::string_view data;
};

// Splits `bytes` into chunks; none when a chunk runs past the end.
std::optional<std::vector<Chunk>> split_chunks(std::string_view bytes) {
  std::vector<Chunk> chunks;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return std::nullopt;
    const uint32_t length = get_u32(bytes, at + 4);
    if (length > bytes.size() - at - 8) return std::nullopt;
    chunks.push_back({bytes.substr(at, 4), bytes.substr(at + 8, length)});
    at += 8 + static_cast<size_t>(length) + (length & 1);
  }
  return chunks;
}

std::variant<CursorFrame, AniError> decode_icon(std::string_view icon) {
  if (icon.size() < 22 || get_u16(icon, 0) != 0 || get_u16(icon, 2) != 2 || get_u16(icon, 4) < 1) {
    return AniError{"icon chunk is not a cursor image"};
  }
  const uint32_t image_size = get_u32(icon, 14);
  const uint32_t image_offset = get_u32(icon, 18);
  if (image_offset > icon.size() || image_size > icon.size() - image_offset || image_size < 40) {
    return AniError{"cursor image runs past its chunk"};
  }
  const std::string_view dib = icon.substr(image_offset, image_size);
  if (get_u32(dib, 0) != 40) return AniError{"unsupported cursor bitmap header"};
  const uint32_t w = get_u32(dib, 4);
  const uint32_t h2 = get_u32(dib, 8);
  if (get_u16(dib, 14) != 32) return AniError{"unsupported cursor bit depth " + std::to_string(get_u16(dib, 14))};
  if (get_u32(dib, 16) != 0) return AniError{"compressed cursor bitmaps are not supported"};
  if (w < 1 || w > kMaxCursorFrameSide || h2 % 2 != 0 || h2 < 2 || h2 / 2 > kMaxCursorFrameSide) {
    return AniError{"invalid cursor bitmap dimensions: " + std::to_string(w) + "x" + std::to_string(h2 / 2)};
  }
  const uint32_t h = h2 / 2;
  const size_t colour = static_cast<size_t>(w) * h * 4;
  const size_t mask_row = ((w + 31) >> 3) & ~3U;
  if (dib.size() < 40 + colour + mask_row * h) return AniError{"cursor bitmap is truncated"};
  CursorFrame frame;
  frame.width = w;
  frame.height = h;
  frame.hotspot_x = static_cast<uint16_t>(get_u16(icon, 10));
  frame.hotspot_y = static_cast<uint16_t>(get_u16(icon, 12));
  frame.pixels.resize(colour);
  for (uint32_t row = 0; row < h; ++row) {
    const size_t src = 40 + static_cast<size_t>(h - 1 - row) * w * 4;
    uint8_t* out = frame.pixels.data() + static_cast<size_t>(row) * w * 4;
    for (uint32_t x = 0; x < w; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(dib.data() + src + x * 4);
      out[x * 4] = p[2];
      out[x * 4 + 1] = p[1];
      out[x * 4 + 2] = p[0];
      out[x * 4 + 3] = p[3];
    }
  }
  return frame;
}

}  // namespace

std::variant<AniCursor, AniError> decode_ani_cursor(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "ACON") {
    return AniError{"not an animated cursor file"};
  }
  const uint32_t riff_length = get_u32(bytes, 4);
  if (riff_length < 4 || riff_length > bytes.size() - 8) return AniError{"animated cursor file is truncated"};
  const auto chunks = split_chunks(bytes.substr(12, riff_length - 4));
  if (!chunks) return AniError{"animated cursor file is truncated"};

  std::optional<std::string_view> anih;
  std::optional<std::string_view> rate;
  std::vector<std::string_view> icons;
  for (const Chunk& chunk : *chunks) {
    if (chunk.id == "anih") anih = chunk.data;
    if (chunk.id == "rate") rate = chunk.data;
    if (chunk.id == "seq ") return AniError{"animated cursor sequence tables are not supported"};
    if (chunk.id == "LIST" && chunk.data.substr(0, 4) == "fram") {
      const auto frames = split_chunks(chunk.data.substr(4));
      if (!frames) return AniError{"animated cursor frame list is truncated"};
      for (const Chunk& frame : *frames) {
        if (frame.id == "icon") icons.push_back(frame.data);
      }
    }
  }
  if (!anih || anih->size() < 36) return AniError{"animated cursor header is missing"};
  const uint32_t flags = get_u32(*anih, 32);
  if ((flags & kAniFlagIcon) == 0) return AniError{"animated cursor frames are not cursor images"};
  if ((flags & kAniFlagSequence) != 0) return AniError{"animated cursor sequence tables are not supported"};
  const uint32_t count = get_u32(*anih, 4);
  if (count < 1 || count > kMaxAniFrames) return AniError{"invalid animated cursor frame count " + std::to_string(count)};
  if (icons.size() != count) return AniError{"animated cursor frame list does not match its header"};
  if (rate && rate->size() < 4 * static_cast<size_t>(count)) return AniError{"animated cursor rate table is short"};

  AniCursor cursor;
  for (uint32_t i = 0; i < count; ++i) {
    auto frame = decode_icon(icons[i]);
    if (auto* error = std::get_if<AniError>(&frame)) return *error;
    cursor.frames.push_back(std::move(std::get<CursorFrame>(frame)));
    cursor.jifs.push_back(rate ? get_u32(*rate, 4 * static_cast<size_t>(i)) : get_u32(*anih, 28));
  }
  return cursor;
}

}  // namespace pawvella
