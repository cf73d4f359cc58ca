// RFC 4648 standard base64 ("+" and "/", always padded). The URL-safe
// variant is declared in codec/bytes.h and shares this engine.
#pragma once

#include <string>
#include <string_view>

#include "codec/bytes.h"

namespace tovu::codec {

std::string base64_encode(ByteView bytes);

// Canonical text only: a whole number of four-character groups, "=" filling
// exactly the last group, and zero filler bits. No white space.
Result<SecureBytes> base64_decode(std::string_view text);

}  // namespace tovu::codec
