/*
 * Runs the song commands that read or rework a project beside the build. song_report_command
 * matches the name and hands over the arguments, which each handler reads by position. Song-wide
 * handlers turn the ruler's sections into spans, plan an emotion arc over them and write it into
 * the notes; clip handlers copy the notes out, work on the copy and write the result back.
 * Handlers that change the project call st.edited() once their own lock block has ended. Others
 * only compute an answer and leave the project as it is.
 */
#include "builtins/daw/daw_song_reports.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "arrange/expression_pass.h"
#include "arrange/section_feels.h"
#include "assist/emotion_arc.h"
#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_song_build.h"
#include "text/ascii_case.h"
#include "builtins/daw/daw_song_family.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_value_lists.h"
#include "daw/inst/instrument_factory.h"
#include "daw/project/load.h"
#include "daw/vocal/tuning_check.h"
#include "feel/arc_words.h"
#include "feel/energy_sections.h"
#include "feel/feel_plan.h"
#include "feel/feel_render.h"
#include "music/genre_tables.h"
#include "music/key_detect.h"
#include "music/keys.h"
#include "song/melody_decoration.h"
#include "song/motif_variations.h"
#include "song/song_cycle.h"
#include "song/song_harmony.h"
#include "song/song_list_steps.h"
#include "song/song_metrics.h"
#include "song/song_steps.h"
#include "songan/reference_reading.h"
#include "songan/reference_sketch.h"
#include "songan/request_phrases.h"

namespace tovu::runtime {

namespace {

using music::TheoryNote;


// A count from a number argument: below 0 is 0, truncated, saturating.
std::uint64_t daw_song_reports_arg_count(const DawArgs& a, std::size_t i) { return arg_usize(a, i); }

// The first "sections" entry decides, and one holding only blanks counts as none. song_feel uses
// this to choose between the ruler and detecting sections from the music.
bool has_sections_entry(const daw::Project& p) {
    for (const auto& [k, v] : p.meta)
        if (k == "sections") return !song_trimmed(v).empty();
    return false;
}

// The ruler's sections; a project without them is one verse over its clips.
std::vector<feel::SectionSpan> project_sections_from_meta(const daw::Project& p) {
    std::vector<feel::SectionSpan> out;
    for (const songan::RulerSection& r : songan::ruler_sections(p)) out.push_back({r.name, r.start, r.end});
    // The fallback keeps the list from being empty, which the arc planning below relies on. It
    // lasts at least 16 beats, four bars as arc_sections_of counts them, even for a project with
    // no clips.
    if (out.empty()) out.push_back({"verse", 0, std::max(16.0, feel::finite_song_length(p.tracks))});
    return out;
}

// Gives one arc section per span in the same order, so an index means the same section in both
// lists. Every section starts from the same 0.5; only the name and length differ.
std::vector<assist::ArcSection> arc_sections_of(const std::vector<feel::SectionSpan>& spans) {
    std::vector<assist::ArcSection> out;
    for (const feel::SectionSpan& s : spans) {
        // Four beats make a bar, rounded to the nearest: a span of 30 beats is 7.5 and becomes 8.
        // The clamp below lifts a span of 1 beat from 0 to 1 bar and keeps the conversion to 32
        // bits in range.
        const double bars = std::round((s.end - s.start) / 4.0);
        out.push_back({s.name, 0.5, static_cast<std::uint32_t>(std::clamp(bars, 1.0, 4294967295.0))});
    }
    return out;
}

std::vector<std::string> names_of(const std::vector<assist::ArcSection>& sections) {
    std::vector<std::string> out;
    for (const assist::ArcSection& s : sections) out.push_back(s.name);
    return out;
}

// Plans one arc for the whole song but renders it only into the chosen tracks. The arguments are
// the arc word, amount, seed, first track, track count and a lyric text. One lock covers
// everything from reading the sections to storing the arc's shape, so the plan and the notes it
// changes belong to the same project state.
DawReply song_feel(DawState& st, const DawArgs& a) {
    const std::string word = arg_str(a, 0);
    const double asked = arg_f64(a, 1);
    // A missing, zero or negative amount means 0.7, not silence; anything above 1 is cut to 1.
    const float amount = has_arg(a, 1) && asked > 0 ? static_cast<float>(std::min(asked, 1.0)) : 0.7f;
    const std::uint64_t seed = a.size() >= 3 ? static_cast<std::uint64_t>(std::min(std::abs(arg_f64(a, 2)), 1.8e19)) : 0;
    std::string answer;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        std::size_t first = 0, end = p.tracks.size();
        // The range counts only when the track count is above 0; otherwise all tracks are played.
        // Both numbers are capped at the track total before they are added, so the sum cannot
        // overflow. With 4 tracks, first 2 and count 3 give an end of min(5, 4) = 4, which is
        // tracks 2 and 3.
        if (a.size() >= 5 && arg_f64(a, 4) > 0) {
            first = static_cast<std::size_t>(std::min<std::uint64_t>(arg_usize(a, 3), p.tracks.size()));
            end = static_cast<std::size_t>(std::min<std::uint64_t>(first + std::min<std::uint64_t>(arg_usize(a, 4), p.tracks.size()), p.tracks.size()));
        }
        // Reached with no tracks, or with a first track past the end. Nothing has been written
        // yet, so the project is not marked as edited.
        if (first >= end) return DawValue::str("No tracks to play with feel");
        std::vector<std::size_t> indices;
        for (std::size_t i = first; i < end; ++i) indices.push_back(i);
        std::vector<feel::SectionSpan> sections;
        bool detected = false;
        if (has_sections_entry(p)) {
            sections = project_sections_from_meta(p);
        } else {
            // Sections found from the energy are also written into the project's meta, and the
            // flag makes the answer mention it.
            sections = feel::detect_energy_sections(p.tracks, feel::finite_song_length(p.tracks));
            p.meta.emplace_back("sections", feel::format_sections_text(sections));
            detected = true;
        }
        // Weighs each pitch class by how long it sounds, over all tracks and not just the chosen
        // ones, since the key belongs to the song. Keys 60 and 72 both add to slot 0. Drum keys
        // name sounds rather than pitches, so they are left out, and a very short note still
        // counts as 0.1.
        music::PitchProfile profile{};
        for (const daw::Track& t : p.tracks) {
            if (t.instrument_kind == "drums") continue;
            for (const daw::Clip& c : t.clips) {
                if (c.is_audio()) continue;
                for (const daw::Note& n : c.notes) profile[n.key % 12] += std::max(n.len, 0.1);
            }
        }
        // Only major or minor is passed on to the plan; the tonic is not used here.
        const bool minor = music::detect_key_from_profile(profile).key.mode == 1;
        std::string genre = "pop";
        for (const auto& [k, v] : p.meta)
            if (k == "ai.genre") {
                genre = v;
                break;
            }
        std::string arc_word = text::ascii_lower(song_trimmed(word));
        // "music" and "auto" are treated like no word at all: the empty word leaves the choice to
        // the planner, and the answer then says the arc was read from the music.
        if (arc_word == "music" || arc_word == "auto") arc_word.clear();
        if (!arc_word.empty()) {
            // A named arc is tried first, and only a word that names none is looked up as a kind
            // of story.
            if (auto named = feel::arc_of_text(arc_word)) arc_word = std::string(*named);
            else arc_word = feel::arc_of_story_word(arc_word);
        }
        // The one lyric text stands for every section, as the planner takes a text per section.
        const std::vector<std::string> texts(sections.size(), arg_str(a, 5));
        const assist::EmotionArc arc = feel::plan_song_feel(p.tracks, sections, arc_word, genre, texts, minor, seed);
        const std::vector<std::string> lines = feel::render_feel_plan(p.tracks, indices, sections, arc, amount);
        const auto arc_sections = arc_sections_of(sections);
        const std::string summary = assist::describe_emotion_arc(arc, names_of(arc_sections));
        // The former shape goes before the new one is added, so playing with feel again replaces
        // it.
        song::drop_feel_arc_meta(p.meta);
        p.meta.emplace_back("feel.arc", arc.shape);
        answer = "Feel: " + arc.shape + (arc_word.empty() ? " (read from the music)" : "") + " over " +
                 std::to_string(sections.size()) + " sections (" + summary + ")" +
                 (lines.empty() ? "" : "; " + song_join(lines, "; ")) + (detected ? "; sections tagged on the ruler" : "");
    }
    st.edited();
    return DawValue::str(answer);
}

// Works on one track, given as the first argument, followed by the amount, the arc word and the
// seed. The lyrics come from the track's own clips, sorted into the song's sections, so the arc
// can follow what is sung where.
DawReply song_express(DawState& st, const DawArgs& a) {
    const std::uint64_t index = arg_usize(a, 0);
    // Unlike in song_feel, 0 stays 0 here and does not fall back to a default.
    const float amount = static_cast<float>(std::clamp(arg_f64(a, 1), 0.0, 1.0));
    std::string message;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        const std::vector<feel::SectionSpan> sections = project_sections_from_meta(p);
        const auto arc_sections = arc_sections_of(sections);
        std::vector<std::string> texts;
        if (index < p.tracks.size()) {
            std::vector<std::pair<double, double>> spans;
            for (const feel::SectionSpan& s : sections) spans.emplace_back(s.start, s.end);
            std::vector<std::pair<double, std::string>> clips;
            for (const daw::Clip& c : p.tracks[static_cast<std::size_t>(index)].clips) clips.emplace_back(c.start, c.lyric_text);
            texts = song::section_lyric_texts(spans, clips);
        }
        // A seed of 0 is raised to 1, so leaving it at 0 gives the same result as asking for 1.
        const std::uint64_t seed = std::max<std::uint64_t>(arg_usize(a, 3), 1);
        const assist::EmotionArc arc =
            assist::plan_emotion_arc(arc_sections, song_trimmed(arg_str(a, 2)), "", texts, 0.4, seed);
        // The lyrics above are skipped for a track that does not exist, and the failure is
        // returned here before any note is touched.
        if (index >= p.tracks.size()) return DawReply::fail("no such track");
        const std::vector<arrange::VoiceSection> voiced = arrange::ruler_section_feels(sections, arc.feels);
        const std::vector<std::string> lines =
            arrange::express_sung_track(p.tracks[static_cast<std::size_t>(index)], voiced, p.tempo_bpm, amount, seed);
        // No lines back from the pass means that it found nothing sung, so the arc's description
        // is left out.
        message = lines.empty() ? std::string("no sung notes on that track")
                                : assist::describe_emotion_arc(arc, names_of(arc_sections)) + "; " + song_join(lines, "; ");
    }
    st.edited();
    st.status = "Expression: " + message;
    return DawValue::str(message);
}

// Answers with a flat list of six values per section: name, key name, tonic, 1 for minor or 0,
// progression, and the distance from the song's tonic in fifths. A reader has to step through it
// by six, so a value added here shifts all that follow.
DawReply song_harmony(DawState& st, const DawArgs& a) {
    const music::GeneratedSong song = song_of_request(st, a);
    std::vector<DawValue> out;
    for (std::size_t i = 0; i < song.sections.size(); ++i) {
        const auto [mode, tonic] = song::section_key(song, i);
        // The remainder of a negative number is negative in C++, so 12 is added before the second
        // one: tonic 0 in a song on 9 gives -9, then 3.
        const int d = ((tonic - song.tonic) % 12 + 12) % 12;
        // Seven semitones make a fifth, and 7 * 7 leaves 1 modulo 12, so multiplying by 7 turns
        // semitones into steps on the circle of fifths. From C to A, 9 semitones give 63 % 12 = 3
        // fifths up.
        const int f = (7 * d) % 12;
        out.push_back(DawValue::str(song.sections[i].name));
        out.push_back(DawValue::str(music::format_key_name(music::MusicKey{mode, tonic})));
        out.push_back(DawValue::num(tonic));
        out.push_back(DawValue::num(mode == 1 ? 1 : 0));
        out.push_back(DawValue::str(song::section_progression(song, i)));
        // Steps above 6 are shorter the other way round, so the result runs from -5 to 6: from C
        // to F, 5 semitones give 35 % 12 = 11, told as -1.
        out.push_back(DawValue::num(f < 7 ? f : f - 12));
    }
    return DawValue::items(std::move(out));
}

DawReply song_metrics_command(DawState& st, const DawArgs& a) {
    music::GeneratedSong song = song_of_request(st, a);
    // A theme that can be read replaces the song's hook before the figures are taken; without one,
    // the song's own hook is measured.
    if (auto theme = theme_from_text(st, arg_str(a, 9))) song.hook_melody = std::move(*theme);
    return DawValue::items(floats_into_values(song::song_metrics(song)));
}

// A copy of a clip's notes with the clip's place on the track, so that key detection and
// decoration can run without holding the engine lock.
struct ClipNotes {
    std::vector<TheoryNote> notes;
    double start = 0;
    double length = 0;
};

// Gives nothing when the track or clip does not exist or the clip holds audio. An empty MIDI clip
// does give a value, with no notes in it, so callers check for both.
std::optional<ClipNotes> midi_clip_notes(DawState& st, std::uint64_t track, std::uint64_t clip) {
    auto g = st.lock();
    const auto& tracks = st.engine().project.tracks;
    if (track >= tracks.size()) return std::nullopt;
    const auto& clips = tracks[static_cast<std::size_t>(track)].clips;
    if (clip >= clips.size() || clips[static_cast<std::size_t>(clip)].is_audio()) return std::nullopt;
    const daw::Clip& c = clips[static_cast<std::size_t>(clip)];
    ClipNotes out{{}, c.start, c.len};
    // Only start, length, velocity and key are carried over; a note's other fields do not come
    // along.
    for (const daw::Note& n : c.notes) out.notes.push_back(TheoryNote{n.start, n.len, n.vel, n.key});
    return out;
}

// Copies the notes, decorates the copy unlocked, then takes the lock again to swap the result in.
// The answer is the number of notes written, or 0 when there was nothing to decorate.
DawReply deco_clip(DawState& st, const DawArgs& a) {
    const std::uint64_t track = daw_song_reports_arg_count(a, 0), clip = daw_song_reports_arg_count(a, 1);
    const std::optional<ClipNotes> c = midi_clip_notes(st, track, clip);
    if (!c || c->notes.empty()) return DawValue::num(0);
    // The span is at least 1, so a clip of length 0 still gives the key detection something to
    // look at.
    const music::MusicKey key = music::detect_key_in_span(c->notes, 0, std::max(c->length, 1.0)).key;
    const std::vector<TheoryNote> fresh =
        song::decorate_melody(c->notes, key.mode, key.tonic, {}, arg_f64(a, 2), daw_song_reports_arg_count(a, 3));
    std::size_t count = 0;
    {
        auto g = st.lock();
        auto& tracks = st.engine().project.tracks;
        // The project may have changed while the lock was free, so the track, the clip and its
        // kind are checked again before writing.
        if (track >= tracks.size() || clip >= tracks[track].clips.size() || tracks[track].clips[clip].is_audio())
            return DawValue::num(0);
        std::vector<daw::Note> notes;
        for (const TheoryNote& n : fresh) {
            daw::Note x;
            x.start = n.start;
            x.len = n.length;
            x.key = n.key;
            x.vel = static_cast<float>(n.weight);
            // Pan and cutoff are not part of a TheoryNote, so every note, also one that was there
            // before, gets the middle value 0.5.
            x.pan = 0.5f;
            x.cutoff = 0.5f;
            notes.push_back(std::move(x));
        }
        tracks[track].clips[clip].notes = std::move(notes);
        count = fresh.size();
    }
    st.status = "Decorated: " + std::to_string(count) + " notes, in " + music::format_key_name(key);
    st.edited();
    return DawValue::num(static_cast<double>(count));
}

// Leaves the source clip as it is and puts each variation in a new clip after it, made through the
// dispatched clip commands. The answer counts the clips made.
DawReply deco_variations(DawState& st, const DawArgs& a) {
    const std::uint64_t track = daw_song_reports_arg_count(a, 0), clip = daw_song_reports_arg_count(a, 1);
    // The count includes the theme itself, so 2 to 7 allows for one to six new clips.
    const std::size_t count = static_cast<std::size_t>(std::clamp<std::uint64_t>(daw_song_reports_arg_count(a, 2), 2, 7));
    const std::optional<ClipNotes> c = midi_clip_notes(st, track, clip);
    if (!c || c->notes.empty()) return DawValue::num(0);
    const music::MusicKey key = music::detect_key_in_span(c->notes, 0, std::max(c->length, 1.0)).key;
    const auto variations = song::develop_motif(c->notes, key.mode, key.tonic, count, arg_f64(a, 3), daw_song_reports_arg_count(a, 4));
    // Rounds the clip up to whole four-beat bars, at least one, so that the variations start on
    // bar lines relative to it. A clip of 10 beats at beat 8 has a span of 12, which puts the
    // first two variations at 20 and 32.
    const double span = std::max(std::ceil(c->length / 4.0), 1.0) * 4.0;
    std::size_t written = 0;
    // Starts at 1 because entry 0 is the theme, which already sits in the source clip.
    for (std::size_t j = 1; j < variations.size(); ++j) {
        const double t = static_cast<double>(track);
        const double made = dispatch_number(st, "daw_clip_add_midi", {DawValue::num(t), DawValue::num(c->start + static_cast<double>(j) * span), DawValue::num(span)});
        // A negative number means that no clip was made. The place of the next one comes from j
        // and not from the count written, so a skipped variation leaves a gap and the rest stay
        // where they belong.
        if (made < 0) continue;
        daw_dispatch(st, "daw_clip_set_notes", {DawValue::num(t), DawValue::num(made), song_note_list(variations[j].notes)});
        daw_dispatch(st, "daw_clip_set_name",
                     {DawValue::num(t), DawValue::num(made), DawValue::str("Var " + std::to_string(j + 1) + " - " + variations[j].name)});
        ++written;
    }
    st.status = "Theme and " + std::to_string(written) + " variation(s) in " + music::format_key_name(key);
    st.edited();
    return DawValue::num(static_cast<double>(written));
}

// Nine values per movement: name, settings, lyrics, scene, motif, title,
// key name, tempo and arc.
std::vector<DawValue> cycle_movement_values(const std::vector<song::CycleMovement>& movements) {
    std::vector<DawValue> out;
    for (const song::CycleMovement& m : movements)
        out.push_back(DawValue::items({DawValue::str(m.name), DawValue::str(m.settings), DawValue::str(m.lyrics),
                                       DawValue::str(m.scene), DawValue::str(m.motif_text), DawValue::str(m.title),
                                       DawValue::str(music::format_key_name(music::MusicKey{m.mode, m.tonic})),
                                       DawValue::num(m.tempo), DawValue::str(m.arc)}));
    return out;
}

// Needs nothing from the project. The answer is the summary, the theme and the list of movements;
// the factor falls back to 1 unless it is above 0, the seed is at least 1, and the asked number is
// capped at 1000 before it is narrowed to 32 bits.
DawReply cycle_plan(DawState&, const DawArgs& a) {
    const double factor = arg_f64(a, 4) > 0 ? arg_f64(a, 4) : 1.0;
    const std::uint64_t seed = std::max<std::uint64_t>(daw_song_reports_arg_count(a, 5), 1);
    const std::uint64_t asked = arg_usize(a, 2);
    const song::SongCycle cycle =
        song::plan_song_cycle(arg_str(a, 0), arg_str(a, 1), static_cast<std::uint32_t>(std::min<std::uint64_t>(asked, 1000)),
                              song_trimmed(arg_str(a, 3)), factor, seed);
    std::vector<DawValue> movements = cycle_movement_values(cycle.movements);
    const std::string summary = song::describe_song_cycle(cycle);
    return DawValue::items({DawValue::str(summary), DawValue::str(cycle.theme), DawValue::items(std::move(movements))});
}

DawReply cycle_shapes(DawState&, const DawArgs&) {
    std::vector<DawValue> out;
    // A fixed list, so a theme the planner learns shows up here only once it is added by hand.
    for (std::string_view t : {"winter journey", "love story", "hero", "seasons", "grief", "dawn"}) out.push_back(DawValue::str(std::string(t)));
    return DawValue::items(std::move(out));
}

// Checks a second instrument built like the track's and given the same parameters, so the track's
// own is not played and the lock is not held during the test. The answer is the median and worst
// error in cents, the pitched share, and 1 or 0 for in tune. It is an empty list when the track
// does not exist or no instrument could be made.
DawReply tune_check(DawState& st, const DawArgs& a) {
    const std::uint64_t index = daw_song_reports_arg_count(a, 0);
    std::string kind, file;
    {
        auto g = st.lock();
        const auto& tracks = st.engine().project.tracks;
        if (index >= tracks.size()) return DawValue::items({});
        kind = tracks[static_cast<std::size_t>(index)].instrument_kind;
        file = tracks[static_cast<std::size_t>(index)].patch;
    }
    daw::OwnedParams params;
    {
        auto g = st.lock();
        const auto& tracks = st.engine().project.tracks;
        // Looked up again under the new lock. A track without an instrument leaves the parameters
        // empty.
        if (index < tracks.size() && tracks[static_cast<std::size_t>(index)].instrument)
            params = tracks[static_cast<std::size_t>(index)].instrument->params_owned();
    }
    const float rate = st.sample_rate();
    std::unique_ptr<daw::Instrument> inst =
        kind == "sf2" ? daw::make_instrument_with_file("sf2", rate, file, daw::default_instrument_builders())
                      : daw::make_instrument(kind.empty() ? "synth" : kind, rate);
    if (!inst) return DawValue::items({});
    inst->set_params(params);
    const daw::vocal::TuningCheck t = daw::vocal::check_tuning(*inst, rate);
    const bool numbers = std::isfinite(t.median_cents) && std::isfinite(t.worst_cents);
    // A sound that is pitched less than a quarter of the time passes whatever its cents say.
    // Otherwise both figures must be finite, the median within 30 cents and the worst within 55: a
    // median of 12 with a worst of -60 gives 0.
    const bool ok = t.pitched_ratio < 0.25f ||
                    (numbers && std::abs(t.median_cents) <= 30.0f && std::abs(t.worst_cents) <= 55.0f);
    return DawValue::items({DawValue::num(t.median_cents), DawValue::num(t.worst_cents), DawValue::num(t.pitched_ratio), DawValue::num(ok ? 1 : 0)});
}

// A reference recording is read once per path; the planner and the builder
// find the reading under the same path afterwards.
DawReply song_reference(DawState& st, const DawArgs& a) {
    const std::string path = arg_str(a, 0);
    std::optional<music::ReferenceAnalysis> reading = songan::reference_table_get(path);
    if (!reading) {
        auto read = songan::read_reference_audio(path);
        // A failed read stores nothing, so the next call with the same path tries the file again.
        if (auto* error = std::get_if<std::string>(&read)) {
            st.status = "Reference: " + *error;
            return DawValue::items({});
        }
        reading = std::get<music::ReferenceAnalysis>(std::move(read));
        songan::reference_table_put(path, *reading);
    }
    // Mode 2 stands for no clear key here, so the key's text stays empty.
    const std::string key = reading->mode == 2 ? std::string()
                                               : music::format_key_name(music::MusicKey{reading->mode, reading->tonic});
    return DawValue::items({DawValue::str(songan::describe_reference_sketch(*reading)), DawValue::num(reading->tempo), DawValue::str(key),
                            DawValue::str(reading->chords), DawValue::str(reading->genre)});
}

DawReply medley_mix(DawState&, const DawArgs& a) {
    return DawValue::items({DawValue::num(music::find_genre_preset(arg_str(a, 0)).loudness), DawValue::num(0)});
}

}  // namespace

// Names are compared exactly, and a handler is reachable only through its line here. The empty
// result lets the caller tell an unknown name from a command that ran and failed.
std::optional<DawReply> song_report_command(DawState& st, std::string_view name, const DawArgs& a) {
    if (name == "daw_song_feel") return song_feel(st, a);
    if (name == "daw_song_express") return song_express(st, a);
    if (name == "daw_song_harmony") return song_harmony(st, a);
    if (name == "daw_song_metrics") return song_metrics_command(st, a);
    if (name == "daw_song_medley_mix") return medley_mix(st, a);
    if (name == "daw_song_reference") return song_reference(st, a);
    if (name == "daw_deco_clip") return deco_clip(st, a);
    if (name == "daw_deco_variations") return deco_variations(st, a);
    if (name == "daw_cycle_plan") return cycle_plan(st, a);
    if (name == "daw_cycle_shapes") return cycle_shapes(st, a);
    if (name == "daw_tune_check") return tune_check(st, a);
    return std::nullopt;
}

}  // namespace tovu::runtime
