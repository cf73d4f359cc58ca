/*
 * Checks the scans that choose which synthesizer voice to steal or release. Each scan walks a list
 * of voices and updates a pick holding the best key so far, its index and a pointer to the voice.
 * The pick is both input and output, so whatever it holds at the start competes with the voices.
 * The scans differ in which voices count, in whether small or large keys win, and in how ties
 * fall.
 */
#include "seqhelp/voice_pick.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

struct SynthVoice {
    std::uint8_t active = 0, gate = 0, key = 60;
    std::uint64_t serial = 0;
};
struct SampleVoice {
    std::uint8_t state = 6;
    std::uint64_t age = 0;
};
struct HitVoice {
    std::uint32_t age = 0;
};

TEST(VoicePick, EqualSerialsKeepTheFirstForOldestAndTheLastForNewest) {
    std::vector<SynthVoice> v{{1, 1, 60, 7}, {1, 1, 62, 7}, {0, 0, 64, 1}, {1, 0, 65, 9}};
    SerialPick<SynthVoice> oldest, newest;
    razuv_oldest_voice(std::span(v), oldest);
    razuv_newest_voice(std::span(v), newest);
    EXPECT_EQ(oldest.index, 0u);  // the silent voice with serial 1 does not count
    EXPECT_EQ(newest.index, 3u);
    // This scan also accepts the voice with serial 9, although its gate is 0.
    SerialPick<SynthVoice> nova;
    nova_newest_voice(std::span(v), nova);
    EXPECT_EQ(nova.key, 9u);
}

struct SubtractiveVoice {
    bool held = false;
    std::uint32_t amp_stage = 0;
    std::uint64_t serial = 0;
};

TEST(VoicePick, TheNewestSoundingVoiceSkipsIdleEnvelopesAndReleasedVoices) {
    // Voice 2 has the largest stamp but its envelope is idle (stage 4);
    // voice 3 is released; of the equal stamps 5 the later voice wins.
    std::vector<SubtractiveVoice> v{{true, 1, 5}, {true, 2, 5}, {true, 4, 9}, {false, 1, 8}};
    SerialPick<SubtractiveVoice> pick;
    pick_newest_sounding_voice(std::span(v), pick);
    ASSERT_NE(pick.voice, nullptr);
    EXPECT_EQ(pick.index, 1u);
    EXPECT_EQ(pick.key, 5u);
    // One voice is idle and the other released, so the pick keeps its null pointer.
    std::vector<SubtractiveVoice> silent{{true, 4, 3}, {false, 0, 7}};
    SerialPick<SubtractiveVoice> none;
    pick_newest_sounding_voice(std::span(silent), none);
    EXPECT_EQ(none.voice, nullptr);
}

TEST(VoicePick, ANoteOffReleasesTheLastStrikeOfAHeldKey) {
    std::vector<SynthVoice> v{{1, 1, 60, 3}, {1, 1, 60, 5}, {1, 0, 60, 8}, {1, 1, 61, 9}};
    SerialPick<SynthVoice> pick;
    razuv_newest_voice_of_key(std::span(v), 60, pick);
    EXPECT_EQ(pick.index, 1u);  // serial 8 sounds but its key is already up
    SerialPick<SynthVoice> none;
    razuv_newest_voice_of_key(std::span(v), 70, none);
    EXPECT_EQ(none.voice, nullptr);
}

TEST(VoicePick, ASeedComesBackWhenNoVoicePasses) {
    // Default voices are inactive, so the seed returns untouched, with an index and pointer from
    // outside the list. Callers can thus carry a pick from one run into the next.
    std::vector<SynthVoice> silent(3);
    SynthVoice outside{1, 1, 60, 100};
    SerialPick<SynthVoice> seed{100, 42, &outside};
    razuv_oldest_voice(std::span(silent), seed);
    EXPECT_EQ(seed.index, 42u);
    EXPECT_EQ(seed.voice, &outside);
}

TEST(VoicePick, SoundFontTakesTheOldestVoiceInItsReleaseStage) {
    // Just the voices in state 5 count, so the lower ages 1 and 0 in other states are ignored. The
    // smallest age wins here, and of the two 4s the first is kept.
    std::vector<SampleVoice> v{{4, 1}, {5, 9}, {5, 4}, {5, 4}, {6, 0}};
    SerialPick<SampleVoice> pick;
    soundfont_oldest_released_voice(std::span(v), pick);
    EXPECT_EQ(pick.index, 2u);
}

TEST(VoicePick, CinemaTakesTheGreatestAgeAndTheLastOfSaturatedVoices) {
    // 4294967295 is the largest 32-bit value, where voices can no longer be told apart by age; the
    // later of the two wins.
    std::vector<HitVoice> v{{5}, {4294967295u}, {7}, {4294967295u}, {100}};
    VoicePick<HitVoice, std::uint32_t> pick{v[0].age, 0, &v[0]};
    cinema_oldest_voice_index(std::span(v), 0, v.size(), pick);
    EXPECT_EQ(pick.index, 3u);
    VoicePick<HitVoice, std::uint32_t> run{v[0].age, 0, &v[0]};
    // The run covers voice 2 alone. Its age 7 beats the seed's 5, and the index is counted from
    // the start of the list, not of the run.
    cinema_oldest_voice_index(std::span(v), 2, 3, run);
    EXPECT_EQ(run.index, 2u);
    EXPECT_EQ(run.key, 7u);
}

}  // namespace
}  // namespace tovu::seqhelp
