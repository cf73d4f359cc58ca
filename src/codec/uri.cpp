/*
 * Turns the part of a URI after its scheme into bytes or a path. Data payloads go either to
 * base64_decode or through the strict percent decoder here, and failures come back as an Error.
 */
#include "codec/uri.h"

#include "codec/base64.h"
#include "text/hex_digit.h"

namespace tovu::codec {

namespace {

// Strict percent-decoding: every "%" must start a two-digit escape.
template <class Out>
bool percent_decode_into(std::string_view s, Out& out) {
    // On failure out keeps the bytes decoded so far, so the caller must drop it. "%41" gives 4 *
    // 16 + 1 = 65, the letter A.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out.push_back(static_cast<typename Out::value_type>(s[i]));
            continue;
        }
        if (s.size() - i < 3) return false;
        int hi = text::hex_digit(s[i + 1]), lo = text::hex_digit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<typename Out::value_type>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

}  // namespace

Result<SecureBytes> decode_data_uri(std::string_view rest) {
    std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return Error{"data URI without a comma"};
    std::string_view header = rest.substr(0, comma), payload = rest.substr(comma + 1);
    if (header.ends_with(";base64")) return base64_decode(payload);
    SecureBytes out;
    // Percent-decoding never lengthens the text, so this one block is enough and the vector does
    // not regrow.
    out.reserve(payload.size());
    if (!percent_decode_into(payload, out)) return Error{"invalid percent escape in data URI"};
    return out;
}

// "/////a" shrinks to "///a" and then "/a", while "//a" stays as it is.
Result<std::string> file_uri_path(std::string_view rest) {
    while (rest.starts_with("///")) rest.remove_prefix(2);
    if (rest.empty() || rest.find('\0') != std::string_view::npos) return Error{"invalid file URI path"};
    return std::string(rest);
}

}  // namespace tovu::codec
