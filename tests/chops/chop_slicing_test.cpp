// Cutting a vocal into chops: onsets of plain audio, syllables of a sung MIDI
// part, slices given by the caller, and the finishing step's words, phrases
// and hook; sox writes a tone train whose onsets aubio checks independently.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

#include "daw/chops/chop_finish.h"
#include "daw/chops/chop_slicing.h"
#include "daw/sampler/sample_decode.h"
#include "platform/process_runner.h"

namespace tovu::daw::chops {
namespace {

namespace fs = std::filesystem;
constexpr std::uint32_t kRate = 44100;

// Interleaved stereo: sung-like tones (a fundamental and two partials with a
// 10 ms attack and release) of `hz` at the given (start, length) seconds.
std::vector<float> sung_tones(const std::vector<std::pair<double, double>>& at, double seconds, double hz = 220) {
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> out(2 * frames, 0.0f);
    for (auto [t, len] : at) {
        const auto from = static_cast<std::size_t>(t * kRate);
        const auto n = static_cast<std::size_t>(len * kRate);
        for (std::size_t i = 0; i < n && from + i < frames; ++i) {
            const double s = static_cast<double>(i) / kRate;
            const double env = std::min({1.0, s / 0.01, (len - s) / 0.01});
            const double ph = 2 * std::numbers::pi * hz * s;
            const auto v = static_cast<float>(0.5 * env * (std::sin(ph) + 0.4 * std::sin(2 * ph) + 0.2 * std::sin(3 * ph)));
            out[2 * (from + i)] = v;
            out[2 * (from + i) + 1] = v;
        }
    }
    return out;
}

bool chop_tool_present(const std::string& tool) {
    const auto r = platform::run_process({"sh", "-c", "command -v " + tool});
    return r.started && r.exit_code == 0;
}

TEST(ChopSlicing, SilentOrTinyAudioGivesAnEmptySet) {
    for (std::size_t frames : {std::size_t{0}, std::size_t{1000}, std::size_t{44100}}) {
        const std::vector<float> silence(2 * frames, 0.0f);
        const ChopSet set = build_vocal_chops(silence, kRate, 120, 0, {});
        EXPECT_TRUE(set.chops.empty());
        EXPECT_TRUE(set.words.empty());
        EXPECT_TRUE(set.phrases.empty());
        EXPECT_FALSE(set.hook_phrase);
        EXPECT_FALSE(set.hook_word);
    }
    // 30 ms of sound: fewer than 8 envelope chunks.
    const ChopSet tiny = build_vocal_chops(sung_tones({{0, 0.03}}, 0.03), kRate, 120, 0, {});
    EXPECT_TRUE(tiny.chops.empty());
}

TEST(ChopSlicing, OneVoicedChopPerSungNote) {
    // Four notes half a second apart at 120 BPM: one beat each, no gap of a
    // whole beat between the chops, so one phrase.
    const ChopSet set =
        build_vocal_chops(sung_tones({{0.1, 0.3}, {0.6, 0.3}, {1.1, 0.3}, {1.6, 0.3}}, 2.2), kRate, 120, 4, {});
    ASSERT_EQ(set.chops.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Chop& c = set.chops[i];
        const double onset = 0.1 + 0.5 * static_cast<double>(i);
        EXPECT_NEAR(c.start_frame / double(kRate), onset, 0.012) << i;
        EXPECT_NEAR(c.start_beat, 4 + 2 * c.start_frame / double(kRate), 1e-9) << i;
        EXPECT_GT(c.end_frame, c.start_frame + kRate / 4) << i;
        EXPECT_LE(c.end_frame / double(kRate), onset + (i < 3 ? 0.5 : 0.6) + 0.006) << i;
        EXPECT_EQ(c.voiced, 1u) << i;
        EXPECT_NEAR(c.pitch, 57.0, 0.3) << i;  // 220 Hz
        EXPECT_EQ(c.key, 57) << i;
        EXPECT_EQ(c.word, i);
        EXPECT_EQ(c.word_len, 1u);
        EXPECT_TRUE(c.text.empty());
        EXPECT_GT(c.loudness, 0.1f);
        EXPECT_GE(c.score, 0.0f);
        EXPECT_LE(c.score, 1.5f);
    }
    EXPECT_EQ(set.words.size(), 4u);
    EXPECT_EQ(set.word_texts.size(), 4u);
    ASSERT_EQ(set.phrases.size(), 1u);
    EXPECT_EQ(set.phrases[0].first, 0u);
    EXPECT_EQ(set.phrases[0].end, 4u);
    EXPECT_EQ(set.hook_phrase, 0u);
    ASSERT_TRUE(set.hook_word);
    ASSERT_EQ(set.clarity.size(), 4u);
    for (float c : set.clarity) EXPECT_GT(c, 0.7f);  // voiced, over 0.15 s
    EXPECT_EQ(set.sample_rate, kRate);
    EXPECT_EQ(set.tempo, 120);
}

TEST(ChopSlicing, SustainedNoteIsCutWithinSixTenthsOfASecond) {
    const ChopSet set = build_vocal_chops(sung_tones({{0.1, 1.5}}, 2.0), kRate, 100, 0, {});
    ASSERT_EQ(set.chops.size(), 1u);
    const Chop& c = set.chops[0];
    EXPECT_NEAR(c.start_frame / double(kRate), 0.1, 0.012);
    EXPECT_LE(c.end_frame - c.start_frame, static_cast<std::uint32_t>(0.6 * kRate));
    EXPECT_GT(c.end_frame - c.start_frame, static_cast<std::uint32_t>(0.08 * kRate));
}

TEST(ChopSlicing, AttacksTooCloseTogetherMakeNoChop) {
    // Two notes 70 ms apart: separate onsets, but the first leaves no room
    // (80 ms + one hop) before the second; the second is cut normally.
    const ChopSet set = build_vocal_chops(sung_tones({{0.1, 0.06}, {0.17, 0.3}}, 0.8), kRate, 120, 0, {});
    ASSERT_EQ(set.chops.size(), 1u);
    EXPECT_NEAR(set.chops[0].start_frame / double(kRate), 0.17, 0.012);
}

TEST(ChopSlicing, KeysOfAudioChops) {
    struct Row {
        bool voiced;
        float pitch;
        int key;
    };
    for (const Row& r : {Row{false, 70.0f, 60}, Row{true, 23.4f, 24}, Row{true, 108.6f, 108}, Row{true, 61.5f, 62},
                         Row{true, 60.49f, 60}, Row{true, std::nanf(""), 60}, Row{true, -5.0f, 24}})
        EXPECT_EQ(chop_key_of_pitch(r.voiced, r.pitch), r.key) << r.pitch;
}

TEST(ChopSlicing, SlicesGivenByTheCaller) {
    const std::vector<ChopSlice> slices = {
        {1, 64.2f, 0, 22050, 0.5f}, {0, 0, 22050, 33075, 0.1f}, {1, 40.0f, 88200, 132300, 0.3f}};
    const ChopSet set = build_chops_from_slices(slices, kRate, 120);
    ASSERT_EQ(set.chops.size(), 3u);
    EXPECT_DOUBLE_EQ(set.chops[0].len_beats, 1.0);
    EXPECT_DOUBLE_EQ(set.chops[1].start_beat, 1.0);
    EXPECT_DOUBLE_EQ(set.chops[2].start_beat, 4.0);
    EXPECT_EQ(set.chops[0].key, 64);
    EXPECT_EQ(set.chops[1].key, 60);
    EXPECT_EQ(set.clarity, (std::vector<float>{0.8f, 0.3f, 0.8f}));
    // Beat 1.5 to 4: a gap of 2.5 beats splits the phrases.
    ASSERT_EQ(set.phrases.size(), 2u);
    EXPECT_EQ(set.phrases[0].end, 2u);
    EXPECT_DOUBLE_EQ(set.phrases[1].start_beat, 4.0);
    EXPECT_DOUBLE_EQ(set.phrases[1].end_beat, 6.0);
    // No text: score 0.7 x loudness / max, +0.3 for a beat or more, +0.1 on the beat.
    EXPECT_NEAR(set.chops[0].score, 0.7 + 0.3 + 0.1, 1e-6);
    EXPECT_NEAR(set.chops[1].score, 0.7 * 0.2 + 0.12 + 0.1, 1e-6);
    EXPECT_NEAR(set.chops[2].score, 0.7 * 0.6 + 0.3 + 0.1, 1e-6);
    // Hook by loudness-weighted length: 1.1 x 1 + 0.36 x 0.5 against 0.82 x 2.
    EXPECT_EQ(set.hook_phrase, 1u);
    EXPECT_EQ(set.hook_word, 2u);
}

// Syllables over a long sung tone, so that every piece is voiced audio.
std::vector<float> long_tone() { return sung_tones({{0.0, 4.0}}, 4.0); }

ChopSyllable syl(std::string text, double beat, double len, std::uint8_t key = 60) {
    // 120 BPM: half a second per beat.
    return {std::move(text), beat, len, beat * 0.5, (beat + len) * 0.5, key};
}

TEST(ChopSlicing, SyllablePartsShareByCharacterCount) {
    const std::vector<float> audio = long_tone();
    const ChopSet set = build_syllable_chops(audio, kRate, {syl("wan-na", 0, 1), syl("ab-", 2, 1.5, 62)}, 120,
                                             SyllableCutOptions{}, {});
    ASSERT_EQ(set.chops.size(), 4u);
    EXPECT_DOUBLE_EQ(set.chops[0].len_beats, 0.6);
    EXPECT_DOUBLE_EQ(set.chops[1].start_beat, 0.6);
    EXPECT_DOUBLE_EQ(set.chops[1].len_beats, 0.4);
    // "ab-": parts "ab" and an empty one that still takes one character.
    EXPECT_DOUBLE_EQ(set.chops[2].len_beats, 1.0);
    EXPECT_DOUBLE_EQ(set.chops[3].len_beats, 0.5);
    EXPECT_EQ(set.chops[3].text, "");
    EXPECT_EQ(set.chops[3].key, 62);
    // No leading spaces anywhere: each syllable is a word, its parts one word.
    ASSERT_EQ(set.word_texts, (std::vector<std::string>{"wanna", "ab"}));
    EXPECT_EQ(set.chops[1].word_pos, 1u);
    EXPECT_EQ(set.chops[1].word_len, 2u);
    EXPECT_NEAR(set.chops[0].start_frame, 0, 3);
    EXPECT_NEAR(set.chops[1].start_frame, 0.3 * kRate, 3);
}

TEST(ChopSlicing, MelismaLengthensOrIsDropped) {
    const std::vector<float> audio = long_tone();
    const ChopSet near = build_syllable_chops(audio, kRate, {syl("love", 0, 1), syl("~", 1.2, 1)}, 120, {}, {});
    ASSERT_EQ(near.chops.size(), 1u);
    EXPECT_DOUBLE_EQ(near.chops[0].len_beats, 2.2);
    EXPECT_NEAR(near.chops[0].end_frame, 1.1 * kRate, 3);
    const ChopSet far = build_syllable_chops(audio, kRate, {syl("love", 0, 1), syl("~", 1.5, 1)}, 120, {}, {});
    ASSERT_EQ(far.chops.size(), 1u);
    EXPECT_DOUBLE_EQ(far.chops[0].len_beats, 1.0);
    // A "~" with nothing before it is dropped.
    EXPECT_TRUE(build_syllable_chops(audio, kRate, {syl("~", 0, 1)}, 120, {}, {}).chops.empty());
}

TEST(ChopSlicing, LeadingSpacesMarkWords) {
    const std::vector<float> audio = long_tone();
    // Out of order on purpose: the builder sorts by start beat.
    const std::vector<ChopSyllable> marked = {syl("der", 1, 1), syl(" won", 0, 1), syl("\n Ful!", 2, 1),
                                              syl(" Me", 3, 1)};
    const ChopSet set = build_syllable_chops(audio, kRate, marked, 120, {}, {});
    ASSERT_EQ(set.chops.size(), 4u);
    EXPECT_EQ(set.word_texts, (std::vector<std::string>{"wonder", "ful", "me"}));
    EXPECT_EQ(set.chops[2].text, "ful");
}

TEST(ChopSlicing, LeadInAndSnappingStayInsideTheAudio) {
    const std::vector<float> audio = sung_tones({{0.0, 0.4}, {0.5, 0.4}, {1.0, 0.4}}, 1.5);
    SyllableCutOptions opt;
    opt.lead_in_ms = 3;
    opt.snap = true;
    // The last syllable runs past the audio; one starts after it.
    const ChopSet set = build_syllable_chops(
        audio, kRate, {syl(" a", 0, 0.8), syl(" b", 1, 0.8), syl(" c", 2, 2), syl(" d", 5, 1)}, 120, opt, {});
    ASSERT_EQ(set.chops.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_LT(set.chops[i].start_frame, set.chops[i].end_frame);
        EXPECT_LE(set.chops[i].end_frame, audio.size() / 2);
        if (i > 0) {
            EXPECT_GE(set.chops[i].start_frame, set.chops[i - 1].end_frame);
        }
    }
    // Ends move into the quiet between the notes (0.4 .. 0.5 s).
    EXPECT_GE(set.chops[0].end_frame, static_cast<std::uint32_t>(0.39 * kRate));
    EXPECT_LE(set.chops[0].end_frame, static_cast<std::uint32_t>(0.51 * kRate));
}

TEST(ChopSlicing, SnapToQuietChunk) {
    const std::vector<float> env = {1, 1, 0.1f, 1, 1, 0.05f, 1, 1};
    struct Row {
        std::int64_t frame, back, ahead, want;
    };
    for (const Row& r : {Row{350, 200, 100, 200},   // chunk 2 nearest among the quiet ones
                         Row{500, 300, 100, 500},   // chunks 4..6: chunk 5 is the quiet one
                         Row{420, 300, 200, 500},   // 5 beats 2 (quieter), nearest qualifying
                         Row{5000, 10, 10, 700},    // clamped to the last chunk
                         Row{-50, 0, 0, 0}})
        EXPECT_EQ(snap_to_quiet_chunk(env, 100, r.frame, r.back, r.ahead, 1.0f), r.want) << r.frame;
    EXPECT_EQ(snap_to_quiet_chunk({}, 100, 123, 10, 10, 1.0f), 123);
}

TEST(ChopSlicing, ClarityTable) {
    ChopSet set;
    set.sample_rate = 1000;
    const auto chop = [](std::uint32_t a, std::uint32_t b, float loud) {
        Chop c;
        c.start_frame = a;
        c.end_frame = b;
        c.loudness = loud;
        return c;
    };
    // Voiced 0.2 s; unvoiced noisy 0.1 s; unvoiced smooth 0.05 s; quiet voiced; 8 frames.
    set.chops = {chop(0, 200, 1), chop(200, 300, 1), chop(300, 350, 1), chop(400, 600, 0.2f), chop(600, 608, 1)};
    std::vector<float> mono(700, 0.5f);
    for (std::size_t i = 200; i < 300; ++i) mono[i] = i % 2 ? 0.5f : -0.5f;
    std::vector<std::optional<ChopPitch>> est(5);
    est[0] = ChopPitch{60, 0.8f, 1, 0};
    est[3] = ChopPitch{60, 1.0f, 1, 0};
    const std::vector<float> c = chop_clarities(set, mono, est);
    ASSERT_EQ(c.size(), 5u);
    EXPECT_NEAR(c[0], 0.5 + 0.4 + 0.1, 1e-6);
    EXPECT_NEAR(c[1], 0.05, 1e-6);
    EXPECT_NEAR(c[2], 0.3 * 0.5, 1e-6);        // under 0.06 s: halved
    EXPECT_NEAR(c[3], (1.0 + 0.1) * 0.4, 1e-6);  // under 0.35 of the median loudness
    EXPECT_EQ(c[4], 0.0f);
}

ChopSet texted(const std::vector<std::pair<std::string, double>>& words_at) {
    // One chop per word, a beat long.
    std::vector<ChopSlice> slices;
    ChopSet set;
    for (std::size_t i = 0; i < words_at.size(); ++i) {
        Chop c;
        c.text = words_at[i].first;
        c.word = i;
        c.start_beat = words_at[i].second;
        c.len_beats = 1;
        c.voiced = 1;
        c.loudness = 1;
        c.start_frame = static_cast<std::uint32_t>(i * 100);
        c.end_frame = static_cast<std::uint32_t>(i * 100 + 100);
        set.chops.push_back(c);
    }
    set.sample_rate = 1000;
    return set;
}

TEST(ChopFinish, StopWordsScoreNothingAndTiesGoToTheLastWord) {
    ChopSet set = texted({{"the", 0}, {"a", 1}, {"of", 2}});
    finish_chop_set(set, {});
    ASSERT_EQ(set.phrases.size(), 1u);
    // All three words have word score 0 and the same chop term.
    EXPECT_EQ(set.hook_word, 2u);
    EXPECT_EQ(hook_phrase_text(set), "the a of");
    EXPECT_NEAR(set.chops[0].score, 0.3 + 0.3 + 0.1, 1e-6);
}

TEST(ChopFinish, RepeatedChorusPhraseBecomesTheHook) {
    // Phrases: "hold me" (beats 0-2), "baby baby" twice in the chorus (8-10, 16-18).
    ChopSet set = texted({{"hold", 0}, {"me", 1}, {"baby", 8}, {"baby", 9}, {"baby", 16}, {"baby", 17}});
    finish_chop_set(set, {{8, 20}});
    ASSERT_EQ(set.phrases.size(), 3u);
    EXPECT_EQ(phrase_texts(set), (std::vector<std::string>{"hold me", "baby baby", "baby baby"}));
    EXPECT_EQ(set.hook_phrase, 1u);  // the first of the two equal best
    EXPECT_EQ(set.hook_word, 3u);
    EXPECT_EQ(hook_phrase_text(set), "baby baby");
}

TEST(ChopFinish, OneWordPhrasesScoreSixTenths) {
    // A single strong word against a two-word phrase of stop words plus one word.
    ChopSet one = texted({{"shine", 0}, {"so", 8}, {"shine", 9}});
    finish_chop_set(one, {});
    ASSERT_EQ(one.phrases.size(), 2u);
    // Phrase 1: words "so" (0) and "shine" (r = 2 occurrences) over sqrt(2);
    // phrase 0: 0.6 x "shine" alone. The second wins.
    EXPECT_EQ(one.hook_phrase, 1u);
}

TEST(ChopFinish, RepeatCountsOfPhrases) {
    ChopSet set;
    const auto add = [&](double beat, std::vector<float> pitches) {
        const std::size_t first = set.chops.size();
        for (float p : pitches) {
            Chop c;
            c.voiced = 1;
            c.pitch = p;
            set.chops.push_back(c);
        }
        set.phrases.push_back({first, set.chops.size(), beat, beat + 4});
    };
    add(0, {60, 62, 64, 65});
    add(8, {60, 62, 63, 67});   // three of four within a semitone
    add(16, {60, 66, 70, 71});  // too different
    add(24, {60, 62, 64});      // one shorter, still a repeat of the first
    set.phrases[3].end_beat = 24 + 2;  // but half as long
    EXPECT_EQ(count_phrase_repeats(set), (std::vector<std::size_t>{1, 1, 0, 0}));
}

TEST(ChopFinish, ReversedHookChopsAreAppended) {
    ChopSet set = build_chops_from_slices(std::vector<ChopSlice>{{1, 60, 0, 4, 1}, {1, 60, 4, 10, 1}}, 100, 600);
    set.hook_word.reset();
    std::vector<float> audio;
    for (int i = 0; i < 12; ++i) {
        audio.push_back(static_cast<float>(i));
        audio.push_back(-static_cast<float>(i));
    }
    EXPECT_EQ(chop_slice_positions(set, audio), audio);
    EXPECT_TRUE(set.reversed.empty());

    set.hook_word = 1;  // the second chop, frames 4..10
    const std::vector<float> out = chop_slice_positions(set, audio);
    ASSERT_EQ(out.size() / 2, 12u + 5 + 6 + 5);  // gap 0.05 x 100 = 5 frames
    ASSERT_EQ(set.reversed.size(), 1u);
    EXPECT_EQ(set.reversed[0].chop, 1u);
    EXPECT_EQ(set.reversed[0].start_frame, 17u);
    EXPECT_EQ(set.reversed[0].end_frame, 23u);
    EXPECT_EQ(out[2 * 17], 9.0f);
    EXPECT_EQ(out[2 * 17 + 1], -9.0f);
    EXPECT_EQ(out[2 * 22], 4.0f);
    EXPECT_EQ(out[2 * 16], 0.0f);

    const ChopSliceMap map = chop_slice_map(set, 12);
    EXPECT_EQ(map.frames, 12u);
    ASSERT_EQ(map.reversed.size(), 1u);
    EXPECT_EQ(map.reversed[0].copy_start, 17u);
    EXPECT_EQ(map.reversed[0].source_start, 4u);
    EXPECT_EQ(map.reversed[0].source_end, 10u);
    EXPECT_EQ(map.chops.size(), 2u);
    set.reversed.push_back({99, 0, 0, 1, 2, 0});  // an invalid chop index is left out
    EXPECT_EQ(chop_slice_map(set, 12).reversed.size(), 1u);
}

TEST(ChopFinish, Choosers) {
    ChopSet set = build_chops_from_slices(
        std::vector<ChopSlice>{{1, 60, 0, 1000, 1}, {1, 62, 1000, 1500, 1}, {0, 0, 1500, 9000, 1}}, 10000, 120);
    set.clarity = {0.2f, 0.9f, 0.1f};
    EXPECT_EQ(clear_chop_in(set, 0, 3, 1), 1u);  // clear enough itself
    EXPECT_EQ(clear_chop_in(set, 0, 3, 0), 1u);
    EXPECT_EQ(clear_chop_in(set, 2, 2, 0), 0u);
    // 0.1 s is too short; chop 1 (0.05 s) too; chop 2 is unvoiced.
    EXPECT_FALSE(best_sustained_chop(set));
    set.chops[0].end_frame = 2000;
    set.clarity[0] = 0.6f;
    EXPECT_EQ(best_sustained_chop(set), 0u);
    EXPECT_NEAR(word_mean_clarity(set, 1), 0.9f, 1e-6);
    EXPECT_EQ(word_mean_clarity(set, 7), 0.0f);
    EXPECT_TRUE(span_overlaps_any(1, 2, {{1.5, 3}}));
    EXPECT_FALSE(span_overlaps_any(1, 2, {{2, 3}}));
}

TEST(ChopFinish, UsableWords) {
    ChopSet set;
    set.chops.resize(5);
    const float scores[] = {1.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    for (std::size_t c = 0; c < 5; ++c) {
        set.chops[c].score = scores[c];
        set.chops[c].len_beats = 0.5;
    }
    set.clarity = {1.0f, 0.9f, 0.3f, 1.0f};  // chop 4 has no entry and counts as clear
    set.words = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 4}, {4, 5}};
    set.word_texts = {"the", "shine", "dim", "mute", "gone", "bright"};
    EXPECT_NEAR(chop_word_score(set, 1), 0.45, 1e-6);
    struct Case {
        std::size_t pinned, word;
        bool usable;
    };
    const Case cases[] = {
        {0, 0, true},    // the pinned word, stop word or not
        {9, 0, false},   // a stop word
        {9, 1, true},
        {9, 2, false},   // mean clarity below 0.35
        {9, 3, false},   // a score of 0
        {9, 4, false},   // no chops
        {9, 5, true},
        {9, 6, false},   // no such word
    };
    for (const Case& c : cases) EXPECT_EQ(chop_word_usable(set, c.pinned, c.word), c.usable) << c.word;
}

// sox writes a train of eight 350 ms tones half a second apart; aubio's onset
// detector and our onset finder must agree on where each starts, and each
// tone becomes one chop.
TEST(ChopSlicing, ToneTrainAgreesWithAubio) {
    if (!chop_tool_present("sox")) GTEST_SKIP() << "sox is not installed";
    const fs::path dir = fs::temp_directory_path() / ("tovu_chops_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "train.wav").string();
    const auto made = platform::run_process({"sox", "-n", "-r", "44100", "-c", "2", path, "synth", "0.35", "sine",
                                             "440", "fade", "0.005", "0.35", "0.01", "pad", "0", "0.15", "repeat", "7"});
    ASSERT_TRUE(made.started && made.exit_code == 0) << made.error;
    auto decoded = decode_sample_file(path);
    ASSERT_TRUE(std::holds_alternative<SamplePtr>(decoded));
    const DecodedSample& s = *std::get<SamplePtr>(decoded);
    const ChopSet set = build_vocal_chops(s.values, s.rate, 120, 0, {});
    ASSERT_EQ(set.chops.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(set.chops[i].start_frame / double(s.rate), 0.5 * static_cast<double>(i), 0.012) << i;
        EXPECT_EQ(set.chops[i].key, 69) << i;
    }
    if (chop_tool_present("aubioonset")) {
        const auto r = platform::run_process({"aubioonset", "-i", path});
        ASSERT_TRUE(r.started && r.exit_code == 0) << r.error;
        std::istringstream lines(r.out);
        std::vector<double> theirs;
        for (double t; lines >> t;) theirs.push_back(t);
        EXPECT_GE(theirs.size(), 7u);
        for (double t : theirs) {
            double nearest = 1e9;
            for (const Chop& c : set.chops) nearest = std::min(nearest, std::abs(c.start_frame / double(s.rate) - t));
            EXPECT_LT(nearest, 0.015) << t;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tovu::daw::chops
