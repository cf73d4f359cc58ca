// The p2p_ family: fourteen names. Identity fingerprints and seed lists
// work on their own; p2p_start runs a node whose handle the other eleven
// take, and the node's events wait in its channel until p2p_poll reads them.
#include <algorithm>
#include <array>
#include <cmath>
#include <variant>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "builtins/net/builtins_p2p_config.h"
#include "builtins/families.h"
#include "codec/hex.h"
#include "crypto/identity.h"
#include "crypto/random.h"
#include "p2p/frame.h"
#include "p2p/node.h"
#include "p2p/peer_address.h"
#include "p2p/seed_list.h"
#include "runtime/display.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

// Failures take two forms: this one raises a runtime error, while p2p_err_value returns an err
// value the program can inspect. p2p_seeds_sign raises for each bad argument, p2p_seeds_verify
// returns err values, and p2p_start raises only for its second argument.
BuiltinResult p2p_error(std::string message) { return BuiltinResult(Flow::runtime(std::move(message))); }
BuiltinResult p2p_err_value(std::string message) { return Value::err(Value::str(std::move(message))); }

// A missing argument reads as unit, so the parsers below need no length checks of their own. The
// result is a reference into args or to the static unit, and must not outlive args.
const Value& p2p_arg(const std::vector<Value>& args, std::size_t i) {
    static const Value unit = Value::unit();
    return i < args.size() ? args[i] : unit;
}

std::string p2p_shown(const Value& v) {
    std::string out;
    value_display(v, out);
    return out;
}

// A started node; both parts are empty once it was shut down, and the
// entry stays so that its handle keeps answering with failure results.
struct P2pNodeEntry : HandleEntry {
    // The entry owns the node: p2p_start fills this, p2p_shutdown moves it out, and p2p_node_call
    // tests it before use.
    std::unique_ptr<p2p::NodeHandle> node;
};

// The entry of a handle p2p_start returned, or the runtime error.
std::variant<P2pNodeEntry*, BuiltinResult> p2p_handle_lookup(Interpreter& in, const Value& handle) {
    if (!handle.is_str()) return p2p_error("not a p2p network handle: " + p2p_shown(handle));
    auto it = in.handles.find(handle.as_str());
    // The handle table holds entries by their base type, so the cast also turns down a handle that
    // exists but belongs to something other than a p2p node.
    auto* entry = it == in.handles.end() ? nullptr : dynamic_cast<P2pNodeEntry*>(it->second.get());
    if (!entry) return p2p_error("unknown p2p network handle: " + handle.as_str());
    return entry;
}

// This is 2 to the power 53. Up to here a double holds each whole number exactly, so an id given
// as a Number keeps its value.
constexpr double kP2pMaxId = 9007199254740992.0;

// Peer ids start at 1 here: 0 is refused along with fractions, negatives and values above
// kP2pMaxId.
std::optional<std::uint64_t> p2p_peer_arg(const Value& v) {
    auto n = p2p_whole(v, kP2pMaxId);
    if (!n || *n == 0) return std::nullopt;
    return n;
}

// Kinds 16 to 255 are accepted. 15 gives nullopt, as does 256, so a program can't send a kind
// below 16 through these built-ins.
std::optional<std::uint8_t> p2p_kind_arg(const Value& v) {
    auto n = p2p_whole(v, 255);
    if (!n || *n < 16) return std::nullopt;
    return static_cast<std::uint8_t>(*n);
}

// Payloads travel as hex text, two characters a byte, so an odd length is refused before decoding.
// The size limit is applied to the decoded bytes, not to the text.
std::optional<std::vector<std::uint8_t>> p2p_payload_arg(const Value& v) {
    if (!v.is_str() || v.as_str().size() % 2 != 0) return std::nullopt;
    auto b = codec::hex_decode(v.as_str());
    if (!b || b->size() > p2p::kFrameMaxPayload) return std::nullopt;
    return std::vector<std::uint8_t>(b->begin(), b->end());
}

// An id is exactly 64 hex characters, which decode to 32 bytes. The size is tested again after
// decoding because the copy below relies on it to stay inside id.
std::optional<p2p::MessageId> p2p_msg_id_arg(const Value& v) {
    if (!v.is_str() || v.as_str().size() != 64) return std::nullopt;
    auto b = codec::hex_decode(v.as_str());
    if (!b || b->size() != 32) return std::nullopt;
    p2p::MessageId id{};
    std::copy(b->begin(), b->end(), id.begin());
    return id;
}

// Unit or -1: none; a peer id: that peer; nothing else.
std::optional<std::optional<std::uint64_t>> p2p_optional_peer_arg(const Value& v) {
    if (v.kind() == Value::Unit) return std::optional<std::uint64_t>{};
    if (v.is_number() && v.as_number() == -1) return std::optional<std::uint64_t>{};
    auto p = p2p_peer_arg(v);
    if (!p) return std::nullopt;
    return std::optional<std::uint64_t>{*p};
}

// Builds the list p2p_poll hands out: the event's name first, the peer id second, then whatever
// the type adds. Programs read these by position, so a reordered field changes what they see.
// Payloads become lowercase hex.
Value p2p_event_value(const p2p::PeerEvent& e) {
    const Value id = Value::number(static_cast<double>(e.peer_id));
    switch (e.type) {
        case p2p::PeerEvent::Type::Connected:
            return Value::list({Value::str("connected"), id, Value::str(e.info.address), Value::boolean(e.info.inbound),
                                Value::str(e.info.fingerprint), Value::boolean(e.info.identity_expected)});
        case p2p::PeerEvent::Type::Disconnected:
            return Value::list({Value::str("disconnected"), id});
        case p2p::PeerEvent::Type::Message:
            return Value::list({Value::str("message"), id, Value::number(e.kind),
                                Value::str(codec::hex_encode_lower(e.payload))});
        // Stem leaves the switch for the return below it, which gives the function a result on
        // each path while the switch still lists the types one by one.
        case p2p::PeerEvent::Type::Stem:
            break;
    }
    return Value::list({Value::str("stem"), id, Value::str(codec::hex_encode_lower(e.payload))});
}

// Runs the calls that take a node handle. A bad handle raises an error, while bad arguments after
// it mostly give false or an empty text. The names are tested in turn and p2p_misbehaving is what
// remains at the end, so a name added to p2p_names without a branch here would run as that one.
BuiltinResult p2p_node_call(Interpreter& in, std::string_view name, const std::vector<Value>& args) {
    auto found = p2p_handle_lookup(in, p2p_arg(args, 0));
    if (auto* raised = std::get_if<BuiltinResult>(&found)) return std::move(*raised);
    P2pNodeEntry& entry = *std::get<P2pNodeEntry*>(found);
    if (name == "p2p_shutdown") {
        if (!entry.node) return Value::boolean(false);
        // The node leaves the entry before the shutdown starts, so the entry already reads as shut
        // down, and a second p2p_shutdown returns false. The local pointer destroys the handle
        // when this block ends.
        std::unique_ptr<p2p::NodeHandle> node = std::move(entry.node);
        node->drop_events();
        p2p::node_shutdown(*node);
        return Value::boolean(true);
    }
    const bool peers_or_poll = name == "p2p_peers" || name == "p2p_poll";
    const bool text_result = name == "p2p_netgroup" || name == "p2p_local_addr";
    // After a shutdown each call answers in the type it has on a running node: an empty list for
    // p2p_peers and p2p_poll, an empty text for the two text calls, false for the others.
    if (!entry.node) return peers_or_poll ? Value::list(std::vector<Value>{}) : text_result ? Value::str("") : Value::boolean(false);
    p2p::NodeHandle& node = *entry.node;
    if (name == "p2p_poll") {
        std::size_t max = 64;
        const Value& m = p2p_arg(args, 1);
        // The limit is 64 unless a whole number is given. 0 is raised to 1, and anything above
        // 1048576 falls back to 64 rather than to the upper bound, so 2000000 gives 64. The range
        // is settled before the cast to size_t.
        if (m.is_number() && std::isfinite(m.as_number()) && m.as_number() >= 0 &&
            m.as_number() == std::floor(m.as_number()))
            max = m.as_number() == 0 ? 1 : m.as_number() > 1048576 ? 64 : static_cast<std::size_t>(m.as_number());
        // The wait is in milliseconds, up to 3600000, which is one hour. A missing or unusable
        // value means no wait at all.
        auto wait = p2p_whole(p2p_arg(args, 2), 3600000);
        std::vector<Value> out;
        if (!node.events_open()) return Value::list(std::vector<Value>{});
        const auto now = std::chrono::steady_clock::now();
        // Only the first event is waited for. The loop below uses the present moment as its
        // deadline, so it takes what is ready and stops at the first empty answer. The waited
        // event counts towards max: with a limit of 3, at most two more follow.
        if (wait && *wait > 0)
            if (auto e = node.next_event(now + std::chrono::milliseconds(*wait))) out.push_back(p2p_event_value(*e));
        while (out.size() < max) {
            auto e = node.next_event(std::chrono::steady_clock::now());
            if (!e) break;
            out.push_back(p2p_event_value(*e));
        }
        return Value::list(std::move(out));
    }
    if (name == "p2p_send") {
        auto peer = p2p_peer_arg(p2p_arg(args, 1));
        auto kind = p2p_kind_arg(p2p_arg(args, 2));
        auto payload = p2p_payload_arg(p2p_arg(args, 3));
        if (!peer || !kind || !payload) return Value::boolean(false);
        // The peer is looked up in the node's current list, so an id that isn't there gives false.
        // The true below means that the message was passed to the node, and says nothing of its
        // arrival.
        const auto peers = p2p::node_peers(node);
        if (std::none_of(peers.begin(), peers.end(), [&](const p2p::PeerInfo& p) { return p.peer_id == *peer; }))
            return Value::boolean(false);
        p2p::node_send(node, *peer, *kind, std::move(*payload));
        return Value::boolean(true);
    }
    if (name == "p2p_broadcast") {
        auto kind = p2p_kind_arg(p2p_arg(args, 1));
        auto payload = p2p_payload_arg(p2p_arg(args, 2));
        // An absent peer to skip is fine, but an unusable one refuses the whole broadcast instead
        // of sending to everyone.
        auto skip = p2p_optional_peer_arg(p2p_arg(args, 3));
        if (!kind || !payload || !skip) return Value::boolean(false);
        p2p::node_broadcast(node, *kind, std::move(*payload), *skip);
        return Value::boolean(true);
    }
    if (name == "p2p_relay") {
        auto id = p2p_msg_id_arg(p2p_arg(args, 1));
        auto payload = p2p_payload_arg(p2p_arg(args, 2));
        auto kind = p2p_kind_arg(p2p_arg(args, 3));
        auto source = p2p_optional_peer_arg(p2p_arg(args, 4));
        if (!id || !payload || !kind || !source) return Value::boolean(false);
        p2p::node_relay(node, *id, std::move(*payload), *kind, *source);
        return Value::boolean(true);
    }
    if (name == "p2p_mark_fluffed") {
        auto id = p2p_msg_id_arg(p2p_arg(args, 1));
        if (!id) return Value::boolean(false);
        p2p::node_mark_fluffed(node, *id);
        return Value::boolean(true);
    }
    if (name == "p2p_peers") {
        std::vector<Value> out;
        for (const p2p::PeerInfo& p : p2p::node_peers(node))
            out.push_back(Value::list({Value::number(static_cast<double>(p.peer_id)), Value::str(p.address),
                                       Value::boolean(p.inbound), Value::str(p.fingerprint),
                                       Value::boolean(p.identity_expected),
                                       Value::number(static_cast<double>(p.connected_for))}));
        return Value::list(std::move(out));
    }
    if (name == "p2p_netgroup") {
        // This uses p2p_whole directly, so 0 passes the argument check here, unlike in the calls
        // that go through p2p_peer_arg. A node without an answer also gives the empty text.
        auto peer = p2p_whole(p2p_arg(args, 1), kP2pMaxId);
        if (!peer) return Value::str("");
        return Value::str(p2p::node_netgroup(node, *peer).value_or(""));
    }
    if (name == "p2p_local_addr") return Value::str(p2p::node_local_addr(node).value_or(""));
    // p2p_misbehaving
    auto peer = p2p_peer_arg(p2p_arg(args, 1));
    // The bound is the largest 32-bit unsigned value, so the cast below can't cut the points
    // short.
    auto points = p2p_whole(p2p_arg(args, 2), 4294967295.0);
    if (!peer || !points) return Value::boolean(false);
    p2p::node_misbehaving(node, *peer, static_cast<std::uint32_t>(*points));
    return Value::boolean(true);
}

std::optional<std::array<std::uint8_t, 32>> p2p_seed_arg(const Value& v) {
    if (!v.is_str() || v.as_str().size() != 64) return std::nullopt;
    auto b = codec::hex_decode(v.as_str());
    if (!b || b->size() != 32) return std::nullopt;
    std::array<std::uint8_t, 32> seed{};
    std::copy(b->begin(), b->end(), seed.begin());
    return seed;
}

// Derives the key pair from the seed and returns the fingerprint of its public half. An unusable
// seed gives an empty text, not an error.
BuiltinResult p2p_fingerprint(const std::vector<Value>& args) {
    auto seed = p2p_seed_arg(p2p_arg(args, 0));
    if (!seed) return Value::str("");
    crypto::IdentityKeypair id = crypto::qv_id_keypair(*seed);
    // The decoded seed is wiped as soon as the keys are made; nothing after this line may read it.
    codec::wipe_bytes(seed->data(), seed->size());
    return Value::str(crypto::mldsa_key_fingerprint(id.public_key));
}

// Checks and collects everything before signing, so one bad entry ends the call with no list
// produced. The result is the signed list's bytes as lowercase hex, the form p2p_seeds_verify and
// the seeds_hex config key read.
BuiltinResult p2p_seeds_sign(const std::vector<Value>& args) {
    const std::string prefix = "p2p_seeds_sign: ";
    auto network = p2p_whole(p2p_arg(args, 0), 255);
    if (!network) return p2p_error(prefix + "network must be an integer 0..255");
    auto issued = p2p_whole(p2p_arg(args, 1), 9007199254740992.0);
    if (!issued) return p2p_error(prefix + "issued_at must be a non-negative integer");
    const Value& list = p2p_arg(args, 2);
    if (!list.is_list()) return p2p_error(prefix + "entries must be a list of [addr, identity_pk_hex]");
    if (list.as_list().size() > p2p::kSeedListMaxEntries) return p2p_error(prefix + "too many seeds");
    std::vector<p2p::SeedEntry> entries;
    for (const Value& e : list.as_list().items()) {
        if (!e.is_list() || e.as_list().size() != 2) return p2p_error(prefix + "each entry must be [addr, identity_pk_hex]");
        const Value& addr = e.as_list().items()[0];
        const Value& key = e.as_list().items()[1];
        if (!addr.is_str() || !p2p::peer_address_is_valid(addr.as_str())) return p2p_error(prefix + "invalid seed address");
        auto pk = key.is_str() ? codec::hex_decode(key.as_str()) : std::nullopt;
        if (!pk || pk->size() != crypto::kIdentityPublicSize) return p2p_error(prefix + "invalid identity public key");
        entries.push_back({addr.as_str(), std::vector<std::uint8_t>(pk->begin(), pk->end())});
    }
    // The secret seed is decoded last, after the other arguments have passed, so none of the
    // earlier error returns leaves with a decoded seed in memory.
    auto seed = p2p_seed_arg(p2p_arg(args, 3));
    if (!seed) return p2p_error(prefix + "authority_seed_hex must be 64 hex chars");
    crypto::IdentityKeypair authority = crypto::qv_id_keypair(*seed);
    codec::wipe_bytes(seed->data(), seed->size());
    p2p::SeedList signed_list =
        p2p::seed_list_sign(static_cast<std::uint8_t>(*network), *issued, std::move(entries), authority);
    return Value::str(codec::hex_encode_lower(p2p::seed_list_to_bytes(signed_list)));
}

// Parsing comes before the signature check, and the entries handed back are those seed_list_verify
// returned. A list that can't be read and one whose signature fails give different messages. On
// success the value holds the network, the issue time and the address and key pairs.
BuiltinResult p2p_seeds_verify(const std::vector<Value>& args) {
    const Value& text = p2p_arg(args, 0);
    auto bytes = text.is_str() ? codec::hex_decode(text.as_str()) : std::nullopt;
    if (!bytes) return p2p_err_value("malformed seed list");
    const Value& key = p2p_arg(args, 1);
    auto pk = key.is_str() ? codec::hex_decode(key.as_str()) : std::nullopt;
    if (!pk || pk->size() != crypto::kIdentityPublicSize) return p2p_err_value("malformed authority public key");
    auto list = p2p::seed_list_parse(*bytes);
    if (!list) return p2p_err_value("malformed seed list");
    auto entries = p2p::seed_list_verify(*list, *pk);
    if (!entries) return p2p_err_value("bad signature");
    std::vector<Value> items;
    for (const p2p::SeedEntry& e : *entries)
        items.push_back(Value::list({Value::str(e.address), Value::str(codec::hex_encode_lower(e.identity))}));
    return Value::ok(Value::list({Value::number(list->network), Value::number(static_cast<double>(list->issued_at)),
                                  Value::list(std::move(items))}));
}

// Parses the config, makes the data folder, starts the node and files it under a new handle. The
// entry is stored only after the start succeeded, so a failed start adds no handle.
BuiltinResult p2p_start(Interpreter& in, const std::vector<Value>& args) {
    auto parsed = p2p_config_parse(p2p_arg(args, 0));
    if (auto* message = std::get_if<std::string>(&parsed)) return p2p_err_value(*message);
    const Value& target = p2p_arg(args, 1);
    // Only unit or an empty text is accepted as the delivery target; events are read through
    // p2p_poll.
    if (!(target.kind() == Value::Unit || (target.is_str() && target.as_str().empty())))
        return p2p_error("p2p_start: " + p2p_shown(target) +
                         " is not a channel send handle (channel delivery is not wired yet: pass \"\" and use "
                         "p2p_poll)");
    auto& config = std::get<0>(parsed).first;
    std::error_code ec;
    // An existing folder is no error here, so a restart on the same data_dir passes.
    std::filesystem::create_directories(config.data_dir, ec);
    if (ec) return p2p_err_value("data_dir: " + ec.message());
    p2p::NodeStartResult started = p2p::node_start(std::move(config), std::get<0>(parsed).second);
    if (!started.handle) return p2p_err_value("start: " + started.error);
    // The handle is 16 random bytes written as 32 hex characters, which makes it hard to guess and
    // a clash with another entry very unlikely.
    std::array<std::uint8_t, 16> raw{};
    crypto::os_random_bytes(raw);
    const std::string handle = codec::hex_encode_lower(raw);
    auto entry = std::make_shared<P2pNodeEntry>();
    entry->node = std::move(started.handle);
    in.handles[handle] = std::move(entry);
    return Value::ok(Value::str(handle));
}

// The views point at string literals, so they stay valid for the whole run. This set decides which
// names p2p_builtin answers to.
const std::set<std::string_view>& p2p_names() {
    static const std::set<std::string_view> names{
        "p2p_start",  "p2p_poll",      "p2p_send",     "p2p_broadcast",   "p2p_relay",
        "p2p_mark_fluffed", "p2p_peers", "p2p_netgroup", "p2p_local_addr", "p2p_misbehaving",
        "p2p_shutdown", "p2p_fingerprint", "p2p_seeds_sign", "p2p_seeds_verify"};
    return names;
}

}  // namespace

std::vector<std::string_view> p2p_family_names() { return {p2p_names().begin(), p2p_names().end()}; }

// Returns nullopt for a name outside the family. The capability is checked before any argument is
// read and covers the whole family, including the calls that need no node; when granted_caps is
// not set, there is no check.
FamilyAnswer p2p_builtin(Interpreter& in, std::string_view name, const std::vector<Value>& args) {
    if (!p2p_names().count(name)) return std::nullopt;
    if (in.granted_caps && !in.granted_caps->count("p2p")) return p2p_error("capability \"p2p\" not granted");
    if (name == "p2p_fingerprint") return p2p_fingerprint(args);
    if (name == "p2p_seeds_sign") return p2p_seeds_sign(args);
    if (name == "p2p_seeds_verify") return p2p_seeds_verify(args);
    if (name == "p2p_start") return p2p_start(in, args);
    return p2p_node_call(in, name, args);
}

}  // namespace tovu::runtime
