// The instrument of every playable part of an imported song, from a model's
// role words (tested against what the part plays), a recipe, a drum kit, a
// catalogue preset or automatic General MIDI, with a line for the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aitools/import_catalogue.h"
#include "aitools/part_palette.h"
#include "assist/import_reply.h"
#include "assist/import_song.h"
#include "assist/part_instrument_words.h"

namespace tovu::aitools {

struct InstrumentChoice {
    std::string kind;
    std::string name;
    std::string sound_ref;
    std::string label;
};

struct PartInstrumentChoice {
    std::string word;
    std::string kind;
    std::string name;
    std::string sound_ref;
    std::string line;
    std::uint64_t part = 0;
};

std::vector<PartInstrumentChoice> choose_import_instruments(const assist::ImportSong& song,
                                                            const assist::ImportReply& reply, std::string_view style,
                                                            std::uint64_t seed, const ImportCatalogue& catalogue);

std::optional<std::string> canonical_instrument_word(std::string_view text);
// The name-word and note guess of one part.
using assist::instrument_for_part_words;
std::uint8_t median_part_key(const assist::ImportPart& p);
std::string sample_display_name(const assist::ImportPart& p, const assist::ImportReply& reply, std::uint64_t index);

// Recipe pick for an imported part: (id, name) or nothing.
std::optional<std::pair<std::string, std::string>> pick_import_recipe(std::string_view style, std::string_view role,
                                                                      std::uint64_t part, std::uint64_t seed,
                                                                      std::string_view words,
                                                                      const std::vector<std::string>& used,
                                                                      PartVoice voice);

InstrumentChoice resolve_part_instrument(const ImportCatalogue& c, std::string_view style, std::string_view word,
                                         std::uint64_t part, double tempo, std::uint64_t seed, std::string_view words,
                                         std::vector<std::string>& used, PartVoice voice);
InstrumentChoice instrument_choice_for(const ImportCatalogue& c, std::string_view kind, std::string_view name);
PartVoice choice_voice_mode(const InstrumentChoice& c);

}  // namespace tovu::aitools
