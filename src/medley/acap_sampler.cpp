/*
 * Turns one recording into the material of a chop sampler, and puts finished sampler patches on
 * project tracks. The source search falls from a named file to a folder and then to a generated
 * phrase, which is written to disk first because the patch refers to its audio by path. Cutting
 * and loading are separate calls: the first returns patch text without touching the project, the
 * second changes the tracks.
 */
#include "medley/acap_sampler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <variant>

#include "daw/chops/chop_patch.h"
#include "daw/chops/medley_chops.h"
#include "daw/import/import_helpers.h"
#include "daw/sampler/sample_decode.h"
#include "daw/sampler/sampler.h"
#include "daw/sampler/sampler_config.h"
#include "medley/acap_record.h"
#include "platform/number_cast.h"
#include "text/ascii_case.h"
#include "text/text_case.h"

namespace tovu::medley {

namespace {

// The whole trimmed text must be a number, so "0.3x" gives nothing. The finite check is needed
// because from_chars also reads "inf" and "nan".
std::optional<double> decimal_of(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const std::string_view t = text::utf8_trim(*text);
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

ChopCutSettings read_chop_cut_settings(std::optional<std::string_view> chopn, std::optional<std::string_view> choplen,
                                       std::optional<std::string_view> chopvar, std::optional<std::string_view> chopick) {
    ChopCutSettings s;
    // Clamping comes before the cast, since converting a double outside the integer's range is
    // undefined. "8.9" gives 8, "-3" gives 1 and "1e9" gives 64.
    if (const auto n = decimal_of(chopn)) s.count = static_cast<std::uint32_t>(std::clamp(std::trunc(*n), 1.0, 64.0));
    if (const auto l = decimal_of(choplen)) s.length = std::clamp(*l, 0.05, 1.5);
    if (const auto v = decimal_of(chopvar)) s.variation = std::clamp(*v, 0.0, 1.0);
    // The match is exact: "Best" or a padded word leaves random picking on.
    s.pick = !(chopick && *chopick == "best");
    return s;
}

std::string chop_cache_folder(const std::string& project_path) {
    const std::filesystem::path parent = std::filesystem::path(project_path).parent_path();
    // A bare file name has no parent path, so it uses the cache folder just like an unsaved
    // project.
    if (!project_path.empty() && !parent.empty()) return (parent / "samples").string();
    return "cache/chops";
}

// Seeds with the same remainder share a name, so a folder holds three of these files at most: seed
// 7 writes number 1, as seed 4 does.
std::string voice_chop_file_name(std::uint64_t seed) { return "tovu_voice_chops_" + std::to_string(seed % 3) + ".wav"; }

std::optional<std::string> chop_source_file(std::string_view vocal, const std::string& folder) {
    std::error_code ec;
    // A named file that does not exist is no error here; the search moves on to the folder.
    if (!vocal.empty() && std::filesystem::exists(std::filesystem::path(std::string(vocal)), ec))
        return std::string(vocal);
    std::vector<std::string> found;
    std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, ec);
    if (ec) return std::nullopt;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // A failure partway ends the scan but keeps the files found so far.
        if (ec) break;
        std::string ext = text::ascii_lower(it->path().extension().string());
        if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
        // A separate error code, so that one entry whose type cannot be read does not stop the
        // scan.
        std::error_code kind_ec;
        if ((ext == "wav" || ext == "mp3" || ext == "ogg" || ext == "m4a" || ext == "flac" || ext == "aiff") &&
            it->is_regular_file(kind_ec))
            found.push_back(it->path().string());
    }
    if (found.empty()) return std::nullopt;
    // Directory order is unspecified, so taking the smallest path makes the choice repeatable.
    return *std::min_element(found.begin(), found.end());
}

std::optional<SingleChopSource> cut_single_chop_source(std::string_view vocal, const std::string& folder,
                                                       const std::string& project_path, float sample_rate,
                                                       std::uint64_t seed, const ChopCutSettings& cut) {
    SingleChopSource src;
    std::vector<float> samples;
    if (const std::optional<std::string> file = chop_source_file(vocal, folder)) {
        auto decoded = daw::decode_sample_file(*file);
        const auto* sample = std::get_if<daw::SamplePtr>(&decoded);
        // A file that was found but cannot be used ends the call; the sung phrase stands in only
        // when no file was found.
        if (!sample || !*sample || (*sample)->values.empty() || (*sample)->rate == 0) return std::nullopt;
        samples = (*sample)->values;
        src.sample_rate = (*sample)->rate;
        src.path = *file;
    } else {
        samples = daw::chops::sing_scratch_phrase(sample_rate, seed);
        if (samples.empty()) return std::nullopt;
        const std::string cache = chop_cache_folder(project_path);
        std::error_code ec;
        // The error is not looked at here, because a folder that could not be made shows up as a
        // failed write below.
        std::filesystem::create_directories(cache, ec);
        src.sample_rate = platform::saturate_u32(sample_rate);
        src.path = (std::filesystem::path(cache) / voice_chop_file_name(seed)).string();
        // A result that tests true is the failure case.
        if (daw::write_wav_samples(src.path, samples, src.sample_rate)) return std::nullopt;
        // Only the path built here is normalised; a chosen vocal file keeps
        // its own name, where a backslash is an ordinary character.
        std::replace(src.path.begin(), src.path.end(), '\\', '/');
    }
    // Drops an odd last value so the buffer holds whole stereo frames: 7 values become 6, or 3
    // frames.
    samples.resize(samples.size() / 2 * 2);
    daw::chops::MedleyChopOptions o;
    o.count = cut.count;
    o.length = cut.length;
    o.variation = cut.variation;
    o.random_pick = cut.pick;
    src.slices = daw::chops::cut_medley_chops(samples, src.sample_rate, o, seed);
    if (src.slices.empty()) return std::nullopt;
    src.name = acapella_name_of_path(src.path);
    src.frames = static_cast<std::uint32_t>(samples.size() / 2);
    src.patch_text = daw::write_sampler_config(daw::chops::vocal_chop_defaults(src.path));
    return src;
}

void load_chop_patches(daw::Project& project, const std::vector<ChopPatchLoad>& loads, float sample_rate) {
    for (const ChopPatchLoad& load : loads)
        for (std::size_t t : load.tracks) {
            if (t >= project.tracks.size()) continue;
            // The patch is loaded anew for each track, because a track owns its sampler through a
            // unique pointer.
            auto loaded = daw::Sampler::load_patch(load.patch, sample_rate, std::nullopt);
            auto* sampler = std::get_if<std::unique_ptr<daw::Sampler>>(&loaded);
            if (!sampler) continue;
            // The instrument and its kind change together, and only after a successful load. A
            // track named in two loads ends with the later patch that loads.
            project.tracks[t].instrument = std::move(*sampler);
            project.tracks[t].instrument_kind = "sampler";
        }
}

}  // namespace tovu::medley
