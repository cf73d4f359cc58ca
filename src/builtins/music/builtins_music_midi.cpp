// The MIDI table of the music built-ins: standard MIDI files read into
// timed notes, their count, and flat lists of their starts, keys and
// lengths.
#include <cmath>

#include "audioan/midi_song.h"
#include "builtins/music/music_inputs.h"
#include "builtins/sound/sound_state.h"
#include "builtins/core/std_output.h"
#include "platform/number_cast.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

// The song a handle argument names, or nullptr for a bad handle.
Result<const audioan::MidiSong*> midi_song_arg(Interpreter& in, const Args& args) {
    auto h = arg_number(args, 0, 0);
    if (!h) return h.take_flow();
    const auto& songs = sound_output(in).midi;
    const std::int64_t n = platform::saturate_i64(std::trunc(h.value()));
    if (n < 0 || static_cast<std::uint64_t>(n) >= songs.size()) return static_cast<const audioan::MidiSong*>(nullptr);
    return &songs[static_cast<std::size_t>(n)];
}

Value midi_note_fields(const audioan::MidiSong* song, bool with_length) {
    std::vector<Value> out;
    if (!song) return Value::list(std::move(out));
    out.reserve(song->notes.size() * (with_length ? 3 : 2));
    for (const audioan::MidiNote& n : song->notes) {
        out.push_back(Value::number(n.start));
        out.push_back(Value::number(n.key));
        if (with_length) out.push_back(Value::number(n.length));
    }
    return Value::list(std::move(out));
}

}  // namespace

BuiltinResult builtin_music_midi_load(Interpreter& in, Args& args) {
    const std::string text = arg_text(args, 0);
    const std::string path = music_asset_path(in, text);
    auto got = audioan::midi_song_load(path);
    if (auto* err = std::get_if<std::string>(&got)) {
        // The file is named as the program gave it, not as it was resolved.
        if (err->rfind(path + ": ", 0) == 0) *err = text + err->substr(path.size());
        stderr_write("music_midi_load failed (" + text + "): " + *err + "\n");
        return Value::number(-1);
    }
    auto& songs = sound_output(in).midi;
    songs.push_back(std::move(std::get<audioan::MidiSong>(got)));
    return Value::number(static_cast<double>(songs.size() - 1));
}

BuiltinResult builtin_music_midi_count(Interpreter& in, Args& args) {
    auto s = midi_song_arg(in, args);
    if (!s) return s.take_flow();
    return Value::number(s.value() ? static_cast<double>(s.value()->notes.size()) : 0.0);
}

BuiltinResult builtin_music_midi_notes(Interpreter& in, Args& args) {
    auto s = midi_song_arg(in, args);
    if (!s) return s.take_flow();
    return midi_note_fields(s.value(), false);
}

BuiltinResult builtin_music_midi_bars(Interpreter& in, Args& args) {
    auto s = midi_song_arg(in, args);
    if (!s) return s.take_flow();
    return midi_note_fields(s.value(), true);
}

}  // namespace tovu::runtime
