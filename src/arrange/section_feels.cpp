/*
 * Joins parallel lists by index into records that carry their own beat span. Both feel functions
 * go through one helper, so a feel is unpacked the same way whether its span comes from bar
 * counts, at four beats a bar, or from ruler bounds.
 */
#include "arrange/section_feels.h"

#include <algorithm>

namespace tovu::arrange {

namespace {

// The values are matched by position, so their order has to follow the fields of VoiceSection.
VoiceSection voice_section_of(double start, double end, const assist::SectionFeel& f) {
    return {start, end, f.valence, f.arousal, f.articulation, f.vocal, f.ease, f.lead_room};
}

}  // namespace

std::vector<VoiceSection> section_feels(std::span<const music::SongSection> sections, std::span<const double> starts,
                                        std::span<const assist::SectionFeel> feels) {
    std::vector<VoiceSection> out;
    // The length of starts is not tested here, so the caller has to supply enough entries. A start
    // of 32 with 8 bars gives 32..64.
    for (std::size_t i = 0; i < sections.size() && i < feels.size(); ++i)
        out.push_back(voice_section_of(starts[i], starts[i] + 4.0 * sections[i].bars, feels[i]));
    return out;
}

std::vector<VoiceSection> ruler_section_feels(std::span<const feel::SectionSpan> ruler,
                                              std::span<const assist::SectionFeel> feels) {
    std::vector<VoiceSection> out;
    for (std::size_t i = 0; i < ruler.size() && i < feels.size(); ++i)
        out.push_back(voice_section_of(ruler[i].start, ruler[i].end, feels[i]));
    return out;
}

std::vector<songan::RulerSection> ruler_sections_from_song(std::span<const music::SongSection> sections,
                                                           std::span<const double> starts) {
    std::vector<songan::RulerSection> out;
    const std::size_t n = std::min(sections.size(), starts.size());
    for (std::size_t i = 0; i < n; ++i) out.push_back({sections[i].name, starts[i], starts[i] + 4.0 * sections[i].bars});
    return out;
}

}  // namespace tovu::arrange
