// After a restart, Open suggests a project that is there: the shipped
// screen, driven headless in a run folder whose projects/ already holds
// projects from earlier runs, is asked to Open (Ctrl+O) and Enter takes
// the suggestion as it stands. It opens the project saved last; with no
// project at all the suggestion is the folder, and Enter says so instead
// of looking for a file nobody made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using namespace child_run;

// Ctrl+O, then Enter on the suggestion.
constexpr const char* kOpenThenEnter = "3 press 162\n3 press 79\n4 release 79\n5 release 162\n7 press 13\n8 release 13\n";

fs::path open_suggestion_run_folder() {
    const fs::path dir = make_temp_dir("tovu-screen-open");
    if (dir.empty()) return {};
    place_executable(dir);
    fs::copy(TOVU_SHIPPED_PROGRAM_DIR, dir / "tovu", fs::copy_options::recursive);
    fs::create_directory(dir / "assets");
    fs::create_directory(dir / "instruments");
    fs::create_directory(dir / "projects");
    std::ofstream(dir / "tovu" / "input.txt") << kOpenThenEnter;
    return dir;
}

ChildOutcome run_open_suggestion_screen(const fs::path& dir) {
    std::vector<std::string> env = child_environment(dir / "no-env-file");
    env.insert(env.end(), {"TOVU_HEADLESS=1", "TOVU_HEADLESS_INPUT=tovu/input.txt", "TOVU_SCREEN_FRAMES=12",
                           "TOVU_SCREEN_TRACE=1"});
    const fs::path cwd = make_temp_dir("tovu-screen-open-cwd");
    ChildOutcome got = run_child(dir / "tovudesk", cwd, env);
    std::error_code ec;
    fs::remove_all(cwd, ec);
    return got;
}

// A project saved by an earlier run, `age` before now.
void put_earlier_project(const fs::path& path, std::chrono::hours age) {
    fs::copy_file(fs::path(TOVU_PROGRAMS_DIR) / "screen-overwrite" / "tovu" / "melody.tovuproj", path);
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

TEST(ScreenOpenSuggestion, OpenAfterARestartSuggestsAProjectThatIsThere) {
    const struct {
        std::vector<std::pair<const char*, int>> projects;  // name, hours since it was saved
        const char* said;
    } cases[] = {
        {{{"old.tovuproj", 48}, {"beat.tovuproj", 1}, {"mid.tovuproj", 5}}, "status: Opened projects/beat.tovuproj\n"},
        // A name starting with a dot (as the kept recovery project does) is
        // never suggested.
        {{{"song.tovuproj", 3}, {".hidden.tovuproj", 0}}, "status: Opened projects/song.tovuproj\n"},
        {{}, "status: Type the name of a project in projects/\n"},
    };
    for (const auto& c : cases) {
        const fs::path dir = open_suggestion_run_folder();
        ASSERT_FALSE(dir.empty());
        for (const auto& [name, hours] : c.projects) put_earlier_project(dir / "projects" / name, std::chrono::hours(hours));
        const ChildOutcome got = run_open_suggestion_screen(dir);
        ASSERT_TRUE(got.failure.empty()) << got.failure;
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_NE(got.out.find(c.said), std::string::npos) << got.out;
        EXPECT_EQ(got.out.find("Untitled.tovuproj"), std::string::npos) << got.out;
        EXPECT_FALSE(fs::exists(dir / "projects" / "Untitled.tovuproj"));
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

}  // namespace
