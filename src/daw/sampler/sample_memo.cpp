#include "daw/sampler/sample_memo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tovu::daw {
namespace {

// A sample and the file bytes it was decoded from, freed together when the
// last sampler lets go of the sample.
struct MemoSample {
    DecodedSample sample;
    std::string bytes;
};

struct SampleMemo {
    std::mutex lock;
    std::unordered_map<std::string, std::weak_ptr<const MemoSample>> by_path;
    // Paths whose samples every sampler let go of are dropped when the map
    // reaches this size, so that it stays about as large as the samples held.
    std::size_t sweep_at = 64;
};

SampleMemo& memo() {
    static SampleMemo m;
    return m;
}

}  // namespace

SamplePtr sample_memo_find(const std::string& path, std::string_view bytes) {
    std::shared_ptr<const MemoSample> held;
    {
        SampleMemo& m = memo();
        const std::lock_guard<std::mutex> hold(m.lock);
        const auto at = m.by_path.find(path);
        if (at == m.by_path.end()) return nullptr;
        held = at->second.lock();
        if (!held) {
            m.by_path.erase(at);
            return nullptr;
        }
    }
    if (held->bytes.size() != bytes.size() ||
        (!bytes.empty() && std::memcmp(held->bytes.data(), bytes.data(), bytes.size()) != 0))
        return nullptr;
    return SamplePtr(held, &held->sample);
}

SamplePtr sample_memo_keep(const std::string& path, std::string bytes, DecodedSample sample) {
    SampleMemo& m = memo();
    if (bytes.size() > kSampleMemoFileBytes) {
        const std::lock_guard<std::mutex> hold(m.lock);
        m.by_path.erase(path);
        return std::make_shared<const DecodedSample>(std::move(sample));
    }
    auto held = std::make_shared<const MemoSample>(MemoSample{std::move(sample), std::move(bytes)});
    const std::lock_guard<std::mutex> hold(m.lock);
    m.by_path[path] = held;
    if (m.by_path.size() >= m.sweep_at) {
        std::erase_if(m.by_path, [](const auto& e) { return e.second.expired(); });
        m.sweep_at = std::max<std::size_t>(64, 2 * m.by_path.size());
    }
    return SamplePtr(held, &held->sample);
}

std::size_t sample_memo_size() {
    SampleMemo& m = memo();
    const std::lock_guard<std::mutex> hold(m.lock);
    std::size_t n = 0;
    for (const auto& e : m.by_path) n += e.second.expired() ? 0 : 1;
    return n;
}

}  // namespace tovu::daw
