// The tracker sheet commands: channels of monophonic lanes, pages of rows,
// the step strip and the one-cell edit; and tracker modules imported
// through the workstation's import command.
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "builtins/daw/daw_state.h"
#include "daw_fixture.h"
#include "platform/file_read.h"
#include "platform/process_runner.h"

namespace daw_cmd_test {
namespace {

std::string trk_write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

std::vector<double> trk_numbers(BuiltinResult r) {
    std::vector<double> out;
    EXPECT_TRUE(r.ok());
    if (!r.ok() || r.value().kind() != Value::List) return out;
    for (const Value& v : r.value().as_list().items()) out.push_back(v.as_number());
    return out;
}

TEST_F(DawCommands, TrackerChannelsAndLength) {
    EXPECT_EQ(trk_numbers(raw("daw_trk_channels")), std::vector<double>{});
    EXPECT_EQ(num("daw_trk_length"), 0);
    for (int i = 0; i < 3; ++i) num("daw_track_add", {S("synth")});
    EXPECT_EQ(trk_numbers(raw("daw_trk_channels")), (std::vector<double>{0, 0, 1, 0, 2, 0}));
    // Two notes together open a second lane of their track.
    num("daw_clip_add_midi", {N(1), N(0), N(4)});
    num("daw_note_add", {N(1), N(0), N(0), N(1), N(60), N(0.8)});
    num("daw_note_add", {N(1), N(0), N(0), N(2), N(64), N(0.8)});
    EXPECT_EQ(trk_numbers(raw("daw_trk_channels")), (std::vector<double>{0, 0, 1, 0, 1, 1, 2, 0}));
    EXPECT_EQ(num("daw_trk_length"), 2);
    EXPECT_EQ(c("daw_trk_nothing"), "error: unknown builtin daw_trk_nothing");
}

TEST_F(DawCommands, TrackerPagesAndRing) {
    num("daw_track_add", {S("synth")});
    num("daw_clip_add_midi", {N(0), N(4), N(4)});
    num("daw_note_add", {N(0), N(0), N(0), N(0.5), N(62), N(1.0)});
    // From beat 4 at four rows a beat: the note, a held row, the note-off.
    std::vector<double> page = trk_numbers(raw("daw_trk_page", {N(4), N(4), N(4), N(0), N(1)}));
    EXPECT_EQ(page, (std::vector<double>{62, 127, 0, -1, 0, 1, -1, 0, 2, -1, 0, 0}));
    EXPECT_EQ(trk_numbers(raw("daw_trk_page", {N(0), N(300), N(4), N(0), N(1)})).size(), 256u * 3);
    // Two arguments: one row a beat.
    EXPECT_EQ(trk_numbers(raw("daw_trk_page", {N(4), N(2)})), std::vector<double>{});
    EXPECT_EQ(trk_numbers(raw("daw_trk_page", {N(0), N(0), N(4), N(0), N(1)})), std::vector<double>{});
    EXPECT_EQ(trk_numbers(raw("daw_trk_ring", {N(0), N(4), N(4), N(4)})), (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(trk_numbers(raw("daw_trk_ring", {N(0), N(0), N(1), N(0)})).size(), 1u);
    EXPECT_EQ(trk_numbers(raw("daw_trk_ring", {N(0), N(0), N(1), N(1000)})).size(), 128u);
}

TEST_F(DawCommands, TrackerSetWritesAndClearsCells) {
    num("daw_track_add", {S("synth")});
    const std::uint64_t before = state().revision;
    // Clearing an empty row changes nothing.
    EXPECT_EQ(num("daw_trk_set", {N(0), N(1), N(1), N(-1), N(100)}), 0);
    EXPECT_EQ(num("daw_trk_set", {N(0), N(1), N(1), N(128), N(100)}), 0);
    EXPECT_EQ(state().revision, before);
    // No clip at beat 9.5: a "Pattern" clip from beat 8, the note at 1.5.
    EXPECT_EQ(num("daw_trk_set", {N(0), N(9.5), N(1), N(60), N(100)}), 1);
    EXPECT_EQ(c("daw_clip_name", {N(0), N(0)}), "Pattern");
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("start")}), 8);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("len")}), 4);
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(0)}), "[1.5, 1, 60, 0.787401556968689, 0, 0.5, 0.5]");
    // Writing the cell again replaces the note; velocity is held to 0.02..1.
    EXPECT_EQ(num("daw_trk_set", {N(0), N(9.5), N(1), N(62), N(0)}), 1);
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(0)}), "[1.5, 1, 62, 0.019999999552965164, 0, 0.5, 0.5]");
    EXPECT_EQ(num("daw_trk_set", {N(0), N(9.5), N(1), N(64), N(500), N(0.5)}), 1);
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(0)}), "[1.5, 0.5, 64, 1, 0, 0.5, 0.5]");
    // A key outside 0..127 on a row with a note only clears it.
    EXPECT_EQ(num("daw_trk_set", {N(0), N(9.5), N(1), N(-1), N(0)}), 1);
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(0)}), "[]");
    // A looping clip: 2-beat loop in an 8-beat clip, beat 5.25 is 1.25.
    num("daw_clip_add_midi", {N(0), N(0), N(8)});
    c("daw_clip_set", {N(0), N(1), S("loop"), N(2)});
    EXPECT_EQ(num("daw_trk_set", {N(0), N(5.25), N(0.25), N(50), N(127)}), 1);
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(1)}), "[1.25, 0.25, 50, 1, 0, 0.5, 0.5]");
    EXPECT_EQ(num("daw_trk_set", {N(7), N(0), N(1), N(60), N(100)}), 0);
}

TEST_F(DawCommands, TrackerModulesImportWithTheirSamples) {
    const std::string xm =
        (std::filesystem::path(TOVU_SOURCE_DIR) / "tests/daw/data/tracker/fixture.xm").string();
    EXPECT_EQ(num("daw_midi_import", {S(xm)}), 2);
    // The module's title names the new, unnamed project.
    EXPECT_EQ(state().engine().project.name, "Fixture XM");
    EXPECT_EQ(c("daw_track_name", {N(0)}), "Lead");
    EXPECT_EQ(c("daw_track_kind", {N(0)}), "sampler");
    const std::string bad = trk_write(dir() / "bad.xm", "Extended Module: ");
    EXPECT_EQ(num("daw_midi_import", {S(bad)}), -1);
    EXPECT_EQ(state().status, "MIDI import failed: bad XM channel count");
    const std::string mo3 = trk_write(dir() / "song.mo3", "MO3\x05 data");
    EXPECT_EQ(num("daw_midi_import", {S(mo3)}), -1);
    EXPECT_EQ(state().status.rfind("MIDI import failed: midi parse: ", 0), 0u) << state().status;
}

// The project written as modules: each format named in the list (blanks,
// dots and case ignored, unknown names skipped, duplicates kept), the file
// names, then one summary line per module.
TEST_F(DawCommands, TrackerExportWritesModules) {
    // No format named: nothing is written and the status is left alone.
    state().status = "before";
    EXPECT_EQ(c("daw_trk_export", {S(dir().string()), S("song"), S("wav, foo"), S("")}), "[]");
    EXPECT_EQ(state().status, "before");
    num("daw_track_add", {S("synth")});
    num("daw_clip_add_midi", {N(0), N(0), N(4)});
    num("daw_note_add", {N(0), N(0), N(0), N(1), N(60), N(0.8)});
    num("daw_note_add", {N(0), N(0), N(0.5), N(1), N(64), N(0.8)});
    const std::string out = (dir() / "mods").string();
    BuiltinResult r = raw("daw_trk_export", {S(out), S("song"), S("IT, .xm, foo, xm"), S("rpb=4")});
    ASSERT_TRUE(r.ok()) << outcome(std::move(r));
    const auto& items = r.value().as_list().items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].as_str(), "song.it");
    EXPECT_EQ(items[1].as_str(), "song.xm");
    EXPECT_EQ(items[2].as_str(), "song.xm");
    const std::string summary(items[3].as_str());
    EXPECT_EQ(summary.rfind("IT: 2 channels, ", 0), 0u) << summary;
    EXPECT_NE(summary.find("\nXM: 2 channels, "), std::string::npos) << summary;
    EXPECT_NE(summary.find(" 2 notes, "), std::string::npos) << summary;
    EXPECT_EQ(c("daw_status"), "Export Tracker: 3 module(s) in " + out);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(out) / "song.it"));

    // An independent player opens what was written.
    const tovu::platform::ProcessResult probe = tovu::platform::run_process({"openmpt123", "--version"});
    if (probe.started) {
        for (const char* f : {"song.it", "song.xm"}) {
            const tovu::platform::ProcessResult p =
                tovu::platform::run_process({"openmpt123", "--info", (std::filesystem::path(out) / f).string()});
            EXPECT_EQ(p.exit_code, 0) << f << ": " << p.out;
        }
    }

    // A folder that cannot be made fails the call, naming the folder.
    const std::string blocked = (dir() / "file").string();
    std::ofstream(blocked) << "x";
    EXPECT_EQ(c("daw_trk_export", {S(blocked + "/sub"), S("song"), S("mod"), S("")}).rfind("error: " + blocked + "/sub: ", 0),
              0u);
}

// A module the file system refuses half way (here: over the process's file
// size limit, as on a full disk) fails the call at once with the module's
// name and the system's error; the module written before it stays whole.
TEST_F(DawCommands, TrackerExportThatCannotFinishFails) {
    num("daw_track_add", {S("synth")});
    num("daw_clip_add_midi", {N(0), N(0), N(4)});
    for (int i = 0; i < 16; ++i) num("daw_note_add", {N(0), N(0), N(i * 0.25), N(0.25), N(48 + i), N(0.8)});
    const std::filesystem::path sizes = dir() / "sizes";
    ASSERT_NE(c("daw_trk_export", {S(sizes.string()), S("song"), S("it"), S("")}).find("song.it"), std::string::npos);
    const auto it_size = std::filesystem::file_size(sizes / "song.it");
    ASSERT_NE(c("daw_trk_export", {S(sizes.string()), S("song"), S("s3m"), S("")}).find("song.s3m"), std::string::npos);
    const auto s3m_size = std::filesystem::file_size(sizes / "song.s3m");
    ASSERT_NE(it_size, s3m_size);
    const bool it_first = it_size < s3m_size;

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = (it_size + s3m_size) / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::filesystem::path out = dir() / "new" / "mods";
    const std::string answer =
        c("daw_trk_export", {S(out.string()), S("song"), S(it_first ? "it, s3m" : "s3m, it"), S("")});
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(answer, std::string("error: song.") + (it_first ? "s3m" : "it") + ": " + std::strerror(EFBIG));
    const std::filesystem::path kept = out / (it_first ? "song.it" : "song.s3m");
    EXPECT_EQ(std::filesystem::file_size(kept), it_first ? it_size : s3m_size);
    EXPECT_FALSE(std::filesystem::exists(out / (it_first ? "song.s3m" : "song.it")));
}

}  // namespace
}  // namespace daw_cmd_test
