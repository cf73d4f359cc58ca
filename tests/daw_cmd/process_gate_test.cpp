// Built-ins that start other programs, inside a worker: every one needs
// "proc", and a worker granted only "fs" starts no program whatever it
// calls. The programs are stand-ins on a private PATH that leave a mark
// when they run, so a start is seen whichever way it was made; the main
// program, which holds every capability, still starts them.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "daw_fixture.h"
#include "platform/process_gate.h"
#include "runtime/call_capabilities.h"
#include "runtime/name_census.h"

namespace daw_cmd_test {
namespace {

namespace fs = std::filesystem;

// The programs the library starts by name.
constexpr const char* kStandIns[] = {
    "chromium", "chromium-browser", "google-chrome", "google-chrome-stable", "microsoft-edge", "chrome", "msedge",
    "ffmpeg", "xdg-open", "mscore", "musescore", "mscore4portable", "musescore4", "python3", "python",
    "blender", "zenity", "xclip", "wl-copy", "wl-paste", "fluidsynth"};

const std::string kProcDenied = "error: capability \"proc\" not granted";

class ProcessStarts : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        for (const char* name : {"PATH", "HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TOVU_SONG_LEVEL"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
        bin_ = dir() / "bin";
        marks_ = dir() / "marks";
        work_ = dir() / "work";
        for (const fs::path& p : {bin_, marks_, work_, dir() / "home"}) fs::create_directories(p);
        for (const char* name : kStandIns) {
            const fs::path p = bin_ / name;
            std::ofstream(p) << "#!/bin/sh\necho \"$@\" > '" << (marks_ / name).string() << "'\n";
            ::chmod(p.c_str(), 0755);
        }
        // Only the stand-ins and the shell they need.
        ::setenv("PATH", (bin_.string() + ":/bin:/usr/bin").c_str(), 1);
        ::setenv("HOME", (dir() / "home").c_str(), 1);
        for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            ::setenv(name, (dir() / "home" / name).c_str(), 1);
        std::ofstream(work_ / "in.opus") << "bait";
        // A built song is not heard through for its levels: the walk below
        // builds songs many times.
        ::setenv("TOVU_SONG_LEVEL", "off", 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        DawCommands::TearDown();
    }
    // The stand-ins that ran.
    std::set<std::string> ran() const {
        std::set<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(marks_, ec)) out.insert(e.path().filename().string());
        return out;
    }
    // A program started on a thread of its own may leave its mark later.
    std::set<std::string> ran_within_seconds(int seconds) const {
        for (int i = 0; i < seconds * 50 && ran().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ran();
    }
    std::string work() const { return work_.string(); }

    fs::path bin_, marks_, work_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Every built-in that starts a program whatever its arguments: each needs
// "proc", and a worker granted only "fs" is refused before any work.
TEST_F(ProcessStarts, EveryBuiltInThatStartsAProgramNeedsProc) {
    const std::string opus = work() + "/in.opus";
    const struct {
        const char* name;
        std::vector<Value> args;
    } starters[] = {
        {"daw_sheet_write", {S(work()), S("sh"), S(""), S(""), S("pdf")}},  // a browser prints the PDF
        {"daw_trk_pdf", {S(work()), S("tr"), S(""), S(""), S("pdf")}},
        {"daw_sheet_musescore_open", {S(opus)}},
        {"daw_kar_video", {S(work()), S("song"), S("")}},  // ffmpeg, on a job thread
        {"daw_rvc_start", {N(0), N(0), S("voice")}},       // the Python jobs
        {"daw_singer_start", {N(0)}},
        {"daw_singer_zedidud", {N(0)}},
        {"fs_reveal", {S(opus)}},  // the file manager
        {"tm_sys_run", {S(opus)}},
        {"stt_start", {S(opus)}},  // the speech recogniser
        {"stt_models", {}},
        {"stt_available", {}},
    };
    auto worker = interp_new_isolate({"fs"});
    for (const auto& s : starters) {
        EXPECT_TRUE(call_needs(s.name, s.args).includes("proc")) << s.name;
        EXPECT_EQ(call(*worker, s.name, s.args), kProcDenied) << s.name;
    }
    EXPECT_EQ(ran_within_seconds(1), std::set<std::string>{});

    // Granted "proc" as well, the worker prints through the browser.
    auto granted = interp_new_isolate({"fs", "proc"});
    ASSERT_EQ(call(*granted, "daw_track_add", {S("synth")}), "0");
    ASSERT_EQ(call(*granted, "daw_sheet_edit", {N(0), N(4), N(60), N(0), N(1)}), "1");
    (void)call(*granted, "daw_sheet_write", {S(work()), S("sh"), S(""), S(""), S("pdf")});
    EXPECT_EQ(ran(), std::set<std::string>{"google-chrome"});
}

// Where the arguments decide whether a program starts (a sample read
// through ffmpeg), the process runner refuses the start of a worker that
// was not granted "proc": the call fails as with a program that is not
// there, and the main program still reads the file through ffmpeg.
TEST_F(ProcessStarts, AStartTheArgumentsDecideIsRefusedWhereTheRunnerIsReached) {
    const std::string opus = work() + "/in.opus";
    auto worker = interp_new_isolate({"fs"});
    const std::string track = call(*worker, "daw_track_add", {S("sampler")});
    ASSERT_EQ(track, "0");
    EXPECT_EQ(call(*worker, "daw_smp_add", {N(0), S(opus)}), "[-1]");
    EXPECT_EQ(ran(), std::set<std::string>{});

    ASSERT_EQ(num("daw_track_add", {S("sampler")}), 0);
    EXPECT_EQ(c("daw_smp_add", {N(0), S(opus)}), "[-1]");  // the stand-in writes no sound
    EXPECT_EQ(ran(), std::set<std::string>{"ffmpeg"});
}

// A job thread a call starts takes the caller's gate along: the karaoke
// video's ffmpeg starts on a thread of its own, and does not start while
// the caller's gate is closed; with it open, the stand-in runs.
TEST_F(ProcessStarts, AJobThreadCarriesTheCallersGate) {
    {
        tovu::platform::ProcessGateScope closed(false);
        EXPECT_EQ(c("daw_kar_video", {S(work()), S("song"), S("")}), "1");
        for (int i = 0; i < 500 && c("daw_kar_video_state") == "1"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(c("daw_kar_video_message").find("capability \"proc\" not granted"), std::string::npos)
        << c("daw_kar_video_message");
    EXPECT_EQ(ran(), std::set<std::string>{});
    c("daw_kar_video_ack");
    EXPECT_EQ(c("daw_kar_video", {S(work()), S("song"), S("")}), "1");
    EXPECT_EQ(ran_within_seconds(10), std::set<std::string>{"ffmpeg"});
    // The job ends before the test does: a thread still starting programs
    // would read the environment the next test's setup writes.
    for (int i = 0; i < 1000 && c("daw_kar_video_state") == "1"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(c("daw_kar_video_state"), "1");
    c("daw_kar_video_ack");
}

// The whole library called from a worker granted only "fs", with arguments
// that make the exporters reach their programs: no program starts.
TEST_F(ProcessStarts, AWorkerGrantedOnlyFilesStartsNoProgram) {
    std::set<std::string> names = tovu::runtime::census::family_names();
    for (const tovu::runtime::census::AliasRow& row : tovu::runtime::census::alias_table().rows)
        if (row.built) names.emplace(row.names.front());
    ASSERT_GT(names.size(), 1000u);
    const std::string opus = work() + "/in.opus";
    const std::vector<std::vector<Value>> tries = {
        {},
        {S(opus)},
        {N(0), S(opus)},
        {N(0), S("load"), S(opus)},
        {S(work()), S("out"), S(""), S(""), S("pdf")},
        {S(work()), S("out"), S("")},
    };
    for (const std::string& name : names) {
        auto worker = interp_new_isolate({"fs"});
        for (const std::vector<Value>& t : tries) {
            std::vector<Value> a = t;
            (void)call_builtin(*worker, name, a);
        }
        const std::set<std::string> seen = ran();
        EXPECT_TRUE(seen.empty()) << name << " started " << *seen.begin();
        for (const std::string& s : seen) fs::remove(marks_ / s);
    }
    // A job a call left running starts nothing later either.
    EXPECT_EQ(ran_within_seconds(1), std::set<std::string>{});
}

}  // namespace
}  // namespace daw_cmd_test
