// The connections of a server that have not yet finished their handshake
// or login, per peer address and in all. An address may hold only a few
// that are stale (still waiting after longer than any login takes): a
// newcomer from an address that holds its share ends the address's oldest
// stale one, and the accept loop ends those beyond the share as they turn
// stale. So a flood of idle connections from one address holds only a few
// of a server's slots and never locks a good client of that address out,
// while clients arriving together, more of them than the share, are all
// served. When a flood from many addresses fills every slot, the oldest
// waiting connection of all is ended to make room for the newcomer: a good
// client, whose login takes milliseconds, always gets in, while an idle one
// holds a slot only until enough others have arrived after it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tovu::net {

inline constexpr std::size_t kPreAuthPerSource = 10;
// Far longer than a handshake or an unattended login takes, also with many
// at once on a busy machine: a connection still waiting after this long is
// stale.
inline constexpr std::chrono::milliseconds kPreAuthFresh{2000};

// The waiting connections a server with `limit` connections lets in: a
// quarter of its connections stays for clients that have logged in and for
// ended ones still on their way out.
inline constexpr std::size_t pre_auth_share(std::size_t limit) { return limit > 1 ? limit - limit / 4 : 1; }

class SourceSlots : public std::enable_shared_from_this<SourceSlots> {
public:
    explicit SourceSlots(std::size_t per_source = kPreAuthPerSource,
                         std::size_t total = std::numeric_limits<std::size_t>::max(),
                         std::chrono::milliseconds fresh = kPreAuthFresh)
        : per_source_(per_source), total_(total), fresh_(fresh) {}

    // One connection's place: its slot is held until `release` (the client
    // has logged in) and the place itself until it goes.
    class Slot {
    public:
        Slot(std::shared_ptr<SourceSlots> owner, std::uint64_t key) : owner_(std::move(owner)), key_(key) {}
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        void release();

    private:
        std::shared_ptr<SourceSlots> owner_;
        std::uint64_t key_;
    };

    // With the socket `fd`, the server keeps a duplicate of it: the place
    // can then be ended from another thread (a shutdown wakes the
    // connection's thread out of its read), by a newcomer, by
    // `end_stale` or by `end_waiting`. A newcomer from an address that
    // holds its share ends that address's oldest stale connection, if it
    // has one, and one that finds every slot taken ends the oldest waiting
    // connection of all. Null when there is none to end; without `fd`, also
    // whenever the address holds its share.
    std::unique_ptr<Slot> take(const std::string& source, int fd = -1);
    std::size_t held(const std::string& source);
    std::size_t held_total();
    void set_total(std::size_t total);

    // Ends the stale connections of every address that holds more than its
    // share, oldest first, until it holds its share (the server's accept
    // loop calls this as it goes).
    void end_stale(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    // Ends every connection that holds its slot still (the server stops).
    void end_waiting();
    // Ends the reading side of every connection with a place, logged in or
    // not: their threads stop waiting for input, while replies already on
    // their way are still written.
    void wake_all();

private:
    struct Place {
        std::string source;
        int fd = -1;  // the duplicate, or -1
        bool holds = true;
        std::chrono::steady_clock::time_point since;
    };
    void give_back_locked(Place& p);
    // The earliest arrival still waiting that can be ended, from `source`
    // only when given, and that arrived no later than `before`.
    Place* oldest_waiting_locked(const std::string* source, std::chrono::steady_clock::time_point before);
    void end_locked(Place& p);
    void release(std::uint64_t key);
    void forget(std::uint64_t key);

    std::size_t per_source_;
    std::size_t total_;
    std::chrono::milliseconds fresh_;
    std::mutex lock_;
    std::map<std::string, std::size_t> held_;
    std::size_t held_total_ = 0;
    std::uint64_t next_key_ = 0;
    std::map<std::uint64_t, Place> places_;  // keys grow with arrival
};

}  // namespace tovu::net
