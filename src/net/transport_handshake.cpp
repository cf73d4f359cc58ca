/*
 * Runs both ends of an encrypted request connection. The client sends a random value, the server
 * answers with its own, a fresh key and a signature, and the client returns a ciphertext from
 * which both derive the same keys. Each side then proves this with a keyed hash over a transcript
 * that grows message by message, so both must hash the same parts in the same order. After that
 * the server loops over sealed requests, handing each to the serving loop and waiting for its
 * reply, while the client makes a single exchange.
 */
#include "net/transport_handshake.h"

#include <array>
#include <vector>

#include "codec/bytes.h"
#include "codec/hex.h"
#include "crypto/blake3.h"
#include "crypto/hybrid768.h"
#include "crypto/keccak.h"
#include "crypto/random.h"
#include "net/stream.h"
#include "net/tcp.h"
#include "net/transport_frame.h"
#include "net/transport_record.h"
#include "net/transport_server.h"
#include "text/utf8.h"

namespace tovu::net {

namespace {

using Span = std::span<const std::uint8_t>;

std::array<std::uint8_t, 32> transcript(std::initializer_list<Span> parts) {
    std::vector<Span> list(parts);
    return crypto::sha3_256_parts(list);
}

std::string lossy_text(Span bytes) {
    return text::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Constant time, so that the duration does not tell how many leading bytes of a forged value were
// right.
bool same_mac(Span a, Span b) {
    return codec::constant_time_equal(codec::ByteView(a.data(), a.size()), codec::ByteView(b.data(), b.size()));
}

// Waits for the serving loop's reply, without a time limit: a handler may
// take as long as it likes, and may stop the server before it answers. A
// request the loop never takes (one left in a stopped server's inbox) has
// its channel closed, and is answered with the empty text.
std::string await_reply(ReplySlot& slot) {
    std::unique_lock<std::mutex> g(slot.lock);
    slot.ready.wait(g, [&] { return slot.reply.has_value() || slot.closed; });
    // A reply counts even if the channel was closed after it. It is moved out while the lock is
    // still held.
    return slot.reply ? std::move(*slot.reply) : std::string();
}

void request_loop(FdStream& stream, std::uint64_t number, TransportServerState& state, const TransportKeys& keys) {
    for (;;) {
        FrameRead frame = transport_read_frame(stream);
        // The stop flag is looked at after the read, so a request that arrives once the server is
        // stopping is dropped without an answer.
        if (!frame.error.empty() || state.stop.load()) return;
        RecordOpen opened = transport_open(keys[TransportKeys::kClientAead], keys[TransportKeys::kClientZivari], frame.body);
        // A record that does not open ends the connection, with no reply to the peer.
        if (!opened.error.empty()) return;
        // Shared by this thread and the reply's sender, so the slot lives until both are done with
        // it. The next frame is read only after this reply is written, so replies keep the order
        // of the requests.
        auto slot = std::make_shared<ReplySlot>();
        state.push_request(TransportRequest{number, lossy_text(opened.plain), ReplySender(slot)});
        const std::string reply = await_reply(*slot);
        // Each direction has its own pair of keys: requests are opened with the client's, replies
        // sealed with the server's.
        std::vector<std::uint8_t> sealed =
            transport_seal(keys[TransportKeys::kServerAead], keys[TransportKeys::kServerZivari],
                           Span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()));
        if (!transport_write_frame(stream, sealed).empty()) return;
    }
}

// The handshake's stage name on failure, empty on success.
std::string server_handshake(FdStream& stream, TransportServerState& state, std::optional<TransportKeys>& keys) {
    // The peer is unknown until the handshake ends: a frame longer than
    // the message it should hold is refused at its length, before any
    // buffer is taken for it.
    FrameRead hello = transport_read_frame(stream, kClientHelloSize);
    // A hello that is too long is caught here and one that is too short by the size test below;
    // both report the same stage.
    if (hello.error == kFrameTooLong) return "bad_client_hello_len";
    if (!hello.error.empty()) return "read_client_hello";
    if (hello.body.size() != kClientHelloSize) return "bad_client_hello_len";

    // Made for each connection, after the hello has passed its size check, so a malformed hello
    // costs no key generation. The long-term host key only signs; the shared secret comes from
    // this pair.
    crypto::HybridKemKeys eph = crypto::hybrid768_keygen();
    std::vector<std::uint8_t> eph_public = crypto::hybrid768_public_bytes(eph);
    std::array<std::uint8_t, 32> server_random{};
    crypto::os_random_bytes(server_random);
    // Covering the client's random value ties the signature to this connection, and covering the
    // ephemeral key ties that key to the host key.
    auto t1 = transcript({hello.body, server_random, eph_public, state.host_public});
    std::vector<std::uint8_t> sig = transport_sign(state.host_signing, t1);

    std::vector<std::uint8_t> msg;
    // The 4 stands for the two 2-byte length prefixes of the fields.
    msg.reserve(kServerHelloFixedSize + 4 + state.host_public.size() + sig.size());
    msg.insert(msg.end(), server_random.begin(), server_random.end());
    msg.insert(msg.end(), eph_public.begin(), eph_public.end());
    transport_put_field(msg, state.host_public);
    transport_put_field(msg, sig);
    if (!transport_write_frame(stream, msg).empty()) return "write_server_hello";

    FrameRead kex = transport_read_frame(stream, kClientKeyExchangeSize);
    if (kex.error == kFrameTooLong) return "bad_client_key_exchange_len";
    if (!kex.error.empty()) return "read_client_key_exchange";
    if (kex.body.size() != kClientKeyExchangeSize) return "bad_client_key_exchange_len";
    // Both views rest on the exact size test above, and point into `kex.body`, which has to live
    // until the last hash is made.
    Span ct(kex.body.data(), crypto::kHybrid768CiphertextSize);
    Span client_mac(kex.body.data() + crypto::kHybrid768CiphertextSize, 32);

    crypto::HybridDecapsulation shared = crypto::hybrid768_decapsulate(eph, ct);
    if (!shared.error.empty()) return "decapsulate";
    std::span<const std::uint8_t, 32> client_random(hello.body.data(), 32);
    // Filled before the client has proved anything, so the caller may use the keys only when the
    // returned text is empty.
    keys.emplace(transport_key_schedule(shared.secret.span(), client_random, server_random));
    auto t2 = transcript({t1, ct});
    auto expected = crypto::blake3_keyed_hash((*keys)[TransportKeys::kClientFinished], t2);
    // A match shows that the client derived the same keys from the same messages. The server sends
    // its own proof only after this.
    if (!same_mac(expected, client_mac)) return "client_finished_mismatch";
    // Takes in the client's proof too, so the server's last message covers everything exchanged
    // before it.
    auto t3 = transcript({t2, client_mac});
    auto server_mac = crypto::blake3_keyed_hash((*keys)[TransportKeys::kServerFinished], t3);
    if (!transport_write_frame(stream, server_mac).empty()) return "write_server_finished";
    return {};
}

}  // namespace

ServerHello parse_server_hello(std::span<const std::uint8_t> body) {
    ServerHello out;
    // One test covers both fixed-size views below. They and the two fields point into `body`, so
    // the result is valid only while the frame is kept.
    if (body.size() < kServerHelloFixedSize) {
        out.error = "truncated field";
        return out;
    }
    out.server_random = body.subspan(0, 32);
    out.ephemeral_public = body.subspan(32, crypto::kHybrid768PublicSize);
    std::size_t cursor = kServerHelloFixedSize;
    FieldRead host = transport_read_field(cursor, body);
    if (!host.error.empty()) {
        out.error = host.error;
        return out;
    }
    FieldRead sig = transport_read_field(cursor, body);
    if (!sig.error.empty()) {
        out.error = sig.error;
        return out;
    }
    // Set only once both fields have been read; after an error they stay empty.
    out.host_public = host.bytes;
    out.signature = sig.bytes;
    return out;
}

void transport_accept(int fd, std::uint64_t number, std::shared_ptr<TransportServerState> state,
                      std::shared_ptr<SourceSlots::Slot> handshaking) {
    FdStream stream(fd);
    // One point in time for the whole handshake, so a peer that sends a byte now and then does not
    // gain more time.
    stream.set_deadline(std::chrono::steady_clock::now() + state->handshake_limit);
    std::optional<TransportKeys> keys;
    std::string failed = server_handshake(stream, *state, keys);
    // Given back on success and failure alike, so the slot counts only handshakes under way.
    if (handshaking) handshaking->release();
    if (!failed.empty()) {
        // For connection 7 this reads, for example, "handshake_failed:7:decapsulate".
        state->events.push("handshake_failed:" + std::to_string(number) + ":" + failed);
        tcp_close(fd);
        return;
    }
    // A logged-on client may stay silent between requests, so reads no longer time out.
    stream.set_deadline(std::nullopt);
    // Added before "connect:" and removed before "disconnect:", so the state already agrees with
    // the event when it is read.
    state->client_added(number);
    state->events.push("connect:" + std::to_string(number));
    request_loop(stream, number, *state, *keys);
    state->client_removed(number);
    state->events.push("disconnect:" + std::to_string(number));
    tcp_close(fd);
}

namespace {

ConnectResult fail(int code, std::string why) {
    ConnectResult r;
    r.code = code;
    r.failure = std::move(why);
    return r;
}

ConnectResult client_exchange(FdStream& stream, const std::string& host, std::uint16_t port, std::string_view request,
                              const ConnectOptions& options) {
    std::array<std::uint8_t, 32> client_random{};
    crypto::os_random_bytes(client_random);
    if (!transport_write_frame(stream, client_random).empty()) return fail(kTransportFailed, "write client hello");

    // The general limit applies here, because the hello's size depends on the lengths of the host
    // key and the signature.
    FrameRead hello_frame = transport_read_frame(stream);
    if (!hello_frame.error.empty()) return fail(kTransportFailed, hello_frame.error);
    ServerHello hello = parse_server_hello(hello_frame.body);
    if (!hello.error.empty()) return fail(kTransportFailed, hello.error);

    auto t1 = transcript({client_random, hello.server_random, hello.ephemeral_public, hello.host_public});
    // Checked before the known hosts are consulted, so a key the peer cannot sign with is not
    // recorded. The key comes from the same message, so this alone does not show whose it is; the
    // lookup below ties it to the host and port.
    if (!transport_verify(hello.host_public, t1, hello.signature))
        return fail(kTransportSignatureInvalid, "SIGNATURE_INVALID");

    std::string name = host + ":" + std::to_string(port);
    std::string key_hex = codec::hex_encode_lower(hello.host_public);
    switch (known_hosts_check(options.known_hosts_path, name, key_hex)) {
        case KnownHost::Changed: return fail(kTransportHostKeyChanged, "HOST_KEY_CHANGED");
        case KnownHost::Unreadable: return fail(kTransportFailed, "known hosts unreadable");
        // The first contact accepts the key and records it; a different key under this name is
        // then refused as changed.
        case KnownHost::NotFound: known_hosts_append(options.known_hosts_path, name, key_hex); break;
        case KnownHost::Match: break;
    }

    crypto::HybridEncapsulation enc = crypto::hybrid768_encapsulate(hello.ephemeral_public);
    if (!enc.error.empty()) return fail(kTransportFailed, enc.error);
    std::span<const std::uint8_t, 32> server_random(hello.server_random.data(), 32);
    TransportKeys keys = transport_key_schedule(enc.secret.span(), client_random, server_random);
    auto t2 = transcript({t1, enc.ciphertext});
    auto client_mac = crypto::blake3_keyed_hash(keys[TransportKeys::kClientFinished], t2);
    // Ciphertext first, then the 32-byte proof, the order in which the server cuts the message.
    std::vector<std::uint8_t> kex(enc.ciphertext);
    kex.insert(kex.end(), client_mac.begin(), client_mac.end());
    if (!transport_write_frame(stream, kex).empty()) return fail(kTransportFailed, "write key exchange");

    FrameRead fin = transport_read_frame(stream);
    if (!fin.error.empty()) return fail(kTransportFailed, fin.error);
    if (fin.body.size() != kServerFinishedSize) return fail(kTransportFailed, "malformed ServerFinished");
    auto t3 = transcript({t2, client_mac});
    auto expected = crypto::blake3_keyed_hash(keys[TransportKeys::kServerFinished], t3);
    // Only a server that recovered the shared secret can pass this, so the request is not sent
    // before it.
    if (!same_mac(expected, fin.body)) return fail(kTransportFailed, "SERVER_FINISHED_MISMATCH");

    // The handshake is done; the reply may take as long as the handler.
    stream.set_deadline(std::nullopt);
    std::vector<std::uint8_t> sealed =
        transport_seal(keys[TransportKeys::kClientAead], keys[TransportKeys::kClientZivari],
                       Span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()));
    if (!transport_write_frame(stream, sealed).empty()) return fail(kTransportFailed, "write request");
    FrameRead reply = transport_read_frame(stream);
    if (!reply.error.empty()) return fail(kTransportFailed, reply.error);
    RecordOpen opened = transport_open(keys[TransportKeys::kServerAead], keys[TransportKeys::kServerZivari], reply.body);
    if (!opened.error.empty()) return fail(kTransportFailed, opened.error);
    ConnectResult ok;
    ok.code = kTransportOk;
    // The text may be empty on success: the server also answers so when a request's channel is
    // closed without a reply.
    ok.reply = lossy_text(opened.plain);
    return ok;
}

}  // namespace

ConnectResult transport_connect(const std::string& host, std::uint16_t port, std::string_view request,
                                const ConnectOptions& options) {
    // The limit is spent per address while connecting and starts again for the handshake below.
    int fd = tcp_connect(host, port, options.limit);
    if (fd < 0) return fail(kTransportFailed, "connect");
    FdStream stream(fd);
    stream.set_deadline(std::chrono::steady_clock::now() + options.limit);
    ConnectResult r = client_exchange(stream, host, port, request, options);
    // The stream does not own the descriptor, so it is closed here, once, whatever the exchange
    // returned.
    tcp_close(fd);
    return r;
}

}  // namespace tovu::net
