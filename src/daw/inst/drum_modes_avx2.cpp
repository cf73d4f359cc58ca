// The drum kit's loops that take eight integer lanes as well as eight float
// lanes, built for AVX2 and chosen at run time where the processor has it.
// AVX2 without FMA: no product is fused with a sum, so each lane keeps the
// bits of the four-lane and single-value forms. The wide vectors stay
// inside these functions (the templates are inlined here), so the
// compilers' note that passing them by value differs between instruction
// sets does not apply (this file is built with -Wno-psabi).
#include "daw/inst/drum_modes.h"

namespace tovu::daw::drum_modes_detail {

[[gnu::target("avx2")]] void soft_clip_run8_whole(float* x, std::size_t n, std::size_t& done) {
    soft_clip_body8<true>(x, n, done);
}

template <bool High>
[[gnu::target("avx2")]] void filter_lanes8(const DrumFilterLanes& lanes) {
    filter_lanes_body<8, High>(lanes, 0);
}

template void filter_lanes8<true>(const DrumFilterLanes&);
template void filter_lanes8<false>(const DrumFilterLanes&);

}  // namespace tovu::daw::drum_modes_detail
