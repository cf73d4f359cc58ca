// The interpreter's sound output: the sound engine on the default output
// device of the installed audio host, started once, at the first built-in
// that plays a sound. A failed start is reported once on standard error and
// leaves the interpreter without sound; the built-ins then do nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audioan/decoded_song.h"
#include "audioan/lyric_timing.h"
#include "audioan/midi_song.h"
#include "audioan/spectrum_analyser.h"
#include "daw/live/mic_capture.h"
#include "sound/music_player.h"
#include "sound/sound_engine.h"

namespace tovu::runtime {

struct Interpreter;

// A decoded song of the music table: its handle is its index.
using DecodedSong = audioan::DecodedSong;

struct SoundOutput {
    // The music and lyrics tables only grow; an index is a handle.
    std::vector<DecodedSong> songs;
    std::vector<std::vector<audioan::LyricLine>> lyrics;
    std::vector<audioan::MidiSong> midi;
    // The fft_ built-ins' running spectrum (2048 samples at 44100 Hz) and
    // the band levels fft_bands gave last.
    audioan::SpectrumAnalyser analyser;
    std::optional<std::vector<float>> last_bands;
    // The microphone of mic_open (its host outlives its stream) and the
    // samples mic_capture collected, at most 96,000.
    std::unique_ptr<platform::AudioHost> mic_host;
    std::unique_ptr<daw::MicCapture> mic;
    std::vector<float> mic_buffer;

    // The 3-D camera's position, which the listener follows; kept here so
    // that moving the camera before any sound does not start the engine.
    float listener_x = 0.0f, listener_y = 0.0f, listener_z = 0.0f;

    // The music player, started at the first music built-in that plays.
    bool music_tried = false;
    std::unique_ptr<platform::AudioHost> music_host;  // outlives the player's stream
    std::unique_ptr<sound::MusicPlayer> player;

    bool tried = false;
    std::unique_ptr<platform::AudioHost> host;  // outlives the engine's stream
    std::unique_ptr<sound::SoundEngine> engine;
};

// The interpreter's sound state, made (without starting the engine) on
// first use.
SoundOutput& sound_output(Interpreter& interp);

// The engine, or nullptr when the interpreter has no sound.
sound::SoundEngine* sound_engine(Interpreter& interp);

// The music player, started on first use (a failed start is told once);
// nullptr when the interpreter has no music playback.
sound::MusicPlayer* music_player(Interpreter& interp);
// The player when one is already running; never starts one.
sound::MusicPlayer* running_music_player(Interpreter& interp);

// Moves the listener with the 3-D camera (the engine, once started, hears
// from the last position given).
void set_listener_position(Interpreter& interp, float x, float y, float z);

}  // namespace tovu::runtime
