// The key built-ins (qv_): ML-DSA-87 identities, the hybrid ML-KEM-1024
// key encapsulation, spend and one-time keys with linkable ring signatures,
// explicit-nonce XChaCha20-Poly1305, the labelled hash and XOF, the proof of
// work, recovery phrases, password keys, random bytes and QR codes.
//
// Secret keys never reach the program: a built-in that makes one stores it
// in the interpreter's handle table and answers the handle text; every
// other byte string crosses as hexadecimal text. Each built-in has one of
// three result forms: plain (the value, or the runtime error
// "<name>: <message>"), wrapped (Ok(value) or Err(message)) or Bool (false
// for any failure). Arguments are read in order, stopping at the first fault.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/core/codec_args.h"
#include "builtins/crypto/crypto_tables.h"
#include "builtins/crypto/key_handles.h"
#include "codec/hex.h"
#include "codec/messages.h"
#include "crypto/aead.h"
#include "crypto/hypertorus.h"
#include "crypto/identity.h"
#include "crypto/kdf.h"
#include "crypto/kem1024.h"
#include "crypto/mnemonic.h"
#include "crypto/password.h"
#include "crypto/random.h"
#include "crypto/ring_sig.h"
#include "gfx/qr_code.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::runtime {

namespace {

using codec::Error;
using crypto::lattice::PolyVec;

// Key kinds of the handle table.
enum KeyKind : std::uint8_t { kKem = 0, kIdentity = 1, kSpend = 2, kOneTime = 3 };

// Deriving from KeyObject lets the handle table own different key types through one base pointer;
// key_arg turns that pointer back into the concrete type.
struct KemKey final : KeyObject {
    explicit KemKey(crypto::KemKeypair k) : keys(std::move(k)) {}
    crypto::KemKeypair keys;
};
struct IdentityKey final : KeyObject {
    explicit IdentityKey(crypto::IdentityKeypair k) : id(std::move(k)) {}
    crypto::IdentityKeypair id;
};
// Spend and one-time secrets; the vector wipes itself when released.
struct LatticeKey final : KeyObject {
    // Serves both kSpend and kOneTime entries. The C++ type does not tell the two apart, so the
    // kind stored beside the key is what keeps them from being swapped.
    explicit LatticeKey(PolyVec s) : secret(std::move(s)) {}
    PolyVec secret;
};

// Bounds the output of qv_xof and qv_random. The full 1048576 bytes become 2097152 hexadecimal
// characters.
constexpr std::uint64_t kMaxBytesPerCall = 1048576;
// The largest 32-bit value, which makes the later casts of an index to uint32_t lossless.
constexpr std::uint64_t kMaxIndex = 4294967295u;
constexpr const char* kNotKem = "handle is not a KEM key";
constexpr const char* kNotIdentity = "handle is not an identity key";
constexpr const char* kNotSpend = "handle is not a spend key";
constexpr const char* kNotOneTime = "handle is not a one-time key";
// One message covers every refusal by the ring signer, since it answers without saying which
// condition failed.
constexpr const char* kCannotSign =
    "cannot sign: ring size must be 1..=64, signer index in range, and the one-time key must match ring[signer]";
constexpr const char* kBadDifficulty = "difficulty must be an unsigned 128-bit decimal";

BuiltinResult plain_error(std::string_view name, const std::string& message) {
    return runtime_error_named(name, message);
}
Value err_value(std::string message) { return Value::err(Value::str(std::move(message))); }
Value builtins_keys_hex_value(std::span<const std::uint8_t> b) { return Value::str(codec::hex_encode_lower(b)); }

// Adapts the random source to the pointer-and-length callback that register_key_handle takes.
void fill_handle_bytes(std::uint8_t* p, std::size_t n) { crypto::secure_fill_bytes(std::span<std::uint8_t>(p, n)); }

// Hands ownership of the key to the interpreter's handle table and answers Ok with the handle
// text, so makers of keys can return this result directly. kind must fit the concrete type of key,
// because key_arg relies on it.
Value register_key(Interpreter& in, KeyKind kind, std::unique_ptr<KeyObject> key) {
    return Value::ok(Value::str(register_key_handle(in.handles, kind, std::move(key), fill_handle_bytes)));
}

// The key behind argument i, which must be a text naming an entry of the
// given kind.
template <class K>
codec::Result<K*> key_arg(Interpreter& in, const Args& a, std::size_t i, KeyKind kind, const char* wrong_kind) {
    auto text = arg_expect_str(a, i);
    if (!text) return Error{text.error()};
    KeyHandle* h = find_key_handle(in.handles, std::string(text.value()));
    if (!h) return Error{"unknown key handle"};
    // This test guards the cast below. A kind is always registered with the same type: kKem with
    // KemKey, kIdentity with IdentityKey, kSpend and kOneTime with LatticeKey.
    if (h->kind != kind) return Error{wrong_kind};
    // The pointer is borrowed from the table and dangles once the handle is erased, so callers use
    // it within one built-in and do not keep it.
    return static_cast<K*>(h->key.get());
}

// The ring argument: a list of 1 to 64 hex texts, each a well-formed public
// key.
codec::Result<std::vector<codec::SecureBytes>> ring_arg(const Args& a, std::size_t i) {
    auto ring = arg_hex_list(a, i);
    if (!ring) return Error{ring.error()};
    const auto& members = ring.value();
    // The count is checked before the members, so an oversized list is refused without running the
    // key check on its entries.
    if (members.empty() || members.size() > crypto::kRingMaxMembers)
        return Error{"ring must have 1..=" + std::to_string(crypto::kRingMaxMembers) + " members"};
    // Members are numbered from 0 in the message, so the second text of the list is reported as
    // member 1.
    for (std::size_t k = 0; k < members.size(); ++k)
        if (!crypto::spend_public_check(members[k]))
            return Error{"ring member " + std::to_string(k) + " is not a valid public key"};
    return ring;
}

// The views point into ring's buffers without copying. ring has to outlive them, which is why
// callers keep it in a named variable.
std::vector<crypto::RingBytes> ring_views(const std::vector<codec::SecureBytes>& ring) {
    std::vector<crypto::RingBytes> v;
    v.reserve(ring.size());
    for (const auto& m : ring) v.emplace_back(m.data(), m.size());
    return v;
}

// Borrowed views again, here for the parts of a labelled hash; parts must stay alive until the
// hash is done.
std::vector<crypto::Bytes> part_views(const std::vector<codec::SecureBytes>& parts) {
    std::vector<crypto::Bytes> v;
    v.reserve(parts.size());
    for (const auto& p : parts) v.emplace_back(p.data(), p.size());
    return v;
}

// The table is built on first use and kept with the interpreter's crypto tables, so later
// proof-of-work calls reuse it. Programs that never call them do not pay for it.
crypto::HypertorusTable& pow_table(Interpreter& in) {
    auto& t = crypto_tables(in).pow;
    if (!t) t = crypto::hypertorus_table_new();
    return *t;
}

// A difficulty: a whole Number below 2^53, or 1 to 100 ASCII digits whose
// value is below 2^128.
std::optional<unsigned __int128> difficulty_arg(const Args& a, std::size_t i) {
    if (i >= a.size()) return std::nullopt;
    const Value& v = a[i];
    if (v.is_number()) {
        const double d = v.as_number();
        // All tests come before the cast, because converting a negative, infinite or too large
        // double to an unsigned integer is undefined. 2.5 is refused since its floor is 2.
        if (!std::isfinite(d) || d < 0 || d != std::floor(d) || d > static_cast<double>(codec::kMaxExactInteger))
            return std::nullopt;
        return static_cast<unsigned __int128>(static_cast<std::uint64_t>(d));
    }
    if (!v.is_str()) return std::nullopt;
    const std::string& s = v.as_str();
    // 2^128 - 1 has 39 digits, so the limit of 100 leaves room for leading zeros while bounding
    // the loop.
    if (s.empty() || s.size() > 100) return std::nullopt;
    unsigned __int128 value = 0;
    const unsigned __int128 max = ~static_cast<unsigned __int128>(0);
    for (char ch : s) {
        if (ch < '0' || ch > '9') return std::nullopt;
        const unsigned digit = static_cast<unsigned>(ch - '0');
        // Asks before multiplying whether value * 10 + digit would exceed max, since unsigned
        // overflow would wrap unnoticed. With a max of 255 and value 25, digit 5 passes because
        // 250 / 10 is 25, and digit 6 fails because 249 / 10 is 24.
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Words separated by runs of Unicode white space; stops after `limit` + 1
// words, since a count above the limit is all the caller needs to know.
std::vector<std::string_view> split_words(std::string_view s, std::size_t limit) {
    // The words are views into s and stay good only as long as its text does. start holds the
    // beginning of the open word, or npos between words.
    std::vector<std::string_view> words;
    std::size_t i = 0, start = std::string_view::npos;
    while (i < s.size() && words.size() <= limit) {
        // utf8_decode moves i past the character, so its first byte is remembered here. A word
        // must end at that byte, or the space would be included.
        const std::size_t at = i;
        const char32_t c = text::utf8_decode(s, i);
        if (text::is_unicode_space(c)) {
            // A word is pushed only when one is open, so runs of spaces add nothing: " ab  cd"
            // gives "ab" at the first space after it, and "cd" is left for the end.
            if (start != std::string_view::npos) words.push_back(s.substr(start, at - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = at;
        }
    }
    // Takes a last word with no space after it. When the loop stopped at the limit, start was just
    // reset, so nothing is added here.
    if (start != std::string_view::npos) words.push_back(s.substr(start));
    return words;
}

}  // namespace

// ---- identities ----

BuiltinResult builtin_qv_id_keypair(Interpreter& in, Args& a) {
    // Wrapped form: a bad seed is Err, and success is Ok with a handle. Repeating a seed adds
    // another entry and does not look up the earlier one.
    auto seed = arg_hex32(a, 0);
    if (!seed) return err_value(seed.error());
    return register_key(in, kIdentity, std::make_unique<IdentityKey>(crypto::qv_id_keypair(seed.value().span())));
}

BuiltinResult builtin_qv_id_public(Interpreter& in, Args& a) {
    // A spend or KEM handle is refused here with the wrong-kind message, and an unknown handle
    // with its own.
    auto key = key_arg<IdentityKey>(in, a, 0, kIdentity, kNotIdentity);
    if (!key) return plain_error("qv_id_public", key.error());
    return builtins_keys_hex_value(key.value()->id.public_key);
}

BuiltinResult builtin_qv_id_sign(Interpreter& in, Args& a) {
    constexpr std::string_view name = "qv_id_sign";
    auto key = key_arg<IdentityKey>(in, a, 0, kIdentity, kNotIdentity);
    if (!key) return plain_error(name, key.error());
    auto context = arg_expect_str(a, 1);
    if (!context) return plain_error(name, context.error());
    // The message crosses as hexadecimal text while the context above is plain text; they are read
    // in argument order, so the first bad one names the error.
    auto msg = arg_hex_bytes(a, 2);
    if (!msg) return plain_error(name, msg.error());
    return builtins_keys_hex_value(crypto::qv_id_sign(key.value()->id, context.value(), msg.value()));
}

BuiltinResult builtin_qv_id_verify(Interpreter&, Args& a) {
    auto pk = arg_hex_bytes(a, 0);
    auto context = arg_expect_str(a, 1);
    auto msg = arg_hex_bytes(a, 2);
    auto sig = arg_hex_bytes(a, 3);
    // A Bool built-in reports no message, so the four reads are judged together. The test must
    // precede the value() calls, which need successful reads.
    if (!pk || !context || !msg || !sig) return Value::boolean(false);
    return Value::boolean(crypto::mldsa_verify_detached(pk.value(), context.value(), msg.value(), sig.value()));
}

BuiltinResult builtin_qv_id_fingerprint(Interpreter&, Args& a) {
    constexpr std::string_view name = "qv_id_fingerprint";
    auto pk = arg_hex_bytes(a, 0);
    if (!pk) return plain_error(name, pk.error());
    // Called only for its check; the parsed key is dropped and the fingerprint is taken from the
    // raw bytes.
    if (!crypto::mldsa_public_from_slice(pk.value())) return plain_error(name, "public key must be 2592 bytes");
    return Value::str(crypto::mldsa_key_fingerprint(pk.value()));
}

// ---- hybrid KEM ----

BuiltinResult builtin_qv_kem_keypair(Interpreter& in, Args& a) {
    // This seed is 96 bytes long, not 32 as for identity and spend keys, so seeds cannot be shared
    // between those built-ins.
    auto seed = arg_hex96(a, 0);
    if (!seed) return err_value(seed.error());
    return register_key(in, kKem, std::make_unique<KemKey>(crypto::qv_kem_keypair(seed.value().span())));
}

BuiltinResult builtin_qv_kem_public(Interpreter& in, Args& a) {
    // The public key was stored with the pair, so this is a lookup and a conversion without any
    // derivation.
    auto key = key_arg<KemKey>(in, a, 0, kKem, kNotKem);
    if (!key) return plain_error("qv_kem_public", key.error());
    return builtins_keys_hex_value(key.value()->keys.public_key);
}

BuiltinResult builtin_qv_kem_encaps(Interpreter&, Args& a) {
    auto pk = arg_hex_bytes(a, 0);
    if (!pk) return err_value(pk.error());
    auto context = arg_hex_bytes(a, 1);
    if (!context) return err_value(context.error());
    auto enc = crypto::kem_encapsulate(pk.value(), context.value());
    if (!enc) return err_value("invalid KEM public key");
    // The ciphertext comes first and the shared secret second. The ciphertext goes to the key's
    // owner, who passes it to qv_kem_decaps with the context.
    return Value::ok(Value::list(std::vector<Value>{builtins_keys_hex_value(enc->ciphertext), builtins_keys_hex_value(enc->secret.span())}));
}

BuiltinResult builtin_qv_kem_decaps(Interpreter& in, Args& a) {
    auto key = key_arg<KemKey>(in, a, 0, kKem, kNotKem);
    if (!key) return err_value(key.error());
    auto ct = arg_hex_bytes(a, 1);
    if (!ct) return err_value(ct.error());
    // Tested before the context is read, so a ciphertext of the wrong length is the fault reported
    // even when the context is bad too.
    if (ct.value().size() != crypto::kKemCiphertextSize) return err_value("ciphertext must be 1600 bytes");
    auto context = arg_hex_bytes(a, 2);
    if (!context) return err_value(context.error());
    // The secret key stays in its table entry; it is used through the borrowed pointer and only
    // the shared secret leaves as text.
    auto dec = crypto::kem1024_decapsulate(key.value()->keys, ct.value(), context.value());
    if (!dec.error.empty()) return err_value(dec.error);
    return Value::ok(builtins_keys_hex_value(dec.secret.span()));
}

// ---- spend keys, one-time keys, ring signatures ----

BuiltinResult builtin_qv_spend_keypair(Interpreter& in, Args& a) {
    auto seed = arg_hex32(a, 0);
    if (!seed) return err_value(seed.error());
    // Only the secret vector is kept. Its public key is computed whenever it is asked for.
    return register_key(in, kSpend, std::make_unique<LatticeKey>(crypto::qv_spend_keypair(seed.value().span())));
}

BuiltinResult builtin_qv_spend_public(Interpreter& in, Args& a) {
    auto key = key_arg<LatticeKey>(in, a, 0, kSpend, kNotSpend);
    if (!key) return plain_error("qv_spend_public", key.error());
    // Recomputed from the secret on each call, because LatticeKey stores no public part.
    return builtins_keys_hex_value(crypto::qv_spend_public(key.value()->secret));
}

BuiltinResult builtin_qv_onetime_secret(Interpreter& in, Args& a) {
    auto key = key_arg<LatticeKey>(in, a, 0, kSpend, kNotSpend);
    if (!key) return err_value(key.error());
    auto data = arg_hex32(a, 1);
    if (!data) return err_value(data.error());
    auto index = arg_int_in_range(a, 2, kMaxIndex);
    if (!index) return err_value(index.error());
    // The one-time secret is derived from the spend secret, 32 bytes of data and an index, and is
    // a vector of its own. Dropping the spend handle later leaves the one-time key usable.
    PolyVec secret = crypto::qv_onetime_secret(key.value()->secret, data.value().span(),
                                               static_cast<std::uint32_t>(index.value()));
    return register_key(in, kOneTime, std::make_unique<LatticeKey>(std::move(secret)));
}

BuiltinResult builtin_qv_onetime_public(Interpreter&, Args& a) {
    auto pk = arg_hex_bytes(a, 0);
    if (!pk) return err_value(pk.error());
    auto data = arg_hex32(a, 1);
    if (!data) return err_value(data.error());
    auto index = arg_int_in_range(a, 2, kMaxIndex);
    if (!index) return err_value(index.error());
    // Takes the same data and index as qv_onetime_secret but starts from the public text, so no
    // handle is needed. An empty result means the spend public key was refused.
    auto out = crypto::onetime_public_from_spend(pk.value(), data.value().span(),
                                                 static_cast<std::uint32_t>(index.value()));
    if (!out) return err_value("invalid spend public key");
    return Value::ok(builtins_keys_hex_value(*out));
}

BuiltinResult builtin_qv_onetime_public_of(Interpreter& in, Args& a) {
    auto key = key_arg<LatticeKey>(in, a, 0, kOneTime, kNotOneTime);
    if (!key) return plain_error("qv_onetime_public_of", key.error());
    // The spend routine fits because both kinds hold the same sort of secret vector; the kOneTime
    // check above is what keeps spend handles out.
    return builtins_keys_hex_value(crypto::qv_spend_public(key.value()->secret));
}

BuiltinResult builtin_qv_onetime_key_image(Interpreter& in, Args& a) {
    // Restricted to one-time handles: a spend handle is also a LatticeKey, and only its kind makes
    // this read fail.
    auto key = key_arg<LatticeKey>(in, a, 0, kOneTime, kNotOneTime);
    if (!key) return plain_error("qv_onetime_key_image", key.error());
    return builtins_keys_hex_value(crypto::qv_onetime_key_image(key.value()->secret));
}

BuiltinResult builtin_qv_ring_sign(Interpreter& in, Args& a) {
    auto msg = arg_hex32(a, 0);
    if (!msg) return err_value(msg.error());
    auto ring = ring_arg(a, 1);
    if (!ring) return err_value(ring.error());
    // The bound is the largest ring allowed, not the size of this ring. An index that passes here
    // but is refused by the signer ends in the kCannotSign message.
    auto signer = arg_int_in_range(a, 2, crypto::kRingMaxMembers);
    if (!signer) return err_value(signer.error());
    auto key = key_arg<LatticeKey>(in, a, 3, kOneTime, kNotOneTime);
    if (!key) return err_value(key.error());
    // The views borrow from ring, which therefore stays in scope until signing has returned.
    const auto views = ring_views(ring.value());
    auto sig = crypto::lrs_sign_with_ring(key.value()->secret, msg.value().span(), views,
                                          static_cast<std::size_t>(signer.value()));
    if (!sig) return err_value(kCannotSign);
    return Value::ok(builtins_keys_hex_value(crypto::lrs_signature_bytes(*sig)));
}

BuiltinResult builtin_qv_ring_verify(Interpreter&, Args& a) {
    auto msg = arg_hex32(a, 0);
    if (!msg) return Value::boolean(false);
    auto ring = arg_hex_list(a, 1);
    if (!ring) return Value::boolean(false);
    auto image = arg_hex_bytes(a, 2);
    if (!image) return Value::boolean(false);
    auto sig_bytes = arg_hex_bytes(a, 3);
    if (!sig_bytes) return Value::boolean(false);
    // The key image is checked with the same routine as a public key, before the signature is
    // parsed or verified.
    if (!crypto::spend_public_check(image.value())) return Value::boolean(false);
    // Parsing needs the ring size to split the bytes, so the ring must be read first. Bytes that
    // do not parse for that size give false.
    auto sig = crypto::lrs_signature_from_bytes(sig_bytes.value(), ring.value().size());
    if (!sig) return Value::boolean(false);
    const auto views = ring_views(ring.value());
    return Value::boolean(crypto::lrs_verify(msg.value().span(), views, image.value(), *sig));
}

BuiltinResult builtin_qv_pk_valid(Interpreter&, Args& a) {
    auto pk = arg_hex_bytes(a, 0);
    // The short circuit matters: value() may be called only once the hexadecimal text has been
    // read successfully.
    return Value::boolean(pk && crypto::spend_public_check(pk.value()).has_value());
}

BuiltinResult builtin_qv_key_drop(Interpreter& in, Args& a) {
    if (a.empty() || !a[0].is_str()) return Value::boolean(false);
    auto it = in.handles.find(a[0].as_str());
    // The handle table also serves other objects, so the cast makes sure that only key handles are
    // dropped and a different kind of handle is left alone.
    if (it == in.handles.end() || !dynamic_cast<KeyHandle*>(it->second.get())) return Value::boolean(false);
    // Erasing the entry destroys the key it owns. Dropping the same handle again finds nothing and
    // answers false.
    in.handles.erase(it);
    return Value::boolean(true);
}

// ---- symmetric sealing, hashing, random bytes ----

BuiltinResult builtin_qv_aead_seal(Interpreter&, Args& a) {
    constexpr std::string_view name = "qv_aead_seal";
    auto key = arg_hex32(a, 0);
    if (!key) return plain_error(name, key.error());
    // The nonce comes from the caller and is not part of the output, so the program must keep it
    // for opening. It must not be used twice with one key for different messages.
    auto nonce = arg_hex24(a, 1);
    if (!nonce) return plain_error(name, nonce.error());
    auto aad = arg_hex_bytes(a, 2);
    if (!aad) return plain_error(name, aad.error());
    auto plain = arg_hex_bytes(a, 3);
    if (!plain) return plain_error(name, plain.error());
    // The extra data is authenticated but not included in the result; the opener has to supply it
    // again unchanged.
    return builtins_keys_hex_value(crypto::xchacha_seal_aad(key.value().span(), nonce.value().span(), aad.value(), plain.value()));
}

BuiltinResult builtin_qv_aead_open(Interpreter&, Args& a) {
    auto key = arg_hex32(a, 0);
    if (!key) return err_value(key.error());
    auto nonce = arg_hex24(a, 1);
    if (!nonce) return err_value(nonce.error());
    auto aad = arg_hex_bytes(a, 2);
    if (!aad) return err_value(aad.error());
    auto sealed = arg_hex_bytes(a, 3);
    if (!sealed) return err_value(sealed.error());
    auto plain = crypto::xchacha_open_aad(key.value().span(), nonce.value().span(), aad.value(), sealed.value());
    // One message covers a wrong key, nonce or extra data and altered sealed bytes, because
    // authentication cannot tell them apart.
    if (!plain) return err_value("authentication failed");
    return Value::ok(builtins_keys_hex_value(*plain));
}

BuiltinResult builtin_qv_h256(Interpreter&, Args& a) {
    constexpr std::string_view name = "qv_h256";
    auto label = arg_expect_str(a, 0);
    if (!label) return plain_error(name, label.error());
    auto parts = arg_hex_list(a, 1);
    if (!parts) return plain_error(name, parts.error());
    // The parts are passed as separate views and not joined here, so how they are set apart from
    // each other is left to shake_kdf.
    const auto views = part_views(parts.value());
    codec::FixedBytes<32> out;
    // The length of the output span tells shake_kdf how much to produce; here it is fixed at 32
    // bytes.
    crypto::shake_kdf(label.value(), views, out.span());
    return builtins_keys_hex_value(out.span());
}

BuiltinResult builtin_qv_xof(Interpreter&, Args& a) {
    constexpr std::string_view name = "qv_xof";
    auto label = arg_expect_str(a, 0);
    if (!label) return plain_error(name, label.error());
    auto parts = arg_hex_list(a, 1);
    if (!parts) return plain_error(name, parts.error());
    auto length = arg_int_in_range(a, 2, kMaxBytesPerCall);
    if (!length) return plain_error(name, length.error());
    const auto views = part_views(parts.value());
    // The length is already bounded by kMaxBytesPerCall, so a program cannot ask for an unlimited
    // buffer. A length of 32 gives the same text as qv_h256 for the same label and parts.
    codec::SecureBytes out(static_cast<std::size_t>(length.value()));
    crypto::shake_kdf(label.value(), views, out);
    return builtins_keys_hex_value(out);
}

BuiltinResult builtin_qv_random(Interpreter&, Args& a) {
    auto length = arg_int_in_range(a, 0, kMaxBytesPerCall);
    if (!length) return plain_error("qv_random", length.error());
    // The range check above comes first so that the narrowing and the allocation work on a bounded
    // count.
    codec::SecureBytes out(static_cast<std::size_t>(length.value()));
    crypto::secure_fill_bytes(out);
    return builtins_keys_hex_value(out);
}

// ---- proof of work ----

BuiltinResult builtin_qv_pow_hash(Interpreter& in, Args& a) {
    auto data = arg_hex_bytes(a, 0);
    if (!data) return plain_error("qv_pow_hash", data.error());
    // The table is fetched only after the data has been read, so a bad argument never triggers
    // building it.
    return builtins_keys_hex_value(crypto::hypertorus_mix(pow_table(in), data.value()));
}

BuiltinResult builtin_qv_pow_trace(Interpreter& in, Args& a) {
    constexpr std::string_view name = "qv_pow_trace";
    auto data = arg_hex_bytes(a, 0);
    if (!data) return plain_error(name, data.error());
    auto interval = arg_int_in_range(a, 1, codec::kMaxExactInteger);
    if (!interval) return plain_error(name, interval.error());
    std::vector<crypto::HypertorusTrace> trace;
    // The routine returns the digest and fills trace through the reference, so trace is read only
    // after this call.
    auto digest = crypto::hypertorus_pow(pow_table(in), data.value(), interval.value(), trace);
    std::vector<Value> steps;
    steps.reserve(trace.size());
    for (const auto& t : trace) {
        std::vector<Value> five;
        five.reserve(5);
        // A 32-bit word fits a double exactly, so no bits are lost in the Number.
        for (std::uint32_t w : t) five.push_back(Value::number(static_cast<double>(w)));
        steps.push_back(Value::list(std::move(five)));
    }
    // The result is a list of two: the digest text, then a list of steps, each itself a list of
    // Numbers.
    return Value::list(std::vector<Value>{builtins_keys_hex_value(digest), Value::list(std::move(steps))});
}

BuiltinResult builtin_qv_meets_difficulty(Interpreter&, Args& a) {
    constexpr std::string_view name = "qv_meets_difficulty";
    auto hash = arg_hex32(a, 0);
    if (!hash) return plain_error(name, hash.error());
    auto difficulty = difficulty_arg(a, 1);
    // A difficulty may be a Number or a decimal text; the text form is needed for values above
    // what a double holds exactly. All faults share one message.
    if (!difficulty) return plain_error(name, kBadDifficulty);
    return Value::boolean(crypto::meets_difficulty(hash.value().span(), *difficulty));
}

// ---- recovery phrases, password keys, QR codes ----

BuiltinResult builtin_qv_mnemonic_from(Interpreter&, Args& a) {
    constexpr std::string_view name = "qv_mnemonic_from";
    auto entropy = arg_hex32(a, 0);
    if (!entropy) return plain_error(name, entropy.error());
    // 32 bytes are 256 bits; BIP-39 adds 8 checksum bits, and 264 bits at 11 per word make 24
    // words.
    auto words = crypto::mnemonic_from_entropy(entropy.value().span());
    if (!words) return plain_error(name, "invalid entropy");
    std::vector<Value> items;
    items.reserve(words->size());
    // The words are moved out of the result, which is not used afterwards.
    for (auto& w : *words) items.push_back(Value::str(std::move(w)));
    return Value::list(std::move(items));
}

BuiltinResult builtin_qv_mnemonic_to(Interpreter&, Args& a) {
    auto phrase = arg_expect_str(a, 0);
    if (!phrase) return err_value(phrase.error());
    // The limit of 24 lets the splitter stop at a 25th word, so a very long text is not split to
    // its end just to be refused. The words borrow from phrase.
    const std::vector<std::string_view> words = split_words(phrase.value(), 24);
    if (words.size() != 24) return err_value("a recovery phrase has exactly 24 words");
    crypto::MnemonicParse parsed = crypto::mnemonic_to_entropy(words);
    switch (parsed.fault) {
    case crypto::MnemonicFault::none:
        break;
    case crypto::MnemonicFault::unknown_word:
        // parsed.word counts from 0 and the message from 1, so a fault at index 0 is reported as
        // word 1.
        return err_value("word " + std::to_string(parsed.word + 1) + " is not in the BIP-39 English list");
    case crypto::MnemonicFault::checksum:
        return err_value("checksum mismatch (check each word and the order)");
    // Catches any fault without a message of its own, so no failed parse can reach the Ok below.
    default:
        return err_value("invalid recovery phrase");
    }
    return Value::ok(builtins_keys_hex_value(parsed.entropy));
}

BuiltinResult builtin_qv_password_key(Interpreter&, Args& a) {
    auto password = arg_expect_str(a, 0);
    if (!password) return err_value(password.error());
    auto salt = arg_hex16(a, 1);
    if (!salt) return err_value(salt.error());
    // The three cost values are bounded before any work starts, which limits the memory and time
    // one call can ask for and makes the 32-bit casts below lossless.
    auto memory = arg_int_in_range(a, 2, crypto::kVerifyMaxMemoryKib);
    if (!memory) return err_value(memory.error());
    auto passes = arg_int_in_range(a, 3, crypto::kVerifyMaxPasses);
    if (!passes) return err_value(passes.error());
    auto lanes = arg_int_in_range(a, 4, crypto::kVerifyMaxLanes);
    if (!lanes) return err_value(lanes.error());
    // The values are given by position: memory, passes, then lanes. Swapping two would still
    // compile and give a different key.
    const crypto::Argon2Params params{static_cast<std::uint32_t>(memory.value()),
                                      static_cast<std::uint32_t>(passes.value()),
                                      static_cast<std::uint32_t>(lanes.value())};
    crypto::DerivedKey key = crypto::password_key(password.value(), salt.value().span(), params);
    // Replaces the detail in key.error with one fixed message, whichever error was set.
    if (!key.error.empty()) return err_value("invalid Argon2id parameters");
    return Value::ok(builtins_keys_hex_value(key.key));
}

BuiltinResult builtin_qv_qr(Interpreter&, Args& a) {
    constexpr std::string_view name = "qv_qr";
    auto text = arg_expect_str(a, 0);
    if (!text) return plain_error(name, text.error());
    // An empty result means that the text does not fit a code, which is the only failure reported
    // after the argument is read.
    auto rows = gfx::qr_module_rows(text.value());
    if (!rows) return plain_error(name, "text too long for a QR code");
    std::vector<Value> items;
    items.reserve(rows->size());
    // The program gets one text per row of the code, in order, moved out of rows without copying.
    for (auto& r : *rows) items.push_back(Value::str(std::move(r)));
    return Value::list(std::move(items));
}

}  // namespace tovu::runtime
