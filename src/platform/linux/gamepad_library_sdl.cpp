#include "platform/linux/gamepad_library_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <map>

namespace pawvella {
namespace {

bool xbox_type(SDL_GameControllerType type) {
  return type == SDL_CONTROLLER_TYPE_XBOX360 || type == SDL_CONTROLLER_TYPE_XBOXONE;
}

float stick(Sint16 value, bool invert) {
  const float v = std::clamp(float(value) / 32767.0f, -1.0f, 1.0f);
  return invert ? -v : v;
}

PadLogical button_of(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadLogical::kSouth;
    case SDL_CONTROLLER_BUTTON_B: return PadLogical::kEast;
    case SDL_CONTROLLER_BUTTON_X: return PadLogical::kWest;
    case SDL_CONTROLLER_BUTTON_Y: return PadLogical::kNorth;
    case SDL_CONTROLLER_BUTTON_BACK: return PadLogical::kSelect;
    case SDL_CONTROLLER_BUTTON_GUIDE: return PadLogical::kMode;
    case SDL_CONTROLLER_BUTTON_START: return PadLogical::kStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadLogical::kLeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadLogical::kRightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadLogical::kLeftBumper;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadLogical::kRightBumper;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadLogical::kDPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadLogical::kDPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadLogical::kDPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadLogical::kDPadRight;
    default: return PadLogical::kUnnamed;
  }
}

class SdlLibrary final : public GamepadLibrary {
 public:
  SdlLibrary() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open_index(i);
  }
  ~SdlLibrary() override {
    for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  std::optional<PadLibraryEvent> next_event() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      PadLibraryEvent out;
      switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
          if (auto id = open_index(e.cdevice.which)) {
            out.pad = *id;
            out.kind = PadInputKind::kConnected;
            return out;
          }
          break;
        case SDL_CONTROLLERDEVICEREMOVED: {
          auto it = controllers_.find(e.cdevice.which);
          if (it == controllers_.end()) break;
          SDL_GameControllerClose(it->second);
          controllers_.erase(it);
          out.pad = uint32_t(e.cdevice.which);
          out.kind = PadInputKind::kDisconnected;
          return out;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
          if (!controllers_.count(e.cbutton.which)) break;
          out.pad = uint32_t(e.cbutton.which);
          out.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? PadInputKind::kButtonPressed : PadInputKind::kButtonReleased;
          out.input = button_of(e.cbutton.button);
          out.native_code = e.cbutton.button;
          return out;
        case SDL_CONTROLLERAXISMOTION: {
          if (!controllers_.count(e.caxis.which)) break;
          out.pad = uint32_t(e.caxis.which);
          out.kind = PadInputKind::kAxis;
          out.native_code = e.caxis.axis;
          switch (e.caxis.axis) {
            case SDL_CONTROLLER_AXIS_LEFTX: out.input = PadLogical::kLeftX, out.value = stick(e.caxis.value, false); break;
            case SDL_CONTROLLER_AXIS_LEFTY: out.input = PadLogical::kLeftY, out.value = stick(e.caxis.value, true); break;
            case SDL_CONTROLLER_AXIS_RIGHTX: out.input = PadLogical::kRightX, out.value = stick(e.caxis.value, false); break;
            case SDL_CONTROLLER_AXIS_RIGHTY: out.input = PadLogical::kRightY, out.value = stick(e.caxis.value, true); break;
            case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out.input = PadLogical::kLeftZ, out.value = std::max(0.0f, stick(e.caxis.value, false)); break;
            case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out.input = PadLogical::kRightZ, out.value = std::max(0.0f, stick(e.caxis.value, false)); break;
            default: out.input = PadLogical::kUnnamed; break;
          }
          return out;
        }
        default: break;
      }
    }
    return std::nullopt;
  }

  std::optional<std::string> pad_name(uint32_t pad) override {
    auto it = controllers_.find(SDL_JoystickID(pad));
    if (it == controllers_.end()) return std::nullopt;
    const char* name = SDL_GameControllerName(it->second);
    return name && *name ? std::optional<std::string>(name) : std::nullopt;
  }

  std::vector<PadListing> pads() override {
    std::vector<PadListing> out;
    for (const auto& [id, controller] : controllers_)
      out.push_back({uint32_t(id), SDL_GameControllerGetAttached(controller) == SDL_TRUE, pad_name(uint32_t(id))});
    return out;
  }

 private:
  std::optional<uint32_t> open_index(int index) {
    if (!SDL_IsGameController(index) || !xbox_type(SDL_GameControllerTypeForIndex(index))) return std::nullopt;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (controllers_.count(id)) return std::nullopt;
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    if (!controller) return std::nullopt;
    controllers_[id] = controller;
    return uint32_t(id);
  }

  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

}  // namespace

std::unique_ptr<GamepadLibrary> make_sdl_gamepad_library() {
  // Input keeps flowing while other programs have the focus; PlayStation and Switch pads are left to
  // the raw HID path rather than opened through SDL's own HID drivers.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
  return std::make_unique<SdlLibrary>();
}

}  // namespace pawvella
