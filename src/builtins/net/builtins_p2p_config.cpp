/*
 * Turns a program's list of key and value pairs into the config and tuning a p2p node starts with.
 * Each pair is checked and written into a draft, and the first problem ends the parse with a
 * message. Rules that join several keys wait until the whole list is read, so the pairs may come
 * in any order. The identity is settled last, from the given seed or at random.
 */
#include "builtins/net/builtins_p2p_config.h"

#include <cmath>
#include <set>

#include "codec/hex.h"
#include "runtime/display.h"

namespace tovu::runtime {

namespace {

using Parsed = std::pair<p2p::NodeConfig, p2p::NodeTuning>;

// Holds what has been read so far. The has_ flags mark the required keys, since a value can't show
// that it was given: 0 is a valid network. The seed, authority and seed list stay here until
// p2p_config_parse can judge them together.
struct P2pConfigDraft {
    p2p::NodeConfig config;
    bool has_network = false, has_magic = false, has_data_dir = false;
    std::optional<codec::SecureBytes> identity_seed;
    std::optional<std::vector<std::uint8_t>> authority;
    std::optional<std::string> seeds_hex;
    bool fast = false;
};

// Changes only A to Z, whatever the locale, and leaves other bytes as they are.
std::string p2p_lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The key's message, or empty when the value was taken.
std::string p2p_take(P2pConfigDraft& d, const std::string& key, const Value& v) {
    if (key == "network") {
        auto n = p2p_whole(v, 255);
        if (!n) return "expected an integer 0..255";
        d.config.network = static_cast<std::uint8_t>(*n);
        d.has_network = true;
    } else if (key == "magic_hex") {
        auto b = v.is_str() ? codec::hex_decode(v.as_str()) : std::nullopt;
        if (!b || b->size() != 4) return "expected 8 hex chars";
        // The first byte is the lowest: the text 01020304 becomes 0x04030201.
        d.config.magic = std::uint32_t{(*b)[0]} | (std::uint32_t{(*b)[1]} << 8) | (std::uint32_t{(*b)[2]} << 16) |
                         (std::uint32_t{(*b)[3]} << 24);
        d.has_magic = true;
    } else if (key == "data_dir") {
        if (!v.is_str() || v.as_str().empty()) return "expected a non-empty path";
        d.config.data_dir = v.as_str();
        d.has_data_dir = true;
    } else if (key == "listen" || key == "proxy") {
        if (!v.is_str()) return "expected \"ip:port\" or \"\"";
        auto& slot = key == "listen" ? d.config.listen : d.config.proxy;
        // Clearing the slot first makes an empty text mean no address, while a text that doesn't
        // parse is an error.
        slot.reset();
        if (!v.as_str().empty()) {
            slot = p2p::parse_socket_address(v.as_str());
            if (!slot)
                return key == "listen" ? "expected \"ip:port\" (e.g. 0.0.0.0:4747)"
                                       : "expected \"ip:port\" (e.g. 127.0.0.1:9050)";
        }
    } else if (key == "peers") {
        if (!v.is_list()) return "expected a list of address strings";
        d.config.peers.clear();
        for (const Value& e : v.as_list().items()) {
            // One bad address refuses the whole config, and the message shows the element as it
            // displays, even when it isn't a text.
            if (!e.is_str() || !p2p::peer_address_is_valid(e.as_str())) {
                std::string shown;
                value_display(e, shown);
                return "invalid address " + shown;
            }
            d.config.peers.push_back(e.as_str());
        }
    } else if (key == "max_outbound" || key == "max_inbound") {
        bool out = key == "max_outbound";
        auto n = p2p_whole(v, out ? 64 : 1024);
        if (!n) return out ? "expected an integer 0..64" : "expected an integer 0..1024";
        (out ? d.config.max_outbound : d.config.max_inbound) = *n;
    } else if (key == "identity_seed_hex") {
        auto b = v.is_str() ? codec::hex_decode(v.as_str()) : std::nullopt;
        if (!b || b->size() != 32) return "expected 64 hex chars";
        d.identity_seed = std::move(*b);
    } else if (key == "authority_pk_hex") {
        auto b = v.is_str() ? codec::hex_decode(v.as_str()) : std::nullopt;
        if (!b) return "expected hex";
        if (b->size() != crypto::kIdentityPublicSize) return "expected a 2592-byte ML-DSA-87 public key";
        d.authority = std::vector<std::uint8_t>(b->begin(), b->end());
    } else if (key == "seeds_hex") {
        if (!v.is_str()) return "expected a hex string";
        d.seeds_hex = v.as_str();
    } else if (key == "fast_timers" || key == "ephemeral_outbound") {
        if (v.kind() != Value::Bool) return "expected a bool";
        (key == "fast_timers" ? d.fast : d.config.ephemeral_outbound) = v.as_bool();
    }
    // A key without a branch above would also end here and pass as taken. The caller's check
    // against p2p_config_keys prevents that, so a new key needs both an entry there and a branch
    // here.
    return {};
}

const std::set<std::string>& p2p_config_keys() {
    static const std::set<std::string> keys{"network",      "magic_hex",   "data_dir",          "listen",
                                            "proxy",        "peers",       "max_outbound",      "max_inbound",
                                            "identity_seed_hex", "authority_pk_hex", "seeds_hex", "fast_timers",
                                            "ephemeral_outbound"};
    return keys;
}

}  // namespace

// Accepts whole numbers from 0 to max, both included: with a max of 255, 255 passes while 256,
// 12.5, -1 and NaN give nullopt. The tests come before the cast because casting a double that
// doesn't fit is undefined, so max itself must fit in 64 bits.
std::optional<std::uint64_t> p2p_whole(const Value& v, double max) {
    if (!v.is_number()) return std::nullopt;
    double d = v.as_number();
    if (!std::isfinite(d) || d < 0 || d > max || std::floor(d) != d) return std::nullopt;
    return static_cast<std::uint64_t>(d);
}

// Returns the finished config and tuning, or a message that names the offending key where there is
// one.
std::variant<Parsed, std::string> p2p_config_parse(const Value& config) {
    if (!config.is_list()) return std::string("config must be a list of [key, value] pairs");
    P2pConfigDraft d;
    std::set<std::string> seen;
    for (const Value& pair : config.as_list().items()) {
        if (!pair.is_list() || pair.as_list().size() != 2) return std::string("config entries must be [key, value] pairs");
        const Value& key = pair.as_list().items()[0];
        if (!key.is_str()) return std::string("config key must be a string");
        const std::string& k = key.as_str();
        // A repeated key is an error, so a later pair can't quietly replace an earlier one.
        if (!seen.insert(k).second) return "duplicate config key: " + k;
        if (!p2p_config_keys().count(k)) return "unknown config key: " + k;
        std::string message = p2p_take(d, k, pair.as_list().items()[1]);
        if (!message.empty()) return "config " + k + ": " + message;
    }
    if (!d.has_magic) return std::string("config: magic_hex is required");
    if (!d.has_network) return std::string("config: network is required");
    if (!d.has_data_dir) return std::string("config: data_dir is required");
    // An empty seeds_hex counts as not given and so needs no authority key.
    if (d.seeds_hex && !d.seeds_hex->empty()) {
        if (!d.authority) return std::string("config: seeds_hex needs authority_pk_hex");
        auto bytes = codec::hex_decode(*d.seeds_hex);
        auto list = bytes ? p2p::seed_list_parse(*bytes) : std::nullopt;
        if (!list) return std::string("config seeds_hex: malformed seed list");
        auto entries = p2p::seed_list_verify(*list, *d.authority);
        if (!entries) return std::string("config seeds_hex: bad signature");
        // A correct signature is not enough: the list names its own network, and one signed for
        // network 2 is refused by a config for network 1.
        if (list->network != d.config.network) return std::string("config seeds_hex: seed list is for another network");
        d.config.seeds = std::move(*entries);
    }
    // Without a proxy, a peer whose address has .onion before its port is refused. Lowering the
    // text first lets .ONION:4747 match as well.
    if (!d.config.proxy)
        for (const std::string& peer : d.config.peers)
            if (p2p_lower_ascii(peer).find(".onion:") != std::string::npos)
                return std::string("config peers: onion addresses need a proxy");
    if (d.identity_seed) {
        // The fixed span of 32 relies on p2p_take having refused a seed of another length.
        d.config.identity = crypto::qv_id_keypair(std::span<const std::uint8_t, 32>(d.identity_seed->data(), 32));
    } else {
        // Without a seed each parse makes a fresh identity, so a node that must keep its
        // fingerprint across starts has to be given identity_seed_hex.
        d.config.identity = crypto::identity_keypair_random();
    }
    p2p::NodeTuning tuning = p2p::node_tuning(d.fast);
    return Parsed{std::move(d.config), tuning};
}

}  // namespace tovu::runtime
