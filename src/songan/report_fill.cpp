/*
 * Completes a song report from its labelled sections and supplies the bar measures used to name
 * chords and compare bars. The filling runs in a fixed order: section lists first, then feel, then
 * arc and story, and mood last, because each later step reads what the earlier ones stored in the
 * report. The caller must have set the report's bar tension beforehand. The bar helpers keep no
 * state.
 */
#include "songan/report_fill.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "songan/arc_story.h"
#include "songan/mood_text.h"
#include "songan/section_labels.h"

namespace tovu::songan {

// A mode other than 1 reads as major. A minor, tonic 9, gives 9, 11, 0, 2, 4, 5, 7: degree order,
// so the values wrap and are not sorted.
std::array<int, 7> key_scale(std::uint8_t mode, std::uint8_t tonic) {
    static constexpr std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
    static constexpr std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};
    const auto& steps = mode == 1 ? kMinor : kMajor;
    std::array<int, 7> out{};
    for (std::size_t i = 0; i < 7; ++i) out[i] = (tonic + steps[i]) % 12;
    return out;
}

std::uint32_t best_fitting_degree(const std::array<double, 12>& weights, std::uint8_t mode, std::uint8_t tonic) {
    const auto scale = key_scale(mode, tonic);
    double total = 0;
    for (double w : weights) total += w;
    std::uint32_t best = 0;
    double best_score = 0;
    for (std::uint32_t d = 0; d < 7; ++d) {
        const int root = scale[d], third = scale[(d + 2) % 7], fifth = scale[(d + 4) % 7];
        const double in = weights[root] + weights[third] + weights[fifth];
        // The root counts extra and weight outside the triad is penalised. In C major with weight
        // 1 on C, E and G, degree 0 scores 3.3 + 0.03, while degree 5 (A, C, E) gets only 2 - 0.35
        // + 0.015.
        double score = 1.3 * weights[root] + weights[third] + weights[fifth] - 0.35 * (total - in);
        if (d == 0) score += 0.03;
        if (d == 4 || d == 5) score += 0.015;
        // Degree 0 seeds the search, so a best score below zero still works; a bar of zero weights
        // yields degree 0 through its bonus.
        if (d == 0 || score > best_score) {
            best = d;
            best_score = score;
        }
    }
    return best;
}

std::vector<std::uint32_t> bar_note_tokens(const std::vector<ReportPart>& parts, std::uint64_t bar) {
    std::vector<std::uint32_t> tokens;
    const double s = 4.0 * static_cast<double>(bar);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const bool drum = parts[p].role == music::kRoleDrums;
        for (const auto& note : parts[p].notes) {
            if (note.start < s - kBarEps || note.start >= s + 4.0 - kBarEps) continue;
            // Rounding can reach 16 for a note late in the bar (3.9 beats in gives 15.6), so the
            // clamp keeps it on the last sixteenth of this bar.
            const double step = std::clamp(std::round((note.start - s) * 4.0), 0.0, 15.0);
            // Pitched notes lose their octave, so a line moved by an octave yields the same
            // tokens; drum keys stay whole.
            const std::uint32_t pitch = drum ? note.key : note.key % 12;
            tokens.push_back(static_cast<std::uint32_t>(p) * 65536u + static_cast<std::uint32_t>(step) * 256u + pitch);
        }
    }
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    return tokens;
}

void fill_song_report(music::SongReport& report, const std::vector<music::SectionStats>& sections,
                      const std::vector<std::string>& labels, const SectionFeelJudge& judge) {
    const std::size_t n = std::min(sections.size(), labels.size());
    // The tiny floor keeps the division below defined when all energies are zero or NaN.
    double largest = 1e-9;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isnan(sections[i].energy) && sections[i].energy > largest) largest = sections[i].energy;
    report.sections.clear();
    report.section_names.clear();
    report.section_letters.clear();
    report.section_feel.clear();
    report.section_minor.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& s = sections[i];
        music::SongSection section;
        section.name = song_section_name(labels[i]);
        // Energies land in 0.25..1 relative to the loudest section: 0.4 against a largest of 0.8
        // gives 0.625. NaN falls to 0.25.
        const double e = 0.25 + 0.75 * s.energy / largest;
        section.energy = std::isnan(e) ? 0.25 : std::min(1.0, e);
        section.bars = static_cast<std::uint32_t>(std::min<std::uint64_t>(s.bars, 0xFFFFFFFFu));
        report.sections.push_back(std::move(section));
        report.section_names.push_back(labels[i]);
        // Groups 0 to 24 become A to Y; all higher groups share Z.
        report.section_letters.push_back(s.group <= 24 ? static_cast<char32_t>(U'A' + s.group) : U'Z');
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Without a judge each section gets the neutral default feel.
        const SectionFeel f = judge ? judge(sections[i]) : SectionFeel{};
        report.section_feel.emplace_back(f.valence, f.arousal);
        report.section_minor.push_back(f.minor);
    }
    auto guess = guess_arc_and_story(report.sections, report.section_feel);
    report.arc = std::move(guess.arc);
    report.story = std::move(guess.story);
    std::vector<double> tension(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& s = sections[i];
        double sum = 0;
        for (std::uint64_t b = s.start_bar; b < s.start_bar + s.bars; ++b) {
            if (b >= report.bar_tension.size()) break;
            sum += report.bar_tension[static_cast<std::size_t>(b)];
        }
        // A mean over the section's bars; bars beyond the measured list count as 0.
        tension[i] = s.bars > 0 ? sum / static_cast<double>(s.bars) : 0.0;
    }
    // Cut to n entries so the labels line up with the feel, minor and tension lists.
    std::vector<std::string> used(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(n));
    report.mood = describe_mood(report.story, used, report.section_feel, report.section_minor, tension);
}

}  // namespace tovu::songan
