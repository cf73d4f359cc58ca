#include <gtest/gtest.h>

#include <set>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "crypto/random.h"
#include "runtime/args.h"
#include "runtime/builtin_table.h"
#include "runtime/call_wrapper.h"
#include "runtime/call_capabilities.h"
#include "runtime/capability.h"
#include "runtime/dispatch_frame.h"
#include "runtime/families.h"
#include "runtime/profiler.h"
#include "runtime/wall_clock.h"
#include "builtins/core/std_output.h"
#include "test_support.h"

using namespace tovu;
using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// A user function whose body is the single expression statement `text`.
std::shared_ptr<const FnDef> fn_returning(std::string name, std::string text) {
    auto def = std::make_shared<FnDef>();
    def->name = std::move(name);
    lang::Block body;
    body.push_back(lang::Stmt{lang::ExprStmt{lang::Expr{lang::StrExpr{std::move(text)}}}});
    def->body = std::make_shared<const lang::Block>(std::move(body));
    return def;
}

class Dispatch : public ::testing::Test {
protected:
    std::unique_ptr<Interpreter> in = interp_new();
    std::string out;
    void SetUp() override { set_stdout_capture(&out); }
    void TearDown() override {
        set_stdout_capture(nullptr);
        for (std::size_t i = 0; i < kFamilyCount; ++i) set_family_override_for_test(i, nullptr);
    }
};

int g_family_calls = 0;
bool g_family_takes = true;

FamilyAnswer fake_family(Interpreter&, std::string_view name, const std::vector<Value>&) {
    ++g_family_calls;
    if (g_family_takes && name == "fam_thing") return BuiltinResult(Value::str("from family"));
    return std::nullopt;
}

FamilyAnswer other_family(Interpreter&, std::string_view name, const std::vector<Value>&) {
    if (name == "fam_thing") return BuiltinResult(Value::str("from other"));
    return std::nullopt;
}

}  // namespace

TEST_F(Dispatch, UserFunctionShadowsBuiltin) {
    EXPECT_EQ(call(*in, "len", {S("abc")}), "3");
    in->functions["len"] = fn_returning("len", "user len");
    in->functions["印"] = fn_returning("印", "user print");
    EXPECT_EQ(call(*in, "len", {S("abc")}), "user len");
    EXPECT_EQ(call(*in, "印", {S("x")}), "user print");
    EXPECT_EQ(call(*in, "print", {S("x")}), "()");  // other spellings still reach the built-in
    EXPECT_EQ(out, "x\n");
}

TEST_F(Dispatch, UnknownFunction) {
    EXPECT_EQ(call(*in, "no_such_thing", {}), "error: unknown function 'no_such_thing'");
    EXPECT_EQ(call(*in, "x", {}), "error: unknown function 'x'");
    EXPECT_EQ(call(*in, "Print", {S("a")}), "error: unknown function 'Print'");
    EXPECT_EQ(call(*in, std::string(97, 'p'), {}), "error: unknown function '" + std::string(97, 'p') + "'");
    EXPECT_EQ(out, "");
}

TEST_F(Dispatch, VideoFamilyAnswersAsStub) {
    EXPECT_EQ(call(*in, "video_open", {S("a.mp4")}), "-1");
    EXPECT_EQ(call(*in, "video_duration", {}), "0");
    EXPECT_EQ(call(*in, "video_play", {}), "()");
    EXPECT_EQ(call(*in, "video_error", {}), "video support not compiled in (build with --features video)");
    EXPECT_EQ(call(*in, "video_rewind", {}), "error: unknown function 'video_rewind'");
    EXPECT_EQ(in->family_cache.at("video_open"), 1);
    EXPECT_EQ(in->family_cache.at("video_rewind"), kCoreFamily);
}

TEST_F(Dispatch, CoreNamesAreCachedAsCore) {
    EXPECT_EQ(call(*in, "trim", {S(" a ")}), "a");
    EXPECT_EQ(in->family_cache.at("trim"), kCoreFamily);
    EXPECT_EQ(call(*in, "trim", {S(" b ")}), "b");
}

TEST_F(Dispatch, FamilyAnswersBeforeCoreAndIsCached) {
    g_family_calls = 0;
    g_family_takes = true;
    set_family_override_for_test(3, fake_family);
    EXPECT_EQ(call(*in, "fam_thing", {}), "from family");
    EXPECT_EQ(in->family_cache.at("fam_thing"), 3);
    EXPECT_EQ(call(*in, "fam_thing", {}), "from family");
    EXPECT_EQ(g_family_calls, 2);
    // A family sees names it declines only until they are cached as core.
    EXPECT_EQ(call(*in, "len", {S("ab")}), "2");
    EXPECT_EQ(call(*in, "len", {S("ab")}), "2");
    EXPECT_EQ(g_family_calls, 3);
}

TEST_F(Dispatch, FamilyThatLaterDeclinesIsResolvedAfresh) {
    g_family_calls = 0;
    g_family_takes = true;
    set_family_override_for_test(3, fake_family);
    set_family_override_for_test(6, other_family);
    EXPECT_EQ(call(*in, "fam_thing", {}), "from family");
    g_family_takes = false;
    // Cached family 3 declines: all families are asked again, the answer is
    // not cached.
    EXPECT_EQ(call(*in, "fam_thing", {}), "from other");
    EXPECT_FALSE(in->family_cache.contains("fam_thing"));
    // The next call walks the families again and caches the new owner.
    EXPECT_EQ(call(*in, "fam_thing", {}), "from other");
    EXPECT_EQ(in->family_cache.at("fam_thing"), 6);
}

TEST_F(Dispatch, FamilyTakesPrecedenceOverCoreName) {
    set_family_override_for_test(0, [](Interpreter&, std::string_view name, const std::vector<Value>&) -> FamilyAnswer {
        if (name == "len") return BuiltinResult(Value::str("family len"));
        return std::nullopt;
    });
    EXPECT_EQ(call(*in, "len", {S("abc")}), "family len");
}

TEST_F(Dispatch, StructConstructor) {
    in->struct_defs["Point"] = {"x", "y"};
    std::vector<Value> args = {N(1), N(2)};
    auto r = call_builtin(*in, "Point", args);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().kind(), Value::Struct);
    EXPECT_EQ(r.value().as_struct().name(), "Point");
    EXPECT_EQ(value_to_string(r.value()), "Point { x: 1, y: 2 }");
    EXPECT_EQ(call(*in, "Point", {N(1)}), "error: Point expects 2 field(s), got 1");
}

TEST_F(Dispatch, VariantConstructor) {
    in->variant_defs["Circle"] = {"Shape", 1};
    in->variant_defs["Shape::Circle"] = {"Shape", 1};
    for (const char* name : {"Circle", "Shape::Circle"}) {
        std::vector<Value> args = {N(5)};
        auto r = call_builtin(*in, name, args);
        ASSERT_TRUE(r.ok()) << name;
        ASSERT_EQ(r.value().kind(), Value::Variant);
        EXPECT_EQ(r.value().as_variant().enum_name, "Shape");
        EXPECT_EQ(r.value().as_variant().variant, "Circle");
        EXPECT_EQ(value_to_string(r.value()), "Circle(5)");
    }
    EXPECT_EQ(call(*in, "Shape::Circle", {}), "error: Shape::Circle expects 1 value(s), got 0");
}

TEST_F(Dispatch, IsolateWithoutCapabilitiesStillRunsPlainBuiltins) {
    auto iso = interp_new_isolate({});
    EXPECT_EQ(call(*iso, "len", {S("abcd")}), "4");
}

TEST(Capabilities, DenialTexts) {
    auto main_interp = interp_new();
    EXPECT_FALSE(capability_denial(*main_interp, "file_read", "fs"));
    auto net_only = interp_new_isolate({"net"});
    EXPECT_FALSE(capability_denial(*net_only, "print", std::nullopt));
    EXPECT_FALSE(capability_denial(*net_only, "net_send", "net"));
    EXPECT_EQ(capability_denial(*net_only, "read_file", "fs").value_or(""), "capability \"fs\" not granted");
    auto with_gui = interp_new_isolate({"gui", "net"});
    EXPECT_EQ(capability_denial(*with_gui, "key_down", "gui").value_or(""),
              "'key_down' is main-thread only (no GUI/input in isolates)");
    auto none = interp_new_isolate({});
    EXPECT_EQ(capability_denial(*none, "db_open", "db").value_or(""), "capability \"db\" not granted");
}

TEST(Capabilities, BuiltinsNeedingTwoCapabilitiesNeedBoth) {
    const struct {
        const char* name;
        std::set<std::string> granted;
        const char* denial;  // nullptr: allowed
    } cases[] = {
        // "fs" is checked first, as the classifier lists stt_start there.
        {"stt_start", {}, "capability \"fs\" not granted"},
        {"stt_start", {"proc"}, "capability \"fs\" not granted"},
        {"stt_start", {"fs"}, "capability \"proc\" not granted"},
        {"stt_start", {"fs", "proc"}, nullptr},
        {"fs_reveal", {"fs"}, "capability \"proc\" not granted"},
        {"fs_reveal", {"proc"}, "capability \"fs\" not granted"},
        {"fs_reveal", {"fs", "proc"}, nullptr},
        {"tm_sys_run", {"fs"}, "capability \"proc\" not granted"},
        {"tm_sys_run", {"proc"}, nullptr},
    };
    for (const auto& c : cases) {
        auto iso = interp_new_isolate(c.granted);
        auto denial = capability_denial(*iso, c.name, capability_for(c.name));
        if (c.denial) EXPECT_EQ(denial.value_or(""), c.denial) << c.name;
        else EXPECT_FALSE(denial.has_value()) << c.name << ": " << denial.value_or("");
    }
}

// What a call needs where its arguments decide: image_fetch by the location
// it reads, the track commands and the song planner only when they name a
// file.
TEST(Capabilities, CallNeedsLookAtTheArguments) {
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* first;
        const char* second;
    } cases[] = {
        {"image_fetch", {S("data:image/png;base64,AAAA")}, nullptr, nullptr},
        {"image_fetch", {S("https://example.com/a.png")}, "net", nullptr},
        {"image_fetch", {S("http://example.com/a.png")}, "net", nullptr},
        {"image_fetch", {S("pictures/a.png")}, "fs", nullptr},
        {"image_fetch", {S("file:///tmp/a.png")}, "fs", nullptr},
        {"image_fetch", {S("DATA:,x")}, "fs", nullptr},  // read as a file name by the fetcher
        {"image_fetch", {}, "fs", nullptr},
        {"daw_track_add", {S("synth")}, nullptr, nullptr},
        {"daw_track_add", {S("synth"), S("")}, nullptr, nullptr},
        {"daw_track_add", {S("synth"), S("p.tovu")}, "fs", nullptr},
        {"daw_track_add", {S("synth"), N(3)}, "fs", nullptr},
        {"daw_track_add", {S("sf2")}, "fs", nullptr},
        {"daw_track_set_kind", {N(0), S("drums")}, nullptr, nullptr},
        {"daw_track_set_kind", {N(0), S("sf2"), S("x.sf2")}, "fs", nullptr},
        {"daw_cloud_upload", {}, "fs", "net"},
        {"daw_clipboard_get", {}, "clipboard", nullptr},
        {"daw_play", {}, nullptr, nullptr},
        {"daw_not_a_command", {}, "fs", nullptr},
        {"daw_clipboard_new_command", {}, "clipboard", nullptr},
        {"stt_start", {}, "fs", "proc"},
        // Probes that start the speech program or list a voice folder.
        {"stt_available", {}, "proc", nullptr},
        {"stt_models", {}, "fs", "proc"},
        {"daw_rvc_info", {S("voices/rvc")}, "fs", nullptr},
        // The planner reads a file only for its guide song.
        {"daw_song_plan", {S("pop")}, nullptr, nullptr},
        {"daw_song_plan", {S("pop"), S(""), S(""), S(""), N(1), N(1), S("")}, nullptr, nullptr},
        {"daw_song_plan", {S("pop"), S(""), S(""), S(""), N(1), N(1), S("guide.mid")}, "fs", nullptr},
        {"daw_song_plan", {S("pop"), S(""), S(""), S(""), N(1), N(1), S("acapella:vox.wav")}, "fs", nullptr},
        {"read_file", {}, "fs", nullptr},
        {"len", {S("x")}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const CallNeeds needs = call_needs(c.name, c.args);
        EXPECT_EQ(needs.first.value_or("-"), c.first ? c.first : "-") << c.name;
        EXPECT_EQ(needs.second.value_or("-"), c.second ? c.second : "-") << c.name;
    }
    auto iso = interp_new_isolate({"fs"});
    EXPECT_EQ(call(*iso, "image_fetch", {S("https://example.com/a.png")}), "error: capability \"net\" not granted");
}

// A path holding a NUL byte is refused by the built-ins that take paths
// (those needing "fs" or "proc"), whatever their other arguments; texts of
// other built-ins and the contents write_file stores may hold NUL bytes.
TEST(Capabilities, NulInPathArgumentsIsRefused) {
    const std::string nul("a\0b", 3);
    const struct {
        const char* name;
        std::vector<Value> args;
        bool refused;
    } cases[] = {
        {"read_file", {S(nul)}, true},
        {"اكتب_الملف", {S(nul), S("x")}, true},  // write_file by another of its names
        {"write_file", {S("ok.txt"), S(nul)}, false},
        {"append_file", {S("ok.txt"), S(nul)}, false},
        {"copy_file", {S("a"), S(nul)}, true},
        {"daw_project_save", {S(nul)}, true},
        {"daw_track_add", {S("synth"), S(nul)}, true},
        {"daw_set_project_name", {S(nul)}, false},
        {"tm_sys_run", {L({S("ls"), S(nul)})}, true},
        {"len", {S(nul)}, false},
        {"image_fetch", {S("data:," + nul)}, false},
        {"image_fetch", {S("x.png" + nul)}, true},
        {"read_file", {S("plain")}, false},
    };
    for (const auto& c : cases) {
        auto refusal = nul_path_refusal(c.name, c.args);
        if (c.refused) EXPECT_EQ(refusal.value_or(""), std::string(c.name) + ": Invalid argument") << c.name;
        else EXPECT_FALSE(refusal.has_value()) << c.name << ": " << refusal.value_or("");
    }
    auto in = interp_new();
    EXPECT_EQ(call(*in, "read_file", {S(nul)}), "error: read_file: Invalid argument");
    EXPECT_EQ(call(*in, "len", {S(nul)}), "3");
}

TEST(ShapeArgs, DefaultsAndConversion) {
    auto d = read_shape_args({});
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.value().transform, (std::array<float, 9>{0, 0, 0, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(d.value().colour, 0);
    std::vector<Value> args;
    for (int i = 1; i <= 14; ++i) args.push_back(N(i));
    args[9] = N(-1e20);
    args[13] = S("ignored, past the 13th");
    auto r = read_shape_args(args);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().transform[8], 9.0f);
    EXPECT_EQ(r.value().colour, INT32_MIN);
    EXPECT_EQ(r.value().params, (std::array<float, 3>{11, 12, 13}));
    auto bad = read_shape_args({N(1), S("one")});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.flow().message, "cannot convert 'one' to number");
    EXPECT_EQ(number_to_i32(NAN), 0);
    EXPECT_EQ(number_to_i32(3e9), INT32_MAX);
    EXPECT_EQ(number_to_i32(-2.9), -2);
}

TEST(ArgText, DisplayFormOrDefault) {
    std::vector<Value> args = {N(12), L({S("a"), N(1)}), S("t")};
    EXPECT_EQ(arg_text(args, 0), "12");
    EXPECT_EQ(arg_text(args, 1), "[a, 1]");
    EXPECT_EQ(arg_text(args, 2, "d"), "t");
    EXPECT_EQ(arg_text(args, 3, "d"), "d");
    EXPECT_EQ(arg_text(args, 9), "");
}

namespace {

// Runs a call of a file built-in as the only thing in a fresh, empty working
// folder, so that every name of it sees the same files and none are left
// behind.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tovu-alias-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) return;
        dir_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~ScratchFolder() {
        if (dir_.empty()) return;
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::filesystem::path dir_, old_;
};

}  // namespace

// Each alias must reach the same built-in as the canonical name: call both
// with the same arguments and compare results and printed output. Every
// call gets a fresh interpreter and the clock stands still, so built-ins
// with state (the random generator) or reading the time answer alike.
TEST_F(Dispatch, EveryAliasReachesTheSameBuiltin) {
    set_wall_clock_for_test([] { return 1700000000.5; });
    // Built-ins that draw a fresh key (the holographic fragments) draw the
    // same bytes under every name.
    const crypto::FillFn os_source =
        crypto::install_random_source([](std::uint8_t* p, std::size_t n) { std::memset(p, 0x5A, n); });
    const std::vector<Value> sample = {S("a,b,a"), S(","), S("-")};
    for (const BuiltinRow& row : builtin_rows()) {
        // The game family answers the exact name random_hex before the core
        // does; the core's other names are compared with each other below.
        const bool family_first = row.names.front() == "random_hex";
        const bool touches_files = row.cap == BuiltinCap::fs;
        auto run = [&](std::string_view name) {
            std::optional<ScratchFolder> folder;
            if (touches_files) folder.emplace();
            out.clear();
            std::vector<Value> a = sample;
            auto fresh = interp_new();
            return outcome(call_builtin(*fresh, name, a)) + "|" + out;
        };
        std::string canon = run(family_first ? row.names[1] : row.names.front());
        // A password hash carries a fresh salt from the operating system:
        // the alias's hash must instead verify the same password.
        if (canon.rfind("$argon2id$", 0) == 0) {
            for (std::string_view alias : row.names.subspan(1)) {
                std::string h = run(alias);
                ASSERT_FALSE(h.empty()) << alias;
                h.pop_back();  // the "|" before the (empty) printed output
                std::vector<Value> check = {sample[0], S(h)};
                auto fresh = interp_new();
                EXPECT_EQ(outcome(call_builtin(*fresh, "password_verify", check)), "true") << alias;
            }
            continue;
        }
        for (std::string_view alias : row.names.subspan(1)) EXPECT_EQ(run(alias), canon) << alias;
    }
    crypto::install_random_source(os_source);
    set_wall_clock_for_test(nullptr);
}

namespace {

class Wrapper : public ::testing::Test {
protected:
    std::unique_ptr<Interpreter> in = interp_new();
    std::string err;
    double clock = 100.0;
    void start(std::uint64_t every) {
        ProfileState st;
        st.enabled = true;
        st.every = every;
        ProfilerHooks h;
        h.write_err = [this](std::string_view s) { err.append(s); };
        h.wall_seconds = [this] {
            clock += 0.001;  // every clock read advances a millisecond
            return clock;
        };
        reset_thread_profiler(std::move(st), std::move(h));
    }
    void TearDown() override { reset_thread_profiler(ProfileState{}, default_profiler_hooks()); }
};

}  // namespace

TEST_F(Wrapper, RecordsCallsAndReportsOnPresentFrames) {
    start(2);
    std::vector<Value> a = {S("abc")};
    EXPECT_EQ(outcome(call_builtin_profiled(*in, "len", a)), "3");
    std::vector<Value> none;
    // Without a window "show" presents nothing; the call passes through
    // unchanged and counts, as a frame, under any of its names.
    EXPECT_EQ(outcome(call_builtin_profiled(*in, "show", none)), "()");
    EXPECT_EQ(err, "");
    EXPECT_EQ(outcome(call_builtin_profiled(*in, "표시", none)), "()");
    ProfileState& st = profile_settings();
    EXPECT_EQ(st.frames, 2u);
    EXPECT_EQ(st.stats["len"].count, 1u);
    EXPECT_EQ(st.stats["show"].count, 1u);
    EXPECT_EQ(st.stats["len"].total_ns, 1000000u);
    EXPECT_NE(err.find("frames=2 "), std::string::npos) << err;
    EXPECT_NE(err.find("TOTAL 3 builtin calls, 3.0 ms over 2 frames"), std::string::npos) << err;
    err.clear();
    std::vector<Value> b;
    (void)call_builtin_profiled(*in, "Show", b);  // not a present name
    EXPECT_EQ(profile_settings().frames, 2u);
    EXPECT_EQ(err, "");
}

TEST_F(Wrapper, OffMeansNoRecording) {
    reset_thread_profiler(ProfileState{}, default_profiler_hooks());
    std::vector<Value> a = {S("x")};
    EXPECT_EQ(outcome(call_builtin_profiled(*in, "len", a)), "1");
    EXPECT_TRUE(profile_settings().stats.empty());
}
