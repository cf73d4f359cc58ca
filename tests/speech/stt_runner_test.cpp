/*
 * Runs the speech job runner against a shell script that stands in for Python, so real processes,
 * pipes and exit codes are exercised without a recogniser. The fixture points TOVU_STT_PYTHON at
 * the script and LOCALAPPDATA at a temporary folder. A test then starts a job, waits for it
 * through finished and checks the snapshot; the audio file's name picks the script's behaviour,
 * and args.txt shows what was passed. The environment is shared by the whole process, so each
 * variable must be remembered before it is changed.
 */
#include "speech/stt_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "speech/stt_job.h"
#include "speech/stt_results.h"

namespace tovu::speech {
namespace {

namespace fs = std::filesystem;

// A stand-in interpreter: refuses the package test, lists one model and
// answers "transcribe" by the audio file's name, recording its arguments.
constexpr const char* kFakePython = R"(#!/bin/sh
here=$(dirname "$0")
if [ "$1" = "-c" ]; then exit 1; fi
printf '%s\n' "$@" > "$here/args.txt"
case "$2" in
models)
  echo 'not json'
  echo '{"type":"models","models":[{"name":"small","size_mb":464},{"name":"tiny","size_mb":75}]}' ;;
transcribe)
  case "$3" in
  *three*)
    echo '{"type":"info","message":"loaded small on cpu"}'
    echo '{"type":"segment","start":0.0,"end":1.3,"text":"hello there. okay","words":[[0.0,0.4,"hello",0.9],[0.5,0.9,"there.",0.8],[1.0,1.3,"okay",0.7]]}'
    echo '{"type":"progress","done":1.3,"total":2.6}'
    echo '{"type":"done","language":"en"}' ;;
  *slow*)
    echo '{"type":"info","message":"loading"}'
    sleep 60 ;;
  *crash*)
    echo 'Traceback' >&2
    echo '  ValueError: bad audio  ' >&2
    echo '   ' >&2
    exit 3 ;;
  *quiet*)
    exit 7 ;;
  *nodone*)
    exit 0 ;;
  *unended*)
    printf '%s' '{"type":"done","language":"de"}'
    exit 0 ;;
  *script-error*)
    echo '{"type":"error","message":"audio file not found: x"}'
    echo 'ignored' >&2
    exit 1 ;;
  esac ;;
esac
)";

// Gives each test its own folder and interpreter, and puts the environment back afterwards.
class SttRunner : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/tovu-stt-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fake_ = dir_ / "fake-python";
        std::ofstream(fake_) << kFakePython;
        // The script is started as a program, so it needs the execute permission.
        fs::permissions(fake_, fs::perms::owner_all);
        // The old values must be saved before the setenv calls below overwrite them.
        remember("TOVU_STT_PYTHON");
        remember("LOCALAPPDATA");
        ::setenv("TOVU_STT_PYTHON", fake_.c_str(), 1);
        ::setenv("LOCALAPPDATA", (dir_ / "local").c_str(), 1);
    }
    void TearDown() override {
        // A variable that was unset is removed again, not left as an empty string.
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        // With an error code a failed removal does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Call once per variable and before changing it: a second call would save the test's own value
    // as the old one.
    void remember(const std::string& name) {
        const char* v = std::getenv(name.c_str());
        saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    // The arguments of the latest run, one per line, beginning with the script's path. Each run
    // overwrites the file, except the "-c" package test, which exits before writing.
    std::vector<std::string> recorded_args() const {
        std::ifstream in(dir_ / "args.txt");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Waits (bounded) for the job to end and returns its fields.
    static SttJobData finished(const std::string& id) {
        // Polls up to 2,000 times, 5 ms apart, so for at least 10 s. After that it returns the
        // unfinished snapshot without failing, which is why callers check done. An unknown id
        // fails the test and gives an empty job.
        auto job = find_stt_job(id);
        EXPECT_TRUE(job);
        for (int i = 0; job && i < 2000; ++i) {
            if (snapshot(*job).done) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return job ? snapshot(*job) : SttJobData{};
    }

    fs::path dir_, fake_;
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(SttRunner, ScriptIsWrittenOnceIntoTheDataFolder) {
    std::string error;
    const std::string path = write_stt_script(error);
    ASSERT_FALSE(path.empty()) << error;
    EXPECT_EQ(path, (dir_ / "local" / "TovuDesk" / "stt" / "tovu_stt.py").string());
    const auto first = fs::last_write_time(path);
    // Without the pause a rewrite could get the same timestamp and pass unnoticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(write_stt_script(error), path);
    EXPECT_EQ(fs::last_write_time(path), first);  // unchanged content is not rewritten
    // The temporary stream closes at the end of this statement, so the changed text is on disk
    // before the next call compares it.
    std::ofstream(path) << "changed";
    EXPECT_EQ(write_stt_script(error), path);
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, stt_script_text());
}

TEST_F(SttRunner, DataFolderFallsBackToAPrivateFolder) {
    // Keeps its variables apart from the process environment; std::less<> lets find take a
    // string_view without building a string.
    struct FakeEnv : platform::Environment {
        std::map<std::string, std::string, std::less<>> vars;
        std::optional<std::string> get(std::string_view n) const override {
            auto it = vars.find(n);
            return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
        }
        void set(std::string_view n, std::string_view v) override { vars[std::string(n)] = v; }
    } env;
    env.vars["HOME"] = "/h";
    EXPECT_EQ(stt_data_dir(env), "/h/.local/share/tovudesk/stt");
    // HOME is still set here, so this shows that LOCALAPPDATA wins over it.
    env.vars["LOCALAPPDATA"] = "/l";
    EXPECT_EQ(stt_data_dir(env), "/l/TovuDesk/stt");
    env.vars.clear();
    const std::string fallback = stt_data_dir(env);
    // The user id in the name keeps the fallback folders of different users apart.
    EXPECT_NE(fallback.find("tovudesk-stt-" + std::to_string(::getuid())), std::string::npos);
    env.vars["TOVU_STT_PYTHON"] = "/x/py";
    EXPECT_EQ(find_stt_python(env), "/x/py");

    // Without HOME the script goes to a folder of this user's own, and a
    // folder that others can enter is refused, since a script is run from it.
    remember("TMPDIR");
    ::setenv("TMPDIR", dir_.c_str(), 1);
    // The fake environment now names no folder, while TMPDIR is set in the real one, so the
    // fallback lands inside dir_ and is removed with it.
    env.vars.clear();
    std::string error;
    const std::string script = write_stt_script(error, env);
    ASSERT_FALSE(script.empty()) << error;
    const fs::path folder = fs::path(script).parent_path();
    EXPECT_EQ(folder.parent_path(), dir_);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    // Read and enter rights for the group (0750 instead of 0700) are enough for a refusal, even
    // though the folder was made by the call above.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(write_stt_script(error, env), "");
    EXPECT_NE(error.find("is not a private folder of this user"), std::string::npos) << error;
}

TEST_F(SttRunner, AvailabilityAndModelsThroughTheInterpreter) {
    EXPECT_FALSE(stt_available());
    const auto models = stt_models();
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[1].name, "tiny");
    EXPECT_EQ(models[1].size_mb, 75.0);
    // A last line without a line end after it is read like the others.
    const SttJobData unended = finished(stt_start("unended.wav", "small", "auto", true));
    EXPECT_EQ(unended.error, "");
    EXPECT_EQ(unended.language, "de");
    ::setenv("TOVU_STT_PYTHON", (dir_ / "missing-python").c_str(), 1);
    // An interpreter that cannot be started gives false and an empty list, not an exception.
    EXPECT_FALSE(stt_available());
    EXPECT_TRUE(stt_models().empty());
}

TEST_F(SttRunner, JobReadsTheRecognisersLines) {
    // An empty model and language become "small" and "auto", and backslashes in the path become
    // slashes, as the recorded arguments show.
    const std::string id = stt_start("C:\\rec\\three.wav", "", "", true);
    ASSERT_FALSE(id.empty());
    const SttJobData job = finished(id);
    EXPECT_TRUE(job.done);
    EXPECT_EQ(job.error, "");
    EXPECT_EQ(job.info, "loaded small on cpu");
    EXPECT_EQ(job.language, "en");
    // The progress line gave 1.3 / 2.6 = 0.5; the "done" line raised it to 1.
    EXPECT_EQ(job.progress, 1.0);
    ASSERT_EQ(job.words.size(), 3u);
    EXPECT_EQ(srt_text(stt_srt_cues(job, 42)),
              "1\n00:00:00,000 --> 00:00:00,900\nhello there.\n\n2\n00:00:01,000 --> 00:00:01,300\nokay\n\n");
    const auto args = recorded_args();
    // The script's path, the command, the audio file and three option pairs: 3 + 6 = 9.
    ASSERT_EQ(args.size(), 9u);
    EXPECT_EQ(args[1], "transcribe");
    EXPECT_EQ(args[2], "C:/rec/three.wav");
    EXPECT_EQ((std::vector<std::string>(args.begin() + 3, args.end())),
              (std::vector<std::string>{"--model", "small", "--lang", "auto", "--words", "1"}));
    // The run must end before the arguments are read, since it replaces those of the first job.
    finished(stt_start("three.wav", "base", "en", false));
    EXPECT_EQ(recorded_args().back(), "0");
}

TEST_F(SttRunner, JobEndingsAndTheirErrors) {
    struct Case {
        const char* audio;
        const char* error;
    };
    // A crash reports the last stderr line that is not blank, with its spaces kept. A failing exit
    // with no output gets a general message, and exit code 0 is no error even without a "done"
    // line. An error line on stdout wins over stderr.
    const Case cases[] = {
        {"crash.wav", "  ValueError: bad audio  "},
        {"quiet.wav", "the speech recognizer stopped unexpectedly"},
        {"nodone.wav", ""},
        {"script-error.wav", "audio file not found: x"},
    };
    for (const Case& c : cases) {
        const SttJobData job = finished(stt_start(c.audio, "small", "auto", true));
        EXPECT_TRUE(job.done) << c.audio;
        EXPECT_EQ(job.error, c.error) << c.audio;
        EXPECT_EQ(job.language, "") << c.audio;
    }
    // A last line without a line end after it is read like the others.
    const SttJobData unended = finished(stt_start("unended.wav", "small", "auto", true));
    EXPECT_EQ(unended.error, "");
    EXPECT_EQ(unended.language, "de");
    ::setenv("TOVU_STT_PYTHON", (dir_ / "missing-python").c_str(), 1);
    const SttJobData job = finished(stt_start("three.wav", "small", "auto", true));
    EXPECT_TRUE(job.done);
    // rfind from position 0 tests the beginning only; the reason inside the brackets is left open.
    EXPECT_EQ(job.error.rfind("could not start Python (", 0), 0u) << job.error;
    EXPECT_NE(job.error.find("); set TOVU_STT_PYTHON or create the faster-whisper venv"), std::string::npos);
}

TEST_F(SttRunner, CancelStopsTheWholeProcessGroup) {
    const std::string id = stt_start("slow.wav", "small", "auto", true);
    auto job = find_stt_job(id);
    ASSERT_TRUE(job);
    // Waiting for "loading" makes sure that the script is running, so the cancel meets a live
    // process and not one still starting.
    for (int i = 0; i < 2000 && snapshot(*job).info.empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(snapshot(*job).info, "loading");
    // The script would sleep for 60 s, so ending within 20 s shows that it was stopped and did not
    // run out.
    const auto before = std::chrono::steady_clock::now();
    stt_cancel(id);
    const SttJobData done = finished(id);
    EXPECT_TRUE(done.done);
    EXPECT_EQ(done.error, "cancelled");
    // The shell's sleep held the output open: it ended with the group.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
    // Cancelling an ended job with no error marks it cancelled; unknown ids do nothing.
    const std::string ok = stt_start("nodone.wav", "small", "auto", true);
    // The job must have ended first, or this would test the cancelling of a running job again. An
    // ended job can still be found by its id.
    finished(ok);
    stt_cancel(ok);
    EXPECT_EQ(snapshot(*find_stt_job(ok)).error, "cancelled");
    stt_cancel("nothing");
    EXPECT_FALSE(find_stt_job("nothing"));
}

TEST(SttJobIds, DistinctEvenWithinOneMicrosecond) {
    std::set<std::string> ids;
    // A tight loop makes ids faster than a microsecond clock can be relied on to change. The set
    // drops duplicates, so a size of 1,000 proves them distinct.
    for (int i = 0; i < 1000; ++i) ids.insert(new_stt_job_id());
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(ids.begin()->rfind("stt", 0), 0u);
}

}  // namespace
}  // namespace tovu::speech
