// The st_ store's table: text keys to values, looked up as the key lies
// (no key string made for a look-up). Open addressing with linear probing
// over an array of the keys' hashes, each entry beside its hash's place:
// a look-up reads one word per probe and compares the key only where the
// whole hash matches, with no node to follow per entry as a chained table
// has (a ledger's few thousand keys read at every step spent more on those
// than on its own work). Nothing iterates the store, so its order is no
// one's concern. A place found stays valid until the next insertion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/text_equal.h"
#include "runtime/value.h"

namespace tovu::runtime {

class StoreTable {
public:
    Value* find(std::string_view key) {
        if (used_ == 0) return nullptr;
        const std::uint64_t h = hash_of(key);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            if (hashes_[i] == 0) return nullptr;
            if (hashes_[i] == h && text_equal(entries_[i].key.view(), key)) return &entries_[i].value;
        }
    }

    // The value under `key`, what `make()` gives put there first when
    // there is none.
    template <class Make>
    Value& slot(std::string_view key, Make&& make) {
        const std::uint64_t h = hash_of(key);
        if (!hashes_.empty())
            for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
                if (hashes_[i] == 0) break;
                if (hashes_[i] == h && text_equal(entries_[i].key.view(), key)) return entries_[i].value;
            }
        // At most half full: probes stay short.
        if ((used_ + 1) * 2 > hashes_.size()) grow();
        std::size_t i = h & mask_;
        while (hashes_[i] != 0) i = (i + 1) & mask_;
        hashes_[i] = h;
        entries_[i].key.assign(key);
        entries_[i].value = make();
        ++used_;
        return entries_[i].value;
    }

    // Whether `key` was there (it is gone now).
    bool erase(std::string_view key) {
        if (used_ == 0) return false;
        const std::uint64_t h = hash_of(key);
        std::size_t i = h & mask_;
        for (;; i = (i + 1) & mask_) {
            if (hashes_[i] == 0) return false;
            if (hashes_[i] == h && text_equal(entries_[i].key.view(), key)) break;
        }
        // Entries after the hole that would not be found past it move
        // back into it, so no probe meets a hole before its key.
        for (std::size_t j = (i + 1) & mask_; hashes_[j] != 0; j = (j + 1) & mask_) {
            const std::size_t home = hashes_[j] & mask_;
            if (((j - home) & mask_) < ((j - i) & mask_)) continue;
            hashes_[i] = hashes_[j];
            entries_[i] = std::move(entries_[j]);
            i = j;
        }
        hashes_[i] = 0;
        entries_[i] = Entry();
        --used_;
        return true;
    }

    std::size_t size() const { return used_; }

private:
    // A key as the table keeps it: up to 31 bytes in place (the last byte
    // holds the length), longer ones on the heap. The keys programs build
    // per item (a date and an amount, a prefix, a number and a field's
    // name) are mostly 16 to 31 bytes long: in a std::string, whose own
    // room holds 15, each of them took an allocation when put in and a
    // cache miss more at every look-up, to reach bytes an entry's own
    // 32 bytes have room for.
    class Key {
    public:
        Key() noexcept { raw_[kTag] = 0; }
        Key(const Key&) = delete;
        Key& operator=(const Key&) = delete;
        Key(Key&& o) noexcept {
            std::memcpy(raw_, o.raw_, sizeof raw_);
            o.raw_[kTag] = 0;
        }
        Key& operator=(Key&& o) noexcept {
            if (this != &o) {
                release();
                std::memcpy(raw_, o.raw_, sizeof raw_);
                o.raw_[kTag] = 0;
            }
            return *this;
        }
        ~Key() { release(); }

        void assign(std::string_view k) {
            char* heap = nullptr;
            if (k.size() > kInPlace) {
                heap = new char[k.size()];
                std::memcpy(heap, k.data(), k.size());
            }
            release();
            if (heap) {
                const std::size_t n = k.size();
                std::memcpy(raw_, &heap, sizeof heap);
                std::memcpy(raw_ + sizeof heap, &n, sizeof n);
                raw_[kTag] = static_cast<char>(kOnHeap);
            } else {
                if (!k.empty()) std::memcpy(raw_, k.data(), k.size());
                raw_[kTag] = static_cast<char>(k.size());
            }
        }
        std::string_view view() const noexcept {
            const auto tag = static_cast<unsigned char>(raw_[kTag]);
            if (tag != kOnHeap) return {raw_, tag};
            const char* heap;
            std::size_t n;
            std::memcpy(&heap, raw_, sizeof heap);
            std::memcpy(&n, raw_ + sizeof heap, sizeof n);
            return {heap, n};
        }

    private:
        static constexpr std::size_t kTag = 31;
        static constexpr std::size_t kInPlace = 31;
        static constexpr unsigned char kOnHeap = 0xFF;
        void release() noexcept {
            if (static_cast<unsigned char>(raw_[kTag]) != kOnHeap) return;
            char* heap;
            std::memcpy(&heap, raw_, sizeof heap);
            delete[] heap;
            raw_[kTag] = 0;
        }
        char raw_[32];
    };
    static_assert(sizeof(Key) == sizeof(std::string), "an entry keeps its size");

    struct Entry {
        Key key;
        Value value;
    };

    // Eight bytes at a time (keys are mostly short: a prefix and a name
    // or number), mixed so that the low bits a place is taken from depend
    // on every byte. Never 0, which marks a free place.
    static std::uint64_t hash_of(std::string_view key) {
        constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
        std::uint64_t h = key.size() * kMul;
        const char* p = key.data();
        std::size_t left = key.size();
        for (; left >= 8; p += 8, left -= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * kMul;
            h ^= h >> 32;
        }
        if (left) h = (h ^ tail_word(p, left)) * kMul;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return h | (std::uint64_t{1} << 63);
    }

    // The last 1 to 7 bytes as one word, read by whole loads that
    // overlap rather than byte by byte: a word put together in memory a
    // byte at a time and read back at once waits for every byte's store.
    // Every byte counts, so keys of one length hash apart.
    static std::uint64_t tail_word(const char* p, std::size_t left) {
        if (left >= 4) {
            std::uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + left - 4, 4);
            return lo | (std::uint64_t{hi} << 32);
        }
        const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
        return byte(0) | byte(left / 2) << 8 | byte(left - 1) << 16;
    }

    void grow() {
        std::vector<std::uint64_t> old_hashes(hashes_.empty() ? 64 : hashes_.size() * 2, 0);
        std::vector<Entry> old_entries(old_hashes.size());
        old_hashes.swap(hashes_);
        old_entries.swap(entries_);
        mask_ = hashes_.size() - 1;
        for (std::size_t k = 0; k < old_hashes.size(); ++k) {
            if (old_hashes[k] == 0) continue;
            std::size_t i = old_hashes[k] & mask_;
            while (hashes_[i] != 0) i = (i + 1) & mask_;
            hashes_[i] = old_hashes[k];
            entries_[i] = std::move(old_entries[k]);
        }
    }

    std::vector<std::uint64_t> hashes_;
    std::vector<Entry> entries_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
};

}  // namespace tovu::runtime
