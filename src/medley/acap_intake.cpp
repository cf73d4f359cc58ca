/*
 * Decodes the a-cappella files into records, then stretches and analyses them against one medley
 * tempo. The order matters: load_acapellas sets the tempos and lead flags, lead_acapella_tempo can
 * then offer a medley tempo, and medley_home_key needs the chops and keys that prepare_acapellas
 * writes into the records.
 */
#include "medley/acap_intake.h"

#include <utility>
#include <variant>

#include "daw/chops/chop_finish.h"
#include "daw/chops/chop_slicing.h"
#include "daw/sampler/sample_decode.h"

namespace tovu::medley {

AcapellaIntake load_acapellas(std::string_view acap, std::string_view acapx) {
    AcapellaIntake in;
    const std::pair<std::string_view, bool> values[] = {{acap, true}, {acapx, false}};
    for (const auto& [value, leads] : values) {
        for (const std::string& path : acapella_paths(value)) {
            auto decoded = daw::decode_sample_file(path);
            const auto* sample = std::get_if<daw::SamplePtr>(&decoded);
            if (!sample || !*sample) {
                in.notes.push_back(acapella_file_of_path(path) + " could not be read");
                continue;
            }
            Acapella a;
            a.samples = (*sample)->values;
            // Drops a trailing odd value, so 7 becomes 6 and the interleaved stereo pairs stay
            // whole.
            a.samples.resize(a.samples.size() / 2 * 2);
            a.sample_rate = (*sample)->rate;
            a.name = acapella_name_of_path(path);
            AcapellaTempo tempo = acapella_tempo(a.name, a.samples, a.sample_rate);
            a.bpm = tempo.bpm;
            a.tempo_source = std::move(tempo.source);
            a.leads_tempo = leads;
            in.records.push_back(std::move(a));
        }
    }
    bool any_lead = false;
    for (const Acapella& a : in.records) any_lead = any_lead || a.leads_tempo;
    // This happens when only acapx files were readable; without it no record could supply the
    // tempo or the home key.
    if (!any_lead && !in.records.empty()) in.records.front().leads_tempo = true;
    return in;
}

std::optional<double> lead_acapella_tempo(const std::vector<Acapella>& records) {
    // A bpm of 1 or less counts as unknown, and the search moves on to the next leading record.
    for (const Acapella& a : records)
        if (a.leads_tempo && a.bpm > 1.0) return a.bpm;
    return std::nullopt;
}

void prepare_acapellas(std::vector<Acapella>& records, double medley_tempo, music::MusicKey fallback_key) {
    for (Acapella& a : records) {
        a.stretch = acapella_stretch(a.bpm, medley_tempo);
        // The stretch comes first, since the chops, and through them the key, phase and hooks,
        // must describe the stretched audio. It overwrites the samples but leaves bpm as it was,
        // so a record should pass through here once.
        a.samples = prepare_acapella_audio(a.samples, a.stretch, 0);
        a.chops = daw::chops::build_vocal_chops(a.samples, a.sample_rate, medley_tempo, 0, {});
        const std::optional<music::MusicKey> key = key_from_chops(a.chops);
        const music::MusicKey k = key ? *key : fallback_key;
        a.key_tonic = static_cast<std::uint8_t>(k.tonic % 12);
        a.key_minor = k.mode == 1 ? 1 : 0;
        a.bar_phase = find_bar_phase(a.chops);
        a.bank_samples = daw::chops::chop_slice_positions(a.chops, a.samples);
        a.node_points = daw::chops::chop_slice_map(a.chops, static_cast<std::uint32_t>(a.samples.size() / 2));
        a.repeats = daw::chops::count_phrase_repeats(a.chops);
        a.hook_phrases = hook_phrase_list(a.chops);
    }
}

music::MusicKey medley_home_key(const std::vector<Acapella>& records, music::MusicKey fallback_key) {
    // A leading record without chops is passed over, because its key is merely the fallback it was
    // given.
    for (const Acapella& a : records)
        if (a.leads_tempo && !a.chops.chops.empty()) return music::MusicKey{a.key_minor, a.key_tonic};
    return fallback_key;
}

}  // namespace tovu::medley
