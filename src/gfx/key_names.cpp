/*
 * Translates key names to virtual-key codes and codes to the characters they type. Name lookup
 * computes letters, digits, function keys and keypad digits from their ranges and searches a table
 * for the rest. The reverse direction works the same way, with a second table for punctuation.
 * Both are pure functions over constant tables, so they need no locking or setup.
 */
#include "gfx/key_names.h"

#include <array>
#include <utility>

namespace tovu::gfx {
namespace {

struct Named {
  std::string_view name;
  uint8_t code;
};

// Several names may share one code, as "kp+" and "numpad+" do, but each name appears once.
constexpr Named kNamed[] = {
    {"up", 0x26},        {"down", 0x28},      {"left", 0x25},        {"right", 0x27},      {"space", 0x20},
    {"enter", 0x0D},     {"tab", 0x09},       {"escape", 0x1B},      {"backspace", 0x08},  {"delete", 0x2E},
    {"insert", 0x2D},    {"home", 0x24},      {"end", 0x23},         {"pageup", 0x21},     {"pagedown", 0x22},
    {"capslock", 0x14},  {"lshift", 0xA0},    {"leftshift", 0xA0},   {"rshift", 0xA1},     {"rightshift", 0xA1},
    {"lctrl", 0xA2},     {"leftctrl", 0xA2},  {"rctrl", 0xA3},       {"rightctrl", 0xA3},  {"lalt", 0xA4},
    {"leftalt", 0xA4},   {"ralt", 0xA5},      {"rightalt", 0xA5},    {"kp+", 0x6B},        {"numpad+", 0x6B},
    {"kp-", 0x6D},       {"numpad-", 0x6D},   {"kp*", 0x6A},         {"numpad*", 0x6A},    {"kp/", 0x6F},
    {"numpad/", 0x6F},   {"'", 0xDE},         {"quote", 0xDE},       {",", 0xBC},          {"comma", 0xBC},
    {"-", 0xBD},         {"minus", 0xBD},     {".", 0xBE},           {"period", 0xBE},     {"/", 0xBF},
    {"slash", 0xBF},     {";", 0xBA},         {"semicolon", 0xBA},   {"=", 0xBB},          {"equals", 0xBB},
    {"plus", 0xBB},      {"[", 0xDB},         {"lbracket", 0xDB},    {"]", 0xDD},          {"rbracket", 0xDD},
    {"`", 0xC0},         {"grave", 0xC0},     {"backslash", 0xDC},
};

// Characters of the punctuation keys: code, unshifted, shifted.
constexpr std::array<std::array<char, 3>, 11> kPunct = {{
    {'\xBD', '-', '_'}, {'\xBB', '=', '+'}, {'\xDB', '[', '{'}, {'\xDD', ']', '}'},
    {'\xDC', '\\', '|'}, {'\xBA', ';', ':'}, {'\xDE', '\'', '"'}, {'\xC0', '`', '~'},
    {'\xBC', ',', '<'}, {'\xBE', '.', '>'}, {'\xBF', '/', '?'},
}};

// Accepts one or two digits without a leading zero, within lo..hi; `out` is written only on
// success.
bool parse_decimal_suffix(std::string_view s, int lo, int hi, int& out) {
  if (s.empty() || s.size() > 2) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (s.size() == 2 && s[0] == '0') return false;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

std::optional<uint8_t> key_name_to_code(std::string_view name) {
  // Other single characters, such as "-", fall through to the table; capital letters match nothing
  // and give nullopt.
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(0x41 + (c - 'a'));
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(0x30 + (c - '0'));
  }
  int n = 0;
  // "f12" gives 0x70 + 12 - 1 = 0x7B, while "f0", "f01" and "f13" are refused here. A lone "f" has
  // already been answered as a letter.
  if (name.size() >= 2 && name[0] == 'f' && parse_decimal_suffix(name.substr(1), 1, 12, n))
    return static_cast<uint8_t>(0x70 + n - 1);
  for (std::string_view prefix : {std::string_view("kp"), std::string_view("numpad")}) {
    // "kp7" and "numpad7" both give 0x67; operators such as "kp+" pass on to the table.
    if (name.size() == prefix.size() + 1 && name.substr(0, prefix.size()) == prefix) {
      const char c = name.back();
      if (c >= '0' && c <= '9') return static_cast<uint8_t>(0x60 + (c - '0'));
    }
  }
  for (const Named& k : kNamed)
    if (k.name == name) return k.code;
  return std::nullopt;
}

std::optional<char> virtual_key_char(uint8_t code, bool shift) {
  if (code >= 0x41 && code <= 0x5A) return static_cast<char>((shift ? 'A' : 'a') + (code - 0x41));
  if (code >= 0x30 && code <= 0x39) {
    // Indexed by digit, so the string starts with the shifted '0': shift with 2 picks '@'.
    static constexpr char kShifted[] = ")!@#$%^&*(";
    return shift ? kShifted[code - 0x30] : static_cast<char>('0' + (code - 0x30));
  }
  if (code == 0x20) return ' ';
  // The codes are stored as char, which may be signed; without the cast '\xBD' could compare as a
  // negative number and never equal 0xBD.
  for (const auto& p : kPunct)
    if (static_cast<uint8_t>(p[0]) == code) return shift ? p[2] : p[1];
  return std::nullopt;
}

}  // namespace tovu::gfx
