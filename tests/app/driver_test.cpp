#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "lang/parser.h"
#include "platform/fakes.h"

namespace {

namespace fs = std::filesystem;
using namespace tovu::app;
using tovu::lang::CompileError;
using tovu::lang::Program;
using Kind = tovu::lang::CompileError::Kind;
using tovu::platform::FakeEnvironment;
using tovu::platform::FakeTerminal;

// This name appears in the " --> " line of a report; without a name the line is left out.
const FileName kMainName = std::string("tovu/main.tovu");
const ModuleFolder kTovu = fs::path("tovu");
// Parses to exactly one item, which the item counts below rely on.
constexpr const char* kWithEntry = "bind start = do { print(1) }";
constexpr const char* kNoEntry = "fn helper() {} bind x = 1";
// The semicolon at top level is what the parser rejects.
constexpr const char* kBadSyntax = "bind x = 1; bind y = 2";

// Records how the roads were used, and answers with preset outcomes.
struct Recorder {
    // Roads holds pointers to these two, so they live in the recorder and not in roads().
    FakeEnvironment env;
    FakeTerminal terminal{false};
    // Empty means the JIT road ran the program to its end.
    std::optional<CompileError> jit_result;
    std::optional<RuntimeFailure> run_result;
    int jit_calls = 0;
    int run_calls = 0;
    std::vector<int> opt_levels;
    std::vector<ModuleFolder> run_folders;
    std::size_t run_item_count = 0;
    // Stays at -2 until the recording JIT road is called.
    int jit_parsed_items = -2;  // -1: the road got no parsed items

    // The lambdas capture this and the pointers aim at members, so the recorder must outlive the
    // returned roads and must not move. Presets are read at call time and may still change after
    // this call.
    Roads roads() {
        Roads r;
        r.jit = [this](std::uint8_t opt, std::string_view, const ModuleFolder&, Program* parsed) {
            ++jit_calls;
            opt_levels.push_back(opt);
            jit_parsed_items = parsed ? static_cast<int>(parsed->size()) : -1;
            return jit_result;
        };
        r.run_program = [this](Program items, const ModuleFolder& folder) {
            ++run_calls;
            run_item_count = items.size();
            run_folders.push_back(folder);
            return run_result;
        };
        r.env = &env;
        r.terminal = &terminal;
        return r;
    }
};

TEST(RunSource, JitOutcomeChoosesTheReport) {
    // Success, Parse and Mir end the run; the other kinds listed make the driver turn to the
    // interpreter. Their message "x" never reaches the user, because the interpreter then succeeds
    // and no failure is left. A Mir failure is shown bare, without a label or file line.
    struct Case {
        std::optional<CompileError> jit;
        bool runs_interpreter;
        std::optional<std::string> want;
    } cases[] = {
        {std::nullopt, false, std::nullopt},
        {CompileError{Kind::Parse, "expected LBrace, got Eof"}, false,
         std::string("error[parse]: expected LBrace, got Eof\n --> tovu/main.tovu")},
        {CompileError{Kind::Mir, "jit: entry failed"}, false, std::string("jit: entry failed")},
        {CompileError{Kind::Codegen, "x"}, true, std::nullopt},
        {CompileError{Kind::Io, "use: cannot find module 'm'"}, true, std::nullopt},
        {CompileError{Kind::Lexical, "x"}, true, std::nullopt},
        {CompileError{Kind::Type, "x"}, true, std::nullopt},
        {CompileError{Kind::Borrow, "x"}, true, std::nullopt},
    };
    // A new recorder for each case keeps the call counts at 0 or 1.
    for (const Case& c : cases) {
        Recorder rec;
        rec.jit_result = c.jit;
        DriverResult r = run_source(kWithEntry, kTovu, kMainName, rec.roads());
        EXPECT_EQ(r.failure, c.want) << (c.jit ? c.jit->display() : "success");
        EXPECT_EQ(rec.jit_calls, 1);
        EXPECT_EQ(rec.opt_levels, std::vector<int>{0});
        EXPECT_EQ(rec.run_calls, c.runs_interpreter ? 1 : 0);
        // The driver's one parse reaches the JIT road, and a declined
        // program runs from the same items.
        EXPECT_EQ(rec.jit_parsed_items, 1);
        if (c.runs_interpreter) {
            EXPECT_EQ(rec.run_item_count, 1u);
        }
    }
}

TEST(RunSource, DeclinedJitFallsBackAndReportsRuntimeFailure) {
    Recorder rec;
    rec.jit_result = CompileError{Kind::Codegen, "no native code"};
    // The interpreter's failure is the one reported; the JIT's "no native code" must not appear.
    rec.run_result = RuntimeFailure{"undefined: y", {"start", "step"}};
    rec.env.set("TOVU_LANG", "ko");
    DriverResult r = run_source(kWithEntry, kTovu, kMainName, rec.roads());
    // Under "ko" the label, the known message, the trace heading and the hint are all translated,
    // while frame names stay as they are. Frames are numbered from 0, oldest first.
    EXPECT_EQ(r.failure,
              "오류[런타임]: 정의되지 않음: y\n --> tovu/main.tovu\n  역추적 (최근 호출이 마지막):\n"
              "    0: start\n    1: step\n  힌트: 철자를 확인하거나, 정의한 모듈을 `use` 하세요");
    ASSERT_EQ(rec.run_folders.size(), 1u);
    EXPECT_EQ(rec.run_folders[0], kTovu);
    EXPECT_EQ(rec.run_item_count, 1u);
}

TEST(RunSource, WithoutEntryTheInterpreterRunsDirectly) {
    // A function named start is not an entry; only a `bind start` sends a source to the JIT road.
    for (const char* source : {kNoEntry, "", "fn start() {}"}) {
        Recorder rec;
        rec.run_result = RuntimeFailure{"no entry point — add one", {}};
        DriverResult r = run_source(source, std::nullopt, std::nullopt, rec.roads());
        EXPECT_EQ(rec.jit_calls, 0) << source;
        EXPECT_EQ(rec.run_calls, 1) << source;
        // No file name was given and the trace is empty, so the report has neither a " --> " line
        // nor a trace, only the hint.
        EXPECT_EQ(r.failure, "error[runtime]: no entry point — add one\n  hint: add `bind start = do { ... }`");
        EXPECT_EQ(rec.run_folders.at(0), std::nullopt);
    }
}

TEST(RunSource, ParseErrorIsReportedOnceByTheJitRoad) {
    Recorder rec;
    Roads roads = rec.roads();
    int backend_calls = 0;
    // Puts the real run_jit behind the road and ignores the driver's parsed items, so the parse
    // error comes from run_jit's own parse. Its kind is Parse, which ends the run, so the
    // interpreter does not report the same error again.
    roads.jit = [&](std::uint8_t opt, std::string_view source, const ModuleFolder& folder, Program*) {
        ++rec.jit_calls;
        return run_jit(opt, source, folder, [&](const Program&, std::uint8_t, const ModuleFolder&) {
            ++backend_calls;
            return std::optional<CompileError>();
        });
    };
    rec.env.set("TOVU_LANG", "ja");
    DriverResult r = run_source(kBadSyntax, kTovu, kMainName, roads);
    // Only the label is translated here; the parser's message stays in English.
    EXPECT_EQ(r.failure, "エラー[構文]: unexpected token at top level: Semicolon\n --> tovu/main.tovu");
    EXPECT_EQ(rec.jit_calls, 1);
    EXPECT_EQ(rec.jit_parsed_items, -2) << "this road does not record";
    // run_jit parses before it calls the back end, so a syntax error stops it there.
    EXPECT_EQ(backend_calls, 0);
    EXPECT_EQ(rec.run_calls, 0);
}

TEST(RunSource, ColourFollowsTheInjectedEnvironmentAndTerminal) {
    Recorder rec;
    rec.jit_result = CompileError{Kind::Parse, "m"};
    rec.terminal = FakeTerminal(true);
    DriverResult coloured = run_source(kWithEntry, std::nullopt, std::nullopt, rec.roads());
    ASSERT_FALSE(coloured.ok());
    // The escape sequence that sets a 24-bit foreground colour, expected because the terminal now
    // reports true.
    EXPECT_NE(coloured.failure->find("\x1b[38;2;232;74;111m"), std::string::npos);
    // NO_COLOR wins over a terminal that could show colour.
    rec.env.set("NO_COLOR", "");
    DriverResult plain = run_source(kWithEntry, std::nullopt, std::nullopt, rec.roads());
    EXPECT_EQ(plain.failure, "error[parse]: m");
}

TEST(RunInterpreted, ParseErrorNeverReachesTheRunner) {
    Recorder rec;
    DriverResult r = run_interpreted(kBadSyntax, kTovu, kMainName, rec.roads());
    EXPECT_EQ(r.failure, "error[parse]: unexpected token at top level: Semicolon\n --> tovu/main.tovu");
    EXPECT_EQ(rec.run_calls, 0);
    // These two variants take no file name, so their reports lack the " --> " line, even when a
    // folder is given.
    EXPECT_EQ(run_interpreted_plain(kBadSyntax).failure, "error[parse]: unexpected token at top level: Semicolon");
    EXPECT_EQ(run_interpreted_with_dir(kBadSyntax, kTovu).failure,
              "error[parse]: unexpected token at top level: Semicolon");
}

TEST(RunInterpreted, RunnerSuccessIsSuccess) {
    Recorder rec;
    EXPECT_TRUE(run_interpreted(kWithEntry, kTovu, kMainName, rec.roads()).ok());
    EXPECT_EQ(rec.run_calls, 1);
}

// Gives each test its own temporary folder holding one module, util.
class RunJitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // string.
        std::string tmpl = (fs::temp_directory_path() / "tovu-driver-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = fs::path(tmpl);
        // The module has a start of its own, which shows what a merge does with two entries.
        std::ofstream(root_ / "util.tovu") << "fn helper() {} bind start = 0";
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(RunJitTest, BackendGetsTheMergedProgramAndTheModuleFolder) {
    std::vector<std::string> names;
    ModuleFolder seen_folder;
    int seen_opt = -1;
    auto backend = [&](const Program& program, std::uint8_t opt, const ModuleFolder& folder) {
        // Only binds and functions are noted, in program order.
        for (const auto& item : program) {
            if (const auto* b = std::get_if<tovu::lang::BindItem>(&item.node)) names.push_back("bind " + b->name);
            if (const auto* f = std::get_if<tovu::lang::FnItem>(&item.node)) names.push_back("fn " + f->name);
        }
        seen_folder = folder;
        seen_opt = opt;
        // A recognisable error instead of success proves that run_jit hands back the back end's
        // answer.
        return std::optional<CompileError>(CompileError{Kind::Mir, "ran"});
    };
    auto err = run_jit(0, "use \"util\" bind start = do { helper() }", root_, backend);
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->message, "ran");
    // The imported function comes before the main source's items, and only one start is left
    // although both sources bind it.
    EXPECT_EQ(names, (std::vector<std::string>{"fn helper", "bind start"}));
    EXPECT_EQ(seen_folder, root_);
    EXPECT_EQ(seen_opt, 0);
}

TEST_F(RunJitTest, ImportFailuresComeBackUnchanged) {
    // Fails the test if an import error does not stop run_jit before the back end.
    auto never = [](const Program&, std::uint8_t, const ModuleFolder&) -> std::optional<CompileError> {
        ADD_FAILURE() << "back end reached";
        return std::nullopt;
    };
    auto missing = run_jit(0, "use \"absent\" bind start = do {}", root_, never);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->display(), "I/O error: use: cannot find module 'absent'");

    std::ofstream(root_ / "broken.tovu") << "fn (";
    auto broken = run_jit(0, "use \"broken\"", root_, never);
    ASSERT_TRUE(broken.has_value());
    // A module that is found but does not parse gives Parse, not the I/O error of a missing one.
    // In run_source that kind ends the run, while Io falls back to the interpreter.
    EXPECT_EQ(broken->kind, Kind::Parse);
    // rfind from position 0 tests for a prefix; the parser's own words after it are left open.
    EXPECT_EQ(broken->message.rfind("use: parse error in 'broken': ", 0), 0u) << broken->message;
}

TEST_F(RunJitTest, NoModuleFolderMeansTheWorkingDirectory) {
    fs::path saved = fs::current_path();
    // The working directory belongs to the whole process, so it is put back before the checks and
    // before TearDown deletes this folder.
    fs::current_path(root_);
    bool reached = false;
    auto err = run_jit(0, "use \"util\"", std::nullopt, [&](const Program& p, std::uint8_t, const ModuleFolder& f) {
        // Two items mean that util was found, and that its start is kept when the main source has
        // none. The back end still sees no folder, not the working directory filled in.
        reached = p.size() == 2 && !f.has_value();
        return std::optional<CompileError>();
    });
    fs::current_path(saved);
    EXPECT_FALSE(err.has_value());
    EXPECT_TRUE(reached);
}

TEST(DefaultRoads, JitBackendDeclinesWhatItCannotRunSoTheInterpreterRoadIsTaken) {
    // A return from the entry code is left to the interpreter; nothing of
    // the program has run.
    auto parsed = tovu::lang::tokenize_and_parse("bind start = do { print(1)\n return 2 }");
    // The items are usable only after a successful parse, so this check must stop the test.
    ASSERT_TRUE(parsed.ok());
    auto err = default_jit_backend()(parsed.items, 0, std::nullopt);
    ASSERT_TRUE(err.has_value());
    // Codegen is a kind that makes run_source fall back. The program then runs from its beginning,
    // so had the JIT already run part of it, print(1) would appear twice.
    EXPECT_EQ(err->kind, Kind::Codegen);
}

// Without entry code nothing runs, and the road reports the run finished
// (the interpreter behind it has loaded the program).
TEST(DefaultRoads, JitBackendRunsNothingOfAProgramWithoutEntryCode) {
    // "main" is lowered (as what an entry may call) but no entry code is.
    auto parsed = tovu::lang::tokenize_and_parse("fn main(x) { x + 1 }");
    ASSERT_TRUE(parsed.ok());
    // This calls the real back end directly, without run_source's check for an entry, which would
    // have sent this source straight to the interpreter.
    auto err = default_jit_backend()(parsed.items, 0, std::nullopt);
    EXPECT_FALSE(err.has_value()) << err->message;
}

}  // namespace
