/*
 * Creates the workstation state and carries its project to and from JSON text for snapshots. The
 * engine lock covers only copying the project out or loading it in; parsing, serialising and
 * decoding stay outside it.
 */
#include "builtins/daw/daw_state.h"

#include "builtins/daw/daw_crash_log.h"
#include "builtins/daw/daw_live.h"
#include "daw/engine/engine_load.h"
#include "daw/project/audio_load.h"
#include "daw/project/convert.h"
#include "daw/project/doc.h"

namespace tovu::runtime {

std::shared_ptr<DawState> daw_state_new() {
    install_crash_hook();
    auto st = std::make_shared<DawState>();
    daw_live_attach(*st);
    return st;
}

std::string project_snapshot_json(DawState& st) {
    try {
        daw::ProjectDoc doc;
        {
            auto g = st.lock();
            // Only this copy is made under the lock; the slower serialising works on the document.
            doc = daw::project_to_doc(st.engine().project);
        }
        return daw::serialize_project_doc(doc, json::Layout::Compact);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool restore_project_snapshot(DawState& st, const std::string& text) {
    daw::ParseResult parsed = daw::parse_project_doc(text);
    if (!parsed.ok) return false;
    const std::optional<std::string> base =
        st.project_path.empty() ? std::nullopt : daw::project_base_folder(st.project_path);
    // Decoding happens before the engine is locked: playback goes on meanwhile.
    daw::preload_project_audio(parsed.doc, base, st.audio_cache);
    auto g = st.lock();
    daw::DawEngine& e = st.engine();
    // Loading works on the same engine, so the playhead and playing flag are saved first and put
    // back while the lock is still held.
    const double position = e.position;
    const bool playing = e.playing;
    daw::load_project(e, parsed.doc, base, st.audio_cache);
    e.position = position;
    e.playing = playing;
    return true;
}

std::variant<daw::AudioSourcePtr, std::string> audio_source_cached(DawState& st, const std::string& path) {
    // The key is the path text alone, so a file changed on disk keeps answering its old audio
    // while the entry stays.
    if (auto it = st.audio_cache.find(path); it != st.audio_cache.end()) return it->second;
    auto loaded = daw::load_audio_source(path);
    if (auto* src = std::get_if<daw::AudioSourcePtr>(&loaded)) st.audio_cache.emplace(path, *src);
    return loaded;
}

void daw_project_replaced(DawState& st) {
    for (auto fn : st.on_project_replaced) fn(st);
}

}  // namespace tovu::runtime
