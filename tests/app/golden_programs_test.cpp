// Runs the real executable on each folder of tests/programs/ and compares
// what it prints, its exit status and its log with the folder's expected
// files:
//   tovu/            the program (main.tovu and its modules)
//   no-main          marker: the case deliberately has no tovu/main.tovu
//   shipped-program  marker: the case runs the shipped tovu/ folder (the
//                    workstation's screen); its own tovu/ adds files beside
//                    it (input scripts) and holds no main.tovu
//   stdout, stderr   expected bytes
//   status           expected exit status
//   env              optional KEY=VALUE lines added to the child's environment;
//                    @CASE_DIR@ and @WORK_DIR@ in them stand for the case's
//                    folder and the run's fresh working folder
//   log              optional expected tovudesk.log beside the executable
//   files/           optional files the run must leave beside the executable,
//                    at the same relative paths, with the same bytes
//   instruments/     optional patch files the run folder ships, for the case
// The executable is copied into a fresh folder with the case's tovu/, an
// empty assets/ folder and the case's instruments/ (else an empty one), and
// started from another folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using namespace child_run;

const fs::path kProgramsDir = TOVU_PROGRAMS_DIR;
const fs::path kShippedProgramDir = TOVU_SHIPPED_PROGRAM_DIR;

std::vector<std::string> golden_cases() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kProgramsDir, ec)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class GoldenProgram : public ::testing::TestWithParam<std::string> {
protected:
    void TearDown() override {
        std::error_code ec;
        if (!exe_dir_.empty()) fs::remove_all(exe_dir_, ec);
        if (!work_dir_.empty()) fs::remove_all(work_dir_, ec);
    }
    fs::path exe_dir_, work_dir_;
};

TEST_P(GoldenProgram, OutputStatusAndLogMatch) {
    const fs::path case_dir = kProgramsDir / GetParam();
    const bool no_main = fs::exists(case_dir / "no-main");
    const bool shipped = fs::exists(case_dir / "shipped-program");
    ASSERT_NE(no_main || shipped, fs::exists(case_dir / "tovu" / "main.tovu"))
        << "a case needs tovu/main.tovu, or the no-main or shipped-program marker and no main file";
    for (const char* name : {"stdout", "stderr", "status"}) {
        ASSERT_TRUE(fs::is_regular_file(case_dir / name)) << "missing expected file " << name;
    }

    exe_dir_ = make_temp_dir("tovu-golden-exe");
    work_dir_ = make_temp_dir("tovu-golden-cwd");
    ASSERT_FALSE(exe_dir_.empty());
    ASSERT_FALSE(work_dir_.empty());
    const fs::path exe = place_executable(exe_dir_);
    if (shipped) fs::copy(kShippedProgramDir, exe_dir_ / "tovu", fs::copy_options::recursive);
    if (fs::exists(case_dir / "tovu"))
        fs::copy(case_dir / "tovu", exe_dir_ / "tovu", fs::copy_options::recursive | fs::copy_options::skip_existing);
    fs::create_directory(exe_dir_ / "assets");
    fs::create_directory(exe_dir_ / "instruments");
    if (fs::exists(case_dir / "instruments"))
        fs::copy(case_dir / "instruments", exe_dir_ / "instruments", fs::copy_options::recursive);

    std::vector<std::string> env = child_environment(case_dir / "env");
    for (std::string& entry : env) {
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@CASE_DIR@", case_dir.string()},
                                          std::pair<std::string, std::string>{"@WORK_DIR@", work_dir_.string()}}) {
            for (std::size_t at; (at = entry.find(mark)) != std::string::npos;) entry.replace(at, mark.size(), value);
        }
    }
    ChildOutcome got = run_child(exe, work_dir_, env);
    ASSERT_TRUE(got.failure.empty()) << got.failure;

    // After a deliberate change of what a case prints (the screen's frame
    // checksums move with every change of its layout), TOVU_GOLDEN_WRITE=1
    // writes the new output as the expected one; the diff is then read in
    // review like any other change.
    if (const char* w = std::getenv("TOVU_GOLDEN_WRITE"); w && std::strcmp(w, "1") == 0) {
        std::ofstream(case_dir / "stdout", std::ios::binary) << got.out;
    }
    EXPECT_EQ(got.out, read_file(case_dir / "stdout"));
    EXPECT_EQ(got.err, read_file(case_dir / "stderr"));
    EXPECT_EQ(got.status, std::stoi(read_file(case_dir / "status")));

    const fs::path log = exe_dir_ / "tovudesk.log";
    if (fs::exists(case_dir / "log")) {
        ASSERT_TRUE(fs::exists(log)) << "no tovudesk.log beside the executable";
        EXPECT_EQ(read_file(log), read_file(case_dir / "log"));
    } else if (got.status == 0) {
        EXPECT_FALSE(fs::exists(log)) << "a successful run wrote tovudesk.log";
    }
    EXPECT_FALSE(fs::exists(work_dir_ / "tovudesk.log")) << "the log must be written beside the executable";

    const fs::path files = case_dir / "files";
    if (fs::exists(files)) {
        for (const auto& entry : fs::recursive_directory_iterator(files)) {
            if (!entry.is_regular_file()) continue;
            const fs::path rel = fs::relative(entry.path(), files);
            ASSERT_TRUE(fs::exists(exe_dir_ / rel)) << "missing output file " << rel;
            EXPECT_EQ(read_file(exe_dir_ / rel), read_file(entry.path())) << rel;
        }
    }
}

std::string case_test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, GoldenProgram, ::testing::ValuesIn(golden_cases()), case_test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenProgram);

}  // namespace
