// Unsaved changes outlive a workstation that is asked to end: the shipped
// screen, driven headless, adds a track and is then sent an end signal by
// its input script. It keeps the changes as a recovery project and ends on
// its own; the next start in the same run folder offers them, and Enter
// reopens them.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using namespace child_run;

// A run folder of the shipped screen; empty when it could not be made.
fs::path recovery_run_folder() {
    const fs::path dir = make_temp_dir("tovu-screen-recovery");
    if (dir.empty()) return {};
    place_executable(dir);
    fs::copy(TOVU_SHIPPED_PROGRAM_DIR, dir / "tovu", fs::copy_options::recursive);
    fs::create_directory(dir / "assets");
    fs::create_directory(dir / "instruments");
    return dir;
}

ChildOutcome run_recovery_screen(const fs::path& dir, const std::string& input, const char* frames,
                                 const std::string& open = "") {
    std::ofstream(dir / "tovu" / "input.txt") << input;
    std::vector<std::string> env = child_environment(dir / "no-env-file");
    env.insert(env.end(), {"TOVU_HEADLESS=1", "TOVU_HEADLESS_INPUT=tovu/input.txt",
                           std::string("TOVU_SCREEN_FRAMES=") + frames, "TOVU_SCREEN_TRACE=1"});
    if (!open.empty()) env.push_back("TOVU_SCREEN_OPEN=" + open);
    const fs::path cwd = make_temp_dir("tovu-screen-recovery-cwd");
    ChildOutcome got = run_child(dir / "tovudesk", cwd, env);
    std::error_code ec;
    fs::remove_all(cwd, ec);
    return got;
}

// + Track, then the signal; the frame limit is far beyond it.
std::string track_then_signal(int signo) {
    return "2 move 100 90\n2 button left down\n3 button left up\n6 signal " + std::to_string(signo) + "\n";
}

TEST(ScreenRecovery, EndSignalsKeepUnsavedChangesForTheNextStart) {
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        const fs::path dir = recovery_run_folder();
        ASSERT_FALSE(dir.empty());
        const fs::path kept = dir / "projects" / ".recovery.tovuproj";
        const ChildOutcome first = run_recovery_screen(dir, track_then_signal(signo), "200");
        ASSERT_TRUE(first.failure.empty()) << first.failure;
        EXPECT_EQ(first.status, 0) << "signal " << signo << "\n" << first.out << first.err;
        EXPECT_NE(first.out.find("status: Added Synth 1"), std::string::npos) << first.out;
        EXPECT_TRUE(fs::exists(kept)) << "signal " << signo;
        if (signo == SIGTERM) {
            // The next start offers the changes; Enter takes the offer.
            const ChildOutcome second = run_recovery_screen(dir, "3 press 13\n4 release 13\n", "8");
            ASSERT_TRUE(second.failure.empty()) << second.failure;
            EXPECT_EQ(second.status, 0) << second.err;
            EXPECT_NE(second.out.find("status: Changes kept from the last run: Enter reopens them, Escape leaves "
                                      "them in projects/.recovery.tovuproj\n"),
                      std::string::npos)
                << second.out;
            EXPECT_NE(second.out.find("status: Reopened the changes kept from the last run\n"), std::string::npos)
                << second.out;
            EXPECT_FALSE(fs::exists(kept)) << "the reopened recovery project is left behind";
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

// A recovery copy is of one project at one moment: turned down at the
// offer, or followed by a save of its project, it is never offered again
// (its Enter would bring back older work as the project's unsaved changes,
// and the next save would write it over the newer file).
TEST(ScreenRecovery, ADeclinedOrSupersededCopyIsNotOfferedAgain) {
    // + Track, Ctrl+S and Enter (projects/Untitled.tovuproj), Tempo +, then
    // the end signal: the copy holds the tempo not saved.
    const std::string saved_then_changed =
        "2 move 100 90\n2 button left down\n3 button left up\n"
        "5 press 162\n5 press 83\n6 release 83\n6 release 162\n8 press 13\n9 release 13\n"
        "11 move 559 60\n11 button left down\n12 button left up\n14 signal 15\n";
    const std::string escape = "3 press 27\n4 release 27\n";
    // Ctrl+O, Enter on the suggestion (the project), Tempo +, Ctrl+S.
    const std::string open_change_save =
        "2 press 162\n2 press 79\n3 release 79\n3 release 162\n5 press 13\n6 release 13\n"
        "8 move 559 60\n8 button left down\n9 button left up\n11 press 162\n11 press 83\n12 release 83\n12 release 162\n";
    const std::string tempo_save =
        "3 move 559 60\n3 button left down\n4 button left up\n6 press 162\n6 press 83\n7 release 83\n7 release 162\n";
    const std::string offer = "status: Changes kept from the last run";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> runs;  // input, project opened at the start
    } cases[] = {
        {"declined, then the project opened and saved", {{escape, ""}, {open_change_save, ""}}},
        {"declined only", {{escape, ""}}},
        {"the project saved in a later run", {{tempo_save, "projects/Untitled.tovuproj"}}},
    };
    for (const auto& c : cases) {
        const fs::path dir = recovery_run_folder();
        ASSERT_FALSE(dir.empty());
        const ChildOutcome first = run_recovery_screen(dir, saved_then_changed, "200");
        ASSERT_TRUE(first.failure.empty()) << first.failure;
        EXPECT_NE(first.out.find("status: Saved projects/Untitled.tovuproj\n"), std::string::npos) << first.out;
        ASSERT_TRUE(fs::exists(dir / "projects" / ".recovery.tovuproj")) << c.what;
        for (const auto& [input, open] : c.runs) {
            const ChildOutcome run = run_recovery_screen(dir, input, "20", open);
            ASSERT_TRUE(run.failure.empty()) << run.failure;
            EXPECT_EQ(run.status, 0) << c.what << "\n" << run.out << run.err;
            EXPECT_EQ(run.out.find("status: Saved projects/Untitled.tovuproj\n") == std::string::npos,
                      input != open_change_save && input != tempo_save)
                << c.what << "\n" << run.out;
        }
        const ChildOutcome last = run_recovery_screen(dir, "", "6");
        ASSERT_TRUE(last.failure.empty()) << last.failure;
        EXPECT_EQ(last.out.find(offer), std::string::npos) << c.what << ": offered again\n" << last.out;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

// Nothing to keep: a project without changes ends on the signal and
// leaves no recovery project.
TEST(ScreenRecovery, ACleanProjectLeavesNothingBehind) {
    const fs::path dir = recovery_run_folder();
    ASSERT_FALSE(dir.empty());
    const ChildOutcome got = run_recovery_screen(dir, "4 signal 15\n", "200");
    ASSERT_TRUE(got.failure.empty()) << got.failure;
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_FALSE(fs::exists(dir / "projects" / ".recovery.tovuproj"));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
