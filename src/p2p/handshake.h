// The VED1 handshake: three fixed-size messages in which the dialling node
// (initiator) and the accepting node (responder) agree a hybrid KEM secret,
// prove their ML-DSA-87 identities inside sealed identity blocks (the
// responder first) and derive the two directions' cipher states.
//
//   message 1 (1641): "VED1" | magic (u32 LE) | network | random (32) | KemPublic (1600)
//   message 2 (8867): random (32) | KemCiphertext (1600) | responder identity block (7235)
//   message 3 (7235): initiator identity block
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "crypto/identity.h"
#include "net/stream.h"
#include "p2p/cipher_state.h"

namespace tovu::p2p {

inline constexpr std::size_t kHandshakeMessage1Size = 1641;
inline constexpr std::size_t kHandshakeMessage2Size = 8867;
inline constexpr std::size_t kIdentityBlockSize = 7235;
inline constexpr std::size_t kIdentityBlockPlainSize = 7219;

using HandshakeRandom = std::array<std::uint8_t, 32>;

// The randoms of every handshake in progress on this node, in either role:
// one that comes back from a peer means the node reached itself.
class HandshakeReplaySet {
public:
    HandshakeReplaySet();
    bool contains(const HandshakeRandom& r) const;
    bool insert(const HandshakeRandom& r);
    void remove(const HandshakeRandom& r);
    std::size_t size() const;

private:
    struct Hash {
        std::uint64_t key = 0;
        std::size_t operator()(const HandshakeRandom& r) const;
    };
    struct Equal {
        bool operator()(const HandshakeRandom& a, const HandshakeRandom& b) const;
    };
    mutable std::mutex mu_;
    std::unordered_set<HandshakeRandom, Hash, Equal> set_;
};

// A fresh random held in the set for as long as the token lives.
class ReplayToken {
public:
    explicit ReplayToken(HandshakeReplaySet& set);
    ~ReplayToken();
    ReplayToken(const ReplayToken&) = delete;
    ReplayToken& operator=(const ReplayToken&) = delete;
    const HandshakeRandom& random() const { return random_; }

private:
    HandshakeReplaySet& set_;
    HandshakeRandom random_{};
};

struct HandshakeContext {
    std::chrono::steady_clock::time_point deadline;
    HandshakeReplaySet* replay = nullptr;
    std::vector<std::uint8_t> own_public_key;
    std::uint32_t magic = 0;
    std::uint8_t network = 0;
};

struct HandshakeError {
    enum class Kind { None, Io, Protocol, SelfConnection, UnexpectedPeer };
    Kind kind = Kind::None;
    // The stream's error text ("deadline", "end of stream", ...) or one of
    // "wrong protocol or network", "kem pk", "identity decrypt",
    // "identity size", "bad signature".
    std::string text;
};

struct HandshakeResult {
    std::vector<std::uint8_t> peer_public_key;
    std::unique_ptr<QvCipherState> send;
    std::unique_ptr<QvCipherState> receive;
    HandshakeError error;
    bool ok() const { return error.kind == HandshakeError::Kind::None; }
};

// The caller owns the stream and closes it on failure.
HandshakeResult qvp_handshake_initiator(net::FdStream& stream, const HandshakeContext& ctx,
                                        const crypto::IdentityKeypair& identity,
                                        const std::optional<std::vector<std::uint8_t>>& expected_peer);
HandshakeResult qvp_handshake_responder(net::FdStream& stream, const HandshakeContext& ctx,
                                        const crypto::IdentityKeypair& identity);

struct HandshakeKeys {
    codec::FixedBytes<32> responder_block;
    codec::FixedBytes<32> initiator_block;
};
HandshakeKeys qvp_handshake_keys(std::span<const std::uint8_t, 32> secret, std::span<const std::uint8_t, 32> transcript);

struct ConnectionKeys {
    codec::FixedBytes<64> direction1;
    codec::FixedBytes<64> direction2;
};
ConnectionKeys qvp_connection_keys(std::span<const std::uint8_t, 32> secret, std::span<const std::uint8_t, 32> transcript);

struct IdentityBlock {
    std::vector<std::uint8_t> block;
    std::vector<std::uint8_t> public_key;
    std::vector<std::uint8_t> signature;
    std::string error;  // opening: "identity decrypt", "identity size", "bad signature"
};
IdentityBlock qvp_identity_block_seal(std::span<const std::uint8_t, 32> block_key,
                                      std::span<const std::uint8_t, 32> transcript,
                                      const crypto::IdentityKeypair& identity, std::string_view context);
IdentityBlock qvp_identity_block_open(std::span<const std::uint8_t, 32> block_key,
                                      std::span<const std::uint8_t, 32> transcript, std::span<const std::uint8_t> block,
                                      std::string_view context);

}  // namespace tovu::p2p
