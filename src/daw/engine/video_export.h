// Videos made by the outside program ffmpeg: a picture from one of its
// source filters, drawn over by a video filter (the karaoke subtitles),
// with or without the rendered song as sound, encoded as H.264 with AAC.
// ffmpeg writes into a private temporary folder; only a finished video
// replaces the file at the target.
// The karaoke video job runs one export on a thread of its own and, when a
// colour-gradient picture fails (older ffmpeg builds lack that source),
// tries once more over a plain colour.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daw/engine/render_job.h"

namespace tovu::daw {

// The song itself, for a video whose sound no file gives: rendered (the
// whole mix and a short tail) before ffmpeg starts.
struct VideoSong {
    ProjectDoc document;
    std::optional<std::string> project_folder;
    AudioCache audio_cache;
    float sample_rate = 48000.0f;
    double tail_s = 2.0;
};

struct VideoRequest {
    std::string program;       // the ffmpeg executable
    std::string folder;        // working folder: the inputs and the output lie here
    std::string audio_path;    // relative to the folder or absolute
    std::string video_filter;  // never holds a character of a user's file name that the graph reads
    std::string scratch_name;  // a file of the folder made for ffmpeg alone, removed when the job ends
    std::string output_name;   // relative to the folder
    std::string source;        // ffmpeg source-filter description of the picture
    std::string size;          // "640x360"
    std::shared_ptr<RenderStatus> status;
    std::optional<VideoSong> song;  // the sound when with_audio is off; none: a silent video
    double duration_s = 0.0;
    std::uint32_t colour = 0;  // 0xRRGGBB, the plain background of the retry
    bool with_audio = false;
    const std::atomic<bool>* cancel = nullptr;  // set: ffmpeg is stopped and the export fails
};

struct VideoResult {
    bool ok = false;
    std::string text;  // folder + "/" + output name, or the error
};

// The argument vector after the program. File names go behind "file:", so
// that a name holding ':' is never read as a protocol ("a:b.mp4"), and the
// filter graph is the caller's fixed text.
std::vector<std::string> video_arguments(const VideoRequest& request, const std::string& source);

// Runs ffmpeg to its end in the request's folder. An error is "ffmpeg: "
// and the system's reason when it cannot start, else the last line of its
// messages, or "ffmpeg failed" when it printed none.
VideoResult export_video(const VideoRequest& request, const std::string& source);

// "color=c=0x<RRGGBB>:s=<size>:r=30:d=<duration, two decimals>".
std::string plain_colour_source(std::uint32_t colour, const std::string& size, double duration_s);

// The job's thread body: the song rendered when it is the sound, one
// export, one retry over a plain colour when a "gradients" picture failed;
// then Done(path) or Failed(error).
void karaoke_video_job(VideoRequest request);

// Starts karaoke_video_job on a thread named "tovu-karaoke-video" that
// nobody joins; the request's scratch file goes when the job ends. False
// when no thread could be started (the status is then Failed too).
bool start_karaoke_video_job(VideoRequest request);

}  // namespace tovu::daw
