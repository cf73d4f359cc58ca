/*
 * Small helpers for choosing where tuned audio goes, writing it, and cleaning up names and numbers
 * for replies. The writing helper also registers the new source in the state's audio cache.
 */
#include "builtins/daw/daw_vocal_common.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "daw/audio_io/audio_writer.h"
#include "daw/project/audio_source.h"

namespace tovu::runtime {

namespace fs = std::filesystem;

DawValue daw_fail_list(std::string message) {
    return DawValue::items({DawValue::num(0), DawValue::str(std::move(message))});
}

std::string vocal_output_folder(const DawState& st, std::string_view fallback) {
    if (!st.project_path.empty()) {
        // A project at "songs/a.proj" gives "songs/audio"; a bare file name has no parent, so the
        // fallback is used. The folder is not created here.
        const fs::path parent = fs::path(st.project_path).parent_path();
        if (!parent.empty()) return (parent / "audio").string();
    }
    return std::string(fallback);
}

double audio_clip_spb(const daw::Clip& clip, double project_bpm) {
    double tempo = clip.audio && clip.audio->warp > 1.0f ? static_cast<double>(clip.audio->warp) : project_bpm;
    // Applies to the warp tempo too and catches NaN, so a beat lasts at most 3 seconds; 120 gives
    // 0.5.
    if (!(tempo > 20.0)) tempo = 20.0;
    return 60.0 / tempo;
}

std::variant<daw::AudioSourcePtr, std::string> write_tuned_audio(DawState& st, const std::string& path,
                                                                 std::string source_name,
                                                                 std::vector<float> samples, std::uint32_t rate) {
    // The file is written before the samples are moved into the source, and a failed write leaves
    // the cache unchanged.
    if (auto err = daw::write_audio_file(path, samples, rate, "wav", 32, 0.0f)) return *err;
    daw::AudioSourcePtr src = daw::audio_source_new(std::move(source_name), path, rate, std::move(samples));
    st.audio_cache[path] = src;
    return src;
}

std::string free_file_name(const std::string& folder, const std::string& given_base, std::string_view tag) {
    // The base is a source's name, which a project file supplies: a path
    // separator or a control byte in it would put the file somewhere else.
    std::string base = given_base;
    // The unsigned cast matters where char is signed: UTF-8 bytes above 0x7F would otherwise be
    // negative and be replaced as control bytes.
    for (char& c : base)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    std::error_code ec;
    std::string name = base + std::string(tag) + ".wav";
    // An error from the existence check counts as a free name and ends the search.
    for (int n = 2; fs::exists(fs::path(folder) / name, ec) && n < 100000; ++n)
        name = base + std::string(tag) + " " + std::to_string(n) + ".wav";
    return (fs::path(folder) / name).string();
}

std::string strip_suffixes(std::string text, std::string_view suffix) {
    // Every text ends with an empty suffix, so without the first test the loop would never finish.
    while (!suffix.empty() && text.size() >= suffix.size() && std::string_view(text).ends_with(suffix))
        text.resize(text.size() - suffix.size());
    return text;
}

std::string trim_blanks(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t i = 0;
    while (i < text.size() && blank(text[i])) ++i;
    return text.substr(i);
}

// NaN and infinities become 0, and -2.5 becomes -3.
double round_half_away(double v) { return std::isfinite(v) ? std::round(v) : 0.0; }

// Adding 0.0 turns a negative zero, as from -0.3, into plain zero before it is printed.
std::string rounded_text(double v) { return daw_number_text(round_half_away(v) + 0.0); }

}  // namespace tovu::runtime
