#include "input_hook/hotkeys.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

TEST(HotkeyCombo, GrammarTable) {
  struct Row {
    const char* text;
    std::optional<HotkeyParts> parts;
  };
  const Row rows[] = {
      {"Mod+Alt+KeyS", HotkeyParts{"KeyS", true, false, true, false}},
      {"  ctrl + shift + Digit7 ", HotkeyParts{"Digit7", false, true, false, true}},
      {"CMDORCTRL+F12", HotkeyParts{"F12", true, false, false, false}},
      {"Option+ArrowLeft", HotkeyParts{"ArrowLeft", false, false, true, false}},
      {"alt+alt+Backquote", HotkeyParts{"Backquote", false, false, true, false}},
      {"Control++Comma", HotkeyParts{"Comma", false, true, false, false}},
      {"Meta+Command+F1", HotkeyParts{"F1", true, false, false, false}},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"Shift+KeyA", std::nullopt},        // Shift alone does not qualify
      {"Alt+keys", std::nullopt},          // trigger compared with case
      {"Alt+keya", std::nullopt},
      {"Alt+KeyA+KeyB", std::nullopt},     // two triggers
      {"Alt+Ctrl", std::nullopt},          // no trigger
      {"Alt+F0", std::nullopt},
      {"Alt+F13", std::nullopt},
      {"Alt+F01", std::nullopt},
      {"Alt+Enter", std::nullopt},         // not a trigger of the grammar
      {"Hyper+KeyA", std::nullopt},
      {"Alt+Key1", std::nullopt},
      {"Alt+Digit", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_hotkey_combo(row.text), row.parts);
  }
}

TEST(HotkeyCombo, DefaultTableHasThirteenBindingsInOrder) {
  const auto bindings = default_hotkey_bindings();
  const char* expected[][2] = {{"toggleSettings", "KeyS"}, {"alwaysOnTop", "KeyT"},    {"lockClickThrough", "KeyL"},
                               {"privacyMode", "KeyP"},    {"showKeyChips", "KeyK"},   {"muteSound", "KeyM"},
                               {"doNotDisturb", "KeyD"},   {"toggleFishing", "KeyF"},  {"toggleRestaurant", "KeyR"},
                               {"toggleRhythm", "KeyB"},   {"toggleNotes", "KeyN"},    {"toggleRecap", "KeyJ"},
                               {"toggleFileShelf", "KeyG"}};
  ASSERT_EQ(bindings.size(), std::size(expected));
  for (size_t i = 0; i < bindings.size(); ++i) {
    SCOPED_TRACE(expected[i][0]);
    EXPECT_EQ(bindings[i], (HotkeyBinding{expected[i][0], HotkeyParts{expected[i][1], true, false, true, false}}));
  }
}

}  // namespace
}  // namespace pawvella
