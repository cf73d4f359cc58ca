// Audio input recording commands: the input, its gain and the normalising
// of takes; starting and stopping a take on a track; the running take's
// level, length and live waveform. A stopped take is written as a WAV file
// and placed on its track as an audio clip.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <variant>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_live.h"
#include "builtins/daw/daw_state.h"
#include "daw/engine/engine.h"
#include "daw/live/take_file.h"
#include "daw/project/load.h"
#include "platform/clock.h"

namespace tovu::runtime {

namespace {

// Counts single samples, not frames. A take holds two samples per frame, so 512 is 256 frames,
// about 5 ms at 48000 Hz.
constexpr std::size_t kMinTakeSamples = 512;
constexpr std::size_t kMaxWavePoints = 4096;

// Reads the clock set in the live options, else the system clock. A time at or below zero, or NaN,
// fails the comparison and becomes 0, because casting such a double to unsigned would be
// undefined.
std::uint64_t now_ms(const DawLive& live) {
    platform::Clock& clock = live.options.clock ? *live.options.clock : platform::system_clock();
    const double ms = std::floor(clock.wall_seconds() * 1000.0);
    return ms > 0.0 ? static_cast<std::uint64_t>(ms) : 0;
}

DawReply inputs(DawState& st, const DawArgs&) {
    std::vector<std::string> names;
    // A failed device query gives an empty list, not an error. A null device or one whose name
    // can't be read is skipped, so a position in the reply need not match the host's own
    // numbering.
    if (auto devices = daw_live(st).audio_host->input_devices()) {
        for (const auto& d : *devices)
            if (d)
                if (auto n = d->name()) names.push_back(std::move(*n));
    }
    return daw_text_list(names);
}

DawReply input_get(DawState& st, const DawArgs&) { return DawValue::str(daw_live(st).input_device); }

DawReply input_set(DawState& st, const DawArgs& a) {
    // Only stored here. rec_start reads it when a take opens, so a running take keeps the device
    // it began with.
    daw_live(st).input_device = arg_str(a, 0);
    return DawValue::none();
}

DawReply gain_get(DawState& st, const DawArgs&) { return DawValue::num(st.input_gain_db); }

DawReply gain_set(DawState& st, const DawArgs& a) {
    // Clamped before the cast to float. The value is handed over when a take starts, and this
    // command doesn't touch a take that is already running.
    st.input_gain_db = static_cast<float>(std::clamp(arg_f64(a, 0), -24.0, 60.0));
    return DawValue::none();
}

DawReply norm_get(DawState& st, const DawArgs&) { return DawValue::flag(st.input_normalise); }

DawReply norm_set(DawState& st, const DawArgs& a) {
    st.input_normalise = arg_flag(a, 0);
    return DawValue::none();
}

DawReply rec_start(DawState& st, const DawArgs& a) {
    DawLive& live = daw_live(st);
    // A second start is answered with success and changes nothing. Its track and input arguments
    // are ignored while a take runs.
    if (live.recording) return DawValue::num(1);
    const std::string asked = arg_str(a, 1);
    // An input named in the call applies to this take alone. The stored choice stays as it was.
    const std::string input = asked.empty() ? live.input_device : asked;
    auto started = daw::start_audio_take(*live.audio_host, input, st.input_gain_db, live.options);
    // The result holds either an error text or the take. On error no recording is stored, so
    // rec_active stays false.
    if (auto* err = std::get_if<std::string>(&started)) {
        st.status = "Audio input failed: " + *err;
        return DawValue::num(0);
    }
    DawLive::Recording rec;
    rec.take = std::move(std::get<std::unique_ptr<daw::AudioTake>>(started));
    // The track number is not checked against the project here. place_take does that when the take
    // is placed.
    rec.track = static_cast<std::size_t>(std::min<std::uint64_t>(arg_usize(a, 0), SIZE_MAX));
    {
        // The start beat is read once the input is open, so time spent opening the device doesn't
        // shift the clip.
        auto g = st.lock();
        rec.start_beat = daw::beats_before(st.engine());
    }
    st.status = "Recording audio from " + rec.take->device_name();
    live.recording = std::move(rec);
    return DawValue::num(1);
}

DawReply rec_active(DawState& st, const DawArgs&) { return DawValue::flag(daw_live(st).recording.has_value()); }

// Holds the lock for this one read, so rec_info does its arithmetic without keeping the engine
// waiting.
double project_tempo(DawState& st) {
    auto g = st.lock();
    return st.engine().project.tempo_bpm;
}

DawReply rec_info(DawState& st, const DawArgs&) {
    DawLive& live = daw_live(st);
    if (!live.recording) return DawValue::items({});
    // Uses the project's base tempo, as place_take does for the clip length. A take of 3 s at 120
    // bpm shows as 6 beats.
    const double beats = live.recording->take->length_seconds() * project_tempo(st) / 60.0;
    return daw_number_list({live.recording->start_beat, beats, static_cast<double>(live.recording->track)});
}

DawReply rec_level(DawState& st, const DawArgs&) {
    DawLive& live = daw_live(st);
    return DawValue::num(live.recording ? live.recording->take->level() : 0.0f);
}

DawReply rec_wave(DawState& st, const DawArgs& a) {
    DawLive& live = daw_live(st);
    if (!live.recording) return DawValue::items({});
    // Capped while still 64 bits wide, then raised to at least one point. A request for 0 gives 1
    // and a request for 10000 gives 4096.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(arg_usize(a, 0), kMaxWavePoints));
    if (n == 0) n = 1;
    const std::vector<float> pts = daw::take_overview_points(live.recording->take->buffers(), n);
    return daw_number_list(std::vector<double>(pts.begin(), pts.end()));
}

// Writes the take and places it on its track; keeps it for another stop
// when it can be written nowhere.
DawReply place_take(DawState& st, DawLive& live, DawLive::Unsaved take) {
    // The system's temporary folder, when it has a usable one.
    std::error_code ec;
    // The error_code form reports failure without throwing. An empty path then stands for no
    // temporary folder.
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp.clear();
    std::filesystem::path folder = temp;
    if (!st.project_path.empty()) {
        // A project at songs/demo.x records into songs/audio. A bare file name has no parent, so
        // such a project uses the temporary folder like an unsaved one.
        const std::filesystem::path parent = std::filesystem::path(st.project_path).parent_path();
        if (!parent.empty()) folder = parent / "audio";
    }
    // The last folder is the fallback. It is left empty when the first choice is already the
    // temporary folder, so the same place isn't given twice.
    auto saved = daw::save_take(take.samples, take.sample_rate, folder, folder == temp ? std::filesystem::path() : temp,
                                now_ms(live));
    if (auto* err = std::get_if<std::string>(&saved)) {
        st.status = "Could not save take: " + *err + " (the take is kept; stop again to retry)";
        // rec_stop finds the samples here on the next call and tries again with the same start
        // beat and track.
        live.unsaved = std::move(take);
        return DawValue::num(-1);
    }
    const std::string path = std::get<daw::SavedTake>(saved).path.string();
    // Dropped before loading, so an entry left from an earlier file at this path can't be returned
    // in place of the new take.
    st.audio_cache.erase(path);
    auto loaded = audio_source_cached(st, path);
    if (auto* err = std::get_if<std::string>(&loaded)) {
        st.status = "Could not load take: " + *err;
        return DawValue::num(-1);
    }
    // Two samples make a frame, so 96000 samples at 48000 Hz last 1 s. A rate of 0 is raised to 1
    // to avoid dividing by zero.
    const double seconds =
        static_cast<double>(take.samples.size()) / 2.0 / static_cast<double>(std::max<std::uint32_t>(take.sample_rate, 1));
    std::size_t index = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // Checked under the same lock that adds the clip, so the track can't vanish between the
        // test and the push.
        if (take.track >= p.tracks.size()) return DawValue::num(-1);
        // A take of 1 s at 120 bpm becomes a 2 beat clip. Very short takes still get a quarter
        // beat, and a negative start moves to beat 0.
        daw::Clip clip = daw::clip_new("Recording", std::max(take.start_beat, 0.0),
                                       std::max(seconds * p.tempo_bpm / 60.0, 0.25));
        daw::AudioClipContent audio;
        audio.source = std::get<daw::AudioSourcePtr>(loaded);
        audio.gain = 1.0f;
        clip.audio = std::move(audio);
        auto& clips = p.tracks[take.track].clips;
        clips.push_back(std::move(clip));
        index = clips.size() - 1;
    }
    st.edited();
    st.status = "Recorded " + path;
    return DawValue::num(static_cast<double>(index));
}

DawReply rec_stop(DawState& st, const DawArgs&) {
    DawLive& live = daw_live(st);
    if (!live.recording) {
        // With no take running and none waiting, the reply is -1, the same as for a failed stop.
        if (!live.unsaved) return DawValue::num(-1);
        // Moved out and cleared first. If writing fails again, place_take stores the take back, so
        // it isn't lost.
        DawLive::Unsaved retry = std::move(*live.unsaved);
        live.unsaved.reset();
        return place_take(st, live, std::move(retry));
    }
    // The live state is cleared before the slow work, so the recording counts as ended whichever
    // way this function returns.
    DawLive::Recording rec = std::move(*live.recording);
    live.recording.reset();
    DawLive::Unsaved take;
    // Samples and rate must be fetched before the reset below destroys the take.
    take.samples = rec.take->take_samples();
    take.sample_rate = rec.take->sample_rate();
    take.start_beat = rec.start_beat;
    take.track = rec.track;
    rec.take.reset();  // the input stream closes here
    daw::prepare_take(take.samples, st.input_normalise);
    // Tested after prepare_take, so the limit applies to the samples that would really be written.
    if (take.samples.size() < kMinTakeSamples) {
        st.status = "Recording was empty";
        return DawValue::num(-1);
    }
    return place_take(st, live, std::move(take));
}

constexpr DawCommand kDawCommandsRecordCommands[] = {
    {"daw_audio_inputs", inputs},
    {"daw_audio_input_get", input_get},
    {"daw_audio_input_set", input_set},
    {"daw_audio_gain_get", gain_get},
    {"daw_audio_gain_set", gain_set},
    {"daw_audio_norm_get", norm_get},
    {"daw_audio_norm_set", norm_set},
    {"daw_audio_rec_start", rec_start},
    {"daw_audio_rec_active", rec_active},
    {"daw_audio_rec_info", rec_info},
    {"daw_audio_rec_level", rec_level},
    {"daw_audio_rec_wave", rec_wave},
    {"daw_audio_rec_stop", rec_stop},
};

}  // namespace

std::span<const DawCommand> daw_record_commands() { return kDawCommandsRecordCommands; }

}  // namespace tovu::runtime
