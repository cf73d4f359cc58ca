#include "app/live_devices.h"

#include <mutex>
#include <string>

#include "platform/headless_window.h"
#include "platform/loadable_module.h"

namespace tovu::app {

namespace {

using AudioHostEntry = platform::AudioHost* (*)();
using MidiHostEntry = platform::MidiHost* (*)();

AudioHostEntry audio_entry() {
    static AudioHostEntry entry = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        const platform::ModulePlaces places{TOVU_BUILD_ROOT, TOVU_SDL_MODULE_BUILD_FOLDER};
        void* p = platform::open_module_symbol(TOVU_SDL_MODULE_FILE, places, "tovu_sdl_audio_host", error);
        entry = reinterpret_cast<AudioHostEntry>(p);
    });
    return entry;
}

MidiHostEntry midi_entry() {
    static MidiHostEntry entry = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        const platform::ModulePlaces places{TOVU_BUILD_ROOT, TOVU_MIDI_MODULE_BUILD_FOLDER};
        void* p = platform::open_module_symbol(TOVU_MIDI_MODULE_FILE, places, "tovu_midi_host", error);
        entry = reinterpret_cast<MidiHostEntry>(p);
    });
    return entry;
}

}  // namespace

std::unique_ptr<platform::AudioHost> make_audio_host() {
    if (platform::headless_requested()) return platform::make_empty_audio_host();
    if (auto entry = audio_entry()) return std::unique_ptr<platform::AudioHost>(entry());
    return platform::make_empty_audio_host();
}

std::unique_ptr<platform::MidiHost> make_midi_host() {
    if (platform::headless_requested()) return platform::make_empty_midi_host();
    if (auto entry = midi_entry()) return std::unique_ptr<platform::MidiHost>(entry());
    return platform::make_empty_midi_host();
}

}  // namespace tovu::app
