// The pronunciation lexicon (CMU Pronouncing Dictionary layout: "WORD  PH
// PH ..." lines) and the lookups on it: IPA syllables by maximal onset,
// vowel stresses, and one ARPAbet phoneme as IPA.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovu::lyrics {

using Lexicon = std::unordered_map<std::string, std::vector<std::string>>;

// The entries of a lexicon text; malformed lines are skipped and the first
// pronunciation of a word wins.
Lexicon parse_lexicon(std::string_view text);

// Reads the first readable UTF-8 candidate: TOVU_CMUDICT, then
// "assets/lexicon/cmudict.txt", then "../TovuDeskX/assets/lexicon/cmudict.txt";
// an empty lexicon when none can be read.
Lexicon load_lexicon();

// The process-wide lexicon, loaded once on first use.
const Lexicon& cmu_dictionary();

std::string arpabet_to_ipa(std::string_view phoneme);
// The stress digit of every phoneme ending in one, in order.
std::vector<std::uint8_t> stress_digits(const std::vector<std::string>& phonemes);
// The indices in [first, end) of the phonemes ending in a digit (vowels).
std::vector<std::size_t> vowel_positions(const std::vector<std::string>& phonemes, std::size_t first, std::size_t end);
// The IPA of the phonemes between each two neighbouring boundaries (which
// rise and lie within the list); an empty text gives no syllable.
std::vector<std::string> syllable_ipa_texts(const std::vector<std::string>& phonemes,
                                            const std::vector<std::size_t>& boundaries);
std::vector<std::string> cmu_syllabify(const std::vector<std::string>& phonemes);

// Lookups in a given lexicon (the process-wide one by default).
std::optional<std::vector<std::string>> cmu_syllables(std::string_view word, const Lexicon& lex);
std::optional<std::vector<std::uint8_t>> cmu_stresses(std::string_view word, const Lexicon& lex);
std::optional<std::vector<std::string>> cmu_syllables(std::string_view word);

// A word written in syllables ("rhy-thm"): the pieces are looked up as the
// one word they spell, and its syllables are shared out over them in order,
// one IPA text a piece (a piece whose letters hold more vowel groups takes
// more of them). Nothing when the word is not in the lexicon or sounds
// fewer vowels than it has pieces.
std::optional<std::vector<std::string>> cmu_syllables_of_pieces(const std::vector<std::string>& pieces,
                                                                const Lexicon& lex);
std::optional<std::vector<std::uint8_t>> cmu_stresses(std::string_view word);

}  // namespace tovu::lyrics
