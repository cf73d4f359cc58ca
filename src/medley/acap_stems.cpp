/*
 * Renders the audio each a-cappella plays from and hands it back through the records.
 * write_acapella_stems changes the records in place, filling the bank path, patch text and stems
 * by shift, and enters the shifted copies in the cache under their paths. Track building and vocal
 * treatment look stems up by shift, so this has to run before them.
 */
#include "medley/acap_stems.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>

#include "daw/chops/chop_patch.h"
#include "daw/import/import_helpers.h"
#include "daw/sampler/sampler_config.h"
#include "daw/sampler/time_stretch.h"
#include "daw/vocal/vocal_utils.h"

namespace tovu::medley {

// llround has no dependable result for NaN or huge values, so a non-finite tempo counts as 0 and
// others are clamped; 123.6 ends in "_124".
std::string acapella_stem_name(std::string_view name, double medley_tempo) {
    const double t = std::isfinite(medley_tempo) ? std::clamp(medley_tempo, -1e15, 1e15) : 0.0;
    return daw::vocal::safe_name(name) + "_" + std::to_string(std::llround(t));
}

std::string signed_shift(std::int32_t shift) { return (shift >= 0 ? "+" : "") + std::to_string(shift); }

namespace {

std::string stem_path_text(const std::string& folder, const std::string& file) {
    std::string out = (std::filesystem::path(folder) / file).string();
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Stretching and resampling by the same ratio cancel in length and leave only the pitch change, so
// beat positions still fit. A shift of 12 gives r = 2, one of -12 gives 0.5.
std::vector<float> transposed_copy(const std::vector<float>& samples, std::int32_t shift) {
    if (shift == 0) return samples;
    const double r = std::pow(2.0, shift / 12.0);
    return daw::resample_by_ratio(daw::time_stretch(samples, r), r);
}

}  // namespace

void write_acapella_stems(std::vector<Acapella>& records, double medley_tempo, const std::string& folder,
                          const std::vector<StemSection>& sections, const std::vector<bool>& chops_in_use,
                          bool chop_slicer, daw::AudioCache& cache) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        Acapella& a = records[i];
        const std::string stem = acapella_stem_name(a.name, medley_tempo);

        if (i < chops_in_use.size() && chops_in_use[i]) {
            std::span<const float> bank = a.bank_samples;
            // The min keeps the count within the bank, which first() requires.
            if (chop_slicer) bank = bank.first(std::min(a.samples.size(), a.bank_samples.size()));
            const std::string path = stem_path_text(folder, "acap_" + stem + "_bank.wav");
            if (!daw::write_wav_samples(path, bank, a.sample_rate)) {
                a.bank_path = path;
                a.patch_text = daw::write_sampler_config(daw::chops::vocal_chop_defaults(path));
            }
        }

        std::vector<std::int32_t> shifts;
        for (const StemSection& s : sections)
            if (s.acapella == i && s.placed) shifts.push_back(s.shift);
        // unique drops only neighbouring repeats, hence the sort; shifts 2, 0, 2 give two copies,
        // 0 and 2.
        std::sort(shifts.begin(), shifts.end());
        shifts.erase(std::unique(shifts.begin(), shifts.end()), shifts.end());
        for (std::int32_t n : shifts) {
            std::vector<float> copy = transposed_copy(a.samples, n);
            const std::string path = stem_path_text(folder, "acap_" + stem + "_" + signed_shift(n) + ".wav");
            (void)daw::write_wav_samples(path, copy, a.sample_rate);
            // Moves the samples away, so the file has to be written before this.
            daw::AudioSourcePtr source =
                daw::audio_source_new(a.name + " " + signed_shift(n), path, a.sample_rate, std::move(copy));
            cache[path] = source;
            a.stems[n] = std::move(source);
        }
    }
}

}  // namespace tovu::medley
