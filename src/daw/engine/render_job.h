// The render job ("bounce"): the whole mix into one file, or one file per
// track (stems), optionally inside a stems bundle. A job never touches the
// live engine: it renders on offline engines built from a document snapshot
// and runs on the shared job runner, so the screen reads its progress and
// stage text like any other job's.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/engine/background_job.h"
#include "daw/engine/engine_load.h"

namespace tovu::daw {

enum class RenderState : std::uint8_t { Running, Done, Failed };

// The end state of a job, written once when it ends.
class RenderStatus {
public:
    void set(RenderState state, std::string text);
    std::pair<RenderState, std::string> get() const;

private:
    mutable std::mutex lock_;
    RenderState state_ = RenderState::Running;
    std::string text_;
};

// What the starting command shares with a render job: progress in
// thousandths, the stage text and the cancel flag on its ticker; the
// outcome is the end text of a finished render (the written path, or the
// stems and where they went) or the failure text ("cancelled" after a
// cancel).
using JobRecords = BackgroundJob<std::string>;

// The stage texts of a render job, in the order they can appear.
inline constexpr std::string_view kRenderStagePreparing = "preparing the project";
inline constexpr std::string_view kRenderStageMix = "rendering the mix";
// followed by "<done> of <count> stems"
inline constexpr std::string_view kRenderStageStems = "rendering stems: ";
inline constexpr std::string_view kRenderStageBundle = "writing the stems bundle";

struct RenderRequest {
    ProjectDoc document;
    std::string format;  // "wav", "flac", "ogg", ...
    std::string output_path;
    std::optional<std::string> project_folder;
    AudioCache audio_cache;
    std::shared_ptr<JobRecords> records;
    double end_beat = 0.0;
    double start_beat = 0.0;
    double tail_s = 0.0;
    float sample_rate = 48000.0f;
    float quality = 0.5f;
    std::uint16_t bit_depth = 16;
    bool stems = false;
    bool bundle = false;
};

// Runs the job on the calling thread; its outcome lands in the request's
// record (a throw ends it failed with "the render crashed").
void render_job(RenderRequest request);

// Starts the job on the shared runner, on a thread named "tovu-render"
// that nobody joins. False when no thread could be started (the record
// then holds that failure).
bool start_render_job(RenderRequest request);

// A written file: its path, or the writer's error with the folder-access
// hint.
struct WriteResult {
    bool ok = false;
    std::string text;
    bool cancelled = false;  // the cancel flag stopped a streamed render
};
// Renders the span on the engine (render_span_to) straight into the file,
// block by block, creating missing folders first: memory stays the same
// for a render of any length. Progress runs from 0 to `progress_top`. A
// cancel leaves the previous file in place and answers `cancelled`.
WriteResult stream_render_file(DawEngine& engine, double start, double end, double tail_s,
                               std::atomic<std::uint32_t>* progress, const std::atomic<bool>* cancel,
                               std::uint32_t progress_top, float sample_rate, std::string_view format,
                               std::uint16_t bit_depth, float quality, const std::string& path);

// Letters and digits of any script, '-' and ' ' are kept, everything else
// becomes '_'; then white space is trimmed.
std::string safe_file_name(std::string_view name);

// Where a stems export asked for as `output_path` writes: one file per
// listed track ("<base>_<NN>_<track name>.<ext>"), beside the path or, in
// a bundle, in the "audio" folder of "<base> bundle".
struct StemTargets {
    std::string bundle_folder;  // empty without a bundle
    std::string stems_folder;
    std::vector<std::string> file_names;  // one per listed track, in order
};
StemTargets stem_targets(const std::string& output_path, std::string_view format, bool bundle,
                         std::span<const std::size_t> tracks, std::span<const std::string> track_names);

// Writes the stems bundle's other material (MIDI, patches, documents)
// beside the rendered stems: a summary text, or an error text.
struct BundleStem {
    std::string relative_path;  // "audio/<file>"
    std::size_t track = 0;
};
using StemsBundleWriter = std::function<WriteResult(DawEngine& engine, const std::string& folder,
                                                    std::span<const BundleStem> stems, double start, double end,
                                                    double tail_s, std::uint32_t sample_rate)>;
// The project's `write_stems_bundle` unless replaced here (tests put a
// failing writer in); an empty writer puts the project's one back.
void set_stems_bundle_writer(StemsBundleWriter writer);

}  // namespace tovu::daw
