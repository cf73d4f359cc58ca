#pragma once
// SDL scancodes to the virtual-key codes that identify keys in tovu.
#include <cstdint>

namespace tovu::platform {

// 0 for a scancode with no virtual-key code of ours.
uint8_t sdl_scancode_to_vk(int scancode);

}  // namespace tovu::platform
