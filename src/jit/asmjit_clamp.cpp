// `clamp(x, lo, hi)` of three numbers in compiled code: a score or a
// chance held in its bounds at every step (`clamp(e, 100, 900)`) would
// otherwise take the built-in by name, its arguments put in a list and
// read back as numbers. Only the plain orders are answered here: bounds
// in order and apart, and `x` below, above or between them, where the
// answer is one of the three as it stands. `x` equal to a bound is answered
// when the two are the same double (a picture's border column,
// `clamp(x + dx, 0, w - 1)` at x + dx = 0, on every row): fmax and fmin
// give that double back. Zeros of two signs, a NaN, bounds equal or given
// the other way round and anything no number take the built-in, which
// answers them as ever.
#include <string>

#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

bool FnAsm::clamp_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard) {
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    guard_test(guard, slow);
    x86::Xmm xs[3];
    for (std::size_t i = 0; i < 3; ++i) xs[i] = double_or_jump(s.arg(i), slow);
    const x86::Xmm &x = xs[0], &lo = xs[1], &hi = xs[2];
    x86::Xmm r = double_reg();
    a::Label below = cc_.newLabel(), above = cc_.newLabel(), have = cc_.newLabel();
    // lo < hi, else (equal, the other way round or unordered) the built-in.
    cc_.ucomisd(hi, lo);
    cc_.jp(slow);
    cc_.jbe(slow);
    // x < lo: lo; x == lo: x when the two are the same double.
    a::Label itself = cc_.newLabel();
    x86::Gp xb = word_reg(), bb = word_reg();
    auto same_or_slow = [&](const x86::Xmm& bound) {
        bits_of(xb, x);
        bits_of(bb, bound);
        cc_.cmp(xb, bb);
        cc_.jne(slow);
        cc_.jmp(itself);
    };
    a::Label at_lo = cc_.newLabel(), at_hi = cc_.newLabel();
    cc_.ucomisd(lo, x);
    cc_.jp(slow);
    cc_.ja(below);
    cc_.je(at_lo);
    // x > hi: hi; x == hi: as at lo; else x itself.
    cc_.ucomisd(x, hi);
    cc_.ja(above);
    cc_.je(at_hi);
    cc_.bind(itself);
    cc_.movapd(r, x);
    cc_.jmp(have);
    cc_.bind(below);
    cc_.movapd(r, lo);
    cc_.jmp(have);
    cc_.bind(above);
    cc_.movapd(r, hi);
    cc_.jmp(have);
    cc_.bind(at_lo);
    same_or_slow(lo);
    cc_.bind(at_hi);
    same_or_slow(hi);
    cc_.bind(have);
    return number_else_call(s, name, r, slow, done);
}

}  // namespace tovu::jit::asmjit_impl
