/*
 * Renders a project to audio files as a job, either the whole mix into one file or one file per
 * track that has clips, optionally gathered into a bundle folder. Both ways build offline engines
 * from the request's document and stream the sound through the same file writer, which reports
 * progress and checks the cancel flag. Stems are shared out to worker threads through one atomic
 * index, while the job's own thread polls their counters for the progress bar and joins them
 * before reading the result. Progress runs from 0 to 1000, with the last 20 kept for work after
 * the rendering.
 */
#include "daw/engine/render_job.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>

#include "daw/audio_io/audio_writer.h"
#include "daw/bundle/stems_bundle.h"
#include "daw/engine/background_job.h"
#include "daw/engine/render.h"
#include "daw/util/workstation_text.h"
#include "platform/audio_thread.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw {

namespace fs = std::filesystem;

// State and text change under one lock, so get cannot return the state of one call with the text
// of another.
void RenderStatus::set(RenderState state, std::string text) {
    std::lock_guard<std::mutex> hold(lock_);
    state_ = state;
    text_ = std::move(text);
}

std::pair<RenderState, std::string> RenderStatus::get() const {
    std::lock_guard<std::mutex> hold(lock_);
    return {state_, text_};
}

namespace {

// Guards the writer stored in bundle_hook. It is held just to copy or replace that writer, not
// while a bundle is being written.
std::mutex g_bundle_mutex;

// The project's own bundle writer, on the offline engine's project.
WriteResult write_bundle_of(DawEngine& engine, const std::string& folder, std::span<const BundleStem> stems,
                            double start, double end, double tail_s, std::uint32_t sample_rate) {
    std::vector<StemFile> files;
    files.reserve(stems.size());
    for (const BundleStem& s : stems) files.push_back({s.relative_path, s.track});
    BundleOutcome out = write_stems_bundle(folder, engine.project, files, start, end, tail_s, sample_rate);
    // The outcome is told apart by index: 0 carries the success text, 1 the error.
    if (out.index() == 0) return {true, std::get<0>(std::move(out))};
    return {false, std::get<1>(std::move(out))};
}

// Hands out a reference to the stored writer, so the caller must hold g_bundle_mutex for as long
// as it uses it.
StemsBundleWriter& bundle_hook() {
    static StemsBundleWriter w = write_bundle_of;
    return w;
}

std::uint32_t rate_as_u32(float rate) {
    if (!(rate > 0.0f)) return 0;
    if (rate >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(rate);
}

// An end that is not after the start, or is NaN, means up to the project's end: start 8 with end 0
// renders from beat 8 to the last one.
double span_end(const DawEngine& e, double start, double end) {
    return end > start ? end : project_end_beat(e.project);
}


using RenderOutcome = JobRecords::Outcome;

RenderOutcome render_failed(std::string text) { return RenderOutcome(std::in_place_index<1>, std::move(text)); }
RenderOutcome render_done(std::string text) { return RenderOutcome(std::in_place_index<0>, std::move(text)); }

// The whole-mix render, streamed into the file as it is rendered.
RenderOutcome render_single(RenderRequest& rq, JobTicker& t) {
    DawEngine e = build_offline_engine(rq.sample_rate, rq.document, rq.project_folder, rq.audio_cache);
    const double start = rq.start_beat;
    const double end = span_end(e, start, rq.end_beat);
    t.set_stage(kRenderStageMix);
    // Rendering fills the bar up to 980; the rest is set once the file has been finished.
    WriteResult w = stream_render_file(e, start, end, rq.tail_s, &t.progress_counter(), &t.cancel_flag(), 980,
                                       rq.sample_rate, rq.format, rq.bit_depth, rq.quality, rq.output_path);
    if (w.cancelled) return render_failed(std::string(kJobCancelledText));
    t.set_progress(1000);
    return w.ok ? render_done(std::move(w.text)) : render_failed(std::move(w.text));
}

// Shared by the stem workers and the polling thread. The plain fields are filled in before the
// first thread starts and are just read afterwards; what changes during the run is atomic or, for
// the error, under error_lock.
struct StemWork {
    RenderRequest* rq = nullptr;
    JobTicker* ticker = nullptr;
    std::vector<std::size_t> stems;        // track indices
    std::vector<std::string> names;        // every track's name
    std::vector<std::string> file_names;   // per stem
    std::string stems_folder;
    double start = 0.0, end = 0.0;
    // One counter per stem, 0 to 1000. Atomics cannot be moved, so the vector gets its size in the
    // constructor and cannot grow later.
    std::vector<std::atomic<std::uint32_t>> counters;
    std::atomic<std::size_t> next{0};
    std::mutex error_lock;
    std::optional<std::string> error;

    explicit StemWork(std::size_t n) : counters(n) {}
    bool has_error() {
        std::lock_guard<std::mutex> hold(error_lock);
        return error.has_value();
    }
    // A later failure replaces an earlier one, so the job reports the last one stored.
    void fail(std::string text) {
        std::lock_guard<std::mutex> hold(error_lock);
        error = std::move(text);
    }
};

// Takes the next unclaimed stem until none is left. fetch_add gives each index to one worker, and
// a cancel or another worker's failure stops it before it starts a new stem.
void render_stem_worker(StemWork& w) {
    for (;;) {
        const std::size_t k = w.next.fetch_add(1);
        if (k >= w.stems.size()) return;
        if (w.ticker->cancelled() || w.has_error()) return;
        const std::size_t t = w.stems[k];
        // Each stem gets its own engine, because the edits below mute and empty tracks that the
        // next stem may need.
        DawEngine e = build_offline_engine(w.rq->sample_rate, w.rq->document, w.rq->project_folder,
                                           w.rq->audio_cache);
        // The stems already render side by side: each engine stays serial.
        e.pool = nullptr;
        std::vector<std::size_t> keep;
        // Tracks feeding this stem through a sidechain or duck route keep their clips although
        // they are muted. If track 0 ducks track 3, stem 3 still needs the notes of track 0 to be
        // ducked.
        for (const Route& r : e.project.routes)
            if (r.to == t && (r.kind == RouteKind::Sidechain || r.kind == RouteKind::Duck)) keep.push_back(r.from);
        for (std::size_t i = 0; i < e.project.tracks.size(); ++i) {
            Track& tr = e.project.tracks[i];
            // This assigns both ways: the stem's own track is unmuted even if the project has it
            // muted, so a muted track with clips is exported with its sound.
            tr.muted = i != t;
            tr.solo = false;
            if (i != t && std::find(keep.begin(), keep.end(), i) == keep.end()) {
                tr.clips.clear();
                tr.session.clear();
            }
        }
        // A stem is the track's own sound, without the master chain, but
        // it keeps the limit stage: a track that sums above full scale
        // would otherwise clip in its file.
        e.project.master_effects.clear();
        e.project.limiter = true;
        const std::string path = (fs::path(w.stems_folder) / w.file_names[k]).string();
        WriteResult res = stream_render_file(e, w.start, w.end, w.rq->tail_s, &w.counters[k], &w.ticker->cancel_flag(), 1000,
                                             w.rq->sample_rate, w.rq->format, w.rq->bit_depth, w.rq->quality, path);
        // No error is stored here, since render_stems asks the ticker about the cancel itself.
        if (res.cancelled) return;
        if (!res.ok) {
            w.fail(std::move(res.text));
            return;
        }
        w.counters[k].store(1000);
    }
}

// The folders a stems export makes on its way: the missing ones on the way
// to the stems and the bundle's own. A failed export takes back those that
// stayed empty; a folder that was there before, and one holding a stem that
// was written, stay.
class MadeFolders {
public:
    // Walks up from the folder to the first one that exists and records those missing. It has to
    // run before anything creates them, or they would count as already there. symlink_status does
    // not follow links, so a dangling link counts as existing.
    void note(const fs::path& folder) {
        std::error_code ec;
        for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
            if (fs::symlink_status(p, ec).type() != fs::file_type::not_found) return;
            if (std::find(folders_.begin(), folders_.end(), p) == folders_.end()) folders_.push_back(p);
            // A root folder is its own parent, so without this the walk would not end there.
            if (p == p.parent_path()) return;
        }
    }
    void keep() { folders_.clear(); }
    // Children must go before their parents, since a folder still holding one is not empty and
    // rmdir would leave it. After keep the list is empty and nothing is removed.
    ~MadeFolders() {
        // A folder's path is longer than its parent's: the longest go first.
        std::sort(folders_.begin(), folders_.end(),
                  [](const fs::path& a, const fs::path& b) { return a.native().size() > b.native().size(); });
        // rmdir takes only an empty folder, never a file put in its place.
        for (const fs::path& p : folders_) ::rmdir(p.c_str());
    }

private:
    std::vector<fs::path> folders_;
};

// Pads to at least two digits: 3 gives "03", 12 stays "12" and 123 stays "123".
std::string render_job_two_digits(std::size_t n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

std::string stems_stage(std::size_t done, std::size_t count) {
    return std::string(kRenderStageStems) + std::to_string(done) + " of " + std::to_string(count) + " stems";
}

RenderOutcome render_stems(RenderRequest& rq, JobTicker& rec) {
    double start = rq.start_beat, end = 0.0;
    std::vector<std::size_t> stems;
    std::vector<std::string> names;
    {
        // This engine serves to find the span and the tracks, and its scope ends before the
        // workers build theirs.
        DawEngine e = build_offline_engine(rq.sample_rate, rq.document, rq.project_folder, rq.audio_cache);
        end = span_end(e, start, rq.end_beat);
        for (std::size_t i = 0; i < e.project.tracks.size(); ++i) {
            names.push_back(e.project.tracks[i].name);
            // Stems hold track indices, which may have gaps: with clips on tracks 0 and 2 alone,
            // the list is 0, 2.
            if (!e.project.tracks[i].clips.empty()) stems.push_back(i);
        }
    }
    if (stems.empty()) return render_failed("no tracks with clips to render");
    StemTargets targets = stem_targets(rq.output_path, rq.format, rq.bundle, stems, names);
    const fs::path bundle_folder = targets.bundle_folder;
    const fs::path stems_folder = targets.stems_folder;
    MadeFolders made;
    if (rq.bundle)
        for (const char* sub : {"midi", "instruments"}) made.note(bundle_folder / sub);
    made.note(stems_folder);

    StemWork w(stems.size());
    w.rq = &rq;
    w.ticker = &rec;
    rec.set_stage(stems_stage(0, stems.size()));
    w.stems = stems;
    w.names = names;
    w.stems_folder = stems_folder.string();
    w.start = start;
    w.end = end;
    w.file_names = std::move(targets.file_names);

    const std::size_t workers = job_worker_count(stems.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            threads.emplace_back([&w] {
                // An exception leaving a thread's function would end the whole program, so it
                // becomes the job's error instead.
                try {
                    render_stem_worker(w);
                } catch (...) {
                    w.fail("the render crashed");
                }
            });
        } catch (const std::system_error&) {
            // With at least one thread running, the stems still all get rendered, just by fewer
            // workers; it is a failure when none could start.
            if (threads.empty()) w.fail("failed to spawn thread");
            break;
        }
    }
    const std::size_t started = threads.size();
    // A worker that runs out of stems advances the index once past the end, so 5 stems and 2
    // workers end at 7. This ends the wait even if some counter stays short of 1000; workers that
    // leave early do so on a cancel or an error, which the break below catches.
    while (w.next.load() < stems.size() + started) {
        bool all_done = true;
        std::uint64_t sum = 0;
        std::size_t finished = 0;
        for (auto& c : w.counters) {
            const std::uint32_t v = c.load();
            all_done = all_done && v > 999;
            finished += v > 999 ? 1 : 0;
            sum += v;
        }
        if (all_done || rec.cancelled() || w.has_error()) break;
        const std::uint64_t div = std::max<std::uint64_t>(stems.size() * 1000, 1);
        // The mean of the counters scaled to 980: of four stems, two at 1000, one at 500 and one
        // at 0 sum to 2500, and 2500 * 980 / 4000 gives 612.
        rec.set_progress(static_cast<std::uint32_t>(sum * 980 / div));
        rec.set_stage(stems_stage(finished, stems.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // The workers hold references to w and the request, so they must end before this function
    // returns. After the join, w.error can be read without its lock.
    for (auto& th : threads) th.join();

    if (rec.cancelled()) return render_failed(std::string(kJobCancelledText));
    if (w.error) return render_failed(*w.error);
    const std::string count = std::to_string(stems.size());
    // The loop above may have ended before its last reading: every stem is
    // written, so the bar stands where the stems end.
    rec.set_progress(980);
    rec.set_stage(stems_stage(stems.size(), stems.size()));
    if (!rq.bundle) {
        made.keep();
        rec.set_progress(1000);
        return render_done(count + " stems in " + stems_folder.string());
    }
    rec.set_stage(kRenderStageBundle);
    StemsBundleWriter writer;
    {
        // The writer is copied out so that it runs without the lock, and set_stems_bundle_writer
        // need not wait for a bundle to finish.
        std::lock_guard<std::mutex> hold(g_bundle_mutex);
        writer = bundle_hook();
    }
    // A fresh engine with the full project, as the workers stripped theirs down to single stems.
    DawEngine e = build_offline_engine(rq.sample_rate, rq.document, rq.project_folder, rq.audio_cache);
    std::vector<BundleStem> list;
    // Paths are relative to the bundle folder, and "audio/" has to match the stems folder chosen
    // in stem_targets.
    for (std::size_t k = 0; k < stems.size(); ++k) list.push_back({"audio/" + w.file_names[k], stems[k]});
    WriteResult res = writer(e, bundle_folder.string(), list, start, end, rq.tail_s, rate_as_u32(rq.sample_rate));
    if (!res.ok) return render_failed(explain_fs_error(res.text));
    made.keep();
    rec.set_progress(1000);
    return render_done(count + " stems in " + bundle_folder.string() + " (" + res.text + ")");
}

RenderOutcome render_body(RenderRequest& rq, JobTicker& t) {
    t.set_stage(kRenderStagePreparing);
    return rq.stems ? render_stems(rq, t) : render_single(rq, t);
}

constexpr const char* kRenderCrashText = "the render crashed";

}  // namespace

// An empty writer brings back the project's own one.
void set_stems_bundle_writer(StemsBundleWriter writer) {
    std::lock_guard<std::mutex> hold(g_bundle_mutex);
    bundle_hook() = writer ? std::move(writer) : StemsBundleWriter(write_bundle_of);
}

WriteResult stream_render_file(DawEngine& engine, double start, double end, double tail_s,
                               std::atomic<std::uint32_t>* progress, const std::atomic<bool>* cancel,
                               std::uint32_t progress_top, float sample_rate, std::string_view format,
                               std::uint16_t bit_depth, float quality, const std::string& path) {
    // Checked before any folder or file is made, so a refused render leaves nothing on disk.
    if (offline_span_too_long(engine, start, end, tail_s)) return {false, std::string(kRenderTooLong)};
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);  // opening the file reports a failure
    }
    std::string error;
    std::unique_ptr<AudioFileStream> file =
        open_audio_stream(path, rate_as_u32(sample_rate), format, bit_depth, quality,
                          offline_frame_count(engine, start, end, tail_s), error);
    if (!file) return {false, explain_fs_error(error)};
    std::optional<std::string> failed;
    // The file takes the mix alone.
    engine.schedule.keep_track_outputs = false;
    const SpanEnd how = render_span_to(engine, start, end, tail_s, progress, cancel, 0, progress_top,
                                       [&](std::span<const float> chunk) {
                                           // A write error is kept in failed, and answering false
                                           // stops the render; the checks below then skip finish
                                           // and report that error.
                                           failed = file->write(chunk);
                                           return !failed;
                                       });
    // Returns before finish, so a cancelled file is not completed.
    if (how == SpanEnd::Cancelled) return {false, "cancelled", true};
    if (!failed) failed = file->finish();
    if (failed) return {false, explain_fs_error(*failed)};
    return {true, path};
}

// Plans the paths without touching the disk. For "song.wav" with a bundle, track index 2 named
// "Bass/DI" becomes "song bundle/audio/song_03_Bass_DI.wav"; without one, the file lands beside
// the output path.
StemTargets stem_targets(const std::string& output_path, std::string_view format, bool bundle,
                         std::span<const std::size_t> tracks, std::span<const std::string> track_names) {
    const fs::path out(output_path);
    std::string base = text::utf8_lossy(out.stem().string());
    if (base.empty()) base = "stem";
    const fs::path parent = out.parent_path();
    const fs::path bundle_folder = parent / (base + " bundle");
    std::string ext = out.extension().string();
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    // The output path's own extension wins; the format's name steps in when there is none, or just
    // a dot.
    if (ext.empty()) ext = std::string(format);
    StemTargets t;
    t.bundle_folder = bundle ? bundle_folder.string() : std::string();
    t.stems_folder = (bundle ? bundle_folder / "audio" : parent).string();
    for (std::size_t k : tracks) {
        const std::string name = k < track_names.size() ? track_names[k] : std::string();
        // The number is the track's index plus one, which keeps files apart when tracks share a
        // name.
        t.file_names.push_back(base + "_" + render_job_two_digits(k + 1) + "_" + safe_file_name(name) + "." + ext);
    }
    return t;
}

// Keeps letters, digits, hyphens and spaces of any script and turns each other character, or each
// invalid byte, into an underscore: "Kick #1/A" gives "Kick _1_A". Dots and slashes go too, so a
// name cannot add a folder to the path. The result may be empty, as for a name of spaces.
std::string safe_file_name(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t at = i;
        const std::size_t len = text::utf8_valid_len(name, i);
        if (len == 0) {
            ++i;
            out += '_';
            continue;
        }
        i += len;
        std::size_t j = at;
        const char32_t c = text::utf8_decode(name, j);
        if (c == '-' || c == ' ' || text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c))
            out.append(name.substr(at, len));
        else
            out += '_';
    }
    return std::string(text::utf8_trim(out));
}

// The body borrows the request by reference, which relies on the job ending before this call
// returns; start_render_job shares ownership instead.
void render_job(RenderRequest request) {
    std::shared_ptr<JobRecords> rec = request.records;
    run_background_job<std::string>(
        *rec, [&request](JobTicker& t) { return render_body(request, t); }, kRenderCrashText);
}

bool start_render_job(RenderRequest request) {
    // Copied first, because the move below takes the request's contents with it.
    std::shared_ptr<JobRecords> rec = request.records;
    // The request moves into the body: the thread owns the snapshot.
    auto owned = std::make_shared<RenderRequest>(std::move(request));
    return start_background_job<std::string>(
        "tovu-render", rec, [owned](JobTicker& t) { return render_body(*owned, t); }, kRenderCrashText);
}

}  // namespace tovu::daw
