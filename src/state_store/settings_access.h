// Native access to a few members of "settings.json", and the one native writer (the elevated-launch preference).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state_store/guarded_save.h"

namespace pawvella {

// The members native code reads, from one parse of a settings text (defaults for none or a damaged one).
struct NativeSettings {
  bool prefer_admin_launch = false;
  bool always_on_top = true;
  bool stream_capture_mode = false;
  double pet_scale = 1.0;
};
NativeSettings native_settings_of(const std::optional<std::string>& text);

// Each reads the stored settings afresh.
// "petScale" clamped to [0.3, 2.0]; 1.0 when missing, not a number or not finite.
double read_pet_scale_setting(const StateStore& store);
// "alwaysOnTop"; true unless the stored value is the boolean false.
bool read_always_on_top_setting(const StateStore& store);
// "preferAdminLaunch"; false unless stored as true.
bool read_prefer_admin_launch(const StateStore& store);
// "streamCaptureMode"; false unless stored as true.
bool read_stream_capture_mode_setting(const StateStore& store);

// Sets "preferAdminLaunch" and stamps "updatedAt" (at least 1), keeping every other member; members are
// written compactly in byte order. The read and the write happen under one hold of the lock.
[[nodiscard]] SaveResult store_prefer_admin_launch(const StateStore& store, bool value);

// A settings save from a page. A page cannot switch the elevated-launch preference on: when the text
// sets "preferAdminLaunch" true while the stored settings do not, the stored value is kept.
[[nodiscard]] SaveResult write_settings_json_from_page(const StateStore& store, std::string_view text);

}  // namespace pawvella
