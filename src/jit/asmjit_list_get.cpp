// `x = list_get(xs, i)` in compiled code: the built-in by name puts its
// two arguments in a list, finds the name, converts the index and copies
// the item, some eighty nanoseconds for what an item read does in two.
// An item at a whole index within a list is read here, as `xs[i]` reads
// it, through the span the function keeps for the list (so a merge's reads
// of the same list share one look at its record): a number, boolean or
// unit as its word, any other item (a form, a text, a list: a join's
// `list_get(customers, at)`) copied where it lies, as the item read copies
// it. Anything else (no list, an index past the end, negative or no whole
// number, a name that no longer means the built-in) takes the call by
// name, which answers as it always has: the empty text past the end.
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
    a::Label owned = cc_.newLabel();
    read_plain(item, 0, result, have, in_.runtime.item_copy ? owned : slow);
    if (in_.runtime.item_copy) {
        cc_.bind(owned);
        set_callee_depth();
        invoke(in_.runtime.item_copy, kWordType, {w(item)})->setRet(0, result);
    }
    cc_.bind(have);
    // A row read for the last time here from a list this block changes
    // later goes now, as the call by name lets it go: kept, it is a second
    // holder that the change copies whole.
    if (in_.runtime.release && (items_of_changed_lists(s, last_readings(s)) & 1u)) {
        release_word(words_[list.local]);
        set_unit(words_[list.local]);
    }
    assign_word(s.dest, result);
    cc_.jmp(done);
    cc_.bind(slow);
    named_call(s, name);
    cc_.bind(done);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
