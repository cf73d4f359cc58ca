// The cryptography built-ins: they adapt src/crypto to tovu values. Byte
// strings cross as hexadecimal text (lower case out, read leniently in);
// key pairs stay in the interpreter's key tables and programs hold their
// index.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/crypto/crypto_tables.h"
#include "codec/hex.h"
#include "crypto/aead.h"
#include "crypto/ed25519.h"
#include "crypto/holo.h"
#include "crypto/hybrid768.h"
#include "crypto/keccak.h"
#include "crypto/mldsa.h"
#include "crypto/password.h"
#include "crypto/random.h"
#include "text/utf8.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

// Largest shake_hex output served: the text is twice as long.
constexpr std::uint64_t kMaxShakeBytes = std::uint64_t{1} << 28;

CryptoKeyTables& tables(Interpreter& in) { return crypto_tables(in); }

// Borrows the characters of s without copying, so the span is good only while s lives. Callers
// that pass a temporary use the span within the same full expression.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

Value hex_value(std::span<const std::uint8_t> b) { return Value::str(codec::hex_encode_lower(b)); }

// The key id of argument 0: absent means 0; values are truncated and
// saturated, so a negative id is 0 and a huge one names no entry.
Result<std::uint64_t> key_id(const Args& args) { return arg_count(args, 0, 0); }

// The first 32 bytes of the decoded text, zero-padded: keys and seeds are
// read the same way, so whatever one seals the other opens and a seed text
// always names the same key pair.
codec::FixedBytes<32> key32_padded(const std::string& text) {
    // Decoded text of 3 bytes fills the first 3 bytes of the key; text of 40 bytes gives its first
    // 32 and the rest is ignored.
    codec::SecureBytes b = codec::hex_decode_lenient(text);
    codec::FixedBytes<32> k;
    // Only the decoded bytes are written, so the padding rests on k starting out zeroed. The empty
    // case is skipped because an empty buffer may have a null data pointer, which memcpy must not
    // be given.
    if (!b.empty()) std::memcpy(k.data, b.data(), std::min<std::size_t>(32, b.size()));
    return k;
}

// 65 picks the smaller parameter set and other values pick 87. dsa_table makes the same choice,
// and the two must stay in step or a stored seed would be expanded with the wrong parameters.
const crypto::MlDsaParams& dsa_params(int which) { return which == 65 ? crypto::kMlDsa65 : crypto::kMlDsa87; }
std::vector<MlDsaEntry>& dsa_table(Interpreter& in, int which) {
    return which == 65 ? tables(in).mldsa65 : tables(in).mldsa87;
}

// Stores the seed and the public key but not the secret key, which mldsa_sign derives again from
// the seed. The id is the entry's position, so the first key gets 0, the id that an absent
// argument also names.
Value add_mldsa(Interpreter& in, int which, std::span<const std::uint8_t, 32> seed) {
    MlDsaEntry e;
    std::memcpy(e.seed.data, seed.data(), 32);
    e.public_key = crypto::mldsa_keygen(dsa_params(which), seed).pk;
    auto& t = dsa_table(in, which);
    // Entries are only appended by these functions, never removed or reordered, which keeps ids
    // already given to a program pointing at the same key.
    t.push_back(std::move(e));
    return Value::number(static_cast<double>(t.size() - 1));
}

// Draws a random seed and then takes the same path as a key made from a given seed, so both kinds
// of entry look alike in the table.
BuiltinResult mldsa_keygen(Interpreter& in, int which) {
    codec::FixedBytes<32> seed;
    crypto::secure_fill_bytes(seed.span());
    return add_mldsa(in, which, seed.span());
}

BuiltinResult mldsa_keygen_from_seed(Interpreter& in, Args& args, int which) {
    codec::FixedBytes<32> seed = key32_padded(arg_text(args, 0));
    return add_mldsa(in, which, seed.span());
}

BuiltinResult mldsa_public(Interpreter& in, Args& args, int which) {
    auto id = key_id(args);
    if (!id) return id.take_flow();
    auto& t = dsa_table(in, which);
    // An id past the end is answered with the empty text rather than an error. The test must come
    // before the indexing below, which does no check of its own.
    if (id.value() >= t.size()) return Value::str("");
    return hex_value(t[id.value()].public_key);
}

// A bad id argument returns its flow, while an id that names no entry gives the empty text.
BuiltinResult mldsa_sign(Interpreter& in, Args& args, int which) {
    auto id = key_id(args);
    if (!id) return id.take_flow();
    const std::string msg = arg_text(args, 1);
    auto& t = dsa_table(in, which);
    if (id.value() >= t.size()) return Value::str("");
    const auto& p = dsa_params(which);
    // The key pair is rebuilt from the seed on each call, trading time for keeping only the
    // 32-byte seed in the table. It must use the parameters of the table the seed came from.
    crypto::MlDsaKeyPair kp = crypto::mldsa_keygen(p, t[id.value()].seed.span());
    return hex_value(crypto::mldsa_sign_deterministic(p, kp.sk, bytes_of(msg)));
}

// Needs no key table: the public key comes as text, so signatures by keys from elsewhere can be
// checked too.
BuiltinResult mldsa_verify(Args& args, int which) {
    codec::SecureBytes pk = codec::hex_decode_lenient(arg_text(args, 0));
    const std::string msg = arg_text(args, 1);
    codec::SecureBytes sig = codec::hex_decode_lenient(arg_text(args, 2));
    const auto& p = dsa_params(which);
    // Lengths are settled here because lenient decoding accepts any text; a key or signature of
    // the wrong size is answered false without reaching the verifier.
    if (pk.size() != p.pk_size() || sig.size() != p.sig_size()) return Value::boolean(false);
    return Value::boolean(crypto::mldsa_verify(p, pk, bytes_of(msg), {}, sig));
}

Value number_list(const float* v, std::size_t n) {
    std::vector<Value> items;
    items.reserve(n);
    // Widening a float to a double is exact, so the program sees the very values computed.
    for (std::size_t i = 0; i < n; ++i) items.push_back(Value::number(static_cast<double>(v[i])));
    return Value::list(std::move(items));
}

}  // namespace

BuiltinResult builtin_crypto_hash(Interpreter&, Args& args) {
    return hex_value(crypto::geo_hash(bytes_of(arg_text(args, 0))));
}

BuiltinResult builtin_shake_hex(Interpreter&, Args& args) {
    const std::string data = arg_text(args, 0);
    // An absent count means 32 bytes, which is 64 hexadecimal characters.
    auto n = arg_count(args, 1, 32);
    if (!n) return n.take_flow();
    // The limit is tested on the 64-bit count, before it is narrowed to size_t and before output
    // is allocated. 2^28 bytes already make a text of 536870912 characters.
    if (n.value() > kMaxShakeBytes) return Flow::runtime("shake_hex: byte count too large");
    return hex_value(crypto::shake256(bytes_of(data), static_cast<std::size_t>(n.value())));
}

BuiltinResult builtin_crypto_seal(Interpreter&, Args& args) {
    codec::FixedBytes<32> key = key32_padded(arg_text(args, 0));
    std::string plain = arg_text(args, 1);
    crypto::SealResult r = crypto::xchacha_seal_prefixed(key.span(), bytes_of(plain));
    // plain is not const so that this copy can be overwritten. The wipe stands after sealing,
    // which reads it, and before both returns, so a failed seal clears it as well.
    codec::wipe_bytes(plain.data(), plain.size());
    if (!r.error.empty()) return Value::err(Value::str(r.error));
    return hex_value(r.bytes);
}

BuiltinResult builtin_crypto_open(Interpreter&, Args& args) {
    codec::FixedBytes<32> key = key32_padded(arg_text(args, 0));
    codec::SecureBytes sealed = codec::hex_decode_lenient(arg_text(args, 1));
    crypto::OpenResult r = crypto::xchacha_open_prefixed(key.span(), sealed);
    // A failed opening gives Err with the message, so a program can tell it from an empty
    // plaintext.
    if (!r.error.empty()) return Value::err(Value::str(r.error));
    // The opened bytes become a Str, so sequences that are not valid UTF-8 are replaced on the
    // way.
    return Value::str(text::utf8_lossy(std::string_view(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size())));
}

BuiltinResult builtin_password_hash(Interpreter&, Args& args) {
    std::string pw = arg_text(args, 0);
    crypto::PasswordHashResult r = crypto::password_hash(crypto::kPasswordHashParams, pw);
    codec::wipe_bytes(pw.data(), pw.size());
    // A failed hash is answered with the empty text, not with Err; callers have to test for it.
    return Value::str(r.error.empty() ? r.hash : std::string());
}

BuiltinResult builtin_password_verify(Interpreter&, Args& args) {
    std::string pw = arg_text(args, 0);
    const std::string hash = arg_text(args, 1);
    // password_verify answers an error text, and an empty one means a match. A wrong password and
    // any other reported failure therefore both give false.
    bool ok = crypto::password_verify(pw, hash).empty();
    codec::wipe_bytes(pw.data(), pw.size());
    return Value::boolean(ok);
}

BuiltinResult builtin_totp_uri(Interpreter&, Args& args) {
    const std::string secret = arg_text(args, 0);
    const std::string account = arg_text(args, 1, "user");
    const std::string issuer = arg_text(args, 2, "tovumi");
    // The issuer is written twice, as the prefix of the account label and as a parameter; both
    // come from the same variable so that they agree.
    return Value::str("otpauth://totp/" + issuer + ":" + account + "?secret=" + secret + "&issuer=" + issuer +
                      "&algorithm=SHA1&digits=6&period=30");
}

// The whole key pair is stored, unlike the ML-DSA entries, so signing needs no derivation. The
// answer is its index in the ed25519 table.
BuiltinResult builtin_ed25519_keygen(Interpreter& in, Args&) {
    auto& t = tables(in).ed25519;
    t.push_back(crypto::ed25519_keygen());
    return Value::number(static_cast<double>(t.size() - 1));
}

// The seed text goes through key32_padded, so texts that share their first 32 decoded bytes give
// the same key pair, though each call adds a new entry.
BuiltinResult builtin_ed25519_keygen_from_seed(Interpreter& in, Args& args) {
    codec::FixedBytes<32> seed = key32_padded(arg_text(args, 0));
    auto& t = tables(in).ed25519;
    t.push_back(crypto::ed25519_keygen_from_seed(seed.span()));
    return Value::number(static_cast<double>(t.size() - 1));
}

BuiltinResult builtin_ed25519_public(Interpreter& in, Args& args) {
    auto id = key_id(args);
    if (!id) return id.take_flow();
    auto& t = tables(in).ed25519;
    if (id.value() >= t.size()) return Value::str("");
    return hex_value(t[id.value()].public_key.span());
}

BuiltinResult builtin_ed25519_sign(Interpreter& in, Args& args) {
    auto id = key_id(args);
    if (!id) return id.take_flow();
    const std::string msg = arg_text(args, 1);
    auto& t = tables(in).ed25519;
    // As with the ML-DSA keys, an unknown id gives the empty text and no signature is made.
    if (id.value() >= t.size()) return Value::str("");
    return hex_value(crypto::ed25519_sign_bytes(t[id.value()], bytes_of(msg)));
}

BuiltinResult builtin_ed25519_verify(Interpreter&, Args& args) {
    codec::SecureBytes pk = codec::hex_decode_lenient(arg_text(args, 0));
    const std::string msg = arg_text(args, 1);
    codec::SecureBytes sig = codec::hex_decode_lenient(arg_text(args, 2));
    // Must come before the spans below: they claim exactly 32 and 64 bytes, and shorter buffers
    // would be read past their end.
    if (pk.size() != 32 || sig.size() != 64) return Value::boolean(false);
    return Value::boolean(crypto::ed25519_verify_bytes(std::span<const std::uint8_t, 32>(pk.data(), 32), bytes_of(msg),
                                                       std::span<const std::uint8_t, 64>(sig.data(), 64))
                              .empty());
}

// The 65 and 87 families differ only in this number. Each has its own table, so id 0 of one is
// unrelated to id 0 of the other.
BuiltinResult builtin_mldsa_keygen(Interpreter& in, Args&) { return mldsa_keygen(in, 65); }
BuiltinResult builtin_mldsa_keygen_from_seed(Interpreter& in, Args& args) { return mldsa_keygen_from_seed(in, args, 65); }
BuiltinResult builtin_mldsa_public(Interpreter& in, Args& args) { return mldsa_public(in, args, 65); }
BuiltinResult builtin_mldsa_sign(Interpreter& in, Args& args) { return mldsa_sign(in, args, 65); }
BuiltinResult builtin_mldsa_verify(Interpreter&, Args& args) { return mldsa_verify(args, 65); }
BuiltinResult builtin_mldsa87_keygen(Interpreter& in, Args&) { return mldsa_keygen(in, 87); }
BuiltinResult builtin_mldsa87_keygen_from_seed(Interpreter& in, Args& args) { return mldsa_keygen_from_seed(in, args, 87); }
BuiltinResult builtin_mldsa87_public(Interpreter& in, Args& args) { return mldsa_public(in, args, 87); }
BuiltinResult builtin_mldsa87_sign(Interpreter& in, Args& args) { return mldsa_sign(in, args, 87); }
BuiltinResult builtin_mldsa87_verify(Interpreter&, Args& args) { return mldsa_verify(args, 87); }

BuiltinResult builtin_knot_keygen(Interpreter& in, Args&) {
    KnotEntry e;
    e.keys = crypto::hybrid768_keygen();
    // The public bytes are taken while e still holds the keys; the push_back below moves e away.
    e.public_key = crypto::hybrid768_public_bytes(e.keys);
    auto& t = tables(in).knot;
    t.push_back(std::move(e));
    return Value::number(static_cast<double>(t.size() - 1));
}

BuiltinResult builtin_knot_public(Interpreter& in, Args& args) {
    auto id = key_id(args);
    if (!id) return id.take_flow();
    auto& t = tables(in).knot;
    if (id.value() >= t.size()) return Value::str("");
    return hex_value(t[id.value()].public_key);
}

// Works from a public key text alone and answers a list of two texts, the ciphertext first and the
// shared secret second. A failure is an Err.
BuiltinResult builtin_knot_encapsulate(Interpreter&, Args& args) {
    codec::SecureBytes pk = codec::hex_decode_lenient(arg_text(args, 0));
    crypto::HybridEncapsulation e = crypto::hybrid768_encapsulate(pk);
    if (!e.error.empty()) return Value::err(Value::str(e.error));
    std::vector<Value> items;
    items.push_back(hex_value(e.ciphertext));
    items.push_back(hex_value(e.secret.span()));
    return Value::list(std::move(items));
}

BuiltinResult builtin_knot_decapsulate(Interpreter& in, Args& args) {
    auto id = key_id(args);
    if (!id) return id.take_flow();
    codec::SecureBytes ct = codec::hex_decode_lenient(arg_text(args, 1));
    auto& t = tables(in).knot;
    if (id.value() >= t.size()) return Value::str("");
    crypto::HybridDecapsulation d = crypto::hybrid768_decapsulate(t[id.value()].keys, ct);
    // Failure gives the empty text here, as an unknown id does, whereas encapsulation answers Err.
    if (!d.error.empty()) return Value::str("");
    return hex_value(d.secret.span());
}

BuiltinResult builtin_knot_points(Interpreter&, Args& args) {
    crypto::TorusKnot k = crypto::holo_hash(bytes_of(arg_text(args, 0)));
    // Reads the point array as one flat run of 768 floats starting at its first element, so the
    // rows must lie together in memory and hold at least that many.
    return number_list(&k.points[0][0], 768);
}

BuiltinResult builtin_knot_label(Interpreter&, Args& args) {
    return Value::str(crypto::knot_label_text(crypto::holo_hash(bytes_of(arg_text(args, 0)))));
}

BuiltinResult builtin_holo_fragment_count(Interpreter&, Args& args) {
    return Value::number(static_cast<double>(crypto::holo_fragments_build(bytes_of(arg_text(args, 0))).size()));
}

BuiltinResult builtin_holo_points(Interpreter&, Args& args) {
    auto frags = crypto::holo_fragments_build(bytes_of(arg_text(args, 0)));
    std::vector<float> pts;
    pts.reserve(frags.size() * 4);
    // Points are laid end to end in fragment order, so the program gets one flat list and not a
    // list per fragment.
    for (const auto& f : frags) pts.insert(pts.end(), f.point.begin(), f.point.end());
    return number_list(pts.data(), pts.size());
}

}  // namespace tovu::runtime
