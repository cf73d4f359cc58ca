// The sound output built-ins on the interpreter's sound engine: samples,
// blips, spatial effects, tone voices, morph notes, the background music
// and the mix settings. Arguments are read, and a bad one fails the call,
// before the engine is asked for; without an engine the call gives its
// neutral result and does nothing else.
#include <algorithm>
#include <cmath>

#include "builtins/gfx/canvas_args.h"
#include "builtins/music/music_inputs.h"
#include "builtins/sound/sound_state.h"
#include "builtins/core/std_output.h"
#include "daw/project/audio_load.h"
#include "platform/number_cast.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

// Slot and voice numbers: truncated, negative and NaN 0, saturating.
Result<std::uint64_t> slot_arg(const Args& args, std::size_t i, double def) {
    auto v = arg_number(args, i, def);
    if (!v) return v.take_flow();
    // The conversion goes through the saturating helper because a plain cast of a double outside
    // the integer's range is undefined in C++.
    return platform::saturate_u64(v.value());
}

// NaN compares false and so means no loop; 0.5 itself is also off, while 1 is on.
bool loop_flag(double v) { return v > 0.5; }

// A loaded WAV file as looping stereo frames at the header's own rate: mono
// samples doubled, two channels kept as they are stored, wider files cut to
// their first two channels (a last group of one sample doubled).
std::variant<sound::BgmTrack, std::string> read_bgm(const std::string& path, float volume) {
    auto got = daw::read_wav_samples_file(path);
    if (auto* err = std::get_if<std::string>(&got)) {
        // The music's failure line words a refused encoding as WAV readers do.
        if (*err == daw::kWavUnsupportedSampleFormat) return std::string("the wave format of the file is not supported");
        // The reader names the file itself; the failure line names it once.
        const std::string prefix = path + ": ";
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix. With path "a.wav", the text "a.wav: too short" becomes "too short", and
        // builtin_audio_bgm puts the path in front again.
        if (err->rfind(prefix, 0) == 0) return err->substr(prefix.size());
        return std::move(*err);
    }
    auto& wav = std::get<daw::WavSamples>(got);
    sound::BgmTrack track;
    track.volume = volume;
    track.rate = wav.rate;
    const std::size_t ch = wav.channels;
    if (ch == 2) {
        // Stereo data already has the track's layout, so the vector is moved without copying a
        // sample.
        track.data = std::move(wav.samples);
        return track;
    }
    // Rounds up so that a short last group still counts: 7 samples in 3 channels make (7 + 2) / 3
    // = 3 groups, which need 6 floats.
    const std::size_t groups = (wav.samples.size() + ch - 1) / ch;
    track.data.reserve(groups * 2);
    // With those 7 samples the groups start at 0, 3 and 6. The first two give samples 0, 1 and 3,
    // 4; the last has no sample 7 to pair with, so sample 6 is written twice.
    for (std::size_t at = 0; at < wav.samples.size(); at += ch) {
        const float first = wav.samples[at];
        const bool pair = ch > 1 && at + 1 < wav.samples.size();
        track.data.push_back(first);
        track.data.push_back(pair ? wav.samples[at + 1] : first);
    }
    return track;
}

}  // namespace

BuiltinResult builtin_audio_blip(Interpreter& in, Args& args) {
    // The wave name sits at argument 2, between the numbers, so the volume at argument 3 needs a
    // read of its own.
    auto v = read_numbers<2>(args, {660, 0.08});
    if (!v) return v.take_flow();
    auto volume = arg_number(args, 3, 0.25);
    if (!volume) return volume.take_flow();
    const sound::WaveShape wave = sound::waveform_from_name(arg_text(args, 2, "sine"));
    if (sound::SoundEngine* engine = sound_engine(in)) {
        // The request takes the volume second and argument 1 third, which is not the order of the
        // script's arguments.
        const sound::BlipRequest blip{f32(v.value()[0]), f32(volume.value()), f32(v.value()[1]), wave};
        engine->queue_blips(std::span<const sound::BlipRequest>(&blip, 1));
    }
    return Value::unit();
}

BuiltinResult builtin_audio_volume(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 0.7);
    if (!v) return v.take_flow();
    // Asking for the engine starts it on first use, so even a setting given before any sound tries
    // to open the output device. The same holds for the other settings below.
    if (sound::SoundEngine* engine = sound_engine(in)) engine->set_volume(f32(v.value()));
    return Value::unit();
}

BuiltinResult builtin_audio_fx_lowpass(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 1);
    if (!v) return v.take_flow();
    if (sound::SoundEngine* engine = sound_engine(in)) engine->set_lowpass(f32(v.value()));
    return Value::unit();
}

BuiltinResult builtin_audio_fx_reverb(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 0.3);
    if (!v) return v.take_flow();
    if (sound::SoundEngine* engine = sound_engine(in)) engine->set_reverb(f32(v.value()));
    return Value::unit();
}

BuiltinResult builtin_audio_fx_delay(Interpreter& in, Args& args) {
    auto v = read_floats<3>(args, {0.3, 0.3, 0.3});
    if (!v) return v.take_flow();
    if (sound::SoundEngine* engine = sound_engine(in)) engine->set_delay(v.value()[0], v.value()[1], v.value()[2]);
    return Value::unit();
}

BuiltinResult builtin_audio_listener(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {1, 0, 1, 0});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    if (sound::SoundEngine* engine = sound_engine(in)) engine->set_listener(a[0], a[1], a[2], a[3]);
    return Value::unit();
}

BuiltinResult builtin_audio_tone(Interpreter& in, Args& args) {
    // The voice number is read apart from the floats so that it keeps its full integer value. The
    // last argument of read_floats then starts the reading at argument 1, which makes a[0]
    // argument 1.
    auto voice = slot_arg(args, 0, 0);
    if (!voice) return voice.take_flow();
    auto v = read_floats<8>(args, {0, 0, 0, 1.0, 220, 0.15, 0.5, 0.02}, 1);
    if (!v) return v.take_flow();
    const auto& a = v.value();
    if (sound::SoundEngine* engine = sound_engine(in))
        engine->set_tone(voice.value(), {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]});
    return Value::unit();
}

BuiltinResult builtin_audio_sfx(Interpreter& in, Args& args) {
    auto v = read_floats<7>(args, {0, 0, 0, 1.0, 440, 0.3, 0.15});
    if (!v) return v.take_flow();
    // The wave name follows the seven numbers, at argument 7, with "sine" as its default.
    const sound::WaveShape wave = sound::waveform_from_name(arg_text(args, 7, "sine"));
    const auto& a = v.value();
    if (sound::SoundEngine* engine = sound_engine(in))
        engine->queue_sfx({a[0], a[1], a[2], a[3], a[4], a[5], a[6], wave});
    return Value::unit();
}

BuiltinResult builtin_morph_note(Interpreter& in, Args& args) {
    // The fourth number (a vibrato factor) is kept by the engine unheard.
    auto v = read_floats<7>(args, {0, 0, 0, 1.0, 220, 0.3, 0.6});
    if (!v) return v.take_flow();
    auto kind = arg_number(args, 7, 0);
    if (!kind) return kind.take_flow();
    auto morph = arg_number(args, 8, 0);
    if (!morph) return morph.take_flow();
    // NaN is sorted out first because clamp would hand it through, and casting it to an integer is
    // undefined. The cast below then truncates a value within 0 to 3: 2.7 gives 2, 9 gives 3 and
    // -1 gives 0.
    const double k = std::isnan(kind.value()) ? 0.0 : std::clamp(kind.value(), 0.0, 3.0);
    const auto& a = v.value();
    if (sound::SoundEngine* engine = sound_engine(in))
        engine->queue_morph({a[0], a[1], a[2], a[4], a[5], a[6], static_cast<std::uint8_t>(k), f32(morph.value())});
    return Value::unit();
}

BuiltinResult builtin_audio_sample_load(Interpreter& in, Args& args) {
    const std::string text = arg_text(args, 0);
    // Decoding comes before the engine is asked for, so an unreadable file is reported even when
    // the interpreter has no sound.
    auto got = decode_song(music_asset_path(in, text), text);
    if (auto* err = std::get_if<std::string>(&got)) {
        stderr_write("audio_sample_load failed (" + text + "): " + *err + "\n");
        return Value::number(-1);
    }
    sound::SoundEngine* engine = sound_engine(in);
    // The decoded song is dropped here, and the script gets the same -1 as for a failed decode,
    // this time without a message from this function.
    if (!engine) return Value::number(-1);
    DecodedSong& song = std::get<DecodedSong>(got);
    // The samples are moved into the call, so song.mono must not be used afterwards.
    return Value::number(static_cast<double>(engine->load_sample(std::move(song.mono), song.sample_rate)));
}

BuiltinResult builtin_audio_sample_duration(Interpreter& in, Args& args) {
    auto slot = slot_arg(args, 0, 0);
    if (!slot) return slot.take_flow();
    sound::SoundEngine* engine = sound_engine(in);
    return Value::number(engine ? static_cast<double>(engine->sample_duration(slot.value())) : 0.0);
}

BuiltinResult builtin_audio_sample_play(Interpreter& in, Args& args) {
    auto slot = slot_arg(args, 0, 0);
    if (!slot) return slot.take_flow();
    auto v = read_numbers<7>(args, {0, 0, 0, 1.0, 1.0, 0, 1.0}, 1);
    if (!v) return v.take_flow();
    const auto& a = v.value();
    sound::SoundEngine* engine = sound_engine(in);
    if (!engine) return Value::number(0);
    // The last field is true here and false in builtin_audio_sample_play_flat; both go through the
    // same play_sample and return its number, with 0 standing for no engine.
    const sound::PlayRequest play{slot.value(), f32(a[0]), f32(a[1]), f32(a[2]), f32(a[4]), loop_flag(a[5]), f32(a[6]), true};
    return Value::number(static_cast<double>(engine->play_sample(play)));
}

BuiltinResult builtin_audio_sample_play_flat(Interpreter& in, Args& args) {
    auto slot = slot_arg(args, 0, 0);
    if (!slot) return slot.take_flow();
    auto v = read_numbers<3>(args, {1.0, 0, 1.0}, 1);
    if (!v) return v.take_flow();
    const auto& a = v.value();
    sound::SoundEngine* engine = sound_engine(in);
    if (!engine) return Value::number(0);
    // The three zeros fill the places that builtin_audio_sample_play gives to its first three
    // numbers, so a script has no say over them here.
    const sound::PlayRequest play{slot.value(), 0, 0, 0, f32(a[0]), loop_flag(a[1]), f32(a[2]), false};
    return Value::number(static_cast<double>(engine->play_sample(play)));
}

BuiltinResult builtin_audio_sample_stop(Interpreter& in, Args& args) {
    auto id = arg_number(args, 0, 0);
    if (!id) return id.take_flow();
    // The number given back by the play built-ins is taken as 32 bits here, and a value beyond
    // that range saturates instead of wrapping round to another sound's number.
    if (sound::SoundEngine* engine = sound_engine(in)) engine->stop_sample(platform::saturate_u32(id.value()));
    return Value::unit();
}

BuiltinResult builtin_audio_stop_sfx(Interpreter& in, Args&) {
    if (sound::SoundEngine* engine = sound_engine(in)) engine->stop_effects();
    return Value::unit();
}

BuiltinResult builtin_audio_bgm(Interpreter& in, Args& args) {
    // A first argument that is missing or not a string ends the call quietly before the volume is
    // read, so a bad volume beside it raises no error and the engine is not started.
    if (args.empty() || !args[0].is_str()) return Value::unit();
    auto volume = arg_number(args, 1, 0.5);
    if (!volume) return volume.take_flow();
    // Here the engine is asked for before the file is opened, unlike in builtin_audio_sample_load:
    // without sound the file is never read and a bad path goes unreported.
    sound::SoundEngine* engine = sound_engine(in);
    if (!engine) return Value::unit();
    const std::string path = arg_text(args, 0);
    // The path is used as the script gave it, without the music_asset_path step that sample
    // loading takes.
    auto track = read_bgm(path, f32(volume.value()));
    if (auto* err = std::get_if<std::string>(&track)) {
        stderr_write("audio: bgm load failed (" + path + "): " + *err + "\n");
        // set_bgm is not reached after a failed load, so the engine keeps whatever music it had.
        // The script gets the same unit value as on success; only standard error tells them apart.
        return Value::unit();
    }
    engine->set_bgm(std::move(std::get<sound::BgmTrack>(track)));
    return Value::unit();
}

BuiltinResult builtin_audio_bgm_volume(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 0.5);
    if (!v) return v.take_flow();
    if (sound::SoundEngine* engine = sound_engine(in)) engine->set_bgm_volume(f32(v.value()));
    return Value::unit();
}

}  // namespace tovu::runtime
