// `c = str_strip_prefix(str_lower(trim(t)), "pos ")` or
// `k = str(cents) + "/" + str(day)` in compiled code: the text built-ins a
// loop calls on every item. The call by name finds its
// site, goes through the runtime's list of special calls and checks the
// name still means the built-in before the texts are read; here the
// runtime's text_call answers straight from the words, behind the guard
// every built-in done in place keeps. Anything it does not answer (a
// number or a list among the arguments, a count the built-in does not
// take) takes the call by name, which answers as the built-in does.
#include <string>

#include "jit/asmjit_fn.h"
#include "jit/constant_word.h"

namespace tovu::jit::asmjit_impl {

bool FnAsm::text_call_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard,
                               std::uint64_t code) {
    constexpr std::uint64_t kMost = 3;
    const std::uint64_t n = s.arg_count();
    if (!in_.runtime.text_call || n == 0 || n > kMost || s.dest >= words_.size() || number_[s.dest]) return false;
    // Word locals and constants that are words already, and number locals
    // (`str(day + off)`): a number's word is made before the guard, so
    // that both ways have the temporary the statement lets go of.
    for (std::uint64_t i = 0; i < n; ++i) {
        const MirOperand& o = s.arg(i);
        if (!o.reads_local() && (operand_number(o) || !constant_word(o, in_.runtime))) return false;
    }
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    x86::Gp args[kMost];
    for (std::uint64_t i = 0; i < kMost; ++i) args[i] = i < n ? word_of(s.arg(i)) : imm_word(0);
    guard_test(guard, slow);
    x86::Gp r = word_reg();
    invoke(in_.runtime.text_call, kWordType,
           {w(imm_word(code)), w(imm_word(n)), w(args[0]), w(args[1]), w(args[2])})
        ->setRet(0, r);
    cc_.test(r, r);
    cc_.jz(slow);
    // The numbers' words go on both ways: here once answered, and with
    // the call by name's own temporaries on the slow way.
    const auto held = temps_;
    release_temps();
    assign_word(s.dest, r);
    cc_.jmp(done);
    cc_.bind(slow);
    temps_ = held;
    named_call(s, name);
    cc_.bind(done);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
