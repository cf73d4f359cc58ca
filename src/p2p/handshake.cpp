/*
 * Runs both roles of the three-message handshake over a blocking exchange and turns the shared
 * secret into a send and a receive state. Each role feeds the same bytes into a chain of
 * transcript hashes, th1 to th3, where each hash covers the one before it; the identity blocks are
 * sealed and signed over th1 and th2, and the connection keys come from th3. A difference in what
 * the two ends saw therefore makes a later step fail or leaves them with different keys. The
 * randoms of running handshakes sit in a shared, locked set through which a node notices that it
 * has reached itself.
 */
#include "p2p/handshake.h"

#include <algorithm>
#include <cstring>

#include "codec/bytes.h"
#include "crypto/aead.h"
#include "crypto/kem1024.h"
#include "crypto/random.h"
#include "p2p/frame.h"

namespace tovu::p2p {

namespace {

constexpr std::string_view kHsKemContext = "QV1/p2p/kem";
constexpr std::string_view kHsResponderContext = "p2p-hs-r";
constexpr std::string_view kHsInitiatorContext = "p2p-hs-i";
// One fixed nonce is enough because each block key seals a single identity block and is derived
// from that handshake's own secret and transcript. Sealing a second message under the same block
// key would repeat the nonce and break the encryption.
constexpr std::array<std::uint8_t, 24> kHsZeroNonce{};

using Clock = std::chrono::steady_clock;

// A failed result has null send and receive states, so callers must test ok() before using them.
HandshakeResult hs_fail(HandshakeError::Kind kind, std::string text) {
    HandshakeResult r;
    r.error = HandshakeError{kind, std::move(text)};
    return r;
}

HandshakeResult hs_io(std::string text) { return hs_fail(HandshakeError::Kind::Io, std::move(text)); }
HandshakeResult hs_protocol(std::string text) { return hs_fail(HandshakeError::Kind::Protocol, std::move(text)); }

// A write limit: the time left to the deadline, never below 1 ms.
Clock::duration hs_write_limit(Clock::time_point deadline) {
    return std::max<Clock::duration>(deadline - Clock::now(), std::chrono::milliseconds(1));
}

// Writes the whole message within `limit` of now.
std::string hs_write(net::FdStream& s, std::span<const std::uint8_t> bytes, Clock::duration limit) {
    s.set_deadline(Clock::now() + limit);
    std::string e = s.write_all(bytes);
    s.set_deadline(std::nullopt);
    // The same wording as in the read path, so callers see one text for a timeout in either
    // direction.
    if (e == "timed out") return "deadline";
    return e;
}

bool hs_same_key(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return codec::constant_time_equal(a, b);
}

codec::FixedBytes<32> hs_th(std::string_view label, crypto::Bytes a, crypto::Bytes b, crypto::Bytes c) {
    return qvp_kdf32(label, {a, b, c});
}

HandshakeResult hs_finish(std::vector<std::uint8_t> peer_key, std::span<const std::uint8_t, 32> secret,
                          std::span<const std::uint8_t, 32> th3, bool initiator) {
    ConnectionKeys keys = qvp_connection_keys(secret, th3);
    HandshakeResult r;
    r.peer_public_key = std::move(peer_key);
    auto d1 = std::make_unique<QvCipherState>(qvp_cipher_state_new(keys.direction1.span(), kDirectionInitiator));
    auto d2 = std::make_unique<QvCipherState>(qvp_cipher_state_new(keys.direction2.span(), kDirectionResponder));
    // Direction 1 runs from initiator to responder. The initiator sends with it and the responder
    // receives with it, so swapping the flag at one end would leave both ends sending under the
    // same keys.
    r.send = initiator ? std::move(d1) : std::move(d2);
    r.receive = initiator ? std::move(d2) : std::move(d1);
    return r;
}

}  // namespace

// The set copies its hasher when it is built, so the random key cannot be put in afterwards. The
// set starts with a placeholder hasher and is replaced, while still empty, by one that holds the
// key.
HandshakeReplaySet::HandshakeReplaySet() : set_(16, Hash{}, Equal{}) {
    Hash h;
    std::array<std::uint8_t, 8> k{};
    crypto::os_random_bytes(k);
    std::memcpy(&h.key, k.data(), 8);
    set_ = std::unordered_set<HandshakeRandom, Hash, Equal>(16, h, Equal{});
}

// FNV-1a over the 32 bytes, with the key mixed into the starting value so that bucket positions
// differ between sets. The last shift folds high bits into the low ones.
std::size_t HandshakeReplaySet::Hash::operator()(const HandshakeRandom& r) const {
    std::uint64_t h = key ^ 0xcbf29ce484222325ull;
    for (std::uint8_t b : r) h = (h ^ b) * 0x100000001b3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

bool HandshakeReplaySet::Equal::operator()(const HandshakeRandom& a, const HandshakeRandom& b) const {
    return codec::constant_time_equal(a, b);
}

bool HandshakeReplaySet::contains(const HandshakeRandom& r) const {
    std::lock_guard<std::mutex> lock(mu_);
    return set_.count(r) != 0;
}

// Returns false when the random is already present, which the token's constructor relies on to
// draw again.
bool HandshakeReplaySet::insert(const HandshakeRandom& r) {
    std::lock_guard<std::mutex> lock(mu_);
    return set_.insert(r).second;
}

void HandshakeReplaySet::remove(const HandshakeRandom& r) {
    std::lock_guard<std::mutex> lock(mu_);
    set_.erase(r);
}

std::size_t HandshakeReplaySet::size() const {
    std::lock_guard<std::mutex> lock(mu_);
    return set_.size();
}

ReplayToken::ReplayToken(HandshakeReplaySet& set) : set_(set) {
    // A collision of 32 random bytes does not happen; drawing again keeps
    // the token's removal from dropping another handshake's entry.
    do crypto::os_random_bytes(random_);
    while (!set_.insert(random_));
}

// Runs on every return path of a handshake, so a failed one leaves no entry behind. The set must
// outlive the token, which holds it by reference.
ReplayToken::~ReplayToken() { set_.remove(random_); }

HandshakeKeys qvp_handshake_keys(std::span<const std::uint8_t, 32> secret, std::span<const std::uint8_t, 32> transcript) {
    codec::FixedBytes<64> out;
    // One 64-byte output is split in two: bytes 0 to 31 seal the responder's block and bytes 32 to
    // 63 the initiator's.
    crypto::shake_kdf("QV1/p2p/hs-keys", {secret, transcript}, std::span<std::uint8_t>(out.data, 64));
    HandshakeKeys k;
    std::memcpy(k.responder_block.data, out.data, 32);
    std::memcpy(k.initiator_block.data, out.data + 32, 32);
    return k;
}

ConnectionKeys qvp_connection_keys(std::span<const std::uint8_t, 32> secret, std::span<const std::uint8_t, 32> transcript) {
    codec::FixedBytes<128> out;
    crypto::shake_kdf("QV1/p2p/keys", {secret, transcript}, std::span<std::uint8_t>(out.data, 128));
    ConnectionKeys k;
    // The output holds both AEAD keys first and then both helix keys, while a cipher state wants
    // its own pair together. Direction 1 takes bytes 0 to 31 and 64 to 95, direction 2 takes 32 to
    // 63 and 96 to 127. Changing this order at one end only gives the two ends different keys.
    std::memcpy(k.direction1.data, out.data, 32);
    std::memcpy(k.direction1.data + 32, out.data + 64, 32);
    std::memcpy(k.direction2.data, out.data + 32, 32);
    std::memcpy(k.direction2.data + 32, out.data + 96, 32);
    return k;
}

IdentityBlock qvp_identity_block_seal(std::span<const std::uint8_t, 32> block_key,
                                      std::span<const std::uint8_t, 32> transcript,
                                      const crypto::IdentityKeypair& identity, std::string_view context) {
    IdentityBlock b;
    std::vector<std::uint8_t> message(transcript.begin(), transcript.end());
    // The signature covers the transcript followed by the signer's public key. The context names
    // the role, so a responder's signature does not verify as an initiator's.
    message.insert(message.end(), identity.public_key.begin(), identity.public_key.end());
    b.signature = crypto::qv_id_sign(identity, context, message);
    // The key and signature are also returned in the clear because the caller hashes them into the
    // next transcript; the other end gets the same values by opening the block.
    b.public_key = identity.public_key;
    codec::SecureBytes plain(b.public_key.begin(), b.public_key.end());
    plain.insert(plain.end(), b.signature.begin(), b.signature.end());
    // The plaintext of 7219 bytes grows by the 16-byte tag to the 7235 bytes of an identity block.
    b.block = crypto::xchacha_seal_aad(block_key, kHsZeroNonce, transcript, plain);
    return b;
}

IdentityBlock qvp_identity_block_open(std::span<const std::uint8_t, 32> block_key,
                                      std::span<const std::uint8_t, 32> transcript, std::span<const std::uint8_t> block,
                                      std::string_view context) {
    IdentityBlock b;
    auto plain = crypto::xchacha_open_aad(block_key, kHsZeroNonce, transcript, block);
    if (!plain) {
        b.error = "identity decrypt";
        return b;
    }
    // The split below uses fixed offsets, so the size must be exact first.
    if (plain->size() != kIdentityBlockPlainSize) {
        b.error = "identity size";
        return b;
    }
    b.public_key.assign(plain->begin(), plain->begin() + crypto::kIdentityPublicSize);
    b.signature.assign(plain->begin() + crypto::kIdentityPublicSize, plain->end());
    std::vector<std::uint8_t> message(transcript.begin(), transcript.end());
    message.insert(message.end(), b.public_key.begin(), b.public_key.end());
    if (!crypto::mldsa_verify_detached(b.public_key, context, message, b.signature)) {
        // The key and signature are dropped so that an identity that was not proved does not reach
        // the caller along with the error.
        b.public_key.clear();
        b.signature.clear();
        b.error = "bad signature";
    }
    return b;
}

HandshakeResult qvp_handshake_initiator(net::FdStream& stream, const HandshakeContext& ctx,
                                        const crypto::IdentityKeypair& identity,
                                        const std::optional<std::vector<std::uint8_t>>& expected_peer) {
    // The random enters the set before message 1 leaves, so a responder on this node that shares
    // the set finds it there. The token lives until the function returns.
    ReplayToken token(*ctx.replay);
    crypto::KemKeypair kem = crypto::kem_keypair_random();

    std::vector<std::uint8_t> m1(kHandshakeMessage1Size);
    std::memcpy(m1.data(), "VED1", 4);
    for (int i = 0; i < 4; ++i) m1[4 + i] = static_cast<std::uint8_t>(ctx.magic >> (8 * i));
    m1[8] = ctx.network;
    // The random starts at 9, after the tag (4), the magic (4) and the network byte (1), and the
    // KEM key at 41; with its 1600 bytes the message is 1641 long.
    std::memcpy(m1.data() + 9, token.random().data(), 32);
    std::memcpy(m1.data() + 41, kem.public_key.data(), crypto::kKemPublicSize);
    // Message 3 gets the same write limit as message 1: a responder that
    // answered in time is given that long again to take the initiator's identity.
    const Clock::duration write_limit = hs_write_limit(ctx.deadline);
    if (auto e = hs_write(stream, m1, write_limit); !e.empty()) return hs_io(e);

    std::vector<std::uint8_t> m2(kHandshakeMessage2Size);
    if (auto e = qvp_read_exact_deadline(stream, m2, ctx.deadline); !e.empty()) return hs_io(e);
    HandshakeRandom responder_random{};
    std::memcpy(responder_random.data(), m2.data(), 32);
    // Besides an echo of its own random, this catches the random of any other handshake running
    // with the same set.
    if (codec::constant_time_equal(responder_random, token.random()) || ctx.replay->contains(responder_random))
        return hs_fail(HandshakeError::Kind::SelfConnection, "self connection");

    std::span<const std::uint8_t> ciphertext(m2.data() + 32, crypto::kKemCiphertextSize);
    crypto::KemDecapsulation dec = crypto::kem1024_decapsulate(kem, ciphertext, crypto::as_bytes(kHsKemContext));
    if (!dec.error.empty()) return hs_protocol("kem pk");
    // The hash takes in the whole of message 1, so a change to the magic, network, random or KEM
    // key on the way gives the two ends different block keys, and the responder's block does not
    // open.
    codec::FixedBytes<32> th1 = hs_th("QV1/p2p/th1", m1, responder_random, ciphertext);
    HandshakeKeys block_keys = qvp_handshake_keys(dec.secret.span(), th1.span());

    IdentityBlock responder = qvp_identity_block_open(
        block_keys.responder_block.span(), th1.span(),
        std::span<const std::uint8_t>(m2.data() + 32 + crypto::kKemCiphertextSize, kIdentityBlockSize),
        kHsResponderContext);
    if (!responder.error.empty()) return hs_protocol(responder.error);
    // The randoms only reveal handshakes still in the set; comparing the identity keys also
    // recognises this node by its key. It comes after the block is opened, when the signature has
    // proved the key.
    if (hs_same_key(responder.public_key, ctx.own_public_key))
        return hs_fail(HandshakeError::Kind::SelfConnection, "self connection");
    // This check stands before message 3, so a peer other than the expected one does not receive
    // the initiator's identity.
    if (expected_peer && !hs_same_key(responder.public_key, *expected_peer))
        return hs_fail(HandshakeError::Kind::UnexpectedPeer, "unexpected peer");

    codec::FixedBytes<32> th2 = hs_th("QV1/p2p/th2", th1.span(), responder.public_key, responder.signature);
    IdentityBlock own = qvp_identity_block_seal(block_keys.initiator_block.span(), th2.span(), identity,
                                                kHsInitiatorContext);
    if (auto e = hs_write(stream, own.block, write_limit); !e.empty()) return hs_io(e);
    // There is no reply to message 3. Success here means that it was written, not that the
    // responder accepted it; a refusal shows only in later use of the stream.
    codec::FixedBytes<32> th3 = hs_th("QV1/p2p/th3", th2.span(), own.public_key, own.signature);
    return hs_finish(std::move(responder.public_key), dec.secret.span(), th3.span(), true);
}

HandshakeResult qvp_handshake_responder(net::FdStream& stream, const HandshakeContext& ctx,
                                        const crypto::IdentityKeypair& identity) {
    std::vector<std::uint8_t> m1(kHandshakeMessage1Size);
    if (auto e = qvp_read_exact_deadline(stream, m1, ctx.deadline); !e.empty()) return hs_io(e);
    std::uint32_t magic = 0;
    for (int i = 0; i < 4; ++i) magic |= static_cast<std::uint32_t>(m1[4 + i]) << (8 * i);
    // The cheap comparisons come first, so a peer of another protocol or network costs no KEM work
    // and gets no answer.
    if (std::memcmp(m1.data(), "VED1", 4) != 0 || magic != ctx.magic || m1[8] != ctx.network)
        return hs_protocol("wrong protocol or network");
    HandshakeRandom initiator_random{};
    std::memcpy(initiator_random.data(), m1.data() + 9, 32);
    // A random found in the set was issued by this node, so the dialler is the node itself. The
    // check comes before the responder adds its own token.
    if (ctx.replay->contains(initiator_random))
        return hs_fail(HandshakeError::Kind::SelfConnection, "self connection");
    std::span<const std::uint8_t> kem_public(m1.data() + 41, crypto::kKemPublicSize);
    // A malformed KEM key is refused before a token is drawn or anything is encapsulated to it.
    if (!crypto::kem_public_from_bytes(kem_public)) return hs_protocol("kem pk");

    ReplayToken token(*ctx.replay);
    auto enc = crypto::kem_encapsulate(kem_public, crypto::as_bytes(kHsKemContext));
    if (!enc) return hs_protocol("kem pk");
    // The parts must be the same and in the same order as on the initiator's side: message 1, the
    // responder's random, the ciphertext.
    codec::FixedBytes<32> th1 = hs_th("QV1/p2p/th1", m1, token.random(), enc->ciphertext);
    HandshakeKeys block_keys = qvp_handshake_keys(enc->secret.span(), th1.span());
    IdentityBlock own = qvp_identity_block_seal(block_keys.responder_block.span(), th1.span(), identity,
                                                kHsResponderContext);

    std::vector<std::uint8_t> m2;
    m2.reserve(kHandshakeMessage2Size);
    // The initiator reads by fixed offsets: the random at 0, the ciphertext at 32 and the block at
    // 1632, which makes 8867 bytes in all.
    m2.insert(m2.end(), token.random().begin(), token.random().end());
    m2.insert(m2.end(), enc->ciphertext.begin(), enc->ciphertext.end());
    m2.insert(m2.end(), own.block.begin(), own.block.end());
    if (auto e = hs_write(stream, m2, hs_write_limit(ctx.deadline)); !e.empty()) return hs_io(e);
    codec::FixedBytes<32> th2 = hs_th("QV1/p2p/th2", th1.span(), own.public_key, own.signature);

    std::vector<std::uint8_t> m3(kIdentityBlockSize);
    // Messages 1 and 3 are read against the same deadline, so time spent on the first is not given
    // back for the last.
    if (auto e = qvp_read_exact_deadline(stream, m3, ctx.deadline); !e.empty()) return hs_io(e);
    // The initiator's block opens only under th2, which covers the responder's key and signature,
    // so it cannot be taken from another handshake.
    IdentityBlock initiator = qvp_identity_block_open(block_keys.initiator_block.span(), th2.span(), m3,
                                                      kHsInitiatorContext);
    if (!initiator.error.empty()) return hs_protocol(initiator.error);
    if (hs_same_key(initiator.public_key, ctx.own_public_key))
        return hs_fail(HandshakeError::Kind::SelfConnection, "self connection");
    codec::FixedBytes<32> th3 = hs_th("QV1/p2p/th3", th2.span(), initiator.public_key, initiator.signature);
    // Keys are derived only after the initiator's identity is verified, and the false flag makes
    // direction 2 the sending one.
    return hs_finish(std::move(initiator.public_key), enc->secret.span(), th3.span(), false);
}

}  // namespace tovu::p2p
