// The p2p_ family: fourteen names. Identity fingerprints and seed lists
// work on their own; starting a node reports that no node can run in this
// build, so the node table stays empty and every handle is unknown.
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "builtins/builtins_p2p_config.h"
#include "builtins/families.h"
#include "codec/hex.h"
#include "crypto/identity.h"
#include "p2p/peer_address.h"
#include "p2p/seed_list.h"
#include "runtime/display.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

constexpr const char* kP2pNoNode = "the peer-to-peer node is not part of this build";

BuiltinResult p2p_error(std::string message) { return BuiltinResult(Flow::runtime(std::move(message))); }
BuiltinResult p2p_err_value(std::string message) { return Value::err(Value::str(std::move(message))); }

const Value& p2p_arg(const std::vector<Value>& args, std::size_t i) {
    static const Value unit = Value::unit();
    return i < args.size() ? args[i] : unit;
}

std::string p2p_shown(const Value& v) {
    std::string out;
    value_display(v, out);
    return out;
}

// The node built-ins: resolving the handle raises for anything but a handle
// p2p_start returned, and it never returns one here.
BuiltinResult p2p_handle_unknown(const Value& handle) {
    if (!handle.is_str()) return p2p_error("not a p2p network handle: " + p2p_shown(handle));
    return p2p_error("unknown p2p network handle: " + handle.as_str());
}

std::optional<std::array<std::uint8_t, 32>> p2p_seed_arg(const Value& v) {
    if (!v.is_str() || v.as_str().size() != 64) return std::nullopt;
    auto b = codec::hex_decode(v.as_str());
    if (!b || b->size() != 32) return std::nullopt;
    std::array<std::uint8_t, 32> seed{};
    std::copy(b->begin(), b->end(), seed.begin());
    return seed;
}

BuiltinResult p2p_fingerprint(const std::vector<Value>& args) {
    auto seed = p2p_seed_arg(p2p_arg(args, 0));
    if (!seed) return Value::str("");
    crypto::IdentityKeypair id = crypto::qv_id_keypair(*seed);
    codec::wipe_bytes(seed->data(), seed->size());
    return Value::str(crypto::mldsa_key_fingerprint(id.public_key));
}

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
    auto seed = p2p_seed_arg(p2p_arg(args, 3));
    if (!seed) return p2p_error(prefix + "authority_seed_hex must be 64 hex chars");
    crypto::IdentityKeypair authority = crypto::qv_id_keypair(*seed);
    codec::wipe_bytes(seed->data(), seed->size());
    p2p::SeedList signed_list =
        p2p::seed_list_sign(static_cast<std::uint8_t>(*network), *issued, std::move(entries), authority);
    return Value::str(codec::hex_encode_lower(p2p::seed_list_to_bytes(signed_list)));
}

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

BuiltinResult p2p_start(const std::vector<Value>& args) {
    auto parsed = p2p_config_parse(p2p_arg(args, 0));
    if (auto* message = std::get_if<std::string>(&parsed)) return p2p_err_value(*message);
    const Value& target = p2p_arg(args, 1);
    if (!(target.kind() == Value::Unit || (target.is_str() && target.as_str().empty())))
        return p2p_error("p2p_start: " + p2p_shown(target) +
                         " is not a channel send handle (channel delivery is not wired yet: pass \"\" and use "
                         "p2p_poll)");
    auto& config = std::get<0>(parsed).first;
    std::error_code ec;
    std::filesystem::create_directories(config.data_dir, ec);
    if (ec) return p2p_err_value("data_dir: " + ec.message());
    return p2p_err_value(std::string("start: ") + kP2pNoNode);
}

const std::set<std::string_view>& p2p_names() {
    static const std::set<std::string_view> names{
        "p2p_start",  "p2p_poll",      "p2p_send",     "p2p_broadcast",   "p2p_relay",
        "p2p_mark_fluffed", "p2p_peers", "p2p_netgroup", "p2p_local_addr", "p2p_misbehaving",
        "p2p_shutdown", "p2p_fingerprint", "p2p_seeds_sign", "p2p_seeds_verify"};
    return names;
}

}  // namespace

FamilyAnswer p2p_builtin(Interpreter& in, std::string_view name, const std::vector<Value>& args) {
    if (!p2p_names().count(name)) return std::nullopt;
    if (in.granted_caps && !in.granted_caps->count("p2p")) return p2p_error("capability \"p2p\" not granted");
    if (name == "p2p_fingerprint") return p2p_fingerprint(args);
    if (name == "p2p_seeds_sign") return p2p_seeds_sign(args);
    if (name == "p2p_seeds_verify") return p2p_seeds_verify(args);
    if (name == "p2p_start") return p2p_start(args);
    return p2p_handle_unknown(p2p_arg(args, 0));
}

}  // namespace tovu::runtime
