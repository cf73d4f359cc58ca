// ScreamTracker S3M: one sample per instrument, packed 64-row patterns,
// disabled channels left out and the rest numbered densely.
#include <algorithm>

#include "tracker/tracker_read.h"

namespace tovu::daw::tracker {

namespace {

ModuleSample read_s3m_sample(Bytes d, std::size_t p, bool signed_data, FrameBudget& budget) {
    ModuleSample s;
    s.name = d.text(p + 48, 28);
    const std::size_t offset = (std::size_t{d.u8(p + 13)} << 20) + (std::size_t{d.le16(p + 14)} << 4);
    const std::uint32_t length = d.le32(p + 16), lbeg = d.le32(p + 20), lend = d.le32(p + 24);
    const std::uint8_t flags = d.u8(p + 31);
    const bool wide = flags & 4, stereo = flags & 2;
    const std::uint64_t per_channel = std::uint64_t{length} * (wide ? 2 : 1);
    std::span<const std::uint8_t> raw =
        d.slice(offset, static_cast<std::size_t>(std::min<std::uint64_t>(per_channel * (stereo ? 2 : 1), SIZE_MAX / 2)));
    if (stereo) raw = raw.first(raw.size() / 2);
    if (wide) {
        for (std::size_t k = 0; k + 1 < raw.size(); k += 2) {
            std::uint16_t w = static_cast<std::uint16_t>(raw[k] | raw[k + 1] << 8);
            if (!signed_data) w = static_cast<std::uint16_t>(w - 0x8000);
            s.pcm.push_back(static_cast<std::int16_t>(w));
        }
    } else {
        for (std::uint8_t b : raw) {
            std::uint16_t w = static_cast<std::uint16_t>(b << 8);
            if (!signed_data) w = static_cast<std::uint16_t>(w + 0x8000);
            s.pcm.push_back(static_cast<std::int16_t>(w));
        }
    }
    if (s.pcm.size() > length) s.pcm.resize(length);
    budget.take(s.pcm);
    const std::uint32_t frames = static_cast<std::uint32_t>(s.pcm.size());
    s.loop_start = lbeg;
    s.loop_end = std::min(length, lend);
    s.looped = (flags & 1) && lbeg < lend && std::uint64_t{lend} <= std::uint64_t{frames} + 1;
    s.c5_speed = std::clamp<std::uint32_t>(d.le32(p + 32), 1000, 192000);
    s.volume = std::min<std::uint8_t>(d.u8(p + 28), 64);
    return s;
}

}  // namespace

TrackerModule read_s3m(Bytes d, std::string& error) {
    TrackerModule m;
    m.title = d.text(0, 28);
    m.format_name = "ScreamTracker S3M";
    const std::uint32_t norders = d.le16(32), ninst = d.le16(34), npat = d.le16(36);
    const bool signed_data = d.le16(42) == 1;
    m.initial_speed = d.size() > 49 ? std::max<std::uint8_t>(d.u8(49), 1) : 1;
    m.initial_tempo = d.size() > 50 ? std::max<std::uint8_t>(d.u8(50), 32) : 32;
    if (m.initial_tempo < 33) m.initial_tempo = 32;
    const float master = d.size() > 51 ? std::max((d.u8(51) & 0x7F) / 128.0f, 0.1f) : 0.1f;
    m.mix_gain = (std::min<std::uint8_t>(d.u8(48), 64) / 64.0f) * master * 1.2f;

    std::array<int, 32> dense{};
    std::uint32_t enabled = 0;
    for (std::size_t c = 0; c < 32; ++c) {
        const std::size_t at = 64 + c;
        const std::uint8_t v = at < d.size() ? d.u8(at) : 0;
        if (v < 16) {
            dense[c] = static_cast<int>(enabled++);
            m.channel_pan.push_back(v < 8 ? -0.5f : 0.5f);
        } else {
            dense[c] = -1;
        }
    }
    m.channels = std::max<std::uint32_t>(enabled, 1);
    for (std::uint32_t i = 0; i < norders; ++i) {
        const std::uint8_t v = d.u8(96 + i);
        if (v == 255) break;
        if (v != 254) m.orders.push_back(v);
    }
    FrameBudget frames(d.size());
    const std::size_t inst_ptrs = 96 + norders, pat_ptrs = inst_ptrs + 2 * std::size_t{ninst};
    m.instruments.reserve(ninst);
    for (std::uint32_t i = 0; i < ninst; ++i) {
        const std::size_t p = std::size_t{d.le16(inst_ptrs + 2 * i)} * 16;
        if (p == 0 || p + 80 > d.size()) m.instruments.push_back(empty_module_instrument());
        else if (d.u8(p) != 1) m.instruments.push_back(empty_module_instrument(d.text(p + 48, 28)));
        else m.instruments.push_back(module_instrument_from_header(read_s3m_sample(d, p, signed_data, frames)));
    }
    CellBudget budget(d.size());
    for (std::uint32_t n = 0; n < npat; ++n) {
        const std::size_t o = std::size_t{d.le16(pat_ptrs + 2 * n)} * 16;
        ModulePattern pat = empty_pattern(budget.take_rows(64, m.channels), m.channels);
        if (o != 0 && o + 2 <= d.size() && !pat.empty()) {
            std::size_t pos = o + 2;
            const std::size_t end = std::min<std::size_t>(o + 2 + d.le16(o), d.size());
            std::size_t row = 0;
            while (pos < end && row < pat.size()) {
                const std::uint8_t b = d.u8(pos++);
                if (b == 0) {
                    ++row;
                    continue;
                }
                ModuleCell cell;
                if (b & 0x20) {
                    const std::uint8_t note = d.u8(pos++);
                    cell.instrument = d.u8(pos++);
                    if (note == 254) cell.note = kNoteCut;
                    else if (note == 255) cell.note = -1;
                    else cell.note = static_cast<std::int16_t>((note >> 4) * 12 + (note & 15) + 12);
                }
                if (b & 0x40) {
                    const std::uint8_t v = d.u8(pos++);
                    cell.volume = v <= 64 ? v : -1;
                }
                if (b & 0x80) {
                    const std::uint8_t cmd = d.u8(pos++), param = d.u8(pos++);
                    apply_cell_effect(cell, decode_it_effect(cmd, param, false, m.dropped_effects));
                }
                const int ch = dense[b & 31];
                if (ch >= 0) pat[row][static_cast<std::size_t>(ch)] = cell;
            }
        }
        m.patterns.push_back(std::move(pat));
    }
    return m;
}

}  // namespace tovu::daw::tracker
