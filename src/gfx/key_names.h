#pragma once
// Key names of tovu programs, their virtual-key codes, and the characters
// keys type (US layout). The window facility identifies keys by the same
// virtual-key codes, so a window key and its code are one number.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovu::gfx {

namespace vk {
inline constexpr uint8_t kBackspace = 0x08, kTab = 0x09, kEnter = 0x0D, kShift = 0x10, kControl = 0x11,
                         kMenu = 0x12, kCapsLock = 0x14, kEscape = 0x1B, kSpace = 0x20, kLeftShift = 0xA0,
                         kRightShift = 0xA1, kLeftCtrl = 0xA2, kRightCtrl = 0xA3, kLeftAlt = 0xA4,
                         kRightAlt = 0xA5;
}

// Exact, case-sensitive lookup; nullopt for an unknown name.
std::optional<uint8_t> key_name_to_code(std::string_view name);
inline std::optional<uint8_t> window_key_code(std::string_view name) { return key_name_to_code(name); }

// The ASCII character a key types, nullopt for keys that type nothing.
std::optional<char> virtual_key_char(uint8_t code, bool shift);
inline std::optional<char> window_key_char(uint8_t key, bool shift) { return virtual_key_char(key, shift); }

}  // namespace tovu::gfx
