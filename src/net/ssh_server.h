// The process's SSH server: one configuration, one current server record
// reached by the query functions, lines in and out per client. Logins are
// by the configured user name and password only.
#pragma once

#include <cstdint>
#include <string>

#include "net/ssh_server_session.h"

namespace tovu::net {

struct SshServeConfig {
    std::string user;
    std::string password;
    std::string host_key_path;  // empty: ".tovu-ssh/host_ed25519"
    std::uint16_t port = 22;
};

struct SshServeOptions {
    bool loopback_only = false;  // tests listen on 127.0.0.1 whatever the configuration says
    SshServeTimeouts timeouts{};
};

void ssh_server_config(SshServeConfig config);
// True once the serve task runs; false without a configuration, with an
// empty password or without a usable host key. Binding happens in the
// task: a port in use shows as status 0.
bool ssh_server_serve(const SshServeOptions& options = {});
// Why the last ssh_server_serve found no usable host key: the file and the
// reason (see ssh_load_or_create_host_key); empty when that serve got one.
std::string ssh_server_serve_error();
// The text and a line feed to the client's session channel; waits at most
// about 30 s for room in that connection's queue.
void ssh_server_send(std::uint64_t client, const std::string& text);
// "N|text" for the oldest inbox line, "" when none.
std::string ssh_server_recv();
// The exit status, end of data and close on the client's session channel.
void ssh_server_exit(std::uint64_t client, std::uint32_t code);
std::string ssh_server_clients();  // "2,7,10"
std::size_t ssh_server_client_count();
std::string ssh_server_events();  // drained, joined by line feeds
int ssh_server_status();          // 0, 1 or 2; 0 without a server
// Stops every serve task and ends every connection: one that has not
// logged in at once, the others once what was queued for them is sent.
void ssh_server_stop();
// The port the current server listens on; 0 before it is bound or without
// a server (what a test connects to after serving on port 0).
std::uint16_t ssh_server_local_port();
// The connections from `source` the current server holds that have not yet
// logged in; 0 without a server.
std::size_t ssh_server_waiting(const std::string& source);

}  // namespace tovu::net
