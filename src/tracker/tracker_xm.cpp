// FastTracker XM: packed cells with a volume column, instruments with a
// 96-note sample map and envelopes, delta-coded samples.
#include <algorithm>

#include "tracker/tracker_read.h"
#include "seqhelp/tracker_fields.h"

namespace tovu::daw::tracker {

namespace {

// Notes 1 to 96 become keys 12 to 107, so 49 is key 60. 0 and values above 97 give -1, no note.
std::int16_t xm_note(std::uint8_t n) {
    if (n == 0 || n > 97) return -1;
    if (n == 97) return kNoteOff;
    return static_cast<std::int16_t>(n + 11);
}

// Fills pat row by row. If the data ends early, the remaining cells stay as empty_pattern made
// them. The end is tested before each cell, not within one, so a cell cut in the middle still
// reads its bytes past end.
void read_xm_pattern_cells(Bytes d, std::size_t pos, std::size_t end, ModulePattern& pat, std::uint32_t& dropped) {
    for (ModuleRow& row : pat)
        for (ModuleCell& cell : row) {
            if (pos >= end) return;
            std::uint8_t b = d.u8(pos++);
            std::uint8_t note = 0, inst = 0, vol = 0, type = 0, param = 0;
            // With bit 7 set the low bits tell which fields follow and the others stay 0. Without
            // it the byte is the note itself and the other four fields all follow.
            if (b & 0x80) {
                if (b & 1) note = d.u8(pos++);
                if (b & 2) inst = d.u8(pos++);
                if (b & 4) vol = d.u8(pos++);
                if (b & 8) type = d.u8(pos++);
                if (b & 16) param = d.u8(pos++);
            } else {
                note = b;
                inst = d.u8(pos++);
                vol = d.u8(pos++);
                type = d.u8(pos++);
                param = d.u8(pos++);
            }
            cell.note = xm_note(note);
            cell.instrument = inst;
            VolumeColumn vc = decode_xm_volume_column(vol);
            cell.volume = vc.volume;
            cell.volume_effect = vc.effect;
            cell.pan = vc.pan;
            // Types 0 to 15 are the ProTracker commands; those above are XM's own.
            ModuleEffect e = type < 16 ? decode_protracker_effect(type, param, dropped)
                                       : decode_xm_extra_effect(type, param, dropped);
            apply_cell_effect(cell, e);
        }
}

// A point takes four bytes, the tick and then the level; value turns the raw level into the
// caller's scale.
template <typename V, typename F>
void read_xm_envelope(Bytes d, std::size_t at, std::size_t count, F value, std::vector<ModuleEnvelopePoint<V>>& pts) {
    for (std::size_t k = 0; k < count; ++k)
        pts.push_back({d.le16(at + 4 * k), value(d.le16(at + 4 * k + 2))});
}

// Bit 2 turns on the sustain and bit 4 the loop. An index outside the n points read leaves the
// optional as it was, so players don't get a point that isn't there.
void envelope_points(std::uint8_t type, std::size_t n, std::uint8_t sus, std::uint8_t ls, std::uint8_t le,
                     std::optional<std::size_t>& sustain, std::optional<EnvLoop>& loop) {
    if ((type & 2) && sus < n) sustain = sus;
    if ((type & 4) && le >= ls && le < n) loop = EnvLoop{ls, le};
}

}  // namespace

// Goes through the file once, with pos carrying the place from header to patterns to instruments.
// Each part's declared sizes set the start of the next, so pos must move on even when a part is
// skipped.
TrackerModule read_xm(Bytes d, std::string& error) {
    TrackerModule m;
    const std::uint32_t channels = d.le16(68);
    if (channels == 0 || channels > 128) {
        error = std::string(kBadXmChannels);
        return m;
    }
    CellBudget budget(d.size());
    m.title = d.text(17, 20);
    m.channels = channels;
    m.format_name = "FastTracker XM";
    m.mix_gain = 0.38f;
    m.linear_slides = d.u8(74) & 1;
    // A speed of 0 becomes 1 and a tempo of 20 becomes 32. The fade time further down divides by
    // the tempo, so it must not be 0.
    m.initial_speed = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(d.le16(76), 1, 31));
    m.initial_tempo = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(d.le16(78), 32, 255));
    m.channel_pan.assign(channels, 0.0f);
    const std::uint32_t song_len = std::min<std::uint32_t>(d.le16(64), 256);
    const std::uint32_t npat = d.le16(70), ninst = d.le16(72);
    std::size_t order_at = 0;
    while (const auto v = seqhelp::next_valid_order_entry(d.b, order_at, song_len, npat)) m.orders.push_back(*v);
    // The header size counts from offset 60, where it is stored: 276 puts the first pattern at
    // 336.
    std::size_t pos = 60 + static_cast<std::size_t>(d.le32(60));
    m.patterns.reserve(std::min<std::size_t>(npat, 256));
    for (std::uint32_t p = 0; p < npat; ++p) {
        const std::size_t hlen = d.le32(pos);
        std::size_t rows = std::min<std::size_t>(d.le16(pos + 5), 256);
        const std::size_t packed = d.le16(pos + 7);
        // The row count may come back changed, and the pattern is built with the result.
        rows = budget.take_rows(rows, channels);
        ModulePattern pat = empty_pattern(rows, channels);
        const std::size_t start = pos + hlen;
        if (packed) read_xm_pattern_cells(d, start, start + packed, pat, m.dropped_effects);
        m.patterns.push_back(std::move(pat));
        // Uses the declared size, not the bytes the cells took, so a pattern with too much or too
        // little data doesn't shift the next.
        pos = start + packed;
        if (pos > d.size() && p + 1 < npat && rows == 0 && packed == 0) {
            // Every later header reads as zeros: empty patterns of no rows.
            m.patterns.resize(npat);
            break;
        }
    }
    for (std::uint32_t n = 0; n < ninst; ++n) {
        const std::size_t i = pos;
        const std::size_t S = d.le32(i);
        // A header too small or running past the end still gets an empty instrument, so the
        // numbers in the cells keep their meaning. The step of at least 29 bytes keeps pos moving.
        if (S < 29 || i + S > d.size() + 1) {
            m.instruments.push_back(empty_module_instrument());
            pos = i + std::max<std::size_t>(S, 29);
            continue;
        }
        ModuleInstrument in;
        in.name = d.text(i + 4, 22);
        in.sample_map.assign(128, 0xFF);
        in.note_map.assign(128, 0);
        in.release_s = 0.02f;
        const std::uint32_t N = d.le16(i + 27);
        if (N == 0) {
            m.instruments.push_back(std::move(in));
            pos = i + S;
            continue;
        }
        // The fields read below reach to byte 40 of a sample header, so a smaller declared size is
        // raised to that.
        const std::size_t H = std::max<std::size_t>(d.le32(i + 29), 40);
        // The 96 entries cover keys 12 to 107, the range xm_note gives; the other keys keep 0xFF.
        for (int k = 0; k < 96; ++k) in.sample_map[12 + k] = d.u8(i + 33 + k);
        const std::uint32_t F = d.le16(i + 239);
        if (F) {
            // A fadeout of 1024 gives t = 32, so release_s is 0.64, and at tempo 125 fade_s is
            // 0.64 as well. Very slow fades stop at 6 and 8 seconds.
            const float t = 32768.0f / static_cast<float>(F);
            in.release_s = std::min(std::max(0.02f, 0.02f * t), 6.0f);
            in.fade_s = std::min(t * 2.5f / m.initial_tempo, 8.0f);
        }
        const std::uint8_t vtype = d.u8(i + 233), ptype = d.u8(i + 234);
        const std::size_t vn = d.u8(i + 225), pn = d.u8(i + 226);
        // An envelope counts only if it is switched on and has two points or more; each has room
        // for 12 in the file.
        if (vn >= 2 && (vtype & 1)) {
            read_xm_envelope<std::uint8_t>(
                d, i + 129, std::min<std::size_t>(vn, 12),
                [](std::uint16_t v) { return static_cast<std::uint8_t>(std::min<std::uint16_t>(v, 64)); },
                in.vol_env);
            envelope_points(vtype, in.vol_env.size(), d.u8(i + 227), d.u8(i + 228), d.u8(i + 229), in.vol_sustain,
                            in.vol_loop);
        }
        if (i + 234 < d.size() && pn >= 2 && (ptype & 1)) {
            read_xm_envelope<float>(
                d, i + 177, std::min<std::size_t>(pn, 12),
                [](std::uint16_t v) { return v < 64 ? (static_cast<float>(v) - 32.0f) / 32.0f : 1.0f; }, in.pan_env);
            envelope_points(ptype, in.pan_env.size(), d.u8(i + 230), d.u8(i + 231), d.u8(i + 232), in.pan_sustain,
                            in.pan_loop);
        }
        struct Header {
            std::size_t h;
            std::uint32_t len;
        };
        std::vector<Header> headers;
        // All sample headers come before the first sample's data, so they are gathered first and
        // data then starts behind the last one.
        for (std::uint32_t s = 0; s < N; ++s) headers.push_back({i + S + s * H, d.le32(i + S + s * H)});
        std::size_t data = i + S + N * H;
        for (const Header& hd : headers) {
            const std::size_t h = hd.h;
            const std::uint8_t type = d.u8(h + 14);
            const bool wide = type & 16;
            std::span<const std::uint8_t> raw = d.slice(data, hd.len);
            ModuleSample s;
            // The deltas summed into codes written in place: a push of each
            // code would test the room left at every one.
            if (wide) {
                std::uint16_t sum = 0;
                s.pcm.resize(raw.size() / 2);
                std::int16_t* out = s.pcm.data();
                // An odd byte at the end is left out. The 16-bit sum wraps as the format expects:
                // 100, 3, -2 gives 100, 103, 101.
                for (std::size_t k = 0; k + 1 < raw.size(); k += 2) {
                    sum = static_cast<std::uint16_t>(sum + (raw[k] | (raw[k + 1] << 8)));
                    out[k / 2] = static_cast<std::int16_t>(sum);
                }
            } else {
                std::uint8_t sum = 0;
                s.pcm.resize(raw.size());
                std::int16_t* out = s.pcm.data();
                for (std::size_t k = 0; k < raw.size(); ++k) {
                    sum = static_cast<std::uint8_t>(sum + raw[k]);
                    // Brings 8-bit codes to the 16-bit scale: 127 becomes 32512 and -128 becomes
                    // -32768.
                    out[k] = static_cast<std::int16_t>(static_cast<std::int8_t>(sum) * 256);
                }
            }
            // The header counts in bytes, so 16-bit lengths and loop points are halved to get
            // sample points.
            const std::uint32_t div = wide ? 2 : 1;
            const std::uint32_t length = hd.len / div, lstart = d.le32(h + 4) / div, llen = d.le32(h + 8) / div;
            s.loop_start = lstart;
            // Added in 64 bits because start and length come from the file and could wrap in 32;
            // the end then stops at the sample's length.
            s.loop_end = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, std::uint64_t{lstart} + llen));
            const int ltype = type & 3;
            s.looped = ltype != 0 && llen >= 2;
            // Type 2 runs back and forth; 1 and 3 are both taken as forward loops.
            s.ping_pong = ltype == 2;
            s.volume = std::min<std::uint8_t>(d.u8(h + 12), 64);
            // 128 steps make a semitone, so 64 is 50 cents and -128 is -100.
            s.finetune_cents = static_cast<std::int8_t>(d.u8(h + 13)) * 100.0f / 128.0f;
            s.relative_note = static_cast<std::int8_t>(d.u8(h + 16));
            s.pan = (d.u8(h + 15) - 128.0f) / 128.0f;
            s.c5_speed = 8363;
            s.name = d.text(h + 18, 22);
            in.samples.push_back(std::move(s));
            // Moves by the declared length even if the slice came out shorter, so the next sample
            // starts where the header puts it.
            data += hd.len;
        }
        m.instruments.push_back(std::move(in));
        pos = data;
    }
    return m;
}

}  // namespace tovu::daw::tracker
