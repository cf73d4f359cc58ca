// Finding samples in folders: the walk stays finite on link cycles and reaches
// every depth, and names give General MIDI drum notes without repeats.
#include "daw/sampler/sample_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

class SampleFolders : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tovu_samples_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(SampleFolders, LinkCyclesAreNotFollowed) {
    fs::create_directories(root_ / "a" / "b");
    std::ofstream(root_ / "a" / "b" / "Kick.WAV") << "x";
    std::ofstream(root_ / "a" / "notes.txt") << "x";
    fs::create_directory_symlink(root_ / "a", root_ / "a" / "b" / "loop");
    fs::create_directory_symlink(root_, root_ / "a" / "up");
    fs::create_symlink(root_ / "a" / "b" / "Kick.WAV", root_ / "a" / "snare.wav");
    const auto files = list_audio_files({root_.string()});
    ASSERT_EQ(files.size(), 2u);  // the file and the link to a file; no folder link entered
}

TEST_F(SampleFolders, DeepFoldersAreSearchedToAnyDepth) {
    fs::path deep = root_;
    constexpr std::size_t kLevels = 20;
    for (std::size_t i = 0; i < kLevels; ++i) {
        deep /= "d";
        fs::create_directory(deep);
        std::ofstream(deep / ("s" + std::to_string(i) + ".ogg")) << "x";
    }
    EXPECT_EQ(list_audio_files({root_.string()}).size(), kLevels);
    EXPECT_TRUE(list_audio_files({(root_ / "missing").string()}).empty());
}

// A large library is listed whole: a file past some count is never dropped
// from the search without a word.
TEST_F(SampleFolders, ALargeFolderIsListedWhole) {
    constexpr std::size_t kFiles = 200001;
    const fs::path big = root_ / "big";
    fs::create_directory(big);
    for (std::size_t i = 0; i < kFiles; ++i) std::ofstream(big / ("s" + std::to_string(i) + ".wav"));
    EXPECT_EQ(list_audio_files({big.string()}).size(), kFiles);
}

TEST(RankFilesByWords, ByteExactWordsAndTiesByLabel) {
    struct Case {
        std::vector<ListingEntry> entries;
        std::vector<std::string> words;
        std::vector<std::pair<double, std::string_view>> want;  // score and label, in rank order
    };
    const Case cases[] = {
        // A word in the 11-byte file name scores 3 - 0.11; only in the path,
        // 1 - 0.09; nowhere, the entry is dropped.
        {{{"a", "drums/kick_01.wav"}, {"b", "kick/snare.wav"}, {"c", "drums/snare.wav"}}, {"kick"},
         {{2.89, "a"}, {0.91, "b"}}},
        // The test is byte for byte: a capital in the word or the path misses.
        {{{"a", "drums/Kick_01.wav"}, {"b", "drums/kick_01.wav"}}, {"kick"}, {{2.89, "b"}}},
        {{{"a", "drums/kick_01.wav"}}, {"Kick"}, {}},
        // Equal scores go by label, not by path.
        {{{"zeta", "a/kick.wav"}, {"alpha", "b/kick.wav"}}, {"kick"}, {{2.92, "alpha"}, {2.92, "zeta"}}},
        // No words: every entry, scored by its name length alone.
        {{{"x", "p/ab.wav"}, {"y", "q.wav"}}, {}, {{-0.05, "y"}, {-0.06, "x"}}},
    };
    for (const Case& c : cases) {
        std::vector<RankedEntry> ranked = rank_files_by_words(c.entries, c.words);
        order_ranked_entries(ranked);
        ASSERT_EQ(ranked.size(), c.want.size());
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            EXPECT_NEAR(ranked[i].score, c.want[i].first, 1e-9) << i;
            EXPECT_EQ(ranked[i].entry.label, c.want[i].second) << i;
        }
    }
}

TEST(GmNoteForSample, PhrasesInOrderWithoutRepeats) {
    std::vector<std::uint8_t> used;
    EXPECT_EQ(gm_note_for_sample("Open Hi-Hat", used), 42);
    EXPECT_EQ(gm_note_for_sample("open hi-hat", used), 46);
    EXPECT_EQ(gm_note_for_sample("floor tom", used), 41);
    EXPECT_EQ(gm_note_for_sample("floor tom", used), 50);
    EXPECT_EQ(gm_note_for_sample("mystery", used), 60);
    EXPECT_EQ(gm_note_for_sample("mystery", used), 61);
    EXPECT_EQ(gm_note_for_sample("BIG KICK", used), 36);
    EXPECT_EQ(used, (std::vector<std::uint8_t>{42, 46, 41, 50, 60, 61, 36}));
    std::vector<std::uint8_t> full;
    for (int n = 60; n <= 127; ++n) full.push_back(static_cast<std::uint8_t>(n));
    EXPECT_EQ(gm_note_for_sample("mystery", full), 127);
}

TEST_F(SampleFolders, KitSamplesNeedFilesThatDecode) {
    std::ofstream(root_ / "kick.wav") << "not audio";
    EXPECT_TRUE(find_kit_samples({root_.string()}, std::string(1, char(36))).empty());
}

}  // namespace
}  // namespace tovu::daw
