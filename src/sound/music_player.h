// The music playback engine: one decoded song, resampled to the device
// and played, paused, sought and stopped, with the FM synthesizer's voices
// over it. The device's callback only tries the lock and plays silence
// while the program's thread holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/audio_host.h"
#include "sound/fm_synth.h"
#include "sound/sound_mixer.h"

namespace tovu::sound {

struct LoadedSong {
    std::shared_ptr<const std::vector<float>> samples;  // interleaved stereo
    double position = 0.0;                              // in song frames
    std::uint32_t rate = 1;
    float gain = 1.0f;
    bool playing = false;
};

struct PlayerState {
    explicit PlayerState(std::uint32_t rate) : synth(static_cast<float>(rate)), device_rate(rate == 0 ? 1 : rate) {}
    FmSynth synth;
    std::optional<LoadedSong> song;
    float master = 0.8f;  // 0..2
    std::uint32_t device_rate;
};

// One output frame: the song resampled, the voices' sum times 0.6 soft
// clipped, then the whole mix after the master volume.
Frame player_frame(PlayerState& p);

class MusicPlayer {
public:
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    std::uint32_t sample_rate() const { return rate_; }

    // Replaces the song (paused at its start).
    void load(std::vector<float> stereo, std::uint32_t rate);
    void play();
    void pause();
    void stop();
    void seek(float seconds);
    float position();
    void set_volume(float v);
    std::uint64_t add_patch(FmPatch patch);
    void note_on_for(std::uint64_t patch, std::int32_t note, float duration, float velocity);
    void note_on(std::uint64_t patch, std::int32_t note, float velocity);
    void note_off(std::uint64_t patch, std::int32_t note);

    template <class F>
    auto with_state(F&& f) {
        std::lock_guard<std::mutex> hold(shared_->lock);
        return f(shared_->state);
    }

    struct Shared {
        explicit Shared(std::uint32_t rate) : state(rate) {}
        std::mutex lock;
        PlayerState state;
    };

    friend std::variant<std::unique_ptr<MusicPlayer>, std::string> start_music_player(platform::AudioHost& host);

private:
    MusicPlayer(std::shared_ptr<Shared> shared, std::uint32_t rate) : shared_(std::move(shared)), rate_(rate) {}
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<platform::AudioStream> stream_;
    std::uint32_t rate_;
};

// The player on the host's default output device, or why it could not
// start.
std::variant<std::unique_ptr<MusicPlayer>, std::string> start_music_player(platform::AudioHost& host);

// Fills an interleaved device buffer from the player when its lock is
// free, else with silence.
void fill_player_f32(MusicPlayer::Shared& s, float* out, std::size_t samples, std::uint16_t channels);
void fill_player_i16(MusicPlayer::Shared& s, std::int16_t* out, std::size_t samples, std::uint16_t channels);

}  // namespace tovu::sound
