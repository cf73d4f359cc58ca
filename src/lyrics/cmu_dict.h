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
std::vector<std::string> cmu_syllabify(const std::vector<std::string>& phonemes);

// Lookups in a given lexicon (the process-wide one by default).
std::optional<std::vector<std::string>> cmu_syllables(std::string_view word, const Lexicon& lex);
std::optional<std::vector<std::uint8_t>> cmu_stresses(std::string_view word, const Lexicon& lex);
std::optional<std::vector<std::string>> cmu_syllables(std::string_view word);
std::optional<std::vector<std::uint8_t>> cmu_stresses(std::string_view word);

}  // namespace tovu::lyrics
