#include "runtime/handle_id.h"

#include <array>
#include <cstdint>

#include "codec/hex.h"
#include "platform/atomic_file.h"

namespace tovu::runtime {

std::string new_handle_id() {
    std::array<std::uint8_t, kHandleIdLen / 2> bytes{};
    platform::os_random_fill(bytes.data(), bytes.size());
    return codec::hex_encode_lower(bytes);
}

bool is_handle_id(std::string_view text) {
    if (text.size() != kHandleIdLen) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace tovu::runtime
