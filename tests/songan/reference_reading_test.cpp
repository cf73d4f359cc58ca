// Reading reference recordings and guide songs for the song tools: the
// kept analysis by path, the decode limit, the song commands' table and the
// builder's reader that shares the a-cappella entries.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <unistd.h>
#include <variant>

#include "daw/import/import_helpers.h"
#include "songan/analysis_caches.h"
#include "songan/reference_reading.h"

namespace tovu::songan {
namespace {

namespace fs = std::filesystem;

// Interleaved stereo: an A minor triad with a kick on every beat at 120 BPM.
std::vector<float> reading_song(double seconds, std::uint32_t rate) {
    std::vector<float> out(2 * static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size() / 2; ++i) {
        const double t = static_cast<double>(i) / rate;
        double x = 0;
        for (double hz : {220.0, 261.63, 329.63}) x += 0.1 * std::sin(2 * std::numbers::pi * hz * t);
        const double in_beat = std::fmod(t, 0.5);
        x += 0.5 * std::exp(-in_beat * 30) * std::sin(2 * std::numbers::pi * 60 * in_beat);
        out[2 * i] = out[2 * i + 1] = static_cast<float>(x);
    }
    return out;
}

fs::path reading_dir() {
    const fs::path d = fs::temp_directory_path() / ("tovu_refread_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

TEST(ReferenceReading, TheAnalysisIsKeptUnderTheKey) {
    const auto song = reading_song(24, 8000);
    const auto reading = audio_analysis_cache_get("key:one", song, 8000);
    EXPECT_DOUBLE_EQ(reading.duration, 24);
    EXPECT_GT(reading.tempo, 0);
    const auto kept = reference_analysis_get("key:one");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bpm, reading.tempo);
    EXPECT_FALSE(reference_analysis_get("key:two"));
    // Too short: a reading with only the length, and an empty analysis kept all the same.
    const auto short_one = audio_analysis_cache_get("key:short", std::vector<float>(2 * 3 * 8000, 0.0f), 8000);
    EXPECT_EQ(short_one.tempo, 0);
    ASSERT_TRUE(reference_analysis_get("key:short"));
    EXPECT_TRUE(reference_analysis_get("key:short")->report.sections.empty());
}

TEST(ReferenceReading, FilesAreDecodedOverTheirFirstFourMinutesOnly) {
    const auto missing = read_reference_audio("/no/such/reference.wav");
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_FALSE(std::get<std::string>(missing).empty());

    const fs::path dir = reading_dir();
    const std::string path = (dir / "ref.wav").string();
    // 250 seconds at a low rate: the reading covers 240 of them.
    ASSERT_EQ(daw::write_wav_samples(path, reading_song(250, 4000), 4000), std::nullopt);
    const auto read = read_reference_audio(path);
    ASSERT_TRUE(std::holds_alternative<music::ReferenceAnalysis>(read));
    EXPECT_NEAR(std::get<music::ReferenceAnalysis>(read).duration, 240, 0.01);
    EXPECT_TRUE(reference_analysis_get(path));
    fs::remove_all(dir);
}

TEST(ReferenceReading, TheSongCommandsTable) {
    EXPECT_FALSE(reference_table_get("/table/a.wav"));
    music::ReferenceAnalysis r;
    r.genre = "house";
    reference_table_put("/table/a.wav", r);
    r.genre = "techno";
    reference_table_put("/table/a.wav", r);
    ASSERT_TRUE(reference_table_get("/table/a.wav"));
    EXPECT_EQ(reference_table_get("/table/a.wav")->genre, "techno");
    EXPECT_FALSE(reference_table_get("/table/A.wav"));
}

TEST(ReferenceReading, TheBuildersReaderSharesTheAcapellaEntries) {
    EXPECT_FALSE(reference_cache_get(""));
    EXPECT_FALSE(reference_cache_get("  \t"));
    EXPECT_FALSE(reference_cache_get("acapella:/no/such.wav"));
    EXPECT_FALSE(reference_cache_get("/no/such.mid"));
    // An entry the a-cappella command left is returned as it is.
    auto grid = std::make_shared<const music::AudioTranscription>();
    auto guide = std::make_shared<const music::GuideSong>();
    acapella_cache_put("/vocals/take.wav", {grid, guide});
    EXPECT_EQ(reference_cache_get("acapella:/vocals/take.wav"), guide);
    // The plain path is a song file, not the a-cappella entry.
    EXPECT_FALSE(reference_cache_get("/vocals/take.wav"));
}

TEST(ReferenceReading, SourcesForTheGenerator) {
    music::ReferenceAnalysis r;
    r.genre = "rock";
    r.tempo = 100;
    r.mode = 2;
    r.chords = "Am F C G";
    r.sections = {{"verse", 0.5, 8}};
    const auto s = song_source_of_reference(r);
    EXPECT_EQ(s.genre, "rock");
    EXPECT_EQ(s.tempo, 100);
    EXPECT_FALSE(s.key.present());
    EXPECT_EQ(s.progression, "Am F C G");
    EXPECT_EQ(s.sections.size(), 1u);
    r.mode = 0;
    r.tonic = 7;
    EXPECT_EQ(song_source_of_reference(r).key, (music::MusicKey{0, 7}));
    music::GuideSong g;
    g.bpm = 90;
    g.key = {1, 4};
    g.parts = {{"Lead", {}, "synth lead", music::kRoleLead}};
    const auto gs = song::song_source_of_guide(g);
    EXPECT_EQ(gs.tempo, 90);
    EXPECT_EQ(gs.key, (music::MusicKey{1, 4}));
    ASSERT_EQ(gs.parts.size(), 1u);
    EXPECT_EQ(gs.parts[0].track, "Lead");
    EXPECT_EQ(gs.parts[0].instrument, "synth lead");
    EXPECT_TRUE(gs.genre.empty());
}

}  // namespace
}  // namespace tovu::songan
