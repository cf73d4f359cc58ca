/*
 * Unpacks and packs zlib streams in memory. Unpacking goes through a fixed 64 KiB buffer, and each
 * round's output is checked against the limit before it is appended, so the result never grows
 * past it. Every exit after a successful inflateInit calls inflateEnd.
 */
#include "codec/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

namespace tovu::codec {

Result<std::vector<std::uint8_t>> zlib_inflate(ByteView data, std::size_t max_out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return Error{zs.msg ? zs.msg : "initialisation failed"};
    std::vector<std::uint8_t> out;
    std::uint8_t buf[65536];
    std::size_t fed = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0 && fed < data.size()) {
            // avail_in is narrower than size_t on 64-bit platforms, so larger input is fed in
            // pieces.
            std::size_t n = std::min<std::size_t>(data.size() - fed, UINT_MAX);
            zs.next_in = const_cast<Bytef*>(data.data() + fed);
            zs.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        std::size_t got = sizeof buf - zs.avail_out;
        // Z_BUF_ERROR without output means no progress was possible, as with empty input.
        if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && got > 0)) {
            std::string msg = rc == Z_BUF_ERROR ? kInflateTruncated : zs.msg ? zs.msg : "invalid stream";
            inflateEnd(&zs);
            return Error{msg};
        }
        // out.size() never exceeds max_out, so the subtraction cannot wrap.
        if (got > max_out - out.size()) {
            inflateEnd(&zs);
            return Error{kInflateTooLarge};
        }
        out.insert(out.end(), buf, buf + got);
        if (rc == Z_OK && got == 0 && zs.avail_in == 0 && fed == data.size()) {
            inflateEnd(&zs);
            return Error{kInflateTruncated};
        }
    }
    inflateEnd(&zs);
    return out;
}

std::vector<std::uint8_t> zlib_deflate(ByteView data, int level) {
    uLongf cap = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(cap);
    // compress2 replaces the bound in cap with the real size.
    if (compress2(out.data(), &cap, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) return {};
    out.resize(cap);
    return out;
}

}  // namespace tovu::codec
