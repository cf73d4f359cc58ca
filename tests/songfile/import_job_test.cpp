/*
 * Runs prepare_import on files written to a temporary directory and checks both its outcome and
 * the progress steps it reports on the way. An audio file must give decoded samples and no song, a
 * song file a song with the samples it refers to, and a failure a message with the steps ending at
 * the stage that failed. The fixture's run() clears the recorded steps and its callback fills them
 * again, so a test has to look at them before its next run.
 */
#include "songfile/import_file.h"
#include "daw/import/import_helpers.h"
#include "songfile/import_job.h"
#include "daw/midi/smf_writer.h"
#include "daw/flp_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;
using flp::testing::FlpBuilder;

// Progress counts up to 1000, not 100. The defaulted comparison lets a test check a whole run as
// one vector.
struct Step {
    unsigned progress;
    std::string stage;
    bool operator==(const Step&) const = default;
};

// Lets a failed comparison print readable steps; gtest finds it because it shares the namespace of
// Step.
std::ostream& operator<<(std::ostream& os, const Step& s) { return os << s.progress << " " << s.stage; }

class ImportJob : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tovu-importjob-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The unnamed stream closes at the end of its statement, so the bytes are in the file before
    // the path is returned. Binary mode keeps them unchanged.
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }
    PreparedSongOutcome run(const std::string& path) {
        steps.clear();
        // The stage arrives as a view, so it is copied into a string that can outlive the
        // callback.
        return prepare_import(path, [&](unsigned p, std::string_view s) { steps.push_back({p, std::string(s)}); });
    }
    // The placeholder for success lets tests compare text without first asking which alternative
    // the outcome holds.
    static std::string error(const PreparedSongOutcome& o) {
        auto* e = std::get_if<std::string>(&o);
        return e ? *e : "(no error)";
    }

    fs::path dir_;
    std::vector<Step> steps;
};

TEST_F(ImportJob, ExtensionsThatMeanAudio) {
    // Letter case does not matter, only the last extension counts, and a bare "wav" without a dot
    // is not audio.
    const std::pair<const char*, bool> cases[] = {
        {"a.wav", true},  {"a.WAV", true}, {"b.Flac", true}, {"c.aiff", true}, {"d.aif", true},
        {"e.mp3", true},  {"f.ogg", true}, {"g.m4a", true},  {"h.wv", true},   {"song.mid", false},
        {"song.flp", false}, {"wav", false}, {"a.wav.txt", false}, {"", false},
    };
    for (const auto& [path, audio] : cases) EXPECT_EQ(is_audio_file_path(path), audio) << path;
}

TEST_F(ImportJob, AudioFileIsDecodedNotImported) {
    // 200 interleaved stereo samples make the 100 frames expected below.
    std::vector<float> samples(200, 0.25f);
    const std::string path = (dir_ / "TAKE.WAV").string();
    ASSERT_FALSE(write_wav_samples(path, samples, 44100).has_value());
    PreparedSongOutcome got = run(path);
    ASSERT_TRUE(std::holds_alternative<PreparedSong>(got)) << error(got);
    const PreparedSong& p = std::get<PreparedSong>(got);
    EXPECT_FALSE(p.song.has_value());
    ASSERT_EQ(p.audio.count(path), 1u);
    EXPECT_EQ(p.audio.at(path)->frames(), 100u);
    EXPECT_EQ(steps, (std::vector<Step>{{10, "decoding the audio"}, {1000, "ready"}}));

    const std::string broken = write("broken.wav", "RIFF");
    EXPECT_NE(error(run(broken)), "(no error)");
    EXPECT_EQ(steps, (std::vector<Step>{{10, "decoding the audio"}}));  // the last stage stays shown
}

TEST_F(ImportJob, SongFilesAndTheirStages) {
    midi::TrackEncoder t;
    // The first argument is the wait in ticks since the previous event. At 480 ticks per quarter
    // note this is a single note one beat long.
    t.channel(0, 0x90, 60, 100);
    t.channel(480, 0x80, 60, 0);
    t.end_of_track();
    const std::string mid = write("song.mid", midi::encode_smf(0, 480, {t.bytes()}).bytes);
    PreparedSongOutcome got = run(mid);
    ASSERT_TRUE(std::holds_alternative<PreparedSong>(got)) << error(got);
    ASSERT_TRUE(std::get<PreparedSong>(got).song.has_value());
    EXPECT_EQ(std::get<PreparedSong>(got).song->tracks.size(), 1u);
    EXPECT_TRUE(std::get<PreparedSong>(got).audio.empty());
    EXPECT_EQ(steps, (std::vector<Step>{{20, "reading the file"}, {80, "reading the parts"}, {1000, "ready"}}));

    struct Failing {
        const char* what;
        std::string bytes;
        std::string stage;
        std::string error_start;
    };
    // All three are written as x.bin, so the content alone picks the stage. The 16-byte tag by
    // itself is still read as MIDI; with more bytes after it the file is taken for a tracker
    // module.
    const Failing failing[] = {
        {"three bytes", "abc", "reading the parts", "midi parse: "},
        {"tracker module", "Extended Module: song", "unpacking the module samples",
         "bad XM channel count"},
        {"sixteen bytes of the tracker tag", "Extended Module:", "reading the parts", "midi parse: "},
    };
    for (const Failing& f : failing) {
        SCOPED_TRACE(f.what);
        const std::string e = error(run(write("x.bin", f.bytes)));
        EXPECT_EQ(e.rfind(f.error_start, 0), 0u) << e;
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_EQ(steps[1], (Step{80, f.stage}));
    }

    // A missing file stops at the reading stage, and the system's message follows the path.
    const std::string gone = (dir_ / "gone.mid").string();
    EXPECT_EQ(error(run(gone)), gone + ": No such file or directory");
    EXPECT_EQ(steps, (std::vector<Step>{{20, "reading the file"}}));
}

TEST_F(ImportJob, SamplesAreDecodedOnceAndFailuresSkipped) {
    // Four sample channels; only the second file is real audio, the others
    // cannot be decoded and are left out without failing the import.
    FlpBuilder b;
    for (std::uint16_t i = 0; i < 4; ++i) b.channel(i, 4).text(196, "s" + std::to_string(i) + ".wav");
    // The last clip uses channel 1 a second time. Five clips still give "of 4" in the stages,
    // because a file is decoded once however often it is played.
    b.playlist({{0, 0, 96}, {96, 1, 96}, {192, 2, 96}, {288, 3, 96}, {384, 1, 96}});
    for (int i = 0; i < 4; ++i) write("s" + std::to_string(i) + ".wav", "not audio");
    // Replaces the junk just written under this name, so it has to come after the loop.
    ASSERT_FALSE(write_wav_samples((dir_ / "s1.wav").string(), std::vector<float>(20, 0.5f), 48000).has_value());
    const std::string project = write("beat.flp", b.bytes());

    PreparedSongOutcome got = run(project);
    ASSERT_TRUE(std::holds_alternative<PreparedSong>(got)) << error(got);
    const PreparedSong& p = std::get<PreparedSong>(got);
    ASSERT_TRUE(p.song.has_value());
    ASSERT_EQ(p.audio.size(), 1u);
    EXPECT_EQ(p.audio.begin()->first, (dir_ / "s1.wav").string());
    // The sample steps fit 300 + 650 * i / 4 rounded down: i = 1 gives 462.5, shown as 462.
    // Samples that fail to decode still move the progress on.
    EXPECT_EQ(steps, (std::vector<Step>{{20, "reading the file"},
                                        {80, "reading the parts"},
                                        {300, "decoding sample 1 of 4"},
                                        {462, "decoding sample 2 of 4"},
                                        {625, "decoding sample 3 of 4"},
                                        {787, "decoding sample 4 of 4"},
                                        {1000, "ready"}}));
}

// A few bytes of MIDI can describe a song of hundreds of millions of bars;
// past 100,000 bars the file is refused, whichever way the length comes
// (one note held that long, or notes after a long wait), and a song just
// inside the bound is read.
TEST_F(ImportJob, SongsPastTheLongestAreRefused) {
    // With four quarter notes to a bar, 396000 is 99,000 bars and 400004 is 100,001. 0x0FFFFFFF is
    // the largest wait a MIDI file can store in one event. In the last case the note is one tick
    // long, but it ends at 400001, just past the bound.
    const struct {
        const char* what;
        std::uint32_t wait, hold;  // in quarter notes (one tick each)
        bool refused;
    } cases[] = {
        {"a note held 99,000 bars", 0, 396000, false},
        {"a note held past 100,000 bars", 0, 400004, true},
        {"a note held 67 million bars", 0, 0x0FFFFFFF, true},
        {"a note after 100,000 bars of rest", 400000, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        midi::TrackEncoder t;
        t.channel(c.wait, 0x90, 60, 100);
        t.channel(c.hold, 0x80, 60, 0);
        t.end_of_track();
        const std::string bytes = midi::encode_smf(0, 1, {t.bytes()}).bytes;
        // The length comes from the waits, not from the amount of data, so a check on file size
        // would not notice these songs.
        EXPECT_LT(bytes.size(), 64u);
        // The empty name leaves the importer only the bytes to go by. The view points into the
        // string above, which must stay alive during the call.
        const ImportOutcome direct =
            import_file("", {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        const std::string e = error(run(write("long.mid", bytes)));
        if (c.refused) {
            ASSERT_TRUE(std::holds_alternative<std::string>(direct));
            EXPECT_EQ(std::get<std::string>(direct), "the song is longer than 100,000 bars, the longest a song may be");
            // The refusal must come through prepare_import word for word, with no path or prefix
            // added.
            EXPECT_EQ(e, std::get<std::string>(direct));
        } else {
            ASSERT_TRUE(import_ok(direct)) << std::get<std::string>(direct);
            // The accepted case has no wait, so the end of the note is the length of the song.
            EXPECT_DOUBLE_EQ(std::get<ImportResult>(direct).length_beats, c.hold);
            EXPECT_EQ(e, "(no error)");
        }
    }
}

}  // namespace
}  // namespace tovu::daw
