// The SSH readers of text a peer or a known-hosts file controls: the
// server's inbox line of one data message, the "authfail:" event built
// from a client's user name, and the known-hosts decision (plain and
// hashed host patterns). Input: text, NUL, host name, NUL, key type, NUL,
// base64 key; the data and user-name readers take the whole input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "net/ssh_known_hosts.h"
#include "net/ssh_server_session.h"
#include "text/utf8.h"

using namespace tovu::net;

namespace {

// A stand-in for HMAC-SHA1 that depends on key and data, so a hashed
// pattern can match when the input supplies the right hash.
bool fuzz_hmac(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data, std::uint8_t out[20]) {
    std::memset(out, 0, 20);
    for (std::size_t i = 0; i < key.size(); ++i) out[i % 20] ^= key[i];
    for (std::size_t i = 0; i < data.size(); ++i) out[(i + 7) % 20] += data[i];
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);

    // The input cut into packets at its 0x01 bytes: lines hold no line end,
    // are never empty, and the whole never grows past three bytes a byte.
    tovu::net::SshLineSplitter split;
    std::size_t total = 0;
    auto check = [&](std::string line) {
        FUZZ_CHECK(tovu::text::utf8_valid(line));
        FUZZ_CHECK(!line.empty() && line.find_first_of("\r\n") == std::string::npos);
        total += line.size();
    };
    for (std::size_t at = 0; at <= all.size();) {
        std::size_t cut = std::min(all.find('\x01', at), all.size());
        split.feed(all.substr(at, cut - at), check);
        at = cut + 1;
    }
    split.finish(check);
    FUZZ_CHECK(total <= 3 * size);

    std::string event = ssh_authfail_event(all);
    FUZZ_CHECK(event.rfind("authfail:", 0) == 0);
    FUZZ_CHECK(event.size() <= 9 + 3 * all.size());
    FUZZ_CHECK(tovu::text::utf8_valid(event));
    for (char c : event) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);

    auto pieces = tovu::fuzz::split_pieces(all, '\0', 4);
    while (pieces.size() < 4) pieces.emplace_back();
    (void)ssh_known_hosts_decide(pieces[0], pieces[1], pieces[2], pieces[3], fuzz_hmac);
    for (std::string_view pattern : tovu::fuzz::split_pieces(pieces[0], ',', 16))
        (void)ssh_host_pattern_matches(pattern, pieces[1], fuzz_hmac);
    return 0;
}
