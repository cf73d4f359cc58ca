// The server side of the tovutp-v1 handshake fed a client's bytes: the
// input is everything the client sends, through a socket pair, and the
// server must end with a handshake_failed event (a forged client cannot
// finish) without reading past what it was sent.
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "crypto/mldsa.h"
#include "fuzz_input.h"
#include "net/transport_handshake.h"
#include "net/transport_server.h"

using namespace tovu::net;

namespace {

std::shared_ptr<TransportServerState> fuzz_server_state() {
    static const tovu::crypto::MlDsaKeyPair key = [] {
        std::array<std::uint8_t, 32> seed{};
        seed.fill(7);
        return tovu::crypto::mldsa_keygen(tovu::crypto::kMlDsa87, seed);
    }();
    auto state = std::make_shared<TransportServerState>();
    state->host_public = key.pk;
    state->host_signing = key.sk;
    state->handshake_limit = std::chrono::milliseconds(2000);
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // More than a hello and a key exchange only adds unread bytes.
    if (size > 4096) return 0;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t w = ::send(fds[0], data + sent, size - sent, MSG_NOSIGNAL);
        if (w <= 0) break;
        sent += static_cast<std::size_t>(w);
    }
    ::shutdown(fds[0], SHUT_WR);
    auto state = fuzz_server_state();
    transport_accept(fds[1], 1, state);  // closes fds[1]
    ::close(fds[0]);
    auto events = state->events.drain();
    FUZZ_CHECK(events.size() == 1);
    FUZZ_CHECK(events[0].rfind("handshake_failed:1:", 0) == 0);
    FUZZ_CHECK(state->client_count() == 0);
    return 0;
}
