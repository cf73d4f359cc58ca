// The Voice page's Voice skin, driven headless by scripted input the way a
// person uses it, on a run folder that holds a stand-in RVC install in
// voices/rvc: a Python that is the system's python3 and a conversion script
// that writes down how it was started and copies its input to its output.
// The workstation is started from another folder, so every relative name
// the screen uses must be taken from the run folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using namespace child_run;

// Selects the sung take on the Vocal track, clicks Voice skin and takes the
// model the prompt offers with Enter.
constexpr const char* kSkinInput =
    "2 move 60 160\n2 button left down\n3 button left up\n"
    "5 move 926 146\n5 button left down\n6 button left up\n"
    "8 press 13\n9 release 13\n";

constexpr const char* kStandInScript =
    "import os, shutil, sys\n"
    "with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'started.txt'), 'w') as f:\n"
    "    f.write(os.getcwd() + '\\n' + '\\n'.join(sys.argv) + '\\n')\n"
    "print('PROGRESS 50 converting', flush=True)\n"
    "shutil.copyfile(sys.argv[1], sys.argv[2])\n";

// A finished run: what the workstation printed, and its run folder, which
// goes with the record.
struct SkinRun {
    std::string out;
    fs::path dir, rvc;
    SkinRun() = default;
    SkinRun(SkinRun&& o) noexcept : out(std::move(o.out)), dir(std::exchange(o.dir, {})), rvc(std::move(o.rvc)) {}
    SkinRun& operator=(SkinRun&&) = delete;
    ~SkinRun() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

// Runs the shipped screen with the vocals case's project on the Voice page;
// `with_script` says whether the install holds its conversion script.
SkinRun run_voice_skin(bool with_script) {
    SkinRun run;
    const fs::path dir = make_temp_dir("tovu-screen-skin");
    const fs::path cwd = make_temp_dir("tovu-screen-skin-cwd");
    if (dir.empty() || cwd.empty()) return run;
    run.dir = dir;
    place_executable(dir);
    fs::copy(TOVU_SHIPPED_PROGRAM_DIR, dir / "tovu", fs::copy_options::recursive);
    fs::copy(fs::path(TOVU_PROGRAMS_DIR) / "screen-vocals" / "tovu", dir / "tovu",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    fs::create_directory(dir / "assets");
    fs::create_directory(dir / "instruments");
    std::ofstream(dir / "tovu" / "input.txt") << kSkinInput;
    run.rvc = dir / "voices" / "rvc";
    fs::create_directories(run.rvc / ".venv" / "bin");
    fs::create_directories(run.rvc / "infer");
    fs::create_directories(run.rvc / "weights");
    fs::create_symlink("/usr/bin/python3", run.rvc / ".venv" / "bin" / "python");
    std::ofstream(run.rvc / "hubert_base.pt") << "x";
    std::ofstream(run.rvc / "weights" / "Alto.pth") << "x";
    if (with_script) std::ofstream(run.rvc / "tovu_convert.py") << kStandInScript;
    std::vector<std::string> env = child_environment(dir / "no-env-file");
    env.insert(env.end(), {"TOVU_HEADLESS=1", "TOVU_HEADLESS_INPUT=tovu/input.txt", "TOVU_SCREEN_OPEN=tovu/vocals.tovuproj",
                           "TOVU_SCREEN_PAGE=4", "TOVU_SCREEN_FRAMES=14", "TOVU_SCREEN_TRACE=1"});
    ChildOutcome got = run_child(dir / "tovudesk", cwd, env);
    run.out = got.out + got.err + got.failure;
    std::error_code ec;
    fs::remove_all(cwd, ec);
    return run;
}

TEST(ScreenVoiceSkin, ConvertsTheTakeWithTheInstallBesideTheWorkstation) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    const SkinRun run = run_voice_skin(true);
    ASSERT_FALSE(run.rvc.empty());
    EXPECT_NE(run.out.find("status: Voice skin: converting with Alto ...\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("status: Voice skin: the clip now sings with Alto ("), std::string::npos) << run.out;
    // The end of the job is told once, by the poll that sees it: nothing
    // after it may take it for a job that stopped.
    EXPECT_EQ(run.out.find("stopped"), std::string::npos) << run.out;
    // The install's Python ran the install's script, both by absolute
    // names, in the install's folder, with the ten values after the script.
    std::ifstream in(run.rvc / "started.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 12u) << run.out;
    EXPECT_EQ(fs::canonical(lines[0]), fs::canonical(run.rvc));
    EXPECT_EQ(lines[1], (run.rvc / "tovu_convert.py").string());
    EXPECT_EQ(lines[4], (run.rvc / "weights" / "Alto.pth").string());
    EXPECT_EQ(lines[5], "-");
    EXPECT_EQ(lines[7], "rmvpe");
}

TEST(ScreenVoiceSkin, AMissingConversionScriptIsNamedWhereItBelongs) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    const SkinRun run = run_voice_skin(false);
    ASSERT_FALSE(run.rvc.empty());
    EXPECT_NE(run.out.find("status: Voice skin needs its conversion script voices/rvc/tovu_convert.py beside tovudesk"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("converting"), std::string::npos) << run.out;
}

}  // namespace
