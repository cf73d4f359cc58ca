#include "daw/engine/video_export.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>

#include "daw/engine/background_job.h"
#include "daw/engine/engine_load.h"
#include "daw/voice/voice_tools.h"
#include "platform/audio_thread.h"
#include "platform/child_process.h"
#include "platform/file_ops.h"
#include "platform/private_temp_folder.h"
#include "platform/process_gate.h"

namespace tovu::daw {

namespace {

namespace fs = std::filesystem;

std::string two_decimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The last line of the text without its line ending; empty when there is
// no line at all.
std::string last_line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t nl = text.find_last_of('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

void remove_scratch(const std::string& folder, const std::string& name) {
    if (name.empty()) return;
    std::error_code ec;
    fs::remove(fs::path(folder) / name, ec);
}

}  // namespace

std::vector<std::string> video_arguments(const VideoRequest& r, const std::string& source) {
    std::vector<std::string> a{"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", source};
    if (r.with_audio) {
        a.push_back("-i");
        a.push_back("file:" + r.audio_path);
    }
    for (const char* s : {"-vf"}) a.push_back(s);
    a.push_back(r.video_filter);
    for (const char* s : {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast"}) a.push_back(s);
    if (r.with_audio) {
        for (const char* s : {"-c:a", "aac", "-b:a", "192k", "-shortest"}) a.push_back(s);
    } else {
        a.push_back("-t");
        a.push_back(two_decimals(r.duration_s));
    }
    a.push_back("file:" + r.output_name);
    return a;
}

VideoResult export_video(const VideoRequest& r, const std::string& source) {
    // ffmpeg writes the video and its messages into a folder of this run's
    // own; only a finished video replaces the file at the target, so a full
    // disk or a killed run leaves the previous one as it was.
    platform::PrivateTempFolder work("tovu-video-");
    if (work.path().empty()) return {false, "ffmpeg: " + std::generic_category().message(work.error())};
    const fs::path target = fs::path(r.folder) / r.output_name;
    VideoRequest into = r;
    into.output_name = work.file("video" + target.extension().string());
    std::vector<std::string> argv{r.program};
    for (std::string& a : video_arguments(into, source)) argv.push_back(std::move(a));
    const std::string log = work.file("ffmpeg.log");
    auto started = platform::start_child({argv, r.folder, {}, log});
    if (auto* why = std::get_if<std::string>(&started)) return {false, "ffmpeg: " + *why};
    platform::ChildProcess& child = std::get<platform::ChildProcess>(started);
    std::variant<std::monostate, int, std::string> state;
    while (std::holds_alternative<std::monostate>(state = child.try_wait())) {
        if (r.cancel && r.cancel->load()) {
            child.kill_and_wait();
            return {false, std::string(kJobCancelledText)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Only the end of the log is read: an encoder can print without bound.
    const std::string messages = read_log_end(log);
    if (std::holds_alternative<int>(state) && std::get<int>(state) == 0) {
        if (!platform::is_regular_file(into.output_name)) return {false, "ffmpeg wrote no video"};
        if (int err = platform::copy_file_errno(into.output_name, target.string()))
            return {false, target.string() + ": " + std::generic_category().message(err)};
        return {true, r.folder + "/" + r.output_name};
    }
    std::string line = last_line(messages);
    return {false, line.empty() ? std::string("ffmpeg failed") : std::move(line)};
}

std::string plain_colour_source(std::uint32_t colour, const std::string& size, double duration_s) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%06X", unsigned(colour));
    return "color=c=" + std::string(hex) + ":s=" + size + ":r=30:d=" + two_decimals(duration_s);
}

void karaoke_video_job(VideoRequest r) {
    // The scratch file goes before the outcome is told, so that whoever
    // sees the job end finds the folder as it will stay.
    auto finish = [&r](RenderState state, std::string text) {
        remove_scratch(r.folder, r.scratch_name);
        r.status->set(state, std::move(text));
    };
    // The song's own sound lives in a folder of this job's until the video
    // is made.
    std::optional<platform::PrivateTempFolder> sound;
    if (r.song && !r.with_audio) {
        sound.emplace("tovu-video-");
        if (sound->path().empty()) {
            finish(RenderState::Failed, std::generic_category().message(sound->error()));
            return;
        }
        VideoSong& song = *r.song;
        DawEngine e = build_offline_engine(song.sample_rate, song.document, song.project_folder, song.audio_cache);
        const std::string wav = sound->file("song.wav");
        WriteResult w = stream_render_file(e, 0.0, project_end_beat(e.project), song.tail_s, nullptr, nullptr, 1000,
                                           song.sample_rate, "wav", 16, 0.5f, wav);
        if (!w.ok) {
            finish(RenderState::Failed, "the song's sound: " + w.text);
            return;
        }
        r.audio_path = wav;
        r.with_audio = true;
    }
    VideoResult out = export_video(r, r.source);
    if (!out.ok && r.source.size() >= 9 && r.source.rfind("gradients", 0) == 0)
        out = export_video(r, plain_colour_source(r.colour, r.size, r.duration_s));
    finish(out.ok ? RenderState::Done : RenderState::Failed, std::move(out.text));
}

bool start_karaoke_video_job(VideoRequest request) {
    std::shared_ptr<RenderStatus> status = request.status;
    const std::string folder = request.folder, scratch = request.scratch_name;
    // Counted with the background jobs, so the end of the program stops
    // ffmpeg and waits for this thread.
    auto ticker = std::make_shared<JobTicker>();
    if (!job_thread_begin(ticker.get())) {
        remove_scratch(folder, scratch);
        status->set(RenderState::Failed, std::string(kJobProgramEndingText));
        return false;
    }
    request.cancel = &ticker->cancel_flag();
    try {
        // ffmpeg starts only where the caller may start programs.
        std::thread th(platform::carry_process_gate([rq = std::move(request), ticker]() mutable {
            std::shared_ptr<RenderStatus> keep = rq.status;
            const std::string job_folder = rq.folder, job_scratch = rq.scratch_name;
            platform::name_current_thread("tovu-karaoke-video");
            try {
                karaoke_video_job(std::move(rq));
            } catch (...) {
                remove_scratch(job_folder, job_scratch);
                keep->set(RenderState::Failed, "the video job crashed");
            }
            job_thread_end(ticker.get());
        }));
        th.detach();
        return true;
    } catch (...) {
        job_thread_end(ticker.get());
        remove_scratch(folder, scratch);
        status->set(RenderState::Failed, "failed to spawn thread");
        return false;
    }
}

}  // namespace tovu::daw
