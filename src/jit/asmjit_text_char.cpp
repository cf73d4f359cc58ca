// `c = substr(t, i, 1)` in compiled code: a code read peg by peg, or a
// word letter by letter, cuts one character at every step. The call by
// name finds its site, checks the name still means the built-in and only
// then cuts; here the runtime's text_char cuts it straight, as the
// constant text of that character (no record made or freed), behind the
// guard every built-in done in place keeps. Anything it does not answer
// (no text, a text not all ASCII, a start that gives no character) takes
// the call by name, which answers as the built-in does.
#include <string>

#include "jit/asmjit_fn.h"
#include "jit/constant_word.h"

namespace tovu::jit::asmjit_impl {

bool FnAsm::text_char_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard) {
    const MirOperand& text = s.arg(0);
    const MirOperand& start = s.arg(1);
    const MirOperand& length = s.arg(2);
    const bool one = length.is_constant() &&
                     (length.tag == mir::MirConstant::Int || length.tag == mir::MirConstant::Float) &&
                     constant_double(length) == 1.0;
    if (!one || !in_.runtime.text_char || !text.reads_local() || number_[text.local] ||
        !(operand_number(start) || start.reads_local()) || s.dest >= words_.size() || number_[s.dest])
        return false;
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    guard_test(guard, slow);
    x86::Xmm at = double_or_jump(start, slow);
    x86::Gp r = word_reg();
    invoke(in_.runtime.text_char, kWordType, {w(words_[text.local]), d(at)})->setRet(0, r);
    cc_.test(r, r);
    cc_.jz(slow);
    assign_word(s.dest, r);
    cc_.jmp(done);
    cc_.bind(slow);
    named_call(s, name);
    cc_.bind(done);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
