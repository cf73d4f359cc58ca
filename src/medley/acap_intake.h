// Reading the a-cappella files of a medley and fitting them to it: decode,
// name, tempo and lead, then the medley tempo, and for each record the audio
// stretched to that tempo with its chops, key, bar phase, chop bank, phrase
// repeats and hook phrases; and the medley's home key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "medley/acap_record.h"

namespace tovu::medley {

struct AcapellaIntake {
    std::vector<Acapella> records;   // `acap` files first, then `acapx` files
    std::vector<std::string> notes;  // "<file> could not be read"
};

// Decodes the files of both option values, in order; a file that cannot be
// decoded is left out with a note. When no record leads the tempo, the first
// one does.
AcapellaIntake load_acapellas(std::string_view acap, std::string_view acapx);

// The tempo of the first leading record whose tempo is known.
std::optional<double> lead_acapella_tempo(const std::vector<Acapella>& records);

// Stretches every record to `medley_tempo` and fills its analysis; a record
// whose chops give no key takes `fallback_key`.
void prepare_acapellas(std::vector<Acapella>& records, double medley_tempo, music::MusicKey fallback_key);

// The key of the first leading record with chops, else `fallback_key`.
music::MusicKey medley_home_key(const std::vector<Acapella>& records, music::MusicKey fallback_key);

}  // namespace tovu::medley
