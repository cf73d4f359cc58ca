/*
 * Turns free instrument or role text into one palette word and hands that word to the song parts'
 * sound picks, so both entry points resolve the same text in the same way.
 */
#include "song/role_instruments.h"

#include "aitools/import_choice.h"
#include "text/ascii_case.h"

namespace tovu::song {

namespace {

std::string_view role_instruments_trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string instrument_text_word(std::string_view text) {
    // The palette's own word wins; text without one is still passed on, trimmed and in lower case.
    if (std::optional<std::string> w = aitools::canonical_instrument_word(text)) return *w;
    return text::ascii_lower(role_instruments_trim(text));
}

SoundChoice choose_part_instrument(const music::GenrePreset& genre, std::string_view instrument, std::uint64_t variant,
                                   std::uint64_t seed, const SoundPickContext& ctx) {
    return pick_kit_candidate(genre, instrument_text_word(instrument), variant, seed, ctx);
}

// The sample rate counts only when in_tune is set, since the plain pick does not take it. The
// candidate's kind and path are handed on unchanged.
RoleInstrument pick_role_instrument(const music::GenrePreset& genre, std::string_view role, std::uint64_t variation,
                                    bool in_tune, const SoundPickContext& ctx, float sample_rate) {
    const std::string word = instrument_text_word(role);
    // A role pick has no build seed: the variation alone moves it.
    const SoundChoice c = in_tune ? pick_in_tune_sound(genre, word, variation, 1, 0, sample_rate, ctx).sound
                                  : pick_kit_candidate(genre, word, variation, 0, ctx);
    return RoleInstrument{c.kind, c.path};
}

}  // namespace tovu::song
