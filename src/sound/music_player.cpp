/*
 * Turns one stereo song and the synthesizer's notes into device samples, and lets the program's
 * thread steer that rendering. Control calls change a shared state through with_state, and the
 * stream's callback pulls frames from the same state, so a change is heard from the next buffer
 * that gets the lock. start_music_player has that state built when its callback factory is given
 * the device's rate, and both the callback and the player then hold it. The transport calls do
 * nothing until a song is loaded, while notes and volume work without one.
 */
#include "sound/music_player.h"

#include "sound/device_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovu::sound {

namespace {

template <class T, class Convert>
void fill_player(MusicPlayer::Shared& s, T* out, std::size_t samples, std::uint16_t channels, Convert convert) {
    std::unique_lock<std::mutex> hold(s.lock, std::try_to_lock);
    // A missed lock leaves the song position and the synthesizer untouched, so playback resumes
    // where it left off instead of skipping ahead.
    if (!hold.owns_lock()) {
        std::fill(out, out + samples, T{});
        return;
    }
    fill_interleaved(out, samples, channels, [&s] { return player_frame(s.state); }, convert);
}

}  // namespace

Frame player_frame(PlayerState& p) {
    float sl = 0.0f, sr = 0.0f;
    // Interpolation needs two stereo frames, hence at least 4 floats; a shorter song stays silent.
    if (p.song && p.song->playing && p.song->samples && p.song->samples->size() >= 4) {
        LoadedSong& song = *p.song;
        const std::vector<float>& s = *song.samples;
        const std::size_t frames = s.size() / 2;
        // The cap lies just under 2^64, so with a 64-bit size_t even a seek to infinity converts
        // to a defined integer and then counts as past the end.
        const std::size_t t = song.position > 0.0 ? static_cast<std::size_t>(std::min(song.position, 1.8e19)) : 0;
        if (t + 1 >= frames) {
            // The position is kept, so play() alone would stop again on the next frame; stop() or
            // seek() has to move it back first.
            song.playing = false;
        } else {
            // At position 10.25, t is 10 and f is 0.25: the output lies a quarter of the way from
            // frame 10 to frame 11.
            const float f = static_cast<float>(song.position - static_cast<double>(t));
            sl = (s[2 * t] + (s[2 * t + 2] - s[2 * t]) * f) * song.gain;
            sr = (s[2 * t + 1] + (s[2 * t + 3] - s[2 * t + 1]) * f) * song.gain;
            // A 22050 Hz song on a 44100 Hz device moves on by 0.5 song frames per output frame.
            song.position += static_cast<double>(song.rate) / static_cast<double>(p.device_rate);
        }
    }
    // This runs on every frame, also with the song paused or absent, so notes keep sounding.
    const float synth = 0.6f * synth_frame(p.synth);
    const float m = std::tanh(synth);
    return {std::tanh((sl + m) * p.master), std::tanh((sr + m) * p.master)};
}

void fill_player_f32(MusicPlayer::Shared& s, float* out, std::size_t samples, std::uint16_t channels) {
    fill_player(s, out, samples, channels, [](float v) { return v; });
}

void fill_player_i16(MusicPlayer::Shared& s, std::int16_t* out, std::size_t samples, std::uint16_t channels) {
    fill_player(s, out, samples, channels, output_i16);
}

MusicPlayer::~MusicPlayer() { stream_.reset(); }

void MusicPlayer::load(std::vector<float> stereo, std::uint32_t rate) {
    auto samples = std::make_shared<const std::vector<float>>(std::move(stereo));
    std::optional<LoadedSong> old;  // freed outside the lock
    with_state([&](PlayerState& p) {
        old = std::move(p.song);
        // A rate of 0 becomes 1 because position() divides by it.
        p.song = LoadedSong{std::move(samples), 0.0, rate == 0 ? 1 : rate, 1.0f, false};
    });
}

void MusicPlayer::play() {
    with_state([](PlayerState& p) {
        if (p.song) p.song->playing = true;
    });
}

void MusicPlayer::pause() {
    with_state([](PlayerState& p) {
        if (p.song) p.song->playing = false;
    });
}

void MusicPlayer::stop() {
    with_state([](PlayerState& p) {
        if (!p.song) return;
        p.song->playing = false;
        p.song->position = 0.0;
    });
}

void MusicPlayer::seek(float seconds) {
    with_state([&](PlayerState& p) {
        // Negative and NaN seconds fail the comparison and become 0; 2.5 s at 44100 Hz gives frame
        // 110250. A playing song plays on from there.
        if (p.song) p.song->position = static_cast<double>(p.song->rate) * (seconds > 0.0f ? seconds : 0.0f);
    });
}

float MusicPlayer::position() {
    return with_state([](PlayerState& p) {
        return p.song ? static_cast<float>(p.song->position / static_cast<double>(p.song->rate)) : 0.0f;
    });
}

void MusicPlayer::set_volume(float v) {
    // NaN is caught first because std::clamp would pass it through into the output frames.
    with_state([&](PlayerState& p) { p.master = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 2.0f); });
}

std::uint64_t MusicPlayer::add_patch(FmPatch patch) {
    return with_state([&](PlayerState& p) { return synth_add_patch(p.synth, std::move(patch)); });
}

void MusicPlayer::note_on_for(std::uint64_t patch, std::int32_t note, float duration, float velocity) {
    with_state([&](PlayerState& p) { synth_note_on_for(p.synth, patch, note, duration, velocity); });
}

void MusicPlayer::note_on(std::uint64_t patch, std::int32_t note, float velocity) {
    with_state([&](PlayerState& p) { synth_note_on(p.synth, patch, note, velocity); });
}

void MusicPlayer::note_off(std::uint64_t patch, std::int32_t note) {
    with_state([&](PlayerState& p) { synth_note_off(p.synth, patch, note); });
}

std::variant<std::unique_ptr<MusicPlayer>, std::string> start_music_player(platform::AudioHost& host) {
    using Result = std::variant<std::unique_ptr<MusicPlayer>, std::string>;
    std::shared_ptr<MusicPlayer::Shared> shared;
    // `shared` is captured by reference so that the state made here reaches the player below,
    // while the returned callbacks capture it by value and so keep the state alive themselves.
    auto make_callback = [&shared](std::uint32_t rate, bool as_float) -> platform::OutputDataCallback {
        shared = std::make_shared<MusicPlayer::Shared>(rate);
        if (as_float)
            return [shared](void* out, std::size_t samples, std::uint16_t channels) {
                fill_player_f32(*shared, static_cast<float*>(out), samples, channels);
            };
        return [shared](void* out, std::size_t samples, std::uint16_t channels) {
            fill_player_i16(*shared, static_cast<std::int16_t*>(out), samples, channels);
        };
    };
    auto errors = [](const std::string& text) { std::fprintf(stderr, "tovu-music stream error: %s\n", text.c_str()); };
    auto opened = open_default_output(host, "no output device", make_callback, errors);
    if (auto* err = std::get_if<std::string>(&opened)) return Result(std::in_place_index<1>, std::move(*err));
    OpenedOutput& out = std::get<OpenedOutput>(opened);
    std::unique_ptr<MusicPlayer> player(new MusicPlayer(std::move(shared), out.rate));
    player->stream_ = std::move(out.stream);
    return Result(std::in_place_index<0>, std::move(player));
}

}  // namespace tovu::sound
