// Reading one accessor of a glTF document into numbers.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "gltf/container.h"

namespace tovu::gltf {

struct AccessorData {
    std::vector<double> values;  // count x components, element after element
    unsigned components = 1;
};

// Most values an accessor may ask for beyond what its bytes can fill (all of
// them when it has no buffer view): those read as zeros, so nothing in the
// file limits their count but this.
inline constexpr std::uint64_t kMaxZeroValues = std::uint64_t{1} << 24;

// The accessor's values, or the failure text: "accessor N missing",
// "buffer missing", or "accessor N asks for more elements than its buffer
// holds" when its count could not fit the buffer and would need more than
// kMaxZeroValues values (checked before anything is allocated). Components
// past the end of the buffer read as 0.
std::variant<AccessorData, std::string> read_accessor(const json::Value& doc, const std::vector<Bytes>& buffers,
                                                      std::uint64_t index);

}  // namespace tovu::gltf
