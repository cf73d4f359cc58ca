// `x = list_get(xs, i)` in compiled code: the built-in by name puts its
// two arguments in a list, finds the name, converts the index and copies
// the item, some eighty nanoseconds for what an item read does in two.
// A number, boolean or unit at a whole index within a list is read here,
// as `xs[i]` reads it, through the span the function keeps for the list
// (so a merge's reads of the same list share one look at its record).
// Anything else (no list, an index past the end, negative or no whole
// number, an item that owns a record, a name that no longer means the
// built-in) takes the call by name, which answers as it always has: the
// empty text past the end, a copy of a record item.
#include <string>

#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

bool FnAsm::list_get_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard) {
    const MirOperand& list = s.arg(0);
    const MirOperand& at = s.arg(1);
    // The destination a word of its own: a list read into itself
    // (`xs = list_get(xs, 0)`) is handed over by the call, left to it.
    if (!list.reads_local() || number_[list.local] || !(at.reads_local() || at.is_constant()) ||
        s.dest >= words_.size() || number_[s.dest] || s.dest == list.local)
        return false;
    a::Label slow = cc_.newLabel(), done = cc_.newLabel(), have = cc_.newLabel();
    // The span is found before the first jump, so that it is known on
    // every path after this statement.
    const x86::Gp item = item_of_list(words_[list.local], at, slow);
    guard_test(guard, slow);
    x86::Gp result = word_reg();
    read_plain(item, 0, result, have, slow);
    cc_.bind(have);
    assign_word(s.dest, result);
    cc_.jmp(done);
    cc_.bind(slow);
    named_call(s, name);
    cc_.bind(done);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
