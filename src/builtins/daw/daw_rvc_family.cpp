/*
 * Runs voice conversion and singing jobs in a child Python process and brings the resulting audio
 * back into the project. One slot holds the current job: the start commands fill it, rvc_poll
 * follows it and applies a finished result, and rvc_cancel empties it. An audio clip is written
 * out and converted at once, while a MIDI part is first rendered on a background thread that then
 * starts the conversion. The singer commands write a score file and start their script directly.
 * Results move only when the caller polls, so a finished child stays in the slot until the next
 * poll.
 */
#include "builtins/daw/daw_rvc_family.h"

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "daw/project/audio_load.h"
#include "daw/project/audio_source.h"
#include "daw/project/model.h"
#include "daw/project/convert.h"
#include "daw/project/load.h"
#include "daw/voice/part_render.h"
#include "daw/voice/voice_tools.h"
#include "platform/environment.h"
#include "platform/process_gate.h"
#include "platform/program_end.h"
#include "lyrics/lyric_fit.h"
#include "text/text_case.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <compare>
#include <cstring>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <atomic>
#include <memory>

namespace tovu::runtime {
namespace {

namespace daw_rvc_family_fs = std::filesystem;
using DawRvcFamilyClock = std::chrono::steady_clock;

constexpr std::string_view kDawRvcFamilyNames[] = {"daw_rvc_info",     "daw_rvc_models",   "daw_rvc_start",
                                       "daw_rvc_poll",     "daw_rvc_cancel",   "daw_rvc_original",
                                       "daw_rvc_restore",  "daw_singer_start", "daw_singer_zedidud"};

// ReplaceClip swaps the audio source of an existing clip; NewTrack puts the result on a track of
// its own and mutes the one it came from.
enum class Target : std::uint8_t { ReplaceClip, NewTrack };

void remove_quietly(const std::string& path);

// What a render thread and the job that owns it share. A job cancelled (or
// dropped) while its thread still works is abandoned: the thread then kills
// the conversion it may still start and removes the job files itself, so no
// child outlives its job.
struct RenderShared {
    // Guards done, abandoned and result. The two atomics are shared separately, because the render
    // reports progress and checks for cancelling while it runs, without taking this lock.
    std::mutex mutex;
    bool done = false;
    bool abandoned = false;
    // Filled when a render ends that was not abandoned: either the conversion's running child or
    // the error text.
    std::optional<std::variant<platform::ChildProcess, std::string>> result;
    std::shared_ptr<std::atomic<std::uint32_t>> progress = std::make_shared<std::atomic<std::uint32_t>>(0);
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

// The render threads still running, those of abandoned jobs among them.
struct RenderThreads {
    // Guards running and closed together, so no thread can be counted in after the program has
    // started to wait for the count to reach zero.
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    bool closed = false;  // the program is ending: no new renders
};

// One instance for the whole process, created at first use.
RenderThreads& render_threads() {
    static RenderThreads* r = new RenderThreads;  // outlives the render threads at exit
    return *r;
}

// Must run exactly once for every successful render_thread_starting, also when the thread could
// not be created; a missed call would hold up the program's end until its deadline.
void render_thread_ended() {
    RenderThreads& r = render_threads();
    std::lock_guard<std::mutex> g(r.mutex);
    --r.running;
    r.idle.notify_all();
}

// Owns one render thread. Destroying it abandons a thread that has not been joined, so dropping a
// VoiceJob never blocks on a render and never destroys a joinable std::thread, which would
// terminate the program.
struct RenderRunner {
    std::shared_ptr<RenderShared> shared = std::make_shared<RenderShared>();
    std::thread thread;
    RenderRunner() = default;
    RenderRunner(RenderRunner&&) = default;
    RenderRunner& operator=(RenderRunner&&) = delete;
    ~RenderRunner() { abandon(); }
    void abandon() {
        // After rvc_poll has joined the thread, or if none was started, there is nothing to
        // abandon. This also makes a second call harmless.
        if (!thread.joinable()) return;
        {
            // The flag and the result change under the same lock the thread takes when it
            // finishes. Either the result is already stored and is dropped here, or the thread
            // sees the flag and disposes of it; there is no gap in which both miss it.
            std::lock_guard<std::mutex> g(shared->mutex);
            shared->abandoned = true;
            shared->cancel->store(true);
            shared->result.reset();  // a child already started is killed here
        }
        // The detached thread keeps its own reference to the shared state, so that state outlives
        // this object.
        thread.detach();
    }
};

struct VoiceJob {
    Target target = Target::NewTrack;
    std::size_t track = 0;
    std::size_t clip = 0;
    double start = 0;
    // Its meaning follows target: for ReplaceClip the path of the audio before its first
    // conversion, for NewTrack the name of the track the part came from.
    std::string original_or_part;
    // Empty until the conversion runs. For a rendered part, rvc_poll moves the child in from the
    // render thread's result.
    platform::ChildProcess child;
    std::unique_ptr<RenderRunner> render;  // set while the part is rendered
    std::string input, output, log, model;
    // Set when the job object is made, so the seconds shown for a rendered part include the
    // rendering.
    DawRvcFamilyClock::time_point started = DawRvcFamilyClock::now();
};

// The single place for a running voice job, shared by the conversion and both singer commands;
// that is why starting one of them is refused while another is in progress.
struct Slot {
    std::mutex mutex;
    std::optional<VoiceJob> job;
};

Slot& daw_rvc_family_slot() {
    static Slot s;
    return s;
}

// A part still rendering is told to stop, and every render thread is
// waited for before the process ends: they run the offline engine, whose
// libraries and tables go with the static state.
bool stop_voice_renders(platform::EndClock::time_point deadline) {
    RenderThreads& r = render_threads();
    {
        std::lock_guard<std::mutex> g(r.mutex);
        // Closing comes before the cancel and the wait, so the count can only fall from here on.
        r.closed = true;
    }
    {
        // The thread lock has been released before the slot lock is taken, so the two are never
        // held together here.
        std::lock_guard<std::mutex> g(daw_rvc_family_slot().mutex);
        if (daw_rvc_family_slot().job && daw_rvc_family_slot().job->render)
            daw_rvc_family_slot().job->render->shared->cancel->store(true);
    }
    std::unique_lock<std::mutex> g(r.mutex);
    // Answers false if the deadline passes with a render still running. Renders of abandoned jobs
    // had their cancel flag set by abandon() and are waited for in the same count.
    return r.idle.wait_until(g, deadline, [&] { return r.running == 0; });
}

// Counts a render thread about to start; false once the program ends.
bool render_thread_starting() {
    static std::once_flag registered;
    // The end hook is registered once, with the first render, so a session that never renders a
    // part registers nothing.
    std::call_once(registered, [] { platform::at_program_end(platform::EndStage::services, stop_voice_renders); });
    RenderThreads& r = render_threads();
    std::lock_guard<std::mutex> g(r.mutex);
    if (r.closed) return false;
    // Counted before the thread exists. If the thread counted itself, the program's end could see
    // zero while a thread was just starting.
    ++r.running;
    return true;
}

// A quick look that spares a start command its work when the slot is taken. The lock is released
// on return, so the answer may be outdated at once; store_job makes the decision that counts.
bool slot_busy() {
    std::lock_guard<std::mutex> g(daw_rvc_family_slot().mutex);
    return daw_rvc_family_slot().job.has_value();
}

// Stores a job only into an empty slot: a job stored over another would
// leave the other's child running with nobody to follow or stop it.
bool store_job(VoiceJob job) {
    std::lock_guard<std::mutex> g(daw_rvc_family_slot().mutex);
    // On refusal the job passed in is destroyed, and with it its runner, which abandons the
    // render.
    if (daw_rvc_family_slot().job) return false;
    daw_rvc_family_slot().job = std::move(job);
    return true;
}

// Removes a job file if it is there. Errors are dropped on purpose, since the file may never have
// been written or may already have been removed by the other side of a cancel.
void remove_quietly(const std::string& path) {
    std::error_code ec;
    if (!path.empty()) daw_rvc_family_fs::remove(path, ec);
}

std::string absolute_text(const std::string& p) {
    std::error_code ec;
    const daw_rvc_family_fs::path a = daw_rvc_family_fs::absolute(daw_rvc_family_fs::path(p), ec);
    // Falls back to the text as given if the current folder cannot be determined.
    return ec ? p : a.string();
}

bool is_file(const std::string& p) {
    std::error_code ec;
    return daw_rvc_family_fs::is_regular_file(p, ec);
}

std::string path_variable() { return platform::process_environment().get("PATH").value_or(""); }

std::string seconds_text(double s) { return std::to_string(static_cast<long long>(std::llround(s))); }

// The shape of every poll answer: state, text, elapsed seconds and percent. State 0 means no job,
// 1 still working, 2 finished and applied, -1 failed.
DawValue poll_answer(double state, const std::string& text, double seconds, double percent) {
    return DawValue::items({DawValue::num(state), DawValue::str(text), DawValue::num(seconds), DawValue::num(percent)});
}

// Both alternatives are strings, so only the index tells them apart: 0 holds the success message,
// 1 the error. That is why results are built with in_place_index and callers test index().
std::variant<std::string, std::string> apply_result(DawState& st, VoiceJob& job) {
    using R = std::variant<std::string, std::string>;
    // The file is loaded before the project lock is taken, so other users of the project do not
    // wait for the decoding.
    auto loaded = daw::load_audio_source(job.output);
    if (auto* err = std::get_if<std::string>(&loaded)) return R(std::in_place_index<1>, *err);
    daw::AudioSourcePtr src = std::get<daw::AudioSourcePtr>(loaded);
    // The undo step is pushed before the project is changed and before this function takes the
    // lock.
    daw_dispatch(st, "daw_undo_push", {});
    const double secs = std::chrono::duration<double>(DawRvcFamilyClock::now() - job.started).count();
    std::string message;
    daw::AudioSourcePtr placed;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (job.target == Target::NewTrack) {
            if (p.tracks.size() >= daw::kMaxProjectTracks) return R(std::in_place_index<1>, "no room for another track");
            // The source track may have been removed while the job ran. The result is still
            // placed, with a default colour and level and nothing to mute.
            const bool source_exists = job.track < p.tracks.size();
            const std::uint32_t color = source_exists ? p.tracks[job.track].color : 0x9a53d6;
            const std::string name = job.original_or_part + " (" + job.model + ")";
            daw::Track t = daw::track_new(name, true, color, nullptr);
            placed = daw::audio_source_new(name, job.output, src->rate(), src->samples());
            daw::Clip c = daw::clip_new(name, job.start, 0.25);
            c.lyric_text.clear();
            c.lyric_lang.clear();
            c.tag.clear();
            daw::AudioClipContent a;
            a.source = placed;
            a.gain = 1.0f;
            c.audio = std::move(a);
            const double rate = src->rate() ? static_cast<double>(src->rate()) : 1.0;
            // Turns seconds into beats: 441000 frames at 44100 Hz last 10 seconds, which at 120
            // bpm is 120 * 10 / 60 = 20 beats. Tempo is taken as at least 20 and the clip is at
            // least a quarter beat long. The rate fallback above avoids a division by zero.
            c.len = std::max(std::max(p.tempo_bpm, 20.0) * (static_cast<double>(src->frames()) / rate) / 60.0, 0.25);
            t.clips.push_back(std::move(c));
            t.level = source_exists ? p.tracks[job.track].level : 0.9f;
            // The level is copied before this push, because push_back may move the tracks and
            // would invalidate a reference held across it. The source track is muted afterwards by
            // index.
            p.tracks.push_back(std::move(t));
            if (source_exists) p.tracks[job.track].muted = true;
            message = "Voice skin: " + job.original_or_part + " sung by " + job.model +
                      " on a new track (the part is muted) (" + seconds_text(secs) + " s)";
        } else {
            // Track and clip are remembered as indices from the start of the job, so they are
            // checked again against the project as it is now, as is the clip's being audio.
            if (job.track >= p.tracks.size() || job.clip >= p.tracks[job.track].clips.size())
                return R(std::in_place_index<1>, "the clip is gone");
            daw::Clip& c = p.tracks[job.track].clips[job.clip];
            if (!c.is_audio() || !c.audio->source) return R(std::in_place_index<1>, "the clip is no longer audio");
            std::string base = c.audio->source->name();
            // Cuts an earlier model suffix so that names do not pile up: "Take 1 (A)" converted
            // with B becomes "Take 1 (B)", not "Take 1 (A) (B)".
            if (const std::size_t cut = base.find(" ("); cut != std::string::npos) base.resize(cut);
            placed = daw::audio_source_new(base + " (" + job.model + ")", job.output, src->rate(), src->samples());
            c.audio->source = placed;
            // Links the converted file to the audio before the first conversion. original_of and
            // rvc_start look up the same key, so its prefix and the use of the output path must
            // stay the same in all three places.
            const std::string key = "rvc.orig." + job.output;
            bool set = false;
            for (auto& [k, v] : p.meta) {
                if (k == key) { v = job.original_or_part; set = true; }
            }
            if (!set) p.meta.emplace_back(key, job.original_or_part);
            message = "Voice skin: the clip now sings with " + job.model + " (" + seconds_text(secs) + " s)";
        }
    }
    // Enters the new source under its path. rvc_start hands a copy of this cache to later part
    // renders.
    st.audio_cache[job.output] = placed;
    st.edited();
    return R(std::in_place_index<0>, message);
}

// Moves the job one step forward per call: report the render, take over its child, report the
// conversion, or finish. The slot lock is held while the job is examined and released before files
// are removed or the result is applied.
DawReply rvc_poll(DawState& st) {
    std::unique_lock<std::mutex> g(daw_rvc_family_slot().mutex);
    if (!daw_rvc_family_slot().job) return poll_answer(0, "", 0, 0);
    VoiceJob& job = *daw_rvc_family_slot().job;
    const double secs = std::chrono::duration<double>(DawRvcFamilyClock::now() - job.started).count();
    if (job.render) {
        RenderShared& sh = *job.render->shared;
        std::unique_lock<std::mutex> rg(sh.mutex);
        if (!sh.done) {
            // The counter runs in thousandths. At 500 the text says 50 % and the overall percent
            // is 500 / 1000 * 15 = 7.5, since rendering takes up the first 15 percent of the whole
            // job.
            const double counter = static_cast<double>(sh.progress->load());
            return poll_answer(1, "rendering the part alone (" + std::to_string(std::llround(counter / 10)) + " %)",
                               secs, counter / 1000 * 15);
        }
        auto result = std::move(sh.result);
        // Released before the runner is reset below, because the reset may destroy the state this
        // mutex lives in.
        rg.unlock();
        // The thread has already set done, so the join waits only for its last few steps. That
        // cannot deadlock with the slot lock held here, since the thread never takes that lock.
        job.render->thread.join();
        job.render.reset();
        // Index 0 is a running conversion, which the slot's job now owns; from the next poll on,
        // the branch below follows it through the log.
        if (result && result->index() == 0) {
            job.child = std::move(std::get<platform::ChildProcess>(*result));
            return poll_answer(1, "starting the voice model", secs, 15);
        }
        const std::string why = result ? std::get<std::string>(*result) : std::string("the render stopped");
        // Copied out first, because job refers into the slot and is gone after the reset.
        const std::string input = job.input;
        daw_rvc_family_slot().job.reset();
        g.unlock();
        remove_quietly(input);
        st.status = "Voice skin failed: " + why;
        return poll_answer(-1, st.status, secs, 0);
    }
    const auto [percent, message] = daw::log_progress(daw::read_log_end(job.log));
    auto ended = job.child.try_wait();
    // monostate means that the child is still running. Otherwise the variant holds an exit code or
    // an error text.
    if (std::holds_alternative<std::monostate>(ended)) return poll_answer(1, message, secs, percent);
    // The job is moved out and the slot emptied before the result is applied. Loading may take a
    // while, and a new job can be started in the meantime.
    VoiceJob done = std::move(job);
    daw_rvc_family_slot().job.reset();
    g.unlock();
    remove_quietly(done.input);
    std::string error;
    // Exit code 0 alone does not count as success; the output file has to exist too.
    if (const int* code = std::get_if<int>(&ended); code && *code == 0 && is_file(done.output)) {
        remove_quietly(done.log);
        auto applied = apply_result(st, done);
        if (applied.index() == 0) {
            st.status = std::get<0>(applied);
            return poll_answer(2, st.status, secs, 100);
        }
        st.status = "Voice skin failed: " + std::get<1>(applied);
        return poll_answer(-1, st.status, secs, 0);
    }
    if (const std::string* why = std::get_if<std::string>(&ended)) error = *why;
    // Without an error text from the process itself, the last lines of the log explain the
    // failure. The log is removed only after a good exit, so after a failed run it stays on disk.
    if (error.empty()) error = daw::log_tail(done.log, 3);
    st.status = "Voice skin failed: " + error;
    return poll_answer(-1, st.status, secs, 0);
}

// Answers 1 whether or not a job was there.
DawReply rvc_cancel(DawState& st) {
    std::optional<VoiceJob> job;
    {
        std::lock_guard<std::mutex> g(daw_rvc_family_slot().mutex);
        // Swapping the job out under the lock leaves the slot empty at once, and the slower
        // killing and removing happens without the lock.
        job.swap(daw_rvc_family_slot().job);
    }
    if (job) {
        // While the part is still rendering no child has reached the job yet. Abandoning tells the
        // thread to stop, and the thread removes the files again when it ends, since it may create
        // them after the removal here.
        if (job->render) job->render->abandon();
        // The child is ended before its files are removed, so that it can no longer write them or
        // hold them open.
        job->child.kill_and_wait();
        remove_quietly(job->input);
        remove_quietly(job->output);
        remove_quietly(job->log);
        st.status = "Voice skin: cancelled";
    }
    return DawValue::num(1);
}

// The audio path of the clip before its first conversion, "" when none.
std::string original_of(DawState& st, const DawArgs& a) {
    // Locks the project itself, so callers must not already hold the lock. The string is returned
    // by value and stays valid afterwards.
    auto g = st.lock();
    daw::Track* t = track_at(st.engine().project, a);
    const daw::Clip* c = t ? arg_clip_at(a, t->clips) : nullptr;
    if (!c || !c->is_audio() || !c->audio->source) return {};
    const std::string key = "rvc.orig." + c->audio->source->path();
    for (const auto& [k, v] : st.engine().project.meta) if (k == key) return v;
    return {};
}

DawReply rvc_restore(DawState& st, const DawArgs& a) {
    const std::string orig = original_of(st, a);
    if (orig.empty()) return DawValue::num(0);
    // Loading happens between two lock scopes, so the clip is looked up afresh below instead of
    // keeping a pointer that an edit could have invalidated.
    auto src = audio_source_cached(st, orig);
    if (auto* err = std::get_if<std::string>(&src)) return DawReply::fail(*err);
    {
        auto g = st.lock();
        daw::Track* t = track_at(st.engine().project, a);
        daw::Clip* c = t ? arg_clip_at(a, t->clips) : nullptr;
        if (c && c->is_audio()) c->audio->source = std::get<daw::AudioSourcePtr>(src);
    }
    st.edited();
    return DawValue::num(1);
}

// Answers four values for an install folder: the Python path, or "" unless both Python and a
// conversion pipeline are found, then a flag for each of the two .pt files, and a final 0.
DawReply rvc_info(const DawArgs& a) {
    const daw_rvc_family_fs::path folder(arg_str(a, 0));
    const auto python = daw::find_python(folder);
    std::error_code ec;
    // Either layout counts as a pipeline: the single script file or an "infer" folder.
    const bool pipeline = daw_rvc_family_fs::is_regular_file(folder / "vc_infer_pipeline.py", ec) || daw_rvc_family_fs::is_directory(folder / "infer", ec);
    return DawValue::items({DawValue::str(python && pipeline ? *python : std::string()),
                            DawValue::num(daw_rvc_family_fs::is_regular_file(folder / "hubert_base.pt", ec) ? 1 : 0),
                            DawValue::num(daw_rvc_family_fs::is_regular_file(folder / "rmvpe.pt", ec) ? 1 : 0), DawValue::num(0)});
}

DawReply rvc_models(const DawArgs& a) {
    std::vector<DawValue> out;
    for (const daw::VoiceModelEntry& e : daw::list_voice_models(daw::folder_list(arg_str(a, 0)))) {
        // One flat list with three texts per voice: name, model file and index file.
        out.push_back(DawValue::str(e.name));
        out.push_back(DawValue::str(e.model));
        out.push_back(DawValue::str(e.index));
    }
    return DawValue::items(std::move(out));
}

// The job's cache folder, made absolute and created; an error text when it
// cannot be created.
std::variant<daw_rvc_family_fs::path, std::string> job_folder(DawState& st) {
    std::error_code ec;
    // Absolute because the child runs with another working folder, from which a relative path
    // would lead elsewhere.
    daw_rvc_family_fs::path dir = daw_rvc_family_fs::absolute(daw::voice_cache_dir(st.project_path), ec);
    if (ec) return ec.message();
    daw_rvc_family_fs::create_directories(dir, ec);
    if (ec) return ec.message();
    return dir;
}

// Arguments are track, clip, install folder, script, model, index file, pitch shift, pitch method
// and the conversion settings. An audio clip goes straight to the child and replaces its own
// source later; a MIDI clip, or a whole track when the clip is negative, is rendered first and
// ends up on a new track. Refusals that the user can act on set the status and answer 0, while
// file and process errors answer a failure.
DawReply rvc_start(DawState& st, const DawArgs& a) {
    const std::size_t track = static_cast<std::size_t>(arg_usize(a, 0));
    const std::string folder = arg_str(a, 2);
    if (slot_busy()) {
        st.status = "Voice skin: a conversion is already running";
        return DawValue::num(0);
    }
    // The word "native" in the script argument asks for a built-in engine and is turned down here,
    // before it could be taken for a script path.
    if (arg_str(a, 3) == "native") {
        st.status = "Voice skin: this tovu.exe has no native engine (build with --features llm)";
        return DawValue::num(0);
    }
    const auto python = daw::find_python(folder);
    if (!python) {
        st.status = "Voice skin: no RVC install (with its Python) in " + folder;
        return DawValue::num(0);
    }
    if (arg_str(a, 3).empty()) {
        st.status = "Voice skin: no conversion script given";
        return DawValue::num(0);
    }
    const std::string model = absolute_text(arg_str(a, 4));
    if (!is_file(model)) {
        st.status = "Voice skin: model not found (" + model + ")";
        return DawValue::num(0);
    }
    // Made absolute, the script can never be read by Python as one of its
    // own options ("-c ..."), and a missing one is named before anything runs.
    const std::string script = absolute_text(arg_str(a, 3));
    if (!is_file(script)) {
        st.status = "Voice skin: conversion script not found (" + script + ")";
        return DawValue::num(0);
    }
    const std::string stamp = daw::voice_job_stamp();
    auto dir = job_folder(st);
    if (auto* err = std::get_if<std::string>(&dir)) return DawReply::fail(*err);
    const daw_rvc_family_fs::path cache = std::get<daw_rvc_family_fs::path>(dir);
    const std::string name = daw::file_stem_text(model);
    std::string file_name = name;
    // Spaces are replaced in the file name only; the name shown in messages, tracks and sources
    // keeps them.
    std::replace(file_name.begin(), file_name.end(), ' ', '_');
    daw::ConversionRequest req;
    // The conversion runs in the install folder: a Python found under a
    // relative folder must not be looked for from there again.
    req.python = absolute_text(*python);
    req.folder = folder;
    req.script = script;
    req.model = model;
    req.index = arg_str(a, 5);
    req.pitch_method = arg_str(a, 7);
    // The stamp ties the input, output and log of one job together, and the output name carries
    // the model as well.
    req.input = (cache / ("rvc_" + stamp + "_in.wav")).string();
    req.output = (cache / ("rvc_" + stamp + "_" + file_name + ".wav")).string();
    req.log = (cache / ("rvc_" + stamp + ".log")).string();
    // Only whole steps are passed on: 2.6 becomes 3.
    req.pitch_shift = std::round(arg_f64(a, 6));
    req.index_rate = arg_f64(a, 8);
    req.protect = arg_f64(a, 9);
    req.mix_rate = arg_f64(a, 10);
    req.switch_on = arg_f64(a, 11) > 0.5;

    std::string original;
    daw::AudioSourcePtr current;
    std::size_t clip = 0;
    std::optional<daw::PartRender> part;
    std::string part_name;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (track >= p.tracks.size()) return DawValue::num(0);
        const daw::Track& t = p.tracks[track];
        double from = 0, to = 0;
        // Zero or above picks one clip. A negative number, and NaN too since the comparison is
        // then false, takes the whole track.
        if (arg_f64(a, 1) >= 0) {
            clip = static_cast<std::size_t>(arg_usize(a, 1));
            if (clip >= t.clips.size()) return DawValue::num(0);
            const daw::Clip& c = t.clips[clip];
            if (c.is_audio()) {
                if (!c.audio->source) return DawValue::num(0);
                current = c.audio->source;
                // The meta entries are searched for the audio before an earlier conversion.
                // Converting a clip a second time thus starts from the original voice, not from
                // the last result.
                original = current->path();
                const std::string key = "rvc.orig." + current->path();
                for (const auto& [k, v] : p.meta) if (k == key) original = v;
            } else {
                from = c.start;
                to = c.start + c.len;
            }
        } else {
            if (t.clips.empty()) return DawValue::num(0);
            bool have_from = false, have_to = false;
            for (const daw::Clip& c : t.clips) {
                // Finds the earliest start and the latest end over the track's clips, passing over
                // NaN so that one bad value cannot spoil the range. Clips at 4 to 8 and 12 to 20
                // give 4 to 20.
                if (!std::isnan(c.start)) {
                    from = have_from ? std::min(from, c.start) : c.start;
                    have_from = true;
                }
                const double e = c.start + c.len;
                if (!std::isnan(e)) {
                    to = have_to ? std::max(to, e) : e;
                    have_to = true;
                }
            }
        }
        // No audio source was picked, so this is a part to render. The project is turned into a
        // document while the lock is held, and the thread works from that document.
        if (!current) {
            part.emplace();
            part->doc = daw::project_to_doc(p);
            part->rate = st.engine().sample_rate;
            part->track = track;
            part->start = from;
            part->end = to;
            part_name = t.name;
        }
    }
    if (part) {
        part->base = st.project_path.empty() ? std::nullopt : daw::project_base_folder(st.project_path);
        part->cache = st.audio_cache;
        part->request = req;
        auto runner = std::make_unique<RenderRunner>();
        // Runner and render share these two objects: rvc_poll reads the counter, and abandon() or
        // the program's end sets the flag.
        part->progress = runner->shared->progress;
        part->cancel = runner->shared->cancel;
        // The thread gets its own reference, as the runner may be destroyed while the thread still
        // works.
        std::shared_ptr<RenderShared> shared = runner->shared;
        VoiceJob job;
        job.target = Target::NewTrack;
        job.track = track;
        job.start = part->start;
        job.original_or_part = part_name;
        job.input = req.input;
        job.output = req.output;
        job.log = req.log;
        job.model = name;
        // From here on the count has to be given back: by the thread when it ends, or in the catch
        // block if it never started.
        if (!render_thread_starting()) return DawReply::fail("the program is ending");
        try {
            // The conversion starts only where the caller may start programs.
            runner->thread = std::thread(platform::carry_process_gate([shared, work = std::move(*part)]() mutable {
                // Copied before work is moved away, because the file names are needed afterwards
                // for the clean-up.
                const daw::ConversionRequest rq = work.request;
                auto result = daw::render_part_and_convert(std::move(work));
                {
                    std::lock_guard<std::mutex> g(shared->mutex);
                    // Set under the lock together with the result, so a poll that sees done also
                    // sees what came of the render.
                    shared->done = true;
                    if (!shared->abandoned) {
                        shared->result = std::move(result);
                    } else {
                        // Cancelled meanwhile: the conversion started after the last
                        // check is stopped here, and the job's files go with it.
                        result = std::string();
                        remove_quietly(rq.input);
                        remove_quietly(rq.output);
                        remove_quietly(rq.log);
                    }
                }
                render_thread_ended();
            }));
        } catch (const std::system_error& e) {
            render_thread_ended();
            return DawReply::fail(e.what());
        }
        // The thread may already have finished by now. Its result waits in the shared state until
        // the first poll.
        job.render = std::move(runner);
        // The slot was free at the top, but another start may have filled it since. The refused
        // job is destroyed, which abandons the thread just started and leaves the file clean-up to
        // it.
        if (!store_job(std::move(job))) {
            st.status = "Voice skin: a conversion is already running";
            return DawValue::num(0);
        }
        st.status = "Voice skin: rendering the part, then " + name + " sings it ...";
        return DawValue::num(1);
    }
    // The paths differ when the clip has been converted before, and then the original has to be
    // loaded in place of the clip's current audio.
    if (original != current->path()) {
        auto loaded = daw::load_audio_source(original);
        if (auto* err = std::get_if<std::string>(&loaded)) return DawReply::fail(*err);
        current = std::get<daw::AudioSourcePtr>(loaded);
    }
    // The input file has to be complete before the child starts, because the child reads it.
    if (auto err = daw::write_stereo_wav16(req.input, current->samples(), current->rate())) return DawReply::fail(*err);
    auto started = daw::run_python_job(req);
    if (auto* err = std::get_if<std::string>(&started)) {
        remove_quietly(req.input);
        return DawReply::fail(*err);
    }
    VoiceJob job;
    job.target = Target::ReplaceClip;
    job.track = track;
    job.clip = clip;
    job.original_or_part = original;
    job.child = std::move(std::get<platform::ChildProcess>(started));
    job.input = req.input;
    job.output = req.output;
    job.log = req.log;
    job.model = name;
    if (!store_job(std::move(job))) {
        st.status = "Voice skin: a conversion is already running";
        return DawValue::num(0);
    }
    st.status = "Voice skin: converting with " + name + " ...";
    return DawValue::num(1);
}

// The notes of a track's MIDI clips that start before their clip ends, at
// absolute beats, cut at the clip's end.
daw::JobNote job_note(const daw::Clip& c, const daw::Note& n, std::string lyric) {
    // The room left in the clip limits the note. In a clip at beat 8 with length 4, a note at 3
    // with length 2 starts at beat 11 and is cut to 1. If the room is NaN the note keeps its own
    // length.
    const double room = c.len - n.start;
    return {c.start + n.start, std::isnan(room) ? n.len : std::min(n.len, room), n.key, n.vel, std::move(lyric), false};
}

std::string write_job_files(const std::string& json_path, const std::string& score) {
    std::ofstream out(json_path, std::ios::binary | std::ios::trunc);
    if (!out) return std::strerror(errno);
    out << score;
    // Closing flushes the rest of the text, so a full disk may show only here; the stream is
    // tested again afterwards. An empty return means success.
    out.close();
    if (!out) return std::strerror(errno);
    return {};
}

// The shared last part of both singer commands: write the score, start the child, store the job.
// The job must already carry its input and log paths, and it is stored only with a running child.
DawReply start_song_job(DawState& st, const std::string& who, platform::ChildSpec spec, VoiceJob job,
                        const std::string& score, const std::string& program, const std::string& started_text) {
    if (std::string err = write_job_files(job.input, score); !err.empty()) return DawReply::fail(err);
    spec.log_path = job.log;
    auto started = platform::start_child(spec);
    if (auto* err = std::get_if<std::string>(&started)) {
        // Trouble with the log file is reported as a failure of the command, without its
        // five-character "log: " prefix. Other start errors go into the status line with an answer
        // of 0.
        if (err->rfind("log: ", 0) == 0) return DawReply::fail(err->substr(5));
        st.status = who + ": could not start " + program + ": " + *err;
        return DawValue::num(0);
    }
    job.child = std::move(std::get<platform::ChildProcess>(started));
    if (!store_job(std::move(job))) {
        st.status = who + ": a voice job is already running";
        return DawValue::num(0);
    }
    st.status = started_text;
    return DawValue::num(1);
}

DawReply singer_start(DawState& st, const DawArgs& a) {
    const std::size_t track = static_cast<std::size_t>(arg_usize(a, 0));
    if (slot_busy()) {
        st.status = "Tovu Singer: a voice job is already running";
        return DawValue::num(0);
    }
    // R and S are made absolute because the child runs inside R, where a relative path would no
    // longer point to the same place.
    const std::string R = absolute_text(arg_str(a, 1)), V = arg_str(a, 2), S = absolute_text(arg_str(a, 3));
    const std::string pth = (daw_rvc_family_fs::path(R) / "weights" / (V + ".pth")).string();
    const std::string pt = (daw_rvc_family_fs::path(S) / "singer.pt").string();
    if (!is_file(pth) || !is_file(pt)) {
        st.status = "Tovu Singer: not trained yet (needs " + pth + " and " + pt + ")";
        return DawValue::num(0);
    }
    // Looked up relative to the current folder of this program, then made absolute for the same
    // reason.
    const std::string script = absolute_text("tools/singer/sing.py");
    if (!is_file(script)) {
        st.status = "Tovu Singer: tools/singer/sing.py is missing";
        return DawValue::num(0);
    }
    // A Python found under R is preferred; otherwise one is searched for along PATH.
    const std::string python = daw::find_python(R).value_or(daw::system_python(path_variable()));
    std::vector<daw::JobNote> notes;
    double first = 0, bpm = 120;
    bool have_first = false;
    std::string part;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (track >= p.tracks.size()) return DawValue::num(0);
        for (const daw::Clip& c : p.tracks[track].clips) {
            if (c.is_audio()) continue;
            for (const daw::Note& n : c.notes) {
                // Skips notes at or after the clip's end. Written as a negation so that a NaN
                // start is skipped too, as it compares false.
                if (!(n.start < c.len)) continue;
                notes.push_back(job_note(c, n, n.lyric));
                const double s = notes.back().start;
                // Keeps the earliest start over all clips, which need not be in time order. It
                // becomes the place of the new clip on the timeline.
                if (!std::isnan(s) && (!have_first || s < first)) { first = s; have_first = true; }
            }
        }
        bpm = p.tempo_bpm;
        part = p.tracks[track].name;
    }
    if (notes.empty()) {
        st.status = "Tovu Singer: the track has no notes";
        return DawValue::num(0);
    }
    auto dir = job_folder(st);
    if (auto* err = std::get_if<std::string>(&dir)) return DawReply::fail(*err);
    const daw_rvc_family_fs::path cache = std::get<daw_rvc_family_fs::path>(dir);
    const std::string stamp = daw::voice_job_stamp();
    VoiceJob job;
    job.target = Target::NewTrack;
    job.track = track;
    job.start = first;
    job.original_or_part = part;
    job.input = (cache / ("singer_" + stamp + ".json")).string();
    job.output = (cache / ("singer_" + stamp + ".wav")).string();
    job.log = (cache / ("singer_" + stamp + ".log")).string();
    job.model = V;
    // Drops the fraction and limits the number to the unsigned 32-bit range, so 1.9 becomes 1 and
    // -3 becomes 0.
    const double gpu = std::clamp(std::trunc(arg_f64(a, 4)), 0.0, 4294967295.0);
    platform::ChildSpec spec;
    spec.argv = {python, script, "--score", job.input, "--out", job.output, "--mrvc", R, "--name", V,
                 "--singer", S, "--gpu", std::to_string(static_cast<std::uint64_t>(gpu))};
    spec.cwd = R;
    // Unbuffered output lets the log grow while the script runs, which the progress shown by
    // rvc_poll depends on.
    spec.env = {{"PYTHONUNBUFFERED", "1"}, {"PYTHONIOENCODING", "utf-8"}, {"TORCH_FORCE_NO_WEIGHTS_ONLY_LOAD", "1"}};
    const std::string score = daw::singer_score_json(bpm, notes, first);
    return start_song_job(st, "Tovu Singer", std::move(spec), std::move(job), score, python,
                          "Tovu Singer: singing " + std::to_string(notes.size()) + " notes with " + V);
}

// Sings the track's lyrics in the voice of the given reference clips. Lyrics are fitted to the
// notes clip by clip, the notes of all clips are merged in time order, and word ends are marked
// before the score is written.
DawReply singer_zedidud(DawState& st, const DawArgs& a) {
    const std::size_t track = static_cast<std::size_t>(arg_usize(a, 0));
    if (slot_busy()) {
        st.status = "ZediDUD: a voice job is already running";
        return DawValue::num(0);
    }
    const std::vector<std::string> refs = daw::voice_clip_files(arg_str(a, 1));
    if (refs.empty()) {
        st.status = "ZediDUD: choose a voice clip (a few seconds of clean singing or speech)";
        return DawValue::num(0);
    }
    std::string model_dir = arg_str(a, 2);
    if (model_dir.empty()) model_dir = "models/zedidud";
    model_dir = absolute_text(model_dir);
    const std::string script = (daw_rvc_family_fs::path(model_dir) / "sing_onnx.py").string();
    if (!is_file(script)) {
        st.status = "ZediDUD: no sing_onnx.py in " + model_dir;
        return DawValue::num(0);
    }
    std::string python = arg_str(a, 3);
    if (python.empty()) python = daw::system_python(path_variable());
    std::string lang = arg_str(a, 5);
    if (lang.empty()) lang = "en";
    std::vector<daw::JobNote> notes;
    std::size_t left_out = 0;
    double bpm = 120;
    std::string part;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (track >= p.tracks.size()) return DawValue::num(0);
        for (const daw::Clip& c : p.tracks[track].clips) {
            if (c.is_audio()) continue;
            std::vector<const daw::Note*> inside;
            for (const daw::Note& n : c.notes) if (n.start < c.len) inside.push_back(&n);
            if (text::utf8_trim(c.lyric_text).empty()) {
                // Notes in clips without lyric text are counted, not sung. The count separates "no
                // notes" from "no lyrics" in the message below and is named in the status when
                // other clips can be sung.
                left_out += inside.size();
                continue;
            }
            // The clip's language field may hold a fit mode; if it cannot be parsed, the default
            // options apply.
            const lyrics::LyricFitOptions opt = lyrics::parse_fit_mode(c.lyric_lang).value_or(lyrics::LyricFitOptions{});
            std::vector<lyrics::LyricNote> ln;
            for (const daw::Note* n : inside) ln.push_back({n->start, n->len, n->key});
            const lyrics::LyricFitResult fit = lyrics::fit_lyrics_to_notes(ln, c.lyric_text, opt);
            // The fit may return fewer syllables than there are notes, so both ends are checked. A
            // note with an empty syllable is left out of the song.
            for (std::size_t i = 0; i < inside.size() && i < fit.lyrics.size(); ++i) {
                if (!fit.lyrics[i].empty()) notes.push_back(job_note(c, *inside[i], fit.lyrics[i]));
            }
        }
        bpm = p.tempo_bpm;
        part = p.tracks[track].name;
    }
    // Clips may lie in any order or overlap, and the word-end search needs the next note in time.
    // strong_order gives a full order even for NaN, which a plain less-than would not, and the
    // stable sort leaves notes with equal starts in clip order.
    std::stable_sort(notes.begin(), notes.end(), [](const daw::JobNote& x, const daw::JobNote& y) {
        return std::strong_order(x.start, y.start) < 0;
    });
    if (notes.empty()) {
        st.status = left_out == 0 ? "ZediDUD: the track has no notes"
                                  : "ZediDUD: fit lyrics to the notes first (the clips have no lyric text)";
        return DawValue::num(0);
    }
    const double first = notes.front().start;
    // Word ends come from the raw syllables: a following syllable that
    // starts (after line feeds) with a space begins a new word.
    std::vector<std::string> raw;
    for (const daw::JobNote& n : notes) raw.push_back(n.lyric);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const std::string t(text::utf8_trim(raw[i]));
        // A "~" holds the previous syllable over another note. It keeps its sign and never ends a
        // word itself.
        const bool hold = t == "~";
        std::string lyric = t;
        lyric.erase(std::remove(lyric.begin(), lyric.end(), '-'), lyric.end());
        notes[i].lyric = hold ? "~" : lyric;
        if (hold) { notes[i].word_end = false; continue; }
        // Looks past held notes to the next real syllable. For "hel-", "lo", "~", " world" the
        // first has word_end false, because "lo" has no leading space, and "lo" has it true,
        // because " world" follows the hold. The last syllable always ends its word.
        std::size_t j = i + 1;
        while (j < notes.size() && std::string(text::utf8_trim(raw[j])) == "~") ++j;
        if (j >= notes.size()) { notes[i].word_end = true; continue; }
        const std::size_t k = raw[j].find_first_not_of('\n');
        notes[i].word_end = k != std::string::npos && raw[j][k] == ' ';
    }
    auto dir = job_folder(st);
    if (auto* err = std::get_if<std::string>(&dir)) return DawReply::fail(*err);
    const daw_rvc_family_fs::path cache = std::get<daw_rvc_family_fs::path>(dir);
    const std::string stamp = daw::voice_job_stamp();
    VoiceJob job;
    job.target = Target::NewTrack;
    job.track = track;
    // The clip starts 0.15 seconds before the first note, matching the --lead value given to the
    // script. At 120 bpm that is 120 * 0.15 / 60 = 0.3 beats, so a first note at beat 4 puts the
    // clip at 3.7. The start is kept from going below beat 0, so the two numbers must be changed
    // together.
    job.start = std::max(first - bpm * 0.15 / 60.0, 0.0);
    job.original_or_part = part;
    job.input = (cache / ("zedidud_" + stamp + ".json")).string();
    job.output = (cache / ("zedidud_" + stamp + ".wav")).string();
    job.log = (cache / ("zedidud_" + stamp + ".log")).string();
    job.model = "ZediDUD";
    platform::ChildSpec spec;
    spec.argv = {python, script, job.input, job.output};
    // The reference clips follow the two file paths as plain arguments, before the named options.
    for (const std::string& r : refs) spec.argv.push_back(r);
    spec.argv.insert(spec.argv.end(), {"--seed", std::to_string(arg_usize(a, 4)), "--lead", "0.15"});
    spec.cwd = model_dir;
    spec.env = {{"PYTHONUNBUFFERED", "1"}, {"PYTHONIOENCODING", "utf-8"}};
    std::string done = "ZediDUD: singing " + std::to_string(notes.size()) + " notes";
    if (left_out) done += " (" + std::to_string(left_out) + ", notes in clips without lyrics are left out)";
    const std::string score = daw::zedidud_score_json(bpm, lang, notes, first);
    return start_song_job(st, "ZediDUD", std::move(spec), std::move(job), score, python, done);
}

}  // namespace

std::span<const std::string_view> rvc_command_names() { return kDawRvcFamilyNames; }

// Poll, cancel and restore act on results from every start command above, as they share one slot
// and one job type. An unmatched name goes to daw_unknown.
DawReply rvc_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_rvc_info") return rvc_info(args);
    if (name == "daw_rvc_models") return rvc_models(args);
    if (name == "daw_rvc_start") return rvc_start(st, args);
    if (name == "daw_rvc_poll") return rvc_poll(st);
    if (name == "daw_rvc_cancel") return rvc_cancel(st);
    if (name == "daw_rvc_original") return DawValue::str(original_of(st, args));
    if (name == "daw_rvc_restore") return rvc_restore(st, args);
    if (name == "daw_singer_start") return singer_start(st, args);
    if (name == "daw_singer_zedidud") return singer_zedidud(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
