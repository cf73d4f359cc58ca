// The import job (one slot per process, shared by every interpreter) and
// the small text helpers the job commands share with other families.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "daw/import/import_result.h"
#include "daw/project/audio_source.h"

namespace tovu::runtime {

struct DawState;

// A file read and decoded, ready to be added to the project.
struct PreparedImport {
    std::string path;
    std::optional<daw::ImportResult> song;  // nothing for a plain audio file
    std::map<std::string, daw::AudioSourcePtr> audio;  // decoded audio by file path
};

using ImportOutcome = std::variant<std::shared_ptr<PreparedImport>, std::string>;
// The preparation the job runs: reports its stage and progress (0..1000).
using ImportBody = std::function<ImportOutcome(const std::string& path, const std::function<void(std::string_view)>& stage,
                                               const std::function<void(unsigned)>& progress)>;

// The body the job runs; tests install their own (nullptr restores it).
void set_import_body_for_test(ImportBody body);

// Replaces whatever the slot held with a new running job for the path.
void start_import_job(const std::string& path);
// Asks the running job to stop: it ends failed with "cancelled" at its
// next stage or progress report, or when it finishes.
void cancel_import_job();

struct ImportPoll {
    double state = 0;  // 0 none, 1 running, 2 ready, -1 failed
    double progress = 0;
    std::string text;
};
ImportPoll poll_import_job();

// The prepared import of that path once it is ready (nothing otherwise);
// its decoded audio enters the state's cache. With take the slot empties.
std::shared_ptr<PreparedImport> import_job_take(DawState& st, const std::string& path, bool take);

// What a background job answers when its thread failed unexpectedly.
inline constexpr const char* kRenderCrashed = "the render crashed";
inline constexpr const char* kImportCrashed = "the import crashed";
inline constexpr const char* kConversionCrashed = "the conversion crashed";

// ---- text helpers ----

std::optional<std::pair<std::string, std::string>> split_at_first_space(std::string_view text);
std::optional<std::size_t> text_has_brace(std::string_view text);
std::optional<std::size_t> find_copy_marker(std::string_view name);
template <class V>
std::optional<V> library_ref_lookup(std::optional<V> found, std::string_view text, const std::map<std::string, V>& lib) {
    if (found) return found;
    std::string_view rest;
    if (text.starts_with("lib:")) rest = text.substr(4);
    else if (text.starts_with("kitlib:")) rest = text.substr(7);
    else return std::nullopt;
    auto it = lib.find(std::string(rest));
    if (it == lib.end()) return std::nullopt;
    return it->second;
}
std::optional<std::string> none_if_text_none(std::optional<std::string> text);
template <class V>
std::optional<V> instrument_kind_is_plain(std::optional<V> value, std::string_view kind) {
    if (kind == "sampler" || kind == "sf2") return std::nullopt;
    return value;
}
std::optional<double> parse_percent_list(std::optional<double> found, const std::vector<std::string>& words);

}  // namespace tovu::runtime
