/*
 * Turns the plan's chosen treatment for each sung line into extra audio layers, vocoder spans,
 * telephone holes and summary notes. Each choice is followed through its line slot to a section,
 * an a-cappella and the stem at that section's shift, and dropped if any link is missing. The
 * phrase is then cut out as a window of frames, and the treatment either reuses the stem at an
 * offset or renders a new source into the cache. The stems must already be in the records; the
 * layers are later laid out as clips by write_acapella_clips.
 */
#include "medley/acap_treat.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <span>

#include "daw/import/import_helpers.h"
#include "daw/sampler/time_stretch.h"
#include "daw/vocal/vocal_utils.h"
#include "medley/acap_harmony.h"

namespace tovu::medley {

namespace {

// Converting a double outside the integer's range is undefined, so large values are capped just
// below 2^64. The negated test also sends NaN to 0.
std::uint64_t frame_of(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1.8e19) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

std::string layer_path(const std::string& folder, const std::string& file) {
    std::string out = (std::filesystem::path(folder) / file).string();
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// The file is written before the samples are moved into the source; the cache and the caller then
// share that one source.
daw::AudioSourcePtr keep_rendered(const std::string& path, const std::string& name, std::vector<float> samples,
                                  std::uint32_t rate, daw::AudioCache& cache) {
    (void)daw::write_wav_samples(path, samples, rate);
    daw::AudioSourcePtr source = daw::audio_source_new(name, path, rate, std::move(samples));
    cache[path] = source;
    return source;
}

}  // namespace

VocalTreatments treat_vocal_lines(const VocalPlan& plan, const std::vector<VocalPlanSection>& sections,
                                  const std::vector<std::string>& labels, const std::vector<Acapella>& records,
                                  const TreatOptions& options, daw::AudioCache& cache) {
    VocalTreatments out;
    // One list per a-cappella even where no line is treated, so it can be indexed by record.
    out.telephone.resize(records.size());
    const double spb = 60.0 / std::max(options.medley_tempo, 1e-6);
    for (const VocalLineChoice& choice : plan.choices) {
        if (choice.slot >= plan.lines.size()) continue;
        const VocalLineSlot& line = plan.lines[choice.slot];
        const std::size_t s = line.placement;
        if (s >= plan.placements.size() || !plan.placements[s] || s >= sections.size()) continue;
        const std::size_t a = plan.vocal_acapella[s];
        if (a >= records.size()) continue;
        const Acapella& acap = records[a];
        // Taking the stem at the section's own shift keeps the layer in tune with the main vocal.
        const auto stem_it = acap.stems.find(plan.shifts[s]);
        if (stem_it == acap.stems.end() || !stem_it->second) continue;
        const daw::AudioSourcePtr& stem = stem_it->second;
        if (line.phrase >= acap.chops.phrases.size() || acap.sample_rate == 0) continue;
        const auto& q = acap.chops.phrases[line.phrase];
        const double rate = acap.sample_rate;
        const std::vector<float>& values = stem->samples();
        // Samples are interleaved in two channels, so a frame is two floats.
        const std::uint64_t frames = values.size() / 2;
        // The window reaches 0.06 s beyond the phrase on both sides, held within the audio. At 120
        // bpm and 48000 Hz, a phrase from beat 4 to 8 runs from about frame 93120 to 194880.
        const std::uint64_t f0 = frame_of(std::max(q.start_beat * spb - 0.06, 0.0) * rate);
        const std::uint64_t f1 = std::min(frame_of((q.end_beat * spb + 0.06) * rate), frames);
        if (f1 <= f0 + 64) continue;

        const double length = static_cast<double>(f1 - f0) / rate / spb;
        // Beats of audio ahead of the phrase, less than the full margin when the phrase starts
        // near zero. In the same example this is 0.12, so a line at beat 32 has its layer at
        // 31.88, 4.24 beats long, and the singing still lands on 32.
        const double pre_roll = q.start_beat - static_cast<double>(f0) / rate / spb;
        const double at = line.start - pre_roll;
        const double offset = static_cast<double>(f0) / rate;
        const std::string label = s < labels.size() ? labels[s] : sections[s].name;
        const std::string title = "line " + std::to_string(line.phrase + 1) + " of " + acap.name + " in " + label;
        const std::string safe = daw::vocal::safe_name(acap.name);
        // Section and phrase index keep the rendered files, and so their cache entries, apart when
        // a phrase returns in another section.
        const std::string tail = "_" + std::to_string(s) + "_" + std::to_string(line.phrase) + ".wav";
        const std::span<const float> window(values.data() + 2 * f0, static_cast<std::size_t>(2 * (f1 - f0)));

        switch (choice.treatment) {
            case VocalTreatment::Harmonies: {
                const float energy = line.emotion[1];
                // High stress or an energetic line brings a second voice below the first: stress
                // 0.5 with energy 0.65 gives two passes.
                const int passes = options.stress >= 0.7 || energy >= 0.6f ? 2 : 1;
                for (int pass = 0; pass < passes; ++pass) {
                    MedleyHarmonyRule rule;
                    rule.rate = acap.sample_rate;
                    rule.seconds_per_beat = spb;
                    rule.clip_start = at;
                    rule.section_start = sections[s].start;
                    rule.tonic = sections[s].tonic;
                    rule.minor = sections[s].minor;
                    rule.tuning = options.tuning;
                    rule.tuning.mode = 2;
                    rule.harmony = sections[s].harmony;
                    rule.direction = pass == 0 ? HarmonyDirection::Above : HarmonyDirection::Below;
                    HarmonyVoice voice = render_harmony_voice(window, acap.sample_rate, 0, f1 - f0, rule);
                    // A voice without segments adds no layer, and the other pass still runs.
                    if (voice.segments.empty()) continue;
                    const std::string path =
                        layer_path(options.folder, "acap_" + safe + "_harm" + (pass == 0 ? "up" : "down") + tail);
                    // The rendered audio begins at the window itself, so its offset is 0, while
                    // layers that reuse the stem need the offset in seconds. The pass number
                    // becomes the variant that selects track and look.
                    out.layers.push_back({keep_rendered(path, acap.name + " harmony", std::move(voice.samples),
                                                        acap.sample_rate, cache),
                                          static_cast<std::uint64_t>(pass), at, length, 0.0, a, 0});
                }
                break;
            }
            case VocalTreatment::Vocoder:
                out.layers.push_back({stem, 0, at, length, offset, a, 1});
                // The span covers the line itself, without the margins the layer has.
                out.vocoder.push_back({s, line.start, line.end, a});
                break;
            case VocalTreatment::Double:
                // The copy enters 22 ms late, converted to beats: 0.044 at 120 bpm.
                out.layers.push_back({stem, 0, at + 0.022 / spb, length, offset, a, 2});
                break;
            case VocalTreatment::OctaveLayer: {
                // Ratio 0.5 is an octave down, and using it in both steps keeps the window's
                // length.
                std::vector<float> lower = daw::resample_by_ratio(daw::time_stretch(window, 0.5), 0.5);
                const std::string path = layer_path(options.folder, "acap_" + safe + "_oct" + tail);
                out.layers.push_back(
                    {keep_rendered(path, acap.name + " octave", std::move(lower), acap.sample_rate, cache), 0, at,
                     length, 0.0, a, 3});
                break;
            }
            case VocalTreatment::Telephone:
                // The hole silences the main vocal for just the line, while the layer replacing it
                // also carries the margins.
                out.telephone[a].emplace_back(line.start, line.end);
                out.layers.push_back({stem, 0, at, length, offset, a, 4});
                break;
            // Adds no layer here; the line still gets its summary note.
            case VocalTreatment::Stutter: break;
        }
        out.notes.push_back(title + (line.hook ? " (the hook)" : "") + ": " + vocal_treatment_word(choice.treatment) +
                            " (" + choice.reason + ")");
    }
    return out;
}

}  // namespace tovu::medley
