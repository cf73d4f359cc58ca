/*
 * Answers the song commands by name. Planning, genre and sound tweak commands are worked out here,
 * while building, redesign, medley, report and agent commands are handed on to their own
 * functions. A plan request turns positional arguments into one song request, generates a song
 * from it, lets a chosen theme replace the hook, and replies with texts and numbers without
 * writing to the project. Code that reads or changes project tracks or meta takes the state's lock
 * first, and keeps it only as long as it uses them.
 */
#include "builtins/daw/daw_song_family.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assist/sound_words.h"
#include "assist/word_edits.h"
#include "builtins/daw/assist_commands.h"
#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_medley_build.h"
#include "builtins/daw/daw_song_build.h"
#include "builtins/daw/daw_song_redesign.h"
#include "builtins/daw/daw_song_reports.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_value_lists.h"
#include "compose/prompt_words.h"
#include "music/genre_tables.h"
#include "songan/reference_reading.h"
#include "song/generate_song.h"
#include "song/plan_text.h"
#include "song/song_cycle.h"
#include "song/song_length.h"
#include "song/song_metrics.h"
#include "song/song_prompts.h"
#include "zori/layer_mix.h"

namespace tovu::runtime {

namespace {

// This list is separate from the comparisons in song_builtins, so a command added to one has to be
// added to the other by hand.
constexpr std::string_view kSongNames[] = {
    "daw_song_plan",          "daw_song_genres",       "daw_song_genre",        "daw_song_tweak",
    "daw_song_model_system",  "daw_song_model_prompt", "daw_song_agent_system", "daw_song_agent_parse",
    "daw_song_agent_route",
    "daw_song_build",         "daw_song_feel",         "daw_song_express",      "daw_song_harmony",
    "daw_song_metrics",       "daw_song_medley_mix",   "daw_deco_clip",         "daw_deco_variations",
    "daw_cycle_plan",         "daw_cycle_shapes",      "daw_tune_check",        "daw_song_reference",
    "daw_song_redesign",
    "daw_song_medley_build",  "daw_song_medley_decode", "daw_song_medley_scan",
};

DawValue text(std::string s) { return DawValue::str(std::move(s)); }

DawReply song_genres(DawState&, const DawArgs&) { return DawValue::items(genre_name_values(music::genre_presets())); }

// The first "ai.genre" entry in the project's meta wins, and a project without one answers an
// empty text rather than an error.
DawReply song_genre(DawState& st, const DawArgs&) {
    auto g = st.lock();
    for (const auto& [key, value] : st.engine().project.meta)
        if (key == "ai.genre") return text(value);
    return text("");
}

// Arguments by position: 0 prompt, 1 lyrics, 2 plan text, 3 reference path, 4 length factor, 5
// seed, 6 guide path, 7 guide strength, 8 length, 9 story, 10 theme. The theme is applied to the
// finished song, so it is no part of the request.
DawReply song_plan(DawState& st, const DawArgs& a) {
    song::SongRequest rq;
    rq.prompt = arg_str(a, 0);
    rq.lyrics = arg_str(a, 1);
    rq.plan = compose::parse_part_spec_text(arg_str(a, 2));
    // A model asked for a chorus progression names it so; the generator
    // reads it under its own key.
    for (auto& [key, value] : rq.plan)
        if (key == "chorus_progression") key = "chorus";
    // A reference is read only once the reference command has analysed
    // that path; a guide file is imported and planned on first use.
    if (const std::string ref = arg_str(a, 3); !ref.empty())
        if (auto reading = songan::reference_table_get(ref)) rq.reference = songan::song_source_of_reference(*reading);
    if (const std::string guide_path = arg_str(a, 6); !guide_path.empty())
        rq.guide = songan::reference_cache_get(guide_path);
    // The factor is held at 0.25 or more, so a request of 0.1 becomes 0.25. There is no upper
    // limit here.
    rq.length_factor = std::max(arg_f64(a, 4), 0.25);
    // Seed 0 becomes 1, so both give the same request.
    rq.seed = std::max<std::uint64_t>(arg_usize(a, 5), 1);
    rq.guide_strength = arg_f64(a, 7);
    rq.length = song::parse_song_length(arg_str(a, 8));
    rq.story = arg_str(a, 9);
    music::GeneratedSong s = song::generate_song(rq);
    // The theme replaces the hook after generation but before the plan text and metrics are made,
    // so both are taken from the song with the new hook. Text that names no usable theme leaves
    // the generated hook in place.
    if (auto theme = theme_from_text(st, arg_str(a, 10))) {
        s.hook_melody = std::move(*theme);
        s.notes.push_back("the lead plays the selected theme in variations");
    }
    // This line must join the notes before they are put together below, or the reply would lack
    // it.
    if (auto zori_line = zori::nova_presets_line(s.instruments, s.genre, rq.seed)) s.notes.push_back(std::move(*zori_line));
    std::string lines;
    for (std::size_t i = 0; i < s.notes.size(); ++i) lines += (i ? "; " : "") + s.notes[i];
    // The reply has a fixed order: plan text, then the notes joined with "; ", then the metrics as
    // a nested list.
    return DawValue::items({text(song::write_plan_text(s)), text(std::move(lines)),
                            DawValue::items(floats_into_values(song::song_metrics(s)))});
}

// Argument 0 is the track index, 1 the words and 2 the strength. The words are parsed before the
// lock is taken, so a request without sound words ends without touching the project.
DawReply song_tweak(DawState& st, const DawArgs& a) {
    const assist::SoundRequest request = assist::parse_redesign_request(arg_str(a, 1));
    if (request.changes.empty())
        return text("No sound words in that (try grittier, darker, brighter, wider, punchier, more movement ...)");
    const double asked = arg_f64(a, 2);
    // A zero, negative or NaN strength, or one that is not finite as a float, falls back to 1.
    const float amount = asked > 0 && std::isfinite(static_cast<float>(asked)) ? static_cast<float>(asked) : 1.0f;
    std::string name;
    std::size_t changed = 0;
    {
        auto g = st.lock();
        auto& tracks = st.engine().project.tracks;
        const std::uint64_t index = arg_usize(a, 0);
        // An index past the last track answers an empty text, unlike the other refusals, which say
        // what is wrong.
        if (index >= tracks.size()) return text("");
        auto& track = tracks[static_cast<std::size_t>(index)];
        if (!track.instrument) return text("This track has no instrument");
        // Matching works on a copy of the names and values, so each edit is computed from the
        // settings as they were before the first set_param call.
        assist::ParamList params;
        for (const auto& p : track.instrument->params()) params.emplace_back(std::string(p.name), p.value);
        const std::vector<assist::ParamEdit> edits = assist::match_params_for_words(params, request.changes, amount);
        for (const assist::ParamEdit& e : edits) track.instrument->set_param(e.name, e.value);
        changed = edits.size();
        name = track.name;
    }
    // Reached only when the track exists and has an instrument, since the earlier returns leave
    // before it. The name and count were copied out above because the lock has been released by
    // now.
    st.edited();
    std::string labels;
    for (std::size_t i = 0; i < request.labels.size(); ++i) labels += (i ? ", " : "") + std::string(request.labels[i]);
    return text(name + ": " + labels + " (" + std::to_string(changed) + " parameters)");
}

// A whole unsigned decimal with an optional leading '+'.
std::optional<std::uint64_t> whole_index(std::string_view t) {
    if (t.starts_with('+')) t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying. With 1844674407370955161 read so far, a final 5
        // gives the largest 64-bit value and passes, while a final 6 is refused.
        if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

// The cast to unsigned char is needed because isspace is undefined for negative char values, which
// UTF-8 bytes can be. The result is a view into the caller's text, and is empty for blank input.
std::string_view daw_song_family_trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

std::span<const std::string_view> song_command_names() { return kSongNames; }

std::vector<DawValue> genre_name_values(std::span<const music::GenrePreset> table) {
    std::vector<DawValue> out;
    for (const music::GenrePreset& p : table) out.push_back(DawValue::str(std::string(p.name)));
    return out;
}

std::optional<std::vector<music::TheoryNote>> theme_from_text(DawState& st, std::string_view t) {
    // Note text is tried first, and only what fails to read as notes is taken as "track:clip".
    // Spaces around either number are allowed, so " 2 : 0 " means track 2, clip 0, both counted
    // from zero.
    if (auto notes = song::read_notes_text(t)) return notes;
    const std::size_t colon = t.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto track = whole_index(daw_song_family_trimmed(t.substr(0, colon)));
    const auto clip = whole_index(daw_song_family_trimmed(t.substr(colon + 1)));
    if (!track || !clip) return std::nullopt;
    auto g = st.lock();
    const auto& tracks = st.engine().project.tracks;
    if (*track >= tracks.size()) return std::nullopt;
    const auto& clips = tracks[static_cast<std::size_t>(*track)].clips;
    if (*clip >= clips.size()) return std::nullopt;
    const auto& c = clips[static_cast<std::size_t>(*clip)];
    if (c.is_audio() || c.notes.empty()) return std::nullopt;
    // The notes need not be sorted, so the earliest start is searched for. NaN starts are passed
    // over, and if no finite start is found there is no theme.
    double first = std::numeric_limits<double>::infinity();
    for (const auto& n : c.notes)
        if (!std::isnan(n.start)) first = std::min(first, n.start);
    if (!std::isfinite(first)) return std::nullopt;
    // Rounds down to a multiple of four beats. A first note at 18.5 gives origin 16, so it lands
    // at 2.5 in the theme, and notes starting before beat 48 are kept. A note's length is not cut
    // at that limit.
    const double origin = std::floor(first / 4.0) * 4.0;
    std::vector<music::TheoryNote> out;
    for (const auto& n : c.notes)
        if (n.start - origin < 32.0) out.push_back({n.start - origin, n.len, n.vel, n.key});
    if (out.empty()) return std::nullopt;
    return out;
}

// Exact names are compared first, then the report commands get their chance, and the agent prefix
// comes last. A name that nobody takes ends in the unknown-command reply.
DawReply song_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_song_plan") return song_plan(st, args);
    if (name == "daw_song_genres") return song_genres(st, args);
    if (name == "daw_song_genre") return song_genre(st, args);
    if (name == "daw_song_tweak") return song_tweak(st, args);
    if (name == "daw_song_build") return song_build(st, args);
    if (name == "daw_song_redesign") return song_redesign(st, args);
    if (name == "daw_song_medley_build") return medley_build_command(st, args);
    if (name == "daw_song_medley_decode") return medley_decode_command(st, args);
    if (name == "daw_song_medley_scan") return medley_scan_command(st, args);
    if (auto reply = song_report_command(st, name, args)) return std::move(*reply);
    if (name == "daw_song_model_system") return text(song::song_model_system());
    if (name == "daw_song_model_prompt") return text(song::song_model_prompt(arg_str(args, 0), arg_str(args, 1)));
    // The editing agent's texts and readers live with the assistant.
    if (name.starts_with("daw_song_agent_"))
        if (auto v = run_assist_daw_command(name, args)) return std::move(*v);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
