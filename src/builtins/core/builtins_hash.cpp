// Text hashes and random hexadecimal text. Texts are hashed as their UTF-8
// bytes; any value is hashed by its display text.
#include <cstdint>
#include <string>
#include <vector>

#include "builtins/core/text_ops.h"
#include "codec/hex.h"
#include "crypto/blake3.h"
#include "crypto/sha2.h"
#include "platform/atomic_file.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"

namespace tovu::runtime {

namespace {

std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    // The unsigned type matters: a signed char would sign-extend bytes from 0x80 up and flip the
    // high bits of h. XOR comes before the multiply, which wraps modulo 2^64; changing either
    // changes every hash.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

// The largest random_hex request served: the text is twice as long.
constexpr std::uint64_t kMaxRandomBytes = std::uint64_t{1} << 28;

}  // namespace

BuiltinResult builtin_hash_str(Interpreter&, Args& args) {
    const std::uint64_t h = fnv1a64(arg_text(args, 0));
    // Keeps the low 24 bits and divides by 2^24 - 1, so the answer runs from 0 to 1 with both ends
    // possible.
    return Value::number(static_cast<double>(h & 0xFFFFFFu) / 16777215.0);
}

BuiltinResult builtin_hash_int(Interpreter&, Args& args) {
    const std::string text = arg_text(args, 0);
    auto m = arg_count(args, 1, 100);
    if (!m) return m.take_flow();
    return Value::number(static_cast<double>(text_hash_int(text, m.value())));
}

BuiltinResult builtin_hash_hex(Interpreter&, Args& args) {
    const crypto::Blake3Digest d = crypto::Blake3().update(arg_text(args, 0)).finalize();
    return Value::str(codec::hex_encode_lower(d));
}

BuiltinResult builtin_sha256_hex(Interpreter&, Args& args) {
    const crypto::Sha256Digest d = crypto::sha256(arg_text(args, 0));
    return Value::str(codec::hex_encode_lower(d));
}

// Gives two digits per byte: 32 digits for the default of 16, and an empty text for 0.
BuiltinResult builtin_random_hex(Interpreter&, Args& args) {
    auto n = arg_count(args, 0, 16);
    if (!n) return n.take_flow();
    // Has to come before the vector is made, so that a huge count ends in a runtime error and not
    // a failed allocation.
    if (n.value() > kMaxRandomBytes) return Flow::runtime("random_hex: byte count too large");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n.value()));
    if (!bytes.empty()) platform::os_random_fill(bytes.data(), bytes.size());
    return Value::str(codec::hex_encode_lower(bytes));
}

}  // namespace tovu::runtime
