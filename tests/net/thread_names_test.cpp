// Every background thread of the network runtime carries its own name
// (Linux keeps at most 15 characters, so a longer one would show cut).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "net/game_net.h"
#include "net/lan.h"
#include "net/ssh_server.h"
#include "net/tcp.h"
#include "net/transport_host_keys.h"
#include "net/transport_server.h"
#include "net_test_dir.h"
#include "net_test_probes.h"

namespace tovu::net {
namespace {

using namespace std::chrono_literals;

bool names_include(const std::set<std::string>& want) {
    for (int i = 0; i < 500; ++i) {
        std::multiset<std::string> have = testing::thread_names();
        bool all = true;
        for (const std::string& w : want) all = all && have.count(w) > 0;
        if (all) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(NetThreads, EveryThreadIsNamed) {
    testing::NetTestDir dir;

    // Transport: the listener and one connection (waiting in its handshake).
    HostKey key = transport_load_host_key(dir.file("host"));
    auto state = std::make_shared<TransportServerState>();
    state->host_public = key.public_key;
    state->host_signing = std::move(key.signing_key);
    ASSERT_TRUE(transport_start_listener(state, 0, true));
    int transport_client = tcp_connect("127.0.0.1", state->port, 5s);
    ASSERT_GE(transport_client, 0);

    // Game network: joined to a listener of our own.
    int game_host = tcp_listen(0, true);
    game_net_join("127.0.0.1", tcp_local_port(game_host));

    // LAN announce and discovery, on loopback.
    lan_set_announce_address("127.0.0.1");
    const std::uint16_t lan_port = testing::free_udp_port();
    lan_announce(lan_port, "names");
    lan_discover(lan_port);

    // SSH server: the serve task and one connection (in its key exchange).
    ssh_server_config({"tovu", "secret", dir.file("ssh_host"), 0});
    ASSERT_TRUE(ssh_server_serve({true}));
    for (int i = 0; i < 500 && ssh_server_local_port() == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_NE(ssh_server_local_port(), 0);
    int ssh_client = tcp_connect("127.0.0.1", ssh_server_local_port(), 5s);
    ASSERT_GE(ssh_client, 0);

    EXPECT_TRUE(names_include({"tovutp-listen", "tovutp-conn", "gamenet-join", "lan-announce", "lan-discover",
                               "tovu-ssh-serve", "tovu-ssh-conn"}))
        << [] {
               std::string all;
               for (const std::string& n : testing::thread_names()) all += n + " ";
               return all;
           }();

    tcp_close(ssh_client);
    ssh_server_stop();
    lan_announce_stop();
    game_net_close();
    tcp_close(game_host);
    tcp_close(transport_client);
    state->shut_down();
    for (int i = 0; i < 100 && !state->listener_closed.load(); ++i) std::this_thread::sleep_for(10ms);
}

}  // namespace
}  // namespace tovu::net
