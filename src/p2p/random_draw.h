// Draws for shuffles, delays and relay choices, from the cryptographic
// generator.
#pragma once

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace tovu::p2p {

std::uint64_t random_u64();
// Uniform in [0, n); 0 when n is 0.
std::uint64_t random_below(std::uint64_t n);
// lower plus whole milliseconds drawn uniformly from 0 to (upper - lower),
// both ends included; lower when lower is not below upper.
std::chrono::nanoseconds random_duration_between(std::chrono::nanoseconds lower, std::chrono::nanoseconds upper);

template <class T>
void random_shuffle(std::vector<T>& v) {
    for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[random_below(i)]);
}

}  // namespace tovu::p2p
