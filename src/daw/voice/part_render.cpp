/*
 * Renders one track of a project snapshot to a WAV file and starts the conversion on it. The job
 * is taken by value, so the track changes stay in its own copy. Each step that fails or is
 * cancelled returns a text instead of the process.
 */
#include "daw/voice/part_render.h"

#include "daw/engine/engine_load.h"
#include "daw/engine/render.h"
#include "daw/util/sample_reductions.h"

#include <algorithm>
#include <cmath>

namespace tovu::daw {

namespace {
constexpr double kTailSeconds = 0.6;
}  // namespace

std::variant<platform::ChildProcess, std::string> render_part_and_convert(PartRender job) {
    for (std::size_t i = 0; i < job.doc.tracks.size(); ++i) {
        // Overwrites every solo flag, so tracks soloed in the snapshot do not sound too.
        job.doc.tracks[i].solo = i == job.track;
        if (i == job.track) job.doc.tracks[i].muted = false;
    }
    DawEngine engine = build_offline_engine(job.rate, job.doc, job.base, job.cache);
    const double seconds = tempo_map_seconds(engine.project, job.start, job.end) + kTailSeconds;
    // The negated test also refuses a NaN length.
    if (!(seconds <= kMaxOfflineSeconds)) return std::string("the part is too long to render");
    std::optional<std::vector<float>> sound;
    try {
        sound = render_span(engine, job.start, job.end, kTailSeconds, job.progress.get(), job.cancel.get(), 0, 1000);
    } catch (const std::bad_alloc&) {
        return std::string("the part is too long to render");
    }
    if (!sound) return std::string("cancelled");
    const double r = std::floor(static_cast<double>(job.rate));
    const auto rate = static_cast<std::uint32_t>(std::clamp(std::isnan(r) ? 0.0 : r, 0.0, 4294967295.0));
    if (auto err = write_stereo_wav16(job.request.input, *sound, rate)) return *err;
    // Catches a cancel that arrives while the file is being written, before the process starts.
    if (job.cancel && job.cancel->load()) return std::string("cancelled");
    return run_python_job(job.request);
}

}  // namespace tovu::daw
