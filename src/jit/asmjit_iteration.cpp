// The steps a `for` loop over a value takes before its first round
// (mir::kIterate, kIterationRounds, kIterationCounts), worked out here for
// the list a loop most often walks: the list is its own walk, its item
// count its rounds. Each call by name cost as much as a short loop's
// rounds (`for pair in node.kids` over two or three pairs). Anything else
// (a number counted through, a text walked by character, a value that
// cannot be walked and its error) takes the runtime's calls.
#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

bool FnAsm::iteration_call(const MirStatement& s, const std::string& name) {
    const bool walk = name == mir::kIterate, rounds = name == mir::kIterationRounds,
               counts = name == mir::kIterationCounts;
    // A local proved a number is one: the test of a function's two bodies
    // (mir/optimizations/number_params.cpp) on a parameter every call
    // hands a number takes no call.
    if (counts && s.arg_count() == 1 && s.arg(0).reads_local() && s.arg(0).local < words_.size() &&
        number_[s.arg(0).local] && s.dest < words_.size() && !number_[s.dest]) {
        x86::Gp bit = word_reg();
        cc_.mov(bit, a::Imm(1));
        assign_word(s.dest, bool_to_word(bit));
        return true;
    }
    if (!(walk || rounds || counts) || !in_.runtime.list_layout.known || s.arg_count() != 1 ||
        !s.arg(0).reads_local() || s.arg(0).local >= words_.size() || number_[s.arg(0).local] ||
        s.dest >= words_.size())
        return false;
    if ((walk || counts) && number_[s.dest]) return false;
    const x86::Gp& word = words_[s.arg(0).local];
    if (counts) {
        // Only a number stays a number through kIterate.
        a::Label number = cc_.newLabel();
        x86::Gp bit = word_reg();
        cc_.mov(bit, a::Imm(1));
        if_number_word(word, number);
        cc_.xor_(bit.r32(), bit.r32());
        cc_.bind(number);
        assign_word(s.dest, bool_to_word(bit));
        return true;
    }
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    x86::Gp object = word_reg();
    list_object(word, object, slow, false);
    if (!walk) {
        x86::Gp count = word_reg();
        list_item_count(object, count);
        x86::Xmm x = double_reg();
        cc_.xorpd(x, x);
        cc_.cvtsi2sd(x, count);
        return number_else_call(s, name, x, slow, done);
    }
    // The list walked is the value itself, one more holder of it.
    assign_word(s.dest, retain_word(word));
    cc_.jmp(done);
    cc_.bind(slow);
    named_call(s, name);
    cc_.bind(done);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
