// The p2p_ family: configuration messages, seed lists signed and verified
// through the built-ins, fingerprints, handles, and two running nodes in
// one interpreter.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "builtins/call_table.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// Calls the p2p_ built-ins through an interpreter and compares their textual answers.
// Configurations are lists of [key, value] pairs built by p2p_pair, and p2p_start_of turns a
// successful start into a fixed text so that tables can hold it next to the refusals. The
// seed-list test feeds keys from the qv_id_ built-ins into signing, verification and node
// configuration. The last test keeps two nodes running on loopback and follows them by polling for
// events, with a limit on the number of polls.
Value p2p_pair(const char* key, Value v) { return L({S(key), std::move(v)}); }

// Starts a node and returns "Ok(handle)" in place of the real handle, whose value a table cannot
// know beforehand. Every other answer comes back unchanged, so a refusal or an oddly shaped
// success shows up in the comparison.
std::string p2p_start_of(Interpreter& in, std::vector<Value> pairs) {
    std::string r = call(in, "p2p_start", {L(std::move(pairs))});
    // A node that started answers with its handle; stop it again at once.
    if (r.size() == 36 && r.rfind("Ok(", 0) == 0 && r.back() == ')') {
        // 36 characters are "Ok(" (3), the handle (32) and ")" (1).
        const std::string handle = r.substr(3, 32);
        if (handle.find_first_not_of("0123456789abcdef") != std::string::npos) return r;
        // Several cases share one data_dir, so each node is stopped before the next one starts
        // there.
        EXPECT_EQ(call(in, "p2p_shutdown", {S(handle)}), "true");
        return "Ok(handle)";
    }
    return r;
}

TEST(P2pBuiltins, ConfigurationMessages) {
    auto in = interp_new();
    const Value net = p2p_pair("network", N(1)), magic = p2p_pair("magic_hex", S("0A0b0c0d"));
    const std::string dir = (std::filesystem::temp_directory_path() / "tovu-p2p-config-test").string();
    const Value data = p2p_pair("data_dir", S(dir));
    struct Case {
        std::vector<Value> pairs;
        std::string want;
    };
    // Rows with a single bad pair also lack required keys, yet expect the error about that pair:
    // entries are checked before completeness. Rules that span two keys, such as seeds_hex needing
    // authority_pk_hex, are therefore tried with magic_hex, network and data_dir all present. Key
    // names are case-sensitive ("Network" is unknown), while an onion address is recognised in
    // capitals too.
    const Case cases[] = {
        {{}, "Err(config: magic_hex is required)"},
        {{net, data}, "Err(config: magic_hex is required)"},
        {{magic, data}, "Err(config: network is required)"},
        {{magic, net}, "Err(config: data_dir is required)"},
        {{p2p_pair("network", S("1"))}, "Err(config network: expected an integer 0..255)"},
        {{p2p_pair("network", N(256))}, "Err(config network: expected an integer 0..255)"},
        {{p2p_pair("network", N(255.5))}, "Err(config network: expected an integer 0..255)"},
        {{net, net}, "Err(duplicate config key: network)"},
        {{p2p_pair("Network", N(1))}, "Err(unknown config key: Network)"},
        {{L({S("network")})}, "Err(config entries must be [key, value] pairs)"},
        {{L({N(1), N(1)})}, "Err(config key must be a string)"},
        {{p2p_pair("magic_hex", S("0a0b0c"))}, "Err(config magic_hex: expected 8 hex chars)"},
        {{p2p_pair("data_dir", S(""))}, "Err(config data_dir: expected a non-empty path)"},
        {{p2p_pair("listen", N(1))}, "Err(config listen: expected \"ip:port\" or \"\")"},
        {{p2p_pair("listen", S("localhost:4747"))}, "Err(config listen: expected \"ip:port\" (e.g. 0.0.0.0:4747))"},
        {{p2p_pair("proxy", S("x"))}, "Err(config proxy: expected \"ip:port\" (e.g. 127.0.0.1:9050))"},
        {{p2p_pair("peers", S("a:1"))}, "Err(config peers: expected a list of address strings)"},
        {{p2p_pair("peers", L({S("a:1"), N(7)}))}, "Err(config peers: invalid address 7)"},
        {{p2p_pair("max_outbound", N(65))}, "Err(config max_outbound: expected an integer 0..64)"},
        {{p2p_pair("max_inbound", N(-1))}, "Err(config max_inbound: expected an integer 0..1024)"},
        {{p2p_pair("identity_seed_hex", S("00"))}, "Err(config identity_seed_hex: expected 64 hex chars)"},
        {{p2p_pair("authority_pk_hex", S("0"))}, "Err(config authority_pk_hex: expected hex)"},
        {{p2p_pair("authority_pk_hex", S("00"))},
         "Err(config authority_pk_hex: expected a 2592-byte ML-DSA-87 public key)"},
        {{p2p_pair("seeds_hex", N(1))}, "Err(config seeds_hex: expected a hex string)"},
        {{p2p_pair("fast_timers", N(1))}, "Err(config fast_timers: expected a bool)"},
        {{magic, net, data, p2p_pair("seeds_hex", S("00"))}, "Err(config: seeds_hex needs authority_pk_hex)"},
        {{magic, net, data, p2p_pair("peers", L({S("x.ONION:9")}))}, "Err(config peers: onion addresses need a proxy)"},
        // Complete configurations start a node.
        {{magic, net, data, p2p_pair("seeds_hex", S(""))}, "Ok(handle)"},
        {{magic, net, data, p2p_pair("proxy", S("127.0.0.1:9050")), p2p_pair("peers", L({S("x.onion:9")})),
          p2p_pair("listen", S("127.0.0.1:0")), p2p_pair("fast_timers", B(true))},
         "Ok(handle)"},
        {{magic, net, data, p2p_pair("listen", S("256.0.0.1:0"))},
         "Err(config listen: expected \"ip:port\" (e.g. 0.0.0.0:4747))"},
    };
    for (const Case& c : cases) EXPECT_EQ(p2p_start_of(*in, c.pairs), c.want);
    // The successful rows created the folder, and shutting their nodes down leaves it in place.
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    std::filesystem::remove_all(dir);
    EXPECT_EQ(call(*in, "p2p_start", {S("x")}), "Err(config must be a list of [key, value] pairs)");
    // The configuration is complete here, so only the second argument can be the cause. The answer
    // is a raised error, not an Err value.
    EXPECT_EQ(call(*in, "p2p_start", {L({magic, net, data}), S("chan")}),
              "error: p2p_start: chan is not a channel send handle (channel delivery is not wired yet: pass \"\" and "
              "use p2p_poll)");
    std::filesystem::remove_all(dir);
}

TEST(P2pBuiltins, SeedListsAndFingerprints) {
    auto in = interp_new();
    const std::string seed_a(64, 'a'), seed_b(64, 'b');
    std::string fp = call(*in, "p2p_fingerprint", {S(seed_a)});
    EXPECT_EQ(fp.size(), 19u) << fp;
    EXPECT_EQ(call(*in, "p2p_fingerprint", {S(seed_a)}), fp);
    EXPECT_NE(call(*in, "p2p_fingerprint", {S(seed_b)}), fp);
    // One character short or one too many gives an empty text, not an error.
    EXPECT_EQ(call(*in, "p2p_fingerprint", {S(std::string(63, 'a'))}), "");
    EXPECT_EQ(call(*in, "p2p_fingerprint", {S(std::string(65, 'a'))}), "");

    // Public keys through the key family.
    auto public_of = [&](const std::string& seed) {
        std::string h = call(*in, "qv_id_keypair", {S(seed)});
        EXPECT_EQ(h.rfind("Ok(", 0), 0u) << h;
        // Drops "Ok(" and ")", four characters in all: "Ok(ab)" has 6, so substr(3, 2) leaves
        // "ab".
        return call(*in, "qv_id_public", {S(h.substr(3, h.size() - 4))});
    };
    const std::string peer_pk = public_of(seed_b), authority_pk = public_of(seed_a);
    // 2592 key bytes make 5184 hex characters. The test stops here otherwise, because everything
    // below builds on this key; the message shows only the start of a long answer.
    ASSERT_EQ(peer_pk.size(), 5184u) << peer_pk.substr(0, 80);

    // The capitals and the leading zero in the port are deliberate input: verification below must
    // return the address exactly as given.
    const Value entries = L({L({S("Peer.Lan:080"), S(peer_pk)})});
    std::string list = call(*in, "p2p_seeds_sign", {N(2), N(99), entries, S(seed_a)});
    // In bytes: 12 for "Peer.Lan:080", 2592 for its public key, 4627 for the ML-DSA-87 signature
    // and 17 others, 7248 in total, doubled to 14496 by hex.
    EXPECT_EQ(list.size(), 2 * (16 + 1 + 12 + 2592 + 4627u));
    EXPECT_EQ(call(*in, "p2p_seeds_verify", {S(list), S(authority_pk)}),
              "Ok([2, 99, [[Peer.Lan:080, " + peer_pk + "]]])");
    // peer_pk is a well-formed key that did not sign this list, so the call gets past the key
    // check and fails on the signature. "00" as a key, two lines down, fails earlier.
    EXPECT_EQ(call(*in, "p2p_seeds_verify", {S(list), S(peer_pk)}), "Err(bad signature)");
    EXPECT_EQ(call(*in, "p2p_seeds_verify", {S(list + "0"), S(authority_pk)}), "Err(malformed seed list)");
    EXPECT_EQ(call(*in, "p2p_seeds_verify", {S(list), S("00")}), "Err(malformed authority public key)");
    EXPECT_EQ(call(*in, "p2p_seeds_verify", {S("00"), S(authority_pk)}), "Err(malformed seed list)");

    // The list in a configuration for its network, and for another one.
    const Value magic = p2p_pair("magic_hex", S("01020304"));
    const std::string dir = (std::filesystem::temp_directory_path() / "tovu-p2p-seed-test").string();
    const Value data = p2p_pair("data_dir", S(dir));
    const Value seeds = p2p_pair("seeds_hex", S(list)), authority = p2p_pair("authority_pk_hex", S(authority_pk));
    // The list was signed for network 2. The three starts vary one thing at a time: wrong network,
    // then right network with the wrong authority, then both right.
    EXPECT_EQ(p2p_start_of(*in, {magic, p2p_pair("network", N(1)), data, seeds, authority}),
              "Err(config seeds_hex: seed list is for another network)");
    EXPECT_EQ(p2p_start_of(*in, {magic, p2p_pair("network", N(2)), data, seeds,
                                 p2p_pair("authority_pk_hex", S(peer_pk))}),
              "Err(config seeds_hex: bad signature)");
    EXPECT_EQ(p2p_start_of(*in, {magic, p2p_pair("network", N(2)), data, seeds, authority}), "Ok(handle)");
    std::filesystem::remove_all(dir);

    const std::string sign = "error: p2p_seeds_sign: ";
    std::vector<Value> many(257, L({S("a:1"), S(peer_pk)}));
    struct Case {
        std::vector<Value> args;
        std::string want;
    };
    // Rows stop early or end in the unusable seed "bad", yet expect the complaint about an earlier
    // argument, which pins the order of the checks. With 257 entries and "bad", for example, the
    // count is reported. Only the last row, whose empty entry list is acceptable, gets as far as
    // the seed.
    const Case cases[] = {
        {{N(256)}, sign + "network must be an integer 0..255"},
        {{N(1), N(-1)}, sign + "issued_at must be a non-negative integer"},
        {{N(1), N(1), S("x")}, sign + "entries must be a list of [addr, identity_pk_hex]"},
        {{N(1), N(1), L(many), S("bad")}, sign + "too many seeds"},
        {{N(1), N(1), L({L({S("a:1")})})}, sign + "each entry must be [addr, identity_pk_hex]"},
        {{N(1), N(1), L({L({S("1.2.3.4"), S(peer_pk)})}), S("bad")}, sign + "invalid seed address"},
        {{N(1), N(1), L({L({S("a:1"), S("00")})})}, sign + "invalid identity public key"},
        {{N(1), N(1), L({}), S("bad")}, sign + "authority_seed_hex must be 64 hex chars"},
    };
    for (const Case& c : cases) EXPECT_EQ(call(*in, "p2p_seeds_sign", c.args), c.want);
}

TEST(P2pBuiltins, HandlesAndCapability) {
    auto in = interp_new();
    EXPECT_EQ(call(*in, "p2p_poll", {S("00112233445566778899aabbccddeeff")}),
              "error: unknown p2p network handle: 00112233445566778899aabbccddeeff");
    // The handle is the sole argument, so its type must be checked before the other arguments are
    // missed. A number gets a different message from the well-formed but unknown handle above.
    for (const char* n : {"p2p_send", "p2p_broadcast", "p2p_relay", "p2p_mark_fluffed", "p2p_peers", "p2p_netgroup",
                          "p2p_local_addr", "p2p_misbehaving", "p2p_shutdown"})
        EXPECT_EQ(call(*in, n, {N(3)}), "error: not a p2p network handle: 3") << n;
    // Engages the optional with an empty set, which grants nothing. While it was unset, the calls
    // above went through to their handle checks.
    in->granted_caps.emplace();
    EXPECT_EQ(call(*in, "p2p_fingerprint", {S(std::string(64, 'a'))}), "error: capability \"p2p\" not granted");
    in->granted_caps->insert("p2p");
    // An empty text instead of the capability error shows that the call now reaches the built-in,
    // which refuses the seed by its length.
    EXPECT_EQ(call(*in, "p2p_fingerprint", {S("")}), "");
}

TEST(P2pBuiltins, TwoNodesThroughTheBuiltIns) {
    auto in = interp_new();
    const std::string base = (std::filesystem::temp_directory_path() / "tovu-p2p-builtins-nodes").string();
    // Starts a node in its own folder under base and returns its handle, or an empty text if the
    // answer has another length. max_outbound is 0 for both nodes, yet B still connects to the
    // address in its peers list.
    auto start = [&](const std::string& name, std::vector<Value> more) {
        std::vector<Value> pairs = {p2p_pair("network", N(4)), p2p_pair("magic_hex", S("01020304")),
                                    p2p_pair("data_dir", S(base + "/" + name)), p2p_pair("fast_timers", B(true)),
                                    p2p_pair("max_outbound", N(0))};
        for (Value& v : more) pairs.push_back(std::move(v));
        std::string r = call(*in, "p2p_start", {L(std::move(pairs))});
        EXPECT_EQ(r.rfind("Ok(", 0), 0u) << r;
        return r.size() == 36 ? r.substr(3, 32) : std::string();
    };
    // Port 0 lets the system choose, so A's real address has to be read back before B can be told
    // about it.
    const std::string a = start("a", {p2p_pair("listen", S("127.0.0.1:0"))});
    const std::string addr = call(*in, "p2p_local_addr", {S(a)});
    ASSERT_EQ(addr.rfind("127.0.0.1:", 0), 0u) << addr;
    const std::string b = start("b", {p2p_pair("peers", L({S(addr)}))});
    EXPECT_EQ(call(*in, "p2p_local_addr", {S(b)}), "");
    // Wait for B's connected event; A's comes too.
    std::string connected;
    // Each round replaces the previous answer, and the loop ends at the first one that is not
    // "[]". The checks below therefore describe that whole batch: it begins and ends with the one
    // connected event.
    for (int i = 0; i < 100 && (connected.empty() || connected == "[]"); ++i) connected = call(*in, "p2p_poll", {S(b), N(5), N(100)});
    ASSERT_EQ(connected.rfind("[[connected, 1, " + addr + ", false, ", 0), 0u) << connected;
    EXPECT_EQ(connected.substr(connected.size() - 9), ", false]]");
    const std::string peers = call(*in, "p2p_peers", {S(b)});
    EXPECT_EQ(peers.rfind("[[1, " + addr + ", false, ", 0), 0u) << peers;
    EXPECT_EQ(call(*in, "p2p_netgroup", {S(b), N(1)}), "local:" + addr);
    EXPECT_EQ(call(*in, "p2p_netgroup", {S(b), N(0)}), "");
    struct Case {
        const char* name;
        std::vector<Value> args;
        std::string want;
    };
    // Peer 1 is A. Types 15 and 256 are refused, as are an odd number of hex digits, a fractional
    // peer number and a score of 2^32, while 2^32 - 1 passes. That largest score goes to peer 9,
    // which is not connected, so the link to A survives for the checks below. A true answer there
    // shows only that the arguments were accepted.
    const Case cases[] = {
        {"p2p_send", {S(b), N(1), N(16), S("6869")}, "true"},
        {"p2p_send", {S(b), N(2), N(16), S("6869")}, "false"},  // not connected
        {"p2p_send", {S(b), N(1), N(15), S("6869")}, "false"},
        {"p2p_send", {S(b), N(1), N(256), S("6869")}, "false"},
        {"p2p_send", {S(b), N(1), N(16), S("686")}, "false"},
        {"p2p_send", {S(b), N(0), N(16), S("")}, "false"},
        {"p2p_send", {S(b), N(1.5), N(16), S("")}, "false"},
        {"p2p_broadcast", {S(b), N(17), S(""), N(-1)}, "true"},
        {"p2p_broadcast", {S(b), N(17), S(""), S("x")}, "false"},
        {"p2p_relay", {S(b), S(std::string(64, 'a')), S("6869"), N(18)}, "true"},
        {"p2p_relay", {S(b), S(std::string(63, 'a')), S("6869"), N(18)}, "false"},
        {"p2p_mark_fluffed", {S(b), S(std::string(64, 'b'))}, "true"},
        {"p2p_misbehaving", {S(b), N(9), N(4294967295.0)}, "true"},
        {"p2p_misbehaving", {S(b), N(1), N(4294967296.0)}, "false"},
    };
    // Row order matters: the accepted send, broadcast and relay must leave B in the sequence that
    // A is checked for.
    for (const Case& c : cases) EXPECT_EQ(call(*in, c.name, c.args), c.want) << c.name;
    // A sees B's messages in order: the direct one, the broadcast, and the
    // stem (A is B's only outbound peer).
    std::string got;
    // Events can be spread over several answers, so they are appended. The stem is sent last,
    // which makes it the one to wait for.
    for (int i = 0; i < 100 && got.find("stem") == std::string::npos; ++i)
        got += call(*in, "p2p_poll", {S(a), N(0), N(100)});
    EXPECT_NE(got.find("[[connected, 1, 127.0.0.1:"), std::string::npos) << got;
    // The doubled brackets match only an event that is alone in its answer.
    const auto direct = got.find("[[message, 1, 16, 6869]]");
    const auto broadcast = got.find("[[message, 1, 17, ]]");
    const auto stem = got.find("[[stem, 1, 6869]]");
    EXPECT_NE(direct, std::string::npos) << got;
    // npos is the largest value, so a missing broadcast passes this comparison and fails the next
    // one.
    EXPECT_LT(direct, broadcast) << got;
    EXPECT_LT(broadcast, stem) << got;

    EXPECT_EQ(call(*in, "p2p_shutdown", {S(b)}), "true");
    // A stopped node's handle is still recognised: the calls below answer false, an empty list or
    // an empty text, where a handle that was never issued raises an error.
    EXPECT_EQ(call(*in, "p2p_shutdown", {S(b)}), "false");
    EXPECT_EQ(call(*in, "p2p_send", {S(b), N(1), N(16), S("")}), "false");
    EXPECT_EQ(call(*in, "p2p_peers", {S(b)}), "[]");
    EXPECT_EQ(call(*in, "p2p_poll", {S(b), N(5), N(10)}), "[]");
    EXPECT_EQ(call(*in, "p2p_local_addr", {S(b)}), "");
    // A hears of the disconnection.
    got.clear();
    for (int i = 0; i < 100 && got.find("disconnected") == std::string::npos; ++i)
        got += call(*in, "p2p_poll", {S(a), N(5), N(100)});
    EXPECT_NE(got.find("[[disconnected, 1]]"), std::string::npos) << got;
    // Dropping the interpreter stops A.
    in.reset();
    // Removed only after both nodes have stopped, since base holds the data folders of both.
    std::filesystem::remove_all(base);
}

}  // namespace
