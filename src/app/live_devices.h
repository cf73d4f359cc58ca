// The audio host and MIDI host this process hands to the workstation: the
// device-less ones under TOVU_HEADLESS, otherwise SDL's audio (from the SDL
// module, tovu_sdl.so) and RtMidi (from tovu_midi.so), opened on first use.
// Without its module a host lists no devices, as on a machine without a
// sound card or sequencer.
#pragma once

#include <memory>

#include "platform/audio_host.h"
#include "platform/midi_host.h"

namespace tovu::app {

std::unique_ptr<platform::AudioHost> make_audio_host();
std::unique_ptr<platform::MidiHost> make_midi_host();

}  // namespace tovu::app
