/*
 * Turns recognised words or segments into timed cues. For subtitles it joins words until a length,
 * a pause or a sentence end closes the cue. For a known text it reduces both sides to letters and
 * digits, aligns the two sequences by score, and takes line times from the characters that agree.
 * Lines without such a character share the gap between their neighbours, and a last pass moves
 * overlapping starts and gives each line a minimum length. The functions keep no state and take no
 * lock, so they should be given a snapshot of a running job.
 */
#include "speech/stt_results.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tovu::speech {

namespace {

std::vector<UChar32> code_points(std::string_view s) {
    std::vector<UChar32> out;
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(s.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, n, c);
        // Malformed bytes come back negative and become U+FFFD, which is neither letter nor digit:
        // normalised drops it, while char_count counts it.
        out.push_back(c < 0 ? 0xFFFD : c);
    }
    return out;
}

std::size_t char_count(std::string_view s) { return code_points(s).size(); }

bool ends_sentence(std::string_view s) {
    const auto cps = code_points(s);
    if (cps.empty()) return false;
    const UChar32 c = cps.back();
    // Besides the ASCII marks these are the ideographic full stop and the full-width ! and ?.
    return c == '.' || c == '!' || c == '?' || c == 0x3002 || c == 0xFF01 || c == 0xFF1F;
}

// Letters and digits only, each as the first character of its lower case.
std::vector<UChar32> normalised(std::string_view s) {
    std::vector<UChar32> out;
    for (UChar32 c : code_points(s)) {
        const auto type = u_charType(c);
        const bool numeric = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
        if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || numeric) out.push_back(u_tolower(c));
    }
    return out;
}

std::string_view trim_ws(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

struct TimedChar {
    double start, end;
    UChar32 c;
};

// NaN stands for "no time yet", so the first real time replaces it.
double min_nan(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
double max_nan(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

}  // namespace

std::string srt_time(double seconds) {
    const double ms_f = std::round(std::max(seconds, 0.0) * 1000.0);
    // The literal rounds to 2^64 as a double, so values below it fit the cast; larger ones and
    // NaN, for which the cast is undefined, are caught first. 3661.5 s gives 3661500 ms and the
    // text 01:01:01,500.
    const std::uint64_t ms = ms_f >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                             : std::isnan(ms_f)               ? 0
                                                              : static_cast<std::uint64_t>(ms_f);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02llu:%02llu:%02llu,%03llu", static_cast<unsigned long long>(ms / 3600000),
                  static_cast<unsigned long long>(ms / 60000 % 60), static_cast<unsigned long long>(ms / 1000 % 60),
                  static_cast<unsigned long long>(ms % 1000));
    return buf;
}

std::string srt_text(const std::vector<Cue>& cues) {
    std::string out;
    for (std::size_t k = 0; k < cues.size(); ++k)
        out += std::to_string(k + 1) + "\n" + srt_time(cues[k].start) + " --> " + srt_time(cues[k].end) + "\n" +
               cues[k].text + "\n\n";
    return out;
}

std::vector<Cue> stt_srt_cues(const SttJobData& job, std::uint64_t max_chars) {
    std::vector<Cue> cues;
    if (max_chars > 0 && !job.words.empty()) {
        Cue open{job.words[0].start, job.words[0].end, job.words[0].text};
        for (std::size_t i = 1; i < job.words.size(); ++i) {
            const SttWord& w = job.words[i];
            const double gap = w.start - open.end;
            // The 1 is the joining space: with a limit of 10, "hello" and "world" make 11 and are
            // split. A single word over the limit stays whole in its own cue.
            const bool too_long = char_count(open.text) + char_count(w.text) + 1 > max_chars;
            // The form !(gap < 1.0) makes a NaN gap start a new cue as well.
            if (too_long || !(gap < 1.0) || (!open.text.empty() && ends_sentence(open.text))) {
                cues.push_back(std::move(open));
                open = {w.start, w.end, w.text};
            } else {
                open.text += " " + w.text;
                open.end = w.end;
            }
        }
        cues.push_back(std::move(open));
    } else {
        for (const SttSegment& s : job.segments) cues.push_back({s.start, s.end, s.text});
    }
    for (Cue& c : cues)
        if (c.end < c.start + 0.2) c.end = c.start + 0.2;
    return cues;
}

std::vector<Cue> stt_align(const SttJobData& job, std::string_view text) {
    std::vector<std::string> lines;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = trim_ws(rest.substr(0, nl));
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        if (!line.empty()) lines.emplace_back(line);
    }
    const std::size_t u = lines.size();
    if (u == 0) return {};

    std::vector<TimedChar> timeline;
    // Spreads the span evenly over the characters: "cat" from 1.0 over 0.6 s gives 1.0-1.2,
    // 1.2-1.4 and 1.4-1.6. Text without letters or digits adds nothing, so there is no division by
    // k = 0.
    auto add_timed = [&](std::string_view t, double start, double span) {
        const auto chars = normalised(t);
        const double k = static_cast<double>(chars.size());
        for (std::size_t i = 0; i < chars.size(); ++i)
            timeline.push_back({start + static_cast<double>(i) * span / k, start + static_cast<double>(i + 1) * span / k,
                                chars[i]});
    };
    if (!job.words.empty()) {
        for (const SttWord& w : job.words) add_timed(w.text, w.start, std::max(w.end - w.start, 0.0));
    } else {
        for (const SttSegment& s : job.segments) add_timed(s.text, s.start, s.end - s.start);
    }
    std::vector<std::pair<UChar32, std::size_t>> reference;
    for (std::size_t l = 0; l < u; ++l)
        for (UChar32 c : normalised(lines[l])) reference.push_back({c, l});

    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::pair<double, double>> times(u, {nan, nan});
    const std::size_t big_n = timeline.size(), n = reference.size();
    // The two tables take about five bytes per cell, so 60 million cells come to some 300 MB. Past
    // that, or with nothing to compare, the lines keep NaN and are spread evenly from 0 to the end
    // of the timeline.
    if (big_n > 0 && n > 0 && big_n * n <= 60'000'000) {
        const std::size_t w = n + 1;
        std::vector<std::int32_t> score((big_n + 1) * w);
        std::vector<std::uint8_t> dir((big_n + 1) * w);
        // On the borders one side is empty, which costs 1 per skipped character. In dir, 0 takes a
        // character from both sides, 1 skips a recognised one and 2 skips one of the text.
        for (std::size_t i = 0; i <= big_n; ++i) score[i * w] = -static_cast<std::int32_t>(i), dir[i * w] = 1;
        for (std::size_t j = 0; j <= n; ++j) score[j] = -static_cast<std::int32_t>(j), dir[j] = 2;
        for (std::size_t i = 1; i <= big_n; ++i)
            for (std::size_t j = 1; j <= n; ++j) {
                const std::int32_t diag =
                    score[(i - 1) * w + j - 1] + (timeline[i - 1].c == reference[j - 1].first ? 2 : -1);
                const std::int32_t up = score[(i - 1) * w + j] - 1, left = score[i * w + j - 1] - 1;
                // Equal characters score 2, unequal pairs and skips -1. A pair wins ties; between
                // the two skips a tie goes to the recognised side.
                if (diag >= up && diag >= left) score[i * w + j] = diag, dir[i * w + j] = 0;
                else if (left > up) score[i * w + j] = left, dir[i * w + j] = 2;
                else score[i * w + j] = up, dir[i * w + j] = 1;
            }
        std::size_t i = big_n, j = n;
        while (i > 0 || j > 0) {
            const std::uint8_t d = i == 0 ? 2 : j == 0 ? 1 : dir[i * w + j];
            if (d == 0) {
                const TimedChar& t = timeline[i - 1];
                // A pair may also join two unequal characters; only equal ones lend their time to
                // the line, whose range widens to cover them.
                if (t.c == reference[j - 1].first) {
                    auto& line = times[reference[j - 1].second];
                    line.first = min_nan(line.first, t.start);
                    line.second = max_nan(line.second, t.end);
                }
                --i, --j;
            } else if (d == 1) {
                --i;
            } else {
                --j;
            }
        }
    }

    const double p = big_n == 0 ? 0.0 : timeline.back().end;
    for (std::size_t j = 0; j < u;) {
        if (!std::isnan(times[j].first)) {
            ++j;
            continue;
        }
        std::size_t e = j;
        while (e < u && std::isnan(times[e].first)) ++e;
        const double prev = j == 0 ? 0.0 : times[j - 1].second;
        // With no matched line after the run, it reaches to the end of the timeline. Three lines
        // between prev 4 and next 10 get 4-6, 6-8 and 8-10.
        const double next = e < u ? times[e].first : std::isnan(prev) ? p : std::max(p, prev);
        const double c = static_cast<double>(e - j);
        for (std::size_t k = 0; k < e - j; ++k) {
            times[j + k].first = prev + static_cast<double>(k) * (next - prev) / c;
            times[j + k].second = prev + static_cast<double>(k + 1) * (next - prev) / c;
        }
        j = e;
    }

    std::vector<Cue> out;
    for (std::size_t l = 0; l < u; ++l) {
        double start = times[l].first, end = times[l].second;
        // The minimum length is applied last and may run past the next line's start, which this
        // step then moves. A line at 1.0-1.1 followed by one from 1.2 becomes 1.0-1.3, and the
        // next starts at 1.3.
        if (!out.empty() && out.back().end > start) start = out.back().end;
        if (l + 1 < u && times[l + 1].first > start && times[l + 1].first < end) end = times[l + 1].first;
        if (end < start + 0.3) end = start + 0.3;
        out.push_back({start, end, lines[l]});
    }
    return out;
}

std::vector<char32_t> stt_letters(std::string_view text) {
    const std::vector<UChar32> cps = normalised(text);
    return std::vector<char32_t>(cps.begin(), cps.end());
}

}  // namespace tovu::speech
