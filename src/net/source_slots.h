// How many connections one peer address may have in their handshake or
// login at the same time. A flood of idle connections from one address
// then holds only a few of a server's slots, and clients from elsewhere
// are still served at once.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tovu::net {

inline constexpr std::size_t kPreAuthPerSource = 10;

class SourceSlots : public std::enable_shared_from_this<SourceSlots> {
public:
    explicit SourceSlots(std::size_t per_source = kPreAuthPerSource) : per_source_(per_source) {}

    // One held slot; given back by `release` or when it goes.
    class Slot {
    public:
        Slot(std::shared_ptr<SourceSlots> owner, std::string source)
            : owner_(std::move(owner)), source_(std::move(source)) {}
        ~Slot() { release(); }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        void release();

    private:
        std::shared_ptr<SourceSlots> owner_;
        std::string source_;
    };

    // Null when the address already holds every slot it may.
    std::unique_ptr<Slot> take(const std::string& source);
    std::size_t held(const std::string& source);

private:
    void give_back(const std::string& source);
    std::size_t per_source_;
    std::mutex lock_;
    std::map<std::string, std::size_t> held_;
};

}  // namespace tovu::net
