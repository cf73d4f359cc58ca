// The slicer's saved pairs, its text commands and queries, the two offline
// renderers and the built-in kits with the asset folder they load from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "daw/inst/instrument_factory.h"
#include "daw/slicer/slicer_audio_cache.h"
#include "daw/slicer/slicer_presets.h"
#include "daw/slicer/tovu_slicer.h"
#include "daw/util/sample_reductions.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own and an empty decoded-file cache, plus helpers that write
// sound files and look up saved pairs.
class SlicerState : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs that go on at the same time apart, and the test name
        // keeps the tests of one run apart.
        dir_ = fs::temp_directory_path() / ("tovu_slcstate_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // The cache outlives a single slicer, so without this a test could start with files
        // decoded by the one before it.
        slicer_audio_cache_clear();
    }
    // Runs even when an ASSERT ends the test early, so neither the folder nor the TDQ_DIR set by
    // the kit tests reaches the next test.
    void TearDown() override {
        ::unsetenv("TDQ_DIR");
        fs::remove_all(dir_);
    }

    // `frames` frames of a 440 Hz tone, or of clicks every `click` frames.
    std::string wav(const fs::path& path, std::size_t frames, std::size_t click = 0, std::uint32_t rate = 44100) {
        std::vector<float> s(2 * frames);
        for (std::size_t i = 0; i < frames; ++i) {
            float v = 0.4f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate));
            // With `click` set, the first 200 frames of each period hold a burst of about 21
            // frames per cycle (2 pi / 0.3) and the rest is silence. The phase restarts at each
            // click, so all clicks are alike.
            if (click) v = (i % click) < 200 ? 0.8f * static_cast<float>(std::sin(0.3 * static_cast<double>(i % click))) : 0.0f;
            s[2 * i] = s[2 * i + 1] = v;
        }
        fs::create_directories(path.parent_path());
        // The writer's result tests true on failure. An ASSERT cannot stand here, because it
        // returns without a value and this function returns a string.
        EXPECT_FALSE(write_stereo_wav16(path.string(), s, rate));
        return path.string();
    }

    // Answers the first pair of that name, or NaN if there is none. NaN equals nothing, so an
    // EXPECT_EQ on a missing pair fails instead of matching by chance.
    float param_of(const OwnedParams& p, std::string_view name) {
        for (const OwnedParam& x : p)
            if (x.name == name) return x.value;
        return NAN;
    }
    bool has_pair(const OwnedParams& p, std::string_view name) { return !std::isnan(param_of(p, name)); }

    fs::path dir_;
};

TEST_F(SlicerState, PairsWriteOnlyWhatDiffersAndReadBack) {
    TovuSlicer s(48000);
    // The five modes lie a quarter apart in the order the "modes" query lists them: 0.5 is
    // syllables, 0.75 equal and 1.0 manual.
    s.set_param("mode", 0.75f);
    // "open" answers the slice count first. Sixteen comes from the default "count" of 0.2258 over
    // the range 2 to 64: 2 + 62 * 0.2258 = 16.
    ASSERT_EQ(s.command("open", {}, wav(dir_ / "t.wav", 44100))[0], 16.0);
    s.slices_mut()[2].choke = 0;
    s.slices_mut()[3].gain = -6;
    // One span without an end, holding the notes C, E and G in A minor: 1 stands for minor and 9
    // for the tonic A.
    s.set_timeline({SlicerChordSpan{{0, 4, 7}, 0, std::numeric_limits<double>::max(), 1, 9}});
    const double sync[] = {120, 0.0, 51.0};  // slice 3
    s.slices_mut()[3].cents = -50;
    s.slices_mut()[3].semis = -2;
    // The plan is worked out from the slice as it stands at this call, so the transposition has to
    // be set first. Key 51 is three above the root 48, hence slice 3, and -2 semitones with -50
    // cents make -250.
    s.command("sync", sync, "");
    ASSERT_EQ(s.plan().size(), 1u);
    EXPECT_EQ(s.plan()[0], (PitchPlanEntry{3, -250}));
    const OwnedParams p = s.params_owned();
    // The 17 parameters come first, then "tune.ref" and "slices", so places 17 and 18 must exist
    // before they are read.
    ASSERT_GE(p.size(), 19u);
    EXPECT_EQ(p[17].name, "tune.ref");
    EXPECT_EQ(p[18].name, "slices");
    EXPECT_EQ(p[18].value, 16.0f);
    // A default slice: its start and its end only; choke 0 is written, 1 is not.
    EXPECT_TRUE(has_pair(p, "s0.start"));
    EXPECT_TRUE(has_pair(p, "s0.end"));
    EXPECT_FALSE(has_pair(p, "s0.choke"));
    EXPECT_FALSE(has_pair(p, "s0.gain"));
    EXPECT_EQ(param_of(p, "s2.choke"), 0.0f);
    EXPECT_EQ(param_of(p, "s3.gain"), -6.0f);
    // A plan entry is packed into one number as slice * 10000 + 5000 + cents: 30000 + 5000 - 250.
    // The 5000 keeps negative cents from borrowing from the slice number.
    EXPECT_EQ(param_of(p, "plan0"), 34750.0f);
    // The key is packed as 12 for minor plus the tonic 9.
    EXPECT_EQ(param_of(p, "tl0.k"), 21.0f);
    // The chord is a mask with one bit per pitch class: 1 + 16 + 128 for C, E and G.
    EXPECT_EQ(param_of(p, "tl0.c"), 145.0f);
    // An open end, held as the largest double, is written as -1.
    EXPECT_EQ(param_of(p, "tl0.e"), -1.0f);

    TovuSlicer back(48000);
    back.set_params(p);
    EXPECT_TRUE(back.keep_slices());  // no audio yet: the next load keeps them
    ASSERT_EQ(back.slices().size(), 16u);
    for (std::size_t i = 0; i < 16; ++i)
        for (int f = 0; f < kSliceFieldCount; ++f)
            EXPECT_EQ(slice_get_field(back.slices()[i], f), slice_get_field(s.slices()[i], f)) << i << " " << f;
    EXPECT_EQ(back.plan(), s.plan());
    ASSERT_EQ(back.timeline().size(), 1u);
    EXPECT_EQ(back.query("timeline"), "0.00\tA minor\tC E G");
    // Writing the restored state must give the same pairs in the same order, which also covers
    // what the checks above do not name.
    EXPECT_EQ(back.params_owned(), p);
}

TEST_F(SlicerState, StateLoadKeepsItsBounds) {
    TovuSlicer s(48000);
    s.set_param("mode", 0.75f);
    s.command("open", {}, wav(dir_ / "t.wav", 44100));
    ASSERT_EQ(s.slices().size(), 16u);
    // "slices" 0 leaves the slices alone and detects nothing.
    s.set_params(std::vector<OwnedParam>{{"slices", 0}, {"s0.start", 5}});
    EXPECT_EQ(s.slices().size(), 16u);
    // Without slice pairs and with audio it slices again in the present mode.
    s.set_params(std::vector<OwnedParam>{{"count", 0}});
    EXPECT_EQ(s.slices().size(), 2u);

    // Pairs with odd names. "tl+1.s" is still read as index 1, so the timeline grows to two spans
    // and the second starts at 2. "plan+7" carries 15100, which is slice 1 raised by 100 cents.
    std::vector<OwnedParam> pairs = {{"s200.start", 5}, {"tl4000000000.s", 1}, {"tl+1.s", 2}, {"tl1.x", 9},
                                     {"plan+7", 10000 + 5100}, {"planx", 1}};
    // 600 different entries, more than the plan holds. For i = 3 the value is 15003: slice 1, 3
    // cents.
    for (int i = 0; i < 600; ++i) pairs.push_back({"plan" + std::to_string(i), 10000.0f * (i % 2) + 5000 + i});
    TovuSlicer t(48000);
    t.set_params(pairs);
    EXPECT_TRUE(t.slices().empty());  // index 200 is past the 128 slices
    ASSERT_EQ(t.timeline().size(), 2u);  // the huge index is not allocated
    EXPECT_EQ(t.timeline()[1].start, 2.0);
    ASSERT_EQ(t.plan().size(), 512u);
    // This entry came from "plan+7", the first valid plan pair in the list. Entries keep the order
    // in which they are given, whatever number their name carries.
    EXPECT_EQ(t.plan()[0], (PitchPlanEntry{1, 100}));
    // The same cap on the command.
    const double many[] = {4e9, 0, -1, 0, 1};
    // The first number claims four billion spans with just four numbers behind it, so the claim
    // must be cut to the cap before memory is taken for it.
    EXPECT_EQ(t.command("timeline", many, "")[0], static_cast<double>(kMaxChordSpans));

    // A start at or past the last 32-bit frame, read without audio: the
    // slice still ends after it (its end once wrapped round to 0), and the
    // saved pairs read back to the same slices.
    for (float start : {1.0888e27f, 4294967295.0f, 4294967296.0f}) {
        TovuSlicer u(48000);
        // A float cannot hold 4294967295 and rounds it to 2^32, so all three starts lie beyond
        // what a 32-bit frame number can store. Slice 1 is given no end and must get one.
        u.set_params(std::vector<OwnedParam>{{"s0.start", 0}, {"s0.end", 100}, {"s1.start", start}});
        ASSERT_EQ(u.slices().size(), 2u) << start;
        for (const SlicerSlice& sl : u.slices()) EXPECT_GT(sl.end, sl.start) << start;
        TovuSlicer back(48000);
        back.set_params(u.params_owned());
        ASSERT_EQ(back.slices().size(), 2u) << start;
        EXPECT_GT(back.slices()[1].end, back.slices()[1].start) << start;
    }
}

TEST_F(SlicerState, GivenSlicesSurviveTheLoad) {
    const std::string file = wav(dir_ / "kit.wav", 44100);
    // Two more than the 128 a slicer holds; the surplus at the end is dropped. The last slice kept
    // ends at 127 * 300 + 250 = 38350, inside the 44100 frames, so fitting to the file changes
    // nothing. The gaps of 50 frames must survive as well.
    std::vector<SlicerSlice> given(130);
    for (std::size_t i = 0; i < given.size(); ++i) {
        given[i].start = static_cast<std::uint32_t>(i * 300);
        given[i].end = static_cast<std::uint32_t>(i * 300 + 250);
        given[i].semis = 2;
    }
    // Covers a mode that must give way to manual, a root written as key / 127, a stretch above 1
    // that is clamped, and an unknown name that is ignored.
    const std::vector<std::pair<std::string, float>> params = {
        {"mode", 0.0f}, {"root", 36.0f / 127}, {"stretch", 3.0f}, {"nothing", 1.0f}};
    const auto slicer = slicer_with_slices(44100, file, given, params);
    EXPECT_EQ(slicer->mode(), 4);  // manual, whatever was asked
    EXPECT_EQ(slicer->root_key(), 36);
    EXPECT_EQ(slicer->param(kSlcStretch), 1.0f);
    ASSERT_EQ(slicer->slices().size(), 128u);
    EXPECT_EQ(slicer->slices()[5].start, 1500u);
    EXPECT_EQ(slicer->slices()[5].end, 1750u);
    EXPECT_EQ(slicer->slices()[5].semis, 2);
    EXPECT_NE(slicer->audio(), nullptr);
    EXPECT_FALSE(slicer->keep_slices());  // the load used them

    // A failed load keeps the path, with forward slashes, and the slices. The flag stays set, so a
    // later load that succeeds can still use them.
    const auto missing = slicer_with_slices(44100, "C:\\vox\\gone.wav", {given[0], given[1]}, {});
    EXPECT_EQ(missing->loaded_path(), "C:/vox/gone.wav");
    EXPECT_EQ(missing->slices().size(), 2u);
    EXPECT_TRUE(missing->keep_slices());
    EXPECT_EQ(missing->audio(), nullptr);
}

TEST_F(SlicerState, QueriesAndUnknownNames) {
    TovuSlicer s(48000);
    EXPECT_EQ(s.query("modes"), "transients\nbeats\nsyllables\nequal\nmanual");
    EXPECT_EQ(s.query("ref"), "0");
    EXPECT_EQ(s.query("kit"), "");
    EXPECT_EQ(s.query("how"), "");
    EXPECT_EQ(s.query("nothing"), "");
    EXPECT_TRUE(s.command("nothing", {}, "").empty());
    const double r[] = {3.7};
    // The reference is cut to a whole number, 3.7 to 3, and the command answers 1 for having taken
    // it.
    EXPECT_EQ(s.command("reference", r, ""), std::vector<double>{1.0});
    EXPECT_EQ(s.query("ref"), "3");
    // Without audio there is no tempo to report, and the last number is the slicer's own output
    // rate.
    EXPECT_EQ(s.command("bpm", {}, ""), (std::vector<double>{0, 0, 48000}));
    EXPECT_EQ(s.command("count", {}, ""), std::vector<double>{0});
    EXPECT_TRUE(s.command("peaks", {}, "").empty());
    EXPECT_TRUE(s.command("bake", {}, "").empty());
    EXPECT_EQ(s.command("open", {}, (dir_ / "missing.wav").string()), std::vector<double>{-1});
    EXPECT_NE(s.query("error").find("missing.wav: "), std::string::npos);
    // For a file that cannot be read "load" answers 0 where "open" answers -1. The path is stored
    // all the same, with its backslash turned round.
    EXPECT_EQ(s.command("load", {}, "a\\b.wav"), std::vector<double>{0});
    EXPECT_EQ(s.query("config"), "a/b.wav");
    EXPECT_EQ(s.query("file"), "a/b.wav");
}

TEST_F(SlicerState, SliceEdits) {
    TovuSlicer s(44100);
    s.set_param("mode", 0.75f);
    s.command("open", {}, wav(dir_ / "t.wav", 44100));
    ASSERT_EQ(s.slices().size(), 16u);
    const std::uint32_t next = s.slices()[2].start;
    // The end of contiguous slices follows the next start again.
    const double set_end[] = {1, 1, 100};
    // The command still answers 1, although the 100 it was given does not remain as the end.
    EXPECT_EQ(s.command("set", set_end, ""), std::vector<double>{1});
    EXPECT_EQ(s.slices()[1].end, next);
    // Index 16 is one past the last of 16 slices, so the edit is refused with 0. Field 2 is the
    // gain, as in "set_all" below, which takes no slice index.
    const double set_far[] = {16, 2, -3};
    EXPECT_EQ(s.command("set", set_far, ""), std::vector<double>{0});
    const double gain_all[] = {2, -6};
    s.command("set_all", gain_all, "");
    for (const SlicerSlice& sl : s.slices()) EXPECT_EQ(sl.gain, -6.0f);

    // "move" keeps 16 frames from the neighbours and makes the mode manual.
    const double mv[] = {2, 0};
    // The answer is the index of the moved slice. Frame 0 lies before slice 1, so the start stops
    // 16 frames after that neighbour's.
    EXPECT_EQ(s.command("move", mv, ""), std::vector<double>{2});
    EXPECT_EQ(s.slices()[2].start, s.slices()[1].start + 16);
    EXPECT_EQ(*s.get_param("mode"), 1.0f);
    const double mv_bad[] = {99, 0};
    EXPECT_EQ(s.command("move", mv_bad, ""), std::vector<double>{-1});

    // "add" lands on a zero crossing and answers the new slice's index.
    const double add[] = {30000};
    const auto added = s.command("add", add, "");
    ASSERT_EQ(added.size(), 1u);
    // A refusal is -1, which would turn into a huge index in the next step, so the test must stop
    // here.
    ASSERT_GE(added[0], 0);
    const std::uint32_t at = s.slices()[static_cast<std::size_t>(added[0])].start;
    // The difference is taken in signed numbers, since an unsigned one would wrap for a start
    // below 30000. A 440 Hz tone crosses zero about every 50 frames at this rate, so a crossing
    // lies within 64.
    EXPECT_LE(std::abs(static_cast<long>(at) - 30000), 64);
    EXPECT_EQ(s.slices().size(), 17u);
    const double del[] = {static_cast<double>(added[0])};
    EXPECT_EQ(s.command("del", del, ""), std::vector<double>{1});
    EXPECT_EQ(s.slices().size(), 16u);
    EXPECT_EQ(s.command("reslice", {}, ""), std::vector<double>{16});  // manual keeps them

    // 128 slices: "add" refuses.
    s.set_param("mode", 0.75f);
    // Leaving manual mode cuts again, and "count" 1.0 gives 64 slices; the loop adds the rest. Its
    // limit of 200 tries ends the test even if adds are refused.
    s.set_param("count", 1.0f);
    for (int i = 0; s.slices().size() < 128 && i < 200; ++i) {
        const double x[] = {100.0 + 311.0 * i};
        s.command("add", x, "");
    }
    ASSERT_EQ(s.slices().size(), 128u);
    EXPECT_EQ(s.command("add", add, ""), std::vector<double>{-1});
    // One slice cannot be deleted.
    TovuSlicer one(44100);
    // Manual mode has no cuts of its own to make, so a fresh file becomes one slice.
    one.set_param("mode", 1.0f);
    one.command("open", {}, wav(dir_ / "u.wav", 2000));
    ASSERT_EQ(one.slices().size(), 1u);
    const double zero[] = {0};
    EXPECT_EQ(one.command("del", zero, ""), std::vector<double>{0});
}

TEST_F(SlicerState, PeaksSlicesAndTracker) {
    TovuSlicer s(44100);
    s.set_param("mode", 0.75f);
    s.set_param("count", 0.0f);
    ASSERT_EQ(s.command("open", {}, wav(dir_ / "tone.wav", 44100)), std::vector<double>{2});
    const double four[] = {4};
    // Four windows are asked for and eight given, each with a minimum and a maximum.
    EXPECT_EQ(s.command("peaks", four, "").size(), 16u);  // at least 8 windows
    const auto report = s.command("slices", {}, "");
    // The report has 17 numbers per slice. Places 14 and 15 hold the detected pitch, 69 for the
    // 440 Hz tone, and its confidence. Place 16 is 69 as well while tuning is off.
    ASSERT_EQ(report.size(), 34u);
    EXPECT_NEAR(report[14], 69.0, 0.2);
    EXPECT_GT(report[15], 0.3);
    EXPECT_NEAR(report[16], 69.0, 0.2);
    // Tuned to C# major (no A in it) the tone's slices move a semitone.
    s.set_param("tune", 1.0f);
    s.set_timeline({SlicerChordSpan{{}, 0, std::numeric_limits<double>::max(), 0, 1}});
    // Three (beat, key) pairs and a leftover 1 that is ignored; each pair answers five numbers.
    // Key 47 lies below the root and key 60 would be slice 12 of two, so both answer -1 for the
    // slice.
    const double pairs[] = {0, 48, 0, 47, 4, 60, 1};
    const auto t = s.command("tracker", pairs, "");
    ASSERT_EQ(t.size(), 15u);
    EXPECT_EQ(t[0], 0);
    // A is missing from C# major, and G# and A# are equally near, so either direction is accepted.
    EXPECT_NEAR(std::abs(t[1]), 100, 25);
    EXPECT_EQ(t[4], 1);  // choke group
    EXPECT_EQ(t[5], -1);
    EXPECT_EQ(t[10], -1);
}

TEST(SlicerPeaks, EveryFrameOfAShortFile) {
    const fs::path p = fs::temp_directory_path() / ("tovu_slcpeaks_" + std::to_string(::getpid()) + ".wav");
    std::vector<float> s(200);
    for (std::size_t i = 0; i < 100; ++i) s[2 * i] = s[2 * i + 1] = (i == 30 ? -0.5f : (i == 80 ? 0.25f : 0.0f));
    ASSERT_FALSE(write_stereo_wav16(p.string(), s, 8000));
    TovuSlicer sl(48000);
    sl.command("open", {}, p.string());
    const double n[] = {8};
    // 100 frames over 8 windows are 12.5 each, and each window gives its minimum, then its
    // maximum. The dip at frame 30 is therefore at place 2 * 2 and the peak at frame 80 at 2 * 6 +
    // 1.
    const auto peaks = sl.command("peaks", n, "");
    ASSERT_EQ(peaks.size(), 16u);
    EXPECT_NEAR(peaks[4], -0.5, 0.001);  // window 2 holds frames 25..37
    EXPECT_NEAR(peaks[13], 0.25, 0.001);  // window 6 holds frames 75..87
    fs::remove(p);
}

TEST_F(SlicerState, RollPatterns) {
    TovuSlicer s(44100);
    s.set_param("mode", 0.75f);
    s.command("open", {}, wav(dir_ / "t.wav", 88200));  // two seconds, 16 slices of 1/8 s
    const double in_order[] = {120, 0, 0};
    // The arguments are tempo, pattern and seed. Each note is four numbers: start beat, length in
    // beats, key and velocity. An eighth of a second at 120 BPM is a quarter beat, so the second
    // note starts at 0.25 on key 49.
    const auto notes = s.command("roll", in_order, "");
    ASSERT_EQ(notes.size(), 64u);
    EXPECT_EQ(notes[0], 0);
    EXPECT_NEAR(notes[1], 0.25, 1e-3);
    EXPECT_EQ(notes[2], 48);
    EXPECT_NEAR(notes[3], 0.85, 1e-6);
    EXPECT_NEAR(notes[4], 0.25, 1e-3);
    EXPECT_EQ(notes[6], 49);
    // Shuffled: the first slice stays first, the keys are a permutation.
    const double shuffled[] = {120, 1, 9};
    const auto sh = s.command("roll", shuffled, "");
    ASSERT_EQ(sh.size(), 64u);
    EXPECT_EQ(sh[2], 48);
    std::vector<double> keys;
    for (std::size_t i = 2; i < sh.size(); i += 4) keys.push_back(sh[i]);
    std::sort(keys.begin(), keys.end());
    // Once sorted, the keys must run from 48 to 63 without a gap, which shows that no slice was
    // lost or played twice.
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], 48.0 + static_cast<double>(i));
    EXPECT_EQ(s.command("roll", shuffled, ""), sh);  // the seed fixes it
    // Rolls (slices of a quarter beat or more): more notes than slices for some seed.
    bool rolled = false;
    for (double seed = 0; seed < 8 && !rolled; ++seed) {
        // At 130 BPM an eighth of a second is 0.27 beats, clearly above the quarter beat a roll
        // needs; at 120 it would sit right on the limit. Several seeds are tried because a single
        // one may bring no roll.
        const double st[] = {130, 2, seed};
        rolled = s.command("roll", st, "").size() > 64u;
    }
    EXPECT_TRUE(rolled);
    // Two slices shuffle to themselves.
    TovuSlicer two(44100);
    two.set_param("mode", 0.75f);
    two.set_param("count", 0.0f);
    two.command("open", {}, wav(dir_ / "u.wav", 44100));
    const double sh2[] = {120, 1, 5};
    const double plain[] = {120, 0, 5};
    EXPECT_EQ(two.command("roll", sh2, ""), two.command("roll", plain, ""));
}

TEST_F(SlicerState, BakeIsBounded) {
    TovuSlicer s(44100);
    s.set_param("mode", 0.75f);
    s.command("open", {}, wav(dir_ / "t.wav", 44100));
    // The slice index and the transposition in cents.
    const double plain[] = {0, 0};
    const auto a = s.command("bake", plain, "");
    // The answer opens with the rate, the loop start and the loop end, and the samples follow.
    // Having more than three numbers keeps the unsigned subtraction below from wrapping.
    ASSERT_GT(a.size(), 3u);
    EXPECT_EQ(a[0], 44100);
    EXPECT_EQ(a[1], -1);
    const std::size_t n = a.size() - 3;
    EXPECT_NEAR(static_cast<double>(n), 44100.0 / 16, 2);
    const double up[] = {0, 1200};
    // 1200 cents are an octave up: read at twice the speed, the slice comes out half as long,
    // about 1378 samples instead of 2756.
    EXPECT_NEAR(static_cast<double>(s.command("bake", up, "").size() - 3), n / 2.0, 3);
    // Far past four octaves the copy is no longer than sixteen times the slice.
    const double down[] = {0, -120000};
    EXPECT_LE(s.command("bake", down, "").size() - 3, 16 * n + 16);
    s.slices_mut()[0].loop = true;
    const auto looped = s.command("bake", plain, "");
    // With the loop on, the start is 0 where it was -1, and the end is the number of samples
    // baked.
    EXPECT_EQ(looped[1], 0);
    EXPECT_EQ(looped[2], static_cast<double>(looped.size() - 3));
    const double past[] = {99, 0};
    EXPECT_TRUE(s.command("bake", past, "").empty());
}

TEST_F(SlicerState, KitsLoadFromTheAssetFolder) {
    ::setenv("TDQ_DIR", dir_.c_str(), 1);
    EXPECT_EQ(workstation_asset_dir(), dir_);  // used without a check
    ASSERT_EQ(slicer_presets().size(), 14u);
    // The files need the exact names the kits ask for. This one has eight clicks, one each quarter
    // second.
    wav(dir_ / "samples/Stabs/stabs_razuv_minor_chords.wav", 8 * 11025, 11025);
    wav(dir_ / "samples/FX/fx_hits_cinema.wav", 6 * 8000);
    // Clicks 3891 frames apart are sixteenths at 170 BPM: 44100 * 60 / 170 / 4. One second holds
    // eleven of them, so the beat grid has more than eight slices to find.
    wav(dir_ / "samples/Breaks/break_amenish_170bpm.wav", 44100, 3891);

    auto inst = make_instrument("slicer", 44100);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->name(), "Tovu Slicer");
    EXPECT_EQ(inst->preset_names().size(), 14u);
    // Moves the root off its default, so that the check after the preset shows the kit put it back
    // to 48 / 127.
    inst->set_param("root", 0.5f);
    // Kit names match without regard to case, and the query answers with the kit's own spelling.
    inst->load_preset("amen-ish break 170");
    EXPECT_EQ(inst->query("kit"), "Amen-ish Break 170");
    EXPECT_EQ(*inst->get_param("grid"), 1.0f);
    EXPECT_FLOAT_EQ(*inst->get_param("root"), 0.37795275f);
    EXPECT_EQ(inst->command("bpm", {}, "")[0], 170.0);
    EXPECT_GT(inst->command("count", {}, "")[0], 8.0);
    EXPECT_NE(inst->query("how").find("Beats 1/16"), std::string::npos);

    inst->load_preset("Chord Stabs");
    const auto rep = inst->command("slices", {}, "");
    ASSERT_GE(rep.size(), 17u * 4);
    for (std::size_t i = 13; i < rep.size(); i += 17) EXPECT_EQ(rep[i], 0.0);
    inst->load_preset("FX Hits");
    EXPECT_EQ(inst->command("count", {}, "")[0], 6.0);
    EXPECT_EQ(inst->query("kit"), "FX Hits");

    // A kit whose file is missing: its settings, no audio, the reason kept.
    inst->load_preset("Deep Ad-Libs");
    EXPECT_EQ(inst->command("count", {}, "")[0], 0.0);
    EXPECT_FLOAT_EQ(*inst->get_param("amount"), 0.6f);
    EXPECT_NE(inst->query("error").find("yeah_adlib_1.wav"), std::string::npos);
    // An unknown name changes nothing: the kit loaded before stays the current one.
    inst->load_preset("no such kit");
    EXPECT_EQ(inst->query("kit"), "Deep Ad-Libs");

    EXPECT_EQ(inst->preset_info("FX HITS").substr(0, 22), "Impacts, sub drops, ri");
    EXPECT_NE(inst->preset_info("fx hits").find(" How to use it: Equal, 6 slices"), std::string::npos);
    EXPECT_EQ(inst->preset_info("nothing"), "");
    const auto entries = inst->preset_entries();
    ASSERT_EQ(entries.size(), 14u);
    EXPECT_EQ(entries[0], (PresetEntry{"Trap Yo Roll", "Shouts"}));
    EXPECT_EQ(entries[10], (PresetEntry{"Vocal Phrase Chops", "Vocal Phrases"}));
    EXPECT_EQ(entries[13], (PresetEntry{"FX Hits", "FX"}));

    // Paths: an existing one stays, one below the asset folder is found there.
    EXPECT_EQ(resolve_sample_path(""), "");
    EXPECT_EQ(resolve_sample_path("samples/FX/fx_hits_cinema.wav"), (dir_ / "samples/FX/fx_hits_cinema.wav").string());
    // A path found in neither place comes back as given, so a later load can name it in its error.
    EXPECT_EQ(resolve_sample_path("nowhere.wav"), "nowhere.wav");
    EXPECT_EQ(preset_sample_path(slicer_presets()[13]), fs::canonical(dir_ / "samples/FX/fx_hits_cinema.wav").string());
}

TEST_F(SlicerState, AssetFolderWithoutTheVariable) {
    ::unsetenv("TDQ_DIR");
    // The working folder belongs to the whole process. It is put back straight after the lookup,
    // before a check can fail, and so that TearDown does not remove the folder the process stands
    // in.
    const fs::path keep = fs::current_path();
    fs::create_directories(dir_ / "work/samples");
    fs::current_path(dir_ / "work");
    const fs::path found = workstation_asset_dir();
    fs::current_path(keep);
    // The executable's folders come first; the test runner has no samples beside it.
    EXPECT_EQ(fs::canonical(found), fs::canonical(dir_ / "work"));
    // A preset path loses the long-path prefix and reads with forward slashes.
    ::setenv("TDQ_DIR", "\\\\?\\C:\\kits", 1);
    EXPECT_EQ(preset_sample_path(slicer_presets()[13]), "C:/kits/samples/FX/fx_hits_cinema.wav");
    // A value that is not UTF-8 counts as unset.
    ::setenv("TDQ_DIR", "/tmp/\xff\xfe", 1);
    // The bytes 0xff and 0xfe do not occur in UTF-8, so the lookup has to pass over the variable
    // and go on as if it were not there.
    EXPECT_NE(workstation_asset_dir(), fs::path("/tmp/\xff\xfe"));
}

}  // namespace
}  // namespace tovu::daw

namespace tovu::daw {
namespace {

// Five sung syllables with gaps: the syllables mode gives a slice to each.
TEST(SlicerSyllables, EverySyllableItsSlice) {
    const std::uint32_t rate = 44100;
    std::vector<float> s;
    for (int k = 0; k < 5; ++k) {
        // A quarter second of tone, 20 Hz higher for each syllable. The two factors with 50 fade
        // it in and out over 20 ms, so its edges make no click that could pass for an onset.
        for (std::size_t i = 0; i < rate / 4; ++i) {
            const double t = static_cast<double>(i) / rate;
            const float v = static_cast<float>(0.5 * std::sin(2 * M_PI * (220 + 20 * k) * t) * std::min(1.0, t * 50) *
                                               std::min(1.0, (0.25 - t) * 50));
            s.push_back(v);
            s.push_back(v);
        }
        s.insert(s.end(), rate / 4, 0.0f);  // an eighth of a second of silence (stereo)
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tovu_slcsyl_" + std::to_string(::getpid()) + ".wav")).string();
    ASSERT_FALSE(write_stereo_wav16(path, s, rate));
    TovuSlicer sl(48000);
    sl.set_param("mode", 0.5f);
    ASSERT_EQ(sl.command("open", {}, path), std::vector<double>{5});
    // A tone and its gap last 0.375 s, which puts the second syllable near frame 16537. The lower
    // limit is the wider one, as a slice may begin in the gap before its syllable.
    EXPECT_LT(sl.slices()[1].start, static_cast<std::uint32_t>(0.375 * rate + 2000));
    EXPECT_GT(sl.slices()[1].start, static_cast<std::uint32_t>(0.375 * rate - 4000));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tovu::daw
