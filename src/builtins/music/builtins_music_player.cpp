// The music player's built-ins: a song of the music table played, paused,
// sought and stopped, FM patches loaded from their text, and notes played
// on them. Built-ins that only change a running player never start one.
#include <cmath>

#include "builtins/gfx/canvas_args.h"
#include "builtins/music/music_inputs.h"
#include "builtins/sound/sound_state.h"
#include "builtins/core/std_output.h"
#include "platform/number_cast.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"
#include "sound/fm_patch.h"

namespace tovu::runtime {

namespace {

// Reads argument 0 as a patch index, 0 when it is absent. The double is brought into the unsigned
// range by saturation, because a plain cast of a value outside that range is undefined in C++.
Result<std::uint64_t> patch_index_arg(const Args& args) {
    auto v = arg_number(args, 0, 0);
    if (!v) return v.take_flow();
    return platform::saturate_u64(v.value());
}

}  // namespace

// A missing argument sets 0.8. The argument is read before the player is asked for, so a bad one
// ends the call with its flow and the player is left alone.
BuiltinResult builtin_music_volume(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 0.8);
    if (!v) return v.take_flow();
    if (sound::MusicPlayer* p = music_player(in)) p->set_volume(f32(v.value()));
    return Value::unit();
}

// Loads the song the handle names and plays it. A handle outside the song table skips the load but
// still reaches play(), so the call then acts on whatever the player already holds.
BuiltinResult builtin_music_play(Interpreter& in, Args& args) {
    auto h = arg_number(args, 0, 0);
    if (!h) return h.take_flow();
    sound::MusicPlayer* p = music_player(in);
    if (!p) return Value::unit();
    // A negative handle turns into a huge unsigned number here, for example -1 into
    // 18446744073709551615, so the single size test below turns away both ends of the range.
    const std::uint64_t index = static_cast<std::uint64_t>(platform::saturate_i64(h.value()));
    const auto& songs = sound_output(in).songs;
    if (index < songs.size()) p->load(songs[index].stereo, songs[index].sample_rate);
    p->play();
    return Value::unit();
}

BuiltinResult builtin_music_pause(Interpreter& in, Args&) {
    if (sound::MusicPlayer* p = running_music_player(in)) p->pause();
    return Value::unit();
}

BuiltinResult builtin_music_stop(Interpreter& in, Args&) {
    if (sound::MusicPlayer* p = running_music_player(in)) p->stop();
    return Value::unit();
}

// A missing time seeks to 0. With no running player the argument is still checked, and then
// nothing else happens.
BuiltinResult builtin_music_seek(Interpreter& in, Args& args) {
    auto t = arg_number(args, 0, 0);
    if (!t) return t.take_flow();
    if (sound::MusicPlayer* p = running_music_player(in)) p->seek(f32(t.value()));
    return Value::unit();
}

// Without a running player the answer is 0, which a program can't tell from a player standing at
// its start.
BuiltinResult builtin_music_pos(Interpreter& in, Args&) {
    sound::MusicPlayer* p = running_music_player(in);
    return Value::number(p ? static_cast<double>(p->position()) : 0.0);
}

// The note falls back to 60 when it is absent or can't be read, so only the patch and the two
// trailing numbers can end the call with a flow.
BuiltinResult builtin_music_note(Interpreter& in, Args& args) {
    auto patch = patch_index_arg(args);
    if (!patch) return patch.take_flow();
    const std::int32_t note = arg_note_number(args, 1, 60);
    // The two numbers are read from argument 2 on, with 0.5 and 0.9 as their defaults.
    auto v = read_floats<2>(args, {0.5, 0.9}, 2);
    if (!v) return v.take_flow();
    if (sound::MusicPlayer* p = music_player(in)) p->note_on_for(patch.value(), note, v.value()[0], v.value()[1]);
    return Value::unit();
}

BuiltinResult builtin_music_note_on(Interpreter& in, Args& args) {
    auto patch = patch_index_arg(args);
    if (!patch) return patch.take_flow();
    const std::int32_t note = arg_note_number(args, 1, 60);
    auto velocity = arg_number(args, 2, 0.9);
    if (!velocity) return velocity.take_flow();
    if (sound::MusicPlayer* p = music_player(in)) p->note_on(patch.value(), note, f32(velocity.value()));
    return Value::unit();
}

// Takes the same patch and note arguments, with the same defaults, as music_note_on, so equal
// arguments name the same pair in both calls.
BuiltinResult builtin_music_note_off(Interpreter& in, Args& args) {
    auto patch = patch_index_arg(args);
    if (!patch) return patch.take_flow();
    const std::int32_t note = arg_note_number(args, 1, 60);
    if (sound::MusicPlayer* p = running_music_player(in)) p->note_off(patch.value(), note);
    return Value::unit();
}

// Gives the index that add_patch returns, or -1. The player is asked for before the file is read,
// so without one the result is -1 and no message is written; a failed load also writes its reason
// to stderr.
BuiltinResult builtin_music_patch(Interpreter& in, Args& args) {
    const std::string text = arg_text(args, 0);
    sound::MusicPlayer* p = music_player(in);
    if (!p) return Value::number(-1);
    auto got = sound::fm_patch_load_file(music_asset_path(in, text));
    if (auto* err = std::get_if<std::string>(&got)) {
        stderr_write("music_patch failed (" + text + "): " + *err + "\n");
        return Value::number(-1);
    }
    return Value::number(static_cast<double>(p->add_patch(std::move(std::get<sound::FmPatch>(got)))));
}

}  // namespace tovu::runtime
