/*
 * Writes a KaraokeTimeline as SRT, LRC or ASS text. Lyrics pass through shown, which applies the
 * upper-case option and drops control characters, and times pass through a stamp function per
 * format. The SRT and ASS writers first ask karaoke_line_windows when each line is visible and use
 * the result by line index, while LRC needs just the syllable times. ASS output also escapes its
 * dialogue text and adds karaoke tags whose durations run from the start of the event.
 */
#include "notation/karaoke_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "notation/note_colours.h"
#include "platform/number_cast.h"
#include "seqhelp/command_lines.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw::notation {

namespace {

// Rounds the whole time once, before it is split into fields, so carries come out right: 59.9996 s
// is 60000 ms and prints as 00:01:00,000. Negative times become 0.
std::uint64_t ticks(double seconds, double per_second) {
    return platform::saturate_u64(std::round(std::max(seconds, 0.0) * per_second));
}

// Subtitle and lyric files show their text and nothing else: the C0 and
// C1 controls and DEL have no glyph, and a terminal or player reading the
// file would take an escape sequence among them as a command, so they are
// dropped. Other bytes stay as they are.
std::string subtitle_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t from = i;
        // Decoding moves i to the next character. Bytes can't be tested singly, because 0x80 to
        // 0x9F also occur inside longer UTF-8 characters.
        const char32_t c = text::utf8_decode(text, i);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        out.append(text.substr(from, i - from));
    }
    return out;
}

// Dialogue text of an ASS file, where "{" opens an override block and a
// backslash starts a tag or an escape ("\N", "\h"). The braces become
// the renderer's literal braces "\{" and "\}", and each backslash is
// followed by a word joiner (U+2060), which shows nothing and ends the
// escape before it begins.
std::string ass_dialogue_text(std::string_view text) {
    std::string out;
    for (char c : subtitle_text(text)) {
        if (c == '{' || c == '}') out += '\\';
        out += c;
        if (c == '\\') out += "\xE2\x81\xA0";
    }
    return out;
}

// Line feeds are dropped here too, so a lyric cannot end a subtitle entry or a Dialogue line
// early.
std::string shown(const std::string& text, const KaraokeStyle& s) {
    return subtitle_text(s.upper ? text::utf8_to_upper(text) : text);
}

std::string line_text(const KaraokeLine& line, const KaraokeStyle& s) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (i > 0 && line[i].word_start) out += ' ';
        out += shown(line[i].text, s);
    }
    return out;
}

// ASS stores alpha inverted, 00 being opaque, and the colour bytes as blue, green, red. 0xFFC83C
// at opacity 1 gives &H003CC8FF, and opacity 0.6 gives alpha 66.
std::string ass_colour(std::uint32_t rgb, float opacity) {
    unsigned alpha = unsigned(std::round((1.0f - std::clamp(opacity, 0.0f, 1.0f)) * 255.0f));
    char buf[16];
    std::snprintf(buf, sizeof buf, "&H%02X%02X%02X%02X", alpha, unsigned(rgb & 0xFF), unsigned((rgb >> 8) & 0xFF),
                  unsigned((rgb >> 16) & 0xFF));
    return buf;
}

std::string karaoke_writers_fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Row n - 1 holds the vertical centres for n lines as fractions of the height; entries past n are
// zero and not used. Two lines at height 1080 sit at 670 and 886.
const double kSlots[4][4] = {{0.78}, {0.62, 0.82}, {0.46, 0.64, 0.82}, {0.40, 0.55, 0.70, 0.85}};

// "k" switches a syllable at once, "ko" holds back its outline until it is sung and "kf" sweeps
// the colour across. Cursors with no ASS counterpart, such as ball or arrow, fall back to the
// sweep.
const char* karaoke_tag(KaraokeCursor c) {
    switch (c) {
        case KaraokeCursor::pop: return "k";
        case KaraokeCursor::fill: return "ko";
        case KaraokeCursor::none: return "k";
        default: return "kf";
    }
}

}  // namespace

std::string srt_stamp(double seconds) {
    std::uint64_t ms = ticks(seconds, 1000.0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02llu:%02llu:%02llu,%03llu", (unsigned long long)(ms / 3600000),
                  (unsigned long long)(ms / 60000 % 60), (unsigned long long)(ms / 1000 % 60),
                  (unsigned long long)(ms % 1000));
    return buf;
}

// Minutes are not folded into hours: 3661.5 s gives 61:01.50, where ass_stamp gives 1:01:01.50.
std::string lrc_stamp(double seconds) {
    std::uint64_t cs = ticks(seconds, 100.0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02llu:%02llu.%02llu", (unsigned long long)(cs / 6000),
                  (unsigned long long)(cs / 100 % 60), (unsigned long long)(cs % 100));
    return buf;
}

std::string ass_stamp(double seconds) {
    std::uint64_t cs = ticks(seconds, 100.0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%llu:%02llu:%02llu.%02llu", (unsigned long long)(cs / 360000),
                  (unsigned long long)(cs / 6000 % 60), (unsigned long long)(cs / 100 % 60),
                  (unsigned long long)(cs % 100));
    return buf;
}

std::string write_srt_lines(const KaraokeTimeline& tl, const KaraokeStyle& style) {
    // One slot, so entries don't overlap. The lead is capped at 1 s here whatever the style asks
    // for.
    auto windows = karaoke_line_windows(tl.lines, 1, std::min(style.lead, 1.0), 0.4);
    std::string out;
    for (std::size_t i = 0; i < tl.lines.size(); ++i) {
        out += std::to_string(i + 1) + "\n" + srt_stamp(windows[i].first) + " --> " + srt_stamp(windows[i].second) +
               "\n" + line_text(tl.lines[i], style) + "\n\n";
    }
    return out;
}

std::string write_srt_lyrics(const KaraokeTimeline& tl, const KaraokeStyle& style) {
    auto windows = karaoke_line_windows(tl.lines, 1, std::min(style.lead, 1.0), 0.4);
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%06X", unsigned(style.sung & 0xFFFFFF));
    std::string out;
    std::size_t number = 0;
    for (std::size_t i = 0; i < tl.lines.size(); ++i) {
        const KaraokeLine& line = tl.lines[i];
        const std::size_t k = line.size();
        for (std::size_t j = 0; j <= k; ++j) {
            // Every entry stays inside the line's window, which ends before
            // the next line shows: the slot holds one line at a time.
            double from = j == 0 ? windows[i].first : line[j - 1].start;
            double to = j < k ? std::min(line[j].start, windows[i].second) : windows[i].second;
            // Syllables that start together leave no time between them. Such an entry is skipped
            // before number advances, so the numbering has no holes.
            if (to <= from + 0.001) continue;
            std::string text;
            bool open = j > 0;
            if (open) text += std::string("<font color=\"") + colour + "\">";
            text += shown(line[0].text, style);
            for (std::size_t m = 1; m < k; ++m) {
                if (line[m].word_start) text += ' ';
                // The colour ends before syllable j. When j equals k this never matches, and the
                // tag is closed after the loop.
                if (m == j && open) {
                    text += "</font>";
                    open = false;
                }
                text += shown(line[m].text, style);
            }
            if (open) text += "</font>";
            out += std::to_string(++number) + "\n" + srt_stamp(from) + " --> " + srt_stamp(to) + "\n" + text + "\n\n";
        }
    }
    return out;
}

std::string write_lrc_lyrics(const KaraokeTimeline& tl, const KaraokeStyle& style) {
    std::string length = lrc_stamp(tl.duration);
    // Keeps minutes and seconds: 185.25 s prints as 03:05.25 and is cut to 03:05.
    length = length.substr(0, length.find('.'));
    std::string out = "[ti:" + subtitle_text(tl.title) + "]\n[la:song]\n[length:" + length + "]\n";
    for (const KaraokeLine& line : tl.lines) {
        if (line.empty()) continue;
        out += "[" + lrc_stamp(line[0].start) + "]";
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i > 0 && line[i].word_start) out += ' ';
            out += "<" + lrc_stamp(line[i].start) + ">" + shown(line[i].text, style);
        }
        // The closing stamp tells a player when the last syllable ends, since the other stamps
        // mark starts.
        out += "<" + lrc_stamp(line.back().end) + ">\n";
    }
    return out;
}

std::string write_ass(const KaraokeTimeline& tl, const KaraokeStyle& s, std::string_view font_name) {
    std::string font = font_name.empty() ? std::string("Arial") : subtitle_text(font_name);
    std::string out = "[Script Info]\nTitle: " + subtitle_text(tl.title) + "\nScriptType: v4.00+\nPlayResX: " + std::to_string(s.w) +
                      "\nPlayResY: " + std::to_string(s.h) + "\nWrapStyle: 2\nScaledBorderAndShadow: yes\n\n";
    out += "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
           "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
           "Alignment, MarginL, MarginR, MarginV, Encoding\n";
    // Style sizes are meant for a height of 1080, so they are scaled to the script's own
    // resolution.
    float fs = s.size * float(s.h) / 1080.0f;
    float outline_w = s.outw * float(s.h) / 1080.0f;
    float shadow = s.shadow * float(s.h) / 1080.0f;
    std::string primary = ass_colour(s.sung, s.texta);
    // ASS draws a syllable in the secondary colour until it is sung, then in the primary. Making
    // them equal hides the progress for the "none" cursor.
    std::string secondary = s.cursor == KaraokeCursor::none ? primary : ass_colour(s.unsung, s.texta);
    std::string outline = ass_colour(s.outline, s.outa);
    std::string back = ass_colour(0, s.outa * 0.6f);
    out += "Style: Karaoke," + font + "," + karaoke_writers_fixed(fs, 0) + "," + primary + "," + secondary + "," + outline + "," + back +
           "," + (s.bold ? "-1" : "0") + ",0,0,0,100,100,0,0,1," + karaoke_writers_fixed(outline_w, 1) + "," + karaoke_writers_fixed(shadow, 1) +
           ",5,20,20,20,1\n";
    std::string sung = ass_colour(s.sung, 1.0f);
    out += "Style: Count," + font + "," + karaoke_writers_fixed(fs * 0.8f, 0) + "," + sung + "," + sung + "," + outline +
           ",&H80000000,-1,0,0,0,100,100,0,0,1," + karaoke_writers_fixed(outline_w, 1) + ",0,5,20,20,20,1\n\n";
    out += "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    std::size_t n = std::max<std::uint32_t>(s.lines, 1);
    // kSlots has four rows and i % n needs a divisor above zero, so n is held to 1 to 4 even for a
    // style that did not come from the parser.
    n = std::min<std::size_t>(n, 4);
    auto windows = karaoke_line_windows(tl.lines, n, s.lead, 0.5);
    const std::uint32_t x = s.w / 2;
    for (std::size_t i = 0; i < tl.lines.size(); ++i) {
        const KaraokeLine& line = tl.lines[i];
        if (line.empty()) continue;
        // Line i takes slot i % n, the same one line i - n used, which is the reuse
        // karaoke_line_windows plans for.
        std::uint64_t y = platform::saturate_u64(std::round(kSlots[n - 1][i % n] * double(s.h)));
        std::string text = "{\\an5\\pos(" + std::to_string(x) + "," + std::to_string(y) + ")}";
        auto gap_cs = [](double from, double to) -> std::int64_t {
            // The cap keeps the value positive when cast to a signed type. A negative span already
            // came back from ticks as 0.
            return std::int64_t(std::min<std::uint64_t>(ticks(to - from, 100.0), std::uint64_t{1} << 62));
        };
        // Karaoke durations count from the start of the event, so the lead-in has to be spent by
        // an empty tag. A line shown at 4.0 and sung from 6.0 begins with a \k200 tag.
        if (std::int64_t g = gap_cs(windows[i].first, line[0].start); g > 0) text += "{\\k" + std::to_string(g) + "}";
        double cursor = line[0].start;
        for (std::size_t j = 0; j < line.size(); ++j) {
            const KaraokeSyllable& syl = line[j];
            if (std::int64_t g = gap_cs(cursor, syl.start); g > 0) text += "{\\k" + std::to_string(g) + "}";
            std::int64_t d = std::max<std::int64_t>(gap_cs(syl.start, syl.end), 1);
            // Placed before the tag, so the space belongs to the previous syllable and the new one
            // starts its highlight on a letter.
            if (syl.word_start && j > 0) text += ' ';
            text += std::string("{\\") + karaoke_tag(s.cursor) + std::to_string(d);
            if (s.pitchcolor) {
                std::uint32_t c = pitch_class_colour(syl.key);
                char buf[32];
                // Replaces the sung colour from this syllable on, and the next one sets its own.
                // No alpha is given, so the style's opacity stays.
                std::snprintf(buf, sizeof buf, "\\1c&H%02X%02X%02X&", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
                              unsigned((c >> 16) & 0xFF));
                text += buf;
            }
            text += "}" + ass_dialogue_text(shown(syl.text, s));
            // The furthest end so far, so a syllable overlapped by a longer one adds no false gap.
            cursor = std::max(cursor, syl.end);
        }
        out += "Dialogue: 0," + ass_stamp(windows[i].first) + "," + ass_stamp(windows[i].second) +
               ",Karaoke,,0,0,0,," + text + "\n";
    }
    if (s.countdown && !tl.lines.empty()) {
        std::vector<double> cues;
        for (std::size_t i = 0; i < tl.lines.size(); ++i) {
            if (tl.lines[i].empty()) continue;
            // A countdown precedes the first line and any line that follows a rest of 6 s or more.
            if (i == 0 || (!tl.lines[i - 1].empty() && tl.lines[i][0].start - tl.lines[i - 1].back().end >= 6.0)) {
                cues.push_back(tl.lines[i][0].start);
            }
        }
        // Sits 1.6 font sizes above the top slot: with two lines, height 1080 and size 64 that is
        // 669.6 - 102.4, rounded to 567.
        std::uint64_t y = platform::saturate_u64(std::round(kSlots[n - 1][0] * double(s.h) - 1.6 * double(fs)));
        for (double T : cues) {
            for (int k = 0; k < 3; ++k) {
                double t = T - 3.0 + double(k);
                // Steps before the song's start are left out: for a line at 1.5 s the steps at
                // -1.5 and -0.5 are dropped and the one at 0.5 remains.
                if (t < 0.0) continue;
                std::string dots;
                for (const std::string& dot : seqhelp::countdown_dots(0, 3 - k)) dots += (dots.empty() ? "" : " ") + dot;
                out += "Dialogue: 1," + ass_stamp(t) + "," + ass_stamp(t + 1.0) + ",Count,,0,0,0,,{\\an5\\pos(" +
                       std::to_string(x) + "," + std::to_string(y) + ")\\fad(80,80)}" + dots + "\n";
            }
        }
    }
    return out;
}

}  // namespace tovu::daw::notation
