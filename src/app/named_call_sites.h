// Calls by name from compiled code, each remembered at its call site. A
// site is found by the address of its name's text, which the code passes
// and which no other site shares while the compiled code lives. What a
// plain name meant (a program function, a core built-in or a constructor
// of the program's forms and variants) is kept while
// the interpreter's names stay as they are (Interpreter::names_epoch), as
// the evaluator's own call sites keep it; everything else takes the whole
// path of mir_calls::call_named at every call.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "builtins/daw/daw_store.h"
#include "runtime/builtin_fns.h"
#include "runtime/dispatch.h"
#include "runtime/eval.h"
#include "runtime/families.h"
#include "runtime/interpreter.h"
#include "runtime/ops.h"
#include "runtime/store_calls.h"
#include "runtime/value.h"

namespace tovu::app {

struct NamedCallSite {
    // The runtime's own "__tovu_" entry points; a method "<receiver>.<m>";
    // any other name.
    enum class Kind : std::uint8_t { Runtime, Method, Named };
    enum class Target : std::uint8_t { None, User, Core, Constructor, Family };

    const char* key = nullptr;
    std::string_view name;
    Kind kind = Kind::Named;
    std::string_view method;  // Method: the name after the dot
    runtime::MethodId method_id = runtime::MethodId::Other;
    // Runtime: a match arm's pattern test or payload read.
    enum class Pattern : std::uint8_t { None, Test, Part };
    Pattern pattern = Pattern::None;

    // Named: what the name meant while the names epoch was `epoch`.
    std::uint64_t epoch = 0;
    Target target = Target::None;
    const runtime::FnDef* def = nullptr;  // User; the interpreter keeps replaced definitions
    runtime::CoreCall core{};            // Core
    runtime::ConstructorCall constructor{};  // Constructor
    // Family: the built-in family that answered the name (asked straight,
    // without the dispatcher's look-ups by name), and whether its calls
    // are checked for paths first.
    runtime::FamilyFn family = nullptr;
    bool family_checks_paths = false;
    // Family: the store command the name is, when the family is the
    // store's (compiled code's calls may then go to the store itself).
    runtime::StoreCall store = runtime::StoreCall::None;
    // Runtime: a store command given its key's parts (mir::kJoinedKeyCall),
    // how many they are and the site of the command's own name (both
    // found on the first call).
    bool joined_key = false;
    // Runtime: the list without its last item (mir::kPopLast).
    bool pop_last = false;
    // Runtime: two items of a list swapped (mir::kSwapItems).
    bool swap_items = false;
    // Family: the character-code call the name is (`text_hex`, `hex_u8`),
    // when the family is the encoders' (compiled code's calls may then be
    // answered on short texts straight). In the room before key_parts, so
    // the site keeps its size.
    enum class HexCall : std::uint8_t { None, TextHex, HexU8 };
    HexCall hex = HexCall::None;
    // Runtime: a list of n equal items (mir::kFilledList).
    bool filled_list = false;
    // Runtime: a map over the indexes up to a count (mir::kMapCount).
    bool map_count = false;
    // Runtime: a step of a `for` loop's setting out (its range's first
    // item and rounds, the list or count it walks, that count and which of
    // the two it is: mir::kIterate and its companions), done on the words.
    enum class LoopStep : std::uint8_t { None, RangeStart, RangeRounds, Iterate, Rounds, Counts };
    LoopStep loop_step = LoopStep::None;
    std::uint64_t key_parts = 0;
    NamedCallSite* command = nullptr;
    // Runtime: a counter read and written back (mir::kStoreBumpCall), found
    // on the first call: `command` is st_get's site, this st_set's.
    NamedCallSite* set_command = nullptr;
    bool bump_takes = false;
    // Core, when its calls need no check at all (no path check, no
    // profiler): the built-in itself.
    runtime::BuiltinFn direct = nullptr;
    // Core: the guard compiled code reads before doing the built-in
    // itself (app/jit_inline.h), found on the first direct call.
    std::uint64_t* guard = nullptr;
    bool guard_found = false;
    // Constructor: its guard (app/jit_inline.h), found on the first call.
    std::uint64_t* made_guard = nullptr;
    bool made_guard_found = false;
    // Constructor of a variant: the shelf its kept records are on
    // (jit_bridge.cpp's KeptVariants), the variant's name (the site's name
    // without its module's) cut on the first call, and the variant's and
    // its type's names as words (app/variant_names.h). Kept where the
    // site's size stays as it was: a larger site moves every other site's
    // fields over cache lines and pages, which slowed programs that make
    // no variant at all.
    std::uint8_t made_shelf = 0;
    std::string_view made_variant;
    const std::uint64_t* made_names = nullptr;

    // The name read as a value (not called): a variant without a payload,
    // as the run's constant word, while the names epoch is resolved_epoch.
    // A top-level binding's read (`__tovu_global_read`, `global_read`)
    // keeps the binding's value the same way, for the name word
    // `resolved_name` it was read with.
    std::uint64_t resolved_epoch = 0;
    std::uint64_t resolved = 0;
    bool global_read = false;
    std::uint64_t resolved_name = 0;
};

class NamedCallSites {
public:
    // The site of the name at `text` (made on its first call). Sites stay
    // where they are while others are added.
    NamedCallSite& at(const char* text, std::uint64_t len) {
        if (!index_.empty()) {
            // Sites whose keys share a slot sit next to one another.
            const std::size_t mask = index_.size() - 1;
            for (std::size_t i = slot_of(text, mask);; i = (i + 1) & mask) {
                NamedCallSite* s = index_[i];
                if (!s) break;
                if (s->key == text && s->name.size() == len) return *s;
            }
        }
        return add(text, len);
    }
    void clear();

private:
    static std::size_t slot_of(const char* key, std::size_t mask) {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }
    // A new site for a name `at` did not find.
    NamedCallSite& add(const char* text, std::uint64_t len);
    void grow();
    std::deque<NamedCallSite> sites_;
    std::vector<NamedCallSite*> index_;  // open addressing by key; size a power of two
};

// A call by name with mir_calls::call_named's meaning.
runtime::EvalResult call_at_site_fully(runtime::Interpreter& in, NamedCallSite& site,
                                       std::vector<runtime::Value>& args);
inline runtime::EvalResult call_at_site(runtime::Interpreter& in, NamedCallSite& site,
                                        std::vector<runtime::Value>& args) {
    if (site.direct && site.epoch == in.names_epoch && !in.granted_caps) return site.direct(in, args);
    return call_at_site_fully(in, site, args);
}

}  // namespace tovu::app
