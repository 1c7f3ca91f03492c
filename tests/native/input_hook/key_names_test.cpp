// Key naming from both sources: the Linux input codes the raw stream carries, and the Windows table.
#include "input_hook/key_names.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

TEST(KeyNames, LinuxInputCodes) {
  struct Row {
    uint32_t code;
    const char* name;  // nullptr: no name
  };
  const Row rows[] = {{30, "KeyA"},          {31, "KeyS"},         {36, "KeyJ"},        {1, "Escape"},
                      {11, "Digit0"},        {28, "Enter"},        {96, "NumpadEnter"}, {29, "ControlLeft"},
                      {97, "ControlRight"},  {56, "AltLeft"},      {100, "AltRight"},   {42, "ShiftLeft"},
                      {54, "ShiftRight"},    {125, "MetaLeft"},    {126, "MetaRight"},  {86, "IntlBackslash"},
                      {87, "F11"},           {88, "F12"},          {76, "Numpad5"},     {98, "NumpadDivide"},
                      {103, "ArrowUp"},      {111, "Delete"},      {41, "Backquote"},   {57, "Space"},
                      {0, nullptr},          {84, nullptr},        {119, nullptr},      {99, nullptr},
                      {240, nullptr},        {0xFFFFFFFF, nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    const auto name = evdev_key_name(row.code);
    if (row.name) {
      ASSERT_TRUE(name);
      EXPECT_EQ(*name, row.name);
      EXPECT_EQ(key_code_to_evdev(*name), row.code);
    } else {
      EXPECT_FALSE(name);
    }
  }
}

TEST(KeyNames, WindowsVirtualKeysAndScanCodes) {
  struct Row {
    uint16_t vk, scan, flags;
    const char* name;
  };
  const Row rows[] = {
      {65, 0x1E, 0, "KeyA"},          {13, 0x1C, 0, "Enter"},           {13, 0x1C, kKeyFlagE0, "NumpadEnter"},
      {17, 0x1D, 0, "ControlLeft"},   {17, 0x1D, kKeyFlagE0, "ControlRight"}, {18, 0x38, kKeyFlagE0, "AltRight"},
      {16, 0x2A, 0, "ShiftLeft"},     {16, 0x36, 0, "ShiftRight"},      {16, 0x2A, kKeyFlagE0, "ShiftLeft"},
      {16, 0x11, kKeyFlagE0, "ShiftRight"}, {0, 0x1E, 0, "KeyA"},       {229, 0x48, kKeyFlagE0, "ArrowUp"},
      {223, 0x29, 0, "Backquote"},    {12, 0x4C, 0, "Numpad5"},         {226, 0x56, 0, "IntlBackslash"},
      {173, 0x20, kKeyFlagE0, nullptr},  // volume mute: E0 0x20 has no name
      {19, 0x45, kKeyFlagE1, nullptr},   // Pause
      {255, 0x00, 0, nullptr},        {0, 0x54, 0, nullptr},            {0, 0x46, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.vk << "/" << row.scan << "/" << row.flags);
    const auto name = key_code_name(row.vk, row.scan, row.flags);
    if (row.name)
      EXPECT_EQ(name, row.name);
    else
      EXPECT_FALSE(name);
  }
}

TEST(KeyNames, VirtualKeyInverse) {
  EXPECT_EQ(key_code_to_virtual_key("ShiftLeft"), 160);
  EXPECT_EQ(key_code_to_virtual_key("AltRight"), 165);
  EXPECT_EQ(key_code_to_virtual_key("NumpadEnter"), 13);
  EXPECT_EQ(key_code_to_virtual_key("Backquote"), 192);
  EXPECT_EQ(key_code_to_virtual_key("Numpad5"), 101);
  EXPECT_EQ(key_code_to_virtual_key("KeyQ"), 81);
  EXPECT_EQ(key_code_to_virtual_key("Home"), 36);
  EXPECT_FALSE(key_code_to_virtual_key("Pause"));
}

TEST(KeyNames, LeftHandKeys) {
  int count = 0;
  for (uint32_t code = 0; code < 256; ++code)
    if (auto name = evdev_key_name(code); name && is_left_hand_key(*name)) ++count;
  EXPECT_EQ(count, 34);
  EXPECT_TRUE(is_left_hand_key("KeyG"));
  EXPECT_FALSE(is_left_hand_key("KeyH"));
  EXPECT_FALSE(is_left_hand_key("ShiftRight"));
}

}  // namespace
}  // namespace pawvella
