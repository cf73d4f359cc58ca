// Small rules that live beside the notation code and serve other parts of
// the workstation: log-line filtering, preset look-up by a spoken word,
// category ranks, diatonic steps and a few one-line tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw::notation {

// A line of an outside tool's log worth showing: not blank, not an INFO
// line, not a FutureWarning.
bool tool_log_line_wanted(std::string_view line);

// The guitar-rig block kind (0 to 19) a name gives, trimmed and compared
// without ASCII case; nothing for a name of no kind.
std::optional<unsigned> rig_block_kind_by_name(std::string_view name);

// The keys of a MIDI clip's notes in note order; nothing for an audio clip.
std::optional<std::vector<std::uint8_t>> clip_note_keys(const Clip& clip);

bool is_non_blank(std::string_view text);
bool is_existing_file_path(std::string_view path);
// The track must exist.
bool is_midi_track_at(const Project& project, std::size_t index);
bool is_strictly_inside(double x, double low, double high);
bool is_at_least(double x, double limit);
bool is_positive_finite_pair(double a, double b);
bool note_starts_before_clip_end(const Note& note, const Clip& clip);
float inverse_amount(float a);

// A preset catalogue entry as the import look-up reads it.
struct ImportCatalogueEntry {
    std::string first, second, third, fourth, extra;
    std::string kind, category, source;
};

// The entry of that kind whose first name, else second or third, else
// fourth name equals the trimmed, lower-cased word.
const ImportCatalogueEntry* import_match_word(const std::vector<ImportCatalogueEntry>& entries, std::string_view kind,
                                              std::string_view word);

// The MIDI key of a major-scale step counted from C-1 (step 35 is C4, 60).
std::uint8_t diatonic_step_key(std::int64_t step);

}  // namespace tovu::daw::notation
