// Character positions in texts: an ASCII text is indexed by byte, and other
// texts through a small per-thread cache of the last position looked up in
// each of a few recent values, so a scan from the start decodes each
// character once instead of once per index.
#include <array>
#include <atomic>
#include <cstring>

#include "lang/utf8.h"
#include "runtime/text_util.h"
#include "runtime/value.h"

namespace tovu::runtime {

namespace {

struct PositionEntry {
    std::uint32_t stamp = 0;  // 0: empty
    const Value* owner = nullptr;
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint64_t index = 0;   // character position...
    std::size_t offset = 0;    // ...and the byte where it starts
    std::size_t count = 0;     // characters of the text plus one; 0 unknown
};

// Entries are chosen by stamp, so two texts scanned side by side keep their
// own. Stamps come from one counter shared by every thread and are never 0.
constexpr std::size_t kPositionEntries = 8;
thread_local std::array<PositionEntry, kPositionEntries> t_entries;
std::atomic<std::uint32_t> g_next_stamp{1};

bool all_ascii(const std::string& s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < n; ++i)
        if (p[i] & 0x80u) return false;
    return true;
}

// The cache entry of this text, made afresh when it holds another value.
PositionEntry& entry_of(const Value& v, std::uint32_t& stamp, const std::string& s) {
    if (stamp != 0) {
        PositionEntry& e = t_entries[stamp % kPositionEntries];
        if (e.stamp == stamp && e.owner == &v && e.data == s.data() && e.size == s.size()) return e;
    }
    std::uint32_t fresh = g_next_stamp.fetch_add(1, std::memory_order_relaxed);
    if (fresh == 0) fresh = g_next_stamp.fetch_add(1, std::memory_order_relaxed);
    stamp = fresh;
    PositionEntry& e = t_entries[fresh % kPositionEntries];
    e = PositionEntry{fresh, &v, s.data(), s.size(), 0, 0, 0};
    return e;
}

}  // namespace

bool Value::find_text_ascii() const {
    ascii_ = all_ascii(s_) ? kAsciiYes : kAsciiNo;
    return ascii_ == kAsciiYes;
}

std::int64_t Value::text_find_in(std::string_view needle) const {
    if (!text_is_ascii()) return text_find(s_, needle);
    const std::size_t hit = text_find_byte(s_, needle);
    return hit == std::string_view::npos ? -1 : static_cast<std::int64_t>(hit);
}

bool Value::text_char_at(std::uint64_t i, std::string_view& out) const {
    const std::string& s = s_;
    if (text_is_ascii()) {
        if (i >= s.size()) return false;
        out = std::string_view(s).substr(static_cast<std::size_t>(i), 1);
        return true;
    }
    PositionEntry& e = entry_of(*this, stamp_, s);
    std::size_t pos = 0;
    std::uint64_t k = 0;
    if (e.index <= i) {
        pos = e.offset;
        k = e.index;
    }
    while (pos < s.size()) {
        std::size_t start = pos;
        lang::utf8_decode(s, pos);
        if (k == i) {
            e.index = k;
            e.offset = start;
            out = std::string_view(s).substr(start, pos - start);
            return true;
        }
        ++k;
    }
    return false;
}

std::size_t Value::text_char_count() const {
    if (text_is_ascii()) return s_.size();
    PositionEntry& e = entry_of(*this, stamp_, s_);
    if (e.count == 0) e.count = utf8_count(s_) + 1;
    return e.count - 1;
}

}  // namespace tovu::runtime
