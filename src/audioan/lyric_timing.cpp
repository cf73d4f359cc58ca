/*
 * Reads timed lyrics and rates singing. music_lrc turns LRC text into lines sorted by time, and
 * lyric_index_at relies on that order to find the current one. The scoring functions stand apart:
 * one compares two frequencies, and music_judge gives the grade number that music_grade_name puts
 * into words.
 */
#include "audioan/lyric_timing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace tovu::audioan {

namespace {

std::string_view lrc_trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::optional<float> lrc_number(std::string_view s) {
    const std::string t(lrc_trim(s));
    // strtof would read "0x10" as a hexadecimal number, so text with an x is refused first.
    if (t.empty() || t.find_first_of("xX") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const float v = std::strtof(t.c_str(), &end);
    // The number has to use up the whole text, so "12abc" is refused.
    if (end != t.c_str() + t.size()) return std::nullopt;
    return v;
}

// The time of a tag's inside ("mm:ss.xx"), none for other tags.
std::optional<float> tag_time(std::string_view tag) {
    const std::size_t colon = tag.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view rest = tag.substr(colon + 1);
    // Anything after a second colon is cut off: "01:23.5" gives 83.5 seconds and "01:23:50" gives
    // 83. Tags such as "ar:Name" fail as numbers and give no time.
    rest = rest.substr(0, rest.find(':'));
    const auto minutes = lrc_number(tag.substr(0, colon));
    const auto seconds = lrc_number(rest);
    if (!minutes || !seconds) return std::nullopt;
    return *minutes * 60.0f + *seconds;
}

}  // namespace

std::vector<LyricLine> music_lrc(std::string_view text) {
    std::vector<LyricLine> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<float> times;
        // A line may carry several tags: "[00:10][00:40]Hey" becomes two entries with the same
        // words. A line without a time tag adds none.
        while (!line.empty() && line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) break;
            if (auto t = tag_time(line.substr(1, close - 1))) times.push_back(*t);
            line = line.substr(close + 1);
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        }
        const std::string body(lrc_trim(line));
        for (float t : times) out.push_back({body, t});
    }
    // Stable, so lines with equal times stay in text order.
    std::stable_sort(out.begin(), out.end(), [](const LyricLine& a, const LyricLine& b) { return a.time < b.time; });
    return out;
}

std::optional<std::size_t> lyric_index_at(const std::vector<LyricLine>& lines, float t) {
    // Written as a negated test so that a NaN time also gives no line.
    if (lines.empty() || !(lines[0].time <= t)) return std::nullopt;
    std::size_t i = 0;
    while (i + 1 < lines.size() && lines[i + 1].time <= t) ++i;
    return i;
}

float music_pitch_score(float a, float b) {
    if (!(a > 0.0f) || !(b > 0.0f)) return 0.0f;
    const float ma = 12.0f * std::log2(a / 440.0f) + 69.0f;
    const float mb = 12.0f * std::log2(b / 440.0f) + 69.0f;
    const float d = std::fabs(ma - mb) * 100.0f;
    const float r = std::fmod(d, 1200.0f);
    // Folds the distance in cents so that octaves do not matter: 440 against 880 Hz scores 1, and
    // 1150 cents counts as 50 and scores 0.5.
    const float c = std::min(r, 1200.0f - r);
    return std::clamp(1.0f - c / 100.0f, 0.0f, 1.0f);
}

int music_judge(float error) {
    // The sign is dropped, so early and late count alike: -45 gives 1. NaN fails each test and
    // ends at 4.
    const float a = std::fabs(error);
    if (a <= 30.0f) return 0;
    if (a <= 60.0f) return 1;
    if (a <= 100.0f) return 2;
    if (a <= 140.0f) return 3;
    return 4;
}

std::string_view music_grade_name(int grade) {
    static constexpr std::string_view kNames[4] = {"PERFECT", "GREAT", "GOOD", "OK"};
    return grade >= 0 && grade < 4 ? kNames[grade] : "MISS";
}

}  // namespace tovu::audioan
