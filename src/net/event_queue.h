// A locked queue of event texts ("connect:3", ...) with a fixed capacity:
// a push onto a full queue drops the oldest text first. Readers take the
// whole queue at once.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tovu::net {

class NetEventQueue {
public:
    static constexpr std::size_t kDefaultCapacity = 256;
    explicit NetEventQueue(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
    void push(std::string text);
    std::vector<std::string> drain();
    // The drained texts joined with line feeds (none after the last).
    std::string drain_joined();
    std::size_t size() const;

private:
    mutable std::mutex lock_;
    std::deque<std::string> items_;
    std::size_t capacity_;
};

}  // namespace tovu::net
