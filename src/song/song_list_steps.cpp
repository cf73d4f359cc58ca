/*
 * Helpers that thin, select or print song data, with positions in beats from the song's start. The
 * spans that track_note_spans collects have the shape make_room_for_vocal takes as its sung spans.
 * The drop functions erase from the caller's list, while the span, name and text functions return
 * new lists in input order. No state is kept between calls.
 */
#include "song/song_list_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "seqhelp/section_lines.h"

namespace tovu::song {

std::size_t make_room_for_vocal(std::vector<daw::Note>& notes, double clip_start, std::span<const BeatSpan> sung,
                                std::span<const float> rooms, std::span<const double> section_starts,
                                music::PartRole role) {
    constexpr double kEps = 1e-6;
    std::size_t removed = 0;
    std::vector<daw::Note> kept;
    kept.reserve(notes.size());
    for (daw::Note& n : notes) {
        const double s = clip_start + n.start, e = s + n.len;
        // Cover is summed over the spans: two spans that each take 0.3 of a one-beat note count as
        // 0.6, more than half.
        double overlap = 0;
        for (const auto& [a0, b0] : sung) {
            // A NaN bound leaves the span open on that side, so the note's own edge stands in for
            // it.
            const double a = std::isnan(a0) ? s : a0, b = std::isnan(b0) ? e : b0;
            overlap += std::max(0.0, std::min(e, b) - std::max(s, a));
        }
        if (!(overlap > 0)) {
            kept.push_back(std::move(n));
            continue;
        }
        // The search runs backwards to find the latest start. A note before every start keeps g at
        // 0 and takes the first section's room.
        std::size_t g = 0;
        for (std::size_t i = section_starts.size(); i-- > 0;)
            if (section_starts[i] <= s + kEps) {
                g = i;
                break;
            }
        const bool known = g < rooms.size();
        const float room = known ? rooms[g] : 0.4f;
        if (known && role == music::kRoleLead && room > 0.6f && overlap > 0.5 * n.len) {
            ++removed;
            continue;
        }
        // With room 0.4 the factor is 0.86, so a velocity of 0.5 becomes 0.43. The floor also
        // lifts a covered note that was already below 0.1.
        n.vel = std::max(0.1f, (1.0f - 0.35f * room) * n.vel);
        kept.push_back(std::move(n));
    }
    notes = std::move(kept);
    return removed;
}

std::vector<BeatSpan> track_note_spans(std::span<const daw::Clip> clips) {
    std::vector<BeatSpan> out;
    for (const daw::Clip& c : clips) {
        if (c.is_audio()) continue;
        for (const daw::Note& n : c.notes) out.emplace_back(c.start + n.start, c.start + n.start + n.len);
    }
    return out;
}

std::vector<BeatSpan> build_up_spans(std::span<const music::SongSection> sections, std::span<const double> starts) {
    std::vector<BeatSpan> out;
    for (std::size_t i = 0; i < sections.size() && i < starts.size(); ++i) {
        const std::string& n = sections[i].name;
        // A bar counts as four beats, so an 8-bar build starting at beat 64 spans 64 to 96.
        if (n == "rise" || n == "buildup" || n == "build") out.emplace_back(starts[i], starts[i] + 4.0 * sections[i].bars);
    }
    return out;
}

std::vector<std::string> ruler_section_texts(std::span<const music::SongSection> sections,
                                             std::span<const double> starts) {
    return seqhelp::section_span_lines(sections, starts);
}

void drop_pan_lanes(std::vector<daw::AutoLane>& lanes) {
    std::erase_if(lanes, [](const daw::AutoLane& l) { return l.param == "pan"; });
}

void drop_fx_lanes(std::vector<daw::AutoLane>& lanes) {
    std::erase_if(lanes, [](const daw::AutoLane& l) { return l.param.starts_with("fx"); });
}

void drop_feel_arc_meta(std::vector<std::pair<std::string, std::string>>& meta) {
    std::erase_if(meta, [](const auto& kv) { return kv.first == "feel.arc"; });
}

// A clip belongs by its start alone, however far it runs on. The small tolerance admits a start
// that rounding put just before the section.
std::vector<std::string> clip_names_in_section(std::span<const daw::Clip> clips, BeatSpan section) {
    std::vector<std::string> out;
    for (const daw::Clip& c : clips)
        if (section.first - 1e-6 <= c.start && c.start < section.second) out.push_back(c.name);
    return out;
}

std::vector<std::string> movement_tempo_texts(std::span<const std::pair<std::string, double>> movements) {
    std::vector<std::string> out;
    for (const auto& [label, tempo] : movements) {
        // nearbyint rounds half to even in the default rounding mode.
        out.push_back(label + " " + seqhelp::section_number_text(std::nearbyint(tempo)) + " bpm");
    }
    return out;
}

std::string colour_hex(std::uint32_t colour) {
    // The mask holds the text to six digits, which fit the buffer with their terminator.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06x", static_cast<unsigned>(colour & 0xFFFFFFu));
    return buf;
}

}  // namespace tovu::song
