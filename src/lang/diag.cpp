/*
 * Builds the text of parse and runtime reports in a chosen language, with or without colour
 * escapes. The language comes from environment text that is trimmed, lower-cased and looked up in
 * a table; its number then selects the row of each word table, going through idx first. A report
 * is joined from a header, a location and, for runtime errors, a call trace and a hint. The colour
 * flag is settled once at the outermost call and handed down, so a report is coloured throughout
 * or not at all. Overloads without an environment, terminal or colour argument fill it in from the
 * process and forward.
 */
#include "lang/diag.h"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <array>
#include <memory>

#include "lang/utf8.h"
#include "platform/environment.h"
#include "platform/terminal.h"

namespace tovu::lang {

namespace {

struct HeaderWords {
    std::string_view error_word;
    std::string_view parse_stage;
    std::string_view runtime_stage;
    std::string_view hint_word;
    std::string_view traceback_label;
};

struct LangName {
    std::string_view name;
    int code;
};

#include "lang/diag_tables.inc"

constexpr Rgb kRed{232, 74, 111};
constexpr Rgb kGrey{141, 153, 174};
constexpr Rgb kWhite{230, 230, 235};
constexpr Rgb kTeal{42, 157, 143};
constexpr Rgb kGreen{127, 176, 105};

// Keeps table lookups in range: a value outside the enum, such as 9, becomes row 0, the English
// one.
std::size_t idx(DiagLang lang) {
    auto i = static_cast<std::size_t>(lang);
    return i < kDiagLangCount ? i : 0;
}

// Works on whole code points from both ends and returns a view into `s`, so the caller's text must
// outlive the result. Text of white space alone gives an empty view.
std::string_view trim_unicode_space(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        char32_t c = utf8_decode(s, next);
        if (!u_isUWhiteSpace(static_cast<UChar32>(c))) break;
        begin = next;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Steps back over continuation bytes (10xxxxxx) to the lead byte, since decoding has to
        // start there. U+3000 is E3 80 80: `start` moves from the last 80 to E3, and all three
        // bytes are dropped together.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t next = start;
        char32_t c = utf8_decode(s, next);
        if (!u_isUWhiteSpace(static_cast<UChar32>(c))) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

// Full Unicode lower-casing with the root locale (no language-specific rules).
std::string unicode_lower(std::string_view s) {
    if (s.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
    if (U_FAILURE(status)) return std::string(s);
    // A first guess that normally suffices: 10 input bytes give a buffer of 34. If it is too
    // small, ICU reports the length it needs and the second attempt uses that.
    std::string out(s.size() * 3 + 4, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Has to be reset for each attempt, because ICU functions do nothing when they are handed
        // a status that already holds a failure.
        status = U_ZERO_ERROR;
        int32_t n = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), s.data(),
                                         static_cast<int32_t>(s.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // The extra byte leaves room for the terminating zero; the resize after success cuts
            // the buffer to the real length.
            out.assign(static_cast<std::size_t>(n) + 1, '\0');
            continue;
        }
        if (U_FAILURE(status)) return std::string(s);
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    return std::string(s);
}

// An unknown stage gives the plain English word in whatever language, while "error" gives the
// translated one.
std::string_view stage_word(DiagLang lang, std::string_view stage) {
    const HeaderWords& w = kHeaderWords[idx(lang)];
    if (stage == "parse") return w.parse_stage;
    if (stage == "runtime") return w.runtime_stage;
    if (stage == "error") return w.error_word;
    return "error";
}

std::string colon(bool colour, Rgb rgb) { return colour ? diag_paint(true, rgb, true, ":") : std::string(":"); }

}  // namespace

DiagLang diag_lang_from_text(std::string_view value) {
    // Checked first because the trimming and lower-casing below decode the text as UTF-8.
    if (!utf8_valid(value)) return DiagLang::English;
    std::string key = unicode_lower(trim_unicode_space(value));
    for (const LangName& n : kLangNames) {
        // The key is already lower-cased, so a table name containing a capital letter could never
        // match.
        if (n.name == key) return static_cast<DiagLang>(n.code);
    }
    return DiagLang::English;
}

DiagLang diag_lang_from_env(const platform::Environment& env) {
    // An unset variable takes the same path as one set to empty text.
    return diag_lang_from_text(env.get("TOVU_LANG").value_or(std::string()));
}

DiagLang diag_lang_from_env() { return diag_lang_from_env(platform::process_environment()); }

// Terminals on this platform interpret the escape sequences directly, so
// there is no console mode to switch on.
bool diag_use_color(const platform::Environment& env, const platform::Terminal& term) {
    // Tested before CLICOLOR_FORCE, so NO_COLOR wins when both are set. Only presence counts, not
    // the value.
    if (env.get("NO_COLOR").has_value()) return false;
    if (env.get("CLICOLOR_FORCE").has_value()) return true;
    return term.stderr_is_terminal();
}

bool diag_use_color() { return diag_use_color(platform::process_environment(), platform::process_terminal()); }

std::string diag_paint(bool colour, Rgb rgb, bool bold, std::string_view text) {
    if (!colour) return std::string(text);
    std::string out = "\x1b[38;2;";
    // The channels are bytes, so appending one directly would add a single character instead of
    // its decimal digits. kRed comes out as "232;74;111".
    out += std::to_string(rgb.r);
    out += ';';
    out += std::to_string(rgb.g);
    out += ';';
    out += std::to_string(rgb.b);
    out += 'm';
    if (bold) out += "\x1b[1m";
    out += text;
    // Resets colour and bold together, so each painted piece stands alone. Text painted inside
    // other painted text would end the outer colour early, which is why reports join pieces side
    // by side.
    out += "\x1b[0m";
    return out;
}

std::string diag_header(bool colour, DiagLang lang, std::string_view stage, std::string_view message) {
    std::string out = diag_paint(colour, kRed, true, kHeaderWords[idx(lang)].error_word);
    std::string bracket = "[";
    bracket += stage_word(lang, stage);
    bracket += ']';
    out += diag_paint(colour, kGrey, false, bracket);
    out += colon(colour, kRed);
    out += ' ';
    out += diag_paint(colour, kWhite, true, message);
    return out;
}

std::string diag_location(bool colour, const std::optional<std::string>& file) {
    if (!file) return {};
    // The line break belongs to this piece, so a report without a file gets no blank line.
    return "\n " + diag_paint(colour, kGrey, false, "--> " + *file);
}

std::string report_parse_error(std::string_view message, const std::optional<std::string>& file, DiagLang lang,
                               bool colour) {
    return diag_header(colour, lang, "parse", message) + diag_location(colour, file);
}

std::string report_parse_error(std::string_view message, const std::optional<std::string>& file, DiagLang lang) {
    return report_parse_error(message, file, lang, diag_use_color());
}

std::string translate_runtime_message(std::string_view message, DiagLang lang) {
    std::size_t li = idx(lang);
    // English messages pass through unchanged. The translation tables have no English row, hence
    // `li - 1` below: Thai, number 1, reads row 0.
    if (li == 0) return std::string(message);
    // The first matching beginning wins, so one that is a prefix of another must stand after it.
    // What follows the beginning, such as a name, is kept untranslated.
    for (std::size_t r = 0; r < kEnglishBeginnings.size(); ++r) {
        std::string_view head = kEnglishBeginnings[r];
        if (message.substr(0, head.size()) == head) {
            std::string out(kTranslatedBeginnings[li - 1][r]);
            out += message.substr(head.size());
            return out;
        }
    }
    // 14 is the length of "no entry point". Here the whole message is replaced, and anything after
    // those words is dropped.
    if (message.substr(0, 14) == "no entry point") return std::string(kNoEntryReplacement[li - 1]);
    return std::string(message);
}

std::string report_runtime_error(std::string_view message, const std::optional<std::string>& file,
                                 const std::vector<std::string>& trace, DiagLang lang, bool colour) {
    const std::size_t li = idx(lang);
    std::string out = diag_header(colour, lang, "runtime", translate_runtime_message(message, lang));
    out += diag_location(colour, file);
    if (!trace.empty()) {
        out += "\n  ";
        out += diag_paint(colour, kTeal, true, kHeaderWords[li].traceback_label);
        out += ':';
        for (std::size_t i = 0; i < trace.size(); ++i) {
            out += "\n    ";
            // Frames are numbered from 0 in the order given, so a trace of two calls shows "0:"
            // and then "1:".
            out += diag_paint(colour, kGrey, false, std::to_string(i) + ":");
            out += ' ';
            out += diag_paint(colour, kTeal, false, trace[i]);
        }
    }
    std::string_view hint;
    // Looks at the original message, not the translated one, so the hint is found in every
    // language. The words may stand anywhere in it, and a name that was not found takes precedence
    // over a missing entry point.
    if (message.find("unknown function") != std::string_view::npos ||
        message.find("undefined") != std::string_view::npos) {
        hint = kHints[li][0];
    } else if (message.find("no entry point") != std::string_view::npos) {
        hint = kHints[li][1];
    }
    // The hint stays empty when neither case applied, and the report then ends without a hint
    // line.
    if (!hint.empty()) {
        out += "\n  ";
        out += diag_paint(colour, kGreen, true, kHeaderWords[li].hint_word);
        out += colon(colour, kGreen);
        out += ' ';
        out += diag_paint(colour, kGrey, false, hint);
    }
    return out;
}

std::string report_runtime_error(std::string_view message, const std::optional<std::string>& file,
                                 const std::vector<std::string>& trace, DiagLang lang) {
    return report_runtime_error(message, file, trace, lang, diag_use_color());
}

}  // namespace tovu::lang
