// The closures of a lowered program as interpreter values. MIR code makes a
// closure through "__tovu_closure" (mir/mir.h) from its function's symbol
// and the captured values; the value made here is the one the interpreter
// would have made: the closure's own syntax tree, resolved in a frame of its
// own, over a scope holding the captured bindings. So wherever the value
// goes (a built-in calling back, a list, a global, code left to the
// interpreter) it means what the interpreter's closure means.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mir/mir.h"
#include "runtime/value.h"

namespace tovu::runtime {
struct Interpreter;
}

namespace tovu::app {

class ClosureTable {
public:
    struct Entry {
        const mir::MirFunction* function = nullptr;
        // Made on the first closure of this symbol.
        mutable std::shared_ptr<const runtime::FnValue> prototype;
        // The compiled function's entry as compiled code first made a
        // closure of it (null until then), with its parameter count and
        // which parameters it only reads.
        mutable void* const* compiled = nullptr;
        mutable std::uint64_t params = 0;
        mutable std::uint64_t borrows = 0;
        // Whether the body calls a value it holds (`|j| k(j)`), not only
        // functions by name: under `try` such a body is left to the
        // interpreter's scope.
        bool calls_held_value = false;
    };

    // `program` must outlive the table.
    explicit ClosureTable(const mir::MirProgram& program);

    const Entry* find(std::string_view symbol) const;
    // The closure value of `e` with these captured values (one per name of
    // the function's `captures`). A closure made in the entry code also
    // binds the globals of `in` its body reads, as the interpreter's does.
    runtime::Value make(const Entry& e, std::vector<runtime::Value> captured,
                        const runtime::Interpreter* in = nullptr) const;
    // The entry whose closures `fn` is one of (made by make), or null: a
    // closure value read back out of a list or a form still has its
    // compiled function.
    const Entry* entry_of(const runtime::FnValue& fn) const;

private:
    std::unordered_map<std::string_view, Entry> entries_;
    // Per body the prototypes share, its entry.
    mutable std::unordered_map<const lang::Block*, const Entry*> by_body_;
};

// The table of the program that runs now (null when none): MIR code's calls
// of "__tovu_closure" find it here.
const ClosureTable* current_closures();

// Sets the current table for its own lifetime.
class CurrentClosures {
public:
    explicit CurrentClosures(const ClosureTable* t);
    ~CurrentClosures();
    CurrentClosures(const CurrentClosures&) = delete;
    CurrentClosures& operator=(const CurrentClosures&) = delete;

private:
    const ClosureTable* saved_;
};

}  // namespace tovu::app
