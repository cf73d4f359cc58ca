/*
 * Checks two lookups around Windows virtual-key codes: from a key's name to its code, and from a
 * code plus the shift state to the character it types. Both return an optional, so an unknown name
 * and a key that types nothing are empty results rather than special values. The tables pin exact
 * spellings and the US keyboard layout.
 */
#include "gfx/key_names.h"

#include <gtest/gtest.h>

using namespace tovu::gfx;

// Numbered keys follow their base code: "f12" is 0x70 + 11 = 0x7B and "kp9" is 0x60 + 9 = 0x69.
// Neighbours such as "f13", "f01" and "kp10" must fail, so a loose number parser would not do.
// Keypad signs have codes of their own: "kp+" is 0x6B, "plus" is 0xBB.
TEST(KeyNames, Table) {
  struct Case {
    const char* name;
    int code;  // -1: unknown
  } cases[] = {
      {"a", 0x41},        {"z", 0x5A},       {"0", 0x30},         {"9", 0x39},         {"f1", 0x70},
      {"f12", 0x7B},      {"up", 0x26},      {"down", 0x28},      {"left", 0x25},      {"right", 0x27},
      {"space", 0x20},    {"enter", 0x0D},   {"tab", 0x09},       {"escape", 0x1B},    {"backspace", 0x08},
      {"delete", 0x2E},   {"insert", 0x2D},  {"home", 0x24},      {"end", 0x23},       {"pageup", 0x21},
      {"pagedown", 0x22}, {"capslock", 0x14}, {"lshift", 0xA0},   {"leftshift", 0xA0}, {"rshift", 0xA1},
      {"rightshift", 0xA1}, {"lctrl", 0xA2}, {"leftctrl", 0xA2},  {"rctrl", 0xA3},     {"rightctrl", 0xA3},
      {"lalt", 0xA4},     {"leftalt", 0xA4}, {"ralt", 0xA5},      {"rightalt", 0xA5},  {"kp0", 0x60},
      {"kp9", 0x69},      {"numpad5", 0x65}, {"kp+", 0x6B},       {"numpad+", 0x6B},   {"kp-", 0x6D},
      {"numpad-", 0x6D},  {"kp*", 0x6A},     {"numpad*", 0x6A},   {"kp/", 0x6F},       {"numpad/", 0x6F},
      {"'", 0xDE},        {"quote", 0xDE},   {",", 0xBC},         {"comma", 0xBC},     {"-", 0xBD},
      {"minus", 0xBD},    {".", 0xBE},       {"period", 0xBE},    {"/", 0xBF},         {"slash", 0xBF},
      {";", 0xBA},        {"semicolon", 0xBA}, {"=", 0xBB},       {"equals", 0xBB},    {"plus", 0xBB},
      {"[", 0xDB},        {"lbracket", 0xDB}, {"]", 0xDD},        {"rbracket", 0xDD},  {"`", 0xC0},
      {"grave", 0xC0},    {"backslash", 0xDC},
      // Unknown: case matters, no aliases beyond the table.
      {"A", -1},          {"Left", -1},      {"ESC", -1},         {"ctrl", -1},        {"shift", -1},
      {"f0", -1},         {"f13", -1},       {"f01", -1},         {"\\", -1},          {"kp10", -1},
      {"kp.", -1},        {"", -1},          {"numlock", -1},     {"return", -1},
  };
  for (const auto& t : cases) {
    const auto code = key_name_to_code(t.name);
    if (t.code < 0) {
      EXPECT_FALSE(code.has_value()) << t.name;
    } else {
      // The assertion ends the test before an empty optional could be dereferenced below.
      ASSERT_TRUE(code.has_value()) << t.name;
      EXPECT_EQ(*code, t.code) << t.name;
      // Compares whole optionals, so window_key_code must also know the name and agree on its
      // code.
      EXPECT_EQ(window_key_code(t.name), code);
    }
  }
}

// Letters follow shift alone, digits turn into the US layout's symbols, and keypad 0 (0x60) types
// nothing although the digit key 0x30 does.
TEST(KeyNames, TypedCharacters) {
  struct Case {
    int code;
    bool shift;
    char want;  // 0: types nothing
  } cases[] = {
      {0x41, false, 'a'}, {0x41, true, 'A'}, {0x5A, true, 'Z'},  {0x30, false, '0'}, {0x30, true, ')'},
      {0x32, true, '@'},  {0x36, true, '^'}, {0x39, true, '('},  {0x20, true, ' '},  {0xBD, false, '-'},
      {0xBD, true, '_'},  {0xBB, true, '+'}, {0xDB, true, '{'},  {0xDD, true, '}'},  {0xDC, false, '\\'},
      {0xDC, true, '|'},  {0xBA, true, ':'}, {0xDE, true, '"'},  {0xDE, false, '\''}, {0xC0, false, '`'},
      {0xC0, true, '~'},  {0xBC, true, '<'}, {0xBE, true, '>'},  {0xBF, true, '?'},  {0x0D, false, 0},
      {0x60, false, 0},   {0x26, false, 0},  {0x08, false, 0},
  };
  for (const auto& t : cases) {
    const auto c = virtual_key_char(static_cast<uint8_t>(t.code), t.shift);
    // The else branch compares the optional itself with the character; an empty one counts as
    // unequal, so it fails the check without being dereferenced.
    if (t.want == 0)
      EXPECT_FALSE(c.has_value()) << t.code;
    else
      EXPECT_EQ(c, t.want) << t.code;
  }
}
