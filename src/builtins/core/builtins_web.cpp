// Web text and encoding built-ins: URL, query and cookie decoding, JSON and
// HTML escaping, base64, and packed 32-bit number arrays.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "codec/base64.h"
#include "codec/inflate.h"
#include "platform/atomic_file.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/dispatch_frame.h"
#include "builtins/core/std_output.h"
#include "builtins/core/text_ops.h"
#include "builtins/core/web_text.h"

namespace tovu::runtime {

namespace {

// Inflated blobs become one Number per four bytes; past this size the list
// would no longer fit comfortably in memory.
constexpr std::size_t kMaxBlobBytes = std::size_t{64} << 20;

// Both element kinds share one path: trim, base64, inflate, then four bytes per number. Text that
// fails to decode or inflate puts a line on stderr and gives an empty list, so the program runs
// on; inflated data past kMaxBlobBytes ends the call with a runtime error instead.
BuiltinResult blob_numbers(Args& args, bool floats) {
    const char* name = floats ? "blob_f32" : "blob_i32";
    std::string text = arg_text(args, 0);
    auto raw = codec::base64_decode(text_trim(text));
    if (!raw) {
        stderr_write("blob decode failed: base64: " + raw.error() + "\n");
        return Value::list(std::vector<Value>{});
    }
    auto bytes = codec::zlib_inflate(raw.value(), kMaxBlobBytes);
    if (!bytes) {
        if (bytes.error() == codec::kInflateTooLarge)
            return Flow::runtime(std::string(name) + ": inflated data larger than " + std::to_string(kMaxBlobBytes) +
                                 " bytes");
        stderr_write("blob decode failed: inflate: " + bytes.error() + "\n");
        return Value::list(std::vector<Value>{});
    }
    const std::vector<std::uint8_t>& b = bytes.value();
    std::vector<Value> out;
    out.reserve(b.size() / 4);
    // A tail of one to three bytes is dropped: 10 bytes give two numbers, an empty blob none.
    for (std::size_t i = 0; i + 4 <= b.size(); i += 4) {
        // Bytes join lowest first, whatever the host's byte order. 00 00 80 3F makes 0x3F800000,
        // which is 1.0 as a float and 1065353216 as an integer.
        std::uint32_t w = std::uint32_t{b[i]} | std::uint32_t{b[i + 1]} << 8 | std::uint32_t{b[i + 2]} << 16 |
                          std::uint32_t{b[i + 3]} << 24;
        // The signed cast must come before the widening: FF FF FF FF becomes -1, not 4294967295. A
        // double holds each 32-bit integer and finite float exactly.
        out.push_back(Value::number(floats ? static_cast<double>(std::bit_cast<float>(w))
                                           : static_cast<double>(static_cast<std::int32_t>(w))));
    }
    return Value::list(std::move(out));
}

}  // namespace

BuiltinResult builtin_url_decode(Interpreter&, Args& args) { return Value::str(url_decode(arg_text(args, 0))); }

BuiltinResult builtin_query_param(Interpreter&, Args& args) {
    return Value::str(query_param(arg_text(args, 0), arg_text(args, 1), arg_text(args, 2)));
}

BuiltinResult builtin_cookie_get(Interpreter&, Args& args) {
    return Value::str(cookie_get(arg_text(args, 0), arg_text(args, 1), arg_text(args, 2)));
}

BuiltinResult builtin_json_escape(Interpreter&, Args& args) { return Value::str(json_escape(arg_text(args, 0))); }

BuiltinResult builtin_html_escape(Interpreter&, Args& args) { return Value::str(html_escape(arg_text(args, 0))); }

BuiltinResult builtin_base64_encode(Interpreter&, Args& args) {
    return Value::str(codec::base64_encode(codec::as_bytes(arg_text(args, 0))));
}

BuiltinResult builtin_base64_decode_to_file(Interpreter& interp, Args& args) {
    std::string data = arg_text(args, 0);
    std::string path = arg_text(args, 1);
    // Keeping only what follows the last comma drops a data URI's header:
    // "data:text/plain;base64,QUJD" leaves "QUJD", and text without a comma is used whole. The
    // payload is a view into data, which must stay alive and unchanged until decoding ends.
    std::size_t comma = data.rfind(',');
    std::string_view payload = comma == std::string::npos ? std::string_view(data) : std::string_view(data).substr(comma + 1);
    auto bytes = codec::base64_decode(payload);
    // Decoding finishes before the path is touched, so a bad payload leaves an existing file as it
    // was. A failed write also answers false.
    if (!bytes) return Value::boolean(false);
    return Value::boolean(platform::write_file_atomic(path, bytes.value()) == 0);
}

BuiltinResult builtin_blob_f32(Interpreter&, Args& args) { return blob_numbers(args, true); }
BuiltinResult builtin_blob_i32(Interpreter&, Args& args) { return blob_numbers(args, false); }

}  // namespace tovu::runtime
