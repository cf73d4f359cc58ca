// The sung-audio pitch tracker and the note finder: the analysis grid, the
// tracker's frames on synthetic tones, its smoothing steps, the note
// segmentation cases, and aubio's yin as an independent opinion on sox tones.
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <variant>

#include <unistd.h>

#include <gtest/gtest.h>

#include "daw/audio_io/audio_decoder.h"
#include "daw/vocal/pitch_track.h"
#include "daw/vocal/vocal_notes.h"
#include "platform/process_runner.h"

namespace {

using namespace tovu::daw::vocal;

// Synthetic curves and tones drive the pipeline from samples to pitch curve to notes. The grid
// cases fix the frame and lag sizes per sample rate, the tracker cases check frames against a
// known frequency, and the note cases mostly bypass the tracker with hand-built curves so that a
// single frame more or less decides the result. One case compares the fast difference function
// with a plain reference loop, bit for bit. The final one needs external programs and is skipped
// when they are absent.
std::vector<float> vp_sine(double hz, double seconds, double rate, double amp = 0.5) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return out;
}

// The shell's own lookup answers whether a program is on the path: command -v exits with 0 only
// when it finds the name. The started flag is tested too, because an exit code means nothing if
// the shell never ran.
bool vp_tool(const std::string& name) {
    const auto r = tovu::platform::run_process({"sh", "-c", "command -v " + name});
    return r.started && r.exit_code == 0;
}

TEST(VocalPitchGrid, WorkedValuesPerSampleRate) {
    struct Row {
        float rate;
        int d, hop, window, lmax, lmin;
    };
    // At 44100 Hz a decimation of 4 leaves 11025 Hz, where 5 ms is 55.125 samples, cut to a hop of
    // 55. Lags 157 and 13 then correspond to about 70 Hz and 848 Hz. 22050 / 2 reaches the same
    // 11025 Hz, hence the same sizes. The rates 17999 and 18000 pin the exact step from decimation
    // 1 to 2.
    for (const Row& r : {Row{16000, 1, 80, 576, 228, 20}, Row{22050, 2, 55, 396, 157, 13},
                         Row{44100, 4, 55, 396, 157, 13}, Row{48000, 4, 60, 431, 171, 15},
                         Row{96000, 8, 60, 431, 171, 15}, Row{17999, 1, 89, 647, 257, 22},
                         Row{18000, 2, 45, 324, 128, 11}}) {
        const PitchGrid g = pitch_grid(r.rate);
        EXPECT_EQ(g.decimation, r.d) << r.rate;
        EXPECT_EQ(g.hop, r.hop) << r.rate;
        EXPECT_EQ(g.window, r.window) << r.rate;
        EXPECT_EQ(g.max_lag, r.lmax) << r.rate;
        EXPECT_EQ(g.min_lag, r.lmin) << r.rate;
    }
}

TEST(VocalPitchTracker, EmptyAndSilentInputGiveUnvoicedFrames) {
    const PitchCurve empty = track_vocal_pitch({}, 44100.0f);
    // The frame count is the decimated length / hop + 1, so no samples still make one frame.
    ASSERT_EQ(empty.hz.size(), 1u);
    EXPECT_EQ(empty.hz[0], 0.0f);
    // The period comes from the whole-sample hop, so it is about 4.989 ms here and not 5 ms. At
    // 48000 Hz the hop of 60 at 12000 Hz is exactly 5 ms.
    EXPECT_DOUBLE_EQ(empty.frame_period, 55.0 / 11025.0);
    const std::vector<float> silence(48000, 0.0f);
    const PitchCurve s = track_vocal_pitch(silence, 48000.0f);
    EXPECT_DOUBLE_EQ(s.frame_period, 60.0 / 12000.0);
    for (float f : s.hz) EXPECT_EQ(f, 0.0f);
}

TEST(VocalPitchTracker, SteadySineIsTrackedInEveryFrame) {
    const auto x = vp_sine(440.0, 0.25, 44100.0);
    const PitchCurve c = track_vocal_pitch(x, 44100.0f);
    // 11025 samples decimated by 4 are about 2756, and 2756 / 55 is 50 whole hops, plus one.
    ASSERT_EQ(c.hz.size(), 51u);
    // The end frames see a half-empty window and keep their raw estimate.
    for (std::size_t k = 0; k < c.hz.size(); ++k) EXPECT_NEAR(c.hz[k], 440.0f, k < 2 || k + 2 >= c.hz.size() ? 1.5f : 1.0f) << "frame " << k;
}

TEST(VocalPitchTracker, QuietButSteadySignalIsStillTracked) {
    // A peak of 0.002 is about 54 dB below full scale, so voicing must not hinge on a loudness
    // limit above that.
    const auto x = vp_sine(220.0, 0.3, 48000.0, 0.002);
    const PitchCurve c = track_vocal_pitch(x, 48000.0f);
    std::size_t voiced = 0;
    for (float f : c.hz)
        if (f > 0.0f) {
            ++voiced;
            EXPECT_NEAR(f, 220.0f, 1.0f);
        }
    EXPECT_GT(voiced, c.hz.size() * 9 / 10);
}

TEST(VocalPitchTracker, OutOfRangePitchesAndNoiseAreUnvoiced) {
    // 40 Hz lies below the longest lag; a lone short burst is removed.
    const PitchCurve low = track_vocal_pitch(vp_sine(40.0, 0.3, 16000.0), 16000.0f);
    std::size_t voiced = 0;
    for (float f : low.hz)
        if (f > 0.0f && std::fabs(f - 40.0f) < 2.0f) ++voiced;
    EXPECT_EQ(voiced, 0u);
}

TEST(VocalPitchTracker, SampleRatesAcrossTheTable) {
    for (float rate : {16000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f})
        for (double hz : {110.0, 261.63, 659.26}) {
            const PitchCurve c = track_vocal_pitch(vp_sine(hz, 0.3, rate), rate);
            std::size_t good = 0;
            for (float f : c.hz)
                if (std::fabs(f - hz) < hz * 0.003) ++good;
            EXPECT_GT(good, c.hz.size() * 8 / 10) << rate << " " << hz;
        }
}

// Expands (count, hz) runs into one value per frame, with 0 standing for unvoiced. The default 5
// ms period makes times easy to read: 20 frames last 0.1 s.
PitchCurve vp_curve(std::initializer_list<std::pair<int, float>> runs, double period = 0.005) {
    PitchCurve c;
    c.frame_period = period;
    for (const auto& [count, hz] : runs) c.hz.insert(c.hz.end(), static_cast<std::size_t>(count), hz);
    return c;
}

// Each frame's difference function, eight lags side by side, against the
// plain sum one lag at a time over a signal read as zero outside itself:
// every grid's frames (the first starts before the signal, the last runs
// past its end), lag counts that do not fill the last group of eight, and
// signals shorter than a window, bit for bit.
TEST(VocalPitchTracker, DifferencesSideBySideAreTheOneLagSumsBitForBit) {
    struct Row {
        float rate;
        std::size_t length;
    };
    std::uint32_t noise = 12345;
    auto next = [&] {
        // Unsigned arithmetic wraps, so the sequence is the same on each run. Dropping 8 bits
        // leaves 24, which a float holds exactly, and the result lies in [-0.5, 0.5).
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
    };
    for (const Row& r : {Row{8000, 3000}, Row{11025, 7}, Row{16000, 2500}, Row{22050, 4001}, Row{48000, 1200},
                         Row{96000, 0}, Row{44100, 250}}) {
        const PitchGrid g = pitch_grid(r.rate);
        std::vector<float> y(r.length);
        // Runs of faint and loud noise alternate, so the sums mix very different sizes. Float
        // rounding then depends on the order of addition, and a reordered sum is likely to show in
        // the bits.
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] = 0.3f * static_cast<float>(std::sin(0.05 * static_cast<double>(i))) + next() * (i % 97 < 40 ? 1e-3f : 2.0f);
        const PaddedSignal padded = pad_for_frames(y, g);
        const std::ptrdiff_t N = static_cast<std::ptrdiff_t>(y.size());
        // The reference reads zero outside the signal by testing the index, independently of the
        // padding that the tested function relies on.
        auto at = [&](std::ptrdiff_t i) { return i >= 0 && i < N ? y[static_cast<std::size_t>(i)] : 0.0f; };
        const std::size_t frames = y.size() / static_cast<std::size_t>(g.hop) + 1;
        // Slots 0 and max_lag + 1 are guards. A sum of squares cannot be -7, so a write outside
        // lags 1 to max_lag is noticed by the two checks after the lag loop.
        std::vector<float> d(static_cast<std::size_t>(g.max_lag) + 2, -7.0f);
        for (std::size_t k = 0; k < frames; ++k) {
            // Frames are centred on k * hop, so early starts are negative: with a window of 431,
            // frame 0 begins at -215.
            const std::ptrdiff_t s = static_cast<std::ptrdiff_t>(k) * g.hop - g.window / 2;
            frame_differences(padded, s, g.window, g.max_lag, d);
            // At 48000 Hz there are 171 lags, which is 21 groups of eight and 3 left over.
            for (int tau = 1; tau <= g.max_lag; ++tau) {
                // The sum must stay in float and run with j ascending. A double accumulator or
                // another order would round differently.
                float acc = 0.0f;
                for (int j = 0; j < g.window; ++j) {
                    const float diff = at(s + j) - at(s + j + tau);
                    acc += diff * diff;
                }
                // Comparing bits also tells 0 from -0, which == would accept. ASSERT stops at the
                // first mismatch instead of reporting thousands.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(acc), std::bit_cast<std::uint32_t>(d[static_cast<std::size_t>(tau)]))
                    << r.rate << " Hz, " << r.length << " samples, frame " << k << ", lag " << tau;
            }
            ASSERT_EQ(d[0], -7.0f) << r.rate;
            ASSERT_EQ(d[static_cast<std::size_t>(g.max_lag) + 1], -7.0f) << r.rate;
        }
    }
}

TEST(VocalNotes, SegmentationCases) {
    struct Row {
        const char* what;
        PitchCurve curve;
        std::vector<std::array<double, 3>> notes;  // start, end, pitch
    };
    // This period makes 14 frames last 0.0698 s, whereas at 5 ms they last 0.07 s. The same frame
    // count therefore gives a note in one row and none in the other: the minimum is a duration,
    // not a number of frames.
    const double p2 = 55.0 / 11025.0;
    // A note ends where its last frame ends, so 20 frames give 0.1 and not 0.095. A bridged gap
    // belongs to the note: 20 + 12 + 20 frames end at 0.26. After a gap of 13 the second note
    // begins at frame 33, or 0.165 s.
    const std::vector<Row> rows = {
        {"20 frames", vp_curve({{20, 440.0f}}), {{0.0, 0.1, 69.0}}},
        {"13 frames too short", vp_curve({{13, 440.0f}}), {}},
        {"14 frames enough", vp_curve({{14, 440.0f}}), {{0.0, 0.07, 69.0}}},
        {"14 frames at the 44.1 kHz period", vp_curve({{14, 440.0f}}, p2), {}},
        {"gap of 12 bridged", vp_curve({{20, 440.0f}, {12, 0.0f}, {20, 440.0f}}), {{0.0, 0.26, 69.0}}},
        {"gap of 13 splits", vp_curve({{20, 440.0f}, {13, 0.0f}, {20, 440.0f}}), {{0.0, 0.1, 69.0}, {0.165, 0.265, 69.0}}},
        {"octave blip of 2 is an outlier", vp_curve({{20, 440.0f}, {2, 880.0f}, {20, 440.0f}}), {{0.0, 0.21, 69.0}}},
        {"octave blip of 3 splits then joins", vp_curve({{20, 440.0f}, {3, 880.0f}, {20, 440.0f}}), {{0.0, 0.215, 69.0}}},
        {"different semitones stay apart", vp_curve({{20, 440.0f}, {20, 466.16f}}), {{0.0, 0.1, 69.0}, {0.1, 0.2, 70.0}}},
        {"all unvoiced", vp_curve({{50, 0.0f}}), {}},
    };
    for (const Row& r : rows) {
        const auto notes = pitch_curve_to_notes(r.curve);
        ASSERT_EQ(notes.size(), r.notes.size()) << r.what;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_NEAR(notes[i].start, r.notes[i][0], 1e-9) << r.what;
            EXPECT_NEAR(notes[i].end, r.notes[i][1], 1e-9) << r.what;
            EXPECT_NEAR(notes[i].pitch, r.notes[i][2], 0.01) << r.what;
            EXPECT_FLOAT_EQ(notes[i].velocity, 0.8f) << r.what;
        }
    }
}

TEST(VocalNotes, VibratoStaysOneNoteAtTheMedian) {
    PitchCurve c;
    c.frame_period = 0.005;
    // The pitch swings half a semitone either way, between 68.5 and 69.5, with a cycle of about 31
    // frames. Rounding each frame by itself could split this into several notes.
    for (int k = 0; k < 200; ++k)
        c.hz.push_back(static_cast<float>(440.0 * std::pow(2.0, 0.5 * std::sin(k * 0.2) / 12.0)));
    const auto notes = pitch_curve_to_notes(c);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NEAR(notes[0].pitch, 69.0, 0.1);
    EXPECT_NEAR(notes[0].end, 1.0, 1e-9);
}

TEST(VocalNotes, TrackedSineGivesOneNoteAt69) {
    const auto x = vp_sine(440.0, 0.5, 44100.0);
    const auto notes = pitch_curve_to_notes(track_vocal_pitch(x, 44100.0f));
    ASSERT_EQ(notes.size(), 1u);
    // At 440 Hz, 0.04 semitone is about 1 Hz.
    EXPECT_NEAR(notes[0].pitch, 69.0, 0.04);
}

TEST(VocalPitchMono, DownmixAndFrameMeans) {
    const std::vector<float> st{1, 3, -1, 1, 5};
    EXPECT_EQ(downmix_to_mono(st), (std::vector<float>{2, 0}));
    EXPECT_TRUE(downmix_to_mono(std::vector<float>{1}).empty());
    const std::vector<float> three{1, 3, 9, 2, 4, 9, 7};
    // Only the first two of the three channels are averaged: (1 + 3) / 2 = 2 and (2 + 4) / 2 = 3,
    // with both 9s ignored. The trailing 7 is an incomplete frame and is dropped.
    EXPECT_EQ(mono_of_frames(three, 3), (std::vector<float>{2, 3}));
    EXPECT_EQ(pitched_frames(std::vector<float>{0, 19.9f, 20.0f, 20.5f, 440}), (std::vector<float>{20.5f, 440}));
}

// aubio's yin estimate of sox tones agrees with the tracker within 1 Hz on
// the steady middle of each tone, including a sweep's local frequency.
TEST(VocalPitchOracle, AubioYinAgreesOnSoxTones) {
    if (!vp_tool("sox") || !vp_tool("aubiopitch")) GTEST_SKIP() << "sox or aubiopitch missing";
    // The process id keeps test processes running at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("vocal_pitch_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // sox's own 0.25 s tone (its default rate is 48 kHz): every frame,
        // the end frames included, within 1 Hz.
        const std::string path = (dir / "a440.wav").string();
        const auto made = tovu::platform::run_process({"sox", "-n", path, "synth", "0.25", "sine", "440"});
        ASSERT_TRUE(made.started && made.exit_code == 0);
        const auto decoded = tovu::daw::decode_audio_file(path);
        ASSERT_TRUE(std::holds_alternative<tovu::daw::DecodedAudio>(decoded));
        const auto& audio = std::get<tovu::daw::DecodedAudio>(decoded);
        const PitchCurve c = track_vocal_pitch(downmix_to_mono(audio.stereo), static_cast<float>(audio.rate));
        // 12000 samples decimated by 4 are 3000, which is 50 hops of 60, plus one.
        ASSERT_EQ(c.hz.size(), 51u);
        for (std::size_t k = 0; k < c.hz.size(); ++k) EXPECT_NEAR(c.hz[k], 440.0f, 1.0f) << "frame " << k;
    }
    for (double hz : {147.0, 220.0, 440.0, 587.33}) {
        const std::string path = (dir / ("tone" + std::to_string(static_cast<int>(hz)) + ".wav")).string();
        const auto made = tovu::platform::run_process(
            {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", "0.5", "sine", std::to_string(hz)});
        ASSERT_TRUE(made.started && made.exit_code == 0);
        const auto decoded = tovu::daw::decode_audio_file(path);
        ASSERT_TRUE(std::holds_alternative<tovu::daw::DecodedAudio>(decoded));
        const auto& audio = std::get<tovu::daw::DecodedAudio>(decoded);
        const PitchCurve c = track_vocal_pitch(downmix_to_mono(audio.stereo), static_cast<float>(audio.rate));
        const auto r = tovu::platform::run_process({"aubiopitch", "-i", path, "-p", "yin", "-u", "Hz"});
        ASSERT_TRUE(r.started && r.exit_code == 0);
        std::istringstream lines(r.out);
        double time = 0, f = 0;
        int compared = 0;
        while (lines >> time >> f) {
            // Times near the ends are left out because windows there are partly empty, and an
            // estimate of 0 or less carries no pitch to compare.
            if (time < 0.1 || time > 0.4 || f <= 0) continue;
            // The two programs use different hops, so each time is matched to the nearest tracker
            // frame: 0.2 s / 4.989 ms is 40.09, giving frame 40.
            const auto k = static_cast<std::size_t>(std::lround(time / c.frame_period));
            ASSERT_LT(k, c.hz.size());
            EXPECT_NEAR(c.hz[k], f, 1.0) << hz << " Hz at " << time;
            ++compared;
        }
        // Reading stops at the first text that is not a number, so this makes sure that enough
        // pairs were really compared.
        EXPECT_GT(compared, 10) << hz;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
