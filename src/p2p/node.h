// A running peer-to-peer node: start it from a configuration, then send,
// broadcast and relay application messages, list and rate its peers, and
// read what happens from its event channel. Every operation returns at
// once; the node's own threads do the network work.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "p2p/dandelion.h"
#include "p2p/node_config.h"

namespace tovu::p2p {

inline constexpr std::size_t kEventChannelCapacity = 256;
inline constexpr std::size_t kWriterQueueCapacity = 1024;

struct PeerInfo {
    std::string address;
    std::string fingerprint;
    std::uint64_t peer_id = 0;
    std::uint64_t connected_for = 0;
    std::uint64_t bytes_received = 0;
    std::uint64_t bytes_sent = 0;
    bool inbound = false;
    bool identity_expected = false;
};

struct PeerEvent {
    enum class Type { Connected, Disconnected, Message, Stem };
    Type type = Type::Disconnected;
    PeerInfo info;  // Connected
    std::uint64_t peer_id = 0;
    std::uint8_t kind = 0;  // Message
    std::vector<std::uint8_t> payload;
};

struct NodeShared;
template <class T>
class ChannelReceiver;

// Dropping the handle shuts the node down.
class NodeHandle {
public:
    NodeHandle(std::shared_ptr<NodeShared> node, std::unique_ptr<ChannelReceiver<PeerEvent>> events);
    NodeHandle(NodeHandle&&) noexcept;
    NodeHandle& operator=(NodeHandle&&) noexcept;
    ~NodeHandle();

    // The next event before the deadline; none on time-out, and none for
    // good once the node has stopped and the queue is empty.
    std::optional<PeerEvent> next_event(std::chrono::steady_clock::time_point deadline);
    bool events_open() const;
    // Drops the event receiver: queued events are discarded and delivering
    // threads stop waiting.
    void drop_events();
    NodeShared& shared() const { return *node_; }
    const std::shared_ptr<NodeShared>& shared_ref() const { return node_; }

private:
    std::shared_ptr<NodeShared> node_;
    std::unique_ptr<ChannelReceiver<PeerEvent>> events_;
};

struct NodeStartResult {
    std::unique_ptr<NodeHandle> handle;
    std::string error;  // the I/O error when handle is empty
};

NodeStartResult node_start(NodeConfig config, const NodeTuning& tuning);
void node_shutdown(NodeHandle& handle);

void node_send(NodeHandle& h, std::uint64_t peer_id, std::uint8_t kind, std::vector<std::uint8_t> payload);
void node_broadcast(NodeHandle& h, std::uint8_t kind, std::vector<std::uint8_t> payload,
                    std::optional<std::uint64_t> excluded);
void node_relay(NodeHandle& h, const MessageId& id, std::vector<std::uint8_t> payload, std::uint8_t kind,
                std::optional<std::uint64_t> source);
std::vector<PeerInfo> node_peers(NodeHandle& h);
std::optional<std::string> node_netgroup(NodeHandle& h, std::uint64_t peer_id);
void node_misbehaving(NodeHandle& h, std::uint64_t peer_id, std::uint32_t points);
void node_mark_fluffed(NodeHandle& h, const MessageId& id);
// The bound address as text ("ip:port", IPv6 in brackets).
std::optional<std::string> node_local_addr(NodeHandle& h);

// The ban key of an identity: "id:" and 32 lower-case hexadecimal digits.
std::string ban_id_key(const std::vector<std::uint8_t>& identity_public);

}  // namespace tovu::p2p
