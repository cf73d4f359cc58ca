// Hostile files handed to the workstation: media paths in a project that
// name a pipe or an endless device, number fields holding null, and paths
// holding a NUL byte. Each must fail (or skip the medium) at once, keep the
// running project, and write nothing it was not asked to write.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

namespace fs = std::filesystem;

std::string project_with_media(const std::string& patch, const std::string& audio) {
    return "{\"name\":\"hostile\",\"tempo_bpm\":100,\"master_level\":0.9,\"tracks\":["
           "{\"name\":\"synth\",\"color\":0,\"kind\":\"instrument\",\"instrument\":\"synth\",\"patch\":\"" +
           patch +
           "\",\"level\":0.8,\"pan\":0,\"muted\":false,\"solo\":false},"
           "{\"name\":\"audio\",\"color\":0,\"kind\":\"audio\",\"level\":0.8,\"pan\":0,\"muted\":false,"
           "\"solo\":false,\"clips\":[{\"name\":\"a\",\"start\":0,\"len\":4,\"audio_path\":\"" +
           audio + "\"}]}]}";
}

// A pipe with no writer used to block the open for ever; /dev/zero used to be
// read until memory ran out. Both are now skipped like a missing file.
TEST_F(DawCommands, ProjectMediaNamingPipesOrDevicesAreSkipped) {
    const std::string fifo = (dir() / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string patch, audio;
    } cases[] = {
        {"pipe", fifo, fifo},
        {"device", "/dev/zero", "/dev/zero"},
    };
    for (const auto& k : cases) {
        const fs::path p = dir() / (std::string(k.what) + ".tovudaw");
        std::ofstream(p) << project_with_media(k.patch, k.audio);
        EXPECT_EQ(num("daw_project_load", {S(p.string())}), 1) << k.what << ": " << state().status;
        EXPECT_EQ(c("daw_track_count"), "2") << k.what;
        EXPECT_EQ(c("daw_clip_count", {N(1)}), "0") << k.what;  // the medium is no audio
    }
}

// Each named-file reader of the workstation refuses a pipe without waiting.
TEST_F(DawCommands, FileReadersRefusePipes) {
    const std::string fifo = (dir() / "pipe.mid").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(c("daw_track_add", {S("synth"), S(fifo)}), "error: " + fifo + ": not a regular file");
    EXPECT_EQ(c("daw_midi_import", {S(fifo)}), "error: " + fifo + ": not a regular file");
    EXPECT_EQ(c("daw_ai_prompt", {S(fifo)}), "");
    EXPECT_EQ(c("daw_midi_scan", {S(fifo)}).rfind("error", 0), std::string::npos);
    EXPECT_EQ(num("daw_track_add", {S("audio")}), 0);
    EXPECT_LT(num("daw_clip_add_audio", {N(0), S(fifo), N(0)}), 0);
    EXPECT_EQ(c("daw_clip_count", {N(0)}), "0");
}

// A document holding null in a number field does not open, and the running
// project stays as it was.
TEST_F(DawCommands, NullNumberFieldRefusedAndProjectKept) {
    EXPECT_EQ(c("daw_set_bpm", {N(97)}), "()");
    EXPECT_EQ(num("daw_track_add", {S("synth")}), 0);
    const fs::path p = dir() / "null.tovudaw";
    std::ofstream(p) << "{\"name\":\"n\",\"tempo_bpm\":null,\"master_level\":0.9,\"tracks\":[]}";
    EXPECT_EQ(num("daw_project_load", {S(p.string())}), 0);
    EXPECT_EQ(state().status.rfind("Open failed: invalid type: null, expected f64 at line 1 column", 0), 0u)
        << state().status;
    EXPECT_EQ(c("daw_bpm"), "97");
    EXPECT_EQ(c("daw_track_count"), "1");
}

// A project of more tracks than the workstation holds (a few hundred
// kilobytes of empty tracks used to take gigabytes to open) is refused
// with a text that says so, and the running project stays.
TEST_F(DawCommands, ProjectOfMoreTracksThanTheWorkstationHoldsIsRefused) {
    EXPECT_EQ(num("daw_track_add", {S("synth")}), 0);
    std::string tracks;
    for (std::size_t i = 0; i <= daw::kMaxProjectTracks; ++i)
        tracks += std::string(i ? "," : "") +
                  "{\"name\":\"t\",\"color\":0,\"kind\":\"instrument\",\"instrument\":\"synth\",\"level\":0.8,"
                  "\"pan\":0,\"muted\":false,\"solo\":false}";
    const fs::path p = dir() / "many.tovudaw";
    std::ofstream(p) << "{\"name\":\"many\",\"tempo_bpm\":100,\"master_level\":0.9,\"tracks\":[" + tracks + "]}";
    EXPECT_EQ(num("daw_project_load", {S(p.string())}), 0);
    EXPECT_EQ(state().status.rfind("Open failed: more than 256 tracks, the most a project holds", 0), 0u)
        << state().status;
    EXPECT_EQ(c("daw_track_count"), "1");
}

// A NUL byte would cut the path short and write another file; every file
// command refuses it with the system's text and writes nothing.
TEST_F(DawCommands, PathsHoldingNulAreRefused) {
    const std::string base = (dir() / "p1.tovudaw").string();
    const std::string cut = base + std::string(1, '\0') + ".bak";
    for (const char* name : {"daw_project_save", "daw_project_save_copy", "daw_bounce", "daw_midi_export_project",
                             "daw_project_load", "fs_delete", "fs_mkdir"})
        EXPECT_EQ(c(name, {S(cut)}), "error: " + std::string(name) + ": Invalid argument") << name;
    EXPECT_EQ(c("daw_inst_save", {N(0), S(cut)}), "error: daw_inst_save: Invalid argument");
    EXPECT_FALSE(fs::exists(base));
    EXPECT_TRUE(fs::is_empty(dir()));
    // A NUL elsewhere than in a path is no concern of this check.
    EXPECT_EQ(c("daw_set_project_name", {S(std::string("a\0b", 3))}), "()");
}

}  // namespace
}  // namespace daw_cmd_test
