// Who owns the record words compiled code passes around: a compiled
// function owns the parameters it may keep and releases them at return,
// its callers hand it copies of their locals' words, a text constant
// handed to it is its own to release; a parameter it only reads is
// borrowed (the caller's word, neither copied nor released by the
// callee); with the free switch off no copy is counted and nothing is
// released. A ledger behind the runtime's retain and release
// counts the holders of every record word the program makes, so a release
// too many or too few shows.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "jit/engine.h"
#include "jit/frames.h"
#include "jit/word.h"
#include "lang/parser.h"
#include "mir/lower.h"
#include "unit_runtime.h"

namespace {

using namespace tovu::jit;
using tovu::mir::MirProgram;

MirProgram ownership_program(const std::string& src, std::uint8_t level = 0) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    EXPECT_TRUE(parsed.ok()) << parsed.error.value_or("");
    return tovu::mir::lower_and_optimize(parsed.items, level);
}

// Records are words of the text tag with small payloads: "mk()" makes one
// held once; "peek(x)" notes how many hold x; text constants get words of
// their own, which are counted but hold no record.
struct Ledger {
    std::map<JitWord, long> holders;  // live records made by mk()
    std::map<std::string, JitWord> constants;
    std::map<JitWord, int> retains, releases;
    std::vector<long> peeks;
    int faults = 0;  // a retain or release of no live record nor constant
    int helper_calls = 0;
    std::uint64_t next = 0x100;

    bool constant(JitWord w) const {
        for (const auto& [text, word] : constants)
            if (word == w) return true;
        return false;
    }
};
Ledger g_ledger;

JitWord ledger_retain(JitWord w) {
    ++g_ledger.helper_calls;
    if (!is_record_word(w)) return w;
    ++g_ledger.retains[w];
    if (auto it = g_ledger.holders.find(w); it != g_ledger.holders.end()) ++it->second;
    else if (!g_ledger.constant(w)) ++g_ledger.faults;
    return w;
}

void ledger_release(JitWord w) {
    ++g_ledger.helper_calls;
    if (!is_record_word(w)) return;
    ++g_ledger.releases[w];
    if (auto it = g_ledger.holders.find(w); it != g_ledger.holders.end()) {
        if (--it->second == 0) g_ledger.holders.erase(it);
    } else if (!g_ledger.constant(w)) {
        ++g_ledger.faults;
    }
}

JitWord ledger_call(const char* name, std::uint64_t len, const JitWord* args, std::uint64_t n) {
    const std::string_view called(name, len);
    if (called == "mk") {
        const JitWord w = tagged_word(WordTag::Text, g_ledger.next);
        g_ledger.next += 8;  // a word holds an 8-byte aligned address
        g_ledger.holders[w] = 1;
        return w;
    }
    if (called == "peek" && n == 1) {
        auto it = g_ledger.holders.find(args[0]);
        g_ledger.peeks.push_back(it == g_ledger.holders.end() ? 0 : it->second);
    }
    return kUnitWord;
}

JitWord ledger_text(std::string_view text) {
    auto [it, fresh] = g_ledger.constants.try_emplace(std::string(text), 0);
    if (fresh) it->second = tagged_word(WordTag::Text, 0x10000 + 8 * g_ledger.constants.size());
    return it->second;
}

double ledger_unbox(JitWord w) { return is_number_word(w) ? std::bit_cast<double>(w) : 0.0; }

// Every retain and release of a record word goes to the helpers.
JitRuntime ledger_runtime() {
    JitRuntime rt = unit_runtime();
    rt.call_named = ledger_call;
    rt.retain = ledger_retain;
    rt.release = ledger_release;
    rt.constant_text = ledger_text;
    rt.unbox_number = ledger_unbox;
    return rt;
}

class JitOwnership : public ::testing::Test {
protected:
    void SetUp() override {
        reset_call_frames();
        g_ledger = Ledger{};
    }
    JitProgram compile(const MirProgram& p, bool release = true) {
        JitOptions options;
        options.release = release;
        auto r = jit_compile(p, ledger_runtime(), options);
        if (auto* why = std::get_if<std::string>(&r)) {
            ADD_FAILURE() << "declined: " << *why;
            return {};
        }
        return std::move(std::get<JitProgram>(r));
    }
};

// Programs whose every record is released exactly as often as it is held:
// none is left and none is released once too often, with parameters used
// or not, returned, passed on in a recursion, copied to another local.
TEST_F(JitOwnership, EveryRecordIsReleasedOnceByEachHolder) {
    struct Case {
        const char* name;
        const char* src;
        // Holders seen by peek(), in order, less those the first one saw
        // (a back end may hold a call's result in a temporary besides the
        // local it is bound to): none more, or at least so many more.
        std::vector<long> peeks;
    };
    const Case cases[] = {
        {"unused parameter", "fn ignore(s) { 0 }\nbind start = do { bind t = mk()\n ignore(t)\n ignore(t)\n print(t) }",
         {}},
        // The parameter of a callee that may keep it (binds it here) is
        // one more holder while it runs, and the callee lets go of it at
        // return; one the callee only reads is the caller's word.
        {"callee holds a copy",
         "fn look(s) { peek(s)\n bind k = s\n bind k = 0\n 0 }\n"
         "bind start = do { bind t = mk()\n peek(t)\n look(t)\n peek(t)\n look(t)\n peek(t) }",
         {0, 1, 0, 1, 0}},
        {"callee only reading borrows",
         "fn look(s) { peek(s)\n 0 }\n"
         "bind start = do { bind t = mk()\n peek(t)\n look(t)\n peek(t)\n look(t)\n peek(t) }",
         {0, 0, 0, 0, 0}},
        {"returned parameter", "fn id(s) { s }\nbind start = do { bind t = mk()\n bind u = id(t)\n print(u, t) }", {}},
        {"recursion with a list parameter",
         "fn walk(xs, n) { if n == 0 { return 0 }\n walk(xs, n - 1) }\n"
         "bind start = do { bind xs = mk()\n print(walk(xs, 6)) }",
         {}},
        {"local copied to another",
         "fn two() { bind x = mk()\n peek(x)\n bind y = x\n peek(x)\n 0 }\nbind start = do { print(two()) }",
         {0, 1}},
        {"copy returned", "fn two() { bind x = mk()\n bind y = x\n y }\nbind start = do { bind r = two()\n print(r) }",
         {}},
        {"same local twice",
         "fn pair(a, b) { peek(a)\n bind c = a\n bind c = b\n c }\n"
         "bind start = do { bind t = mk()\n peek(t)\n pair(t, t) }",
         {0, 2}},
        {"same local twice, only read",
         "fn pair(a, b) { peek(a)\n 0 }\nbind start = do { bind t = mk()\n peek(t)\n pair(t, t) }", {0, 0}},
        // More parameters than a signature holds: handed over in an array,
        // owned and released the same.
        {"packed callee holds a copy",
         "fn look(p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16, s) {\n"
         " peek(s)\n bind k = s\n bind k = 0\n 0 }\n"
         "bind start = do { bind t = mk()\n peek(t)\n"
         " look(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, t)\n peek(t) }",
         {0, 1, 0}},
        {"packed callee only reading borrows",
         "fn look(p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16, s) { peek(s)\n 0 }\n"
         "bind start = do { bind t = mk()\n peek(t)\n"
         " look(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, t)\n peek(t) }",
         {0, 0, 0}},
        {"packed recursion with record parameters",
         "fn walk(xs, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, ys, n) {\n"
         " if n == 0 { return 0 }\n"
         " walk(ys, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, xs, n - 1) }\n"
         "bind start = do { bind xs = mk()\n bind ys = mk()\n"
         " print(walk(xs, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, ys, 7)) }",
         {}},
        // A list literal's items passed as parameter words and a result
        // read only by its items given back as words: each item's holder
        // counted once on the way in and released once.
        {"literal items in, result items out",
         "fn step(acc) { [acc[1], acc[0]] }\n"
         "bind start = do { bind t = mk()\n bind u = mk()\n bind r = step([t, u])\n peek(t)\n"
         " bind s = step([r[0], r[1]])\n peek(t)\n print(s[0], s[1], t) }",
         {0, 0}},
        {"items through a recursion",
         "fn walk(n, acc) { if n == 0 { return [acc[0], acc[1]] }\n bind r = walk(n - 1, [acc[1], acc[0]])\n"
         " return [r[0], r[1]] }\n"
         "bind start = do { bind a = mk()\n bind b = mk()\n bind r = walk(5, [a, b])\n print(r[0], r[1]) }",
         {}},
        // Each return releases what the paths to it may have assigned.
        {"returns after different assignments",
         "fn pick(n) { if n == 0 { return 0 }\n bind x = mk()\n if n == 1 { return 1 }\n bind y = mk()\n"
         " bind i = 0\n while i < n { bind z = mk()\n bind i = i + 1 }\n 2 }\n"
         "bind start = do { print(pick(0), pick(1), pick(3)) }",
         {}},
        // A local some path leaves unassigned starts as unit where a
        // release may find it so (here a loop that never ran); its
        // register would otherwise hold whatever the caller left there,
        // such as the records it passed.
        {"locals of a loop that never ran, beside record parameters",
         "fn spin(a, b, c, d, n) { bind i = 0\n while i < n { bind z = mk()\n bind y = mk()\n bind i = i + 1 }\n"
         " 0 }\n"
         "fn keep(a, b, c, d, n) { bind k = a\n bind i = 0\n while i < n { bind z = b\n bind y = c\n bind i = i + 1 }\n"
         " 0 }\n"
         "bind start = do { bind t = mk()\n bind u = mk()\n bind r = 0\n"
         " while r < 4 { print(spin(t, u, t, u, 2), spin(t, u, t, u, 0), keep(t, u, t, u, 2), keep(u, t, u, t, 0))\n"
         " bind r = r + 1 }\n print(t, u) }",
         {}},
        // A word handed to a callee that keeps it holds unit for the rest
        // of its block, whose release it skips; a block entered from
        // elsewhere, or a return that shares its epilogue, knows nothing
        // of that.
        {"word handed on in one branch only",
         "fn keep(s) { bind k = s\n bind k = 0\n k }\n"
         "fn some(n) { bind x = mk()\n if n > 0 { keep(x) }\n if n > 5 { 1 }\n 0 }\n"
         "fn other(n) { bind x = mk()\n if n > 0 { 0 } else { keep(x) }\n if n > 5 { 1 }\n 0 }\n"
         "bind start = do { print(some(0), some(1), other(0), other(1)) }",
         {}},
        // A parameter whose reference the entry block moves into its
        // local is unit from there to every return; the local is not.
        {"parameter moved into its local at the entry",
         "fn keep(s) { bind k = s\n bind k = 0\n k }\n"
         "fn first(s, n) { if n > 0 { bind s = mk() }\n if n > 1 { return keep(s) }\n if n > 5 { 1 }\n 0 }\n"
         "fn later(s, n) { if n > 0 { keep(s) }\n if n > 5 { 1 }\n 0 }\n"
         "bind start = do { bind t = mk()\n print(first(t, 0), first(t, 1), first(t, 2), later(t, 0), later(t, 1), t) }",
         {}},
        {"returns releasing the same locals, a different word handed on before each",
         "fn keep(s) { bind k = s\n bind k = 0\n k }\n"
         "fn either(n) { bind x = mk()\n bind y = mk()\n bind r = 0\n"
         " if n > 0 { bind r = keep(x)\n return r } else { bind r = keep(y)\n return r } }\n"
         "bind start = do { print(either(0), either(1)) }",
         {}},
        {"returns past the shared epilogues, a word handed on before one",
         "fn keep(s) { bind k = s\n bind k = 0\n k }\n"
         "fn early(n) { bind x = mk()\n if n == 0 { return 0 }\n if n == 1 { return 1 }\n"
         " if n == 2 { return 2 }\n if n == 3 { return 3 }\n if n == 4 { keep(x)\n return 4 }\n return 5 }\n"
         "fn late(n) { bind x = mk()\n if n == 0 { return 0 }\n if n == 1 { return 1 }\n"
         " if n == 2 { return 2 }\n if n == 3 { return 3 }\n if n == 4 { return 4 }\n keep(x)\n 5 }\n"
         "bind start = do { bind i = 0\n while i < 6 { print(early(i), late(i))\n bind i = i + 1 } }",
         {}},
        // A local every block that names it leaves unit (handed on) is unit
        // at each block's start: its round's first assignment and the
        // return after the loop release nothing. One handed on in a branch
        // only, assigned twice in a block before it is handed on, or
        // assigned again after that, still holds a record there.
        {"word handed on in every round of a loop",
         "fn keep(s) { bind k = s\n bind k = 0\n k }\n"
         "fn every(n) { bind i = 0\n while i < n { bind z = mk()\n keep(z)\n bind i = i + 1 }\n 0 }\n"
         "fn branch(n) { bind i = 0\n while i < n { bind z = mk()\n if i % 2 == 0 { keep(z) }\n bind i = i + 1 }\n"
         " 0 }\n"
         "fn twice(n) { bind i = 0\n while i < n { bind z = mk()\n bind z = mk()\n keep(z)\n bind i = i + 1 }\n 0 }\n"
         "fn again(n) { bind i = 0\n while i < n { bind z = mk()\n keep(z)\n bind z = mk()\n bind i = i + 1 }\n"
         " 0 }\n"
         "fn after(n) { bind i = 0\n bind z = 0\n while i < n { bind z = mk()\n keep(z)\n bind i = i + 1 }\n"
         " if n > 2 { bind z = mk() }\n 0 }\n"
         "bind start = do { bind i = 0\n while i < 4 {\n"
         " print(every(i), branch(i), twice(i), again(i), after(i))\n bind i = i + 1 } }",
         {}},
        // The same for a list literal's items passed as parameter words in
        // each round, and a result read as items; a literal kept whole in
        // some rounds still holds its items at the loop's end.
        {"items handed on in every round of a loop",
         "fn step(acc) { [acc[1], acc[0]] }\n"
         "fn roll(n, acc) { bind i = 0\n while i < n { bind acc = step([acc[0], acc[1]])\n bind i = i + 1 }\n"
         " return [acc[0], acc[1]] }\n"
         "fn some(n, a, b) { bind i = 0\n bind k = 0\n while i < n { bind p = [a, b]\n"
         " if i % 2 == 0 { bind r = step(p)\n bind k = k + 1 } else { bind q = p }\n bind i = i + 1 }\n k }\n"
         "bind start = do { bind a = mk()\n bind b = mk()\n bind i = 0\n while i < 4 {\n"
         " bind r = roll(i, [a, b])\n print(r[0], r[1], some(i, a, b))\n bind i = i + 1 } }",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_ledger = Ledger{};
        MirProgram p = ownership_program(c.src);
        JitProgram prog = compile(p);
        ASSERT_TRUE(prog.code);
        EXPECT_EQ(jit_run_main(prog), EntryOutcome::Finished);
        EXPECT_EQ(g_ledger.faults, 0);
        EXPECT_TRUE(g_ledger.holders.empty()) << g_ledger.holders.size() << " records still held";
        // A back end may copy a parameter into the local of its name
        // (one more holder) or use the parameter's own word.
        ASSERT_EQ(g_ledger.peeks.size(), c.peeks.size());
        for (std::size_t i = 0; i < c.peeks.size(); ++i) {
            const long extra = g_ledger.peeks[i] - g_ledger.peeks.front();
            if (c.peeks[i] == 0) EXPECT_EQ(extra, 0) << "peek " << i;
            else EXPECT_GE(extra, c.peeks[i]) << "peek " << i;
        }
        EXPECT_GT(g_ledger.next, 0x100u) << "the program made no record";
    }
}

// A compiled function releases the parameters it may keep at return; a
// text constant handed to it is its to release, not the caller's (whose
// own copy of a constant is no record to release). A parameter it never
// reads, or only reads, is borrowed: neither copied nor released there.
TEST_F(JitOwnership, ACalleeReleasesItsParameters) {
    MirProgram p = ownership_program(
        "fn ignore(s) { 0 }\nfn store(s) { bind k = s\n bind k = 0\n k }\nfn keep(s) { s }\n"
        "bind start = do { ignore(\"lit\")\n print(keep(\"kept\")) }");
    // The lowering binds each text to a temporary first: the calls are
    // given the constants themselves instead.
    for (auto& f : p.functions) {
        if (f.name != "__main__") continue;
        for (auto& blk : f.blocks) {
            std::map<tovu::mir::LocalId, std::string> texts;
            std::vector<tovu::mir::MirStatement> kept;
            for (auto& st : blk.statements) {
                if (st.kind == tovu::mir::MirStatementKind::Use && st.operands[0].tag == tovu::mir::MirConstant::Str) {
                    texts[st.dest] = st.operands[0].constant.text;
                    continue;
                }
                for (auto& o : st.operands)
                    if (o.reads_local() && texts.count(o.local)) o = tovu::mir::MirOperand::str(texts[o.local]);
                kept.push_back(st);
            }
            blk.statements = std::move(kept);
        }
    }
    JitProgram prog = compile(p);
    ASSERT_TRUE(prog.code);
    auto store = reinterpret_cast<JitWord (*)(JitWord)>(prog.code->address("store"));
    auto ignore = reinterpret_cast<JitWord (*)(JitWord)>(prog.code->address("ignore"));
    ASSERT_NE(store, nullptr);
    ASSERT_NE(ignore, nullptr);
    const JitWord w = ledger_call("mk", 2, nullptr, 0);
    store(w);
    EXPECT_FALSE(g_ledger.holders.count(w)) << "the parameter was not released";
    EXPECT_EQ(g_ledger.releases[w], g_ledger.retains[w] + 1);
    const JitWord v = ledger_call("mk", 2, nullptr, 0);
    ignore(v);
    EXPECT_EQ(g_ledger.holders[v], 1) << "a borrowed parameter changed its holders";
    EXPECT_EQ(g_ledger.releases[v], 0);
    EXPECT_EQ(g_ledger.retains[v], 0);

    g_ledger.releases.clear();
    g_ledger.retains.clear();
    EXPECT_EQ(jit_run_main(prog), EntryOutcome::Finished);
    const JitWord lit = g_ledger.constants.at("lit");
    const JitWord kept = g_ledger.constants.at("kept");
    // A callee that only reads the constant borrows it; the caller
    // neither copies nor releases it.
    EXPECT_EQ(g_ledger.releases[lit], g_ledger.retains[lit]);
    // keep's result is its parameter, read there for the last time: the
    // result takes the parameter's reference, no copy is counted and the
    // return finds the parameter unit; main releases the result when it
    // lets go of it: once more than copies were made.
    EXPECT_EQ(g_ledger.retains[kept], 0);
    EXPECT_EQ(g_ledger.releases[kept], g_ledger.retains[kept] + 1);
    EXPECT_EQ(g_ledger.faults, 0);
}

// With the free switch off the code neither copies nor releases: no
// retain or release helper is called, whatever the program does with its
// records.
TEST_F(JitOwnership, TheSwitchOffCountsNoHolders) {
    MirProgram p = ownership_program(
        "fn two(s) { bind x = mk()\n bind y = x\n bind z = s\n bind y = z\n y }\n"
        "bind start = do { bind t = mk()\n bind u = two(t)\n bind u = two(\"lit\")\n print(u) }");
    JitProgram prog = compile(p, /*release=*/false);
    ASSERT_TRUE(prog.code);
    EXPECT_EQ(jit_run_main(prog), EntryOutcome::Finished);
    EXPECT_EQ(g_ledger.helper_calls, 0);
    EXPECT_EQ(g_ledger.holders.size(), 3u) << "every record made stays held";

    g_ledger = Ledger{};
    JitProgram on = compile(p, /*release=*/true);
    ASSERT_TRUE(on.code);
    EXPECT_EQ(jit_run_main(on), EntryOutcome::Finished);
    EXPECT_GT(g_ledger.helper_calls, 0);
    EXPECT_TRUE(g_ledger.holders.empty());
    EXPECT_EQ(g_ledger.faults, 0);
}

// The switch off leaves locals without a first value, all but the
// result: a function that never assigns it still returns unit, not
// whatever its register held.
TEST_F(JitOwnership, TheSwitchOffStillStartsTheResultAsUnit) {
    MirProgram p = ownership_program("fn nothing(s) { 0 }\nbind start = do { print(nothing(1)) }");
    for (auto& f : p.functions)
        if (f.name == "nothing")
            for (auto& blk : f.blocks) blk.statements.clear();
    JitProgram prog = compile(p, /*release=*/false);
    ASSERT_TRUE(prog.code);
    auto nothing = reinterpret_cast<JitWord (*)(double)>(prog.code->address("nothing"));
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing(1), kUnitWord);
}

}  // namespace
