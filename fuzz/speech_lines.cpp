// The recogniser's JSON lines, its model list and the lyric text reader on
// outside bytes: every line applies or is skipped, progress stays in 0..1,
// and subtitles and the alignment of the input's own text finish.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audioan/lyric_timing.h"
#include "fuzz_input.h"
#include "speech/stt_lines.h"
#include "speech/stt_results.h"

using namespace tovu::speech;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SttJobData job;
    for (std::string_view line : split_output_lines(text)) apply_stt_line(job, line);
    if (!(job.progress >= 0.0 && job.progress <= 1.0)) std::abort();
    (void)parse_stt_models(text);
    (void)srt_text(stt_srt_cues(job, size % 50));
    // Alignment cost grows with both lengths; keep the reference short.
    (void)stt_align(job, text.substr(0, 512));
    const auto lyrics = tovu::audioan::music_lrc(text);
    for (std::size_t i = 1; i < lyrics.size(); ++i)
        if (lyrics[i - 1].time > lyrics[i].time) std::abort();
    return 0;
}
