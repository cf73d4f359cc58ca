// The folder loader over MIDI files written by csvmidi, an independent
// writer: path order, extensions in any case, the file's tempo and
// programs, and a drum channel that becomes the drums part.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "medley/phrase.h"
#include "platform/process_runner.h"

using namespace tovu::medley;
namespace fs = std::filesystem;

namespace {

// 16 beats at 100 BPM: a melody on channel 0 with program 40, and a
// second track on `second_channel` (9: drums; else low bass notes).
std::string song_csv(int second_channel) {
    std::ostringstream o;
    o << "0, 0, Header, 1, 3, 480\n1, 0, Start_track\n1, 0, Tempo, 600000\n1, 0, End_track\n";
    o << "2, 0, Start_track\n2, 0, Program_c, 0, 40\n";
    for (int i = 0; i < 16; ++i) {
        o << "2, " << i * 480 << ", Note_on_c, 0, " << 60 + (i % 4) * 2 << ", 90\n";
        o << "2, " << i * 480 + 400 << ", Note_off_c, 0, " << 60 + (i % 4) * 2 << ", 0\n";
    }
    o << "2, 7680, End_track\n3, 0, Start_track\n";
    for (int i = 0; i < 16; ++i) {
        const int key = second_channel == 9 ? 36 + (i % 2) * 2 : 36 + (i % 2) * 5;
        o << "3, " << i * 480 << ", Note_on_c, " << second_channel << ", " << key << ", 100\n";
        o << "3, " << i * 480 + 240 << ", Note_off_c, " << second_channel << ", " << key << ", 0\n";
    }
    o << "3, 7680, End_track\n0, 0, End_of_file\n";
    return o.str();
}

bool write_midi(const fs::path& dir, const std::string& name, int second_channel) {
    const fs::path csv = dir / (name + ".csv");
    std::ofstream(csv) << song_csv(second_channel);
    const auto r = tovu::platform::run_process({"csvmidi", csv.string(), (dir / name).string()});
    fs::remove(csv);
    return r.started && r.exit_code == 0;
}

}  // namespace

TEST(MedleyFolder, ReadsCsvmidiFilesInPathOrder) {
    const fs::path dir = fs::temp_directory_path() / "tovu_medley_csvmidi";
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (!write_midi(dir, "alpha.mid", 9)) GTEST_SKIP() << "csvmidi is not installed";
    ASSERT_TRUE(write_midi(dir, "Beta.MID", 1));
    std::ofstream(dir / "notes.txt") << "not a song";
    const GuidePhrases got = load_guide_midi(dir.string(), 2);
    fs::remove_all(dir);
    EXPECT_EQ(got.files, 2u);
    ASSERT_EQ(got.phrases.size(), 4u);
    // "Beta.MID" sorts before "alpha.mid" byte by byte.
    EXPECT_EQ(got.phrases[0].source, "Beta");
    EXPECT_EQ(got.phrases[2].source, "alpha");
    EXPECT_EQ(got.phrases[3].index, 1u);
    for (const Phrase& p : got.phrases) {
        EXPECT_NEAR(p.tempo, 100.0, 1e-6);
        EXPECT_EQ(p.length, 8.0);
        ASSERT_EQ(p.parts.size(), 2u);
        EXPECT_EQ(p.parts[0].role, PhraseRole::Melody);
        EXPECT_EQ(p.parts[0].program, 40);
        EXPECT_EQ(p.parts[0].notes.size(), 8u);
        EXPECT_EQ(p.first_key, 60);
    }
    EXPECT_EQ(got.phrases[0].parts[1].role, PhraseRole::Bass);
    EXPECT_EQ(got.phrases[2].parts[1].role, PhraseRole::Drums);
    EXPECT_NE(got.phrases[0].fingerprint, got.phrases[2].fingerprint);
}
