/*
 * Picks values out of the slicer's records in single passes, either into new vectors or by erasing
 * in place. Numbers from outside are brought into range before any cast, and every output keeps
 * the order of its input.
 */
#include "daw/slicer/slicer_selections.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/number_cast.h"

namespace tovu::daw {

std::vector<std::uint8_t> mask_bit_indices(double mask, unsigned lo, unsigned hi) {
    const std::uint32_t bits = platform::saturate_u32(mask);
    const unsigned top = std::min(hi, 32u);
    if (lo >= top) return {};
    // Shifting a 32-bit value by 32 is undefined, so a full range gets its mask directly.
    const std::uint32_t below_top = top == 32 ? ~0u : (1u << top) - 1;
    std::vector<std::uint8_t> out;
    // Counts just the bits inside the range, so the vector is allocated once. Mask 145 is 1 + 16 +
    // 128 and yields 0, 4 and 7 for the range 0 to 12.
    out.reserve(static_cast<std::size_t>(std::popcount(bits & below_top & ~((1u << lo) - 1))));
    for (unsigned p = lo; p < top; ++p)
        if ((bits >> p) & 1u) out.push_back(static_cast<std::uint8_t>(p));
    return out;
}

std::vector<std::uint32_t> slice_starts(std::span<const SlicerSlice> slices) {
    std::vector<std::uint32_t> out;
    out.reserve(slices.size());
    for (const SlicerSlice& s : slices) out.push_back(s.start);
    return out;
}

std::vector<std::uint32_t> slice_starts_except(std::span<const SlicerSlice> slices, std::size_t skip) {
    std::vector<std::uint32_t> out;
    // An empty list would wrap this size around, which is why the skipped slice has to exist.
    out.reserve(slices.size() - 1);
    for (std::size_t i = 0; i < slices.size(); ++i)
        if (i != skip) out.push_back(slices[i].start);
    return out;
}

ParamViews slicer_param_list(const std::array<ParamDefault, kSlcParamCount>& table,
                             const std::array<float, kSlcParamCount>& values) {
    ParamViews out;
    out.reserve(kSlcParamCount);
    for (std::size_t i = 0; i < kSlcParamCount; ++i) out.push_back({table[i].name, values[i]});
    return out;
}

std::vector<std::pair<double, std::uint8_t>> position_key_pairs(std::span<const double> values,
                                                                std::size_t stride) {
    // Seven values with a stride of 3 make two chunks; the seventh is ignored.
    const std::size_t chunks = values.size() / stride;
    std::vector<std::pair<double, std::uint8_t>> out;
    out.reserve(chunks);
    for (std::size_t k = 0; k < chunks; ++k) {
        const double key = values[k * stride + 1];
        out.emplace_back(values[k * stride],
                         static_cast<std::uint8_t>(std::isnan(key) ? 0.0 : std::clamp(key, 0.0, 127.0)));
    }
    return out;
}

void drop_finished_voices(std::vector<SlicerVoice>& voices) {
    std::erase_if(voices, [](const SlicerVoice& v) { return v.done; });
}

void evict_cached_path(std::vector<SlicerCacheEntry>& cache, std::string_view path) {
    std::erase_if(cache, [&](const SlicerCacheEntry& e) { return e.path == path; });
}

}  // namespace tovu::daw
