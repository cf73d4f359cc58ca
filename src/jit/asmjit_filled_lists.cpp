// `__tovu_filled_list(n, v)` (mir::kFilledList, the guide's list of n equal
// items): a direct call of the runtime's entry, without the look-up of a
// call site by name that each call by name makes; a count it does not take
// (not a plain whole number) goes to the call by name, which fails as
// list_iota fails.
#include "jit/asmjit_fn.h"
#include "jit/constant_word.h"

namespace tovu::jit::asmjit_impl {

bool FnAsm::filled_list_call(const MirStatement& s, const std::string& name) {
    const JitRuntime& rt = in_.runtime;
    // The value is a literal: a word of its own or a constant, nothing to
    // release on either path.
    if (!rt.filled_list || s.arg_count() != 2 || !s.arg(1).is_constant() || !constant_word(s.arg(1), rt) ||
        !(s.arg(0).reads_local() || s.arg(0).is_constant()))
        return false;
    x86::Gp result = word_reg();
    a::Label done = cc_.newLabel();
    x86::Gp count = word_of(s.arg(0)), value = word_of(s.arg(1));
    invoke(rt.filled_list, kWordType, {w(count), w(value)})->setRet(0, result);
    release_temps();
    cc_.test(result, result);
    cc_.jnz(done);
    named_call_into(s, name, result);
    release_temps();
    cc_.bind(done);
    assign_word(s.dest, result);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
