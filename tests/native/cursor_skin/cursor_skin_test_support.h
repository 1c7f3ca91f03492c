// PNG frames, Base64 text and a cursor skin wired to the fake system cursors.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sodium.h>
#include <spng.h>

#include "cursor_skin/cursor_pack.h"
#include "cursor_skin/cursor_skin_state.h"
#include "cursor_skin/system_cursor_set.h"
#include "platform/fake/fake_system_cursors.h"
#include "support/temp_dir.h"

namespace pawvella::testing {

// Makes a PNG whose pixels all share one colour, so a test can check any pixel. Alpha is stored as
// given, without premultiplying the colour.
inline std::string png_of(uint32_t w, uint32_t h, uint8_t alpha = 255, uint8_t red = 200) {
  std::vector<uint8_t> rgba;
  for (uint32_t i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {red, 100, 50, alpha});
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  // Must be set before encoding, as spng then collects the output in a buffer of its own.
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = w;
  ihdr.height = h;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t size = 0;
  int error = 0;
  // Ownership of the buffer passes to the caller, so the bytes are copied into the string before
  // it is freed.
  void* buffer = spng_get_png_buffer(ctx, &size, &error);
  std::string png(static_cast<const char*>(buffer), size);
  std::free(buffer);
  spng_ctx_free(ctx);
  return png;
}

inline std::string base64_of(const std::string& bytes) {
  // The length counts a terminating zero: one byte needs 5 characters here and leaves 4, such as
  // "QQ==".
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

// The frames of a role are identical, so tests tell roles apart by frame count, side or red value.
// Zero frames gives a role that an apply refuses.
inline CursorRolePayload role_of(std::string id, size_t frames = 1, uint32_t side = 8, uint8_t red = 200) {
  CursorRolePayload role;
  role.id = std::move(id);
  role.hotspot_x = 2;
  role.hotspot_y = 3;
  for (size_t i = 0; i < frames; ++i) role.frames_png_b64.push_back(base64_of(png_of(side, side, 255, red)));
  return role;
}

// Size, offset and click bounce keep their defaults, so a pack made here has click cursors unless
// the test turns them off.
inline ApplyCursorSkinPayload pack_of(std::vector<CursorRolePayload> roles, std::string name = "Pack") {
  ApplyCursorSkinPayload payload;
  payload.pack_name = std::move(name);
  payload.roles = std::move(roles);
  return payload;
}

// A cursor skin over the fake in a fresh data folder.
struct SkinFixture {
  TempDir folder{"pawvella-cursor-skin"};
  std::filesystem::path data_dir = folder.path();
  FakeSystemCursors platform;
  CursorSkinState state;
  std::unique_ptr<SystemCursorSet> cursors;

  SkinFixture() {
    cursors = std::make_unique<SystemCursorSet>(platform, data_dir / "cursor_active");
    state.cursors.store(cursors.get());
  }
  // The set refers to platform, so it has to go while platform still exists.
  ~SkinFixture() { cursors.reset(); }
  std::filesystem::path cursor_dir() const { return data_dir / "cursor_active"; }
  std::vector<std::string> generation_folders() const {
    std::vector<std::string> names;
    // With the error code, a missing folder or a plain file in its place gives an empty list
    // instead of an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(cursor_dir(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("gen_", 0) == 0) names.push_back(name);
    }
    return names;
  }
};

}  // namespace pawvella::testing
