// The colour sampler on X11: the root window read once into memory, shown in an override-redirect
// window with pointer and keyboard grabs, the loupe painted with QPainter for the changed areas.
#pragma once

#include <chrono>
#include <memory>

#include "platform/screen_color_picker.h"

namespace pawvella {

inline constexpr auto kColorPickIdleLimit = std::chrono::seconds(120);

// Opens its own display connection on each pick; `idle_limit` cancels a pick left without input.
std::unique_ptr<ScreenColorPicker> make_x11_screen_color_picker(
    std::chrono::milliseconds idle_limit = kColorPickIdleLimit);

}  // namespace pawvella
