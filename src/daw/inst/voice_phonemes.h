// The Voice singer's lyric reader: a syllable written in plain letters or in
// IPA becomes phoneme records (one fixed table of 82 symbols, two-letter
// affricates and a few modifier marks), the phonemes split into onset,
// nucleus and coda, and each part becomes timed segments of formant, voicing
// and noise targets that one singer engine glides through.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovu::daw {

enum VoiceClass : std::uint8_t {
    kVoiceVowel = 0,
    kVoiceGlide = 1,
    kVoiceNasal = 2,
    kVoiceLiquid = 3,
    kVoicePlosive = 4,
    kVoiceFricative = 5,
    kVoiceAffricate = 6,
    kVoiceAspirate = 7,
};

struct VoicePhoneme {
    float f1 = 500.0f, f2 = 1500.0f, f3 = 2500.0f;
    float voicing = 0.0f;
    float noise_centre = 0.0f;
    float noise_bandwidth = 1000.0f;
    float noise_level = 0.0f;
    float duration = 0.05f;  // seconds
    std::uint8_t cls = kVoiceVowel;
    std::uint8_t voiced = 0;
    std::uint8_t aspirated = 0;
    std::uint8_t unreleased = 0;
    // Recorded from the length marks; no length rule reads it yet.
    std::uint8_t long_mark = 0;
    std::uint8_t nasalised = 0;
    std::uint8_t tense = 0;
};

struct VoiceSyllable {
    std::vector<VoicePhoneme> onset, nucleus, coda;
};

struct VoiceSegment {
    std::uint32_t kind = 0;  // 1: a release burst at its start
    float burst_centre = 0.0f, burst_bandwidth = 0.0f, burst_level = 0.0f;
    std::uint32_t length = 0;  // samples
    float f1 = 600.0f, f2 = 1300.0f, f3 = 2500.0f;
    float voicing = 0.0f;
    float aspiration = 0.0f;
    float noise_centre = 0.0f, noise_bandwidth = 1000.0f, noise_level = 0.0f;
    float nasal = 0.0f;
    float transition = 0.018f;  // seconds
};

struct VoiceFormants {
    float f1, f2, f3;
};

// The five plain vowels a, e, i, o, u sung on notes without a lyric.
const std::array<VoiceFormants, 5>& voice_plain_vowels();
// round(vowel * 4) half away from zero, clamped to 0..4 (NaN gives 0).
unsigned voice_vowel_index(float vowel);

// The table entry of one character, or nothing (capitals, digits, marks...).
std::optional<VoicePhoneme> voice_symbol(char32_t c);

std::vector<VoicePhoneme> voice_text_phonemes(std::string_view syllable);
VoiceSyllable voice_split_syllable(std::string_view syllable);

// `length` is the syllable's length in samples, `consonant` the factor
// 0.9 * cons + 0.6. When `coda_count` is given it receives how many of the
// returned segments (at the end) belong to the coda.
std::vector<VoiceSegment> voice_build_segments(const VoiceSyllable& syllable, std::uint32_t length,
                                               float sample_rate, float consonant,
                                               bool continuation,
                                               std::size_t* coda_count = nullptr);

std::vector<VoiceSegment> voice_consonant_segments(const VoicePhoneme& phoneme,
                                                   VoiceFormants target, float sample_rate,
                                                   float consonant, bool coda);

}  // namespace tovu::daw
