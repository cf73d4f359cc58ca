#include "net/ssh_known_hosts.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "codec/base64.h"
#include "codec/bytes.h"
#include "net/private_file.h"

namespace tovu::net {

namespace {

std::vector<std::string_view> ssh_split_spaces(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at <= line.size()) {
        std::size_t sp = line.find(' ', at);
        std::string_view field = line.substr(at, sp == std::string_view::npos ? std::string_view::npos : sp - at);
        if (!field.empty()) out.push_back(field);
        if (sp == std::string_view::npos) break;
        at = sp + 1;
    }
    return out;
}

// The algorithm name at the front of a key blob (a 4-byte big-endian
// length and the name), or none when the blob is not a key.
std::optional<std::string> blob_algorithm(std::span<const std::uint8_t> blob) {
    if (blob.size() < 4) return std::nullopt;
    std::size_t n = (std::size_t{blob[0]} << 24) | (std::size_t{blob[1]} << 16) | (std::size_t{blob[2]} << 8) | blob[3];
    if (n == 0 || n > 64 || blob.size() - 4 < n) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(blob.data() + 4), n);
}

}  // namespace

std::string ssh_lookup_name(std::string_view host, std::uint16_t port) {
    if (port == 22) return std::string(host);
    return "[" + std::string(host) + "]:" + std::to_string(port);
}

bool ssh_host_pattern_matches(std::string_view pattern, std::string_view name, const Sha1Hmac& hmac) {
    if (pattern.substr(0, 3) != "|1|") return pattern == name;
    std::string_view rest = pattern.substr(3);
    std::size_t bar = rest.find('|');
    if (bar == std::string_view::npos) return false;
    auto salt = codec::base64_decode(rest.substr(0, bar));
    auto hash = codec::base64_decode(rest.substr(bar + 1));
    if (!salt || !hash || hash.value().size() != 20) return false;
    std::uint8_t mac[20];
    if (!hmac(salt.value(), std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()),
              mac))
        return false;
    return codec::constant_time_equal(codec::ByteView(mac, 20), hash.value());
}

SshHostDecision ssh_known_hosts_decide(std::string_view text, std::string_view name, std::string_view key_type,
                                       std::string_view key_b64, const Sha1Hmac& hmac) {
    auto presented = codec::base64_decode(key_b64);
    if (!presented) return SshHostDecision::Refuse;
    auto presented_alg = blob_algorithm(presented.value());
    const std::string alg = presented_alg.value_or(std::string(key_type));
    bool matched = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == '#') continue;
        auto fields = ssh_split_spaces(line);
        if (fields.size() < 3) continue;
        bool host_matches = false;
        std::string_view hosts = fields[0];
        while (!host_matches) {
            std::size_t comma = hosts.find(',');
            host_matches = ssh_host_pattern_matches(hosts.substr(0, comma), name, hmac);
            if (comma == std::string_view::npos) break;
            hosts.remove_prefix(comma + 1);
        }
        if (!host_matches) continue;
        auto stored = codec::base64_decode(fields[2]);
        if (!stored) return SshHostDecision::Refuse;
        auto stored_alg = blob_algorithm(stored.value());
        if (!stored_alg) return SshHostDecision::Refuse;
        if (*stored_alg != alg) continue;
        if (stored.value() == presented.value())
            matched = true;
        else
            return SshHostDecision::Refuse;
    }
    return matched ? SshHostDecision::Match : SshHostDecision::Unknown;
}

bool ssh_known_hosts_accept(const std::string& path, std::string_view name, std::string_view key_type,
                            std::string_view key_b64, const Sha1Hmac& hmac) {
    std::string text;
    const int err = read_private_file(path, text);
    if (err != 0 && err != ENOENT) return false;
    // A key the file does not hold is refused like a changed one: nothing
    // vouches for it, and trusting it silently would let whoever answers
    // first stand in for the host from then on.
    return ssh_known_hosts_decide(text, name, key_type, key_b64, hmac) == SshHostDecision::Match;
}

}  // namespace tovu::net
