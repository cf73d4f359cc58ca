// Storage for the local slots of running tovu frames, owned by the
// interpreter and reused call after call, so that a call allocates nothing.
// Slots live in chunks that never move while a frame uses them; a free slot
// holds the absent mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

class SlotStack {
public:
    struct Mark {
        std::uint32_t chunk;
        std::uint32_t top;
    };

    Mark mark() const { return {cur_, top_}; }

    // n consecutive slots, each absent.
    [[gnu::always_inline]] Value* push(std::size_t n) {
        if (cur_ < chunks_.size() && top_ + n <= chunks_[cur_].cap) {
            Value* p = chunks_[cur_].data.get() + top_;
            top_ += static_cast<std::uint32_t>(n);
            return p;
        }
        return push_slow(n);
    }

    // Frees the slots pushed since `m` (the n slots at p), dropping what
    // they hold.
    [[gnu::always_inline]] void pop(Mark m, Value* p, std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i) p[i] = Value::absent();
        cur_ = m.chunk;
        top_ = m.top;
    }

private:
    struct Chunk {
        std::unique_ptr<Value[]> data;
        std::size_t cap = 0;
    };
    static constexpr std::size_t kChunkSlots = 4096;
    // The first chunk is small: most programs never go deep, and a full
    // chunk is some 40 fresh pages to fault in at every start.
    static constexpr std::size_t kFirstChunkSlots = 256;

    [[gnu::noinline]] Value* push_slow(std::size_t n) {
        if (cur_ < chunks_.size() && top_ > 0) ++cur_;  // the current chunk is in use: start the next
        const std::size_t want = chunks_.empty() ? kFirstChunkSlots : kChunkSlots;
        if (cur_ == chunks_.size()) chunks_.push_back(make_chunk(n, want));
        else if (chunks_[cur_].cap < n) chunks_[cur_] = make_chunk(n, want);
        top_ = static_cast<std::uint32_t>(n);
        return chunks_[cur_].data.get();
    }
    static Chunk make_chunk(std::size_t n, std::size_t want) {
        Chunk c;
        c.cap = n > want ? n : want;
        c.data = std::make_unique<Value[]>(c.cap);
        for (std::size_t i = 0; i < c.cap; ++i) c.data[i] = Value::absent();
        return c;
    }

    std::vector<Chunk> chunks_;
    std::uint32_t cur_ = 0;
    std::uint32_t top_ = 0;
};

}  // namespace tovu::runtime
