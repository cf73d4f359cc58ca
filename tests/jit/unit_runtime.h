// A JIT runtime with no interpreter behind it: every entry answers the unit
// word, nothing or zero. Callers replace the few entries they watch.
#pragma once

#include <cstdint>
#include <string_view>

#include "jit/engine.h"
#include "jit/word.h"

namespace tovu::jit::unit_stand_in {

inline JitWord binop(JitWord, JitWord, std::uint64_t) { return kUnitWord; }
// Any word counts as false here, a nonzero number included.
inline std::uint64_t never_truthy(JitWord) { return 0; }
inline JitWord call(const char*, std::uint64_t, const JitWord*, std::uint64_t) { return kUnitWord; }
inline JitWord value_call(JitWord, const char*, std::uint64_t, const JitWord*, std::uint64_t) { return kUnitWord; }
inline JitWord resolve(const char*, std::uint64_t) { return kUnitWord; }
inline JitWord index(JitWord, JitWord) { return kUnitWord; }
inline JitWord list(const JitWord*, std::uint64_t) { return kUnitWord; }
// Hands its argument back rather than unit, the same rule ledger_retain keeps, so whoever goes on
// with the result still has the word that was passed in.
inline JitWord same(JitWord w) { return w; }
inline void ignore(JitWord) {}
inline JitWord box(double) { return kUnitWord; }
// Gives 0 even for a word that holds a number; a test that needs the value puts in its own, as
// ledger_unbox does.
inline double unbox(JitWord) { return 0; }
inline void nothing() {}
// The payload is 0 whatever the text, so two different constants get equal words; telling them
// apart takes an entry such as ledger_text.
inline JitWord text(std::string_view) { return tagged_word(WordTag::Text, 0); }
inline JitWord number(double) { return kUnitWord; }

}  // namespace tovu::jit::unit_stand_in

namespace tovu::jit {

// Each call builds a new table and returns it by value, so entries one test overwrites do not show
// up in another's.
inline JitRuntime unit_runtime() {
    namespace s = unit_stand_in;
    JitRuntime rt;
    rt.binop = s::binop;
    rt.truthy = s::never_truthy;
    rt.call_named = s::call;
    rt.call_value = s::value_call;
    rt.resolve = s::resolve;
    rt.index_get = s::index;
    rt.list_new = s::list;
    rt.retain = s::same;
    rt.release = s::ignore;
    rt.box_number = s::box;
    rt.unbox_number = s::unbox;
    rt.depth_exceeded = s::nothing;
    rt.constant_text = s::text;
    rt.constant_number = s::number;
    return rt;
}

}  // namespace tovu::jit
