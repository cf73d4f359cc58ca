/*
 * Hands out decoded sample audio from one process-wide list guarded by one mutex. A request stats
 * the file, looks for a matching entry under the lock, and on a miss decodes with the lock
 * released before taking it again to store the result. Two threads that miss on the same file may
 * therefore both decode it.
 */
#include "daw/slicer/slicer_audio_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "daw/sampler/sample_decode.h"
#include "daw/slicer/slicer_selections.h"

namespace tovu::daw {

namespace {

// Entries leave in the order they were added; a hit does not move an entry back, so a file in
// steady use can still be dropped.
constexpr std::size_t kCacheEntries = 6;

std::mutex& cache_lock() {
    static std::mutex m;
    return m;
}

std::vector<SlicerCacheEntry>& cache() {
    static std::vector<SlicerCacheEntry> entries;
    return entries;
}

}  // namespace

std::variant<SlicerAudio, std::string> slicer_audio_for(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    // Size and time are read before decoding, so a file rewritten meanwhile is stored under its
    // old stamp and misses next time.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::int64_t mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    {
        const std::lock_guard<std::mutex> hold(cache_lock());
        for (const SlicerCacheEntry& e : cache())
            if (e.path == path && e.size == size && e.mtime_ns == mtime) return e.audio;
    }
    auto decoded = decode_sample_file(path);
    if (auto* err = std::get_if<std::string>(&decoded)) return std::move(*err);
    const SamplePtr& s = std::get<SamplePtr>(decoded);
    SlicerAudio audio{std::make_shared<const std::vector<float>>(s->values), s->rate};
    const std::lock_guard<std::mutex> hold(cache_lock());
    // An entry left by an earlier state of the file would hold a slot that
    // can never be hit again.
    evict_cached_path(cache(), path);
    cache().push_back({path, size, mtime, audio});
    if (cache().size() > kCacheEntries) cache().erase(cache().begin());
    return audio;
}

std::size_t slicer_audio_cache_size() {
    const std::lock_guard<std::mutex> hold(cache_lock());
    return cache().size();
}

void slicer_audio_cache_clear() {
    const std::lock_guard<std::mutex> hold(cache_lock());
    cache().clear();
}

}  // namespace tovu::daw
