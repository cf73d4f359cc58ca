/*
 * Encrypts and authenticates messages with tables and subkeys expanded from one 32-byte key. The
 * key schedule runs first, and its state then serves both sealing and opening. Sealing XORs the
 * plaintext with a keystream, maps it through the S-box, scatters the bytes by a nonce-dependent
 * stride and appends a MAC, giving nonce (24) || body || tag (32). Opening checks the tag before
 * undoing those steps in reverse. Keystream and stride depend on the nonce, so a nonce must not be
 * used twice under one key.
 */
#include "crypto/zivari.h"

#include <cstring>

#include "crypto/blake3.h"
#include "crypto/kdf.h"
#include "crypto/labels.h"

namespace tovu::crypto {

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

void le32(std::uint32_t v, std::uint8_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void le64(std::uint64_t v, std::uint8_t out[8]) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t gcd(std::uint64_t a, std::uint64_t b) {
    while (b) {
        std::uint64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Extended Euclid that tracks only the coefficient of g; g and n must be coprime and n nonzero.
// For g = 3, n = 10 the coefficient ends at -3, and adding n gives 7: 3 * 7 = 21, which is 1
// modulo 10. Coefficients go negative, hence the signed 128-bit type.
std::uint64_t inverse_mod(std::uint64_t g, std::uint64_t n) {
    i128 t = 0, new_t = 1, r = n, new_r = g;
    while (new_r != 0) {
        i128 q = r / new_r;
        i128 tmp = t - q * new_t;
        t = new_t;
        new_t = tmp;
        tmp = r - q * new_r;
        r = new_r;
        new_r = tmp;
    }
    if (t < 0) t += n;
    return static_cast<std::uint64_t>(t % n);
}

void keystream(const ZivariDeder& st, std::span<const std::uint8_t, 24> nonce, std::span<std::uint8_t> out) {
    blake3_keyed_xof_parts(st.helix_key.span(), {as_bytes(labels::kZdWhiten), nonce, std::span<const std::uint8_t>(st.colour, 3)},
                           out);
}

}  // namespace

void blake3_keyed_xof_parts(std::span<const std::uint8_t, 32> key,
                            std::initializer_list<std::span<const std::uint8_t>> parts, std::span<std::uint8_t> out) {
    Blake3 h = Blake3::keyed(key);
    for (auto p : parts) h.update(p);
    h.finalize(out, 0);
}

codec::FixedBytes<32> zadedi_derive_key(std::span<const std::uint8_t, 32> key, std::string_view label) {
    HkdfResult r = hkdf_sha3_expand(key, {}, as_bytes(label), 32);
    codec::FixedBytes<32> out;
    std::memcpy(out.data, r.bytes.data(), 32);
    return out;
}

ZivariDeder zadedi_key_schedule(std::span<const std::uint8_t, 32> key) {
    ZivariDeder st;
    codec::FixedBytes<32> d = zadedi_derive_key(key, labels::kZdDie);
    st.die = static_cast<std::uint8_t>(d.data[0] % 6);
    // The die is 0 to 5, so there are one to three shuffle passes; 5 gives 5 / 2 + 1 = 3.
    unsigned passes = st.die / 2 + 1;
    codec::FixedBytes<32> c = zadedi_derive_key(key, labels::kZdColour);
    std::memcpy(st.colour, c.data, 3);
    codec::FixedBytes<32> s = zadedi_derive_key(key, labels::kZdSboxKey);
    std::uint8_t t[256];
    for (int v = 0; v < 256; ++v) t[v] = static_cast<std::uint8_t>(v);
    // One pass needs 255 swaps at 4 bytes each.
    std::uint8_t x[1020];
    for (unsigned r = 0; r < passes; ++r) {
        std::uint8_t rb[4];
        le32(r, rb);
        blake3_keyed_xof_parts(s.span(), {as_bytes(labels::kZdSboxSeed), rb}, x);
        for (unsigned k = 0; k < 255; ++k) {
            // A Fisher-Yates shuffle from the top: j runs from 256 down to 2, and entry j - 1 is
            // swapped with one at or below it. Swaps alone keep the table a permutation, which the
            // inverse table relies on.
            unsigned j = 256 - k;
            std::uint32_t v = x[4 * k] | x[4 * k + 1] << 8 | x[4 * k + 2] << 16 | static_cast<std::uint32_t>(x[4 * k + 3]) << 24;
            unsigned pos = v % j;
            std::swap(t[j - 1], t[pos]);
        }
    }
    std::memcpy(st.sbox, t, 256);
    for (int v = 0; v < 256; ++v) st.inverse[st.sbox[v]] = static_cast<std::uint8_t>(v);
    codec::wipe_bytes(t, sizeof t);
    codec::wipe_bytes(x, sizeof x);
    st.helix_key = zadedi_derive_key(key, labels::kZdHelix);
    st.mac_key = zadedi_derive_key(key, labels::kZdMac);
    return st;
}

std::uint64_t zadedi_stride(std::span<const std::uint8_t, 32> helix_key, std::span<const std::uint8_t, 24> nonce,
                            std::uint64_t n) {
    // Also keeps an empty body away from the modulo below.
    if (n < 2) return 1;
    std::uint8_t nb[8], out[8];
    le64(n, nb);
    blake3_keyed_xof_parts(helix_key, {as_bytes(labels::kZdStride), nonce, nb}, out);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(out[i]) << (8 * i);
    std::uint64_t g = v % n;
    if (g == 0) g = 1;
    // Only a stride coprime to n visits each position once; otherwise sealed bytes would overwrite
    // one another. With n = 10 a first value of 4 moves on to 5, 6 and then 7. The search ends
    // because 1 is coprime to every n.
    while (gcd(g, n) != 1) {
        ++g;
        if (g >= n) g = 1;
    }
    return g;
}

std::array<std::uint8_t, 32> zadedi_mac(std::span<const std::uint8_t, 32> mac_key, std::span<const std::uint8_t, 24> nonce,
                                        std::span<const std::uint8_t> body) {
    Blake3 h = Blake3::keyed(mac_key);
    h.update(nonce);
    h.update(body);
    return h.finalize();
}

std::vector<std::uint8_t> zadedi_seal(const ZivariDeder& st, std::span<const std::uint8_t, 24> nonce,
                                      std::span<const std::uint8_t> plain) {
    const std::uint64_t n = plain.size();
    codec::SecureBytes u(n);
    keystream(st, nonce, u);
    for (std::uint64_t i = 0; i < n; ++i) u[i] = st.sbox[static_cast<std::uint8_t>(plain[i] ^ u[i])];
    std::vector<std::uint8_t> out(n + kZadediOverhead);
    std::memcpy(out.data(), nonce.data(), 24);
    std::uint8_t* body = out.data() + 24;
    std::uint64_t g = zadedi_stride(st.helix_key.span(), nonce, n);
    for (std::uint64_t i = 0; i < n; ++i) {
        // The product can exceed 64 bits. For n = 10 and g = 7, i = 2 gives 14: position 4 after
        // one wrap, so the byte is inverted; i = 3 gives 21: position 1 after two wraps, stored as
        // it is.
        u128 t = static_cast<u128>(g) * i;
        std::uint64_t pos = static_cast<std::uint64_t>(t % n);
        bool odd = static_cast<std::uint64_t>(t / n) & 1u;
        body[pos] = odd ? static_cast<std::uint8_t>(u[i] ^ 0xFF) : u[i];
    }
    auto mac = zadedi_mac(st.mac_key.span(), nonce, std::span<const std::uint8_t>(body, n));
    std::memcpy(body + n, mac.data(), 32);
    return out;
}

ZadediOpen zadedi_open(const ZivariDeder& st, std::span<const std::uint8_t> sealed) {
    ZadediOpen r;
    if (sealed.size() < kZadediOverhead) {
        r.error = "zivari-deder: sealed message too short";
        return r;
    }
    const std::uint64_t n = sealed.size() - kZadediOverhead;
    std::span<const std::uint8_t, 24> nonce(sealed.data(), 24);
    std::span<const std::uint8_t> body = sealed.subspan(24, n);
    auto mac = zadedi_mac(st.mac_key.span(), nonce, body);
    std::uint8_t diff = 0;
    // Differences are gathered over the whole tag, so the time taken does not show where the first
    // mismatch lies.
    for (int i = 0; i < 32; ++i) diff |= static_cast<std::uint8_t>(mac[i] ^ sealed[24 + n + i]);
    if (diff != 0) {
        r.error = "zivari-deder: authentication tag mismatch";
        return r;
    }
    std::uint64_t g = zadedi_stride(st.helix_key.span(), nonce, n);
    // An empty body would make inverse_mod divide by zero, so lengths below 2 use 1, matching the
    // stride.
    std::uint64_t u = n < 2 ? 1 : inverse_mod(g, n);
    codec::SecureBytes w(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        // Finds the index that sealing sent to body position i, then repeats its wrap count. With
        // n = 10, g = 7 and u = 3, body position 4 gives 12 % 10 = 2, and 2 * 7 / 10 = 1 is odd,
        // so the inversion is undone.
        std::uint64_t pos = static_cast<std::uint64_t>(static_cast<u128>(u) * i % n);
        bool odd = static_cast<std::uint64_t>(static_cast<u128>(pos) * g / n) & 1u;
        w[pos] = odd ? static_cast<std::uint8_t>(body[i] ^ 0xFF) : body[i];
    }
    r.plain.resize(n);
    // The output buffer first holds the keystream, and the plaintext is then formed in place.
    keystream(st, nonce, r.plain);
    for (std::uint64_t i = 0; i < n; ++i) r.plain[i] ^= st.inverse[w[i]];
    return r;
}

}  // namespace tovu::crypto
