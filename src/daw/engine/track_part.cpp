#include "daw/engine/track_part.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>

#include "daw/engine/engine_load.h"
#include "daw/engine/render.h"
#include "daw/project/convert.h"
#include "text/utf8.h"

namespace tovu::daw {
namespace {

constexpr double kPartTailSeconds = 1.0;
constexpr double kMinClipBeats = 0.25;
constexpr double kNoteBeats = 2.0;
constexpr float kTrackPartSilence = 0.00001f;

// The track as the only one of a project with nothing else around it: no
// tempo changes, master effects or automation, routes, scenes or slots, the
// master at unity without limiter, no loop.
void isolate_track(ProjectDoc& doc, TrackDoc track) {
    doc.tracks.clear();
    doc.tracks.push_back(std::move(track));
    doc.tempo_map.clear();
    doc.master_effects.clear();
    doc.master_auto.clear();
    doc.routes.clear();
    doc.scenes.clear();
    doc.slots.clear();
    doc.master_level = 1.0f;
    doc.limiter = false;
    doc.loop_on = false;
    doc.session_only = false;
}

ClipDoc single_note_clip(double beats, std::uint8_t key) {
    ClipDoc c;
    c.name = "note";
    c.start = 0.0;
    c.len = beats;
    NoteDoc n;
    n.start = 0.0;
    n.len = beats;
    n.key = key;
    n.vel = 0.9f;
    n.pan = 0.0f;
    n.cutoff = 0.5f;
    n.reso = 0.5f;
    c.midi_notes.push_back(std::move(n));
    return c;
}

}  // namespace

std::variant<std::vector<float>, std::string> render_track_part(SharedEngine& live, const std::string& project_path,
                                                                AudioCache& cache, const TrackPartRequest& req) {
    ProjectDoc doc;
    float rate = 48000.0f;
    {
        std::lock_guard<std::mutex> g(live.lock);
        doc = project_to_doc(live.engine.project);
        rate = live.engine.sample_rate;
    }
    if (req.track >= doc.tracks.size()) return std::string("no such track");
    TrackDoc track = std::move(doc.tracks[req.track]);
    if (req.note_mode && track.kind == "audio") return std::string("an audio track has no notes to play");

    double from = 0.0;
    double span = kNoteBeats;
    if (req.clip_mode) {
        if (req.clip >= track.clips.size()) return std::string("no such clip");
        ClipDoc clip = std::move(track.clips[req.clip]);
        from = clip.start;
        // A NaN length is as short as a clip can be.
        span = clip.len >= kMinClipBeats ? clip.len : kMinClipBeats;
        clip.start = 0.0;
        track.clips.clear();
        track.clips.push_back(std::move(clip));
    } else {
        track.clips.clear();
    }
    track.session.clear();
    for (AutoDoc& lane : track.auto_lanes)
        for (auto& point : lane.points) point.first -= from;
    if (req.note_mode) {
        track.clips.clear();
        track.clips.push_back(single_note_clip(span, req.key));
    }
    isolate_track(doc, std::move(track));

    const std::optional<std::string> base =
        project_path.empty() ? std::nullopt : project_base_folder(project_path);
    preload_project_audio(doc, base, cache);
    DawEngine engine = build_offline_engine(rate, doc, base, cache);

    // Checked on the loaded project, whose tempo is the one the render uses.
    const double seconds = tempo_map_seconds(engine.project, 0.0, span) + kPartTailSeconds;
    if (!(seconds <= kMaxTrackPartSeconds)) return std::string("the part is too long to render");

    std::vector<float> out;
    try {
        out = render_offline(engine, 0.0, span, kPartTailSeconds);
    } catch (const std::bad_alloc&) {
        return std::string("the part is too long to render");
    }
    const bool audible = std::any_of(out.begin(), out.end(), [](float x) { return std::fabs(x) >= kTrackPartSilence; });
    if (!audible) return std::string("it renders silent");
    return out;
}

std::filesystem::path export_folder(const std::string& project_path, std::string_view name) {
    namespace fs = std::filesystem;
    if (!project_path.empty()) {
        const fs::path project(project_path);
        if (project.has_parent_path()) return project.parent_path() / fs::path(std::string(name));
        // A bare file name lives in the working folder.
        return fs::path(std::string(name));
    }
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    return temp / ("tovudesk_" + std::string(name));
}

std::string unique_wav_path(const std::filesystem::path& folder, std::string_view stem) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder that cannot be made shows up as the write's own failure.
    fs::create_directories(folder, ec);
    const std::string s(stem);
    for (std::uint64_t n = 1;; ++n) {
        const std::string file = n == 1 ? s + ".wav" : s + " " + std::to_string(n) + ".wav";
        const fs::path candidate = folder / file;
        std::error_code probe;
        const fs::file_status st = fs::symlink_status(candidate, probe);
        // A name the file system cannot answer for (an unreadable folder)
        // is taken as free: the write then reports the failure instead of
        // this search never ending.
        if (st.type() == fs::file_type::not_found || st.type() == fs::file_type::none)
            return text::utf8_lossy(candidate.string());
    }
}

}  // namespace tovu::daw
