// Rodiv E's vowel formants stepped in the main filters' frame loop: a
// voice's formants are a chain of four dependent operations a frame, and
// the main filters' groups another; stepped together, the chains of the
// voices and groups of a batch overlap where one voice alone would wait on
// its own. Each voice's formants take formant_run's operations in its order
// over its own frames, so the sound is the voice-by-voice one to the bit.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "daw/inst/synth_x.h"
#include "daw/inst/synth_x_detail.h"
#include "daw/inst/synth_x_filter.h"

namespace tovu::daw {

namespace synth_x_detail {

namespace {

// One batch's segment [from, to) in its form: a held batch has no voice
// ending inside the chunk (each sounds all its frames or none), so no pair
// passes there.
template <bool kLowOnly>
void formant_segment(bool held, bool pass, FilterGroup* groups, std::size_t count, std::size_t from, std::size_t to,
                     const FormantMaps& maps, FormantPair* pairs, const float* x, float* y, std::size_t lanes,
                     const float* map, const float* high_rows, std::size_t voices) {
    if (held)
        return run_filter_count<kLowOnly, true, true, false>(groups, count, to, x, y, lanes, map, high_rows, voices,
                                                             &maps, pairs, from);
    if (pass)
        return run_filter_count<kLowOnly, false, true, true>(groups, count, to, x, y, lanes, map, high_rows, voices,
                                                             &maps, pairs, from);
    run_filter_count<kLowOnly, false, true, false>(groups, count, to, x, y, lanes, map, high_rows, voices, &maps,
                                                   pairs, from);
}

}  // namespace

void formants_and_filter_maps(FilterGroup* groups, std::size_t active, std::size_t held, std::size_t top,
                              const std::size_t* frames, SynthXFilter* const* formants, const FormantMaps& maps,
                              const float* x, float* y, std::size_t lanes, const float* map, const float* high_rows,
                              std::size_t voices) {
    FormantPair pairs[2];
    // The loop stops where a voice ends and that voice's state is kept;
    // past it, the voice's lanes pass unfiltered as they did, and whatever
    // its formants step there is never kept. Two groups at a time: their
    // filters' and four voices' formants' states then stay in registers.
    // The held groups first, then the others.
    for (std::size_t g = 0; g < active;) {
        const std::size_t end = g < held ? held : active;
        const std::size_t batch = std::min<std::size_t>(2, end - g);
        const bool held_batch = g < held;
        const bool low_only = low_pass_only(groups + g, batch);
        for (std::size_t b = 0; b < batch; ++b)
            for (int j = 0; j < 2; ++j) {
                const int i = groups[g + b].first_voice + j;
                if (frames[i] > 0)
                    formant_load(formants[i], pairs[b].low[j], pairs[b].band[j]);
                else
                    pairs[b].low[j] = pairs[b].band[j] = Floats4{};
            }
        std::size_t from = 0;
        while (from < top) {
            std::size_t to = top;
            bool ended = false;
            for (std::size_t b = 0; b < batch; ++b) {
                const std::size_t ma = frames[groups[g + b].first_voice], mb = frames[groups[g + b].first_voice + 1];
                if (ma > from && ma < to) to = ma;
                if (mb > from && mb < to) to = mb;
                const std::int32_t ended_a = ma <= from ? -1 : 0, ended_b = mb <= from ? -1 : 0;
                pairs[b].pass = Ints4{ended_a, ended_a, ended_b, ended_b};
                pairs[b].second = ended_b == 0;
                // A silent voice's lanes come out of its formants as zero, as
                // they came; only a voice that ended here needs them passed.
                ended = ended || (ma > 0 && ma <= from) || (mb > 0 && mb <= from);
            }
            if (low_only)
                formant_segment<true>(held_batch, ended, groups + g, batch, from, to, maps, pairs, x, y, lanes, map,
                                      high_rows, voices);
            else
                formant_segment<false>(held_batch, ended, groups + g, batch, from, to, maps, pairs, x, y, lanes, map,
                                       high_rows, voices);
            for (std::size_t b = 0; b < batch; ++b)
                for (int j = 0; j < 2; ++j) {
                    const int i = groups[g + b].first_voice + j;
                    if (frames[i] == to) formant_store(maps, pairs[b].low[j], pairs[b].band[j], formants[i]);
                }
            from = to;
        }
        g += batch;
    }
}

}  // namespace synth_x_detail

void SynthX::formants_and_filters(SynthXScratch& s, synth_x_detail::FilterGroup* groups, std::size_t active,
                                  std::size_t held, std::size_t top, float amount, std::uint32_t quiet) {
    namespace sx = synth_x_detail;
    const sx::FormantMaps maps = sx::formant_maps(s.k.f1_hz, s.k.f2_hz, sample_rate_, amount);
    SynthXFilter* formants[kVoices];
    for (int i = 0; i < kVoices; ++i) formants[i] = &voices_[i].filters[2];
    sx::formants_and_filter_maps(groups, active, held, top, s.frames.data(), formants, maps, &s.x[0][0], &s.y[0][0],
                                 SynthXScratch::kLanes, &s.map[0][0][0], &s.high[0][0][0], kVoices);
    // A quiet voice's formants stand at +0 and step zeros, which keeps them
    // there: a group of such voices is not run, and its formants are left
    // as formant_run leaves them.
    for (int i = 0; i < kVoices; ++i)
        if (s.frames[i] > 0 && ((quiet >> i) & 1u)) sx::formant_store(maps, Floats4{}, Floats4{}, formants[i]);
}

}  // namespace tovu::daw
