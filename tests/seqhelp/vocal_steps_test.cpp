/*
 * Checks the steps that take detected sung notes and pitch segments to score events, measurements,
 * editor blocks, chop data and tuned frequencies. Times enter in seconds or frames and are
 * converted with an offset, a beat length, a sample rate or an envelope spacing given by the
 * caller. The local structs carry the fields the templates use, and many cases sit at limits such
 * as NaN pitches, notes outside the audio and silent passages.
 */
#include "seqhelp/vocal_steps.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

using music::TheoryNote;

struct VsSung {
    double start = 0, end = 0, pitch = 60;
    float velocity = 1;
};
// Every field starts at -1, so a field that was not written cannot pass for an expected 0 or 1.
struct VsBlock {
    double src_start = -1, src_end = -1, start = -1, end = -1, pitch = -1, shift = -1, drift = -1, gain = -1,
           level = -1;
};
struct VsSegment {
    std::uint32_t voiced = 0;
    float pitch = 0;
    std::uint32_t start_frame = 0, end_frame = 0;
    float loudness = 0;
};
struct VsNote {
    double start = 0, len = 0;
    std::uint8_t key = 60;
};

TEST(VocalSteps, SungNotesOnTheGrid) {
    struct Case {
        VsSung note;
        TheoryNote want;
    } cases[] = {
        {{1.0, 1.1, 60, 0.5f}, {0, 0.25, 0.5, 60}},       // the least length
        {{1.6, 2.6, 60.5, 1}, {1.25, 2, 1, 61}},          // 1.2 rounds to 1.25
        {{0.2, 1.5, 128.4, 1}, {0, 1, 1, 127}},           // before the downbeat
        {{1, 2, std::nan(""), 1}, {0, 2, 1, 0}},          // no pitch
        {{1, 2, -3, 1}, {0, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<TheoryNote> out;
        // The downbeat is at 1.0 s and a beat lasts 0.5 s. A note from 1.6 to 2.6 starts at beat
        // 1.2, snapped to 1.25, and lasts 2 beats. A note from 0.2 to 1.5 would start at beat
        // -1.6; it is cut to 0, and its length then counts from there to beat 1.
        sung_notes_to_events(std::vector<VsSung>{c.note}, 1.0, 0.5, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_DOUBLE_EQ(out[0].start, c.want.start) << c.note.start;
        EXPECT_DOUBLE_EQ(out[0].length, c.want.length) << c.note.start;
        EXPECT_EQ(out[0].key, c.want.key) << c.note.pitch;
        EXPECT_EQ(out[0].weight, c.want.weight);
    }
}

TEST(VocalSteps, StrengthsOffsetsAndLevels) {
    const std::vector<VsSung> notes = {{0, 3, 60.25, 0.8f}, {1, 1.2, 59.75, 0.8f}};
    std::vector<std::pair<double, double>> strengths, offsets;
    sung_note_onset_strengths(notes, strengths);
    // Velocity 0.8 is scaled by 1.5 for the 3 s note and by 0.7 for the 0.2 s note. The tolerance
    // is needed because the velocity is a float.
    EXPECT_NEAR(strengths[0].second, 1.2, 1e-6);
    EXPECT_NEAR(strengths[1].second, 0.56, 1e-6);
    EXPECT_EQ(strengths[1].first, 1);
    sung_note_tuning_offsets(notes, offsets);
    // The offset is the distance to the nearest whole key, 60 for both notes, so 59.75 gives
    // -0.25. The second number is the note's length.
    EXPECT_DOUBLE_EQ(offsets[0].first, 0.25);
    EXPECT_DOUBLE_EQ(offsets[1].first, -0.25);
    EXPECT_DOUBLE_EQ(offsets[1].second, 1.2 - 1.0);

    const std::vector<float> samples = {1, -1, 1, -1, 0.5f, 0.5f, 0, 0};
    std::vector<double> rms;
    // At 8 samples per second the first note covers samples 0 to 3 and the second 4 and 5. The
    // third is cut at the end of the audio, the fourth starts past it, and the fifth ends before
    // it begins; the last two give 0.
    sung_note_rms_levels(std::vector<VsSung>{{0, 0.5}, {0.5, 0.75}, {0.75, 5}, {2, 3}, {0.5, 0.25}}, samples, 8u, rms);
    EXPECT_EQ(rms, (std::vector<double>{1.0, 0.5, 0.0, 0.0, 0.0}));
}

TEST(VocalSteps, EditorBlocks) {
    const std::vector<float> envelope = {0.1f, 1.0f, std::nan(""), 0.5f, 0, 0};
    std::vector<VsBlock> blocks;
    // With 0.25 s per envelope value, the first note covers four values. Its NaN is passed over
    // and the peak of 1.0 is divided by the reference 1.0. Quiet notes keep a floor of 0.05.
    sung_note_blocks<VsBlock>(std::vector<VsSung>{{0, 1, 61.5}, {1, 1.5}, {2, 3}, {1, 2}}, envelope, 0.25, 1.0f, blocks);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].level, 1.0);   // the loudest note
    EXPECT_EQ(blocks[1].level, 0.05);  // silence
    EXPECT_EQ(blocks[2].level, 0.05);  // past the envelope
    EXPECT_EQ(blocks[0].src_start, 0);
    EXPECT_EQ(blocks[0].start, 0);
    EXPECT_EQ(blocks[0].src_end, 1);
    EXPECT_EQ(blocks[0].end, 1);
    EXPECT_EQ(blocks[0].pitch, 61.5);
    EXPECT_EQ(blocks[0].shift, 0);
    EXPECT_EQ(blocks[0].drift, 0);
    EXPECT_EQ(blocks[0].gain, 1);
    blocks.clear();
    // The same peak of 1.0 against a reference of 2.0 gives 0.5.
    sung_note_blocks<VsBlock>(std::vector<VsSung>{{0, 0.5}}, envelope, 0.25, 2.0f, blocks);
    EXPECT_FLOAT_EQ(static_cast<float>(blocks[0].level), 0.5f);
}

TEST(VocalSteps, SegmentsAndChops) {
    const std::vector<VsSegment> segs = {{1, 61.5f, 0, 100, 0.4f}, {0, 0, 100, 250, 0.1f}};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans, chop_spans;
    pitch_segment_sample_spans(segs, spans);
    chop_sample_spans(segs, chop_spans);
    // The unvoiced second segment keeps its span, so the lists stay aligned with the segments.
    EXPECT_EQ(spans, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 100}, {100, 250}}));
    EXPECT_EQ(chop_spans, spans);
    std::vector<float> gains, levels;
    pitch_segment_chop_gains(segs, gains);
    chop_levels(segs, levels);
    // Gains are not proportional to loudness: 0.4 is doubled while 0.1 is tripled. The levels
    // below pass the loudness through unchanged.
    EXPECT_EQ(gains, (std::vector<float>{0.8f, 0.3f}));
    EXPECT_EQ(levels, (std::vector<float>{0.4f, 0.1f}));
    std::vector<std::pair<std::uint32_t, float>> voicing;
    chop_voicing_pitches(segs, voicing);
    EXPECT_EQ(voicing[0], (std::pair<std::uint32_t, float>{1, 61.5f}));
}

TEST(VocalSteps, Temperaments) {
    struct Case {
        std::uint8_t key;
        std::int32_t tonic;
        std::size_t row;
        double hz;
    } cases[] = {
        {69, 0, 0, 440.0},
        {66, 2, 1, 440.0 * std::pow(2.0, (-0.1369 - 3) / 12)},  // a just third above D
        {66, 2, 0, 440.0 * std::pow(2.0, -3.0 / 12)},
        {66, 2, 9, 440.0 * std::pow(2.0, (-0.0978 - 3) / 12)},  // beyond the table: Werckmeister
        {60, 62, 2, 440.0 * std::pow(2.0, (-0.0391 - 9) / 12)},  // interval -2 taken as 10
    };
    for (const Case& c : cases) {
        std::vector<TimedFrequency> out;
        // With half a second per beat and an offset of 10 s, beat 2 falls at 11.0 and the end at
        // beat 3 falls at 11.5. Key 66 over tonic 2 is 64 semitones, which leaves interval 4.
        note_temperament_frequencies(std::vector<VsNote>{{2, 1, c.key}}, 0.5, 10.0, c.tonic, c.row, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0].hz, c.hz, 1e-9) << int(c.key) << " " << c.row;
        EXPECT_EQ(out[0].start, 11.0);
        EXPECT_EQ(out[0].end, 11.5);
    }
    // The second argument here is the interval itself, not the tonic: 4 in row 1 lowers the key by
    // 0.1369 semitone.
    EXPECT_NEAR(tempered_key_frequency(66, 4, 1), 367.08, 0.01);
}

}  // namespace
}  // namespace tovu::seqhelp
