// What the cryptography reads from outside: public keys, ciphertexts,
// signatures, sealed messages and stored password hashes. The first byte
// picks the reader; keys of our own (from fixed seeds) stand on the other
// side, and the input either replaces a value or is XORed into a valid one
// at a chosen offset, so the readers see near-valid inputs as well as noise.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "crypto/aead.h"
#include "crypto/ed25519.h"
#include "crypto/identity.h"
#include "crypto/kem1024.h"
#include "crypto/mldsa.h"
#include "crypto/mlkem.h"
#include "crypto/password.h"
#include "crypto/vrf_schnorr.h"
#include "crypto/zivari.h"
#include "fuzz_input.h"

using namespace tovu::crypto;
using Bytes = std::span<const std::uint8_t>;

namespace {

// Builds one fixed set of keys, signatures and proofs, then in each run hands one group of readers
// either raw input or an altered copy of a valid value. The set lives in a function-local static,
// made once and shared read-only by all runs; mutate makes the altered copies from the input left
// after the case byte. Where a signature or proof comes out of mutate unchanged, the checks demand
// that it verifies; for a changed one no outcome is demanded.
struct Keys {
    KemKeypair kem;
    IdentityKeypair id;
    std::vector<std::uint8_t> id_sig;
    MlKemKeyPair kem768;
    Ed25519Key ed;
    std::array<std::uint8_t, 64> ed_sig;
    std::array<std::uint8_t, 96> vrf_proof;
    std::array<std::uint8_t, 32> key{};
    std::vector<std::uint8_t> sealed;
};

const std::uint8_t kMessage[] = {'f', 'u', 'z', 'z'};

Keys make_keys() {
    Keys k;
    std::array<std::uint8_t, kKemSeedSize> kem_seed{};
    std::array<std::uint8_t, 32> seed{}, z{};
    // The casts keep the low byte: in the loop below, i = 31 gives 31 * 13 + 5 = 408, stored as
    // 152. Nothing random goes into the seeds, so an input meets the same key pairs in every
    // process.
    for (std::size_t i = 0; i < kem_seed.size(); ++i) kem_seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::size_t i = 0; i < 32; ++i) {
        seed[i] = static_cast<std::uint8_t>(i * 13 + 5);
        z[i] = static_cast<std::uint8_t>(i * 3 + 9);
        k.key[i] = static_cast<std::uint8_t>(i);
    }
    k.kem = qv_kem_keypair(kem_seed);
    k.id = qv_id_keypair(seed);
    k.id_sig = qv_id_sign(k.id, "fuzz", kMessage);
    k.kem768 = mlkem_keygen(kMlKem768, seed, z);
    k.ed = ed25519_keygen_from_seed(seed);
    k.ed_sig = ed25519_sign_bytes(k.ed, kMessage);
    k.vrf_proof = vrf_prove(k.ed, kMessage);
    k.sealed = xchacha_seal_prefixed(k.key, kMessage).bytes;
    return k;
}

const Keys& keys() {
    // Built on the first call and never changed afterwards; callers hold references to it.
    static const Keys k = make_keys();
    return k;
}

// `base` with the input XORed in from `offset` (wrapping), or the input
// itself cut or padded to base's size when `replace`.
std::vector<std::uint8_t> mutate(Bytes base, tovu::fuzz::FuzzInput& in) {
    bool replace = in.byte() & 1;
    std::size_t offset = (std::size_t{in.byte()} << 8) | in.byte();
    std::string_view bytes = in.rest();
    // The result has base's size in both modes. Callers that lay fixed-size spans over it depend
    // on that.
    std::vector<std::uint8_t> out(base.begin(), base.end());
    if (replace) {
        std::fill(out.begin(), out.end(), 0);
        // Input beyond base's size is dropped, and a shorter one leaves zeros at the end.
        std::copy_n(bytes.begin(), std::min(bytes.size(), out.size()), out.begin());
    } else if (!out.empty()) {
        // The index wraps: with 96 bytes and offset 100 the first change lands on byte 4. Input
        // longer than the buffer reaches the same byte again. Empty or all-zero input changes
        // nothing, which is how the unchanged cases below are reached.
        for (std::size_t i = 0; i < bytes.size(); ++i) out[(offset + i) % out.size()] ^= static_cast<std::uint8_t>(bytes[i]);
    }
    return out;
}

// Only a view: the characters must outlive the returned span.
Bytes as_span(std::string_view s) { return Bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

// Stored hashes whose numbers are all small: larger costs only make each
// run slower, the parsing is the same.
bool cheap_hash(std::string_view text) {
    std::size_t digits = 0;
    for (char c : text) {
        // Counts the current run of digits and restarts at any other character. "m=64,t=3" passes
        // with runs of two and one, while "m=100" is refused at its third digit.
        digits = (c >= '0' && c <= '9') ? digits + 1 : 0;
        if (digits > 2) return false;
    }
    return true;
}

}  // namespace

// libFuzzer calls this once before the first input, so the cost of making the keys is not counted
// against an input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)keys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Keys& k = keys();
    tovu::fuzz::FuzzInput in(data, size);
    switch (in.byte() % 9) {
        case 0: {
            std::vector<std::uint8_t> pk = mutate(k.kem.public_key, in);
            // Accepted bytes must be kept exactly. The check after it skips the first 32 bytes and
            // tests the rest as an ML-KEM key by itself.
            if (auto copy = kem_public_from_bytes(pk)) FUZZ_CHECK(*copy == pk);
            (void)mlkem_ek_valid(kMlKem1024, Bytes(pk).subspan(32));
            break;
        }
        case 1: {
            auto enc = kem_encapsulate(k.kem.public_key, kMessage);
            FUZZ_CHECK(enc.has_value());
            std::vector<std::uint8_t> ct = mutate(enc->ciphertext, in);
            KemDecapsulation d = kem1024_decapsulate(k.kem, ct, kMessage);
            // Both sides must reach the same secret only when the ciphertext came through
            // untouched.
            if (ct == enc->ciphertext)
                FUZZ_CHECK(d.error.empty() && std::ranges::equal(d.secret.span(), enc->secret.span()));
            break;
        }
        case 2: {
            std::vector<std::uint8_t> sig = mutate(k.id_sig, in);
            bool ok = mldsa_verify_detached(k.id.public_key, "fuzz", kMessage, sig);
            if (sig == k.id_sig) FUZZ_CHECK(ok);
            (void)mldsa_signature_from_slice(sig);
            break;
        }
        case 3: {
            std::vector<std::uint8_t> pk = mutate(k.id.public_key, in);
            // The mirror of the case above: here the signature stays valid and the public key is
            // altered.
            bool ok = mldsa_verify_detached(pk, "fuzz", kMessage, k.id_sig);
            if (pk == k.id.public_key) FUZZ_CHECK(ok);
            (void)mldsa_public_from_slice(pk);
            (void)mldsa_key_fingerprint(pk);
            break;
        }
        case 4: {
            std::string_view rest = in.rest();
            OpenResult o = xchacha_open_prefixed(k.key, as_span(rest));
            // A failed opening must hand out no plaintext along with its error.
            FUZZ_CHECK(o.error.empty() || o.bytes.empty());
            std::array<std::uint8_t, 24> nonce{};
            (void)xchacha_open_aad(k.key, nonce, kMessage, as_span(rest));
            ZadediOpen z = zadedi_open(zadedi_key_schedule(k.key), as_span(rest));
            FUZZ_CHECK(z.error.empty() || z.plain.empty());
            break;
        }
        case 5: {
            std::vector<std::uint8_t> both(k.ed.public_key.span().begin(), k.ed.public_key.span().end());
            // Key and signature share one buffer, so a single change can cross the border: four
            // bytes from offset 30 alter two bytes of each.
            both.insert(both.end(), k.ed_sig.begin(), k.ed_sig.end());
            std::vector<std::uint8_t> m = mutate(both, in);
            std::span<const std::uint8_t, 32> pk(m.data(), 32);
            std::span<const std::uint8_t, 64> sig(m.data() + 32, 64);
            (void)ed25519_point_decodes(pk);
            std::string err = ed25519_verify_bytes(pk, kMessage, sig);
            if (m == both) FUZZ_CHECK(err.empty());
            (void)schnorr_verify(pk, kMessage, sig);
            break;
        }
        case 6: {
            std::vector<std::uint8_t> proof = mutate(k.vrf_proof, in);
            // The fixed extent needs 96 bytes, which mutate keeps from the proof's own size.
            bool ok = vrf_verify(k.ed.public_key.span(), kMessage, std::span<const std::uint8_t, 96>(proof.data(), 96));
            if (std::equal(proof.begin(), proof.end(), k.vrf_proof.begin())) FUZZ_CHECK(ok);
            break;
        }
        case 7: {
            std::string_view password = in.piece('\0');
            std::string_view hash = in.rest();
            // The filter comes first because the costs are read from the hash text itself, and the
            // input could otherwise ask for a very slow run.
            if (cheap_hash(hash)) (void)password_verify(password, hash);
            break;
        }
        case 8: {
            MlKemEncapsulation enc = mlkem_encaps(kMlKem768, k.kem768.ek, k.key);
            // ML-KEM rejects implicitly: an altered ciphertext of the right size still yields a
            // secret, just an unrelated one, so there is no error to check.
            std::vector<std::uint8_t> ct = mutate(enc.ct, in);
            (void)mlkem_decaps(kMlKem768, k.kem768.dk, ct);
            std::vector<std::uint8_t> ek = mutate(k.kem768.ek, in);
            (void)mlkem_ek_valid(kMlKem768, ek);
            break;
        }
    }
    return 0;
}
