// The chop sampler's options, source file, cache folder and patch loading.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "daw/chops/chop_patch.h"
#include "daw/import/import_helpers.h"
#include "daw/sampler/sampler_config.h"
#include "medley/acap_sampler.h"

namespace tovu::medley {
namespace {

namespace fs = std::filesystem;

TEST(AcapSampler, ChopCutOptions) {
    ChopCutSettings s = read_chop_cut_settings("100", "3", "-1", "best");
    EXPECT_EQ(s.count, 64u);
    EXPECT_DOUBLE_EQ(s.length, 1.5);
    EXPECT_DOUBLE_EQ(s.variation, 0);
    EXPECT_FALSE(s.pick);
    // Text that is no number, or is empty, takes the default, here 8 chops and a length of 0.25,
    // while blanks around a number are ignored. The last option is compared with case: "best"
    // turns pick off, "BEST" leaves it on.
    s = read_chop_cut_settings("abc", "", " 0.5 ", "BEST");
    EXPECT_EQ(s.count, 8u);
    EXPECT_DOUBLE_EQ(s.length, 0.25);
    EXPECT_DOUBLE_EQ(s.variation, 0.5);
    EXPECT_TRUE(s.pick);
    // The lower ends: 0 chops become 1 and a length of 0.01 becomes 0.05, so a cut always has
    // something to produce.
    s = read_chop_cut_settings("0", "0.01", std::nullopt, std::nullopt);
    EXPECT_EQ(s.count, 1u);
    EXPECT_DOUBLE_EQ(s.length, 0.05);
    // A fractional count is cut down, not rounded: 12.9 gives 12.
    EXPECT_EQ(read_chop_cut_settings("12.9", std::nullopt, std::nullopt, std::nullopt).count, 12u);
}

TEST(AcapSampler, FoldersAndNames) {
    // The number in the file name is not the argument itself: 7 ends up as 1.
    EXPECT_EQ(voice_chop_file_name(7), "tovu_voice_chops_1.wav");
    EXPECT_EQ(voice_chop_file_name(0), "tovu_voice_chops_0.wav");
    // A song saved in a folder keeps its chops in a samples folder beside it. Without a path, or
    // with a bare file name that has no folder part, the relative cache folder is used.
    EXPECT_EQ(chop_cache_folder("/songs/mine/song.tovudaw"), "/songs/mine/samples");
    EXPECT_EQ(chop_cache_folder(""), "cache/chops");
    EXPECT_EQ(chop_cache_folder("song.tovudaw"), "cache/chops");
}

TEST(AcapSampler, SourceFileAndPatchLoading) {
    const fs::path dir = fs::temp_directory_path() / ("tovu_acap_sampler_" + std::to_string(::getpid()));
    fs::create_directories(dir / "m");
    // An empty folder and one that does not exist both give no file instead of an error.
    EXPECT_FALSE(chop_source_file("", (dir / "m").string()));
    EXPECT_FALSE(chop_source_file("", (dir / "missing").string()));
    // The files hold a single letter, so the choice can rest on the name alone. In name order
    // a.mid comes first but is no audio file, and b.WAV is found although its extension is in
    // capitals.
    for (const char* name : {"b.WAV", "a.mid", "c.flac", "notes.txt"}) std::ofstream(dir / "m" / name) << "x";
    EXPECT_EQ(chop_source_file("", (dir / "m").string()), (dir / "m" / "b.WAV").string());
    // A chosen file that exists wins over the folder's first; one that is gone falls back to the
    // folder search.
    EXPECT_EQ(chop_source_file((dir / "m" / "c.flac").string(), (dir / "m").string()), (dir / "m" / "c.flac").string());
    EXPECT_EQ(chop_source_file((dir / "gone.wav").string(), (dir / "m").string()), (dir / "m" / "b.WAV").string());

    const std::string wav = (dir / "vox.wav").string();
    // The writer returns an error, so a false result means the file was written.
    ASSERT_FALSE(daw::write_wav_samples(wav, std::vector<float>(2000, 0.2f), 8000));
    daw::Project p = daw::project_new();
    for (int i = 0; i < 3; ++i) p.tracks.push_back(daw::track_new("Chops", false, 0, nullptr));
    // Gives the track a kind of its own, so that a patch that fails to load can be seen to leave
    // it as it was.
    p.tracks[2].instrument_kind = "nova";
    // Each entry is a patch text with the tracks that get it. Track 9 does not exist among the
    // three and must be passed over, track 1 is in no list and stays without an instrument, and
    // the unreadable patch for track 2 must not clear its kind.
    load_chop_patches(p,
                      {{daw::write_sampler_config(daw::chops::vocal_chop_defaults(wav)), {0, 9}},
                       {"not a patch", {2}}},
                      44100);
    EXPECT_EQ(p.tracks[0].instrument_kind, "sampler");
    EXPECT_NE(p.tracks[0].instrument, nullptr);
    EXPECT_EQ(p.tracks[1].instrument_kind, "");
    EXPECT_EQ(p.tracks[2].instrument_kind, "nova");
    fs::remove_all(dir);
}

TEST(AcapSampler, ChosenVocalFileKeepsItsPath) {
    // A backslash is an ordinary file-name character here: the source path and
    // the track name must come from the file that was chosen, not another path.
    const fs::path dir = fs::temp_directory_path() / ("tovu_acap_vocal_" + std::to_string(::getpid())) / "take\\one";
    fs::create_directories(dir);
    std::vector<float> samples;
    const std::uint32_t rate = 8000;
    // Eight bursts of a quarter second of tone and a quarter second of silence, four seconds in
    // all, give the cutter clear onsets to find. Each value is pushed twice for the two channels.
    for (int burst = 0; burst < 8; ++burst)
        for (std::uint32_t i = 0; i < rate / 2; ++i) {
            const float v = i < rate / 4 ? 0.6f * static_cast<float>(std::sin(0.3 * i)) : 0.0f;
            samples.push_back(v);
            samples.push_back(v);
        }
    const std::string wav = (dir / "lead_vox.wav").string();
    ASSERT_FALSE(daw::write_wav_samples(wav, samples, rate));
    const auto src = cut_single_chop_source(wav, dir.string(), "", 8000.0f, 3,
                                            read_chop_cut_settings("4", std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(src);
    EXPECT_EQ(src->path, wav);
    EXPECT_EQ(src->name, "lead vox");
    // The parent is removed because the folder with the backslash sits inside the one named after
    // the process id, and both were made here.
    fs::remove_all(dir.parent_path());
}

}  // namespace
}  // namespace tovu::medley
