/*
 * Turns a TrackerExport, with its rows of cells, instruments and 16-bit samples, into the bytes of
 * a MOD, S3M, XM, IT or MPTM module. write_tracker_module picks the writer, which has
 * split_patterns cut the rows into patterns and returns the bytes together with a message if rows
 * were left out. Bytes are appended in file order to a growing buffer. IT and S3M store offsets
 * that are known only once the target is written, so their writers reserve zeroed slots and patch
 * them later; in XM and MOD the order of the parts and their declared sizes do that work.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>

#include "tracker/tracker_export.h"

namespace tovu::daw::tracker {

namespace {

// Three octaves of twelve periods, indexed by key - 48: key 48 gives 856, key 60 gives 428 and key
// 83 gives 113. Keys outside 48 to 83 must be folded in before the lookup.
constexpr std::uint16_t kModPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

class TrackerWritersOut {
public:
    std::vector<std::uint8_t> b;
    std::size_t size() const { return b.size(); }
    void u8(std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
    void le16(std::uint32_t v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void le32(std::uint32_t v) {
        le16(v & 0xFFFF);
        le16(v >> 16);
    }
    void be16(std::uint32_t v) {
        u8((v >> 8) & 0xFF);
        u8(v & 0xFF);
    }
    void zeros(std::size_t n) { b.insert(b.end(), n, 0); }
    void tag(std::string_view t) {
        for (char c : t) u8(static_cast<std::uint8_t>(c));
    }
    // The first n characters, printable ASCII as itself and anything else
    // as "_", then zeros.
    void text(std::string_view s, std::size_t n) {
        // Counts characters put out, while i counts bytes read; the two part ways at multi-byte
        // characters, and the zeros at the end depend on the former.
        std::size_t written = 0;
        for (std::size_t i = 0; i < s.size() && written < n; ++written) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            std::size_t len = 1;
            // The lead byte of a UTF-8 sequence tells its length, so a two-byte "é" (C3 A9)
            // becomes one "_" and not two. A sequence cut short at the end of s moves i past the
            // size, which just ends the loop.
            if (c >= 0xC0) len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            u8(c >= 32 && c <= 126 ? c : '_');
            i += len;
        }
        zeros(n - written);
    }
    // Overwrites bytes that exist already: at + 1 must lie inside b, so the slot has to be
    // reserved with zeros or written before.
    void set16(std::size_t at, std::uint32_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void set32(std::size_t at, std::uint32_t v) {
        set16(at, v & 0xFFFF);
        set16(at + 2, v >> 16);
    }
    // S3M stores positions divided by 16, so whatever a pointer names has to start on such a
    // boundary.
    void align16() {
        while (b.size() % 16) u8(0);
    }
};

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
long round_away(double v) { return std::lround(v); }

// Clamps once before rounding, to keep huge values within reach of the integer conversion, and
// once after, to the field's range: -3.7 for 0 to 64 rounds to -4 and ends as 0. NaN and both
// infinities give lo, so lo should be a value the field can live with.
template <typename T>
T tracker_writers_clamp_round(double v, T lo, T hi) {
    if (!std::isfinite(v)) return lo;
    return static_cast<T>(std::clamp<double>(static_cast<double>(round_away(std::clamp(v, -1e12, 1e12))), lo, hi));
}

// The cut of the song that the writers share; cut stays empty as long as all rows fit the format.
struct Patterns {
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // first row, row count
    std::optional<std::string> cut;
};

Patterns split_patterns(const TrackerExport& e, TrackerFormat f) {
    Patterns p;
    // 130 rows give {0, 64}, {64, 64} and {128, 2}: only the last span can be short, and a song
    // without rows has no spans.
    for (std::size_t r = 0; r < e.rows.size(); r += 64) p.spans.push_back({r, std::min<std::size_t>(64, e.rows.size() - r)});
    const std::size_t limit = tracker_pattern_limit(f);
    if (p.spans.size() > limit) {
        p.spans.resize(limit);
        std::string ext(tracker_format_ext(f));
        for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // For MOD this reads 128 patterns (8192 rows); the rows beyond are in no span, so the
        // writers don't reach them.
        p.cut = "the song stops after " + std::to_string(limit) + " patterns (" + std::to_string(limit * 64) +
                " rows): the " + ext + " order list holds no more";
    }
    return p;
}

// Rows may be shorter than the channel count; a position outside the grid gives one shared empty
// cell. The reference points into e or to that static cell, so it must not outlive e.
const TrackerCell& cell_at(const TrackerExport& e, std::size_t row, std::size_t ch) {
    static const TrackerCell kEmpty;
    if (row >= e.rows.size() || ch >= e.rows[row].size()) return kEmpty;
    return e.rows[row][ch];
}

// MOD and S3M cells name a sample, not an instrument, so the first mapped key stands for the whole
// instrument. An instrument with no mapped key gives 0, the same answer as one mapped to sample 0.
std::uint64_t first_sample(const TrackerInstrument& in) {
    for (std::uint64_t s : in.key_map)
        if (s != kNoSample) return s;
    return 0;
}

// The rate at which the sample sounds key 60. At a rate of 44100, root 60 gives 44100, root 72
// gives 22050 and root 48 gives 88200.
double rate_at_60(const TrackerSample& s) { return s.rate * std::pow(2.0, (60.0 - s.root) / 12.0); }

}  // namespace

// The result is lower case and without a dot; tracker_format_from_ext compares against these very
// strings.
std::string_view tracker_format_ext(TrackerFormat f) {
    switch (f) {
        case TrackerFormat::Mod: return "mod";
        case TrackerFormat::S3m: return "s3m";
        case TrackerFormat::Xm: return "xm";
        case TrackerFormat::It: return "it";
        case TrackerFormat::Mptm: return "mptm";
    }
    return "it";
}

// Blanks and dots in front, blanks behind and letter case don't matter, so " .XM " finds Xm. A
// text that is no known extension gives nullopt.
std::optional<TrackerFormat> tracker_format_from_ext(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '.')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    std::string lower(t);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (TrackerFormat f : {TrackerFormat::Mod, TrackerFormat::S3m, TrackerFormat::Xm, TrackerFormat::It,
                            TrackerFormat::Mptm})
        if (lower == tracker_format_ext(f)) return f;
    return std::nullopt;
}

// MOD has 128 order bytes and XM 256. In the others 254 and 255 are marks in the order list, so
// pattern numbers must end at 253.
std::size_t tracker_pattern_limit(TrackerFormat f) {
    switch (f) {
        case TrackerFormat::Mod: return 128;
        case TrackerFormat::Xm: return 256;
        default: return 254;
    }
}

// Notes are the cells with a key below 120; the codes 200 and 201, which end a note, don't count.
std::string tracker_export_summary(const TrackerExport& e) {
    std::size_t notes = 0;
    for (const TrackerRow& r : e.rows)
        for (const TrackerCell& c : r)
            if (c.note < 120) ++notes;
    return std::to_string(e.channels) + " channels, " + std::to_string(e.samples.size()) + " samples, " +
           std::to_string(e.instruments.size()) + " instruments, " + std::to_string(notes) + " notes, " +
           std::to_string(e.rows.size()) + " rows";
}

WrittenModule write_tracker_module(const TrackerExport& e, TrackerFormat f) {
    switch (f) {
        case TrackerFormat::Mod: return write_mod(e);
        case TrackerFormat::S3m: return write_s3m(e);
        case TrackerFormat::Xm: return write_xm(e);
        case TrackerFormat::It: return write_it(e, false);
        case TrackerFormat::Mptm: return write_it(e, true);
    }
    // Reached only by a value outside the enumerators.
    return write_it(e, false);
}

// The parts follow in this order: header, channel settings, orders, offset table, instruments,
// sample headers, patterns, sample data. The table's slots are filled in the same order, so the
// loops over instruments, samples and patterns can't change places.
WrittenModule write_it(const TrackerExport& e, bool mptm) {
    const Patterns pats = split_patterns(e, mptm ? TrackerFormat::Mptm : TrackerFormat::It);
    const std::size_t P = pats.spans.size(), I = e.instruments.size(), S = e.samples.size();
    TrackerWritersOut o;
    o.tag("IMPM");
    o.text(e.title, 26);
    o.u8(e.rows_per_beat & 0xFF);
    o.u8((e.rows_per_beat * 4) & 0xFF);
    // One more than the patterns, for the 255 that closes the order list.
    o.le16(static_cast<std::uint32_t>(P + 1));
    o.le16(static_cast<std::uint32_t>(I));
    o.le16(static_cast<std::uint32_t>(S));
    o.le16(static_cast<std::uint32_t>(P));
    o.le16(mptm ? 0x5130 : 0x0214);
    o.le16(0x0214);
    o.le16(0x000D);
    o.le16(0);
    o.u8(128);
    // The mixing volume falls with the square root of the channel count, to leave room for the
    // sum: up to 6 channels give 96, 24 give 48, and from 54 on it stays at 32.
    o.u8(tracker_writers_clamp_round<int>(96.0 * std::sqrt(6.0 / std::max<double>(e.channels, 6)), 32, 128));
    o.u8(e.speed);
    o.u8(e.tempo);
    o.u8(128);
    o.u8(0);
    o.le16(0);
    o.le32(0);
    o.le32(0);
    // Pan -1 to 1 becomes 0 to 64 with 32 in the middle, which is also the value for a channel
    // without a pan of its own. 160 is 32 with bit 7 set, IT's mark for a channel that is off.
    for (std::size_t k = 0; k < 64; ++k)
        o.u8(k < e.channels && k < e.channel_pans.size() ? tracker_writers_clamp_round<int>(e.channel_pans[k] * 32.0 + 32.0, 0, 64)
             : k < e.channels                         ? 32
                                                      : 160);
    for (std::size_t k = 0; k < 64; ++k) o.u8(64);
    for (std::size_t k = 0; k < P; ++k) o.u8(static_cast<std::uint32_t>(k));
    o.u8(255);
    const std::size_t table = o.size();
    // One 32-bit offset for each instrument, sample and pattern, in that order; slot walks over
    // them as the parts are written.
    o.zeros(4 * (I + S + P));
    std::size_t slot = table;
    for (const TrackerInstrument& in : e.instruments) {
        o.set32(slot, static_cast<std::uint32_t>(o.size()));
        slot += 4;
        const std::size_t at = o.size();
        // The whole record is laid down as zeros and its fields are set by their distance from at,
        // so a field not named below stays zero. Indexes are used because a growing vector moves
        // its storage.
        o.zeros(554);
        std::memcpy(&o.b[at], "IMPI", 4);
        o.b[at + 17] = 3;
        const std::uint32_t fade =
            in.release <= 0 ? 0 : tracker_writers_clamp_round<std::uint32_t>(5120.0 / (in.release * e.tempo * 1.5), 1, 1024);
        o.set16(at + 20, fade);
        o.b[at + 23] = 60;
        o.b[at + 24] = 128;
        o.b[at + 25] = tracker_writers_clamp_round<std::uint8_t>(in.pan * 32.0 + 32.0, 0, 64);
        o.set16(at + 28, 0x0214);
        std::set<std::uint64_t> distinct;
        for (std::uint64_t s : in.key_map)
            if (s != kNoSample) distinct.insert(s);
        // Counts samples, not keys: a map that uses sample 3 for sixty keys and 7 for the rest
        // counts 2.
        o.b[at + 30] = static_cast<std::uint8_t>(std::min<std::size_t>(distinct.size(), 255));
        // text appends, but the name's bytes are already there within the record, so it is built
        // apart and copied in.
        TrackerWritersOut name;
        name.text(in.name, 26);
        std::copy(name.b.begin(), name.b.end(), o.b.begin() + static_cast<std::ptrdiff_t>(at + 32));
        for (std::size_t k = 0; k < 120; ++k) {
            // Each key has a pair of bytes: the note to play, here the key itself, and a sample
            // number counted from 1. Keys past the end of the map count as unmapped and get 0.
            const std::uint64_t s = k < in.key_map.size() ? in.key_map[k] : kNoSample;
            o.b[at + 64 + 2 * k] = static_cast<std::uint8_t>(k);
            o.b[at + 65 + 2 * k] = s == kNoSample ? 0 : static_cast<std::uint8_t>(std::min<std::uint64_t>(s + 1, 255));
        }
    }
    std::vector<std::size_t> headers;
    for (const TrackerSample& s : e.samples) {
        o.set32(slot, static_cast<std::uint32_t>(o.size()));
        slot += 4;
        const std::size_t at = o.size();
        // Kept because the place of the sample data is known only after the patterns are written.
        headers.push_back(at);
        o.tag("IMPS");
        o.zeros(13);
        o.u8(64);
        const bool loop = s.loop_mode != 0;
        // 0x03 says that data is present and 16-bit; 0x10 adds a plain loop and 0x20 a sustain
        // loop. The flag decides which of the two pairs of loop fields below holds the points; the
        // other pair stays 0.
        o.u8(!loop ? 0x03 : s.sustain ? 0x23 : 0x13);
        o.u8(64);
        o.text(s.name, 26);
        o.u8(0x01);
        o.u8(32);
        // Lengths and loop points count sample points, not bytes, though each point takes two
        // bytes.
        o.le32(static_cast<std::uint32_t>(s.pcm.size()));
        o.le32(loop && !s.sustain ? s.loop_start : 0);
        o.le32(loop && !s.sustain ? s.loop_end : 0);
        o.le32(tracker_writers_clamp_round<std::uint32_t>(rate_at_60(s), 256, 9999999));
        o.le32(loop && s.sustain ? s.loop_start : 0);
        o.le32(loop && s.sustain ? s.loop_end : 0);
        // This field lies 72 bytes into the header; the last loop of the function puts the data's
        // offset here.
        o.le32(0);
        o.le32(0);
    }
    for (const auto& [first, count] : pats.spans) {
        o.set32(slot, static_cast<std::uint32_t>(o.size()));
        slot += 4;
        TrackerWritersOut packed;
        for (std::size_t r = first; r < first + count; ++r) {
            for (std::size_t ch = 0; ch < e.channels && ch < 64; ++ch) {
                const TrackerCell& c = cell_at(e, r, ch);
                if (c.empty()) continue;
                // The mask tells which fields follow. It is written out for each cell, with 0x80
                // set in the channel byte, so no cell leans on the mask of an earlier one.
                const std::uint8_t mask = (c.has_note() ? 1 : 0) | (c.instrument ? 2 : 0) | (c.has_volume() ? 4 : 0) |
                                          (c.effect ? 8 : 0);
                packed.u8(static_cast<std::uint32_t>((ch + 1) | 0x80));
                packed.u8(mask);
                // 255 is IT's note off and 254 its note cut; real keys stop at 119.
                if (mask & 1) packed.u8(c.note == 200 ? 255 : c.note == 201 ? 254 : std::min<std::uint16_t>(c.note, 119));
                if (mask & 2) packed.u8(std::min<std::uint16_t>(c.instrument, 255));
                if (mask & 4) packed.u8(std::min<std::uint16_t>(c.volume, 64));
                if (mask & 8) {
                    // Commands are numbered by letter: 20 is T, the tempo, and 1 is A, the speed.
                    packed.u8(c.effect == 1 ? 20 : 1);
                    packed.u8(c.param);
                }
            }
            // Ends the row. A row without cells still needs its zero, or the rows after it would
            // move up.
            packed.u8(0);
        }
        // The packed length leaves out the eight bytes of this pattern header.
        o.le16(static_cast<std::uint32_t>(packed.size()));
        o.le16(static_cast<std::uint32_t>(count));
        o.le32(0);
        o.b.insert(o.b.end(), packed.b.begin(), packed.b.end());
    }
    for (std::size_t i = 0; i < S; ++i) {
        o.set32(headers[i] + 72, static_cast<std::uint32_t>(o.size()));
        for (std::int16_t f : e.samples[i].pcm) o.le16(static_cast<std::uint16_t>(f));
    }
    return {std::move(o.b), pats.cut};
}

WrittenModule write_xm(const TrackerExport& e) {
    const Patterns pats = split_patterns(e, TrackerFormat::Xm);
    const std::size_t P = pats.spans.size();
    // XM gets an even number of channels, at least 2: 1 becomes 2 and 5 becomes 6. The added ones
    // hold empty cells.
    std::uint32_t C = std::max<std::uint32_t>(e.channels, 2);
    C += C % 2;
    TrackerWritersOut o;
    o.tag("Extended Module: ");
    o.text(e.title, 20);
    o.u8(0x1A);
    o.text("TovuDeskX", 20);
    o.le16(0x0104);
    // The header's size counted from this field on: 4 bytes for itself, eight 16-bit values and
    // 256 orders. The first pattern is looked for at 60 + 276 = 336.
    o.le32(276);
    o.le16(static_cast<std::uint32_t>(P));
    o.le16(0);
    o.le16(C);
    o.le16(static_cast<std::uint32_t>(P));
    o.le16(static_cast<std::uint32_t>(e.instruments.size()));
    // Bit 0 selects linear pitch, the scale on which the relative note and finetune written below
    // are semitones and 128ths.
    o.le16(1);
    o.le16(e.speed);
    o.le16(e.tempo);
    for (std::size_t j = 0; j < 256; ++j) o.u8(j < P ? static_cast<std::uint32_t>(j) : 0);
    for (const auto& [first, count] : pats.spans) {
        TrackerWritersOut packed;
        for (std::size_t r = first; r < first + count; ++r)
            for (std::size_t ch = 0; ch < C; ++ch) {
                // The two arms of the choice make this a copy, and the reference keeps it alive
                // until the end of the cell.
                const TrackerCell& c = ch < e.channels ? cell_at(e, r, ch) : TrackerCell{};
                // An empty cell still costs this one byte. XM rows have no end mark, so leaving a
                // cell out would shift all cells after it in the pattern.
                std::uint8_t pack = 0x80;
                std::uint8_t note = 0, inst = 0, vol = 0, type = 0, param = 0;
                if (c.note == 200 || c.note == 201) note = 97;
                else if (c.has_note()) note = static_cast<std::uint8_t>(std::clamp<int>(c.note - 11, 1, 96));
                if (note) pack |= 0x01;
                if (c.instrument) {
                    inst = static_cast<std::uint8_t>(std::min<std::uint16_t>(c.instrument, 128));
                    pack |= 0x02;
                }
                if (c.has_volume()) {
                    // Volumes sit at 0x10 to 0x50 in the volume column, so a volume of 0 is 0x10
                    // and differs from an empty column.
                    vol = static_cast<std::uint8_t>(std::min<std::uint16_t>(c.volume, 64) + 0x10);
                    pack |= 0x04;
                }
                if (c.effect) {
                    type = 0x0F;
                    // Speed and tempo share command F and are told apart by the value: below 32 is
                    // a speed. The cap of 31 keeps a large speed from being read as a tempo.
                    param = c.effect == 1 ? c.param : std::min<std::uint8_t>(c.param, 31);
                    // Sets the bits for type and parameter together, which is why the test of bit
                    // 8 below covers both bytes.
                    pack |= 0x18;
                }
                packed.u8(pack);
                if (pack & 1) packed.u8(note);
                if (pack & 2) packed.u8(inst);
                if (pack & 4) packed.u8(vol);
                if (pack & 8) {
                    packed.u8(type);
                    packed.u8(param);
                }
            }
        // The size of the pattern header: 4 + 1 + 2 + 2 bytes.
        o.le32(9);
        o.u8(0);
        o.le16(static_cast<std::uint32_t>(count));
        o.le16(static_cast<std::uint32_t>(packed.size()));
        o.b.insert(o.b.end(), packed.b.begin(), packed.b.end());
    }
    for (const TrackerInstrument& in : e.instruments) {
        // XM numbers samples within their instrument, so L holds the distinct valid ones in rising
        // order and the position in L is the new number. A map using 7, 3 and 7 gives L = {3, 7},
        // and its keys get 1, 0 and 1.
        std::vector<std::uint64_t> L;
        for (std::uint64_t s : in.key_map)
            if (s != kNoSample && s < e.samples.size()) L.push_back(s);
        std::sort(L.begin(), L.end());
        L.erase(std::unique(L.begin(), L.end()), L.end());
        if (L.empty()) {
            // Without samples the instrument ends after its sample count: 4 + 22 + 1 + 2 = 29
            // bytes.
            o.le32(29);
            o.text(in.name, 22);
            o.u8(0);
            o.le16(0);
            continue;
        }
        // At most 16 samples go with an instrument; keys mapped to one further on in L fall back
        // to position 0.
        const std::size_t n = std::min<std::size_t>(L.size(), 16);
        const std::size_t at = o.size();
        o.le32(263);
        o.text(in.name, 22);
        o.u8(0);
        o.le16(static_cast<std::uint32_t>(n));
        o.le32(40);
        for (std::size_t k = 0; k < 96; ++k) {
            // The table holds 96 notes and starts at key 12, in step with the note numbers of the
            // cells.
            const std::size_t key = k + 12;
            const std::uint64_t s = key < in.key_map.size() ? in.key_map[key] : kNoSample;
            std::uint8_t pos = 0;
            for (std::size_t j = 0; j < n; ++j)
                if (L[j] == s) pos = static_cast<std::uint8_t>(j);
            o.u8(pos);
        }
        // Two envelope points, at ticks 0 and 1, both at full level 64; the 40 zeros are the other
        // ten points and the 48 after them the pan envelope.
        o.le16(0);
        o.le16(64);
        o.le16(1);
        o.le16(64);
        o.zeros(40);
        o.zeros(48);
        // Two volume points, no pan points, volume sustain at point 1, and type 3, which is
        // envelope on with sustain. The flat envelope is there for the release: with none, an XM
        // note off silences the note at once and the fadeout is not heard.
        for (std::uint32_t v : {2u, 0u, 1u, 0u, 0u, 0u, 0u, 0u, 3u, 0u}) o.u8(v);
        o.zeros(4);
        // The same formula as for IT on a scale 16 times finer: a release of 1 at tempo 125 gives
        // 437.
        o.le16(in.release <= 0 ? 0 : tracker_writers_clamp_round<std::uint32_t>(81920.0 / (in.release * e.tempo * 1.5), 1, 4095));
        o.le16(0);
        // Fills up to the 263 bytes declared at the start; a field added above shortens this
        // padding by itself.
        o.zeros(263 - (o.size() - at));
        for (std::size_t j = 0; j < n; ++j) {
            const TrackerSample& s = e.samples[L[j]];
            const bool loop = s.loop_mode != 0;
            // Semitones between the rate at key 60 and 8363, which XM plays untuned. For 44100 it
            // is about 28.78, so rel is 29 and fine, the rest in 128ths, is -28. The floor of 1e-9
            // keeps log2 from a rate of zero or less.
            const double x = 12.0 * std::log2(std::max(rate_at_60(s), 1e-9) / 8363.0);
            const int rel = tracker_writers_clamp_round<int>(x, -96, 95);
            const int fine = tracker_writers_clamp_round<int>((x - rel) * 128.0, -128, 127);
            o.le32(static_cast<std::uint32_t>(s.pcm.size() * 2));
            o.le32(loop ? s.loop_start * 2 : 0);
            // XM wants the loop's length, not its end, and counts in bytes. The min makes a loop
            // that ends before it starts 0 long, where the unsigned difference would wrap.
            o.le32(loop ? (s.loop_end - std::min(s.loop_start, s.loop_end)) * 2 : 0);
            o.u8(64);
            o.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(fine)));
            o.u8(loop ? 0x11 : 0x10);
            o.u8(tracker_writers_clamp_round<int>(in.pan * 127.0 + 128.0, 0, 255));
            o.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(rel)));
            o.u8(0);
            o.text(s.name, 22);
        }
        // The data comes after all headers of the instrument, in the order of the headers, because
        // nothing in a header points to it.
        for (std::size_t j = 0; j < n; ++j) {
            std::int16_t prev = 0;
            for (std::int16_t f : e.samples[L[j]].pcm) {
                // Stores differences: 100, 103, 101 becomes 100, 3, -2. They wrap at 16 bits,
                // which the reader's 16-bit sum undoes, and prev restarts at 0 for each sample.
                o.le16(static_cast<std::uint16_t>(f - prev));
                prev = f;
            }
        }
    }
    return {std::move(o.b), pats.cut};
}

WrittenModule write_mod(const TrackerExport& e) {
    const Patterns pats = split_patterns(e, TrackerFormat::Mod);
    const std::size_t P = pats.spans.size();
    const std::uint32_t C = std::clamp<std::uint32_t>(e.channels, 4, 32);
    const std::size_t ninst = e.instruments.size();
    // Instruments in cells count from 1, and 0 stands for none, so this check must come before any
    // lookup at c.instrument - 1.
    auto valid = [&](const TrackerCell& c) { return c.instrument >= 1 && c.instrument <= ninst; };
    // Key range per sample.
    std::vector<int> lo(e.samples.size(), 1000), hi(e.samples.size(), -1);
    for (const TrackerRow& r : e.rows)
        for (const TrackerCell& c : r)
            if (c.note < 120 && valid(c)) {
                // Keys are counted for the sample the cell will really name, so instruments that
                // share a first sample share one range and one shift.
                const std::uint64_t s = first_sample(e.instruments[c.instrument - 1]);
                if (s < e.samples.size()) {
                    lo[s] = std::min<int>(lo[s], c.note);
                    hi[s] = std::max<int>(hi[s], c.note);
                }
            }
    std::vector<int> shift(e.samples.size(), 0);
    struct Prepared {
        std::vector<std::int16_t> pcm;
        bool loop = false;
        std::uint32_t ls = 0, le = 0;
    };
    std::vector<Prepared> prep(e.samples.size());
    for (std::size_t i = 0; i < e.samples.size(); ++i) {
        // Keys the period table holds stay as they are (a module read back
        // has the project's notes); others move as little as brings them in,
        // the sample resampled to sound the same.
        if (hi[i] >= 0) {
            // Keys 40 to 60 move up by 8 and keys 60 to 90 down by 7. Keys 50 to 100 are too wide
            // for the table: they move down by 2 only, so that the lowest stays in, and the rest
            // is folded by octaves when the cells are written.
            const int want = lo[i] < 48 ? 48 - lo[i] : hi[i] > 83 ? std::max(83 - hi[i], 48 - lo[i]) : 0;
            // Keeps the highest key at 119 or below after the move.
            shift[i] = std::min(want, 119 - hi[i]);
        }
        const TrackerSample& s = e.samples[i];
        // The rate the data must have to sound right at its moved keys. Root 60 without a shift
        // gives 8287.14; a shift of 12 doubles that, since the note then plays twice as fast.
        const double target = 8287.14 * std::pow(2.0, (shift[i] + s.root - 60) / 12.0);
        Prepared& p = prep[i];
        // The last test is written as a negation so that a NaN rate is also caught and the data
        // copied as it is.
        if (s.pcm.empty() || std::abs(s.rate - target) <= 0.5 || !(s.rate > 0)) {
            p.pcm = s.pcm;
        } else {
            const double want = std::floor(static_cast<double>(s.pcm.size()) * target / s.rate);
            const std::size_t n = static_cast<std::size_t>(std::clamp(want, 1.0, 1e9));
            const std::size_t last = s.pcm.size() - 1;
            p.pcm.resize(n);
            for (std::size_t k = 0; k < n; ++k) {
                const double pos = static_cast<double>(k) * s.rate / target;
                // Linear interpolation between point h and the next; both are held at the last
                // point, so the tail repeats it instead of reading past the end.
                const std::size_t h = std::min(static_cast<std::size_t>(pos), last);
                const double v = s.pcm[h] + (s.pcm[std::min(h + 1, last)] - s.pcm[h]) * (pos - static_cast<double>(h));
                p.pcm[k] = tracker_writers_clamp_round<std::int16_t>(v, -32768, 32767);
            }
        }
        if (s.loop_mode & 1) {
            const double ratio = s.rate > 0 ? target / s.rate : 1.0;
            // Loop points follow the resampling and go down to even numbers, as MOD counts in
            // words of two points: 101 becomes 100.
            std::uint32_t ls = static_cast<std::uint32_t>(std::floor(s.loop_start * ratio)) & ~1u;
            std::uint32_t le = static_cast<std::uint32_t>(std::floor(s.loop_end * ratio)) & ~1u;
            // The loop must lie within the data and the length limit, and be longer than one word,
            // because a repeat length of 1 is how MOD says no loop. The data is then cut at the
            // loop's end, as what follows would not be played.
            if (std::min<std::size_t>(p.pcm.size(), 131070) >= le && ls + 2 < le) {
                p.loop = true;
                p.ls = ls;
                p.le = le;
                p.pcm.resize(le);
            }
        }
        // 131070 points are 65535 words, the most the 16-bit length field holds.
        if (p.pcm.size() > 131070) p.pcm.resize(131070);
        // Keeps the count even, so that halving it in the header loses no point.
        if (p.pcm.size() % 2) p.pcm.push_back(0);
    }
    TrackerWritersOut o;
    o.text(e.title, 20);
    // MOD has exactly 31 sample slots, so unused ones are filled with empty entries to keep the
    // orders at their fixed place.
    for (std::size_t i = 0; i < 31; ++i) {
        if (i < e.samples.size()) {
            o.text(e.samples[i].name, 22);
            o.be16(static_cast<std::uint32_t>(prep[i].pcm.size() / 2));
            o.u8(0);
            o.u8(64);
            o.be16(prep[i].loop ? prep[i].ls / 2 : 0);
            o.be16(prep[i].loop ? (prep[i].le - prep[i].ls) / 2 : 1);
        } else {
            o.zeros(22);
            o.be16(0);
            o.u8(0);
            o.u8(64);
            o.be16(0);
            o.be16(1);
        }
    }
    o.u8(static_cast<std::uint32_t>(std::min<std::size_t>(P, 128)));
    o.u8(127);
    for (std::size_t j = 0; j < 128; ++j) o.u8(j < P ? static_cast<std::uint32_t>(j) : 0);
    if (C == 4) o.tag("M.K.");
    else if (C == 6) o.tag("6CHN");
    else if (C == 8) o.tag("8CHN");
    else {
        // Two digits and CH, so 12 channels give 12CH.
        o.u8('0' + C / 10);
        o.u8('0' + C % 10);
        o.tag("CH");
    }
    for (std::size_t pi = 0; pi < P; ++pi) {
        const auto [first, count] = pats.spans[pi];
        const bool short_last = pi + 1 == P && count < 64;
        // MOD patterns have 64 rows whatever the span holds; rows past count are written empty.
        for (std::size_t r = 0; r < 64; ++r) {
            // Commands that found their own cell taken and look for a free channel in the same
            // row. MOD has no header fields for speed and tempo, so the first row starts with both
            // waiting.
            std::vector<std::pair<std::uint8_t, std::uint8_t>> waiting;
            if (pi == 0 && r == 0) waiting = {{0xF, e.speed}, {0xF, e.tempo}};
            struct Out {
                std::uint32_t sample = 0, period = 0;
                std::optional<std::pair<std::uint8_t, std::uint8_t>> cmd;
            };
            std::vector<Out> row(C);
            for (std::size_t ch = 0; ch < C; ++ch) {
                const TrackerCell& c =
                    r < count && ch < e.channels ? cell_at(e, first + r, ch) : TrackerCell{};
                Out& out = row[ch];
                if (c.note < 120 && valid(c)) {
                    const std::uint64_t s = first_sample(e.instruments[c.instrument - 1]);
                    out.sample = static_cast<std::uint32_t>(std::min<std::uint64_t>(s + 1, 31));
                    int k = c.note + (s < shift.size() ? shift[s] : 0);
                    // Moves by whole octaves, so the note keeps its name: 84 and 96 both become
                    // 72, and 40 becomes 52. Without this the index into the period table would
                    // run outside it.
                    if (k > 83) k -= 12 * ((k - 83 + 11) / 12);
                    if (k < 48) k += 12 * ((48 - k + 11) / 12);
                    out.period = kModPeriods[k - 48];
                } else if (c.note == 200 || c.note == 201) {
                    // Command EC0 cuts the note at tick 0.
                    out.cmd = std::pair<std::uint8_t, std::uint8_t>{0xE, 0xC0};
                }
                // A cell has room for one command: the end of a note comes first, then the volume,
                // then speed or tempo.
                if (!out.cmd && c.has_volume())
                    out.cmd = std::pair<std::uint8_t, std::uint8_t>{0xC, std::min<std::uint16_t>(c.volume, 64)};
                if (c.effect == 1) {
                    // Values below 32 would be read as a speed. A tempo that finds the cell taken
                    // goes on to waiting, while a speed is written only if its own cell is free.
                    const std::uint8_t t = std::max<std::uint8_t>(c.param, 32);
                    if (out.cmd) waiting.push_back({0xF, t});
                    else out.cmd = std::pair<std::uint8_t, std::uint8_t>{0xF, t};
                } else if (c.effect != 0 && !out.cmd) {
                    out.cmd = std::pair<std::uint8_t, std::uint8_t>{0xF, std::min<std::uint8_t>(c.param, 31)};
                }
            }
            // The song ends on the last row of a short last pattern: the
            // break goes to the last channel free of a command (a pattern
            // played to its 64th row would make the module longer).
            if (short_last && r + 1 == count)
                for (std::size_t ch = C; ch-- > 0;)
                    if (!row[ch].cmd) {
                        // This runs before the waiting commands are handed out, so the break has
                        // first claim on a free channel.
                        row[ch].cmd = std::pair<std::uint8_t, std::uint8_t>{0xD, 0};
                        break;
                    }
            for (Out& out : row)
                if (!out.cmd && !waiting.empty()) {
                    // Taken from the back: with nothing else waiting in the first row, the tempo
                    // goes to the first free channel and the speed to the next.
                    out.cmd = waiting.back();
                    waiting.pop_back();
                }
            for (const Out& out : row) {
                const std::uint8_t command = out.cmd ? out.cmd->first : 0, param = out.cmd ? out.cmd->second : 0;
                // The sample number is split around the 12-bit period: sample 17 (0x11) at period
                // 428 (0x1AC) with command C gives 0x11, 0xAC, 0x1C and then the parameter.
                o.u8((out.sample & 0xF0) | (out.period >> 8));
                o.u8(out.period & 0xFF);
                o.u8(((out.sample & 0x0F) << 4) | command);
                o.u8(param);
            }
        }
    }
    // MOD data is signed 8-bit, so the high byte of each point is kept: 256 becomes 1 and -1 stays
    // -1. The order must be that of the headers.
    for (const Prepared& p : prep)
        for (std::int16_t f : p.pcm) o.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(f >> 8)));
    return {std::move(o.b), pats.cut};
}

WrittenModule write_s3m(const TrackerExport& e) {
    const Patterns pats = split_patterns(e, TrackerFormat::S3m);
    const std::size_t P = pats.spans.size(), S = e.samples.size();
    const std::uint32_t C = std::min<std::uint32_t>(e.channels, 32);
    const bool short_last = P > 0 && pats.spans.back().second < 64;
    // A short last pattern needs a break on its final row. If fewer than 32 channels are in use,
    // one more is opened just for it, so that no cell has to give up its command.
    const std::uint32_t E = short_last && e.channels < 32 ? 1 : 0;
    // Rounds up to an even count that leaves at least one 255 as the end mark: 3 patterns give 4
    // orders and 4 give 6.
    const std::size_t O = P % 2 ? P + 1 : P + 2;
    const std::size_t ninst = e.instruments.size();
    auto pan_of = [&](std::size_t ch) { return ch < e.channel_pans.size() ? e.channel_pans[ch] : 0.0f; };
    TrackerWritersOut o;
    o.text(e.title, 28);
    o.u8(0x1A);
    o.u8(16);
    o.le16(0);
    o.le16(static_cast<std::uint32_t>(O));
    o.le16(static_cast<std::uint32_t>(S));
    o.le16(static_cast<std::uint32_t>(P));
    o.le16(0);
    o.le16(0x1320);
    // Declares the sample data as unsigned, which the last loop relies on when it adds 0x8000.
    o.le16(2);
    o.tag("SCRM");
    o.u8(64);
    o.u8(e.speed);
    o.u8(e.tempo);
    // Capped at 127 because bit 7 is the stereo flag, set here by the 0x80: 24 channels give 40,
    // written as 0xA8.
    o.u8(std::min(tracker_writers_clamp_round<int>(80.0 * std::sqrt(6.0 / std::max<double>(e.channels, 6)), 32, 128), 127) | 0x80);
    o.u8(0);
    // Announces the 32 pan bytes that follow the pointer tables.
    o.u8(252);
    o.zeros(8);
    o.le16(0);
    for (std::uint32_t i = 0; i < 32; ++i) {
        // 0 to 7 are left channels and 8 to 15 right ones: channel 9 becomes 1 with a pan below
        // zero and 9 otherwise. 255 switches a channel off, and the one opened for the break must
        // be on to be heard.
        if (i < C + E) o.u8(i < C && pan_of(i) < 0 ? (i & 7) : 8 + (i & 7));
        else o.u8(255);
    }
    for (std::size_t j = 0; j < O; ++j) o.u8(j < P ? static_cast<std::uint32_t>(j) : 255);
    const std::size_t inst_ptrs = o.size();
    o.zeros(2 * S);
    const std::size_t pat_ptrs = o.size();
    o.zeros(2 * P);
    for (std::uint32_t i = 0; i < 32; ++i) {
        // Bit 0x20 says the pan value counts. Pan 0 gives 7.5, which rounds to 8, the same place
        // as the break channel's 0x28.
        if (i < C) o.u8(0x20 | tracker_writers_clamp_round<int>(pan_of(i) * 7.5 + 7.5, 0, 15));
        else if (i < C + E) o.u8(0x28);
        else o.u8(0);
    }
    std::vector<std::size_t> headers;
    for (std::size_t i = 0; i < S; ++i) {
        o.align16();
        // Pointers count in units of 16 bytes: offset 0x1230 is stored as 0x123.
        o.set16(inst_ptrs + 2 * i, static_cast<std::uint32_t>(o.size() / 16));
        headers.push_back(o.size());
        const TrackerSample& s = e.samples[i];
        const bool loop = s.loop_mode == 1;
        o.u8(1);
        o.zeros(12);
        o.zeros(3);
        o.le32(static_cast<std::uint32_t>(s.pcm.size()));
        o.le32(loop ? s.loop_start : 0);
        o.le32(loop ? s.loop_end : 0);
        o.u8(64);
        o.u8(0);
        o.u8(0);
        o.u8(s.loop_mode != 0 ? 5 : 4);
        o.le32(tracker_writers_clamp_round<std::uint32_t>(rate_at_60(s), 1000, 999999));
        o.zeros(12);
        o.text(s.name, 28);
        o.tag("SCRS");
    }
    for (std::size_t pi = 0; pi < P; ++pi) {
        o.align16();
        o.set16(pat_ptrs + 2 * pi, static_cast<std::uint32_t>(o.size() / 16));
        const auto [first, count] = pats.spans[pi];
        TrackerWritersOut packed;
        for (std::size_t r = 0; r < 64; ++r) {
            if (r < count) {
                // C is the number of the first channel not in use, so this cell can't clash with
                // the song's own. Command 3 is C, the pattern break.
                if (E && pi + 1 == P && r + 1 == count) {
                    packed.u8(C | 0x80);
                    packed.u8(3);
                    packed.u8(0);
                }
                // With all 32 channels in use the break goes to the last
                // channel of the row free of a command instead.
                std::optional<std::uint32_t> break_ch;
                if (short_last && !E && pi + 1 == P && r + 1 == count)
                    for (std::uint32_t ch = C; ch-- > 0;)
                        if (cell_at(e, first + r, ch).effect == 0) {
                            break_ch = ch;
                            break;
                        }
                for (std::uint32_t ch = 0; ch < C; ++ch) {
                    const TrackerCell& c = cell_at(e, first + r, ch);
                    // Comparing an empty optional with a number is false, so rows without a break
                    // pass through here unchanged.
                    const bool brk = break_ch == ch;
                    if (c.empty() && !brk) continue;
                    // The low five bits hold the channel; 0x20 announces note and instrument, 0x40
                    // the volume and 0x80 the command.
                    std::uint8_t what = static_cast<std::uint8_t>(ch);
                    if (c.has_note() || c.instrument) what |= 0x20;
                    if (c.has_volume()) what |= 0x40;
                    if (c.effect || brk) what |= 0x80;
                    packed.u8(what);
                    if (what & 0x20) {
                        // 255 means no note and is needed when a cell has only an instrument,
                        // since both bytes go out together.
                        std::uint8_t nb = 255;
                        if (c.note == 200 || c.note == 201) nb = 254;
                        else if (c.has_note()) {
                            // The octave goes in the high four bits and the semitone in the low
                            // four: key 60 gives q = 48 and the byte 0x40, key 61 gives 0x41. Keys
                            // below 13 end at 0.
                            const int q = std::min(c.note < 13 ? 0 : c.note - 12, 119);
                            nb = static_cast<std::uint8_t>((q / 12) * 16 + q % 12);
                        }
                        packed.u8(nb);
                        packed.u8(c.instrument >= 1 && c.instrument <= ninst
                                      ? static_cast<std::uint32_t>(first_sample(e.instruments[c.instrument - 1]) + 1)
                                      : 0);
                    }
                    if (what & 0x40) packed.u8(std::min<std::uint16_t>(c.volume, 64));
                    if (brk) {
                        packed.u8(3);
                        packed.u8(0);
                    } else if (what & 0x80) {
                        packed.u8(c.effect == 1 ? 20 : 1);
                        packed.u8(c.param);
                    }
                }
            }
            // Written 64 times for each pattern, as S3M has no row count and a short span must be
            // filled up with empty rows.
            packed.u8(0);
        }
        // Unlike in IT, the length includes its own two bytes.
        o.le16(static_cast<std::uint32_t>(packed.size() + 2));
        o.b.insert(o.b.end(), packed.b.begin(), packed.b.end());
    }
    for (std::size_t i = 0; i < S; ++i) {
        o.align16();
        const std::size_t off = o.size();
        // The position in units of 16 has its high byte here and its low 16 bits in the next
        // field: 0x123450 is 0x12345 units, stored as 1 and 0x2345.
        o.b[headers[i] + 13] = static_cast<std::uint8_t>(off >> 20);
        o.set16(headers[i] + 14, static_cast<std::uint32_t>((off >> 4) & 0xFFFF));
        // Shifts signed to unsigned: -32768 becomes 0 and 0 becomes 0x8000.
        for (std::int16_t f : e.samples[i].pcm) o.le16(static_cast<std::uint16_t>(f + 0x8000));
    }
    return {std::move(o.b), pats.cut};
}

}  // namespace tovu::daw::tracker
