// Render, bounce, import and MIDI export: the render job and the import
// job run on threads of their own and are polled; the bounce and the
// exports run at once. None of them holds the engine lock while it renders
// or writes: each takes a copy of the project under the lock and works on
// that copy.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_jobs.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/slicer_tracks.h"
#include "daw/audio_io/audio_writer.h"
#include "daw/engine/engine_load.h"
#include "daw/engine/render.h"
#include "daw/engine/render_job.h"
#include "daw/midi/midi_export.h"
#include "daw/project/convert.h"
#include "daw/project/load.h"
#include "platform/file_ops.h"
#include "platform/file_read.h"

namespace tovu::runtime {

namespace {

using Clock = std::chrono::steady_clock;

struct RenderJob {
    std::shared_ptr<daw::JobRecords> records;
    Clock::time_point started;
};

struct RenderSlot {
    std::optional<RenderJob> job;
};

// The first seven render and bounce arguments.
struct RenderArgs {
    std::string path;
    double start = 0, end = 0, tail = 0;
    std::uint16_t bit_depth = 16;
    std::string format;
    float quality = 0.5f;
};

bool ends_with(const std::string& s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

RenderArgs read_render_args(const DawArgs& a) {
    RenderArgs r;
    r.path = arg_str(a, 0);
    r.start = arg_f64(a, 1);
    r.end = arg_f64(a, 2);
    r.tail = std::max(arg_f64(a, 3), 0.0);
    const double depth = arg_f64(a, 4);
    r.bit_depth = depth > 0.5 ? static_cast<std::uint16_t>(std::clamp(depth, 0.0, 65535.0)) : 16;
    r.format = arg_str(a, 5);
    if (r.format.empty()) r.format = ends_with(r.path, ".flac") ? "flac" : ends_with(r.path, ".ogg") ? "ogg" : "wav";
    r.quality = a.size() > 6 ? static_cast<float>(arg_f64(a, 6)) : 0.5f;
    return r;
}

// The upper-case name of an audio format the workstation reads but does
// not write, when the path ends in its extension (any case).
std::optional<std::string> unwritable_audio_ending(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& ch : ext)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    for (std::string_view e : {".mp3", ".m4a", ".aif", ".aiff", ".wv"})
        if (ext == e) {
            std::string name(e.substr(1));
            for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
            return name;
        }
    return std::nullopt;
}

std::optional<std::string> project_folder(const DawState& st) {
    return st.project_path.empty() ? std::nullopt : daw::project_base_folder(st.project_path);
}

DawReply render_start(DawState& st, const DawArgs& a) {
    RenderSlot& slot = st.part<RenderSlot>();
    if (slot.job && slot.job->records->pending()) return DawValue::num(0);
    daw::RenderRequest rq;
    sync_all_slicers(st, st.revision);
    {
        auto g = st.lock();
        rq.document = daw::project_to_doc(st.engine().project);
    }
    for (std::size_t i : index_list_from_text(arg_str(a, 9))) {
        if (i < rq.document.tracks.size()) {
            rq.document.tracks[i].muted = true;
            rq.document.tracks[i].solo = false;
        }
    }
    rq.project_folder = project_folder(st);
    rq.audio_cache = st.audio_cache;
    const RenderArgs r = read_render_args(a);
    rq.output_path = r.path;
    rq.start_beat = r.start;
    rq.end_beat = r.end;
    rq.tail_s = r.tail;
    rq.bit_depth = r.bit_depth;
    rq.format = r.format;
    rq.quality = r.quality;
    rq.sample_rate = st.sample_rate();
    rq.bundle = arg_flag(a, 8);
    rq.stems = arg_flag(a, 7) || rq.bundle;
    auto records = std::make_shared<daw::JobRecords>();
    rq.records = records;
    if (!daw::start_render_job(std::move(rq))) return DawReply::fail(records->poll().text);
    slot.job = RenderJob{records, Clock::now()};
    return DawValue::num(1);
}

// What a stems export (bundle above 0.5: the stems bundle) of the project
// to the path would write: the bundle's folder first, then every stem's
// file, so the screen can ask before any of them is replaced.
DawReply stem_paths(DawState& st, const DawArgs& a) {
    std::vector<std::size_t> tracks;
    std::vector<std::string> names;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        for (std::size_t i = 0; i < p.tracks.size(); ++i) {
            names.push_back(p.tracks[i].name);
            if (!p.tracks[i].clips.empty()) tracks.push_back(i);
        }
    }
    const std::string path = arg_str(a, 0);
    const daw::StemTargets t = daw::stem_targets(path, "wav", arg_flag(a, 1), tracks, names);
    std::vector<DawValue> out;
    if (!t.bundle_folder.empty()) out.push_back(DawValue::str(t.bundle_folder));
    for (const std::string& f : t.file_names)
        out.push_back(DawValue::str((std::filesystem::path(t.stems_folder) / f).string()));
    return DawValue::items(std::move(out));
}

DawReply render_state(DawState& st, const DawArgs&) {
    RenderSlot* slot = st.find_part<RenderSlot>();
    if (!slot || !slot->job) return DawValue::num(0);
    switch (slot->job->records->poll().state) {
        case daw::JobState::Running: return DawValue::num(1);
        case daw::JobState::Done: return DawValue::num(2);
        case daw::JobState::Cancelled: return DawValue::num(4);
        default: return DawValue::num(3);
    }
}

DawReply render_progress(DawState& st, const DawArgs&) {
    RenderSlot* slot = st.find_part<RenderSlot>();
    if (!slot || !slot->job) return DawValue::num(0);
    return DawValue::num(slot->job->records->ticker.fraction());
}

DawReply render_elapsed(DawState& st, const DawArgs&) {
    RenderSlot* slot = st.find_part<RenderSlot>();
    if (!slot || !slot->job) return DawValue::num(0);
    return DawValue::num(std::chrono::duration<double>(Clock::now() - slot->job->started).count());
}

DawReply render_message(DawState& st, const DawArgs&) {
    RenderSlot* slot = st.find_part<RenderSlot>();
    if (!slot || !slot->job) return DawValue::str("");
    const std::optional<daw::JobRecords::Outcome> end = slot->job->records->peek();
    if (!end) return DawValue::str("");
    if (end->index() == 0) return DawValue::str("Rendered " + std::get<0>(*end));
    return DawValue::str("Render failed: " + std::get<1>(*end));
}

// What the screen shows beside the progress bar while a render runs.
DawReply render_stage(DawState& st, const DawArgs&) {
    RenderSlot* slot = st.find_part<RenderSlot>();
    if (!slot || !slot->job || !slot->job->records->pending()) return DawValue::str("");
    return DawValue::str(slot->job->records->ticker.stage());
}

DawReply render_cancel(DawState& st, const DawArgs&) {
    if (RenderSlot* slot = st.find_part<RenderSlot>(); slot && slot->job) slot->job->records->ticker.cancel();
    return DawValue::none();
}

DawReply render_ack(DawState& st, const DawArgs&) {
    if (RenderSlot* slot = st.find_part<RenderSlot>()) slot->job.reset();
    return DawValue::none();
}

// The bounce renders a private engine built from a copy of the project, so
// playback and other commands go on while it works.
DawReply bounce(DawState& st, const DawArgs& a) {
    const RenderArgs r = read_render_args(a);
    // The writers make WAV, FLAC and Ogg Vorbis only: a file named for
    // another format would hold WAV data that its readers refuse.
    if (arg_str(a, 5).empty())
        if (const std::optional<std::string> other = unwritable_audio_ending(r.path)) {
            st.status = "Render failed: cannot write " + *other + " files (use .wav, .flac or .ogg)";
            return DawValue::num(0);
        }
    sync_all_slicers(st, st.revision);
    daw::ProjectDoc doc;
    double end = r.end;
    {
        // A project without tracks renders silence: the span asked for, or
        // only the tail when there is no end (a file without frames when
        // the tail is 0), as the render job does.
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (!(end > r.start)) end = daw::project_end_beat(p);
        doc = daw::project_to_doc(p);
    }
    const float rate = st.sample_rate();
    daw::WriteResult w;
    try {
        daw::AudioCache cache = st.audio_cache;
        daw::DawEngine e = daw::build_offline_engine(rate, doc, project_folder(st), cache);
        // The engine holds its own copy of everything now: the copy of the
        // song's notes need not sit beside the render.
        doc = daw::ProjectDoc{};
        // The sound goes to the file as it is rendered: a long song never
        // sits in memory whole.
        w = daw::stream_render_file(e, r.start, end, r.tail, nullptr, nullptr, 1000, rate, r.format, r.bit_depth,
                                    r.quality, r.path);
        // The render ran on a copy: its limiter reading joins the live
        // engine's, so the next daw_limiter_gr reports this render too.
        auto g = st.lock();
        daw::DawEngine& live = st.engine();
        live.limiter_min_gain = std::min(live.limiter_min_gain, e.limiter_min_gain);
    } catch (const std::bad_alloc&) {
        w = {false, "not enough memory to render"};
    }
    if (w.ok) {
        st.status = "Rendered " + r.path;
        return DawValue::num(1);
    }
    // The error text carries the folder-access hint where it applies.
    st.status = "Render failed: " + w.text;
    return DawValue::num(0);
}

// What the MIDI writers read of a project, copied under the lock so the
// file is written without it.
daw::Project midi_view(const daw::Project& p) {
    daw::Project v;
    v.name = p.name;
    v.tempo_bpm = p.tempo_bpm;
    v.tempo_map = p.tempo_map;
    for (const daw::Track& t : p.tracks) {
        daw::Track c = daw::track_new(t.name, t.is_audio, t.color, nullptr);
        c.instrument_kind = t.instrument_kind;
        c.patch = t.patch;
        c.clips = t.clips;
        c.muted = t.muted;
        c.solo = t.solo;
        v.tracks.push_back(std::move(c));
    }
    return v;
}

DawReply midi_export(DawState& st, const DawArgs& a) {
    daw::Project view;
    {
        auto g = st.lock();
        view = midi_view(st.engine().project);
    }
    if (auto err = daw::midi::export_track_midi(view, static_cast<std::size_t>(arg_usize(a, 0)), arg_str(a, 1))) {
        st.status = "MIDI export failed: " + *err;
        return DawValue::num(0);
    }
    return DawValue::num(1);
}

DawReply midi_export_project(DawState& st, const DawArgs& a) {
    daw::Project view;
    {
        auto g = st.lock();
        view = midi_view(st.engine().project);
    }
    if (auto err = daw::midi::export_project_midi(view, arg_str(a, 0))) {
        st.status = "MIDI export failed: " + *err;
        return DawValue::num(0);
    }
    return DawValue::num(1);
}

DawReply import_prepare(DawState&, const DawArgs& a) {
    start_import_job(arg_str(a, 0));
    return DawValue::num(1);
}

DawReply import_poll(DawState&, const DawArgs&) {
    const ImportPoll p = poll_import_job();
    return DawValue::items({DawValue::num(p.state), DawValue::num(p.progress), DawValue::str(p.text)});
}

const DawCommand kDawCommandsJobsCommands[] = {
    {"daw_render_start", render_start},
    {"daw_render_state", render_state},
    {"daw_stem_paths", stem_paths},
    {"daw_render_progress", render_progress},
    {"daw_render_elapsed", render_elapsed},
    {"daw_render_message", render_message},
    {"daw_render_stage", render_stage},
    {"daw_render_cancel", render_cancel},
    {"daw_render_ack", render_ack},
    {"daw_bounce", bounce},
    {"daw_import_prepare", import_prepare},
    {"daw_import_poll", import_poll},
    {"daw_midi_export", midi_export},
    {"daw_midi_export_project", midi_export_project},
};

}  // namespace

std::span<const DawCommand> daw_job_commands() { return kDawCommandsJobsCommands; }

}  // namespace tovu::runtime
