/*
 * Splits a song into named sections by how much is played, and writes sections as text. Note
 * velocities are summed into blocks of 16 beats and scaled to the loudest block; a jump in energy
 * opens a new section, and each section is named by its rank among the section means and its place
 * in the song. The text functions build on one another: format_sections_text joins the items of
 * daw_format_items, which cleans names through storable_section_name.
 */
#include "feel/energy_sections.h"

#include <algorithm>
#include <cmath>

#include "assist/word_match.h"
#include "feel/feel_render.h"
#include "platform/number_cast.h"

namespace tovu::feel {

double finite_song_length(const std::vector<daw::Track>& tracks) {
    double end = 0;
    for (const daw::Track& t : tracks)
        for (const daw::Clip& c : t.clips) {
            const double e = c.start + c.len;
            // One clip with an infinite or non-number end would spoil the maximum, so it is passed
            // over; without clips the length is 0.
            if (std::isfinite(e)) end = std::max(end, e);
        }
    return end;
}

namespace {

double mean_of(const std::vector<double>& e, std::size_t a, std::size_t b) {
    double s = 0;
    for (std::size_t i = a; i < b; ++i) s += e[i];
    return b > a ? s / static_cast<double>(b - a) : 0.0;
}

std::size_t block_of(double start, std::size_t blocks) {
    const std::uint64_t b = platform::saturate_u64(std::floor(start / 16.0));
    // Starts past the end fall into the last block. blocks must be at least 1, or the subtraction
    // would wrap.
    return static_cast<std::size_t>(std::min<std::uint64_t>(b, blocks - 1));
}

}  // namespace

std::vector<SectionSpan> detect_energy_sections(const std::vector<daw::Track>& tracks, double song_length) {
    std::vector<std::vector<NoteEvent>> events;
    events.reserve(tracks.size());
    // Needed only when the length asks for more than kMaxEnergyBlocks; the latest note start then
    // sets the block count.
    double last_start = 0;
    for (const daw::Track& t : tracks) {
        events.push_back(track_note_events(t));
        for (const NoteEvent& e : events.back())
            if (std::isfinite(e.start)) last_start = std::max(last_start, e.start);
    }
    const double length = std::isfinite(song_length) ? song_length : 0.0;
    std::uint64_t blocks = platform::saturate_u64(std::ceil(length / 16.0));
    // A clip end far past the music (a stray clip at beat 1e15) must not
    // become a block array of that size.
    if (blocks > kMaxEnergyBlocks)
        blocks = std::min<std::uint64_t>(platform::saturate_u64(std::floor(last_start / 16.0)) + 1, kMaxEnergyBlocks);
    // At least one block, so an empty song still yields one section and block_of has a valid
    // index.
    const std::size_t nb = static_cast<std::size_t>(std::max<std::uint64_t>(blocks, 1));

    std::vector<double> e(nb, 0.0);
    for (const auto& list : events)
        for (const NoteEvent& ev : list) e[block_of(ev.start, nb)] += ev.velocity;
    // The small floor keeps a silent song from dividing by zero.
    double top = 1e-9;
    for (double v : e)
        if (!std::isnan(v)) top = std::max(top, v);
    for (double& v : e) v /= top;

    std::vector<std::size_t> bounds{0};
    for (std::size_t l = 1; l < nb; ++l) {
        const std::size_t b = bounds.back();
        // Compares the block with the mean of the section so far, and cuts only after two blocks.
        // Energies 0.2, 0.2, 0.9 cut at block 2; the final section may be a single block.
        if (l - b >= 2 && std::fabs(e[l] - mean_of(e, b, l)) > 0.2) bounds.push_back(l);
    }
    bounds.push_back(nb);

    const std::size_t c = bounds.size() - 1;
    std::vector<double> means;
    for (std::size_t i = 0; i < c; ++i) means.push_back(mean_of(e, bounds[i], bounds[i + 1]));
    std::vector<double> sorted = means;
    std::sort(sorted.begin(), sorted.end());
    // Thresholds near the lower and upper third of the ranked means. Means 0.2, 0.5, 1.0 give lo =
    // 0.5 and hi = 1.0, hence intro, break, chorus.
    const double lo = sorted[c / 3];
    const double hi = sorted[std::min(c - 1, 2 * c / 3)];

    const double song_end = std::max(length, 16.0);
    std::vector<SectionSpan> out;
    for (std::size_t i = 0; i < c; ++i) {
        const double m = means[i];
        std::string name = "verse";
        // The ends are tested before the chorus, which matters when lo equals hi: means 1, 0.5, 1
        // give intro, break, outro.
        if (i == 0 && c >= 3 && m <= lo + 1e-9)
            name = "intro";
        else if (i + 1 == c && c >= 3 && m <= lo + 1e-9)
            name = "outro";
        else if (c >= 2 && m >= hi - 1e-9)
            name = "chorus";
        else if (m <= lo + 1e-9)
            name = c >= 3 ? "break" : "verse";
        const double start = 16.0 * static_cast<double>(bounds[i]);
        // The last block may reach past the song: a length of 40 makes three blocks, and the end
        // is cut from 48 to 40.
        const double end = std::min(16.0 * static_cast<double>(bounds[i + 1]), song_end);
        out.push_back({std::move(name), start, end});
    }
    return out;
}

std::string storable_section_name(std::string_view name) {
    std::string out(name);
    // ':' separates the fields of an item and ';' the items, so neither may remain inside a name.
    std::replace(out.begin(), out.end(), ':', ' ');
    std::replace(out.begin(), out.end(), ';', ' ');
    return out;
}

std::vector<std::string> daw_format_items(const std::vector<SectionSpan>& sections) {
    std::vector<std::string> out;
    out.reserve(sections.size());
    for (const SectionSpan& s : sections)
        out.push_back(assist::shortest_decimal(s.start) + ":" + assist::shortest_decimal(s.end) + ":" + storable_section_name(s.name));
    return out;
}

std::string format_sections_text(const std::vector<SectionSpan>& sections) {
    std::string out;
    for (const std::string& item : daw_format_items(sections)) {
        // An item contains two colons and is never empty, so non-empty output means an item came
        // before.
        if (!out.empty()) out += ';';
        out += item;
    }
    return out;
}

}  // namespace tovu::feel
