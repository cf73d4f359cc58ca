/*
 * Small stateless helpers: tests with fixed tolerances, a preset search in order of preference and
 * a scale step conversion that clamps to the MIDI range.
 */
#include "notation/notation_utils.h"

#include <cmath>
#include <filesystem>

#include "daw/fx/rig/rig_kinds.h"
#include "text/text_case.h"

namespace tovu::daw::notation {

std::optional<unsigned> rig_block_kind_by_name(std::string_view name) { return rig::find_rig_kind(name); }

bool tool_log_line_wanted(std::string_view line) {
    return !text::utf8_trim(line).empty() && line.find("| INFO |") == std::string_view::npos &&
           line.find("FutureWarning") == std::string_view::npos;
}

std::optional<std::vector<std::uint8_t>> clip_note_keys(const Clip& clip) {
    if (clip.is_audio()) return std::nullopt;
    std::vector<std::uint8_t> keys;
    for (const Note& n : clip.notes) keys.push_back(n.key);
    return keys;
}

bool is_non_blank(std::string_view text) { return !text::utf8_trim(text).empty(); }

bool is_existing_file_path(std::string_view path) {
    // With an error code the file test reports false instead of throwing when the path cannot be
    // examined.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

// An index past the end throws std::out_of_range from at().
bool is_midi_track_at(const Project& project, std::size_t index) { return !project.tracks.at(index).is_audio; }
// Values within 1e-9 of a bound count as on it, so rounding noise does not pass as inside.
bool is_strictly_inside(double x, double low, double high) { return low + 1e-9 < x && x < high - 1e-9; }
bool is_at_least(double x, double limit) { return x > limit - 1e-9; }
// Only b has to be above zero; a may be zero or negative.
bool is_positive_finite_pair(double a, double b) { return std::isfinite(a) && std::isfinite(b) && b > 0.0; }
bool note_starts_before_clip_end(const Note& note, const Clip& clip) { return note.start < clip.len; }
float inverse_amount(float a) {
    float v = 1.0f - a;
    // NaN is caught first and gives 0, as fmax and fmin would otherwise turn it into a bound.
    return std::isnan(v) ? 0.0f : std::fmin(std::fmax(v, 0.0f), 1.0f);
}

// The result points into the caller's vector and lasts only as long as that stays unchanged.
const ImportCatalogueEntry* import_match_word(const std::vector<ImportCatalogueEntry>& entries, std::string_view kind,
                                              std::string_view word) {
    std::string w = text::utf8_to_lower(text::utf8_trim(word));
    if (w.empty()) return nullptr;
    auto lower = [](const std::string& s) { return text::utf8_to_lower(s); };
    // Separate passes make the rank of the name win over list order: a later entry's first name
    // beats an earlier entry's second.
    for (const ImportCatalogueEntry& e : entries) {
        if (e.kind == kind && lower(e.first) == w) return &e;
    }
    for (const ImportCatalogueEntry& e : entries) {
        if (e.kind == kind && (lower(e.second) == w || (!e.third.empty() && lower(e.third) == w))) return &e;
    }
    for (const ImportCatalogueEntry& e : entries) {
        if (e.kind == kind && lower(e.fourth) == w) return &e;
    }
    return nullptr;
}

std::uint8_t diatonic_step_key(std::int64_t step) {
    static constexpr int kOffsets[7] = {0, 2, 4, 5, 7, 9, 11};
    // Division rounds toward zero, so negative remainders need one octave less: step -1 gives
    // octave -1, degree 6. Step 36 gives octave 5, degree 1 and key 62.
    std::int64_t octave = step / 7 - (step % 7 < 0 ? 1 : 0);
    std::int64_t degree = step - octave * 7;
    // Far-off steps clamp before the multiplication can overflow.
    if (octave > 20) return 127;
    if (octave < -20) return 0;
    std::int64_t key = 12 * octave + kOffsets[degree];
    if (key < 1) return 0;
    if (key > 127) return 127;
    return std::uint8_t(key);
}

}  // namespace tovu::daw::notation
