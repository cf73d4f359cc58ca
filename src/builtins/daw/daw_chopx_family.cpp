/*
 * Answers the commands that list the tracks with a usable vocal, describe one of them and report
 * the song's sections, and hands daw_chopx_make to its own function. Lists go back as flat values,
 * three for a vocal track and five for a section, so a caller has to step through them by that
 * width. The sections command and the chop maker share chop_song_sections, so both follow the same
 * rules for dividing the song.
 */
#include "builtins/daw/daw_chopx_family.h"

#include <algorithm>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "daw/chops/vocal_sources.h"
#include "feel/energy_sections.h"
#include "text/text_case.h"

namespace tovu::runtime {
namespace {

namespace ch = daw::chops;

constexpr std::string_view kNames[] = {"daw_chopx_vocals", "daw_chopx_info", "daw_chopx_sections", "daw_chopx_make"};

bool has_audio_clip(const daw::Track& t) {
    return std::any_of(t.clips.begin(), t.clips.end(), [](const daw::Clip& c) { return c.is_audio(); });
}

DawReply chopx_vocals(DawState& st) {
    std::vector<DawValue> out;
    auto g = st.lock();
    const daw::Project& p = st.engine().project;
    for (std::size_t t = 0; t < p.tracks.size(); ++t) {
        const daw::Track& tr = p.tracks[t];
        // daw_chopx_make gives its own tracks names with this prefix; without the skip, finished
        // chops would be offered as a vocal to chop again.
        if (tr.name.starts_with("Vocal Chops")) continue;
        const char* kind = nullptr;
        if (tr.is_audio) {
            if (has_audio_clip(tr)) kind = "audio";
        } else if (ch::track_has_lyrics(p, t)) {
            kind = "midi";
        }
        if (!kind) continue;
        out.push_back(DawValue::num(static_cast<double>(t)));
        out.push_back(DawValue::str(tr.name));
        out.push_back(DawValue::str(kind));
    }
    return DawValue::items(std::move(out));
}

DawReply chopx_info(DawState& st, const DawArgs& args) {
    const std::uint64_t index = arg_usize(args, 0);
    auto g = st.lock();
    const daw::Project& p = st.engine().project;
    // An index past the last track gives an empty list, while an existing track without a vocal
    // gives five values with an empty kind.
    if (index >= p.tracks.size()) return DawValue::items({});
    const auto t = static_cast<std::size_t>(index);
    const daw::Track& tr = p.tracks[t];
    std::string kind;
    ch::TrackLyrics lyrics;
    // Stays -1 when no lyric track pairs with the audio or the track has no audio clip; 0 could
    // not say so, being a valid track index.
    double partner = -1;
    if (!tr.is_audio) {
        lyrics = ch::track_lyric_events(p, t);
        if (!lyrics.events.empty()) kind = "midi";
    } else {
        const std::optional<std::size_t> found = ch::find_lyric_track_for_vocal(p, t);
        if (found) lyrics = ch::track_lyric_events(p, *found);
        if (has_audio_clip(tr)) kind = "audio";
        if (!kind.empty() && found) partner = static_cast<double>(*found);
    }
    bool marks = lyrics.fitted;
    // One event whose text starts with a space is enough to set the flag, even if the lyrics were
    // not fitted.
    for (const ch::LyricEvent& e : lyrics.events) marks = marks || (!e.text.empty() && e.text.front() == ' ');
    return DawValue::items({DawValue::str(kind), DawValue::num(static_cast<double>(lyrics.events.size())),
                            DawValue::num(partner), DawValue::flag(marks), DawValue::str(tr.name)});
}

DawReply chopx_sections(DawState& st) {
    std::vector<ch::BeatSection> sections;
    {
        // The sections are copied out, so the reply is built without holding the lock.
        auto g = st.lock();
        sections = chop_song_sections(st.engine().project);
    }
    std::vector<DawValue> out;
    for (const ch::BeatSection& s : sections) {
        out.push_back(DawValue::num(s.start));
        out.push_back(DawValue::num(s.end));
        out.push_back(DawValue::str(s.name));
        out.push_back(DawValue::str(std::string(ch::section_class_word(ch::section_energy_of_name(s.name)))));
        out.push_back(DawValue::num(ch::section_energy_level(s.name)));
    }
    return DawValue::items(std::move(out));
}

}  // namespace

std::vector<ch::BeatSection> chop_song_sections(const daw::Project& p) {
    // Only the first "sections" entry counts. When its text yields no section the search stops
    // there and the energy detection below takes over.
    for (const auto& [key, value] : p.meta) {
        if (key != "sections") continue;
        std::vector<ch::BeatSection> found = ch::parse_sections_text(value);
        if (!found.empty()) return found;
        break;
    }
    const double song_end = std::max(0.0, feel::finite_song_length(p.tracks));
    std::vector<ch::BeatSection> out;
    if (song_end >= 16) {
        for (const feel::SectionSpan& s : feel::detect_energy_sections(p.tracks, song_end))
            if (s.end > s.start) out.push_back({s.start, s.end, s.name});
    }
    // Reached for a short song and also when detection gave only spans without length: 10 beats
    // give one section from 0 to 16, and 40 beats without a usable span give 0 to 40.
    if (out.empty()) out.push_back({0, std::max(song_end, 16.0), "chorus"});
    ch::sort_sections(out);
    return out;
}

std::span<const std::string_view> chopx_command_names() { return kNames; }

DawReply chopx_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_chopx_vocals") return chopx_vocals(st);
    if (name == "daw_chopx_info") return chopx_info(st, args);
    if (name == "daw_chopx_sections") return chopx_sections(st);
    if (name == "daw_chopx_make") return chopx_make(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
