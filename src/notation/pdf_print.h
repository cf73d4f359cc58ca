// PDFs of printable HTML pages through an installed Chromium-family browser
// run headless, and the hand-off of MusicXML files to MuseScore. Both are
// outside programs started from an argument vector, never through a shell.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace tovu::daw::notation {

// The first existing regular file among the known install places and the
// browser names on PATH.
std::optional<std::filesystem::path> find_browser(const platform::Environment& env);

// "file:///" and the absolute path with every byte but the unreserved
// characters and '/' percent-encoded.
std::string file_url(const std::filesystem::path& absolute);

struct PdfPrintLimits {
    std::chrono::milliseconds browser_limit{90'000};  // the browser is ended after this long
};

// Prints the HTML file to the PDF path. Empty on success, else the error.
std::string print_html_to_pdf(const std::filesystem::path& html, const std::filesystem::path& pdf,
                              const platform::Environment& env = platform::process_environment(),
                              const PdfPrintLimits& limits = {});

inline constexpr const char* kNoBrowserMessage =
    "no Chrome / Edge / Chromium found to make the PDF; open the .html in a browser and print to PDF";

// A folder or file whose name is longer than 8 bytes and starts "MuseScore".
bool is_musescore_entry(const std::filesystem::path& path);

std::optional<std::filesystem::path> find_musescore(const platform::Environment& env);

enum class MuseScoreOutcome { opened, file_missing, not_found, start_failed };
struct MuseScoreOpen {
    MuseScoreOutcome outcome = MuseScoreOutcome::not_found;
    std::string error;  // "{MuseScore path}: {error}" when the start failed
};
MuseScoreOpen open_in_musescore(const std::filesystem::path& file,
                                const platform::Environment& env = platform::process_environment());

}  // namespace tovu::daw::notation
