#include <gtest/gtest.h>

#include <fstream>

#include "daw/flp_fixture.h"
#include "daw/midi/smf_writer.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

using tovu::daw::flp::testing::FlpBuilder;

std::string write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

// Piano and drums in one format-0 track at 100 BPM, four bars long.
std::string song_mid() {
    tovu::daw::midi::TrackEncoder e;
    e.track_name(0, "Song");
    e.tempo(0, 600000);
    e.channel(0, 0x90, 60, 100);
    e.channel(0, 0x99, 36, 100);
    e.channel(480 * 16, 0x80, 60, 0);
    e.channel(0, 0x89, 36, 0);
    e.end_of_track();
    return tovu::daw::midi::encode_smf(0, 480, {e.bytes()}).bytes;
}

TEST_F(DawCommands, MidiImportAddsTracksAndTakesTheTempo) {
    std::string file = write(dir() / "song.mid", song_mid());
    EXPECT_EQ(num("daw_midi_import", {S(file), N(-4), L({S("gm"), S("recipe:nothing")})}), 2);
    EXPECT_EQ(state().status, "Imported 2 track(s) from song (4 bars)");
    EXPECT_EQ(c("daw_track_name", {N(0)}), "Song (Acoustic Grand Piano)");
    EXPECT_EQ(c("daw_track_name", {N(1)}), "Song (Drums)");
    EXPECT_EQ(c("daw_track_kind", {N(1)}), "drums");
    EXPECT_EQ(num("daw_bpm"), 100);
    EXPECT_TRUE(state().dirty);

    // A project that has clips keeps its tempo.
    c("daw_set_bpm", {N(90)});
    EXPECT_EQ(num("daw_midi_import", {S(file), N(8)}), 2);
    EXPECT_EQ(num("daw_bpm"), 90);
}

TEST_F(DawCommands, MidiImportFailures) {
    std::string text = write(dir() / "notes.txt", "not a midi file at all");
    EXPECT_EQ(num("daw_midi_import", {S(text)}), -1);
    EXPECT_EQ(state().status.rfind("MIDI import failed: midi parse: ", 0), 0u) << state().status;
    EXPECT_EQ(num("daw_track_count"), 0);
    std::string xm = write(dir() / "song.xm", "Extended Module: x");
    EXPECT_EQ(num("daw_midi_import", {S(xm)}), -1);
    EXPECT_EQ(state().status, "MIDI import failed: tracker module import is not available");
    BuiltinResult missing = raw("daw_midi_import", {S((dir() / "gone.mid").string())});
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(outcome(std::move(missing)).find("gone.mid: "), std::string::npos);
}

TEST_F(DawCommands, MidiImportPlacesFlStudioAutomation) {
    FlpBuilder b;
    b.channel(0, 2).text(192, "Lead").text(201, "3x Osc");
    b.channel(1, 5).text(192, "Lead - Filter Cutoff").data(234, FlpBuilder::auto_points({{0, 0.2}, {4, 0.9}}, 2));
    b.channel(2, 5).text(192, "Other - Wobble").data(234, FlpBuilder::auto_points({{0, 0.5}}, 1));
    b.pattern(1).notes({{0, 96, 60, 0}});
    b.playlist({{0, 1, 8 * 96}, {0, 2, 96}});
    std::string file = write(dir() / "beat.flp", b.bytes());
    EXPECT_EQ(num("daw_midi_import", {S(file), N(4)}), 1);
    EXPECT_EQ(state().status,
              "Imported 1 track(s) from beat (1 bars) - automation: 1 mapped to parameters, 1 waiting for a parameter "
              "(Automation lanes)");
    {
        auto lock = state().lock();
        const auto& lanes = state().engine().project.tracks[0].auto_lanes;
        ASSERT_EQ(lanes.size(), 2u);
        EXPECT_EQ(lanes[1].param, "fl:Other - Wobble");
        EXPECT_DOUBLE_EQ(lanes[0].points[0].beat, 4.0);
        EXPECT_NE(lanes[0].param.rfind("fl:", 0), 0u) << lanes[0].param;
    }
    // With "skip" no lane is added.
    EXPECT_EQ(num("daw_midi_import", {S(file), N(0), L({}), S("skip")}), 1);
    auto lock = state().lock();
    EXPECT_TRUE(state().engine().project.tracks[1].auto_lanes.empty());
}

}  // namespace
}  // namespace daw_cmd_test
