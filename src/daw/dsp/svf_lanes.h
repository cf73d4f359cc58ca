// The band split's two chains (two low-pass stages, or two high-pass
// stages) four side by side, one chain a lane. svf_tick steps its four
// stages one after another, though only the two of each chain depend on
// each other; here each lane takes the very operations its chain takes in
// svf_tick, so the outputs and states are the same to the bit.
#pragma once

#include <cstring>

#include "daw/dsp/floats4.h"
#include "daw/dsp/svf.h"

namespace tovu::daw {

// The states of four chains: stage one's two integrators, then stage two's.
struct SvfChains4 {
    Floats4 ic[4] = {};
};

// A lane's chain: all bits set for a high chain, none for a low chain.
using SvfChainKinds = Ints4;

namespace svf_lanes_detail {

inline Floats4 finite_or_zero_mask(Floats4 a, Floats4 b, Floats4 value) {
    const Bits4 abs_a = reinterpret_cast<Bits4>(a) & 0x7FFFFFFFu;
    const Bits4 abs_b = reinterpret_cast<Bits4>(b) & 0x7FFFFFFFu;
    // Finite values sit below the infinity's bits; NaN and infinity do not.
    const Ints4 ok = (abs_a < 0x7F800000u) & (abs_b < 0x7F800000u);
    return ok ? value : Floats4{};
}

// One stage of each lane (svf_stage), giving the low-pass output in low
// lanes and x - k bp - lp in high lanes.
inline Floats4 stage4(Floats4& ic1, Floats4& ic2, Floats4 x, SvfChainKinds high, const SvfSplitCoeffs& c) {
    const Floats4 d = x - ic2;
    const Floats4 bp = c.a1 * ic1 + c.a2 * d;
    const Floats4 lp = ic2 + c.a2 * ic1 + c.a3 * d;
    const Floats4 n1 = 2.0f * bp - ic1;
    const Floats4 n2 = 2.0f * lp - ic2;
    ic1 = finite_or_zero_mask(n1, n2, n1);
    ic2 = finite_or_zero_mask(n1, n2, n2);
    const Floats4 hp = x - kSvfButterworthDamping * bp - lp;
    return high ? hp : lp;
}

}  // namespace svf_lanes_detail

// One sample into each lane's chain: the low output of the split in a low
// lane, its high output in a high lane.
inline Floats4 svf_chains4_tick(SvfChains4& s, Floats4 x, SvfChainKinds high, const SvfSplitCoeffs& c) {
    const Floats4 first = svf_lanes_detail::stage4(s.ic[0], s.ic[1], x, high, c);
    return svf_lanes_detail::stage4(s.ic[2], s.ic[3], first, high, c);
}

// A split's low chain into lane `lane` of `s`, or its high chain when `high`.
inline void svf_chains4_load(SvfChains4& s, int lane, const SvfState& from, bool high) {
    const int o = high ? 4 : 0;
    // Through an array: GCC 12 takes a lane written into a vector member
    // for a read of the whole, unset vector and warns.
    for (int q = 0; q < 4; ++q) {
        float lanes[4];
        std::memcpy(lanes, &s.ic[q], sizeof lanes);
        lanes[lane] = from.ic[o + q];
        std::memcpy(&s.ic[q], lanes, sizeof lanes);
    }
}

// Lane `lane` of `s` back into the split's low or high chain.
inline void svf_chains4_store(const SvfChains4& s, int lane, SvfState& to, bool high) {
    const int o = high ? 4 : 0;
    for (int q = 0; q < 4; ++q) to.ic[o + q] = s.ic[q][lane];
}

}  // namespace tovu::daw
