/*
 * Trims, filters and flattens small lists: effect slots, metadata pairs, names, spans, clips and
 * notes. The functions that take a mutable reference edit the caller's vector in place, while the
 * others build a new one; both keep the relative order of what stays. Text pieces go through a
 * trim before they are judged, and number pieces through a digit parser that refuses anything
 * above 255. Note gathering is layered: the accompaniment is built from whole tracks, which are
 * built from clips, with lyric-bearing tracks left out first. No state is shared between calls.
 */
#include "imp/collection_rules.h"

#include <algorithm>
#include <cmath>

#include "seqhelp/event_measures.h"
#include "text/text_case.h"

namespace tovu::imp {

namespace {

// The match is exact and case-sensitive, and duplicates of the key go together, so no second entry
// can survive a reset.
void meta_drop_key(std::vector<std::pair<std::string, std::string>>& meta, std::string_view key) {
    std::erase_if(meta, [&](const auto& kv) { return kv.first == key; });
}

// The helper takes velocity before key while this wrapper takes key before velocity; keep the swap
// when editing, because both are numbers and would convert silently.
daw::Note plain_note(double start, double len, std::uint8_t key, float vel) {
    return seqhelp::plain_note<daw::Note>(start, len, vel, key);
}

// Accepts surrounding blanks and one leading plus: " +12 " gives 12. A lone "+", a minus sign or a
// blank between digits gives nothing.
std::optional<std::uint8_t> small_whole_number(std::string_view piece) {
    piece = text::utf8_trim(piece);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    // Leading zeros are digits like any other ("0047" is 47); the value
    // stops growing once it is out of range, so no length overflows it.
    unsigned v = 0;
    for (char ch : piece) {
        if (ch < '0' || ch > '9') return std::nullopt;
        // Capping at 256 keeps an oversized value recognisable: "2560" runs 2, 25, 256, 256 and is
        // refused below, while "255" stops at 255 and passes.
        v = std::min(v * 10 + static_cast<unsigned>(ch - '0'), 256u);
    }
    if (v > 255) return std::nullopt;
    return static_cast<std::uint8_t>(v);
}

}  // namespace

void remove_ducker_slots(std::vector<daw::FxSlot>& chain) {
    std::erase_if(chain, [](const daw::FxSlot& s) { return s.name == "Ducker"; });
}

void meta_remove_ai_genre(std::vector<std::pair<std::string, std::string>>& meta) { meta_drop_key(meta, "ai.genre"); }
void meta_remove_sections(std::vector<std::pair<std::string, std::string>>& meta) { meta_drop_key(meta, "sections"); }

// A score of exactly 0.35 passes; a NaN score fails the comparison, so its name is left out.
std::vector<std::string> melody_part_names(const std::vector<std::string>& names, const std::vector<double>& scores) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.size() && i < scores.size(); ++i)
        if (scores[i] >= 0.35) out.push_back(names[i]);
    return out;
}

std::vector<std::string> split_trimmed(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = text.find(separator, from);
        const std::string_view piece =
            text::utf8_trim(text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
        if (!piece.empty()) out.emplace_back(piece);
        if (to == std::string_view::npos) return out;
        // When the separator is the last character, this equals the text's length, which substr
        // still accepts; the next round then sees an empty piece and returns.
        from = to + 1;
    }
}

std::vector<daw::Note> notes_of_theory_notes(const std::vector<music::TheoryNote>& notes) {
    std::vector<daw::Note> out;
    out.reserve(notes.size());
    for (const music::TheoryNote& n : notes) out.push_back(plain_note(n.start, n.length, n.key, static_cast<float>(n.weight)));
    return out;
}

// The clip's own lyric text is tested before the audio check, so an audio clip with words also
// marks the track as sung.
bool track_carries_lyrics(const daw::Track& track) {
    for (const daw::Clip& c : track.clips) {
        if (!text::utf8_trim(c.lyric_text).empty()) return true;
        if (c.is_audio()) continue;
        for (const daw::Note& n : c.notes) {
            const std::string_view l = text::utf8_trim(n.lyric);
            if (!l.empty() && l.front() != '@') return true;
        }
    }
    return false;
}

// Notes come out clip by clip and are not sorted by time, so overlapping or unordered clips give
// an unordered list.
std::vector<daw::Note> notes_of_track_absolute(const daw::Track& track) {
    std::vector<daw::Note> out;
    for (const daw::Clip& c : track.clips) {
        if (c.is_audio()) continue;
        for (const daw::Note& n : c.notes) out.push_back(plain_note(c.start + n.start, n.len, n.key, n.vel));
    }
    return out;
}

// An `except` at or past the track count excludes nothing by index; lyric-bearing tracks are still
// skipped.
std::vector<daw::Note> accompaniment_notes(const std::vector<daw::Track>& tracks, std::size_t except) {
    std::vector<daw::Note> out;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (i == except || track_carries_lyrics(tracks[i])) continue;
        std::vector<daw::Note> notes = notes_of_track_absolute(tracks[i]);
        out.insert(out.end(), std::make_move_iterator(notes.begin()), std::make_move_iterator(notes.end()));
    }
    return out;
}

// The floor of 1e-12 keeps log10 away from zero: silence becomes about -120.7 and is dropped. The
// gate lies near a power of 1.17e-7, and a power exactly on it is dropped too.
std::vector<float> absolute_gate_keep(const std::vector<float>& powers) {
    std::vector<float> out;
    for (float p : powers)
        if (10.0f * std::log10(std::max(p, 1e-12f)) - 0.691f > -70.0f) out.push_back(p);
    return out;
}

// A bad piece ends the reading instead of being skipped: "0-47-x-3" gives 0 and 47, "0--47" gives
// just 0, and "-5" gives nothing because its first piece is empty.
std::vector<std::uint8_t> dash_numbers(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = text.find('-', from);
        const auto v = small_whole_number(text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
        if (!v) return out;
        out.push_back(*v);
        if (to == std::string_view::npos) return out;
        from = to + 1;
    }
}

// Duplicates and order are kept; only indices at or past the track count go.
std::vector<std::size_t> valid_track_indices(const std::vector<std::size_t>& indices, std::size_t track_count) {
    std::vector<std::size_t> out;
    for (std::size_t i : indices)
        if (i < track_count) out.push_back(i);
    return out;
}

void drop_empty_texts(std::vector<std::string>& texts) {
    std::erase_if(texts, [](const std::string& t) { return t.empty(); });
}

void keep_forward_spans(std::vector<NamedSpan>& spans) {
    // Written as a negated "greater than" so that a span with a NaN bound is dropped along with
    // empty and backward ones.
    std::erase_if(spans, [](const NamedSpan& s) { return !(std::get<2>(s) > std::get<1>(s)); });
}

// Only the start decides, so a clip that begins before `a` and reaches into the range stays. The
// shift absorbs rounding: for 4 to 8, a start of 3.9999995 is removed and 7.9999995 is kept.
void remove_clips_in_range(std::vector<daw::Clip>& clips, double a, double b) {
    std::erase_if(clips, [&](const daw::Clip& c) { return a - 1e-6 <= c.start && c.start < b - 1e-6; });
}

// Only neighbours are compared: a, a, b, a becomes a, b, a. Sort first if each text must be
// unique.
void dedup_adjacent_texts(std::vector<std::string>& texts) {
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

}  // namespace tovu::imp
