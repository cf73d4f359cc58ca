// Impulse Tracker IT and OpenMPT MPTM (read as IT): order list, plain or
// compressed samples, instruments with keyboard and three envelopes, and
// channel-masked patterns.
#include <algorithm>
#include <cmath>

#include "tracker/tracker_read.h"

namespace tovu::daw::tracker {

namespace {

// The codes are written in place (a push of each would test the room left
// at every one), the sign's flip a constant the loop adds.
std::vector<std::int16_t> pcm16_from_le_bytes(std::span<const std::uint8_t> raw, bool signed_data) {
    // An odd last byte is left out. For unsigned data, 0x8000 becomes 0 and 0x0000 becomes -32768;
    // the cast to sixteen bits lets the subtraction wrap as intended.
    std::vector<std::int16_t> out(raw.size() / 2);
    const auto flip = static_cast<std::uint16_t>(signed_data ? 0 : 0x8000);
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>((raw[2 * k] | raw[2 * k + 1] << 8) - flip));
    return out;
}

// Each byte becomes the high half of a 16-bit code. Unsigned 0x80 gives 0 after the wrap, and 0xFF
// gives 32512.
std::vector<std::int16_t> pcm8(std::span<const std::uint8_t> raw, bool signed_data) {
    std::vector<std::int16_t> out(raw.size());
    const auto flip = static_cast<std::uint16_t>(signed_data ? 0 : 0x8000);
    for (std::size_t k = 0; k < raw.size(); ++k)
        out[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>((raw[k] << 8) + flip));
    return out;
}

// Returns nothing when the header is absent, cut short or lacks its mark. A header whose data
// cannot be read still gives a sample, just one without frames, so its name and settings remain.
std::optional<ModuleSample> read_it_sample(Bytes d, std::size_t s, FrameBudget& budget) {
    if (s == 0 || s + 80 > d.size() || !d.has(s, "IMPS")) return std::nullopt;
    ModuleSample smp;
    smp.name = d.text(s + 20, 26);
    smp.volume = std::min<std::uint8_t>(d.u8(s + 19), 64);
    smp.c5_speed = std::clamp<std::uint32_t>(d.le32(s + 60), 1000, 384000);
    const std::uint8_t dp = d.u8(s + 47);
    // The top bit says that the sample has its own pan. The rest runs from 0 to 64 around 32, so
    // 48 gives 0.5.
    if (dp & 0x80) smp.pan = (std::min(dp & 0x7F, 64) - 32) / 32.0f;
    const std::uint8_t gv = d.u8(s + 17);
    // Linear gain to decibels: 32 of 64 is about -6 dB. Zero is treated as 1, roughly -36 dB,
    // because the logarithm of zero is not finite.
    if (gv < 64) smp.gain_db = 20.0f * std::log10(std::max<float>(gv, 1) / 64.0f);
    const std::uint8_t flags = d.u8(s + 18), convert = d.u8(s + 46);
    const std::uint32_t length = d.le32(s + 48);
    const std::size_t offset = d.le32(s + 72);
    const bool wide = flags & 2, stereo = flags & 4, signed_data = convert & 1;
    if (length != 0 && length < (1u << 28) && (flags & 1) && offset < d.size()) {
        std::vector<std::int16_t> ch[2];
        const int nch = stereo ? 2 : 1;
        if (flags & 8) {
            // The packed size of a channel is not known beforehand, so the second channel starts
            // where decoding the first one ended. The channels must therefore be decoded in order.
            std::size_t at = offset;
            for (int k = 0; k < nch; ++k) {
                ItDecoded dec = decompress_it_sample(d.b, at, length, wide, convert & 4);
                ch[k] = std::move(dec.frames);
                at = dec.end;
            }
        } else {
            // Unpacked stereo holds the whole first channel and then the whole second, not
            // alternating frames. The length is widened before it is multiplied.
            const std::size_t per = std::size_t{length} * (wide ? 2 : 1);
            for (int k = 0; k < nch; ++k) {
                std::span<const std::uint8_t> raw = d.slice(offset + k * per, per);
                ch[k] = wide ? pcm16_from_le_bytes(raw, signed_data) : pcm8(raw, signed_data);
            }
        }
        if (stereo) {
            // Stereo is folded to mono by averaging, as a module sample has one channel here. If
            // the channels differ in length, frames past the shorter one keep the first channel's
            // values unmixed.
            const std::size_t both = std::min(ch[0].size(), ch[1].size());
            for (std::size_t i = 0; i < both; ++i) ch[0][i] = static_cast<std::int16_t>((ch[0][i] + ch[1][i]) / 2);
        }
        smp.pcm = std::move(ch[0]);
        budget.take(smp.pcm);
    }
    // Counted after the budget has handled the frames, so the loop limits below follow what the
    // sample really holds.
    const std::uint32_t frames = static_cast<std::uint32_t>(smp.pcm.size());
    const std::uint32_t lb = d.le32(s + 52), le = d.le32(s + 56), sb = d.le32(s + 64), se = d.le32(s + 68);
    std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
    // The ordinary loop wins over the sustain loop, which is used when the first is off or empty.
    if ((flags & 16) && lb < le) loop = std::pair{lb, le};
    else if ((flags & 32) && sb < se) loop = std::pair{sb, se};
    if (loop) {
        smp.loop_start = loop->first;
        smp.loop_end = std::min(loop->second, frames);
        // An end one past the data is tolerated and clamped. With 1000 frames, an end of 1001
        // still loops up to 1000, while 1002 switches the loop off.
        smp.looped = std::uint64_t{loop->second} <= std::uint64_t{frames} + 1;
    }
    smp.ping_pong = flags & 64;
    return smp;
}

// Raw form shared by the three envelopes of an instrument. Each node is a tick and a signed value,
// which the caller scales to its own use. When `present` is false the nodes are to be ignored.
struct ItEnvelope {
    std::vector<std::pair<std::uint16_t, std::int8_t>> nodes;
    std::optional<std::size_t> sustain;
    std::optional<EnvLoop> loop;
    bool present = false;
    std::uint8_t flags = 0;
};

// The block starts with flags, node count, loop start, loop end and sustain index. Nodes follow
// from the sixth byte on, three bytes each with the value before the tick, so node 2 has its value
// at e + 12 and its tick at e + 13. A volume envelope may come back with fewer than two nodes; the
// other kinds are then treated as not present.
ItEnvelope read_it_envelope(Bytes d, std::size_t e, bool volume) {
    ItEnvelope env;
    env.flags = d.u8(e);
    const std::uint8_t count = d.u8(e + 1);
    const bool flags_there = e < d.size(), count_there = e + 1 < d.size();
    if (!flags_there || !(env.flags & 1)) return env;
    if (!volume && (!count_there || count == 0)) return env;
    const std::size_t n = std::min<std::size_t>(count, 25);
    for (std::size_t k = 0; k < n; ++k)
        env.nodes.push_back({d.le16(e + 6 + 3 * k + 1), static_cast<std::int8_t>(d.u8(e + 6 + 3 * k))});
    if (!volume && env.nodes.size() == 1) {
        env.nodes.clear();
        return env;
    }
    env.present = true;
    const std::uint8_t lb = d.u8(e + 2), le = d.u8(e + 3), sb = d.u8(e + 4);
    // The indices are checked against the nodes actually read, so later code can use them without
    // a range check of its own.
    if ((env.flags & 4) && sb < env.nodes.size()) env.sustain = sb;
    if ((env.flags & 2) && le >= lb && le < env.nodes.size()) env.loop = EnvLoop{lb, le};
    return env;
}

// Builds an instrument that owns copies of the samples its keyboard uses, numbered from zero in
// order of first use. A bad header gives an empty instrument, which keeps the numbering of those
// after it.
ModuleInstrument read_it_instrument(Bytes d, std::size_t i, const std::vector<std::optional<ModuleSample>>& table,
                                    std::uint8_t tempo, FrameBudget& budget) {
    if (i == 0 || i + 128 > d.size() || !d.has(i, "IMPI")) return empty_module_instrument();
    ModuleInstrument in;
    in.name = d.text(i + 32, 26);
    // 0xFF marks a key without a sample. The file's keyboard has 120 keys, so the last eight
    // entries keep that mark.
    in.sample_map.assign(128, 0xFF);
    in.note_map.assign(128, 0);
    const std::uint32_t F = d.le16(i + 20);
    // A larger fade value means a shorter time. A value of 1024 at tempo 125 gives a release of
    // 0.08 s and a fade of 0.04 s. Zero means no fade and is kept away from both divisions.
    in.release_s = F ? std::min(std::max(0.02f, 0.02f * 4096.0f / F), 5.0f) : 0.02f;
    in.fade_s = F ? std::min((2048.0f / F) * 2.5f / tempo, 8.0f) : 0.0f;
    const std::uint8_t dp = d.u8(i + 25);
    // Here the top bit switches the pan off, the reverse of the sample header. The range is
    // narrowed to -0.8..0.8.
    if (!(dp & 0x80)) in.default_pan = 0.8f * ((dp < 64 ? dp : 64) - 32.0f) / 32.0f;
    const std::uint8_t gv = d.u8(i + 24);
    if (gv < 128) in.gain_db = 20.0f * std::log10(std::max<float>(gv, 1) / 128.0f);
    in.random_volume = std::min<std::uint8_t>(d.u8(i + 26), 100) / 100.0f;
    in.random_pan = std::min<std::uint8_t>(d.u8(i + 27), 64) / 64.0f;
    const std::uint8_t fc = d.u8(i + 58), fr = d.u8(i + 59);
    in.filter_cutoff_on = fc & 0x80;
    in.filter_cutoff = fc & 0x7F;
    in.filter_resonance_on = fr & 0x80;
    in.filter_resonance = fr & 0x7F;

    ItEnvelope vol = read_it_envelope(d, i + 304, true);
    if (vol.present) {
        // Nodes hold signed bytes but volumes are unsigned, so the value is turned back first: a
        // byte of 200 is held as -56, read as 200 again and limited to 64.
        for (auto [tick, v] : vol.nodes)
            in.vol_env.push_back({tick, static_cast<std::uint8_t>(std::min<int>(static_cast<std::uint8_t>(v), 64))});
        in.vol_sustain = vol.sustain;
        in.vol_loop = vol.loop;
    }
    ItEnvelope pan = read_it_envelope(d, i + 386, false);
    if (pan.present) {
        for (auto [tick, v] : pan.nodes) in.pan_env.push_back({tick, v / 32.0f});
        in.pan_sustain = pan.sustain;
        in.pan_loop = pan.loop;
    }
    ItEnvelope pitch = read_it_envelope(d, i + 468, false);
    if (pitch.present) {
        // The third envelope drives either pitch or the filter, chosen by its top flag bit. Filter
        // values are shifted from -32..32 to 0..1; pitch values keep their scale.
        if (pitch.flags & 0x80) {
            for (auto [tick, v] : pitch.nodes) in.filter_env.push_back({tick, (v + 32.0f) / 64.0f});
            in.filter_sustain = pitch.sustain;
            in.filter_loop = pitch.loop;
        } else {
            for (auto [tick, v] : pitch.nodes) in.pitch_env.push_back({tick, static_cast<float>(v)});
            in.pitch_sustain = pitch.sustain;
            in.pitch_loop = pitch.loop;
        }
    }
    // Maps a sample of the module to its place in this instrument, -1 meaning not copied yet. A
    // sample used by many keys is thus copied, and charged to the budget, once per instrument.
    std::vector<int> index_of(table.size(), -1);
    for (int k = 0; k < 120; ++k) {
        const std::uint8_t t = d.u8(i + 64 + 2 * k), n = d.u8(i + 65 + 2 * k);
        if (n == 0 || n > table.size() || !table[n - 1]) continue;
        int& idx = index_of[n - 1];
        if (idx < 0) {
            idx = static_cast<int>(in.samples.size());
            in.samples.push_back(*table[n - 1]);
            budget.take(in.samples.back().pcm);
        }
        // At most 120 samples can be gathered here, one per key, so the index never reaches the
        // 0xFF mark.
        in.sample_map[k] = static_cast<std::uint8_t>(idx);
        // Stores the distance from the key to the note it plays: key 60 set to play 72 holds 12.
        in.note_map[k] = static_cast<std::int8_t>(std::clamp(t - k, -127, 127));
    }
    return in;
}

}  // namespace

// Reads the header, the orders, the samples, the instruments and then the patterns. Samples must
// come before instruments, which copy from the sample table. Missing entries in either list are
// filled with placeholders so that the numbers used in the cells still match.
TrackerModule read_it(Bytes d, std::string& error) {
    TrackerModule m;
    m.title = d.text(4, 26);
    const std::uint32_t nord = d.le16(32), ninst = d.le16(34), nsmp = d.le16(36), npat = d.le16(38);
    const std::uint16_t version = d.le16(40);
    const std::uint8_t flags = d.u8(44);
    m.linear_slides = flags & 8;
    m.initial_speed = d.size() > 50 ? std::max<std::uint8_t>(d.u8(50), 1) : 1;
    m.initial_tempo = d.size() > 51 ? d.u8(51) : 32;
    if (m.initial_tempo < 33) m.initial_tempo = 32;
    m.mix_gain = d.size() < 50 ? 0.0f
                               : (std::min<std::uint8_t>(d.u8(48), 128) / 128.0f) *
                                     (std::min<std::uint8_t>(d.u8(49), 128) / 128.0f);
    m.format_name = version >= 0x0889 && d.size() > 45 ? "OpenMPT module (MPTM / IT)" : "Impulse Tracker IT";

    for (std::uint32_t k = 0; k < std::min<std::uint32_t>(nord, 1024); ++k) {
        const std::uint8_t v = d.u8(192 + k);
        // 255 ends the list and 254 is a marker with no pattern behind it, so neither reaches the
        // orders.
        if (v == 255) break;
        if (v != 254) m.orders.push_back(v);
    }
    // Three tables of four-byte offsets follow the order list, placed by the counts in the header
    // and not by how many orders were kept. With 10 orders, 2 instruments and 3 samples they start
    // at 202, 210 and 222.
    const std::size_t inst_ptr = 192 + std::size_t{nord}, smp_ptr = inst_ptr + 4 * std::size_t{ninst},
                      pat_ptr = smp_ptr + 4 * std::size_t{nsmp};
    std::vector<std::optional<ModuleSample>> table;
    table.reserve(nsmp);
    FrameBudget frames(d.size());
    for (std::uint32_t k = 0; k < nsmp; ++k) table.push_back(read_it_sample(d, d.le32(smp_ptr + 4 * k), frames));

    m.instruments.reserve((flags & 4) ? ninst : table.size());
    // Without instrument mode, cells name samples directly, so each sample is wrapped as an
    // instrument of the same number.
    if (!(flags & 4)) {
        for (const auto& s : table)
            m.instruments.push_back(s ? module_instrument_from_header(*s) : empty_module_instrument());
    } else {
        for (std::uint32_t k = 0; k < ninst; ++k)
            m.instruments.push_back(read_it_instrument(d, d.le32(inst_ptr + 4 * k), table, m.initial_tempo, frames));
    }

    CellBudget budget(d.size());
    std::uint32_t highest = 0;
    bool any = false;
    for (std::uint32_t n = 0; n < npat; ++n) {
        const std::size_t p = d.le32(pat_ptr + 4 * n);
        // A zero offset stands for an empty pattern of 64 rows. It has to be added all the same,
        // because the orders refer to patterns by position.
        if (p == 0 || p + 8 > d.size()) {
            m.patterns.push_back(empty_pattern(budget.take_rows(64, 64), 64));
            continue;
        }
        const std::size_t rows = std::clamp<std::size_t>(d.le16(p + 2), 1, 1024);
        ModulePattern pat = empty_pattern(budget.take_rows(rows, 64), 64);
        std::size_t pos = p + 8;
        const std::size_t end = std::min<std::size_t>(p + 8 + d.le16(p), d.size());
        // The remembered mask and values belong to one channel and start afresh with each pattern.
        std::array<std::uint8_t, 64> last_mask{};
        std::array<std::array<std::uint8_t, 5>, 64> last{};
        std::size_t row = 0;
        // The bound is the number of rows the pattern was given, which the budget decides, not the
        // number the file asks for.
        while (row < pat.size() && pos < end) {
            const std::uint8_t b = d.u8(pos++);
            if (b == 0) {
                ++row;
                continue;
            }
            const std::size_t ch = (b - 1) & 63;
            // The top bit of the channel byte announces a new mask; without it, the channel's
            // previous mask applies again. A byte of 0x83 means channel index 2 with a mask
            // following.
            if (b & 0x80) last_mask[ch] = d.u8(pos++);
            const std::uint8_t mask = last_mask[ch];
            auto& lv = last[ch];
            // The low four mask bits say which values follow in the stream, in this order. The
            // high four reuse the remembered value without reading a byte, so skipping a read here
            // would shift everything after it.
            if (mask & 1) lv[0] = d.u8(pos++);
            if (mask & 2) lv[1] = d.u8(pos++);
            if (mask & 4) lv[2] = d.u8(pos++);
            if (mask & 8) {
                lv[3] = d.u8(pos++);
                lv[4] = d.u8(pos++);
            }
            ModuleCell& cell = pat[row][ch];
            if (mask & (1 | 16)) {
                const std::uint8_t nb = lv[0];
                // Notes from 120 to 253 are treated as no note.
                cell.note = nb == 254 ? kNoteCut : nb == 255 ? kNoteOff : nb < 120 ? nb : -1;
            } else {
                cell.note = -1;
            }
            cell.instrument = (mask & (2 | 32)) ? lv[1] : 0;
            if (mask & (4 | 64)) {
                VolumeColumn vc = decode_it_volume_column(lv[2]);
                cell.volume = vc.volume;
                cell.volume_effect = vc.effect;
                cell.pan = vc.pan;
            } else {
                cell.volume = -1;
                cell.volume_effect = {};
                cell.pan.reset();
            }
            cell.effect = {};
            if (mask & (8 | 128)) apply_cell_effect(cell, decode_it_effect(lv[3], lv[4], true, m.dropped_effects));
            highest = std::max<std::uint32_t>(highest, static_cast<std::uint32_t>(ch));
            any = true;
        }
        m.patterns.push_back(std::move(pat));
    }
    // Patterns are read at the full 64 channels and then trimmed to the highest one that had an
    // event, with at least one channel left.
    m.channels = any ? highest + 1 : 1;
    for (ModulePattern& pat : m.patterns)
        for (ModuleRow& row : pat) row.resize(m.channels);
    for (std::uint32_t c = 0; c < m.channels; ++c) {
        const std::uint8_t v = d.u8(64 + c);
        // Pan bytes from 0 to 64 map to -0.8..0.8; higher values carry no position and give the
        // centre.
        m.channel_pan.push_back(v < 65 ? 0.8f * (v - 32.0f) / 32.0f : 0.0f);
    }
    return m;
}

}  // namespace tovu::daw::tracker
