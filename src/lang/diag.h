// Diagnostics: the report language chosen from TOVU_LANG, terminal colour,
// and the parse and runtime report texts. Reports never end with a line
// feed; whoever writes one to standard error adds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::platform {
class Environment;
class Terminal;
}  // namespace tovu::platform

namespace tovu::lang {

enum class DiagLang : std::uint8_t {
    English = 0, Thai = 1, Korean = 2, Japanese = 3, Chinese = 4,
    Persian = 5, Arabic = 6, Hebrew = 7, Urdu = 8,
};

inline constexpr int kDiagLangCount = 9;

// The language a TOVU_LANG value selects: white space trimmed at both ends,
// lower-cased, then matched exactly against the known names. Anything else,
// and text that is not valid UTF-8, selects English.
DiagLang diag_lang_from_text(std::string_view value);

// Reads TOVU_LANG from `env` (the process environment by default).
DiagLang diag_lang_from_env();
DiagLang diag_lang_from_env(const platform::Environment& env);

// Colour is off when NO_COLOR is set (even empty), forced on when
// CLICOLOR_FORCE is set, and otherwise on only for a terminal on stderr.
bool diag_use_color();
bool diag_use_color(const platform::Environment& env, const platform::Terminal& term);

struct Rgb {
    std::uint8_t r, g, b;
};

// Wraps `text` in 24-bit colour (and bold) escape sequences, or returns it
// unchanged when colour is off.
std::string diag_paint(bool colour, Rgb rgb, bool bold, std::string_view text);

// First line of a report: error word, "[stage]", ":", a blank, the message.
// `stage` is "parse", "runtime" or "error"; anything else shows "error".
std::string diag_header(bool colour, DiagLang lang, std::string_view stage, std::string_view message);

// "\n --> file", or the empty text when there is no file.
std::string diag_location(bool colour, const std::optional<std::string>& file);

// Parse report; the message is shown as given. The overloads without a
// colour flag ask diag_use_color() of the process.
std::string report_parse_error(std::string_view message, const std::optional<std::string>& file,
                               DiagLang lang, bool colour);
std::string report_parse_error(std::string_view message, const std::optional<std::string>& file,
                               DiagLang lang);

// Runtime report: translated well-known message beginnings, the call trace
// (outermost call first) and a hint for names not found or a missing entry.
std::string report_runtime_error(std::string_view message, const std::optional<std::string>& file,
                                 const std::vector<std::string>& trace, DiagLang lang, bool colour);
std::string report_runtime_error(std::string_view message, const std::optional<std::string>& file,
                                 const std::vector<std::string>& trace, DiagLang lang);

// The runtime message as the report shows it in `lang`.
std::string translate_runtime_message(std::string_view message, DiagLang lang);

}  // namespace tovu::lang
