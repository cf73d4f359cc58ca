/*
 * Turns a seed file into an ML-DSA-87 key pair, signs and verifies with such keys, and compares a
 * peer's key with a text of remembered names. Loading reads and parses the file, or creates it
 * when absent, and both ways end in the same key generation. The known-hosts check reads the file
 * and leaves the decision to the lookup, which works on text alone. No state is held in memory
 * between calls; what lasts is in the two files.
 */
#include "net/transport_host_keys.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "codec/hex.h"
#include "crypto/mldsa.h"
#include "crypto/random.h"
#include "net/private_file.h"
#include "platform/file_read.h"
#include "platform/write_open.h"
#include "text/utf8.h"

namespace tovu::net {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Trims both ends, then decodes; `seed` is written only after every check has passed, so a false
// return leaves it untouched.
bool transport_parse_host_seed(std::string_view text, codec::FixedBytes<32>& seed) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    // Two digits per byte: 64 digits and a final newline are 65 characters, trimmed to 64 and
    // decoded to 32 bytes.
    if (text.size() != 64) return false;
    auto bytes = codec::hex_decode(text);
    if (!bytes || bytes->size() != 32) return false;
    std::copy(bytes->begin(), bytes->end(), seed.data);
    return true;
}

HostKey transport_load_host_key(const std::string& path) {
    HostKey out;
    codec::FixedBytes<32> seed;
    std::string text;
    int err = read_private_file(path, text);
    if (err == 0) {
        bool ok = transport_parse_host_seed(text, seed);
        // Wiped before `ok` is tested, so the seed's text is cleared on the failure path too.
        codec::wipe_bytes(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
        if (!ok) {
            out.error = "host key file " + path + " does not hold a 64-digit hexadecimal seed";
            return out;
        }
    } else if (err == ENOENT) {
        crypto::secure_fill_bytes(seed.span());
        std::string hex = codec::hex_encode_lower(seed.span());
        // The seed is stored before a key is derived from it. If the write fails, the caller gets
        // an error and no key, rather than an identity the next start could not reproduce.
        int e = write_private_file(
            path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(hex.data()), hex.size()));
        codec::wipe_bytes(reinterpret_cast<std::uint8_t*>(hex.data()), hex.size());
        if (e != 0) {
            out.error = "cannot write host key file " + path + ": " + std::strerror(e);
            return out;
        }
    } else {
        // EINVAL is read_private_file's answer for a device, pipe or socket.
        out.error = "cannot read host key file " + path + ": " +
                    (err == EINVAL ? std::string(platform::kNotRegularFile) : std::string(std::strerror(err)));
        return out;
    }
    // Key generation depends on the seed alone, so each load of the same file yields the same
    // pair.
    crypto::MlDsaKeyPair kp = crypto::mldsa_keygen(crypto::kMlDsa87, seed.span());
    out.public_key = std::move(kp.pk);
    out.signing_key = std::move(kp.sk);
    return out;
}

std::vector<std::uint8_t> transport_sign(std::span<const std::uint8_t> signing_key,
                                         std::span<const std::uint8_t> message) {
    return crypto::mldsa_sign_deterministic(crypto::kMlDsa87, signing_key, message);
}

bool transport_verify(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> message,
                      std::span<const std::uint8_t> signature) {
    // A key of the wrong length counts as a failed verification and never reaches the ML-DSA code.
    if (public_key.size() != crypto::kMlDsa87.pk_size()) return false;
    return crypto::mldsa_verify(crypto::kMlDsa87, public_key, message, {}, signature);
}

// The first line bearing the name decides. With "a k1" above "a k2", looking up a and k2 gives
// Changed. Lines without a space are skipped, and the key must match exactly, letter case
// included.
KnownHost known_hosts_lookup(std::string_view text, std::string_view name, std::string_view key_hex) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline must empty `text` here: npos + 1 wraps to 0, and the loop
        // would read that line forever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t space = line.find(' ');
        if (space == std::string_view::npos || line.substr(0, space) != name) continue;
        return line.substr(space + 1) == key_hex ? KnownHost::Match : KnownHost::Changed;
    }
    return KnownHost::NotFound;
}

KnownHost known_hosts_check(const std::string& path, std::string_view name, std::string_view key_hex) {
    std::string text;
    int err = read_private_file(path, text);
    if (err == ENOENT) return KnownHost::NotFound;
    // An empty file passes this test and ends as NotFound, the same as a missing one.
    if (err != 0 || !tovu::text::utf8_valid(text)) return KnownHost::Unreadable;
    return known_hosts_lookup(text, name, key_hex);
}

// Does not look for an earlier entry. As the lookup stops at the first match, a second line for a
// name has no effect.
void known_hosts_append(const std::string& path, std::string_view name, std::string_view key_hex) {
    make_private_parent(path);
    std::string line;
    // The 2 covers the space and the newline.
    line.reserve(name.size() + key_hex.size() + 2);
    line.append(name).append(" ").append(key_hex).append("\n");
    const platform::WritableFile file = platform::open_for_writing(path, platform::WriteOpen::append, 0600);
    if (file.fd < 0) return;
    // One write per entry: O_APPEND places it whole at the end.
    [[maybe_unused]] ssize_t r = ::write(file.fd, line.data(), line.size());
    ::close(file.fd);
}

}  // namespace tovu::net
