/*
 * Fills a stack buffer through `fill`, encodes it as hexadecimal text and wipes the raw bytes
 * before returning it.
 */
#include "runtime/handle_id.h"

#include <cstdint>

#include "codec/hex.h"
#include "codec/wipe.h"

namespace tovu::runtime {

std::string new_handle_id(platform::RandomFill fill) {
    std::uint8_t bytes[16];
    fill(bytes, sizeof bytes);
    std::string id = codec::hex_encode_lower(std::span<const std::uint8_t>(bytes, sizeof bytes));
    codec::wipe_bytes(bytes, sizeof bytes);
    return id;
}

}  // namespace tovu::runtime
