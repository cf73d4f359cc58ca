// The workstation commands inside an isolate: the capability table covers
// every routed command, and a worker without "fs" or "net" is refused before
// any file is opened or any request is made, while the main thread goes on
// as before.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "builtins/daw/assist_commands.h"
#include "builtins/daw/daw_commands.h"
#include "daw_fixture.h"
#include "gfx/image_jobs.h"
#include "runtime/call_capabilities.h"
#include "runtime/name_census.h"

namespace daw_cmd_test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> routed_workstation_names() {
    std::vector<std::string> unlisted;
    std::set<std::string> names = census::routed_workstation_names(&unlisted);
    for (const std::string& prefix : unlisted)
        ADD_FAILURE() << "the routing row of \"" << prefix
                      << "\" has a handler but no name list (DawRoute::names): list its commands, and give "
                         "each a row in src/runtime/workstation_caps.inc";
    return names;
}

// A new command cannot be forgotten: every routed daw_ name has a row, and
// every row names a routed command.
TEST_F(DawCommands, CapabilityTableHasARowForEveryRoutedCommand) {
    const std::set<std::string> routed = routed_workstation_names();
    EXPECT_GT(routed.size(), 200u);
    for (const std::string& name : routed)
        EXPECT_NE(workstation_capability_row(name), nullptr)
            << "workstation command " << name
            << " has no row in src/runtime/workstation_caps.inc: add one saying which capabilities it needs "
               "inside an isolate (none, fs, net)";
    std::set<std::string_view> seen;
    for (const DawCapRow& row : workstation_capability_rows()) {
        EXPECT_TRUE(seen.insert(row.name).second) << "two rows for " << row.name;
        EXPECT_TRUE(routed.contains(std::string(row.name)))
            << "src/runtime/workstation_caps.inc has a row for " << row.name << ", which no route serves";
    }
}

// The commands a capability-less worker used to get through with, each
// refused with the dispatcher's text and nothing written.
TEST_F(DawCommands, IsolateWithoutCapabilitiesIsRefusedBeforeTouchingFiles) {
    const std::string d = dir().string();
    std::ofstream(dir() / "song.mid") << "MThd";
    std::ofstream(dir() / "song.tovudaw") << "{}";
    std::ofstream(dir() / "patch.tovu") << "type=synth";
    const std::string fs_denied = "error: capability \"fs\" not granted";
    const std::string net_denied = "error: capability \"net\" not granted";
    const struct {
        const char* name;
        std::vector<Value> args;
        const std::string& denial;
    } cases[] = {
        {"daw_project_save", {S(d + "/a.tovudaw")}, fs_denied},
        {"daw_project_save_copy", {S(d + "/b.tovudaw")}, fs_denied},
        {"daw_bounce", {S(d + "/c.wav")}, fs_denied},
        {"daw_render_start", {S(d + "/d.wav")}, fs_denied},
        {"daw_midi_export_project", {S(d + "/e.mid")}, fs_denied},
        {"daw_midi_export", {N(0), S(d + "/f.mid")}, fs_denied},
        {"daw_inst_save", {N(0), S(d + "/g.tovu")}, fs_denied},
        {"daw_inst_load", {N(0), S(d + "/patch.tovu")}, fs_denied},
        {"daw_project_load", {S(d + "/song.tovudaw")}, fs_denied},
        {"daw_track_add", {S("synth"), S(d + "/patch.tovu")}, fs_denied},
        {"daw_track_add", {S("sf2"), S("")}, fs_denied},
        {"daw_track_set_kind", {N(0), S("sf2"), S(d + "/x.sf2")}, fs_denied},
        {"daw_midi_scan", {S(d + "/song.mid")}, fs_denied},
        {"daw_midi_import", {S(d + "/song.mid")}, fs_denied},
        {"daw_ai_prompt", {S(d + "/song.mid")}, fs_denied},
        {"daw_clip_add_audio", {N(0), S(d + "/h.wav"), N(0)}, fs_denied},
        {"daw_clip_import_midi", {N(0), S(d + "/song.mid"), N(0)}, fs_denied},
        {"daw_import_prepare", {S(d + "/song.mid")}, fs_denied},
        {"daw_gm_sf2_set", {S(d + "/x.sf2")}, fs_denied},
        {"daw_inst_command", {N(0), S("load"), S(d + "/h.wav")}, fs_denied},
        {"daw_audio_rec_stop", {}, fs_denied},
        {"image_fetch", {S(d + "/song.mid")}, fs_denied},
        {"image_fetch", {S("file://" + d + "/song.mid")}, fs_denied},
        {"daw_cloud_login", {S("http://127.0.0.1:9"), S("me"), S("secret")}, net_denied},
        {"daw_cloud_me", {S("http://127.0.0.1:9"), S("t")}, net_denied},
        {"daw_cloud_upload", {S("http://127.0.0.1:9"), S("t"), S(d + "/song.tovudaw")}, fs_denied},
        {"image_fetch", {S("https://example.invalid/x.png")}, net_denied},
        // A command the table does not know is held to "fs".
        {"daw_no_such_command", {}, fs_denied},
    };
    auto iso = interp_new_isolate({});
    for (const auto& k : cases) EXPECT_EQ(call(*iso, k.name, k.args), k.denial) << k.name;
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir())) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"patch.tovu", "song.mid", "song.tovudaw"}));

    // Both capabilities of an upload are needed, "fs" first.
    auto net_only = interp_new_isolate({"net"});
    EXPECT_EQ(call(*net_only, "daw_cloud_upload", {S("http://127.0.0.1:9"), S("t"), S(d + "/song.tovudaw")}),
              fs_denied);
    auto fs_only = interp_new_isolate({"fs"});
    EXPECT_EQ(call(*fs_only, "daw_cloud_upload", {S("http://127.0.0.1:9"), S("t"), S(d + "/song.tovudaw")}),
              net_denied);
}

// What needs nothing still runs in a bare worker: a track without a file,
// the in-memory editing, and a picture carried in a data: URL.
TEST_F(DawCommands, IsolateWithoutCapabilitiesKeepsInMemoryCommands) {
    auto iso = interp_new_isolate({});
    EXPECT_EQ(call(*iso, "daw_track_add", {S("synth")}), "0");
    EXPECT_EQ(call(*iso, "daw_track_add", {S("synth"), S("")}), "1");
    EXPECT_EQ(call(*iso, "daw_track_count", {}), "2");
    EXPECT_EQ(call(*iso, "daw_set_bpm", {N(100)}), "()");
    EXPECT_EQ(call(*iso, "daw_track_set_kind", {N(0), S("synth")}), "1");
    EXPECT_EQ(call(*iso, "daw_ai_available", {}), "0");
    EXPECT_NE(call(*iso, "image_fetch", {S("data:image/svg+xml,<svg/>")}).rfind("error", 0), 0u);
    // The fetch runs on a worker of its own, which reads the environment:
    // it must be done before a later test changes it.
    tovu::gfx::image_fetch_wait_idle();
    // Granted "fs", the file commands go through.
    auto with_fs = interp_new_isolate({"fs"});
    EXPECT_EQ(call(*with_fs, "daw_project_save", {S((dir() / "w.tovudaw").string())}), "1");
    EXPECT_TRUE(fs::exists(dir() / "w.tovudaw"));
}

// The main interpreter holds every capability: nothing changes there.
TEST_F(DawCommands, MainThreadIsNotAskedForCapabilities) {
    const fs::path p = dir() / "main.tovudaw";
    EXPECT_EQ(num("daw_project_save", {S(p.string())}), 1);
    EXPECT_TRUE(fs::exists(p));
    EXPECT_EQ(num("daw_project_load", {S(p.string())}), 1);
}

}  // namespace
}  // namespace daw_cmd_test
