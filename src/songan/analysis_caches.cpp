/*
 * Holds two independent maps, each reached through its own accessor and guarded by its own mutex.
 * A get copies the stored value out while the lock is held, so the caller never keeps a reference
 * into the map. No function here takes both locks, so they need no locking order.
 */
#include "songan/analysis_caches.h"

#include <map>
#include <mutex>

namespace tovu::songan {

namespace {

// std::mutex has no owner that could die holding it in this process: a
// thread that throws releases it through the guard.
template <class V>
struct PathMap {
    std::mutex lock;
    std::map<std::string, V> map;
};

PathMap<AcapellaEntry>& acapella_map() {
    // Built on the first call, and the language makes that initialisation thread-safe, so no setup
    // call is needed.
    static PathMap<AcapellaEntry> m;
    return m;
}

PathMap<std::shared_ptr<const music::SongAnalysis>>& reference_map() {
    static PathMap<std::shared_ptr<const music::SongAnalysis>> m;
    return m;
}

}  // namespace

std::optional<AcapellaEntry> acapella_cache_get(const std::string& path) {
    auto& m = acapella_map();
    std::lock_guard<std::mutex> g(m.lock);
    auto it = m.map.find(path);
    if (it == m.map.end()) return std::nullopt;
    return it->second;
}

void acapella_cache_put(const std::string& path, AcapellaEntry entry) {
    auto& m = acapella_map();
    std::lock_guard<std::mutex> g(m.lock);
    // The last put for a path wins.
    m.map[path] = std::move(entry);
}

std::shared_ptr<const music::SongAnalysis> reference_analysis_get(const std::string& path) {
    auto& m = reference_map();
    std::lock_guard<std::mutex> g(m.lock);
    auto it = m.map.find(path);
    // A null result means either no entry or a stored null pointer; callers can't tell them apart.
    return it == m.map.end() ? nullptr : it->second;
}

void reference_analysis_put(const std::string& path, std::shared_ptr<const music::SongAnalysis> analysis) {
    auto& m = reference_map();
    std::lock_guard<std::mutex> g(m.lock);
    m.map[path] = std::move(analysis);
}

}  // namespace tovu::songan
