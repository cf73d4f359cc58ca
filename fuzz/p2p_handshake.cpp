// The responder's side of the handshake fed outside bytes as messages 1 and
// 3 over a socket pair: it never crashes, answers every bad message 1
// without a message 2, and never accepts a peer it could not verify.
// Choice byte 1 builds a well-formed message 1 first and flips one byte.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "crypto/kem1024.h"
#include "fuzz_input.h"
#include "p2p/handshake.h"

using namespace tovu::p2p;
using namespace tovu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    constexpr std::uint32_t kMagic = 0x51564431;
    const std::uint8_t mode = in.byte();
    std::vector<std::uint8_t> input;
    if (mode & 1) {
        std::array<std::uint8_t, crypto::kKemSeedSize> seed{};
        seed[0] = mode;
        crypto::KemKeypair kem = crypto::qv_kem_keypair(seed);
        input.assign(kHandshakeMessage1Size, 0);
        std::memcpy(input.data(), "VED1", 4);
        std::memcpy(input.data() + 4, &kMagic, 4);
        input[8] = 1;
        std::memcpy(input.data() + 41, kem.public_key.data(), kem.public_key.size());
        const std::size_t flip = static_cast<std::size_t>(in.u64());
        if (mode & 2) input[flip % input.size()] ^= static_cast<std::uint8_t>(mode | 1);
    }
    auto rest = in.rest();
    input.insert(input.end(), rest.begin(), rest.end());
    if (input.size() > kHandshakeMessage1Size + kIdentityBlockSize) input.resize(kHandshakeMessage1Size + kIdentityBlockSize);

    int fd[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0) return 0;
    // Everything fits in the socket's buffer, so one thread can play both ends.
    std::size_t sent = 0;
    while (sent < input.size()) {
        ssize_t n = ::send(fd[1], input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd[1], SHUT_WR);

    std::array<std::uint8_t, 32> id_seed{};
    id_seed[0] = 9;
    crypto::IdentityKeypair id = crypto::qv_id_keypair(id_seed);
    HandshakeReplaySet replay;
    HandshakeContext ctx;
    ctx.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    ctx.replay = &replay;
    ctx.own_public_key = id.public_key;
    ctx.magic = kMagic;
    ctx.network = 1;
    net::FdStream stream(fd[0]);
    HandshakeResult r = qvp_handshake_responder(stream, ctx, id);
    FUZZ_CHECK(!r.ok());  // nobody here holds an identity that signs message 3
    FUZZ_CHECK(replay.size() == 0);
    if (r.error.text == "wrong protocol or network" || r.error.text == "kem pk") {
        std::uint8_t b = 0;
        FUZZ_CHECK(::recv(fd[1], &b, 1, MSG_DONTWAIT) <= 0);
    }
    ::close(fd[0]);
    ::close(fd[1]);
    return 0;
}
