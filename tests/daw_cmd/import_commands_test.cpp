/*
 * Writes small MIDI, XM and FL Studio files into the test's folder and feeds them to the import
 * commands. An import either reads its file at once or takes the result of a background job
 * started by daw_import_prepare, which waits in a slot under the path it was prepared for.
 * daw_midi_scan and daw_midi_autos describe a file without adding tracks. The tests also tell
 * apart how a failure shows: as -1 with a status text, as an error result, or as an empty list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "daw/flp_fixture.h"
#include "daw/midi/smf_writer.h"
#include "builtins/daw/daw_jobs.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

using tovu::daw::flp::testing::FlpBuilder;

std::string write(const std::filesystem::path& p, const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before a command gets the path. Binary mode keeps line ends unchanged on platforms that
    // translate them.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

// Piano and drums in one format-0 track at 100 BPM, four bars long.
std::string song_mid() {
    tovu::daw::midi::TrackEncoder e;
    e.track_name(0, "Song");
    // 600000 microseconds per beat is 60000000 / 600000 = 100 BPM.
    e.tempo(0, 600000);
    e.channel(0, 0x90, 60, 100);
    e.channel(0, 0x99, 36, 100);
    // The first argument is the ticks since the event before. 480 ticks to the beat times 16 makes
    // four bars of 4/4, and the second note-off follows after 0 ticks, so both notes end together.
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

// A held three-note chord at 120 BPM, four beats long.
std::string chord_mid() {
    tovu::daw::midi::TrackEncoder e;
    e.track_name(0, "Keys");
    for (int k : {60, 64, 67}) e.channel(0, 0x90, static_cast<std::uint8_t>(k), 100);
    // No tempo event is written, so the MIDI default of 120 BPM holds. All three keys are released
    // at tick 1920, and 1920 / 480 = 4 beats.
    e.channel(480 * 4, 0x80, 60, 0);
    e.channel(0, 0x80, 64, 0);
    e.channel(0, 0x80, 67, 0);
    e.end_of_track();
    return tovu::daw::midi::encode_smf(0, 480, {e.bytes()}).bytes;
}

TEST_F(DawCommands, MidiImportGivesZoriChordPartsAPolyVoice) {
    std::string file = write(dir() / "chords.mid", chord_mid());
    // The patch asks for a voice mode of 0.5, and the import has to override it with 0 because the
    // part holds a chord.
    std::string mono = write(dir() / "mono.tovu", "name = \"Mono Keys\"\ntype = nova\nvoice_mode=0.5000\n");
    EXPECT_EQ(num("daw_midi_import", {S(file), N(0), L({S(mono)})}), 1);
    EXPECT_EQ(state().status, "Imported 1 track(s) from chords (1 bars) - 1 Zori chord part(s) set to a poly voice");
    auto lock = state().lock();
    const auto& t = state().engine().project.tracks[0];
    ASSERT_TRUE(t.instrument);
    EXPECT_EQ(t.instrument->get_param("voice mode"), 0.0f);
}

TEST_F(DawCommands, MidiImportFailures) {
    std::string text = write(dir() / "notes.txt", "not a midi file at all");
    EXPECT_EQ(num("daw_midi_import", {S(text)}), -1);
    EXPECT_EQ(state().status.rfind("MIDI import failed: midi parse: ", 0), 0u) << state().status;
    EXPECT_EQ(num("daw_track_count"), 0);
    std::string xm = write(dir() / "song.xm", "Extended Module: x");
    EXPECT_EQ(num("daw_midi_import", {S(xm)}), -1);
    EXPECT_EQ(state().status, "MIDI import failed: bad XM channel count");
    // A file that is not there gives an error result, so raw() is used to look at it; content that
    // cannot be parsed gives -1 and a status.
    BuiltinResult missing = raw("daw_midi_import", {S((dir() / "gone.mid").string())});
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(outcome(std::move(missing)).find("gone.mid: "), std::string::npos);
}

// An FL Studio song: a "Lead" part, an automation clip naming its filter
// and one naming a part the song does not have.
std::string beat_with_two_automation_clips() {
    FlpBuilder b;
    // The clip names have the form "part - parameter". "Lead" matches the first channel and
    // "Other" matches none, so one automation can be mapped and one has to wait.
    b.channel(0, 2).text(192, "Lead").text(201, "3x Osc");
    b.channel(1, 5).text(192, "Lead - Filter Cutoff").data(234, FlpBuilder::auto_points({{0, 0.2}, {4, 0.9}}, 2));
    b.channel(2, 5).text(192, "Other - Wobble").data(234, FlpBuilder::auto_points({{0, 0.5}}, 1));
    b.pattern(1).notes({{0, 96, 60, 0}});
    b.playlist({{0, 1, 8 * 96}, {0, 2, 96}});
    return b.bytes();
}

TEST_F(DawCommands, MidiImportPlacesFlStudioAutomation) {
    std::string file = write(dir() / "beat.flp", beat_with_two_automation_clips());
    EXPECT_EQ(num("daw_midi_import", {S(file), N(4)}), 1);
    EXPECT_EQ(state().status,
              "Imported 1 track(s) from beat (1 bars) - automation: 1 mapped to parameters, 1 waiting for a parameter "
              "(Automation lanes)");
    {
        auto lock = state().lock();
        const auto& lanes = state().engine().project.tracks[0].auto_lanes;
        ASSERT_EQ(lanes.size(), 2u);
        // An automation still waiting for its parameter keeps the whole clip name behind "fl:", a
        // prefix that a mapped lane must not have.
        EXPECT_EQ(lanes[1].param, "fl:Other - Wobble");
        // The song is placed at beat 4, so the point at 0 moves to 4.
        EXPECT_DOUBLE_EQ(lanes[0].points[0].beat, 4.0);
        EXPECT_NE(lanes[0].param.rfind("fl:", 0), 0u) << lanes[0].param;
    }
    // With "skip" no lane is added.
    EXPECT_EQ(num("daw_midi_import", {S(file), N(0), L({}), S("skip")}), 1);
    auto lock = state().lock();
    EXPECT_TRUE(state().engine().project.tracks[1].auto_lanes.empty());
}

TEST_F(DawCommands, MidiAutosListsFlStudioAutomationClipsWithoutImporting) {
    std::string file = write(dir() / "beat.flp", beat_with_two_automation_clips());
    const std::uint64_t rev = state().revision;
    // Name, the part the channel text names (-1 for none), parameter text, points.
    EXPECT_EQ(c("daw_midi_autos", {S(file)}), "[Lead - Filter Cutoff, 0, Filter Cutoff, 2, Other - Wobble, -1, Wobble, 1]");
    EXPECT_EQ(num("daw_track_count"), 0);
    EXPECT_EQ(state().revision, rev);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"short.flp", "FLhd"}, {"other.flp", std::string(64, 'x')}};
    // A header cut short, a file of another kind and a missing file all give an empty list.
    for (const Case& k : cases) EXPECT_EQ(c("daw_midi_autos", {S(write(dir() / k.name, k.bytes))}), "[]") << k.name;
    EXPECT_EQ(c("daw_midi_autos", {S((dir() / "gone.flp").string())}), "[]");
}

class DawImport : public DawCommands {
protected:
    double wait_import() {
        for (;;) {
            // The poll answers [state, progress, message], where 1 is running, 2 ready, -1 failed
            // and 0 empty. The loop has no time limit of its own and counts on the job leaving
            // state 1.
            BuiltinResult r = raw("daw_import_poll");
            const double s = r.value().as_list().items()[0].as_number();
            if (s != 1) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    double clip_count(std::size_t track) {
        auto lock = state().lock();
        return static_cast<double>(state().engine().project.tracks.at(track).clips.size());
    }
};

TEST_F(DawImport, ClipFromAMidiFileAtTheProjectTempo) {
    // One note from 0.5 s to 0.75 s and one of 0.01 s, at the file's 120 BPM.
    tovu::daw::midi::TrackEncoder e;
    // There are 960 ticks to the beat. The first note starts at 480, half a beat or 0.25 s, and
    // lasts 240; the second starts at 480 + 240 + 240 = 960, one beat or 0.5 s, and lasts 10.
    e.channel(480, 0x90, 64, 127);
    e.channel(240, 0x80, 64, 0);
    e.channel(240, 0x90, 67, 127);
    e.channel(10, 0x80, 67, 0);
    e.end_of_track();
    std::string file = write(dir() / "riff.mid", tovu::daw::midi::encode_smf(0, 960, {e.bytes()}).bytes);
    c("daw_track_add", {S("synth"), S("")});
    state().dirty = false;

    EXPECT_EQ(num("daw_clip_import_midi", {N(0), S(file), N(-2)}), 0);
    EXPECT_TRUE(state().dirty);
    EXPECT_EQ(c("daw_clip_name", {N(0), N(0)}), "riff");
    {
        auto lock = state().lock();
        const auto& clip = state().engine().project.tracks[0].clips[0];
        EXPECT_DOUBLE_EQ(clip.start, 0.0);  // a negative start is held at 0
        // The last note ends at 1.05 beats, and the clip runs on to the next whole beat.
        EXPECT_DOUBLE_EQ(clip.len, 2.0);
        ASSERT_EQ(clip.notes.size(), 2u);
        EXPECT_NEAR(clip.notes[0].start, 0.5, 1e-6);
        EXPECT_NEAR(clip.notes[0].len, 0.25, 1e-6);
        EXPECT_NEAR(clip.notes[1].start, 1.0, 1e-6);
        // 10 / 960 is about 0.01 beats, so the length is raised to 0.05.
        EXPECT_NEAR(clip.notes[1].len, 0.05, 1e-6);
    }
    // The same file in a faster project: beats follow the project's tempo.
    c("daw_set_bpm", {N(240)});
    EXPECT_EQ(num("daw_clip_import_midi", {N(0), S(file), N(8)}), 1);
    {
        auto lock = state().lock();
        const auto& clip = state().engine().project.tracks[0].clips[1];
        EXPECT_DOUBLE_EQ(clip.start, 8.0);
        // Notes keep their place in seconds: at 240 BPM, four beats a second, 0.25 s is beat 1 and
        // 0.5 s is beat 2. The clip then runs to 3, the next whole beat after the last note.
        EXPECT_NEAR(clip.notes[0].start, 1.0, 1e-6);
        EXPECT_NEAR(clip.notes[1].start, 2.0, 1e-6);
        EXPECT_DOUBLE_EQ(clip.len, 3.0);
    }

    state().status.clear();
    state().dirty = false;
    // Each failure must leave the two clips and the dirty flag as they were. A missing file gives
    // -1 and a status here, where daw_midi_import gives an error result.
    EXPECT_EQ(num("daw_clip_import_midi", {N(5), S(file), N(0)}), -1);  // no such track
    EXPECT_FALSE(state().dirty);
    const std::string gone = (dir() / "gone.mid").string();
    EXPECT_EQ(num("daw_clip_import_midi", {N(0), S(gone), N(0)}), -1);
    EXPECT_EQ(state().status, "MIDI import failed: " + gone + ": No such file or directory");
    std::string text = write(dir() / "notes.txt", "not a midi file");
    EXPECT_EQ(num("daw_clip_import_midi", {N(0), S(text), N(0)}), -1);
    EXPECT_EQ(state().status.rfind("MIDI import failed: midi parse: ", 0), 0u) << state().status;
    EXPECT_EQ(clip_count(0), 2);
    EXPECT_FALSE(state().dirty);
}

TEST_F(DawImport, PreparedImportIsTakenByTheImport) {
    std::string file = write(dir() / "song.mid", song_mid());
    EXPECT_EQ(num("daw_import_prepare", {S(file)}), 1);
    EXPECT_EQ(wait_import(), 2);
    EXPECT_EQ(c("daw_import_poll"), "[2, 1, ready]");
    // The preview leaves the prepared import in its slot; with the file gone
    // only the prepared result can answer.
    std::filesystem::remove(file);
    // Each part fills eight entries, beginning with name, program (-1 for drums, -2 for audio
    // samples), channel counted from 1, number of notes, bank and sound name.
    const std::string preview = c("daw_midi_scan", {S(file)});
    EXPECT_EQ(preview,
              "[Song (Acoustic Grand Piano), 0, 1, 1, 0, Acoustic Grand Piano, 0, 0, "
              "Song (Drums), -1, 10, 1, 0, Drums, 0, 0]");
    EXPECT_EQ(c("daw_import_poll"), "[2, 1, ready]");
    EXPECT_EQ(num("daw_track_count"), 0);  // the preview changes nothing

    EXPECT_EQ(num("daw_midi_import", {S(file), N(0)}), 2);
    EXPECT_EQ(state().status, "Imported 2 track(s) from song (4 bars)");
    EXPECT_EQ(c("daw_import_poll"), "[0, 0, ]");  // taken
    // Without a prepared import the file is read at once, and it is gone.
    BuiltinResult again = raw("daw_midi_import", {S(file)});
    EXPECT_FALSE(again.ok());
    EXPECT_EQ(c("daw_midi_scan", {S(file)}), "[]");
}

TEST_F(DawImport, PreparedImportOfAnotherPathIsLeftAlone) {
    std::string first = write(dir() / "first.mid", song_mid());
    std::string second = write(dir() / "second.mid", song_mid());
    EXPECT_EQ(num("daw_import_prepare", {S(first)}), 1);
    EXPECT_EQ(wait_import(), 2);
    // Both files hold the same bytes, so only the path tells them apart: the second is read from
    // disk, and the first stays ready in the slot.
    EXPECT_EQ(num("daw_midi_import", {S(second), N(0)}), 2);
    EXPECT_EQ(state().status, "Imported 2 track(s) from second (4 bars)");
    EXPECT_EQ(c("daw_import_poll"), "[2, 1, ready]");
}

TEST_F(DawImport, ScanReportsImportErrorsOnly) {
    // A missing file leaves the status as it was; a file that cannot be parsed replaces it.
    state().status = "before";
    EXPECT_EQ(c("daw_midi_scan", {S((dir() / "missing.mid").string())}), "[]");
    EXPECT_EQ(state().status, "before");
    std::string text = write(dir() / "notes.txt", "not a midi file at all");
    EXPECT_EQ(c("daw_midi_scan", {S(text)}), "[]");
    EXPECT_EQ(state().status.rfind("MIDI import failed: midi parse: ", 0), 0u) << state().status;
}

TEST_F(DawImport, ScanDescribesEveryKindOfPart) {
    // Program 33 on channel 3 with bank 2; an FL Studio sample channel.
    tovu::daw::midi::TrackEncoder e;
    e.track_name(0, "Bass");
    // Controller 0 selects the bank and has to come before the program change it applies to. The
    // low digit 2 of 0xB2 is channel 3 when counted from 1.
    e.channel(0, 0xB2, 0, 2);
    e.channel(0, 0xC2, 33);
    e.channel(0, 0x92, 40, 100);
    e.channel(96, 0x82, 40, 0);
    e.channel(0, 0x92, 43, 100);
    e.channel(96, 0x82, 43, 0);
    e.end_of_track();
    std::string mid = write(dir() / "bass.mid", tovu::daw::midi::encode_smf(0, 96, {e.bytes()}).bytes);
    const std::string scan = c("daw_midi_scan", {S(mid)});
    EXPECT_EQ(scan, "[Bass, 33, 3, 2, 2, Finger Bass, 0, 0]");

    FlpBuilder b;
    b.channel(0, 4).text(192, "Loop").text(196, "loop.wav");
    b.playlist({{0, 0, 96}});
    std::ofstream(dir() / "loop.wav") << "x";
    std::string flp = write(dir() / "beat.flp", b.bytes());
    EXPECT_EQ(c("daw_midi_scan", {S(flp)}), "[Loop, -2, 1, 0, 0, Audio samples, 0, 0]");
}

TEST_F(DawImport, PerformancePlanFromTheCommand) {
    c("daw_track_add", {S("synth"), S("")});
    EXPECT_EQ(num("daw_perf_auto", {N(1)}), 0);  // no song yet: nothing changes
    c("daw_clip_add_midi", {N(0), N(0), N(16)});
    c("daw_note_add", {N(0), N(0), N(0), N(16), N(60), N(0.9)});
    struct ModeCase {
        Value mode;
        double scenes;
    };
    // The mode is cut to a whole number, not rounded: 1.9 acts as 1 and gives 4 scenes, while 2
    // gives 1. The text "1" is read as a number, and values such as -5 and 300 give 1 scene.
    const ModeCase modes[] = {
        {N(1), 4}, {N(1.9), 4}, {N(2), 1}, {N(-5), 1}, {N(300), 1}, {S("1"), 4}, {N(3), 1},
    };
    for (const ModeCase& m : modes) {
        state().dirty = false;
        EXPECT_EQ(num("daw_perf_auto", {m.mode}), m.scenes);
        EXPECT_TRUE(state().dirty);
    }
    // Each run replaces the plan instead of adding to it, so what remains is the 1 scene of the
    // last case, mode 3.
    EXPECT_EQ(num("daw_perf_scenes"), 1);
}

}  // namespace
}  // namespace daw_cmd_test
