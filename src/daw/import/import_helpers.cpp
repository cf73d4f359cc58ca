/*
 * Converts loose input for the import commands: layout text into beat ranges, a file path into a
 * folder, float samples into 16-bit codes and float measures into bounded integers. The functions
 * are independent of each other and keep no state. Values that can't be used are skipped, clamped
 * or replaced by a fixed one.
 */
#include "daw/import/import_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <filesystem>

#include "daw/audio_io/audio_writer.h"
#include "platform/number_cast.h"
#include "text/ascii_case.h"

namespace tovu::daw {

// Counts 4 beats to a bar and starts each section where the one before it ended. A skipped piece
// doesn't move the position: "Intro 4, Break, Verse 8" gives intro 0..16 and verse 16..48. Words
// after the second are ignored.
std::vector<std::tuple<std::string, double, double>> parse_section_layout(std::string_view text) {
    std::vector<std::tuple<std::string, double, double>> out;
    double at = 0.0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view piece = text.substr(start, comma - start);
        start = comma + 1;
        std::vector<std::string> words;
        std::size_t i = 0;
        while (i < piece.size()) {
            while (i < piece.size() && std::isspace(static_cast<unsigned char>(piece[i]))) ++i;
            std::size_t j = i;
            while (j < piece.size() && !std::isspace(static_cast<unsigned char>(piece[j]))) ++j;
            if (j > i) words.emplace_back(piece.substr(i, j - i));
            i = j;
        }
        if (words.size() < 2) continue;
        // A plain decimal number: digits with an optional sign, point and exponent.
        const std::string& w = words[1];
        char* end = nullptr;
        double bars = std::strtod(w.c_str(), &end);
        // strtod stops at trailing letters, so the end check refuses "8x"; it also accepts "inf",
        // "nan" and hexadecimal, which the character check refuses.
        bool plain = end == w.c_str() + w.size() && !w.empty() &&
                     w.find_first_not_of("0123456789+-.eE") == std::string::npos;
        if (!plain) continue;
        double finish = at + bars * 4.0;
        out.emplace_back(text::ascii_lower(words[0]), at, finish);
        at = finish;
    }
    return out;
}

std::string acapella_samples_dir(const std::string& path) {
    std::filesystem::path p(path);
    if (path.empty() || !p.has_parent_path()) return "cache/acapella";
    return (p.parent_path() / "samples").string();
}

std::optional<std::string> write_wav_samples(const std::string& path, std::span<const float> samples,
                                             std::uint32_t rate) {
    std::vector<std::int16_t> codes(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        float s = samples[i];
        // NaN becomes silence, because clamp would hand it on to an integer cast that is undefined
        // for it. The cast below truncates toward zero: 0.5 gives 16383.
        double v = std::isnan(s) ? 0.0 : std::clamp(static_cast<double>(s), -1.0, 1.0) * 32767.0;
        codes[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
    return write_wav_pcm16(path, codes, rate);
}

std::pair<std::uint32_t, std::uint32_t> percent_and_millis(float value, float length, double rate) {
    std::uint32_t percent =
        std::min<std::uint32_t>(platform::saturate_u32(std::round(static_cast<double>(value) * 100.0)), 2147483647u);
    std::uint32_t ms = 1000;
    if (length > 1.0f && rate > 1.0) {
        double v = std::round(static_cast<double>(length) * 1000.0 / rate);
        // Clamped while still 64 bits wide, then narrowed. 24000 frames at 48000 give 500 ms; 2400
        // frames give 50 ms, which becomes 200.
        ms = static_cast<std::uint32_t>(std::clamp<std::int64_t>(platform::saturate_i64(v), 200, 4000));
    }
    return {percent, ms};
}

}  // namespace tovu::daw
