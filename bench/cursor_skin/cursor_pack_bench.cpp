// How long applying a page's full cursor pack takes, against decoding its frames alone.
//
// The pack is the one the pages send: 15 roles, 95 frames of 128 by 128 pixels. The baseline is the
// work no apply can skip (Base64 and PNG decoding); the figure is the whole apply (decoding, encoding
// the normal and click cursors, writing the files and installing them on the fake) as a ratio of it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "cursor_skin/cursor_skin_cmds.h"
#include "cursor_skin_test_support.h"

namespace {

using namespace pawvella;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;
constexpr size_t kFrames[] = {8, 7, 8, 7, 7, 7, 8, 8, 8, 7, 4, 4, 4, 4, 4};
constexpr const char* kRoles[] = {"pointer", "text", "busy", "cross", "alternate", "hand", "dgn1", "dgn2",
                                  "horz", "vert", "move", "unavailable", "link", "work", "help"};

double median_ms(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

template <typename Body>
double time_ms(Body body) {
  std::vector<double> samples;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = Clock::now();
    body();
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return median_ms(samples);
}

}  // namespace

int main() {
  std::vector<CursorRolePayload> roles;
  for (size_t i = 0; i < std::size(kRoles); ++i) roles.push_back(testing::role_of(kRoles[i], kFrames[i], 128));
  const ApplyCursorSkinPayload payload = testing::pack_of(roles);

  const double decode = time_ms([&] {
    for (const CursorRolePayload& role : payload.roles) {
      for (const std::string& text : role.frames_png_b64) {
        if (!std::holds_alternative<CursorFrame>(decode_cursor_frame(text, 0, 0))) std::abort();
      }
    }
  });
  testing::SkinFixture skin;
  const double apply = time_ms([&] {
    if (!apply_cursor_skin_frames(payload, skin.state).is_ok()) std::abort();
  });
  std::printf("decode frames: %.2f ms (baseline)\n", decode);
  std::printf("apply pack:    %.2f ms, %.2fx the baseline\n", apply, apply / decode);
  return 0;
}
