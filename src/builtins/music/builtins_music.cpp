// The music built-ins that need no player: the music and lyrics tables,
// song analysis (tempo, key, onsets, beat grid, band groups), note names
// and frequencies, and the scores of singing games. Decoding is the
// workstation's (daw/audio_io), the analysis is audioan's.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "audioan/lyric_timing.h"
#include "audioan/note_names.h"
#include "audioan/pitch_estimate.h"
#include "audioan/song_analysis.h"
#include "builtins/gfx/canvas_args.h"
#include "builtins/core/list_convert.h"
#include "builtins/music/music_inputs.h"
#include "builtins/sound/sound_state.h"
#include "builtins/core/std_output.h"
#include "daw/analysis/music_tempo.h"
#include "platform/file_read.h"
#include "platform/number_cast.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"
#include "text/utf8.h"

namespace tovu::runtime {

namespace {

// The index a handle argument names in a table of `size` entries, if any.
Result<std::optional<std::size_t>> table_handle(const Args& args, std::size_t i, std::size_t size) {
    // There are three outcomes: the flow of a failed argument, an empty optional for an index
    // outside the table, or the index. Truncation makes 2.9 name entry 2 and -0.5 entry 0, and a
    // missing argument also names entry 0. Negatives are tested before the unsigned cast, which
    // would turn them into huge values.
    auto h = arg_number(args, i, 0);
    if (!h) return h.take_flow();
    const std::int64_t n = platform::saturate_i64(std::trunc(h.value()));
    if (n < 0 || static_cast<std::uint64_t>(n) >= size) return std::optional<std::size_t>{};
    return std::optional<std::size_t>{static_cast<std::size_t>(n)};
}

// An unknown handle is no error here: it gives nullptr, and each caller picks its own empty
// answer. The pointer refers to an entry of the song table, so use it within the call and do not
// keep it across a music_load, which may move the entries.
Result<const DecodedSong*> song_arg(Interpreter& in, const Args& args) {
    const auto& songs = sound_output(in).songs;
    auto h = table_handle(args, 0, songs.size());
    if (!h) return h.take_flow();
    return h.value() ? &songs[*h.value()] : nullptr;
}

// Widens the floats without rounding; lists that should show clean decimals go through
// decimal_list instead.
Value music_number_list(std::span<const float> xs) { return Value::list(collect_number_values_from_f32(xs)); }

// Tempi are tenths and beat times milliseconds: the number handed to the
// program is the nearest double of that decimal (103.4, not the f32's
// 103.40000152...).
double decimal_of(float v, double scale) { return std::round(static_cast<double>(v) * scale) / scale; }

// With scale 1000 an element of 1.2346 becomes 1235 / 1000 = 1.235.
Value decimal_list(std::span<const float> xs, double scale) {
    std::vector<Value> out;
    out.reserve(xs.size());
    for (float x : xs) out.push_back(Value::number(decimal_of(x, scale)));
    return Value::list(std::move(out));
}

}  // namespace

// A failed decode is reported on stderr and answered with -1, leaving the table as it was. The
// program may pass that -1 on: table_handle finds no entry for it, so the other built-ins give
// their empty answers.
BuiltinResult builtin_music_load(Interpreter& in, Args& args) {
    const std::string text = arg_text(args, 0);
    auto got = decode_song(music_asset_path(in, text), text);
    if (auto* err = std::get_if<std::string>(&got)) {
        stderr_write("music_load failed (" + text + "): " + *err + "\n");
        return Value::number(-1);
    }
    auto& songs = sound_output(in).songs;
    songs.push_back(std::move(std::get<DecodedSong>(got)));
    // The handle is the index of the entry just appended, so the first song loaded gets 0.
    // Removing or reordering entries would make handles already given out name other songs.
    return Value::number(static_cast<double>(songs.size() - 1));
}

BuiltinResult builtin_music_duration(Interpreter& in, Args& args) {
    auto s = song_arg(in, args);
    if (!s) return s.take_flow();
    return Value::number(s.value() ? static_cast<double>(s.value()->duration) : 0.0);
}

BuiltinResult builtin_music_bpm(Interpreter& in, Args& args) {
    auto s = song_arg(in, args);
    if (!s) return s.take_flow();
    if (!s.value()) return Value::number(0);
    // Scale 10 keeps one decimal of the tempo.
    return Value::number(decimal_of(daw::music_bpm(s.value()->mono, s.value()->sample_rate), 10));
}

BuiltinResult builtin_music_key(Interpreter& in, Args& args) {
    auto s = song_arg(in, args);
    if (!s) return s.take_flow();
    if (!s.value()) return Value::str("");
    return Value::str(audioan::music_key(s.value()->mono, s.value()->sample_rate));
}

BuiltinResult builtin_music_onsets(Interpreter& in, Args& args) {
    auto s = song_arg(in, args);
    if (!s) return s.take_flow();
    if (!s.value()) return Value::list(std::vector<Value>{});
    return music_number_list(audioan::music_onsets(s.value()->mono, s.value()->sample_rate));
}

BuiltinResult builtin_music_beat_grid(Interpreter& in, Args& args) {
    auto s = song_arg(in, args);
    if (!s) return s.take_flow();
    if (!s.value()) return Value::list(std::vector<Value>{});
    const DecodedSong& song = *s.value();
    // The grid is built on the unrounded tempo, not on the one-decimal figure music_bpm hands out,
    // so that the rounding error does not add up from beat to beat.
    const float bpm = daw::music_bpm(song.mono, song.sample_rate);
    return decimal_list(audioan::music_beat_grid(song.mono, song.sample_rate, bpm), 1000);
}

// Where the music player is in its song, in seconds; 0 while no player runs
// (asking never starts one).
static float playback_position(Interpreter& in) {
    sound::MusicPlayer* p = running_music_player(in);
    return p ? p->position() : 0.0f;
}

BuiltinResult builtin_music_fft_groups(Interpreter& in, Args& args) {
    auto s = song_arg(in, args);
    if (!s) return s.take_flow();
    // Reading starts at argument 1, as argument 0 is the song handle. It comes before the handle's
    // result is used, so a bad number is raised even for an unknown song.
    auto v = read_numbers<2>(args, {8192, 7}, 1);
    if (!v) return v.take_flow();
    const double size = v.value()[0] > 64 ? v.value()[0] : 64;  // NaN and small sizes give 64
    // NaN is tested first because clamp would pass it on to the integer cast. A count of 7.9 gives
    // 7 groups, 0 gives 1 and 1000 gives 256.
    const double g = std::isnan(v.value()[1]) ? 1 : std::clamp(v.value()[1], 1.0, 256.0);
    const std::size_t groups = static_cast<std::size_t>(g);
    // An unknown song still gives a list of the requested length, so a program can index its
    // groups without checking the handle.
    if (!s.value()) return music_number_list(std::vector<float>(groups, 0.0f));
    const float time = playback_position(in);
    return music_number_list(audioan::music_fft_groups(s.value()->mono, s.value()->sample_rate, time,
                                                 platform::saturate_u64(size), groups));
}

// The analyser's bands for the count argument i (truncated, negatives and
// NaN 0); fft_bands keeps them as the last band levels.
static Result<Value> analyser_bands(Interpreter& in, const Args& args, std::size_t i, std::uint64_t def, bool keep) {
    auto n = arg_count(args, i, def);
    if (!n) return n.take_flow();
    // A count no visualiser needs; beyond it the list would not fit in memory.
    constexpr std::uint64_t kMaxBands = std::uint64_t{1} << 20;
    SoundOutput& out = sound_output(in);
    auto levels = out.analyser.bands(static_cast<std::size_t>(std::min(n.value(), kMaxBands)));
    // Only builtin_fft_bands asks for this; the microphone and song variants leave the kept levels
    // alone.
    if (keep) out.last_bands = levels;
    return music_number_list(levels);
}

BuiltinResult builtin_fft_push(Interpreter& in, Args& args) {
    if (args.empty() || !args[0].is_list()) return Value::unit();
    std::vector<float> block;
    // Elements that are no numbers are left out, not replaced by 0, so the block can be shorter
    // than the list.
    for (const Value& v : args[0].as_list().items())
        if (v.is_number()) block.push_back(f32(v.as_number()));
    sound_output(in).analyser.push(block);
    return Value::unit();
}

BuiltinResult builtin_fft_bands(Interpreter& in, Args& args) { return analyser_bands(in, args, 0, 32, true); }

BuiltinResult builtin_mic_fft(Interpreter& in, Args& args) {
    SoundOutput& out = sound_output(in);
    // Without an open microphone nothing is pushed, and the bands come from whatever the analyser
    // received last. It is the same analyser that fft_push and music_fft feed, so these calls
    // affect one another's results.
    if (out.mic) out.analyser.push(out.mic->meters().history());
    return analyser_bands(in, args, 0, 8, false);
}

BuiltinResult builtin_music_fft(Interpreter& in, Args& args) {
    auto s = song_arg(in, args);
    if (!s) return s.take_flow();
    // An unknown song only skips the push; the bands of the analyser's present state are still
    // returned.
    if (const DecodedSong* song = s.value()) {
        const double pos = playback_position(in);
        // Turns the player's position into a sample index: 2 seconds at 44100 Hz start at 88200,
        // and the block ends at 90248 or at the end of the song if that comes first. The position
        // is the player's, whichever song the handle names.
        const std::uint64_t start = platform::saturate_u64(pos * song->sample_rate);
        const std::uint64_t end = std::min<std::uint64_t>(start + 2048, song->mono.size());
        // A tail of 64 samples or fewer is not pushed: with 88264 samples and a start of 88200,
        // 88264 < 88264 is false and the analyser keeps its earlier content.
        if (start + 64 < end)
            sound_output(in).analyser.push(std::span<const float>(song->mono).subspan(start, end - start));
    }
    // The band count is argument 1 here, since argument 0 is the song.
    return analyser_bands(in, args, 1, 16, false);
}

// Like the three readings that follow, this pushes nothing itself: it reports on what the analyser
// was last given, so a push has to come first for a fresh value.
BuiltinResult builtin_fft_dominant_freq(Interpreter& in, Args&) {
    return Value::number(static_cast<double>(sound_output(in).analyser.dominant_freq()));
}
BuiltinResult builtin_fft_rms(Interpreter& in, Args&) {
    return Value::number(static_cast<double>(sound_output(in).analyser.rms()));
}
BuiltinResult builtin_fft_beat(Interpreter& in, Args&) { return Value::boolean(sound_output(in).analyser.beat()); }
BuiltinResult builtin_fft_beat_ratio(Interpreter& in, Args&) {
    return Value::number(static_cast<double>(sound_output(in).analyser.beat_ratio()));
}

BuiltinResult builtin_music_mic_pitch(Interpreter& in, Args&) {
    const SoundOutput& out = sound_output(in);
    // 0 stands both for no open microphone and, below, for no pitch found; the program cannot tell
    // the two apart.
    if (!out.mic) return Value::number(0);
    const auto hz = audioan::music_mic_pitch(out.mic->meters().history(), out.mic->meters().sample_rate());
    return Value::number(hz ? static_cast<double>(*hz) : 0.0);
}

BuiltinResult builtin_music_hz(Interpreter&, Args& args) {
    return Value::number(static_cast<double>(audioan::note_hz(arg_note_number(args, 0, 69))));
}

BuiltinResult builtin_music_note_name(Interpreter&, Args& args) {
    // A call without arguments gives an empty name instead of looking up the default of 0 Hz.
    if (args.empty()) return Value::str("");
    auto hz = arg_number(args, 0, 0);
    if (!hz) return hz.take_flow();
    return Value::str(audioan::music_note_name(f32(hz.value())));
}

BuiltinResult builtin_music_pitch_score(Interpreter&, Args& args) {
    auto v = read_numbers<2>(args, {0, 0});
    if (!v) return v.take_flow();
    return Value::number(static_cast<double>(audioan::music_pitch_score(f32(v.value()[0]), f32(v.value()[1]))));
}

BuiltinResult builtin_music_judge(Interpreter&, Args& args) {
    // A missing argument is judged as 9999 and not as 0, so leaving it out does not count as an
    // exact hit.
    auto e = arg_number(args, 0, 9999);
    if (!e) return e.take_flow();
    return Value::number(audioan::music_judge(f32(e.value())));
}

BuiltinResult builtin_music_grade_name(Interpreter&, Args& args) {
    auto g = arg_number(args, 0, -1);
    if (!g) return g.take_flow();
    // The fraction is cut off before the cast, so 1.9 is grade 1; a call without arguments asks
    // for grade -1.
    const int grade = args.empty() ? -1 : platform::saturate_i32(std::trunc(g.value()));
    return Value::str(std::string(audioan::music_grade_name(grade)));
}

BuiltinResult builtin_music_lrc(Interpreter& in, Args& args) {
    const std::string text = arg_text(args, 0);
    // Lyric files are small; anything past this is no lyric file.
    constexpr std::size_t kMaxLyricFile = std::size_t{64} << 20;
    // The limit is 64 MiB. As in music_load, a failure goes to stderr and gives -1, which
    // music_lyric answers with an empty string.
    platform::FileReadResult file = platform::read_file(music_asset_path(in, text), kMaxLyricFile);
    if (!file.ok()) {
        stderr_write("music_lrc failed (" + text + "): " + *file.error + "\n");
        return Value::number(-1);
    }
    // Checked before parsing, so the lyric table holds only text taken from valid UTF-8.
    if (!text::utf8_valid(file.bytes)) {
        stderr_write("music_lrc failed (" + text + "): stream did not contain valid UTF-8\n");
        return Value::number(-1);
    }
    // Lyrics have their own table and numbering: the first lyric file and the first song both get
    // handle 0, and the two kinds are not interchangeable.
    auto& lyrics = sound_output(in).lyrics;
    lyrics.push_back(audioan::music_lrc(file.bytes));
    return Value::number(static_cast<double>(lyrics.size() - 1));
}

BuiltinResult builtin_music_lyric(Interpreter& in, Args& args) {
    const auto& lyrics = sound_output(in).lyrics;
    auto h = table_handle(args, 0, lyrics.size());
    if (!h) return h.take_flow();
    auto t = arg_number(args, 1, 0);
    if (!t) return t.take_flow();
    // Tested only after the time was read, so a bad time argument is raised even when the handle
    // is unknown.
    if (!h.value()) return Value::str("");
    const auto& lines = lyrics[*h.value()];
    const auto at = audioan::lyric_index_at(lines, f32(t.value()));
    // No line for the given time gives an empty string, the same answer as for an unknown handle.
    return Value::str(at ? lines[*at].text : std::string());
}

}  // namespace tovu::runtime
