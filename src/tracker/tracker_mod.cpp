// ProTracker MOD and its relatives with other channel counts: 31 samples,
// 64-row patterns of 4-byte cells, 8-bit sample data.
#include <algorithm>

#include "tracker/tracker_read.h"

namespace tovu::daw::tracker {

// The sample headers come first in the file but their data comes last, after a number of patterns
// known only from the orders, so the headers are filled in first and their pcm in a final pass.
TrackerModule read_mod(Bytes d, std::uint32_t channels) {
    TrackerModule m;
    m.title = d.text(0, 20);
    m.channels = channels;
    m.format_name = "ProTracker MOD";
    m.mix_gain = 0.45f;
    m.initial_speed = 6;
    m.initial_tempo = 125;
    for (std::uint32_t c = 0; c < channels; ++c) m.channel_pan.push_back(c % 4 == 0 || c % 4 == 3 ? -0.5f : 0.5f);

    std::vector<ModuleSample> samples(31);
    std::vector<std::size_t> byte_len(31);
    for (std::size_t i = 0; i < 31; ++i) {
        const std::size_t h = 20 + 30 * i;
        ModuleSample& s = samples[i];
        s.name = d.text(h, 22);
        byte_len[i] = std::size_t{d.be16(h + 22)} * 2;
        // The low nibble is a signed number from -8 to 7 in steps of 12.5 cents: 15 becomes -1,
        // which is -12.5 cents.
        const int fine = d.u8(h + 24) & 15;
        s.finetune_cents = static_cast<float>(fine >= 8 ? fine - 16 : fine) * 12.5f;
        s.volume = std::min<std::uint8_t>(d.u8(h + 25), 64);
        // Both loop fields count two-byte words, so a start of 10 and a length of 20 loop over
        // bytes 20 to 60.
        const std::uint32_t ls = d.be16(h + 26), ll = d.be16(h + 28);
        s.loop_start = ls * 2;
        s.loop_end = (ls + ll) * 2;
        s.looped = ll >= 2;
        s.c5_speed = 8363;
    }
    std::size_t song_len = d.u8(950);
    if (d.size() <= 950 || song_len == 0) song_len = 1;
    song_len = std::min<std::size_t>(song_len, 128);
    std::uint32_t npat = 0;
    for (std::size_t i = 0; i < song_len; ++i) {
        m.orders.push_back(d.u8(952 + i));
        npat = std::max<std::uint32_t>(npat, m.orders.back() + 1);
    }
    const std::size_t pattern_bytes = std::size_t{64} * channels * 4;
    // Orders may name patterns a cut file no longer holds.
    CellBudget budget(d.size());
    for (std::uint32_t p = 0; p < npat; ++p) {
        ModulePattern pat = empty_pattern(budget.take_rows(64, channels), channels);
        // Each offset is worked out from p, so a pattern given fewer rows does not shift the next
        // one.
        std::size_t at = 1084 + p * pattern_bytes;
        for (ModuleRow& row : pat)
            for (ModuleCell& cell : row) {
                const std::uint8_t b0 = d.u8(at), b1 = d.u8(at + 1), b2 = d.u8(at + 2), b3 = d.u8(at + 3);
                at += 4;
                cell.note = mod_period_key(static_cast<std::uint32_t>((b0 & 0x0F) << 8 | b1));
                // The instrument number is split over two bytes: 11 AC 2F gives period 0x1AC (428,
                // key 60) and instrument 0x12.
                cell.instrument = static_cast<std::uint8_t>((b0 & 0xF0) | (b2 >> 4));
                apply_cell_effect(cell, decode_protracker_effect(b2 & 0x0F, b3, m.dropped_effects));
            }
        m.patterns.push_back(std::move(pat));
    }
    std::size_t at = 1084 + npat * pattern_bytes;
    for (std::size_t i = 0; i < 31; ++i) {
        ModuleSample& s = samples[i];
        std::span<const std::uint8_t> raw = d.slice(at, byte_len[i]);
        if (raw.size() >= 2)
            for (std::uint8_t b : raw) s.pcm.push_back(static_cast<std::int16_t>(static_cast<std::int8_t>(b) * 256));
        // The step is the declared length, whatever raw held, so that the next sample keeps its
        // place.
        at += byte_len[i];
        // One byte makes one frame, so byte offsets compare directly with the pcm size; an empty
        // sample ends up with no loop.
        s.loop_end = std::min<std::uint32_t>(s.loop_end, static_cast<std::uint32_t>(s.pcm.size()));
        if (s.loop_start >= s.loop_end) s.looped = false;
    }
    m.instruments = module_instruments_from_headers(std::move(samples));
    return m;
}

}  // namespace tovu::daw::tracker
