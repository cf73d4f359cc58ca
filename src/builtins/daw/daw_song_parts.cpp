/*
 * Adds the expressive layer of a built song: bends on the notes of a part's clip, and a sung vocal
 * track. The vocal is made with ordinary commands, section by section, and then refined directly
 * in the project under the lock with automation and expression. The time spans of its notes are
 * gathered on the way and used at the end to thin out the other parts where they meet the voice.
 * What was done is reported as lines added to the arc's notes.
 */
#include "builtins/daw/daw_song_parts.h"

#include <algorithm>
#include <cmath>

#include "arrange/expression_pass.h"
#include "arrange/section_feels.h"
#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_song_build.h"
#include "builtins/daw/daw_state.h"
#include "daw/patch/preset_lookup.h"
#include "music/genre_tables.h"
#include "song/part_gestures.h"
#include "song/part_writer.h"
#include "song/section_writer.h"
#include "song/song_list_steps.h"
#include "song/song_lyrics.h"
#include "song/song_steps.h"

namespace tovu::runtime {

namespace {

using music::TheoryNote;


// Lowest and highest key for a voice, always 19 semitones apart. A name not listed here gets the
// top range, 60 to 79.
std::pair<int, int> voice_key_range(std::string_view voice) {
    if (voice == "kai" || voice == "ren" || voice == "robot") return {48, 67};
    if (voice == "choir") return {55, 74};
    return {60, 79};
}

// Without any lyrics the section's name decides. Once there are lyrics only the section's own
// block counts, so a chorus with a blank block stays unsung.
bool sung_section(const std::string& lyrics, const std::string& block, std::string_view name) {
    if (song_trimmed(lyrics).empty()) return name == "drop" || name == "theme" || name == "chorus" || name == "climax";
    return !song_trimmed(block).empty();
}

}  // namespace

// Gestures refer to notes by index, so the clip must hold its notes in the same order as the list
// passed in. Indexes past the clip's end are skipped.
void apply_part_gestures(DawState& st, const music::GeneratedSong& song, std::size_t part, std::size_t section,
                         std::size_t track, std::size_t clip, const std::vector<TheoryNote>& notes) {
    const auto gestures = song::assign_part_gestures(song, part, section, notes);
    if (gestures.empty()) return;
    auto g = st.lock();
    auto& tracks = st.engine().project.tracks;
    if (track >= tracks.size() || clip >= tracks[track].clips.size() || tracks[track].clips[clip].is_audio()) return;
    auto& target = tracks[track].clips[clip].notes;
    for (const auto& [index, curve] : gestures) {
        if (index >= target.size()) continue;
        // Clearing first makes the new curve replace an earlier bend instead of being appended to
        // it.
        target[index].bend.clear();
        for (const compose::CurvePoint& p : curve) target[index].bend.push_back(daw::ExprPoint{p.t, p.v});
    }
}

// Returns the new track's index, or -1 when no track could be added. The starts and ends must
// cover every section, as they are indexed unchecked; blocks and feels may be shorter.
double build_vocal(DawState& st, const music::GeneratedSong& song, const std::vector<double>& starts,
                   const std::vector<double>& ends, const std::string& lyrics, const std::vector<std::string>& blocks,
                   assist::EmotionArc& arc, float amount, const std::vector<BuiltTrack>& created) {
    std::optional<std::string> patch = daw::find_instrument_preset("voice", song.voice);
    if (!patch) patch = daw::find_instrument_preset("voice", "aria");
    const double t = dispatch_number(st, "daw_track_add", {DawValue::str("voice"), DawValue::str(patch.value_or(""))});
    if (t < 0) return -1;
    daw_dispatch(st, "daw_track_set_name", {DawValue::num(t), DawValue::str("Vocal (" + song.voice + ")")});
    music::GeneratedSong sung = song;
    // The sung line keeps its own melody, fitted to the syllables below;
    // guide bars would put an instrument's line in its place.
    sung.guide = nullptr;
    // The part writer picks a part by its index in the instrument list, so the voice is appended
    // to this copy. The caller's song keeps its own list.
    sung.instruments.push_back("voice");
    const std::size_t voice_part = sung.instruments.size() - 1;
    const auto [low, high] = voice_key_range(song.voice);
    const std::uint32_t variation = song::variation_voice_word(static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high));
    const bool no_lyrics = song_trimmed(lyrics).empty();
    std::vector<std::pair<double, double>> sung_spans;
    for (std::size_t s = 0; s < sung.sections.size(); ++s) {
        const std::string block = s < blocks.size() ? blocks[s] : std::string();
        if (!sung_section(lyrics, block, sung.sections[s].name)) continue;
        std::vector<TheoryNote> notes = song::write_song_parts(sung, voice_part, s, variation);
        const double c = dispatch_number(st, "daw_clip_add_midi", {DawValue::num(t), DawValue::num(starts[s]), DawValue::num(ends[s] - starts[s])});
        if (c < 0 || notes.empty()) continue;
        const std::string words = no_lyrics ? std::string("oh oh oh oh\nah ah ah ah") : block;
        // The fitting comes before the weights and spans are worked out, because both must
        // describe the fitted notes.
        song::fit_line_to_syllables(notes, song::count_lyric_syllables(words).first);
        const float push = s < arc.feels.size() ? arc.feels[s].vocal : 0.5f;
        for (TheoryNote& n : notes) {
            // With push 0.5 a note of weight 0.8 gets (0.55 + 0.25) * 0.8 = 0.64. If it starts
            // within 0.05 beats after a four-beat line of its clip it gains another 0.04, making
            // 0.68.
            double v = (0.55 + 0.5 * push) * n.weight;
            if (std::fmod(n.start, 4.0) < 0.05) v += 0.08 * push;
            n.weight = std::clamp(v, 0.15, 1.0);
            // Spans are in song time, while the notes count from the start of their clip.
            sung_spans.emplace_back(starts[s] + n.start, starts[s] + n.start + n.length);
        }
        daw_dispatch(st, "daw_clip_set_notes", {DawValue::num(t), DawValue::num(c), song_note_list(notes)});
        daw_dispatch(st, "daw_clip_set_name", {DawValue::num(t), DawValue::num(c), DawValue::str(sung.sections[s].name)});
        daw_dispatch(st, "daw_lyrf_apply", {DawValue::num(t), DawValue::num(c), DawValue::str(words), DawValue::str("fit:shape:0:0.3:all:1.0:auto")});
    }
    // The commands are finished at this point. From here the tracks are edited directly, under one
    // lock held until the return.
    auto g = st.lock();
    auto& tracks = st.engine().project.tracks;
    const std::size_t vt = static_cast<std::size_t>(t);
    if (vt >= tracks.size()) return t;
    daw::Track& vocal = tracks[vt];
    if (vocal.instrument) {
        struct Row {
            const char* name;
            float (*value)(const assist::SectionFeel&);
        };
        // Each row pairs an instrument parameter with the formula that derives its value from a
        // section's feel. An ease of 0.4, for example, sets breath to 0.45 * 0.4 + 0.12 = 0.3.
        static constexpr Row kRows[] = {
            {"breath", [](const assist::SectionFeel& f) { return 0.45f * f.ease + 0.12f; }},
            {"vib depth", [](const assist::SectionFeel& f) { return 0.45f * f.vocal + 0.2f; }},
            {"bright", [](const assist::SectionFeel& f) { return std::clamp(0.1f * f.valence + 0.4f * f.vocal + 0.35f, 0.1f, 0.95f); }},
            {"scoop", [](const assist::SectionFeel& f) { return std::min(0.3f * f.vocal + 0.1f + (f.valence < -0.2f ? 0.1f : 0.0f), 0.6f); }},
        };
        for (const Row& row : kRows) {
            // An instrument without this parameter gets no lane for it.
            if (!vocal.instrument->get_param(row.name)) continue;
            std::vector<daw::AutoPoint> pts;
            for (std::size_t s = 0; s < song.sections.size() && s < arc.feels.size(); ++s) {
                const float v = row.value(arc.feels[s]);
                // Two points of equal value hold the level through a section. For sections 0 to 8
                // and 8 to 16 they lie at 0, 7.99, 8.5 and 15.99, so the change falls between 7.99
                // and 8.5.
                pts.push_back({s == 0 ? starts[s] : starts[s] + 0.5, v});
                pts.push_back({ends[s] - 0.01, v});
            }
            // Removing the old lane first leaves a single lane for the parameter.
            std::erase_if(vocal.auto_lanes, [&](const daw::AutoLane& l) { return l.param == row.name; });
            vocal.auto_lanes.push_back(daw::AutoLane{row.name, std::move(pts)});
        }
    }
    if (amount > 0) {
        const std::vector<arrange::VoiceSection> sections = arrange::section_feels(song.sections, starts, arc.feels);
        for (std::string& line : arrange::express_sung_track(vocal, sections, song.tempo, amount, song.seed))
            arc.notes.push_back(std::move(line));
    }
    // The lead leaves room for the voice.
    std::vector<float> rooms;
    for (const assist::SectionFeel& f : arc.feels) rooms.push_back(f.lead_room);
    std::size_t removed = 0;
    for (const BuiltTrack& c : created) {
        const music::PartRole role = music::role_of_instrument_name(c.part);
        // Bass, drums and risers keep all their notes under the voice.
        if (role == music::kRoleBass || role == music::kRoleDrums || c.part == "riser" || c.track >= tracks.size()) continue;
        for (daw::Clip& clip : tracks[c.track].clips)
            if (!clip.is_audio())
                removed += song::make_room_for_vocal(clip.notes, clip.start, sung_spans, rooms, starts, role);
    }
    if (removed > 0)
        arc.notes.push_back("the lead answers the voice (" + std::to_string(removed) + " notes moved out of its way)");
    return t;
}

}  // namespace tovu::runtime
