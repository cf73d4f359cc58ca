/*
 * Carries the project over in three stages: copy it under the playing engine's lock, open the new
 * output with no lock held, then load the copy into the new engine. An output without a stream
 * ends the switch before anything is loaded.
 */
#include "daw/live/device_switch.h"

#include <mutex>

#include "daw/engine/engine_load.h"
#include "daw/project/convert.h"

namespace tovu::daw {

DeviceSwitch switch_audio_device(platform::AudioHost& host, std::string_view device, const AudioSettings& settings,
                                 SharedEngine& current, const std::optional<std::string>& base, AudioCache& cache,
                                 const LiveOptions& options) {
    ProjectDoc doc;
    CarriedEngineState carried;
    {
        std::lock_guard<std::mutex> hold(current.lock);
        doc = project_to_doc(current.engine.project);
        carried.record_arm = current.engine.record_arm;
        carried.auto_write = current.engine.auto_write;
        carried.perf_record = current.engine.perf_record;
    }
    // Done outside both engine locks, ahead of the load that uses the same cache.
    preload_project_audio(doc, base, cache);
    DeviceSwitch result;
    auto out = start_render_thread(host, device, settings, options);
    if (!out->stream) {
        result.failure = out->failure;
        return result;
    }
    {
        // The new render thread may already be using this engine, so filling it needs the lock.
        std::lock_guard<std::mutex> hold(out->engine->lock);
        DawEngine& e = out->engine->engine;
        load_project(e, doc, base, cache);
        e.record_arm = carried.record_arm;
        e.auto_write = carried.auto_write;
        e.perf_record = carried.perf_record;
    }
    result.output = std::move(out);
    return result;
}

}  // namespace tovu::daw
