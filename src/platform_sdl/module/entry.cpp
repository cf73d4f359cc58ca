// The names the SDL module exports (see app/window_devices.cpp): the window
// facility, the gamepad library and the audio host on SDL2, handed over as
// owning pointers.
#include "platform_sdl/sdl_audio.h"
#include "platform_sdl/sdl_gamepad.h"
#include "platform_sdl/sdl_window.h"

extern "C" tovu::platform::WindowSystem* tovu_sdl_window_system() {
    return tovu::platform::make_sdl_window_system().release();
}

extern "C" tovu::platform::GamepadLibrary* tovu_sdl_gamepad_library() {
    return tovu::platform::make_sdl_gamepads().release();
}

extern "C" tovu::platform::AudioHost* tovu_sdl_audio_host() {
    return tovu::platform::make_sdl_audio_host().release();
}
