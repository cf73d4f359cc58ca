// The front end's names for the shared UTF-8 helpers (text/utf8.h).
#pragma once

#include "text/utf8.h"

namespace tovu::lang {

using text::utf8_append;
using text::utf8_decode;
using text::utf8_lossy;
using text::utf8_seq_len;
using text::utf8_valid;
using text::utf8_valid_len;

}  // namespace tovu::lang
