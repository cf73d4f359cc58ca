#include "daw/engine/video_export.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <variant>

#include "daw/voice/voice_tools.h"
#include "platform/child_process.h"
#include "platform/audio_thread.h"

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

fs::path log_path() {
    static std::atomic<unsigned> runs{0};
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    return tmp / ("tovu_video_" + std::to_string(::getpid()) + "_" + std::to_string(runs.fetch_add(1)) + ".log");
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
    std::vector<std::string> argv{r.program};
    for (std::string& a : video_arguments(r, source)) argv.push_back(std::move(a));
    // ffmpeg's messages go to a log of this run; its last line is the error.
    const fs::path log = log_path();
    std::error_code ec;
    auto started = platform::start_child({argv, r.folder, {}, log.string()});
    if (auto* why = std::get_if<std::string>(&started)) {
        fs::remove(log, ec);
        return {false, "ffmpeg: " + *why};
    }
    platform::ChildProcess& child = std::get<platform::ChildProcess>(started);
    std::variant<std::monostate, int, std::string> state;
    while (std::holds_alternative<std::monostate>(state = child.try_wait())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Only the end of the log is read: an encoder can print without bound.
    const std::string messages = read_log_end(log.string());
    fs::remove(log, ec);
    if (std::holds_alternative<int>(state) && std::get<int>(state) == 0) return {true, r.folder + "/" + r.output_name};
    std::string line = last_line(messages);
    return {false, line.empty() ? std::string("ffmpeg failed") : std::move(line)};
}

std::string plain_colour_source(std::uint32_t colour, const std::string& size, double duration_s) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%06X", unsigned(colour));
    return "color=c=" + std::string(hex) + ":s=" + size + ":r=30:d=" + two_decimals(duration_s);
}

void karaoke_video_job(VideoRequest r) {
    VideoResult out = export_video(r, r.source);
    if (!out.ok && r.source.size() >= 9 && r.source.rfind("gradients", 0) == 0)
        out = export_video(r, plain_colour_source(r.colour, r.size, r.duration_s));
    r.status->set(out.ok ? RenderState::Done : RenderState::Failed, std::move(out.text));
}

bool start_karaoke_video_job(VideoRequest request) {
    std::shared_ptr<RenderStatus> status = request.status;
    try {
        std::thread th([rq = std::move(request)]() mutable {
            std::shared_ptr<RenderStatus> keep = rq.status;
            platform::name_current_thread("tovu-karaoke-video");
            try {
                karaoke_video_job(std::move(rq));
            } catch (...) {
                keep->set(RenderState::Failed, "the video job crashed");
            }
        });
        th.detach();
        return true;
    } catch (...) {
        status->set(RenderState::Failed, "failed to spawn thread");
        return false;
    }
}

}  // namespace tovu::daw
