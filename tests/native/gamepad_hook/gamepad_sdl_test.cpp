// The controller-library path on SDL for real, with SDL's virtual joysticks as the pads.
#include "platform/linux/gamepad_library_sdl.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "gamepad_hook/library_path.h"
#include "support/recording_publisher.h"

namespace pawvella {
namespace {

// Returns SDL's device index, or a negative value on failure. All controller axes and buttons are
// declared, so a raw index equals the matching SDL enum value and tests can set controls by enum.
int attach_pad(uint16_t vendor, uint16_t product, const char* name) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.vendor_id = vendor;
  desc.product_id = product;
  desc.name = name;
  return SDL_JoystickAttachVirtualEx(&desc);
}

// Runs LibraryPath on the real SDL library and the system clock. A test attaches a pad, changes
// its raw state and calls pass() to see what is published. Pauses take real time here.
struct Sdl : ::testing::Test {
  void SetUp() override {
    // Has to come before the init call, when SDL would install its own signal handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    state.enabled.store(true);
  }
  // Handles are closed before their devices are detached, and both before the subsystem they
  // belong to is shut down.
  void TearDown() override {
    for (SDL_Joystick* j : handles) SDL_JoystickClose(j);
    for (int index : attached) SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  // Attaches a pad and hands it back at rest. The mapping must be in place before the first
  // pass(), when the path meets the pad. The fixture keeps the handle and closes it in TearDown,
  // so tests must not close it.
  SDL_Joystick* pad(uint16_t vendor, uint16_t product, const char* name) {
    const int index = attach_pad(vendor, product, name);
    EXPECT_GE(index, 0) << SDL_GetError();
    attached.push_back(index);
    // The mapping database knows real pads by their ids; give the virtual one the plain layout
    // (buttons and axes in SDL's own order), so the test sets what it means.
    char guid[64];
    // A mapping string starts with the device GUID, by which SDL matches it to the pad.
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    const std::string mapping = std::string(guid) + "," + name +
                                ",a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,"
                                "leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,"
                                "leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,";
    // SDL answers 1 for a new mapping, 0 for an updated one and -1 for an error, so 0 is also a
    // success.
    EXPECT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(index);
    handles.push_back(j);
    // Virtual axes start at 0, which the trigger mapping reads as half pulled; a pad at rest has them low.
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    // Values set on a virtual joystick take effect at an update; without this one the first pass
    // could still find the triggers half pulled.
    SDL_JoystickUpdate();
    return j;
  }
  // Only stores the new state; its event appears with the next pass().
  void press(SDL_Joystick* j, SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(j, button, down ? 1 : 0);
  }
  // Empties the publisher as well, so each result holds only the events since the previous call.
  std::vector<std::string> pass() {
    path.pass(stop);
    return publisher.take();
  }

  GamepadHookState state;
  testing::RecordingPublisher publisher;
  std::atomic<bool> stop{false};
  // The probe always says that a pad may exist, so a pass does not block waiting for a generation
  // change.
  LibraryPath path{state, publisher, [] { return make_sdl_gamepad_library(); }, [] { return true; },
                   SystemClock::instance()};
  std::vector<int> attached;
  std::vector<SDL_Joystick*> handles;
};

const std::string kPet = "pet global-gamepad-event ";

TEST_F(Sdl, XboxPadButtonsWithAndWithoutPrivacy) {
  SDL_Joystick* xbox = pad(0x045E, 0x028E, "Virtual Xbox Pad");
  const auto connected = pass();
  ASSERT_EQ(connected.size(), 1u);
  EXPECT_NE(connected[0].find(R"("kind":"connected","layout":"xbox")"), std::string::npos) << connected[0];
  EXPECT_NE(connected[0].find(R"("connectedCount":1)"), std::string::npos);

  press(xbox, SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(pass(), (std::vector<std::string>{kPet + R"({"kind":"button_down","button":"South","side":"R","layout":"xbox"})"}));
  state.privacy.store(true);
  // The press was sent with its button name, but the release falls under privacy and carries just
  // the side.
  press(xbox, SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_EQ(pass(), (std::vector<std::string>{kPet + R"({"kind":"button_up","side":"R","layout":"xbox"})"}));
  EXPECT_EQ(state.status().count, 1u);

  // A slow pull of the right trigger: rising values and one press past 0.35.
  state.privacy.store(false);
  std::vector<std::string> events;
  // Mapped to 0..1 by (raw + 32768) / 65535: -20000 is 0.19, -8000 is 0.38, 0 is 0.5, 8000 is 0.62
  // and -25000 is 0.12. The press therefore falls on the second value, and the return through 0.5
  // must not add another.
  for (int raw : {-20000, -8000, 0, 8000, 0, -25000, -32768}) {
    SDL_JoystickSetVirtualAxis(xbox, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, int16_t(raw));
    // A real delay, since the system clock cannot be advanced by hand.
    SDL_Delay(20);
    for (auto& e : pass()) events.push_back(e);
  }
  int downs = 0, ups = 0;
  for (const auto& e : events) {
    downs += e.find(R"("button_down","button":"RT")") != std::string::npos;
    ups += e.find(R"("button_up","button":"RT")") != std::string::npos;
  }
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
}

// The library path must neither announce nor count this pad. The button press shows that its input
// is dropped too, not just its connected event; otherwise the raw HID path and this one could both
// report it.
TEST_F(Sdl, PlayStationPadsAreLeftToRawHid) {
  SDL_Joystick* ps = pad(0x054C, 0x09CC, "Virtual Wireless Controller");
  EXPECT_TRUE(pass().empty());
  press(ps, SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_TRUE(pass().empty());
  EXPECT_EQ(state.status().count, 0u);
}

}  // namespace
}  // namespace pawvella
