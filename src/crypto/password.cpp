/*
 * Turns passwords into Argon2id hash strings or raw keys, and checks passwords against stored
 * strings. Hashing and key derivation validate their costs first, while verification parses the
 * stored string and holds its costs against fixed ceilings; after that the three paths fetch
 * libargon2 through argon2_api. Failures come back as text in the result, so a caller must look at
 * the error before using a hash or key.
 */
#include "crypto/password.h"

#include <argon2.h>

#include <charconv>
#include <string>
#include <vector>

#include "crypto/random.h"
#include "platform/loadable_module.h"

namespace tovu::crypto {

namespace {

struct PhcFields {
    argon2_type type;
    std::uint64_t m = 0, t = 0, p = 0;
    std::size_t hash_len = 0;
};

// The limit of 10 digits keeps the value at 9,999,999,999 or below, which cannot overflow 64 bits
// though it can exceed 32, so callers compare the result at full width. Testing r.ptr against the
// end refuses trailing characters, as in "12x".
bool parse_number(std::string_view s, std::uint64_t& out) {
    if (s.empty() || s.size() > 10) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Length of the bytes an unpadded standard Base64 text decodes to, or
// false when the text is not such Base64.
bool b64_len(std::string_view s, std::size_t& n) {
    for (char c : s) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!ok) return false;
    }
    // One leftover character carries 6 bits, too few for a byte, so no encoder produces such a
    // length.
    if (s.size() % 4 == 1) return false;
    // Four characters give three bytes, and a remainder of 2 or 3 gives one or two more: 22
    // characters make 5 * 3 + 1 = 16 bytes, 43 make 10 * 3 + 2 = 32.
    n = s.size() / 4 * 3 + (s.size() % 4 == 0 ? 0 : s.size() % 4 - 1);
    return true;
}

// $alg[$v=N]$m=M,t=T,p=P$salt$hash
bool parse_phc(std::string_view s, PhcFields& f) {
    std::vector<std::string_view> fields;
    if (s.empty() || s[0] != '$') return false;
    // Starting after the leading '$' avoids an empty first field.
    // "$argon2id$v=19$m=65536,t=3,p=4$salt$hash" yields five fields, and four without the version.
    std::size_t pos = 1;
    while (true) {
        std::size_t next = s.find('$', pos);
        fields.push_back(s.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
        if (next == std::string_view::npos) break;
        pos = next + 1;
    }
    if (fields.size() != 4 && fields.size() != 5) return false;
    if (fields[0] == "argon2id") f.type = Argon2_id;
    else if (fields[0] == "argon2i") f.type = Argon2_i;
    else if (fields[0] == "argon2d") f.type = Argon2_d;
    else return false;
    // Index of the cost field: 1 without a version, 2 with one. The version is checked for its
    // form only and its number is not kept.
    std::size_t i = 1;
    if (fields.size() == 5) {
        std::uint64_t v;
        if (fields[1].substr(0, 2) != "v=" || !parse_number(fields[1].substr(2), v)) return false;
        ++i;
    }
    std::string_view params = fields[i];
    std::uint64_t* slots[3] = {&f.m, &f.t, &f.p};
    const char* names[3] = {"m=", "t=", "p="};
    // The order m, t, p is fixed. The first two items must end in a comma, tested before
    // remove_prefix relies on its position; the last takes the whole remainder, so a fourth
    // parameter fails in parse_number.
    for (int k = 0; k < 3; ++k) {
        std::size_t comma = params.find(',');
        std::string_view item = k < 2 ? params.substr(0, comma) : params;
        if (k < 2 && comma == std::string_view::npos) return false;
        if (item.substr(0, 2) != names[k] || !parse_number(item.substr(2), *slots[k])) return false;
        if (k < 2) params.remove_prefix(comma + 1);
    }
    std::size_t salt_len = 0;
    if (!b64_len(fields[i + 1], salt_len) || !b64_len(fields[i + 2], f.hash_len)) return false;
    return f.hash_len > 0;
}

// libargon2 is opened on the first hash instead of at every start.
struct Argon2Api {
    decltype(&::argon2_encodedlen) encodedlen = nullptr;
    decltype(&::argon2id_hash_encoded) hash_encoded = nullptr;
    decltype(&::argon2_verify) verify = nullptr;
    decltype(&::argon2id_hash_raw) hash_raw = nullptr;
};

// Listed in the same order as the fields of Argon2Api; change both together.
constexpr const char* kArgon2Names[] = {"argon2_encodedlen", "argon2id_hash_encoded", "argon2_verify",
                                        "argon2id_hash_raw"};

const Argon2Api* argon2_api(std::string* error = nullptr) {
    return platform::cached_api<Argon2Api>("libargon2.so.1", kArgon2Names, error);
}

// Called after argon2_api has returned null, and asks again just to collect the reason.
std::string argon2_missing() {
    std::string error;
    argon2_api(&error);
    return "argon2 library not available: " + error;
}

}  // namespace

bool argon2_params_valid(const Argon2Params& a) {
    // The product is taken in 64 bits. Four lanes need at least 32 KiB, so 65536 KiB with p = 4
    // passes.
    return a.p >= 1 && a.p <= 16777215 && a.t >= 1 && a.m_kib >= 8 && static_cast<std::uint64_t>(a.m_kib) >= 8ull * a.p;
}

PasswordHashResult password_hash(const Argon2Params& params, std::string_view password) {
    PasswordHashResult r;
    if (!argon2_params_valid(params)) {
        r.error = "invalid argon2 params";
        return r;
    }
    const Argon2Api* argon2 = argon2_api();
    if (!argon2) {
        r.error = argon2_missing();
        return r;
    }
    std::uint8_t salt[16];
    // Bypasses any installed fill function, so salts stay random even where other draws are made
    // reproducible.
    os_random_bytes(salt);
    std::size_t len = argon2->encodedlen(params.t, params.m_kib, params.p, sizeof salt, 32, Argon2_id);
    std::string encoded(len, '\0');
    int rc = argon2->hash_encoded(params.t, params.m_kib, params.p, password.data(), password.size(), salt, sizeof salt,
                                   32, encoded.data(), encoded.size());
    if (rc != ARGON2_OK) {
        r.error = "argon2 hashing failed";
        return r;
    }
    // The buffer length from encodedlen has room for the terminating zero, which must not remain
    // inside the returned string.
    encoded.resize(std::char_traits<char>::length(encoded.c_str()));
    r.hash = std::move(encoded);
    return r;
}

std::string password_verify(std::string_view password, std::string_view hash) {
    PhcFields f;
    if (!parse_phc(hash, f)) return "invalid hash string";
    // Tested before the library is opened or memory is committed. The answer is the same as for a
    // wrong password.
    if (f.m > kVerifyMaxMemoryKib || f.t > kVerifyMaxPasses || f.p > kVerifyMaxLanes || f.hash_len > kVerifyMaxOutput)
        return "password incorrect";
    const Argon2Api* argon2 = argon2_api();
    if (!argon2) return argon2_missing();
    // libargon2 needs a terminating zero, which a string_view does not promise. parse_phc has
    // already refused strings with a zero byte inside, so the library sees the whole text.
    std::string encoded(hash);
    int rc = argon2->verify(encoded.c_str(), password.data(), password.size(), f.type);
    if (rc == ARGON2_OK) return {};
    if (rc == ARGON2_DECODING_FAIL) return "invalid hash string";
    return "password incorrect";
}

DerivedKey argon2_derive_key(const Argon2Params& params, std::string_view password, std::span<const std::uint8_t> salt,
                             std::size_t out_len) {
    DerivedKey r;
    // libargon2 takes the output length as 32 bits and refuses fewer than 4 bytes.
    if (!argon2_params_valid(params) || out_len < 4 || out_len > 0xFFFFFFFFull) {
        r.error = "invalid params";
        return r;
    }
    const Argon2Api* argon2 = argon2_api();
    if (!argon2) {
        r.error = argon2_missing();
        return r;
    }
    r.key.resize(out_len);
    int rc = argon2->hash_raw(params.t, params.m_kib, params.p, password.data(), password.size(), salt.data(),
                               salt.size(), r.key.data(), r.key.size());
    if (rc != ARGON2_OK) {
        r.key.clear();  // the wiping allocator clears the memory on release
        // clear alone keeps the capacity, so the release that triggers the wipe has to be
        // requested.
        r.key.shrink_to_fit();
        r.error = "argon2 derive failed";
    }
    return r;
}

DerivedKey password_key(std::string_view password, std::span<const std::uint8_t, 16> salt, const Argon2Params& params) {
    DerivedKey r = argon2_derive_key(params, password, salt, 32);
    // Replaces the detailed reason, a missing library included, with one fixed text.
    if (!r.error.empty()) r.error = "invalid argon2 params";
    return r;
}

}  // namespace tovu::crypto
