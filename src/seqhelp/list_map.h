// The shape every map step shares: one output per input, in order.
#pragma once

#include <span>
#include <vector>

namespace tovu::seqhelp {

template <class Out, class In, class Map>
std::vector<Out> map_each(std::span<const In> in, Map map) {
    std::vector<Out> out;
    out.reserve(in.size());
    for (const In& x : in) out.push_back(map(x));
    return out;
}

}  // namespace tovu::seqhelp
