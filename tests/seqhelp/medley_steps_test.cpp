/*
 * Checks the medley helpers on small fixed inputs whose answers can be worked out by hand. The
 * tests share no state and can run in any order. The clip test walks a table of inputs and wanted
 * results, while the digest and part searches build their input step by step. MedleyClip gives the
 * clip predicate a name, a start and is_audio() to read.
 */
#include "seqhelp/medley_steps.h"

#include <gtest/gtest.h>

#include <string>

namespace tovu::seqhelp {
namespace {

struct MedleyClip {
    std::string name;
    double start = 0;
    bool audio = false;
    bool is_audio() const { return audio; }
};

TEST(MedleySteps, NoteValueTable) {
    const std::size_t indices[] = {5, 0, 2};
    EXPECT_EQ(note_value_counts(indices), (std::vector<std::uint64_t>{16, 2, 4}));
    double total = 0;
    for (std::size_t i = 0; i < kNoteValueCount; ++i) total += note_value_length(i) * note_value_count(i);
    EXPECT_EQ(total, 22.0);  // 8 + 4 + 4 + 2 + 2 + 2
    EXPECT_EQ(note_value_count(6), 0u);

    // A position may repeat, and one past the end, such as 9 for three entries, yields 0, so the
    // result stays as long as the position list.
    const std::size_t positions[] = {2, 0, 2, 9};
    const std::uint64_t entries[] = {10, 11, 12};
    EXPECT_EQ(entries_at_positions(positions, entries), (std::vector<std::uint64_t>{12, 10, 12, 0}));
}

TEST(MedleySteps, DigestWordsFromTheEnd) {
    std::vector<std::uint8_t> digest(16, 0);
    digest[0] = 1;
    digest[8] = 2;
    EXPECT_EQ(digest_words_from_end(digest, 8), (std::vector<std::uint64_t>{2, 1}));

    std::vector<std::uint8_t> ramp(32);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i);
    const std::vector<std::uint64_t> words = digest_words_from_end(ramp, 8);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0], 0x1F1E1D1C1B1A1918ull);  // bytes 24 to 31 first
    EXPECT_EQ(words[3], 0x0706050403020100ull);
    // Chunks are cut from the front, so three bytes in twos give [1, 2] and [3], and the short
    // last chunk comes out first. Within a word the first byte is the lowest, hence 0x0201.
    EXPECT_EQ(digest_words_from_end(std::vector<std::uint8_t>{1, 2, 3}, 2), (std::vector<std::uint64_t>{3, 0x0201}));
    EXPECT_TRUE(digest_words_from_end({}, 8).empty());
}

TEST(MedleySteps, OwnMidiClips) {
    struct Case {
        MedleyClip clip;
        bool own;
    };
    // The space after \xB7 ends the hex escape; without it the a of "answer" would be read as one
    // more hex digit.
    const Case cases[] = {
        {{"Bass \xC2\xB7 answer", 8, false}, false},
        {{"Drum roll", 8, false}, false},
        {{"rol", 8, false}, true},
        {{"roll", 8, false}, false},
        {{"Lead", 8, true}, false},        // audio, whatever the name
        {{"Lead", 7.9999995, false}, true},  // 1e-6 early still counts
        {{"Lead", 7.99, false}, false},
        {{"Bass\xC2\xB7x", 8, false}, true},  // the dot needs its spaces
    };
    for (const Case& c : cases) EXPECT_EQ(own_midi_clip_from(c.clip, 8.0), c.own) << c.clip.name;
}

TEST(MedleySteps, FirstPartMatchingNames) {
    struct Part {
        std::string name;
    };
    const Part bass{"bass"}, lead{"lead"};
    // Two entries point at lead with different numbers, so getting 0.9 back shows that the earlier
    // entry wins.
    const std::pair<double, const Part*> candidates[] = {{0.5, &bass}, {0.9, &lead}, {0.1, &lead}};
    const std::vector<std::string> names{"lead"};
    const auto matches = [](const Part& p, const std::vector<std::string>& ns) {
        for (const std::string& n : ns)
            if (n == p.name) return true;
        return false;
    };
    const auto found = first_part_matching_names<Part>(std::span(candidates), names, matches);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, 0.9);
    // The result carries the caller's own pointer, so the parts must outlive it.
    EXPECT_EQ(found->second, &lead);
    EXPECT_EQ(first_part_matching_names<Part>(std::span(candidates), std::vector<std::string>{"pad"}, matches),
              std::nullopt);
}

}  // namespace
}  // namespace tovu::seqhelp
