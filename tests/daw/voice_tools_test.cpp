/*
 * Exercises the helpers around the external voice tools: finding a Python, building and running a
 * conversion job, reading its log, writing WAV files, and listing models and their index files.
 * The file-based tests share a fixture that gives each one its own temporary folder, which they
 * fill with small dummy files before calling the helper. A job goes from a request to an argument
 * list to a child process whose output ends in a log, and the log readers are tested on files
 * written by hand as well as by a real child. The score tests at the end need no files and compare
 * whole JSON strings.
 */
#include "daw/voice/voice_tools.h"

#include "platform/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so nothing put into dir_ by one test is
// seen by the next.
class VoiceTools : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs this writable string and not a
        // literal.
        std::string tmpl = (fs::temp_directory_path() / "tovu-voice-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
    }
    void TearDown() override {
        // With an error code, a failed cleanup does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Creates a file below the test folder, with any missing parent folders, and returns its full
    // path. The temporary stream closes at the end of its statement, so the bytes are written
    // before a helper looks for them. An existing file is replaced.
    fs::path put(const fs::path& rel, std::string_view bytes = "x") {
        const fs::path p = dir_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    fs::path dir_;
};

TEST_F(VoiceTools, FindsThePythonOfAnInstall) {
    EXPECT_FALSE(find_python(dir_).has_value());
    fs::create_directories(dir_ / "runtime" / "python.exe");  // a folder does not count
    // Candidates are added from the lowest rank to the highest, and each new one must displace the
    // one before. The order is .venv/Scripts, then .venv/bin, then venv/bin.
    put("venv/bin/python");
    EXPECT_EQ(find_python(dir_), (dir_ / "venv/bin/python").string());
    put(".venv/bin/python");
    EXPECT_EQ(find_python(dir_), (dir_ / ".venv/bin/python").string());
    put(".venv/Scripts/python.exe");
    EXPECT_EQ(find_python(dir_), (dir_ / ".venv/Scripts/python.exe").string());
}

TEST_F(VoiceTools, SystemPythonFallsBackToPython3) {
    // An empty search path still yields a name to try, not an empty string.
    EXPECT_EQ(system_python(""), "python");
    put("only3/python3");
    EXPECT_EQ(system_python((dir_ / "none").string() + ":" + (dir_ / "only3").string()), "python3");
    // "python" wins even though the folder with python3 comes first in the path. The files made by
    // put have no execute bit, so being present is enough.
    put("both/python");
    EXPECT_EQ(system_python((dir_ / "only3").string() + ":" + (dir_ / "both").string()), "python");
}

TEST_F(VoiceTools, ConversionCommandLine) {
    // The empty index and pitch method appear in the arguments as "-" and "rmvpe", which keeps the
    // later positions fixed. The three rates set below are out of range and come out as 1, 0.5 and
    // 0.
    ConversionRequest r{"py", "f", "s.py", "m.pth", "", "", "in.wav", "out.wav", "l.log"};
    r.index_rate = 3;
    r.protect = 0.9;
    r.mix_rate = -1;
    EXPECT_EQ(conversion_argv(r), (std::vector<std::string>{"py", "s.py", "in.wav", "out.wav", "m.pth", "-", "0",
                                                            "rmvpe", "1", "0.5", "0", "0"}));
    r.index = "i.index";
    r.pitch_method = "crepe";
    r.pitch_shift = -12;
    r.index_rate = 0.75;
    r.switch_on = true;
    const auto argv = conversion_argv(r);
    EXPECT_EQ(argv[5], "i.index");
    EXPECT_EQ(argv[6], "-12");
    EXPECT_EQ(argv[7], "crepe");
    EXPECT_EQ(argv[8], "0.75");
    EXPECT_EQ(argv[11], "1");
    r.native = true;
    // A job that cannot start returns the string alternative, holding the message, in place of a
    // child process.
    EXPECT_EQ(std::get<std::string>(run_python_job(r)), "this tovu.exe has no native engine");
    r.native = false;
    // The log's folder does not exist, so opening the log fails. The path is made good again
    // before the next check, so that only the interpreter is at fault there.
    r.log = (dir_ / "missing" / "l.log").string();
    EXPECT_FALSE(std::get<std::string>(run_python_job(r)).empty());
    r.log = (dir_ / "l.log").string();
    r.python = (dir_ / "no-python").string();
    // rfind with position 0 tests for a prefix; the reason after the colon comes from the system
    // and is not compared.
    EXPECT_EQ(std::get<std::string>(run_python_job(r)).rfind("could not start " + r.python + ": ", 0), 0u);
}

TEST_F(VoiceTools, JobLogAndChild) {
    // The child runs in the install folder with PYTHONUNBUFFERED set; both
    // of its streams land in the one log.
    ConversionRequest r;
    // The shell stands in for Python: with "-c" as the script, the input argument becomes the
    // command, and the remaining arguments are only its positional parameters.
    r.python = "/bin/sh";
    r.folder = dir_.string();
    r.script = "-c";
    r.input = "pwd; echo \"PY=$PYTHONUNBUFFERED\"; echo err >&2; exit 3";
    r.log = (dir_ / "job.log").string();
    auto started = run_python_job(r);
    ASSERT_TRUE(std::holds_alternative<platform::ChildProcess>(started));
    auto& child = std::get<platform::ChildProcess>(started);
    std::variant<std::monostate, int, std::string> end;
    // Polls every 10 ms for at most 5 seconds. monostate means still running, an int is the exit
    // code and a string is an error.
    for (int i = 0; i < 500 && std::holds_alternative<std::monostate>(end = child.try_wait()); ++i) ::usleep(10000);
    ASSERT_TRUE(std::holds_alternative<int>(end));
    EXPECT_EQ(std::get<int>(end), 3);
    EXPECT_EQ(log_tail(r.log, 3), dir_.string() + " / PY=1 / err");
}

TEST_F(VoiceTools, WavSamplesAreClampedAndTruncated) {
    const fs::path p = dir_ / "in.wav";
    // Three stereo frames. Full scale is 32767 on both sides, so -1 gives -32767 and never -32768;
    // 0.49999 * 32767 is 16383.17 and is stored as 16383; NaN becomes 0.
    const float samples[] = {1.5f, -1.0f, 0.49999f, std::nanf(""), -2.0f, 0.0f};
    // The result is an optional error, so an empty one means success.
    ASSERT_FALSE(write_stereo_wav16(p.string(), samples, 8000).has_value());
    const std::string bytes = platform::read_file(p, 1 << 20).bytes;
    // A 44 byte header, then six samples of two bytes each.
    ASSERT_EQ(bytes.size(), 44u + 12u);
    std::vector<std::int16_t> codes(6);
    std::memcpy(codes.data(), bytes.data() + 44, 12);
    EXPECT_EQ(codes, (std::vector<std::int16_t>{32767, -32767, 16383, 0, -32767, 0}));
    EXPECT_TRUE(write_stereo_wav16((dir_ / "no" / "x.wav").string(), samples, 8000).has_value());
}

TEST_F(VoiceTools, LogLinesTailAndProgress) {
    EXPECT_EQ(log_tail((dir_ / "missing.log").string(), 3), "");
    put("abcd.log", "a\nb\nc\nd\n");
    EXPECT_EQ(log_tail((dir_ / "abcd.log").string(), 3), "b / c / d");
    // Blank lines, INFO records and FutureWarning lines are dropped and a '\r' is stripped, which
    // leaves what is worth showing to a user.
    EXPECT_EQ(log_lines("  \n2024 | INFO | loaded\nFutureWarning: x\nError one\r\nError two\r\n"),
              (std::vector<std::string>{"Error one", "Error two"}));
    struct Case { const char* log; double pct; const char* msg; };
    // The last PROGRESS line wins. The space after the word is part of the mark: "PROGRESS " with
    // nothing behind it counts as 0 with no message, while a bare "PROGRESS" is no mark and leaves
    // "starting". An unreadable number gives 0.
    const Case cases[] = {
        {"PROGRESS 10 a\nPROGRESS 42.5 converting\nother\n", 42.5, "converting"},
        {"PROGRESS abc\n", 0, ""},
        {"nothing here\n", 0, "starting"},
        {"", 0, "starting"},
        {"PROGRESS 7\r\n", 7, ""},
        {"PROGRESS \n", 0, ""},
        {"PROGRESS\n", 0, "starting"},
        {"PROGRESS 50 half way there", 50, "half way there"},
    };
    for (const Case& c : cases) {
        const auto [pct, msg] = log_progress(c.log);
        EXPECT_DOUBLE_EQ(pct, c.pct) << c.log;
        EXPECT_EQ(msg, c.msg) << c.log;
    }
    // Only the end of a log that grew large is read.
    std::string big(kLogTailBytes * 3, 'x');
    big += "\nPROGRESS 99 last\nfinal error\n";
    put("big.log", big);
    const std::string end = read_log_end((dir_ / "big.log").string());
    EXPECT_LE(end.size(), kLogTailBytes);
    EXPECT_EQ(log_progress(end).second, "last");
    EXPECT_EQ(log_tail((dir_ / "big.log").string(), 1), "final error");
    // A pipe in the log's place has no tail and is not waited on.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.log").c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer comes, so a plain open would hang
    // here.
    EXPECT_EQ(log_tail((dir_ / "pipe.log").string(), 3), "");
}

TEST_F(VoiceTools, ListsVoiceModels) {
    put("a/Alto.pth");
    // Files beginning with G_ and D_ are passed over. Alto.pth and alto.PTH differ only in case
    // and give one entry, and the extension matches in any case.
    put("a/G_100.pth");
    put("a/D_100.pth");
    put("a/alto.PTH");
    put("a/Bass.Pth");
    put("a/Bass/bass_added.index");
    put("a/tenor/Tenor.pth");
    put("a/tenor/tenor_x.index");
    put("a/notes.txt");
    put("b/Zed.pth");
    // A folder that does not exist is skipped and does not end the listing.
    const auto models = list_voice_models({dir_ / "a", dir_ / "missing", dir_ / "b"});
    std::vector<std::string> names;
    for (const auto& m : models) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alto", "Bass", "Tenor", "Zed"}));
    EXPECT_EQ(models[1].index, (dir_ / "a/Bass/bass_added.index").string());
    // Tenor lies in a subfolder, so its index is found right beside it, while Bass gets its index
    // from the folder named after it.
    EXPECT_EQ(models[2].index, (dir_ / "a/tenor/tenor_x.index").string());
    EXPECT_EQ(models[0].index, "");
    // Splits at semicolons, trims spaces and drops empty pieces.
    EXPECT_EQ(folder_list(" a ;; b;"), (std::vector<fs::path>{"a", "b"}));
}

// The index beside a model: its own folder first, then a folder named
// after it, then logs/<name>; a trained ("added") index wins.
TEST_F(VoiceTools, VoiceModelIndexFiles) {
    struct Case {
        const char* label;
        std::vector<const char*> files;  // the model is voices/alto.pth
        const char* want;               // relative to the test folder, "" for none, null: the first listed
    };
    const Case cases[] = {
        {"own folder first", {"voices/alto_v2.index", "voices/alto/x.index"}, "voices/alto_v2.index"},
        {"another model's index does not count", {"voices/other.index", "voices/alto/x.index"}, "voices/alto/x.index"},
        {"added wins", {"voices/alto_v1.index", "voices/alto_added.index"}, "voices/alto_added.index"},
        // Without an "added" file the folder listing's order decides.
        {"ADDED gets no preference", {"voices/alto_v1.index", "voices/alto_ADDED.index"}, nullptr},
        {"listing order", {"voices/alto_e.index", "voices/alto_b.index", "voices/alto_d.index", "voices/alto_a.index",
                           "voices/alto_c.index", "voices/alto_f.index"}, nullptr},
        {"logs folder", {"logs/alto/any.index"}, "logs/alto/any.index"},
        {"none", {"voices/alto.txt"}, ""},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // Cleared for each case, or an index left from the previous one could be picked.
        fs::remove_all(dir_ / "voices", ec);
        fs::remove_all(dir_ / "logs", ec);
        put("voices/alto.pth");
        for (const char* f : c.files) put(f);
        std::vector<VoiceModelEntry> out;
        voice_model_entry_add(dir_ / "voices/alto.pth", out);
        ASSERT_EQ(out.size(), 1u) << c.label;
        std::string want;
        if (!c.want) {
            // The order of a directory listing is not specified, so the expected file is found by
            // listing the same unchanged folder here and taking its first index.
            for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "voices"))
                if (e.path().extension() == ".index") {
                    want = e.path().string();
                    break;
                }
        } else if (*c.want) {
            want = (dir_ / c.want).string();
        }
        EXPECT_EQ(out[0].index, want) << c.label;
        // The name differs only in case from the entry already in the list, so nothing is added.
        voice_model_entry_add(dir_ / "voices/ALTO.pth", out);
        EXPECT_EQ(out.size(), 1u) << c.label;
    }
}

TEST_F(VoiceTools, CacheFolderStampAndClipFiles) {
    EXPECT_EQ(voice_cache_dir(""), fs::path("cache") / "rvc");
    // A bare file name has no folder to put the cache beside, so it is treated like an unsaved
    // song.
    EXPECT_EQ(voice_cache_dir("song.tovu"), fs::path("cache") / "rvc");
    EXPECT_EQ(voice_cache_dir("/p/song.tovu"), fs::path("/p/audio/rvc"));
    // The stamp must be a plain number of at most eight digits; stoll throws if it does not start
    // with one.
    EXPECT_LT(std::stoll(voice_job_stamp()), 100000000);
    // Only the last extension goes, so dots inside a name survive.
    EXPECT_EQ(file_stem_text("/x/My Voice.v2.pth"), "My Voice.v2");
    EXPECT_EQ(file_stem_text("/x/"), "");
    const fs::path a = put("clip.wav");
    fs::create_directories(dir_ / "folder.wav");
    // Pieces are separated by '|' and trimmed. The empty piece, the folder and the missing file
    // must all be left out.
    const std::string text = " " + a.string() + " || " + (dir_ / "folder.wav").string() + "|" +
                             (dir_ / "gone.wav").string();
    EXPECT_EQ(voice_clip_files(text), (std::vector<std::string>{a.string()}));
}

TEST(VoiceScores, JsonKeysInOrder) {
    std::vector<JobNote> notes = {{16, 1, 60, 0.5f, "la", true}, {17, 0.5, 62, 1.0f, "\"x\"", false}};
    // Starts are relative to the last argument, so beats 16 and 17 become 0.0 and 1.0. Keys inside
    // an object are alphabetical, whole beats keep their ".0", and quotes in a lyric are escaped.
    EXPECT_EQ(singer_score_json(120, notes, 16),
              "{\"bpm\":120.0,\"notes\":[{\"key\":60,\"len\":1.0,\"lyric\":\"la\",\"start\":0.0,\"vel\":0.5},"
              "{\"key\":62,\"len\":0.5,\"lyric\":\"\\\"x\\\"\",\"start\":1.0,\"vel\":1.0}]}");
    // This form adds the language and each note's word_end flag, which the one above leaves out.
    EXPECT_EQ(zedidud_score_json(90, "ja", {notes[0]}, 16),
              "{\"bpm\":90.0,\"lang\":\"ja\",\"notes\":[{\"key\":60,\"len\":1.0,\"lyric\":\"la\",\"start\":0.0,"
              "\"vel\":0.5,\"word_end\":true}]}");
}

}  // namespace
}  // namespace tovu::daw
