/*
 * Pins the exact text describing a cycle of songs, from key names through one line per song to the
 * joined summary.
 */
#include "song/cycle_summary.h"

#include <gtest/gtest.h>

namespace tovu::song {
namespace {

TEST(CycleSummary, KeyNames) {
    // The spelling depends on the mode as well as the tonic: 6 is Gb in major but F# in minor.
    EXPECT_EQ(cycle_key_name(6, false), "Gb major");
    EXPECT_EQ(cycle_key_name(6, true), "F# minor");
    EXPECT_EQ(cycle_key_name(10, false), "Bb major");
    EXPECT_EQ(cycle_key_name(3, true), "Eb minor");
    EXPECT_EQ(cycle_key_name(1, true), "C# minor");
    EXPECT_EQ(cycle_key_name(0, true), "C minor");
}

TEST(CycleSummary, LinesAndSummary) {
    const std::vector<CycleSongText> songs{{"Dawn", "hopeful", 92.0, false, 10}, {"Dusk", "dark", 92.5, true, 3}};
    EXPECT_EQ(song_cycle_song_lines(songs),
              (std::vector<std::string>{"Dawn (Bb major, 92 bpm, hopeful)", "Dusk (Eb minor, 92.5 bpm, dark)"}));
    EXPECT_EQ(song_cycle_summary("Day", songs, {}),
              "Day cycle, 2 songs: Dawn (Bb major, 92 bpm, hopeful) -> Dusk (Eb minor, 92.5 bpm, dark)");
    // With no songs the list is blank, hence two spaces before the bracket.
    EXPECT_EQ(song_cycle_summary("Day", {}, {"one motif", "two keys"}), "Day cycle, 0 songs:  (one motif; two keys)");
    EXPECT_EQ(song_cycle_summary("Empty", {}, {}), "Empty cycle, 0 songs: ");
}

}  // namespace
}  // namespace tovu::song
