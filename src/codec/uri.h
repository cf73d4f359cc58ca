// The two URI schemes a local fetch accepts: data URIs (RFC 2397) and file
// URIs (RFC 8089, local host only).
#pragma once

#include <string>
#include <string_view>

#include "codec/bytes.h"

namespace tovu::codec {

// The payload of a data URI given without its "data:" prefix: everything
// after the first comma, base64-decoded when the part before it ends in
// ";base64", else percent-decoded. Fails without a comma, on invalid base64
// or on a "%" that starts no escape.
Result<SecureBytes> decode_data_uri(std::string_view rest);

// The local path a location names, given without its "file:" prefix (if
// it had one): each leading "///" gives up two of its slashes, so "///abs" is the
// absolute path "/abs" rather than the relative "abs". Everything else is
// taken as written. Fails for an empty path or one holding a NUL byte,
// which the system would cut short and so open a different file.
Result<std::string> file_uri_path(std::string_view rest);

}  // namespace tovu::codec
