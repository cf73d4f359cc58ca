// The a-cappella record's analyses: audio fitted to the medley, key, bar
// phase, hook phrases, tempo sources and the medley tempo; with click tracks
// from sox checked against aubio's beat tracker and a sung take from espeak-ng.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

#include "daw/analysis/tempo_estimate.h"
#include "daw/chops/chop_slicing.h"
#include "daw/sampler/sample_decode.h"
#include "medley/acap_record.h"
#include "platform/process_runner.h"

namespace tovu::medley {
namespace {

namespace fs = std::filesystem;
using daw::chops::Chop;
using daw::chops::ChopPhrase;
using daw::chops::ChopSet;

// Takes the largest absolute sample over both interleaved channels. The fold starts at 0, so an
// empty buffer counts as silence and gives 0.
float peak_of(const std::vector<float>& v) {
    float p = 0;
    for (float x : v) p = std::max(p, std::abs(x));
    return p;
}

// Builds interleaved stereo by pushing the same value twice per frame, so the vector holds two
// floats a frame: 0.2 seconds at 44100 is about 8820 frames and 17640 values. The rate is not
// stored with the samples, so a caller has to keep track of it.
std::vector<float> sine_stereo(double seconds, float amplitude, double hz = 220, std::uint32_t rate = 44100) {
    std::vector<float> out;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = amplitude * static_cast<float>(std::sin(2 * 3.14159265358979 * hz * i / rate));
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

TEST(AcapRecord, PreparedAudioIsRaisedOnlyWhenQuiet) {
    // A peak of 0.5 is raised to 0.9; 0.8, 1.3 and silence stay as they are.
    const std::vector<float> quiet = sine_stereo(0.2, 0.5f);
    // The stretch of 1.0 and the zero third argument ask for no fitting, so the gain is the one
    // change that can show here.
    EXPECT_NEAR(peak_of(prepare_acapella_audio(quiet, 1.0, 0.0)), 0.9f, 1e-4);
    for (float amplitude : {0.8f, 1.3f, 0.0f}) {
        const std::vector<float> in = sine_stereo(0.2, amplitude);
        // Whole vectors are compared, so an unchanged take must come back sample for sample. That
        // rules out a pass through the stretcher at ratio 1.0, a pull-down of the 1.3 peak, and a
        // gain of 0.9 / peak for silence, which would divide by zero.
        EXPECT_EQ(prepare_acapella_audio(in, 1.0, 0.0), in) << amplitude;
    }
    // Empty audio must come back empty even when a real stretch and a nonzero third argument ask
    // for work.
    EXPECT_TRUE(prepare_acapella_audio({}, 1.5, 2.0).empty());
}

TEST(AcapRecord, TinyRatiosCopyAndRealOnesStretch) {
    // Amplitude 0.8 is a level that the peak gain leaves alone, so a difference from the input
    // below can come from the fitting alone.
    const std::vector<float> in = sine_stereo(1.0, 0.8f);
    // Both numbers are close enough to neutral to count as no change: 0.00005 away from ratio 1
    // and 0.0005 away from 0. The copy has to be exact.
    EXPECT_EQ(prepare_acapella_audio(in, 1.00005, 0.0005), in);
    const std::vector<float> longer = prepare_acapella_audio(in, 1.5, 0);
    // The stretch is a length factor: 1.5 turns one second into about one and a half. The 0.02
    // leaves room for a stretcher that does not end on the exact frame.
    EXPECT_NEAR(static_cast<double>(longer.size()) / in.size(), 1.5, 0.02);
    // Sets the other side of the tolerance: a ratio 0.001 away from 1 must already be worked on,
    // not copied.
    EXPECT_NE(prepare_acapella_audio(in, 1.001, 0), in);
}

// Makes a voiced chop with a pitch in semitones, where 60 is C. A default Chop counts as unvoiced
// in these tests, so voiced has to be set for the pitch to be heard by the analyses.
Chop pitched_chop(double start, double len, float pitch, float weight = 1) {
    Chop c;
    c.start_beat = start;
    c.len_beats = len;
    c.voiced = 1;
    c.pitch = pitch;
    c.score = weight;
    return c;
}

TEST(AcapRecord, KeyFromChops) {
    ChopSet none;
    // No chops at all, and chops without a voiced one, both give no key. Callers must test the
    // optional before reading a tonic.
    EXPECT_FALSE(key_from_chops(none));
    ChopSet unvoiced;
    unvoiced.chops.push_back(Chop{});
    EXPECT_FALSE(key_from_chops(unvoiced));

    // A minor: A, C, E weigh most; C major's own notes outweighed.
    ChopSet a_minor;
    // The two chops at exactly 57.0 get 2 beats and the others 0.5. With 57.2 and 69 the note A
    // collects 2 + 2 + 0.5 + 0.5 = 5 beats, while C, D, E and B have 0.5 each. The float
    // comparison is exact because both sides are the same literal.
    for (float p : {57.0f, 60.0f, 64.0f, 57.2f, 69.0f, 62.0f, 59.0f, 57.0f})
        a_minor.chops.push_back(pitched_chop(0, p == 57.0f ? 2.0 : 0.5, p));
    const auto k = key_from_chops(a_minor);
    ASSERT_TRUE(k);
    // The tonic is a pitch class counted from C as 0, so 9 is A whatever the octave of the chops;
    // mode 1 is minor.
    EXPECT_EQ(k->tonic, 9);
    EXPECT_EQ(k->mode, 1);

    // Very short chops weigh 0.1 each, like chops of 0.1 beats.
    ChopSet tiny, tenth;
    // Both sets hold the same pitches and differ in length alone, 0.05 against 0.1 beats, so equal
    // keys fit a weight that stops falling at 0.1.
    for (float p : {62.0f, 66.0f, 69.0f, 62.0f, 67.0f}) {
        tiny.chops.push_back(pitched_chop(0, 0.05, p));
        tenth.chops.push_back(pitched_chop(0, 0.1, p));
    }
    EXPECT_EQ(key_from_chops(tiny), key_from_chops(tenth));
}

// The phase is the beat, counted from the start of the take and wrapped to a bar of four, on which
// bars begin. Chops alone can settle the fraction of a beat; phrase starts tell which of the four
// beats comes first. In the last case phrases at 2.5, 6.5 and 10.5 lead into chops at 3, 7 and 11,
// so the bar starts on 3 and not on 2.5.
TEST(AcapRecord, BarPhaseFromChopsAndPhrases) {
    // A take without chops has nothing to measure and falls back to phase 0.
    EXPECT_EQ(find_bar_phase(ChopSet{}), 0.0);
    struct Case {
        std::vector<double> chop_starts;
        std::vector<double> phrase_starts;
        double phase;
    } cases[] = {
        {{0, 1, 2, 3}, {}, 0.0},                  // beat phase alone
        {{0.25, 1.25, 2.25}, {}, 0.25},           // off the beat by a quarter
        {{1, 5, 9}, {1, 5, 9}, 1.0},              // phrases on beat 1 of 4
        {{0, 4, 8}, {0, 4, 8}, 0.0},
        {{3, 7, 11}, {2.5, 6.5, 10.5}, 3.0},      // pickups half a beat early
    };
    for (const Case& c : cases) {
        ChopSet set;
        for (double s : c.chop_starts) set.chops.push_back(pitched_chop(s, 0.5, 60));
        // The phrases all name the same chop range, 0 up to but not including 1. Their start beat
        // is what varies and what the phase is expected to follow.
        for (double s : c.phrase_starts) set.phrases.push_back(ChopPhrase{0, 1, s, s + 2});
        EXPECT_DOUBLE_EQ(find_bar_phase(set), c.phase) << c.chop_starts.front();
    }
}

// Each line of pitches becomes one phrase, so an index in the expected lists is an index into
// lines. Phrase 2 has the same steps as the hook but lies ten semitones higher and is left out:
// notes are compared by pitch, not by the shape of the melody.
TEST(AcapRecord, HookPhrasesFollowTheHooksPitchLine) {
    ChopSet set;
    const std::vector<std::vector<float>> lines = {
        {60, 62, 64, 65}, {60, 62, 63, 67}, {70, 72, 74, 75}, {60, 62, 64}, {}, {60, 62, 64, 65, 67, 69}};
    for (const auto& line : lines) {
        // The index is read before the chops are added and the size after, which gives the phrase
        // a half-open range of chops.
        const std::size_t first = set.chops.size();
        for (float p : line) set.chops.push_back(pitched_chop(0, 0.5, p));
        // The empty line still gets one default chop, so its phrase covers a chop but has no pitch
        // to compare.
        if (line.empty()) set.chops.push_back(Chop{});
        set.phrases.push_back(ChopPhrase{first, set.chops.size(), 0, 4});
    }
    // While no hook phrase is set, no phrase can match it and the list is empty.
    EXPECT_TRUE(hook_phrase_list(set).empty());
    set.hook_phrase = 0;
    // 1: three of four within a semitone; 3: one shorter; 5: two longer.
    EXPECT_EQ(hook_phrase_list(set), (std::vector<std::size_t>{0, 1, 3}));
    // A hook without pitched chops is still its own hook phrase.
    set.hook_phrase = 4;
    EXPECT_EQ(hook_phrase_list(set), (std::vector<std::size_t>{4}));
}

TEST(AcapRecord, PathsNamesAndMedleyTempo) {
    // The list is split at the bars, blanks around an entry are trimmed and empty entries vanish,
    // while the space inside "b c.wav" is kept.
    EXPECT_EQ(acapella_paths("  a.wav || b c.wav |"), (std::vector<std::string>{"a.wav", "b c.wav"}));
    EXPECT_TRUE(acapella_paths("").empty());
    // The display name drops folder and extension and turns underscores into spaces; the file name
    // below keeps both the underscore form and the extension.
    EXPECT_EQ(acapella_name_of_path("/x/y/my_vox_take.flac"), "my vox take");
    EXPECT_EQ(acapella_file_of_path("/x/y/take.wav"), "take.wav");

    struct Case {
        std::optional<double> lead;
        double argument;
        std::vector<double> phrases;
        double tempo;
    } cases[] = {
        {62, 0, {}, 124},   {300, 0, {}, 150}, {248, 0, {}, 124},  {90, 95, {}, 95},
        {std::nullopt, 0, {100, 140, 120, 128}, 128},             {std::nullopt, 88, {100}, 88},
        {40, 0, {}, 80},    {30, 0, {}, 60},   // a slow lead held at 60
    };
    // An explicit tempo wins over a lead, as 95 does over 90. Otherwise the lead is moved by
    // octaves: 62 doubles to 124, and 300 halves to 150. With neither, the phrase tempos decide:
    // 128 is the upper middle value of 100, 120, 128, 140 once sorted, not their mean of 122.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(choose_medley_tempo(c.lead, c.argument, c.phrases), c.tempo) << c.lead.value_or(0);

    // The stretch is the take's tempo over the medley's, so a faster take gets a factor above 1
    // and becomes longer.
    EXPECT_DOUBLE_EQ(acapella_stretch(90, 95), 90.0 / 95);
    // The take's tempo may be doubled first to get nearer the medley: 70 counts as 140, giving
    // about 1.13 in place of 0.56.
    EXPECT_DOUBLE_EQ(acapella_stretch(70, 124), 140.0 / 124);
    // An unknown tempo, held as 0, and an implausible medley tempo of 1 both leave the audio at
    // its own length.
    EXPECT_DOUBLE_EQ(acapella_stretch(0, 124), 1.0);
    EXPECT_DOUBLE_EQ(acapella_stretch(90, 1), 1.0);
}

// Asks the shell, because command -v is a shell builtin and not a program that could be started
// directly. A shell that cannot be started counts as a missing tool, so the caller skips.
bool record_have(const std::string& tool) {
    const auto r = platform::run_process({"sh", "-c", "command -v " + tool});
    return r.started && r.exit_code == 0;
}

// Owns a scratch folder for one test. The process id in its name keeps test processes running side
// by side apart, and the destructor removes the folder even when a failed ASSERT returns early.
// Tests in one process share the name, so two of these must not be alive at once.
struct RecordDir {
    fs::path path = fs::temp_directory_path() / ("tovu_acap_" + std::to_string(::getpid()));
    RecordDir() { fs::create_directories(path); }
    ~RecordDir() { fs::remove_all(path); }
};

// Decodes a file to samples and hands the rate back through the reference. On failure the result
// is empty and rate keeps its old value, so callers check for empty audio before they use the
// rate.
std::vector<float> decode_take(const std::string& path, std::uint32_t& rate) {
    auto decoded = daw::decode_sample_file(path);
    if (!std::holds_alternative<daw::SamplePtr>(decoded)) return {};
    rate = std::get<daw::SamplePtr>(decoded)->rate;
    return std::get<daw::SamplePtr>(decoded)->values;
}

// sox click tracks; aubio's beat tracker hears the pulse independently.
TEST(AcapRecord, ClickTrackTempoAgreesWithAubio) {
    if (!record_have("sox")) GTEST_SKIP() << "sox is not installed";
    RecordDir dir;
    const std::string path = (dir.path / "clicks.wav").string();
    // One click is 0.08 seconds of fading noise plus 0.42 of silence, so 0.5 seconds, or 120 beats
    // a minute. Repeating it 29 more times gives 30 clicks over 15 seconds.
    const auto made = platform::run_process({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "0.08",
                                             "whitenoise", "fade", "0", "0.08", "0.06", "gain", "-3", "pad", "0",
                                             "0.42", "repeat", "29"});
    ASSERT_TRUE(made.started && made.exit_code == 0) << made.error;
    std::uint32_t rate = 0;
    const std::vector<float> audio = decode_take(path, rate);
    ASSERT_FALSE(audio.empty());

    // Without a tempo in the name the measurement decides.
    const AcapellaTempo t = acapella_tempo("clicks", audio, rate);
    EXPECT_EQ(t.source, "measured");
    EXPECT_NEAR(t.bpm, 120, 1.5);
    // The measured tempo is rounded to a tenth, so rounding it again must not change it.
    EXPECT_DOUBLE_EQ(t.bpm, std::round(t.bpm * 10) / 10);
    // A tempo in the name wins over the audio.
    EXPECT_EQ(acapella_tempo("clicks_92bpm", audio, rate).bpm, 92);
    EXPECT_EQ(acapella_tempo("clicks_92bpm", audio, rate).source, "from its name");
    // Too short to measure.
    EXPECT_EQ(acapella_tempo("clicks", std::span(audio).first(2 * 3 * rate), rate).source, "unknown");

    // A plain return and not a skip, so the checks above still count as passed on a machine
    // without aubio.
    if (!record_have("aubio")) return;
    const auto r = platform::run_process({"aubio", "beat", path});
    ASSERT_TRUE(r.started && r.exit_code == 0) << r.error;
    std::istringstream lines(r.out);
    std::vector<double> beats;
    // The beat times are read as seconds, one number after another, until the stream ends or
    // something that is not a number turns up.
    for (double b; lines >> b;) beats.push_back(b);
    ASSERT_GE(beats.size(), 8u);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < beats.size(); ++i) gaps.push_back(beats[i] - beats[i - 1]);
    // The median gap is used because one missed or extra beat would shift a mean. nth_element puts
    // the middle value in place without a full sort, and the eight beats required above mean there
    // are at least seven gaps.
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const double heard = 60 / gaps[gaps.size() / 2];
    EXPECT_NEAR(heard, 120, 3);
    EXPECT_NEAR(daw::fit_tempo(t.bpm, heard).bpm, heard, 3);
}

// A sung take from espeak-ng, its tempo in the name, through the whole
// analysis: fitted, chopped, keyed and phased.
TEST(AcapRecord, SpokenTakeThroughTheAnalysis) {
    if (!record_have("sox") || !record_have("espeak-ng")) GTEST_SKIP() << "sox or espeak-ng is not installed";
    RecordDir dir;
    const std::string raw = (dir.path / "raw.wav").string();
    const std::string take = (dir.path / "vox_62bpm.wav").string();
    // The -s value is a speaking rate in words a minute and says nothing about beats, which is why
    // the tempo has to come from the file name.
    auto r = platform::run_process({"espeak-ng", "-s", "120", "-w", raw,
                                    "la la la, sing it again, oh oh oh, la la la, sing it again"});
    ASSERT_TRUE(r.started && r.exit_code == 0) << r.error;
    // The gain of -8 dB multiplies by about 0.4, so the peak ends below 0.5 and the later
    // preparation has to raise it. The padded take is played twice and cut to at most 8 seconds,
    // at the rate and channel count the analysis is given.
    r = platform::run_process({"sox", raw, "-r", "44100", "-c", "2", take, "gain", "-8", "pad", "0.2", "0.2", "repeat",
                               "1", "trim", "0", "8"});
    ASSERT_TRUE(r.started && r.exit_code == 0) << r.error;

    Acapella a;
    a.name = acapella_name_of_path(take);
    EXPECT_EQ(a.name, "vox 62bpm");
    // The decoder fills a.sample_rate through the reference, and the steps below depend on it.
    a.samples = decode_take(take, a.sample_rate);
    ASSERT_FALSE(a.samples.empty());
    const AcapellaTempo t = acapella_tempo(a.name, a.samples, a.sample_rate);
    EXPECT_EQ(t.bpm, 62);
    const double medley = choose_medley_tempo(t.bpm, 0, {});
    EXPECT_EQ(medley, 124);
    a.stretch = acapella_stretch(t.bpm, medley);
    // 62 is doubled to meet the medley's 124, so no stretch is left and the preparation that
    // follows only has the peak to change.
    EXPECT_DOUBLE_EQ(a.stretch, 1.0);
    a.samples = prepare_acapella_audio(a.samples, a.stretch, 0);
    EXPECT_NEAR(peak_of(a.samples), 0.9, 1e-3);

    // The chops are cut from the prepared audio at the medley tempo, so their beats are medley
    // beats. Cutting before the stretch is applied would put them on another grid whenever the
    // factor is not 1.
    a.chops = daw::chops::build_vocal_chops(a.samples, a.sample_rate, medley, 0, {});
    ASSERT_FALSE(a.chops.chops.empty());
    ASSERT_FALSE(a.chops.phrases.empty());
    const auto key = key_from_chops(a.chops);
    ASSERT_TRUE(key);
    EXPECT_LT(key->tonic, 12);
    a.bar_phase = find_bar_phase(a.chops);
    EXPECT_GE(a.bar_phase, 0);
    EXPECT_LT(a.bar_phase, 4);
    // A take need not have a hook. When one is found, its own phrase has to be in the list of hook
    // phrases.
    if (a.chops.hook_phrase) {
        const auto hooks = hook_phrase_list(a.chops);
        EXPECT_NE(std::find(hooks.begin(), hooks.end(), *a.chops.hook_phrase), hooks.end());
    }

    // Fitted to 95: ten percent longer, still at peak 0.9.
    const std::vector<float> slower = prepare_acapella_audio(a.samples, acapella_stretch(t.bpm, 95), 0);
    // The take's 62 again counts as 124, so the expected factor is 124 / 95, about 1.31, and not
    // 62 / 95.
    EXPECT_NEAR(static_cast<double>(slower.size()) / a.samples.size(), 124.0 / 95, 0.02);
}

}  // namespace
}  // namespace tovu::medley
