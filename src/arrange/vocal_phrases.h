// The sung notes of a part grouped into words and phrases, and the emphasis
// a singer gives each syllable: its stress in the word, function words, the
// place in the bar, the length against the phrase and the word's mood.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist/emotion_words.h"

namespace tovu::arrange {

struct LyricEvent {
    std::string text;  // the syllable, trimmed, hyphens off both ends; empty when held
    double start = 0;
    double len = 0;
    float vel = 0;
    bool held = false;
    bool word_start = false;
    bool line_start = false;
    std::uint8_t key = 0;
};

// The feel of one section as the expression pass reads it.
struct VoiceSection {
    double start = 0;
    double end = 0;
    float valence = 0;
    float intensity = 0.5f;
    float unused = 0;
    float push = 0.5f;
    float air = 0.4f;
    float room = 0;
};

using IndexRuns = std::vector<std::vector<std::size_t>>;

struct WordGroups {
    IndexRuns words;
    std::vector<std::size_t> word_of_event;
};
WordGroups group_words(const std::vector<LyricEvent>& events);

// The word's text: its events' texts joined with nothing between.
std::string word_text(const std::vector<LyricEvent>& events, const std::vector<std::size_t>& word);

IndexRuns split_phrases(const std::vector<LyricEvent>& events, const std::vector<VoiceSection>& sections);

// The stress digits of a word's vowels from a pronunciation dictionary, or
// nothing when the word is unknown (or no dictionary is loaded).
using StressLookup = std::function<std::optional<std::vector<int>>(std::string_view word)>;

std::vector<float> syllable_emphasis(const std::vector<LyricEvent>& events, const WordGroups& words,
                                     const std::vector<std::optional<assist::Mood>>& moods, const IndexRuns& phrases,
                                     const StressLookup& stress);

bool is_function_word(std::string_view lower_word);
bool is_unstressed_prefix(std::string_view lower_syllable);

}  // namespace tovu::arrange
