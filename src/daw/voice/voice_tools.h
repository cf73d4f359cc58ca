// What every singing-voice job shares: finding the Python of an install,
// starting one conversion with its fixed command line, the audio it reads,
// the log it writes (progress lines and the failure message), the voice
// models of installs, the job files' folder and names, and the score the
// singing scripts read.
#pragma once

#include "daw/util/sample_reductions.h"  // write_stereo_wav16, the audio a conversion reads
#include "platform/child_process.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovu::daw {

struct ConversionRequest {
    std::string python, folder, script, model, index, pitch_method, input, output, log;
    double pitch_shift = 0, index_rate = 0, protect = 0, mix_rate = 0;
    bool native = false;
    bool switch_on = false;
};

struct VoiceModelEntry {
    std::string name, model, index;
};

std::optional<std::string> find_python(const std::filesystem::path& folder);
// The Python of the system for scripts that bring none: "python" when the
// search path has it, else "python3" when it has that (Debian ships no bare
// "python" without python-is-python3), else "python".
std::string system_python(std::string_view search_path);

// The conversion's argument vector (the program first).
std::vector<std::string> conversion_argv(const ConversionRequest& req);
std::variant<platform::ChildProcess, std::string> run_python_job(const ConversionRequest& req);


// The lines worth showing of an outside program's log: not blank, no
// "| INFO |" and no "FutureWarning".
std::vector<std::string> log_lines(std::string_view text);
// The last n such lines of the log's end (at most kLogTailBytes are read,
// as the log grows without bound), joined by " / ".
inline constexpr std::size_t kLogTailBytes = 64 * 1024;
std::string read_log_end(const std::string& path);
std::string log_tail(const std::string& path, std::size_t n);

// The last "PROGRESS <pct> <msg>" line of a log text: percent and message;
// 0 and "starting" without one.
std::pair<double, std::string> log_progress(std::string_view text);

std::string file_stem_text(const std::filesystem::path& p);
void voice_model_entry_add(const std::filesystem::path& model, std::vector<VoiceModelEntry>& out);
std::vector<VoiceModelEntry> list_voice_models(const std::vector<std::filesystem::path>& folders);

std::filesystem::path voice_cache_dir(const std::string& project_path);
// Milliseconds since 1970 modulo 100,000,000, in decimal.
std::string voice_job_stamp();

// "|"-separated clip names that name existing files, made absolute.
std::vector<std::string> voice_clip_files(std::string_view text);
// ";"-separated folders, trimmed, empty pieces left out.
std::vector<std::filesystem::path> folder_list(std::string_view text);

struct JobNote {
    double start = 0, len = 0;
    std::uint8_t key = 60;
    float vel = 0.8f;
    std::string lyric;
    bool word_end = false;
};
// {"bpm":..,"notes":[{"key","len","lyric","start","vel"}]} with start - base.
std::string singer_score_json(double bpm, const std::vector<JobNote>& notes, double base);
// As the singer's with "lang" and a "word_end" per note.
std::string zedidud_score_json(double bpm, std::string_view lang, const std::vector<JobNote>& notes, double base);

}  // namespace tovu::daw
