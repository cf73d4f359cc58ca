// The Voice singer's lyric reader: symbols, affricates and marks, syllable
// split, segment timing, and what one singer does with a note's lyric.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "daw/inst/voice_engine.h"
#include "daw/inst/voice_phonemes.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

using test::kRate;
constexpr float kDefaultCons = 1.05f;  // 0.9 * 0.5 + 0.6

std::vector<std::uint8_t> classes(const std::vector<VoicePhoneme>& ph) {
    std::vector<std::uint8_t> out;
    for (const auto& p : ph) out.push_back(p.cls);
    return out;
}

std::uint64_t total_length(const std::vector<VoiceSegment>& segs) {
    return std::accumulate(segs.begin(), segs.end(), std::uint64_t{0},
                           [](std::uint64_t a, const VoiceSegment& s) { return a + s.length; });
}

TEST(VoiceLyric, EveryLowerCaseLetterAndNoCapitalHasAnEntry) {
    for (char c = 'a'; c <= 'z'; ++c) {
        EXPECT_TRUE(voice_symbol(static_cast<char32_t>(c)).has_value()) << c;
        EXPECT_FALSE(voice_symbol(static_cast<char32_t>(c - 'a' + 'A')).has_value()) << c;
    }
    for (char32_t c : {U'0', U' ', U'-', U'~', U'ʰ', U'ж', U'あ'})
        EXPECT_FALSE(voice_symbol(c).has_value());
    // 56 letters beyond ASCII; a sample of each class with its numbers.
    int ipa = 0;
    for (char32_t c = 0x80; c < 0x400; ++c) ipa += voice_symbol(c).has_value();
    EXPECT_EQ(ipa, 56);
    const auto ae = *voice_symbol(U'æ');
    EXPECT_EQ(ae.cls, kVoiceVowel);
    EXPECT_EQ(ae.f2, 1720.0f);
    const auto ng = *voice_symbol(U'ŋ');
    EXPECT_EQ(ng.cls, kVoiceNasal);
    EXPECT_EQ(ng.f1, 250.0f);
    EXPECT_EQ(ng.f2, 1500.0f);
    const auto glottal = *voice_symbol(U'ʔ');
    EXPECT_EQ(glottal.cls, kVoicePlosive);
    EXPECT_EQ(glottal.noise_level, 0.0f);
    EXPECT_EQ(glottal.duration, 0.035f);
    const auto zh = *voice_symbol(U'ʐ');
    EXPECT_EQ(zh.cls, kVoiceFricative);
    EXPECT_EQ(zh.noise_centre, 3500.0f);
    EXPECT_EQ(zh.voicing, 0.4f);
    const auto h = *voice_symbol(U'ɦ');
    EXPECT_EQ(h.cls, kVoiceAspirate);
    EXPECT_EQ(h.voiced, 1);
    EXPECT_EQ(voice_symbol(U'ʎ')->duration, 0.055f);
}

TEST(VoiceLyric, TextBecomesPhonemes) {
    struct Case {
        const char* text;
        std::vector<std::uint8_t> classes;
    };
    const Case cases[] = {
        {"ka", {kVoicePlosive, kVoiceVowel}},
        {"Ka", {kVoiceVowel}},  // capitals have no entry
        {"tʃa", {kVoiceAffricate, kVoiceVowel}},
        {"t\u0361\u0283a", {kVoiceAffricate, kVoiceVowel}},  // the tie bar is dropped
        {"ˈpf.a", {kVoiceAffricate, kVoiceVowel}},
        {"tsu", {kVoiceAffricate, kVoiceVowel}},
        {"ʈʂa", {kVoiceAffricate, kVoiceVowel}},
        {"kʲa", {kVoicePlosive, kVoiceGlide, kVoiceVowel}},
        {"ʷa", {kVoiceGlide, kVoiceVowel}},  // the glide letters need nothing before them
        {"ʰa", {kVoiceVowel}},
        {"a1 b", {kVoiceVowel, kVoicePlosive}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(classes(voice_text_phonemes(c.text)), c.classes) << c.text;

    const auto ch = voice_text_phonemes("dʒa");
    EXPECT_EQ(ch[0].noise_centre, 3500.0f);
    EXPECT_EQ(ch[0].noise_level, 0.26f);
    EXPECT_EQ(ch[0].voicing, 0.3f);
    EXPECT_EQ(ch[0].duration, 0.1f);
    EXPECT_EQ(voice_text_phonemes("tsa")[0].voicing, 0.0f);

    const auto marks = voice_text_phonemes("k\u02B0a\u02D0t\u031Ae\u0303t\u0348");
    ASSERT_EQ(marks.size(), 5u);
    EXPECT_TRUE(marks[0].aspirated);
    EXPECT_TRUE(marks[1].long_mark);
    EXPECT_TRUE(marks[2].unreleased);
    EXPECT_TRUE(marks[3].nasalised);
    EXPECT_TRUE(marks[4].tense);
    EXPECT_FALSE(marks[1].aspirated);
}

TEST(VoiceLyric, SyllablesSplitIntoOnsetNucleusAndCoda) {
    struct Case {
        const char* text;
        std::size_t onset, nucleus, coda;
    };
    const Case cases[] = {
        {"ka", 1, 1, 0},  {"strɪŋ", 3, 1, 1}, {"ama", 0, 1, 2}, {"mm", 0, 1, 1},
        {"aj", 0, 2, 0},  {"aja", 0, 1, 2},   {"jau", 1, 2, 0}, {"ptk", 3, 0, 0},
        {"psl", 2, 1, 0}, {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto s = voice_split_syllable(c.text);
        EXPECT_EQ(s.onset.size(), c.onset) << c.text;
        EXPECT_EQ(s.nucleus.size(), c.nucleus) << c.text;
        EXPECT_EQ(s.coda.size(), c.coda) << c.text;
    }
    // A closing glide joins the nucleus as a vowel with its own formants.
    const auto aj = voice_split_syllable("aj");
    EXPECT_EQ(aj.nucleus[1].cls, kVoiceVowel);
    EXPECT_EQ(aj.nucleus[1].f2, 2290.0f);
    EXPECT_EQ(voice_split_syllable("mm").nucleus[0].cls, kVoiceNasal);
}

TEST(VoiceLyric, PlosiveOnsetMakesClosureBurstAndAspiration) {
    const auto segs = voice_build_segments(voice_split_syllable("ka"), 24000, kRate,
                                           voice_consonant_factor(0.5f), false);
    ASSERT_EQ(segs.size(), 4u);
    // About 2016, 604 and 1108 samples (1.05 x 40, 12 and 22 ms).
    EXPECT_NEAR(segs[0].length, 2016, 1);
    EXPECT_NEAR(segs[1].length, 604, 1);
    EXPECT_NEAR(segs[2].length, 1108, 1);
    EXPECT_EQ(segs[0].kind, 0u);
    EXPECT_EQ(segs[0].voicing, 0.0f);
    EXPECT_EQ(segs[1].kind, 1u);
    EXPECT_FLOAT_EQ(segs[1].burst_level, 1.4f * 0.55f);
    EXPECT_EQ(segs[1].burst_centre, 2200.0f);
    EXPECT_EQ(segs[2].aspiration, 0.55f);
    // Consonants aim at the vowel's formants; the vowel takes the rest.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(segs[i].f1, 730.0f);
    EXPECT_EQ(segs[3].f2, 1090.0f);
    EXPECT_EQ(segs[3].voicing, 1.0f);
    EXPECT_EQ(total_length(segs), 24000u);

    // Voiced, tense, aspirated and unreleased variants.
    struct Case {
        const char* text;
        std::vector<std::uint32_t> kinds;
    };
    const Case cases[] = {
        {"ga", {0, 1, 0}},        // no aspiration after a voiced plosive
        {"kʰa", {0, 1, 0, 0}},    // longer aspiration
        {"k\u0348a", {0, 1, 0}},  // tense: longer closure, no aspiration
        {"ʔa", {0, 0}},           // no noise: closure only
        {"at\u031A", {0, 0}},     // unreleased in a coda: closure only
        {"t\u031Aa", {0, 1, 0, 0}},  // ...but released in an onset
        {"sa", {0, 0}},
        {"sʰa", {0, 0, 0}},
        {"tʃa", {0, 1, 0}},
        {"tʃʰa", {0, 1, 0, 0}},
        {"ha", {0, 0}},
        {"ra", {0, 0, 0}},        // an open, long liquid taps twice
        {"la", {0, 0}},
    };
    for (const auto& c : cases) {
        const auto s = voice_build_segments(voice_split_syllable(c.text), 48000, kRate, kDefaultCons,
                                            false);
        std::vector<std::uint32_t> kinds;
        for (const auto& seg : s) kinds.push_back(seg.kind);
        EXPECT_EQ(kinds, c.kinds) << c.text;
    }
    const auto g = voice_build_segments(voice_split_syllable("ga"), 48000, kRate, kDefaultCons, false);
    EXPECT_EQ(g[0].voicing, 0.2f);
    const auto tense = voice_build_segments(voice_split_syllable("k\u0348a"), 48000, kRate, kDefaultCons, false);
    EXPECT_NEAR(tense[0].length, 3528, 1);  // 1.05 x 70 ms
    const auto asp = voice_build_segments(voice_split_syllable("kʰa"), 48000, kRate, kDefaultCons, false);
    EXPECT_NEAR(asp[2].length, 2772, 1);  // 1.05 x 55 ms
    const auto r = voice_build_segments(voice_split_syllable("ra"), 48000, kRate, kDefaultCons, false);
    EXPECT_NEAR(r[0].length, 1764, 1);  // half of 1.05 x 70 ms each
    EXPECT_EQ(r[0].length, r[1].length);
    const auto tsh = voice_build_segments(voice_split_syllable("tʃa"), 48000, kRate, kDefaultCons, false);
    EXPECT_FLOAT_EQ(tsh[1].burst_level, 0.8f * 0.34f);
    EXPECT_NEAR(tsh[1].length, 4536, 1);  // 1.05 x 90 ms
}

TEST(VoiceLyric, NucleusAndCodaTiming) {
    // ama: the vowel, then the nasal; the second a in the coda gives nothing.
    const auto ama = voice_build_segments(voice_split_syllable("ama"), 48000, kRate, kDefaultCons, false);
    ASSERT_EQ(ama.size(), 2u);
    EXPECT_EQ(ama[0].f1, 730.0f);
    EXPECT_EQ(ama[1].nasal, 1.0f);
    EXPECT_EQ(ama[1].f2, 1100.0f);
    EXPECT_NEAR(ama[1].length, 3024, 1);  // 1.05 x 60 ms
    EXPECT_EQ(total_length(ama), 48000u);

    // mm: a syllabic m, then the second m as coda.
    const auto mm = voice_build_segments(voice_split_syllable("mm"), 48000, kRate, kDefaultCons, false);
    ASSERT_EQ(mm.size(), 2u);
    EXPECT_EQ(mm[0].voicing, 0.6f);
    EXPECT_EQ(mm[0].nasal, 1.0f);
    EXPECT_EQ(mm[0].transition, 0.018f);

    // Two nucleus vowels: 62% and the rest.
    const auto ai = voice_build_segments(voice_split_syllable("ai"), 10000, kRate, kDefaultCons, false);
    ASSERT_EQ(ai.size(), 2u);
    EXPECT_EQ(ai[0].length, 6200u);
    EXPECT_EQ(ai[1].length, 3800u);
    // Three: 62%, 20%, the rest.
    const auto aiu = voice_build_segments(voice_split_syllable("aiu"), 10000, kRate, kDefaultCons, false);
    ASSERT_EQ(aiu.size(), 3u);
    EXPECT_EQ(aiu[1].length, 2000u);
    EXPECT_EQ(aiu[2].length, 1800u);

    // A nasalised vowel carries some nasality.
    EXPECT_EQ(voice_build_segments(voice_split_syllable("a\u0303"), 4800, kRate, kDefaultCons, false)[0].nasal,
              0.45f);

    // Without a nucleus a neutral vowel is sung.
    const auto none = voice_build_segments(voice_split_syllable("ptk"), 48000, kRate, kDefaultCons, false);
    const auto& neutral = none[none.size() - 1];
    EXPECT_EQ(neutral.f1, 600.0f);
    EXPECT_EQ(neutral.voicing, 1.0f);
    EXPECT_EQ(none[0].f2, 1300.0f);
}

TEST(VoiceLyric, ConsonantsShrinkToFitAShortSyllableAndTheVowelKeepsItsFloor) {
    // 4000 samples: the consonants of "strɪkts" want far more than 45%.
    const auto segs = voice_build_segments(voice_split_syllable("strɪkts"), 4000, kRate,
                                           kDefaultCons, false);
    std::uint64_t consonants = 0;
    bool vowel_seen = false;
    for (const auto& s : segs) {
        EXPECT_GE(s.length, 4u);
        if (s.voicing == 1.0f && s.f1 == 390.0f && s.transition == 0.018f) {
            vowel_seen = true;
            EXPECT_GE(s.length, 1440u);  // never under 30 ms
        } else {
            consonants += s.length;
        }
    }
    EXPECT_TRUE(vowel_seen);
    EXPECT_LE(consonants, 1800u + 4u * segs.size());
    // The continuation keeps only the sonorants of the onset.
    const auto cont = voice_build_segments(voice_split_syllable("sla"), 48000, kRate, kDefaultCons, true);
    ASSERT_EQ(cont.size(), 2u);
    EXPECT_EQ(cont[0].f1, 360.0f);
}

TEST(VoiceLyric, SingerNoteOnBuildsItsSegmentList) {
    // Two syllables of a known length share it.
    VoiceEngine e(kRate);
    voice_note_on_syllable(e, 60, 0.9f, 0.0f, "la-la", 48000.0f);
    ASSERT_EQ(e.segments.size(), 4u);
    EXPECT_EQ(e.segments[0].f1, 360.0f);
    EXPECT_EQ(e.segments[1].f1, 730.0f);
    EXPECT_EQ(e.segments[0].length + e.segments[1].length, 24000u);
    EXPECT_EQ(e.segments[2].length + e.segments[3].length, 24000u);
    EXPECT_TRUE(e.coda.empty());
    EXPECT_TRUE(e.active);
    EXPECT_EQ(e.pitch, 60.0f);

    // Unknown length: the vowel holds until the release, then the coda.
    VoiceEngine held(kRate);
    voice_note_on_syllable(held, 62, 0.9f, 0.0f, "kat-ta", 0.0f);
    ASSERT_EQ(held.segments.size(), 4u);
    EXPECT_EQ(held.segments.back().length, 600u * 48000u);
    ASSERT_EQ(held.coda.size(), 3u);
    voice_release_key(held, 62);
    EXPECT_FALSE(held.active);
    EXPECT_EQ(held.segments.size(), 3u);
    EXPECT_EQ(held.segment_left, held.segments[0].length);

    // The length mark changes nothing.
    VoiceEngine a(kRate), along(kRate);
    voice_note_on_syllable(a, 60, 0.9f, 0.0f, "a", 9600.0f);
    voice_note_on_syllable(along, 60, 0.9f, 0.0f, "aː", 9600.0f);
    ASSERT_EQ(a.segments.size(), along.segments.size());
    EXPECT_EQ(a.segments[0].length, along.segments[0].length);
    EXPECT_EQ(a.segments[0].f1, along.segments[0].f1);

    // No lyric: the plain vowel the "vowel" parameter picks.
    VoiceEngine plain(kRate);
    plain.params[kVpVowel] = 0.5f;  // i
    voice_note_on_syllable(plain, 60, 0.9f, 0.0f, "", 0.0f);
    ASSERT_EQ(plain.segments.size(), 1u);
    EXPECT_EQ(plain.segments[0].f1, 270.0f);
    EXPECT_EQ(plain.segments[0].length, 600u * 48000u);
    plain.params[kVpVowel] = 0.625f;  // round(2.5) = 3: o
    voice_note_on_syllable(plain, 60, 0.9f, 0.0f, "-", 0.0f);
    EXPECT_EQ(plain.segments[0].f2, 800.0f);
}

TEST(VoiceLyric, TildeCarriesTheSoundingSingerOn) {
    VoiceEngine e(kRate);
    e.params[kVpScoop] = 1.0f;
    voice_note_on_syllable(e, 60, 0.9f, 0.0f, "i", 0.0f);
    EXPECT_EQ(e.scoop, -300.0f);
    std::vector<float> block(2 * 4800);
    voice_render_engine(e, block);
    const float f1 = e.f1, f2 = e.f2;
    voice_release_key(e, 60);
    voice_note_on_syllable(e, 67, 0.9f, 0.0f, "~", 0.0f);
    ASSERT_EQ(e.segments.size(), 1u);
    EXPECT_EQ(e.segments[0].f1, f1);
    EXPECT_EQ(e.segments[0].f2, f2);
    EXPECT_NEAR(e.pitch, 60.0f, 0.01f);  // glides, no jump
    EXPECT_EQ(e.target_pitch, 67.0f);

    // A "~" on a silent singer is a fresh note.
    VoiceEngine quiet(kRate);
    voice_note_on_syllable(quiet, 67, 0.9f, 0.0f, "~sa", 0.0f);
    EXPECT_EQ(quiet.pitch, 67.0f);
    // The syllable is still read as carried on: its s is dropped.
    ASSERT_EQ(quiet.segments.size(), 1u);
    EXPECT_EQ(quiet.segments[0].f1, 730.0f);

    // Legato on a held singer glides to the new key and back.
    VoiceEngine legato(kRate);
    voice_note_on_syllable(legato, 60, 0.9f, 0.0f, "a", 0.0f);
    voice_note_on_syllable(legato, 64, 0.9f, 0.0f, "a", 0.0f);
    EXPECT_EQ(legato.pitch, 60.0f);
    voice_release_key(legato, 64);
    EXPECT_TRUE(legato.active);
    EXPECT_EQ(legato.target_pitch, 60.0f);
    voice_release_key(legato, 60);
    EXPECT_FALSE(legato.active);
}

}  // namespace
}  // namespace tovu::daw
