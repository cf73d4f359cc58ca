// The SSH readers of text a peer or a known-hosts file controls: the
// server's inbox line of one data message, the "authfail:" event built
// from a client's user name, and the known-hosts decision (plain and
// hashed host patterns). Input: text, NUL, host name, NUL, key type, NUL,
// base64 key; the data and user-name readers take the whole input.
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

    std::string line = ssh_data_line(all);
    FUZZ_CHECK(tovu::text::utf8_valid(line));
    FUZZ_CHECK(line.empty() || (line.back() != '\r' && line.back() != '\n'));
    FUZZ_CHECK(line.size() <= 3 * size);

    std::string event = ssh_authfail_event(all);
    FUZZ_CHECK(event.rfind("authfail:", 0) == 0);
    FUZZ_CHECK(event.size() <= 9 + kSshAuthfailUserLimit);
    FUZZ_CHECK(tovu::text::utf8_valid(event));
    for (char c : event) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);

    auto pieces = tovu::fuzz::split_pieces(all, '\0', 4);
    while (pieces.size() < 4) pieces.emplace_back();
    (void)ssh_known_hosts_decide(pieces[0], pieces[1], pieces[2], pieces[3], fuzz_hmac);
    for (std::string_view pattern : tovu::fuzz::split_pieces(pieces[0], ',', 16))
        (void)ssh_host_pattern_matches(pattern, pieces[1], fuzz_hmac);
    return 0;
}
