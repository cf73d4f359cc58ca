// Resynthesis, the two tuners and the vocal editor's model and render,
// measured with the pitch tracker on synthetic tones.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "daw/vocal/psola.h"
#include "daw/vocal/tuners.h"
#include "daw/vocal/vocal_edit.h"

namespace {

using namespace tovu::daw::vocal;

// The tone is interleaved stereo with the same sample on both sides, so the vector holds two
// floats per frame and frame i starts at index 2 * i. The frame count is cut to a whole number,
// and the phase is computed from i instead of accumulated, so no rounding error builds up over a
// long tone.
std::vector<float> vu_stereo(double hz, double seconds, double rate, double amp = 0.5) {
    const auto n = static_cast<std::size_t>(seconds * rate);
    std::vector<float> out(2 * n);
    for (std::size_t i = 0; i < n; ++i)
        out[2 * i] = out[2 * i + 1] = static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return out;
}

// A tone with six harmonics (a voice-like spectrum: a pure sine has nothing
// at the octave for overlap-add to build on).
std::vector<float> vu_rich(double hz, double seconds, double rate) {
    const auto n = static_cast<std::size_t>(seconds * rate);
    std::vector<float> out(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0.0;
        // Harmonic k has amplitude 0.3 / k, so the six amplitudes add up to 0.3 * 2.45 = 0.735 and
        // the sum cannot clip, whatever the phases. The fundamental stays the strongest partial,
        // which helps the tracker settle on hz and not on an overtone.
        for (int k = 1; k <= 6; ++k) v += 0.3 / k * std::sin(2.0 * std::numbers::pi * hz * k * static_cast<double>(i) / rate);
        out[2 * i] = out[2 * i + 1] = static_cast<float>(v);
    }
    return out;
}

// Median tracked pitch (MIDI) of the frames between two times.
double vu_pitch(const std::vector<float>& stereo, double rate, double from = 0.1, double to = 0.9) {
    const PitchCurve c = track_vocal_pitch(downmix_to_mono(stereo), static_cast<float>(rate));
    std::vector<double> m;
    for (std::size_t k = 0; k < c.hz.size(); ++k) {
        const double t = static_cast<double>(k) * c.frame_period;
        // Unvoiced frames are stored as 0 Hz and must be skipped, because a pitch in MIDI is
        // logarithmic and has no value for 0.
        if (t >= from && t <= to && c.hz[k] > 0.0f) m.push_back(hz_to_midi(c.hz[k]));
    }
    // With no voiced frame there is no median, and -1 is far from the pitches the tests expect, so
    // a silent result fails the comparison instead of passing by luck.
    if (m.empty()) return -1;
    std::sort(m.begin(), m.end());
    return m[m.size() / 2];
}

TEST(VocalTimeMap, LookupBothWays) {
    // One anchor pairs output time 2.0 with source time 1.0, and around it time runs at normal
    // speed: output 3.0 gives 1.0 + 1.0 = 2.0, and output 0.5 gives 1.0 - 1.5 = -0.5. Source times
    // before zero are therefore a legal result. Without anchors the map is the identity.
    const std::vector<TimeAnchor> one{{2.0, 1.0}};
    EXPECT_DOUBLE_EQ(map_out_to_src(one, 3.0), 2.0);
    EXPECT_DOUBLE_EQ(map_out_to_src(one, 0.5), -0.5);
    EXPECT_DOUBLE_EQ(map_out_to_src({}, 0.7), 0.7);
    // A segment lists source start, source end, output start and output end. The first one
    // stretches one source second over two output seconds, and the middle one squeezes 0.00005 s
    // of source under nearly a second of output.
    const std::vector<TimeSegment> segs{{0.0, 1.0, 0.0, 2.0}, {1.0, 1.00005, 2.00005, 3.0}, {2.0, 3.0, 4.0, 5.0}};
    const auto a = time_anchors_from_blobs(segs);
    // The kept anchors lie at output 0, 2, 4 and 5. The middle segment's end at output 3.0 is
    // missing as well, since its source time 1.00005 is hardly past the 1.0 of the anchor before
    // it.
    ASSERT_EQ(a.size(), 4u);  // the second segment's first anchor is too close
    EXPECT_DOUBLE_EQ(a[1].out_time, 2.0);
    EXPECT_DOUBLE_EQ(a[2].out_time, 4.0);
    // Output 1.0 is halfway through the stretched segment, hence source 0.5, and the next check
    // goes the opposite way.
    EXPECT_DOUBLE_EQ(map_out_to_src(a, 1.0), 0.5);
    EXPECT_DOUBLE_EQ(output_time_of_source(segs, 0.5), 1.0);
    // Source 4.0 lies one second past the last segment's end, which maps 3.0 to 5.0, so the extra
    // second is added unstretched: 6.0.
    EXPECT_DOUBLE_EQ(output_time_of_source(segs, 4.0), 6.0);
}

TEST(VocalPsola, RatiosMoveThePitchAndAreLimited) {
    const double rate = 44100.0;
    const auto x = vu_rich(220.0, 1.0, rate);
    const auto mono = downmix_to_mono(x);
    const PitchCurve curve = track_vocal_pitch(mono, static_cast<float>(rate));
    const std::size_t n = mono.size();
    struct Row {
        float ratio;
        double semitones;
    };
    // The last two rows ask for more than the limit of one octave either way. Ratio 3 would be
    // about 19 semitones up and is held at 12, and ratio 0.25 would be 24 down and is held at 12.
    for (const Row& r : {Row{1.0f, 0.0}, Row{std::pow(2.0f, 3.0f / 12.0f), 3.0}, Row{3.0f, 12.0}, Row{0.25f, -12.0}}) {
        const std::vector<float> ratios(400, r.ratio);
        const auto out = psola_render(x, mono, static_cast<float>(rate), curve, {}, ratios, n);
        ASSERT_EQ(out.size(), 2 * n);
        EXPECT_NEAR(vu_pitch(out, rate), hz_to_midi(220.0) + r.semitones, 0.15) << r.ratio;
    }
    // The output length follows the requested frame count and not the source: ten frames of
    // nothing still give twenty zero samples.
    EXPECT_EQ(psola_render({}, {}, 44100.0f, curve, {}, {}, 10), std::vector<float>(20, 0.0f));
}

TEST(VocalScaleTuner, ShortAudioComesBackAndSharpNotesAreCorrected) {
    const ScaleMask c_major = vocal_scale_mask(0);
    // At 0.19 s the take is too short to be tuned, so the very same samples come back and no note
    // is counted.
    const auto tiny = vu_stereo(440.0, 0.19, 44100.0);
    const TuneResult t = tune_audio_to_scale(tiny, 44100.0f, c_major, 1, 5, 0, 0);
    EXPECT_EQ(t.audio, tiny);
    EXPECT_EQ(t.notes, 0u);
    // 30 cents above A4 is about 447.7 Hz, or MIDI 69.3. A belongs to C major, so the nearest
    // allowed note is 69 and the expected error is 30 cents.
    const double sharp = 440.0 * std::pow(2.0, 30.0 / 1200.0);
    const auto x = vu_stereo(sharp, 1.0, 44100.0);
    const TuneResult r = tune_audio_to_scale(x, 44100.0f, c_major, 1, 5, 1.0 / 3, 2.0 / 3);
    EXPECT_EQ(r.notes, 1u);
    EXPECT_NEAR(r.cents_before, 30.0, 2.0);
    EXPECT_LT(r.cents_after, 8.0);
    EXPECT_NEAR(vu_pitch(r.audio, 44100.0), 69.0, 0.08);
    // A tenth of the correction is below 4 cents and is dropped.
    const TuneResult weak = tune_audio_to_scale(x, 44100.0f, c_major, 0.1, 5, 0, 0);
    // A tenth of 30 is 3 cents, under the threshold, so the pitch stays at 69.3 and does not creep
    // to 69.27.
    EXPECT_NEAR(vu_pitch(weak.audio, 44100.0), 69.3, 0.08);
}

TEST(VocalNoteTuner, FollowsTargetsInTheSingersOctave) {
    const double rate = 44100.0;
    const auto x = vu_stereo(220.0, 1.0, rate);
    TuneParams p;
    p.align = false;
    p.retune_ms = 0;
    // A semitone up.
    const std::vector<TuneTarget> up{{0.0, 1.0, 220.0 * std::pow(2.0, 1.0 / 12.0)}};
    const TuneResult r = tune_audio_to_notes(x, static_cast<float>(rate), up, p);
    EXPECT_EQ(r.notes, 1u);
    // The target is 233.1 Hz against a sung 220 Hz, which is one semitone or 100 cents.
    EXPECT_NEAR(r.cents_before, 100.0, 2.0);
    EXPECT_LT(r.cents_after, 10.0);
    // The reported median is the pitch that was sung, not the tuned one, so it stays at 220 Hz
    // although the audio now sounds a semitone higher.
    EXPECT_NEAR(r.median_hz, 220.0, 1.0);
    EXPECT_NEAR(vu_pitch(r.audio, rate), hz_to_midi(220.0) + 1.0, 0.1);
    // An octave above asks for no correction.
    const std::vector<TuneTarget> octave{{0.0, 1.0, 440.0}};
    const TuneResult o = tune_audio_to_notes(x, static_cast<float>(rate), octave, p);
    // The 1200 cents between 220 and 440 Hz fold to zero: the target's pitch class counts and the
    // singer's octave is kept.
    EXPECT_NEAR(o.cents_before, 0.0, 2.0);
    // No targets: unchanged.
    const TuneResult none = tune_audio_to_notes(x, static_cast<float>(rate), {}, p);
    EXPECT_EQ(none.audio, x);
    // Tremolo at full depth dips to silence once per period.
    p.tremolo_depth = 2.0;
    // At 4 Hz the period is 0.25 s, so the dip falls at 0.125 s, which is frame 5512. Doubling the
    // frame number gives its left sample in the interleaved buffer.
    p.tremolo_hz = 4.0;
    const TuneResult trem = tune_audio_to_notes(x, static_cast<float>(rate), up, p);
    EXPECT_NEAR(trem.audio[2 * static_cast<std::size_t>(0.125 * rate)], 0.0f, 0.02f);
}

TEST(VocalEditModel, NormaliseBlobs) {
    auto blob = [](double on, double off) {
        VocalBlob b;
        b.start = on, b.end = off;
        return b;
    };
    std::vector<VocalBlob> a{blob(1.0, 2.0), blob(1.5, 3.0)};
    normalise_blobs(a);
    // Where two blobs overlap, the earlier one gives way: its end is cut from 2.0 to the start of
    // the next at 1.5.
    EXPECT_DOUBLE_EQ(a[0].end, 1.5);
    EXPECT_DOUBLE_EQ(a[1].start, 1.5);
    std::vector<VocalBlob> b{blob(1.0, 2.0), blob(1.01, 1.5)};
    normalise_blobs(b);
    // Cutting the first blob at 1.01 would leave 0.01 s, below the minimum length of 0.03 s, so it
    // ends at 1.03. The second is pushed to start there and keeps its length of 0.49 s, which
    // moves its end from 1.5 to 1.52.
    EXPECT_NEAR(b[0].end, 1.03, 1e-12);
    EXPECT_NEAR(b[1].start, 1.03, 1e-12);
    EXPECT_NEAR(b[1].end, 1.52, 1e-12);
    std::vector<VocalBlob> c{blob(-0.5, -0.2)};
    normalise_blobs(c);
    // A blob before time zero is not shifted as a whole. Its start is raised to 0 and its end to
    // the minimum length, so the former 0.3 s shrink to 0.03 s.
    EXPECT_DOUBLE_EQ(c[0].start, 0.0);
    EXPECT_DOUBLE_EQ(c[0].end, 0.03);
    std::vector<VocalBlob> d{blob(2.0, 3.0), blob(0.0, 1.0)};
    // Blobs may arrive in any order and leave sorted by start, which the overlap rule between
    // neighbours depends on.
    normalise_blobs(d);
    EXPECT_DOUBLE_EQ(d[0].start, 0.0);
}

TEST(VocalEditModel, MedianSungPitch) {
    PitchCurve c;
    c.frame_period = 0.01;
    c.hz = {440.0f, 0.0f, 880.0f};
    // Two voiced frames are too few for a median, so the fallback of 50 is returned. With the
    // third frame voiced, the middle value of 440 Hz gives 69.
    EXPECT_EQ(median_sung_pitch(c, 0.0, 0.03, 50.0), 50.0);
    c.hz = {220.0f, 440.0f, 880.0f};
    EXPECT_DOUBLE_EQ(median_sung_pitch(c, 0.0, 0.03, 50.0), 69.0);
    EXPECT_EQ(median_sung_pitch(c, -5.0, 0.0, 50.0), 50.0);
}

TEST(VocalEditModel, StateTexts) {
    tovu::daw::Project p;
    EXPECT_FALSE(ved_state_load(p, "1").has_value());
    // Fields are read one by one: an unreadable value is skipped, so the second vrate counts, and
    // the absent retune keeps its default of 12. A fraction is cut off for temp, 2.9 to 2.
    p.meta.emplace_back("ved.1", "vrate=abc;vrate=6;bypass=0.6;troot=-3;temp=2.9");
    // Pieces are separated by bars. The middle one has three numbers instead of nine and is
    // dropped, which leaves two blobs.
    p.meta.emplace_back("ved.1.blobs", "0,1,0,1,60,0,0,1,1|0,1,2|0,1,x,0,1,60,0,0,1,1");
    auto s = ved_state_load(p, "1");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->vrate, 6.0);
    EXPECT_EQ(s->retune, 12.0);
    EXPECT_TRUE(s->bypass);
    EXPECT_EQ(s->troot, -3);
    EXPECT_EQ(s->temp, 2u);
    ASSERT_EQ(s->blobs.size(), 2u);
    // The piece with an unreadable part keeps the nine numbers that read.
    EXPECT_EQ(s->blobs[1].start, 0.0);
    EXPECT_EQ(s->blobs[1].end, 1.0);
    EXPECT_EQ(s->blobs[1].pitch, 60.0);
    EXPECT_EQ(s->blobs[1].level, 1.0);
    // A bypass of exactly 0.5 still reads as off while 0.6 reads as on, and a negative temp
    // becomes 0 instead of wrapping round to a huge unsigned number.
    p.meta.emplace_back("ved.2", "bypass=0.5;temp=-2");
    EXPECT_FALSE(ved_state_load(p, "2")->bypass);
    EXPECT_EQ(ved_state_load(p, "2")->temp, 0u);
    VocalEditState w;
    w.src = "a.wav";
    w.blobs.push_back({1.5, 2, 1.5, 2, 60.25, 0, 0, 1, 1});
    w.rev = 3;
    ved_state_save(p, "9", w);
    // Saving twice under one id must replace the earlier entries. If they were appended, the count
    // below would be 8 and not 4.
    ved_state_save(p, "9", w);
    std::size_t entries = 0;
    for (const auto& [k, v] : p.meta)
        if (k.rfind("ved.9", 0) == 0) ++entries;
    EXPECT_EQ(entries, 4u);
    const auto back = ved_state_load(p, "9");
    EXPECT_EQ(back->rev, 3u);
    EXPECT_EQ(back->src, "a.wav");
    ASSERT_EQ(back->blobs.size(), 1u);
    EXPECT_EQ(back->blobs[0].pitch, 60.25);
    bool fixed = false;
    // The stored text is compared letter by letter, so the number of decimals per field is part of
    // the format: five for the times, four for the pitch.
    for (const auto& [k, v] : p.meta)
        if (k == "ved.9.blobs") fixed = v == "1.50000,2.00000,1.50000,2.00000,60.2500,0.0000,0.000,1.0000,1.000";
    EXPECT_TRUE(fixed);
    for (const auto& [k, v] : p.meta)
        if (k == "ved.9") {
            // The source name is absent from this text, so it travels in another of the entries.
            EXPECT_EQ(v, "vdepth=0;vrate=5.5;retune=12;temp=0;troot=0;bypass=0;rev=3");
        }
}

TEST(VocalEditRender, ShiftGainAndLengthLimits) {
    const double rate = 44100.0;
    const auto x = vu_rich(220.0, 1.0, rate);
    const VocalAnalysis an = analyse_vocal(x, static_cast<float>(rate));
    VocalBlob b{0.0, 1.0, 0.0, 1.0, hz_to_midi(220.0), 12.0, 0.0, 1.0, 1.0};
    VocalRenderParams prm;
    auto up = render_vocal_edit(x, static_cast<float>(rate), an.curve, std::vector<VocalBlob>{b}, prm);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->size(), x.size());
    EXPECT_NEAR(vu_pitch(*up, rate), hz_to_midi(440.0), 0.15);
    // A gain below zero silences the blob's inside.
    b.shift = 0.0;
    b.gain = -1.0;
    auto quiet = render_vocal_edit(x, static_cast<float>(rate), an.curve, std::vector<VocalBlob>{b}, prm);
    ASSERT_TRUE(quiet);
    // Frame 22050 is the middle of the one-second blob, well away from its edges, so the sample
    // must be exactly zero.
    EXPECT_EQ((*quiet)[2 * 22050], 0.0f);
    // A blob moved an hour away is refused rather than rendered.
    b.gain = 1.0;
    // The source times stay as they were and just the output position moves. Rendering up to 3601
    // s in stereo floats would take about 1.27 GB.
    b.start += 3600.0;
    b.end += 3600.0;
    // Refusal is an empty optional, so a caller has to test the result before reading it.
    EXPECT_FALSE(render_vocal_edit(x, static_cast<float>(rate), an.curve, std::vector<VocalBlob>{b}, prm).has_value());
    // Nothing limits a move of the last blob, so a runaway value arrives
    // here: it is refused, not turned into a buffer no machine can hold.
    b.start += 1e12;
    b.end += 1e12;
    EXPECT_FALSE(render_vocal_edit(x, static_cast<float>(rate), an.curve, std::vector<VocalBlob>{b}, prm).has_value());
    // A very short source still gives 0.05 s.
    const auto tiny = vu_stereo(220.0, 0.01, rate);
    auto t = render_vocal_edit(tiny, static_cast<float>(rate), track_vocal_pitch(downmix_to_mono(tiny), 44100.0f), {}, prm);
    ASSERT_TRUE(t);
    // The source has 0.01 s, or 441 frames, but the result is raised to 0.05 s, which is 2205
    // frames or 4410 samples.
    EXPECT_EQ(t->size(), 2 * static_cast<std::size_t>(std::floor(0.05 * rate)));
}

TEST(VocalEditModel, AnalysisAndBlobLevels) {
    const std::vector<float> odd{0.5f, 0.5f, 0.5f, 0.5f, 0.9f};
    const VocalAnalysis a = analyse_vocal(odd, 44100.0f);
    // Five floats are two stereo frames and a leftover sample. Even that little input yields a
    // curve of one frame and not an empty one.
    EXPECT_EQ(a.curve.hz.size(), 1u);
    const std::vector<float> silence(44100, 0.0f);
    const VocalAnalysis s = analyse_vocal(silence, 44100.0f);
    // The peak of silence is held at a tiny positive value, so it can still serve as a divisor.
    EXPECT_FLOAT_EQ(s.peak_rms, 1e-6f);
    // The second note lasts 0.0001 s, about four frames. Over silence both levels stop at the
    // floor of 0.05 instead of reaching 0.
    const std::vector<VocalNote> notes{{0.1, 0.2, 60.0, 0.8f}, {0.3001, 0.3002, 61.0, 0.8f}};
    const auto blobs = blobs_from_vocal_notes(notes, s);
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_EQ(blobs[0].level, 0.05);
    EXPECT_EQ(blobs[1].level, 0.05);
    // A fresh blob plays its own stretch of source in place and at unity gain, so it starts out as
    // no edit at all.
    EXPECT_EQ(blobs[0].src_start, blobs[0].start);
    EXPECT_EQ(blobs[0].gain, 1.0);
}

}  // namespace
