/*
 * Derives sections from the notes and, separately, keeps the user's section tags as text in the
 * project. For the first, bar_activity counts what happens in each bar and music::arrange_sections
 * groups those bars. The two routes share no state, and measuring does not change the stored tags.
 */
#include "arrange/section_tags.h"

#include <algorithm>
#include <cmath>

#include "assist/word_match.h"
#include "daw/theory/clip_analysis.h"
#include "platform/number_cast.h"
#include "text/split.h"

namespace tovu::arrange {

std::uint64_t song_bar_count(const daw::Project& p) {
    double end = 0;
    for (const daw::Track& t : p.tracks)
        for (const daw::Clip& c : t.clips) {
            // A NaN end is passed over so that it cannot spoil the maximum. A last clip ending at
            // beat 33 gives 8.25, so 9 bars.
            const double e = c.start + c.len;
            if (!std::isnan(e)) end = std::max(end, e);
        }
    return std::min<std::uint64_t>(platform::saturate_u64(std::ceil(end / 4.0)), kMaxSectionBars);
}

std::vector<music::BarFeatures> bar_activity(const daw::Project& p) {
    const std::uint64_t bars = song_bar_count(p);
    std::vector<music::BarFeatures> out(bars);
    if (bars == 0) return out;
    std::vector<std::uint8_t> plays;
    for (const daw::Track& t : p.tracks) {
        if (t.is_audio) continue;
        const bool drums = t.instrument_kind == "drums";
        // Flags are reset for each track, so a track adds one to tracks_playing in a bar however
        // many notes it has there.
        plays.assign(bars, 0);
        for (const daw::Clip& c : t.clips)
            for (const music::TheoryNote& n : daw::clip_theory_notes(c)) {
                const double fb = std::floor(n.start / 4.0);
                // The negated test drops NaN along with notes before the song; notes past the
                // capped bar count go too.
                if (!(fb >= 0) || fb >= static_cast<double>(bars)) continue;
                const std::size_t b = static_cast<std::size_t>(fb);
                if (drums) {
                    ++out[b].drum_hits;
                    // A crash counts when it falls within the first beat of its bar: at 16.5 it
                    // does, at 17.5 it does not.
                    if (n.key == 35 || n.key == 36)
                        ++out[b].kicks;
                    else if ((n.key == 49 || n.key == 57) && n.start - 4.0 * fb < 1.0)
                        out[b].crash_on_downbeat = true;
                } else {
                    ++out[b].notes;
                    plays[b] = 1;
                }
            }
        if (!drums)
            for (std::size_t b = 0; b < bars; ++b) out[b].tracks_playing += plays[b];
    }
    return out;
}

SongSections song_sections(const daw::Project& p) {
    const std::vector<music::BarFeatures> bars = bar_activity(p);
    music::SectionMap map = music::arrange_sections(bars);
    return SongSections{std::move(map.sections), std::move(map.fills), bars.size()};
}

std::vector<SectionTag> parse_section_tags(std::string_view text) {
    std::vector<SectionTag> out;
    for (std::string_view item : text::split(text, ';')) {
        const auto f = text::split(item, ':');
        // A bad item is skipped alone and the rest are still read. A name with a colon in it makes
        // four fields, so that item is lost.
        if (f.size() != 3) continue;
        double a = 0, b = 0;
        if (!assist::read_decimal(f[0], a) || !assist::read_decimal(f[1], b)) continue;
        out.push_back({a, b, std::string(f[2])});
    }
    return out;
}

std::optional<std::string> sections_meta(const daw::Project& p) {
    for (const auto& [k, v] : p.meta)
        if (k == "sections") return v;
    return std::nullopt;
}

// Writes to the same first entry that sections_meta reads, so the two agree even if the key
// appears twice.
void set_sections_meta(daw::Project& p, std::string text) {
    for (auto& [k, v] : p.meta)
        if (k == "sections") {
            v = std::move(text);
            return;
        }
    p.meta.emplace_back("sections", std::move(text));
}

}  // namespace tovu::arrange
