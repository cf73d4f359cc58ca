// The workstation's live devices: the audio output that plays the engine
// (with its render thread), the MIDI input, the running audio recording and
// the settings of all three. Kept as a part of the workstation state; the
// state's output handle always names the engine this output plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daw/live/audio_output.h"
#include "daw/live/audio_take.h"
#include "daw/live/midi_input.h"
#include "daw/live/null_clock.h"
#include "platform/audio_host.h"
#include "platform/midi_host.h"

namespace tovu::platform {
class Clock;
}

namespace tovu::runtime {

struct DawState;

struct DawLive {
    std::unique_ptr<platform::AudioHost> audio_host;
    std::unique_ptr<platform::MidiHost> midi_host;
    daw::LiveOptions options;

    std::unique_ptr<daw::AudioOutput> output;
    daw::AudioSettings settings;  // for the next opening
    // Moves the engine on while the output has no stream.
    daw::NullClock null_clock;

    std::unique_ptr<daw::MidiInputLink> midi;
    std::optional<std::size_t> midi_port;  // what a device change reopens

    std::string input_device;  // empty: the default input
    struct Recording {
        std::unique_ptr<daw::AudioTake> take;
        double start_beat = 0.0;
        std::size_t track = 0;
    };
    std::optional<Recording> recording;
    // A stopped take that could be written nowhere; the next stop retries.
    struct Unsaved {
        std::vector<float> samples;
        std::uint32_t sample_rate = 44100;
        double start_beat = 0.0;
        std::size_t track = 0;
    };
    std::optional<Unsaved> unsaved;
};

// The state's live part, its hosts taken from the installed devices on
// first use.
DawLive& daw_live(DawState& st);

// Opens the default output with the start settings and makes its engine
// the state's (called once, when the state is built).
void daw_live_attach(DawState& st);

// Makes `output` the state's playing output: the old output stops, and the
// state's output handle names the new engine.
void daw_live_install_output(DawState& st, std::unique_ptr<daw::AudioOutput> output);

// True when the state's output plays through no device stream.
bool daw_live_without_stream(DawState& st);

// Without a device stream: renders the engine up to the clock's time on the
// null clock, silently, so the transport and the meters move.
void daw_live_null_clock_step(DawState& st, platform::Clock& clock);

// Tests: other hosts and options; the output is opened again on the new
// audio host (the project moves along).
void daw_live_use_hosts(DawState& st, std::unique_ptr<platform::AudioHost> audio,
                        std::unique_ptr<platform::MidiHost> midi, daw::LiveOptions options);

}  // namespace tovu::runtime
