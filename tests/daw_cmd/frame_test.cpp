// The workstation frame: which family answers a name, the routing of the
// prefix families, the core name table, argument readers, and a command
// failing inside.
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_crash_log.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

// Checks the layer between the interpreter and the workstation commands. A name is first matched
// against the routing rows, whose order decides between overlapping prefixes, and otherwise looked
// up among the core commands; a workstation name found in neither gives the error text built here.
// Further tests cover the argument readers, the value conversions and the key-value store, whose
// commands work without any workstation state. The last ones make commands throw and check that
// the error reply, the log record and the state all come out right.
std::string unknown(std::string_view name) { return "error: unknown builtin " + std::string(name); }

// Every prefix of every row reaches that row and, while the family is not
// built, answers "unknown builtin" instead of falling through to other
// families or core built-ins.
TEST_F(DawCommands, EveryRoutingRowOwnsItsNames) {
    const auto routes = daw_routes();
    // The row and prefix totals are pinned, so adding a family means updating both, and the row
    // indexes used below if the order shifts.
    ASSERT_EQ(routes.size(), 30u);
    std::size_t prefixes = 0;
    for (const DawRoute& row : routes) {
        for (std::string_view p : row.prefixes) {
            // Unused places in a row's prefix list are empty, and the first one ends the list.
            if (p.empty()) break;
            ++prefixes;
            // A whole-name row answers just its exact name, so nothing may be appended. The tuning
            // check also matches exactly though its row is not marked so; other prefixes get "zz"
            // to form a name that no command has.
            const std::string name = row.whole_name || p == "daw_tune_check" ? std::string(p) : std::string(p) + "zz";
            // Compares addresses, so the lookup must return the table's own row and not an equal
            // one.
            EXPECT_EQ(daw_route_for(name), &row) << name;
            // A core name behind a prefix would never be reached.
            for (const DawCommand& cmd : daw_core_commands()) EXPECT_FALSE(cmd.name.starts_with(p)) << cmd.name;
            // The sampler family answers a name it does not know on a
            // track that is not a sampler (here: no track) with an empty list,
            // and the guide command a missing file the same way, and the
            // tuning check a missing track.
            EXPECT_EQ(c(name), p == "daw_smp_" || p == "daw_song_guide" || p == "daw_tune_check" ? "[]" : unknown(name));
        }
    }
    EXPECT_EQ(prefixes, 41u);
    // The longer prefix is tried first; the whole name is not a prefix.
    EXPECT_EQ(daw_route_for("daw_song_an_key"), &routes[9]);
    EXPECT_EQ(daw_route_for("daw_song_guide"), &routes[10]);
    // One letter more than the whole name, so the guide's row no longer matches and the general
    // song row after it takes over.
    EXPECT_EQ(daw_route_for("daw_song_guides"), &routes[11]);
    EXPECT_EQ(daw_route_for("daw_song_plan"), &routes[11]);
    EXPECT_EQ(daw_route_for("daw_tune_check"), &routes[11]);
    EXPECT_EQ(daw_route_for("daw_tune_checks"), nullptr);
    EXPECT_EQ(daw_route_for("daw_chopx_run"), &routes[0]);
}

TEST_F(DawCommands, CoreNamesAreUniqueAndOfServedLength) {
    std::set<std::string_view> seen;
    for (const DawCommand& cmd : daw_core_commands()) {
        EXPECT_TRUE(seen.insert(cmd.name).second) << "twice: " << cmd.name;
        // Together with the upper bound this fixes the range of name lengths from 6 to 23; a core
        // command outside it fails here.
        EXPECT_GE(cmd.name.size(), 6u) << cmd.name;
        EXPECT_LE(cmd.name.size(), 23u) << cmd.name;
        EXPECT_TRUE(cmd.name.starts_with("daw_") || cmd.name.starts_with("fs_") || cmd.name.starts_with("dlg_"))
            << cmd.name;
        EXPECT_NE(cmd.fn, nullptr) << cmd.name;
    }
}

TEST_F(DawCommands, UnknownNamesAreRuntimeErrorsNotHandedOn) {
    // The list covers bare prefixes, names under 6 characters, one of 30, and a real command
    // lacking its last letter.
    for (std::string name : {"daw_nosuch", "daw_x", "daw_abcdefghijklmnopqrstuvwxyz", "fs_", "fs_nosuch", "dlg_x",
                             "daw_", "daw_track_coun"}) {
        EXPECT_EQ(c(name), unknown(name)) << name;
    }
    // A name without a workstation prefix is not the family's.
    EXPECT_EQ(c("dl"), outcome(raw("dl")));
    EXPECT_NE(c("dl").find("unknown builtin"), 0u);
}

TEST_F(DawCommands, AssistantWordsAnswerThroughTheirFamilies) {
    EXPECT_EQ(c("daw_ai_available"), "0");
    // Searching backwards from position 0 can match only at the start, so this says that the reply
    // does not begin with "error". The text itself is not checked.
    EXPECT_NE(c("daw_artic_system").rfind("error", 0), 0u);
    EXPECT_NE(c("daw_song_agent_system").rfind("error", 0), 0u);
    EXPECT_EQ(c("daw_artic_other"), unknown("daw_artic_other"));
}

TEST_F(DawCommands, StateIsBuiltByTheFirstWorkstationNameOnly) {
    EXPECT_EQ(c("st_set", {S("k"), N(1)}), "()");
    // A store command must not create the workstation state, which appears with the first
    // workstation name below.
    EXPECT_EQ(in->daw, nullptr);
    EXPECT_EQ(c("daw_track_count"), "0");
    ASSERT_NE(in->daw, nullptr);
    EXPECT_EQ(c("daw_sample_rate"), "48000");
    EXPECT_EQ(in->daw->output->device_name, "no audio device");
    // A second interpreter has its own state: its new track gets index 0 and the first interpreter
    // still counts none.
    auto other = interp_new();
    EXPECT_EQ(call(*other, "daw_track_add", {S("audio")}), "0");
    EXPECT_EQ(c("daw_track_count"), "0");
    EXPECT_NE(other->daw, in->daw);
}

// One argument with what the number, text and index readers must each make of it.
struct ArgCase {
    DawValue arg;
    double f64;
    std::string str;
    std::uint64_t index;
};

// The index reader drops the fraction (2.9 gives 2), turns negatives into 0 and stops at the
// largest 64-bit value for 1e21. The product 1e300 * 1e10 overflows to infinity, which reads as
// the number 0 but still as the text "inf". A text must parse from its first character, so " 3"
// gives 0 while "1e3" gives 1000.
TEST(DawArgs, ReadersTable) {
    const ArgCase cases[] = {
        {DawValue::num(3), 3, "3", 3},
        {DawValue::num(2.5), 2.5, "2.5", 2},
        {DawValue::num(2.9), 2.9, "2.9", 2},
        {DawValue::num(-4), -4, "-4", 0},
        {DawValue::num(0.25), 0.25, "0.25", 0},
        {DawValue::num(1e21), 1e21, "1000000000000000000000", UINT64_MAX},
        {DawValue::num(1e300 * 1e10), 0, "inf", 0},
        {DawValue::str("3"), 3, "3", 3},
        {DawValue::str(" 3"), 0, " 3", 0},
        {DawValue::str("-0.5"), -0.5, "-0.5", 0},
        {DawValue::str("1e3"), 1000, "1e3", 1000},
        {DawValue::str("inf"), 0, "inf", 0},
        {DawValue::str("abc"), 0, "abc", 0},
        {DawValue::str("2.9"), 2.9, "2.9", 2},
        {DawValue::items({DawValue::num(1)}), 0, "", 0},
        {DawValue::none(), 0, "", 0},
    };
    for (const ArgCase& k : cases) {
        const DawArgs args{k.arg};
        EXPECT_EQ(arg_f64(args, 0), k.f64) << k.str;
        EXPECT_EQ(arg_str(args, 0), k.str) << k.str;
        EXPECT_EQ(arg_usize(args, 0), k.index) << k.str;
    }
    // Reading past the last argument gives 0 or an empty text, so commands can be called with
    // fewer arguments.
    EXPECT_EQ(arg_f64({}, 0), 0);
    EXPECT_EQ(arg_str({}, 0), "");
    EXPECT_EQ(arg_usize({}, 3), 0u);
}

TEST(DawValues, RuntimeValuesConvertBothWays) {
    // The conversion loses types: unit arrives as the text "()" and true as 1, and neither comes
    // back as what it was. An absent value goes out as unit.
    EXPECT_EQ(daw_value_from_value(Value::unit()), DawValue::str("()"));
    EXPECT_EQ(daw_value_from_value(Value::boolean(true)), DawValue::num(1));
    EXPECT_EQ(daw_value_from_value(L({N(1), S("a")})), DawValue::items({DawValue::num(1), DawValue::str("a")}));
    EXPECT_EQ(value_to_string(value_from_daw_value(DawValue::none())), "()");
    Value back = value_from_daw_value(DawValue::items({DawValue::num(2), DawValue::items({DawValue::str("x")})}));
    EXPECT_EQ(value_to_string(back), value_to_string(L({N(2), L({S("x")})})));
}

// The store: defaults, keys as display text, deep copies and list growth.
TEST_F(DawCommands, KeyValueStore) {
    EXPECT_EQ(c("st_get", {S("missing")}), "0");
    EXPECT_EQ(c("st_get", {S("missing"), S("x")}), "x");
    // The number 1 as a key and the text "1" below name the same entry.
    EXPECT_EQ(c("st_set", {N(1), S("one")}), "()");
    EXPECT_EQ(c("st_get", {S("1")}), "one");
    EXPECT_EQ(c("st_has", {S("1")}), "1");
    EXPECT_EQ(c("st_set", {S("t"), S("5")}), "()");
    EXPECT_EQ(c("st_add", {S("t"), N(2)}), "2");  // a text counts as 0
    // An amount given as text is parsed, unlike a stored text, and a missing key starts from 0.
    // With no amount, as in the next call, the value stays.
    EXPECT_EQ(c("st_add", {S("n"), S("1.5")}), "1.5");
    EXPECT_EQ(c("st_add", {S("n")}), "1.5");
    EXPECT_EQ(c("st_del", {S("n")}), "1");
    EXPECT_EQ(c("st_del", {S("n")}), "0");
    EXPECT_EQ(c("st_set", {S("num"), N(7)}), "()");
    // Pushing onto an entry that is not a list changes nothing and still replies as if it had.
    EXPECT_EQ(c("st_lpush", {S("num"), N(1)}), "()");
    EXPECT_EQ(c("st_get", {S("num")}), "7");
    // Writing at index 5 of a missing list makes it 6 long, with 0 in places 0 to 4.
    EXPECT_EQ(c("st_lset", {S("l"), N(5), S("v")}), "()");
    EXPECT_EQ(c("st_llen", {S("l")}), "6");
    EXPECT_EQ(c("st_lget", {S("l"), N(0)}), "0");
    EXPECT_EQ(c("st_lget", {S("l"), N(5)}), "v");
    EXPECT_EQ(c("st_lget", {S("l"), N(6)}), "0");
    EXPECT_EQ(c("st_ldel", {S("l"), N(0)}), "()");
    // An index past the end is ignored, so only the earlier deletion counts and 5 of 6 are left.
    EXPECT_EQ(c("st_ldel", {S("l"), N(99)}), "()");
    EXPECT_EQ(c("st_llen", {S("l")}), "5");
    // This index is one too high; the write is dropped without an error and the key is not even
    // created.
    EXPECT_EQ(c("st_lset", {S("big"), N(4194304), N(1)}), "()");
    EXPECT_EQ(c("st_has", {S("big")}), "0");
    EXPECT_EQ(c("st_lclear", {S("num")}), "()");
    EXPECT_EQ(c("st_llen", {S("num")}), "0");
    EXPECT_EQ(c("st_set", {}), "()");
    EXPECT_EQ(c("st_has", {S("")}), "1");
}

TEST_F(DawCommands, StoreLargestListIndex) {
    // The highest index accepted, which makes a list of 4194304 elements; the next one up is
    // refused in the test above.
    EXPECT_EQ(c("st_lset", {S("big"), N(4194303), N(1)}), "()");
    EXPECT_EQ(c("st_llen", {S("big")}), "4194304");
}

TEST_F(DawCommands, StoredValuesAreIndependentCopies) {
    Value inner = L({N(1)});
    Value outer = L({inner});
    EXPECT_EQ(c("st_set", {S("k"), outer}), "()");
    // Changes the caller's inner list after storing. If the store shared nested lists, the next
    // read would give [[1, 2]]. The same is then tried on a value read out and on a single list
    // element.
    list_make_mut(inner.as_list()).push_back(N(2));
    EXPECT_EQ(c("st_get", {S("k")}), "[[1]]");
    BuiltinResult got = raw("st_get", {S("k")});
    ASSERT_TRUE(got.ok());
    Value& item = list_make_mut(got.value().as_list())[0];
    list_make_mut(item.as_list()).push_back(N(3));
    EXPECT_EQ(c("st_get", {S("k")}), "[[1]]");
    EXPECT_EQ(c("st_lpush", {S("q"), L({N(4)})}), "()");
    BuiltinResult el = raw("st_lget", {S("q"), N(0)});
    ASSERT_TRUE(el.ok());
    list_make_mut(el.value().as_list()).push_back(N(5));
    EXPECT_EQ(c("st_lget", {S("q"), N(0)}), "[4]");
}

TEST_F(DawCommands, UnknownStoreNamesAreDeclined) {
    // Names one letter or one length away from a store command's.
    for (const char* name : {"st_x", "st_unknow", "st_sat", "st_gets", "st_lgxt", "st_lpuss", "st_lclean", "su_get"}) {
        // These must fail with some other error text than the "unknown builtin" that workstation
        // names get.
        EXPECT_EQ(c(name).find("unknown builtin"), std::string::npos) << name;
        EXPECT_EQ(c(name).rfind("error", 0), 0u) << name;
    }
}

TEST_F(DawCommands, UnitArgumentsArriveAsText) {
    EXPECT_EQ(c("daw_set_project_name", {Value::unit()}), "()");
    EXPECT_EQ(c("daw_project_name"), "()");
}

DawReply throwing_command(DawState&, const DawArgs&) { throw std::runtime_error("wheels came off"); }
// Unwinding destroys the guard and frees the lock; were it still held, the later commands that
// need the state could not go on.
DawReply oom_command(DawState& st, const DawArgs&) {
    auto g = st.lock();  // held as the failure leaves: must be released
    throw std::bad_alloc();
}

TEST_F(DawCommands, FailureInsideACommandIsLoggedAndTheWorkstationGoesOn) {
    const auto old = std::filesystem::current_path();
    // The log name is relative, so the test moves to its own directory to have the record written
    // there.
    std::filesystem::current_path(dir());
    set_daw_command_override_for_test("daw_boom", throwing_command);
    set_daw_command_override_for_test("daw_oom", oom_command);
    EXPECT_EQ(c("daw_track_add", {S("audio")}), "0");
    EXPECT_EQ(c("daw_boom"), "error: daw_boom: wheels came off");
    EXPECT_EQ(c("daw_oom"), "error: daw_oom: out of memory");
    // Index 1 shows that the track added before the two failures is still there.
    EXPECT_EQ(c("daw_track_add", {S("audio")}), "1");
    EXPECT_EQ(c("daw_track_count"), "2");
    // The overrides are set without naming an interpreter, so they are taken out again before
    // other tests run.
    set_daw_command_override_for_test("daw_boom", nullptr);
    set_daw_command_override_for_test("daw_oom", nullptr);
    std::ifstream log(kCrashLogName);
    std::stringstream text;
    text << log.rdbuf();
    // Goes back before the assertion below, which could otherwise end the test in the wrong
    // directory.
    std::filesystem::current_path(old);
    const std::string s = text.str();
    ASSERT_EQ(s.front(), '[');
    // The number in brackets and the thread name vary from run to run, so only the fixed text
    // around them is compared.
    EXPECT_NE(s.find("] panic in thread '"), std::string::npos);
    EXPECT_NE(s.find("': daw_boom: wheels came off\n"), std::string::npos);
    EXPECT_NE(s.find("': daw_oom: out of memory\n"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 2), "\n\n");
}

// The record is one headline followed by the trace and an empty line, which separates it from the
// next.
TEST(DawCrashLog, RecordLayout) {
    EXPECT_EQ(crash_record(12, "main", "x failed", "  at f"), "[12] panic in thread 'main': x failed\n  at f\n\n");
}

}  // namespace
}  // namespace daw_cmd_test
