/*
 * Turns SoundFont 2 bytes, held in memory or in an open file, into a bank whose presets carry
 * merged and converted regions. The chunks are walked first: the small tables are read into
 * strings, while the sample chunk is only noted by place and length. Sample headers, generator
 * levels and instruments are then decoded, and a resolver crosses preset zones with instrument
 * zones to make the regions. Samples are read last, once the tables have been accepted. A failed
 * read does not throw but stays recorded in the source, so its error must be tested after a stage
 * of reading before the results are used.
 */
#include "daw/sampler/soundfont_bank.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <span>

#include "platform/file_read.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw {
namespace {

// Preset and instrument levels together may touch at most this many
// generators while regions are resolved; past it the bank is refused as one
// that multiplies zones out of all proportion.
constexpr std::uint64_t kSfMaxGeneratorWork = 64ull << 20;
// Two GiB. The limit itself is accepted, and it is tested only on the path that loads from a file.
constexpr std::size_t kSfMaxFileBytes = std::size_t{1} << 31;

// The casts to unsigned char keep a byte of 0x80 or more from being sign-extended into the other
// half. Bytes 34 12 (hex) give 0x1234. The caller ensures that `at + 1` is inside the view.
std::uint16_t rd16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

// The high word is widened before the shift, so that its top bit never lands in the sign bit of an
// int.
std::uint32_t rd32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(rd16(b, at)) | (static_cast<std::uint32_t>(rd16(b, at + 2)) << 16);
}

// The field is cut at its first zero before the text is repaired, so leftover bytes behind the
// terminator never reach the name. A field with no zero is used at its full width.
std::string sf_name(std::string_view field) {
    const std::size_t zero = field.find('\0');
    if (zero != std::string_view::npos) field = field.substr(0, zero);
    const std::string lossy = text::utf8_lossy(field);
    return std::string(text::utf8_trim(lossy));
}

// Where a bank's bytes are read from: a text already in memory, or the file
// itself, so that the sample chunk (nearly all of a bank) goes from the file
// straight into the bank's own storage and is never held twice. A failed
// read fills zeros and keeps the first failure's text.
class SfSource {
public:
    // Leaves fd_ at -1, which is what sends read() to the memory branch. The bytes are borrowed
    // and must outlive the source.
    explicit SfSource(std::string_view bytes) : bytes_(bytes), size_(bytes.size()) {}
    // The descriptor is borrowed too: nothing in this class closes it.
    SfSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    std::uint64_t size() const { return size_; }
    const std::optional<std::string>& error() const { return error_; }

    // Fills `out` from `at`; the caller keeps within size().
    void read(std::uint64_t at, std::span<char> out) {
        if (fd_ < 0) {
            std::copy_n(bytes_.data() + at, out.size(), out.data());
            return;
        }
        std::size_t done = 0;
        while (done < out.size()) {
            // pread may return fewer bytes than asked for, hence the loop; it takes its own offset
            // and leaves the descriptor's position alone.
            const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A file cut short while it was read ends early.
                if (!error_) error_ = n < 0 ? std::strerror(errno) : "the file ended while it was read";
                // Only the part not yet read is zeroed, so callers see defined bytes until they
                // test error().
                std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), '\0');
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    std::string text(std::uint64_t at, std::uint64_t len) {
        std::string out(static_cast<std::size_t>(len), '\0');
        read(at, out);
        return out;
    }

private:
    std::string_view bytes_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::optional<std::string> error_;
};

// Calls `fn(id, data_at, len)` for each chunk laid out from `at` to the end
// of the area of `size` bytes at `base`; data running past the area is cut,
// odd sizes are padded.
template <class Fn>
void walk_chunks(SfSource& src, std::uint64_t base, std::uint64_t size, std::uint64_t at, Fn&& fn) {
    // Eight bytes are needed for a chunk's id and length. The error test ends the walk after a
    // failed read, whose zeros would otherwise pass for a long row of empty chunks.
    while (at + 8 <= size && !src.error()) {
        char head[8];
        src.read(base + at, head);
        const std::string_view h(head, 8);
        // Kept in 64 bits so that adding a 32-bit length to the position cannot wrap around.
        const std::uint64_t chunk = rd32(h, 4);
        const std::uint64_t data_at = at + 8;
        fn(h.substr(0, 4), base + data_at, std::min<std::uint64_t>(chunk, size - data_at));
        // The next header starts on an even distance from the data. With `at` 12 and a length of
        // 5, the data starts at 20 and the next chunk at 20 + 5 + 1 = 26.
        const std::uint64_t next = data_at + chunk + (chunk & 1);
        // A chunk that overruns the area has already been handed over, cut to fit; nothing can
        // follow it.
        if (next > size) break;
        at = next;
    }
}

// The chunks a bank is built from: the small ones read, the sample chunk
// only located.
struct SfChunks {
    std::string name;
    // Stays empty when there is no sample chunk, which is different from a chunk of zero bytes.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> smpl;  // where, bytes
    // The transparent comparison lets the tables be looked up by string_view without building a
    // string.
    std::map<std::string, std::string, std::less<>> pdta;
};

SfChunks find_chunks(SfSource& src) {
    SfChunks c;
    // Starts past the 12 bytes of RIFF id, size and form type. The size stored there is not
    // consulted; the source's own size bounds the walk.
    walk_chunks(src, 0, src.size(), 12, [&](std::string_view id, std::uint64_t at, std::uint64_t len) {
        if (id != "LIST" || len < 4) return;
        const std::string type = src.text(at, 4);
        // The first four bytes of a list are its type, so its chunks start at 4. When an id is
        // repeated, the later chunk replaces the earlier one.
        walk_chunks(src, at, len, 4, [&](std::string_view sub, std::uint64_t sat, std::uint64_t slen) {
            if (type == "INFO" && sub == "INAM") c.name = sf_name(src.text(sat, slen));
            else if (type == "sdta" && sub == "smpl") c.smpl = {sat, slen};
            else if (type == "pdta") c.pdta[std::string(sub)] = src.text(sat, slen);
        });
    });
    return c;
}

// The sample chunk's little-endian 16-bit words read into the storage the
// bank keeps; an odd last byte is no sample.
std::vector<std::int16_t> read_samples(SfSource& src, std::uint64_t at, std::uint64_t len) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(len / 2));
    src.read(at, std::span<char>(reinterpret_cast<char*>(out.data()), out.size() * 2));
    // The bytes were read in as they lie, which is already right on a little-endian machine;
    // elsewhere each word is swapped in place.
    if constexpr (std::endian::native == std::endian::big)
        for (std::int16_t& v : out) {
            const auto u = static_cast<std::uint16_t>(v);
            v = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
        }
    return out;
}

// One generator record with its two amount bytes decoded both ways: as a signed word for ordinary
// values, and as a low and a high byte for key and velocity ranges.
struct Gen {
    std::uint16_t op;
    std::int16_t amount;
    std::uint8_t lo, hi;
};

// A zone is a run of generators; zones are never copied.
struct ZoneSpan {
    // Half-open indices into the generators of the Level the zone came from; they mean nothing
    // against another Level.
    std::size_t first = 0, last = 0;
};

// Serves the preset tables and the instrument tables alike, as both use the same record layout.
// Spans from zone() point into `gens`, so the Level must outlive them.
struct Level {
    std::vector<Gen> gens;
    std::vector<ZoneSpan> bag_zones;  // one per bag that has a successor

    std::span<const Gen> zone(const ZoneSpan& z) const {
        return std::span<const Gen>(gens).subspan(z.first, z.last - z.first);
    }
};

Level read_level(std::string_view bag, std::string_view gen) {
    Level l;
    const std::size_t gen_count = gen.size() / 4;
    l.gens.reserve(gen_count);
    for (std::size_t i = 0; i < gen_count; ++i) {
        const std::size_t at = i * 4;
        l.gens.push_back(Gen{rd16(gen, at), static_cast<std::int16_t>(rd16(gen, at + 2)),
                             static_cast<std::uint8_t>(gen[at + 2]), static_cast<std::uint8_t>(gen[at + 3])});
    }
    const std::size_t bag_count = bag.size() / 4;
    // A zone ends where the next bag's begins, so the last bag only closes the one before it.
    // Writing `b + 1 < bag_count` also avoids an underflow when there are no bags.
    for (std::size_t b = 0; b + 1 < bag_count; ++b) {
        // Indices are capped at the generator count, and a descending pair becomes an empty zone.
        // With five generators and bag starts 0, 3, 2, the zones are [0, 3) and [3, 3).
        std::size_t first = std::min<std::size_t>(rd16(bag, b * 4), gen_count);
        std::size_t last = std::min<std::size_t>(rd16(bag, (b + 1) * 4), gen_count);
        if (last < first) last = first;
        l.bag_zones.push_back({first, last});
    }
    return l;
}

// The zones of bags [from, to), limited to the bags that have a successor.
std::span<const ZoneSpan> zones_of(const Level& l, std::size_t from, std::size_t to) {
    const std::size_t n = l.bag_zones.size();
    from = std::min(from, n);
    to = std::min(to, n);
    if (to <= from) return {};
    return std::span<const ZoneSpan>(l.bag_zones).subspan(from, to - from);
}

// The first match wins here, whereas in the apply functions of Resolver the last one does.
std::optional<Gen> first_gen(std::span<const Gen> zone, std::uint16_t op) {
    for (const Gen& g : zone)
        if (g.op == op) return g;
    return std::nullopt;
}

struct Holder {
    std::optional<ZoneSpan> global;
    std::span<const ZoneSpan> zones;
};

// Only the first zone can be global, namely when it lacks the generator that links it onward: 41
// (instrument) for presets, 53 (sample) for instruments. A later zone without that link stays in
// the list, and resolve() skips it.
Holder split_global(const Level& l, std::span<const ZoneSpan> zones, std::uint16_t required_op) {
    Holder h{std::nullopt, zones};
    if (!zones.empty()) {
        const std::span<const Gen> first = l.zone(zones.front());
        if (first.empty() || !first_gen(first, required_op)) {
            h.global = zones.front();
            h.zones = zones.subspan(1);
        }
    }
    return h;
}

// The defaults cover everything, so a level that sets no range leaves the other level's range
// unchanged when the two are intersected.
struct Ranges {
    std::uint8_t key_lo = 0, key_hi = 127, vel_lo = 0, vel_hi = 127;
};

// Replaces the range instead of narrowing it, so a zone's own range overrides its global zone's. A
// reversed pair is kept as it is and drops out in resolve().
void set_range(std::uint8_t& lo, std::uint8_t& hi, const Gen& g) {
    lo = std::min<std::uint8_t>(g.lo, 127);
    hi = std::min<std::uint8_t>(g.hi, 127);
}

// Tells which generators a preset may adjust. Sample offsets, loop mode, exclusive class and key
// or velocity overrides belong to the instrument alone, while links and ranges are handled apart.
// The final test also keeps `op` inside the 61 entries of Values, so callers index with it
// directly.
bool preset_level_allowed(std::uint16_t op) {
    switch (op) {
    case 0: case 1: case 2: case 3: case 4: case 12: case 45: case 46: case 47: case 50: case 54: case 57:
    case 58: case 41: case 43: case 44: case 53:
        return false;
    default:
        return op <= 60;
    }
}

using Values = std::array<std::int32_t, 61>;

// Values that hold where an instrument sets nothing. Times start at -12000 timecents, about a
// millisecond; -1 marks a key or velocity override that is not set; 100 is the usual cents per
// key.
Values instrument_defaults() {
    Values v{};
    v[8] = 13500;
    for (int op : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38}) v[op] = -12000;
    v[46] = v[47] = v[58] = -1;
    v[56] = 100;
    return v;
}

// Timecents are 1200 per doubling: 0 is one second and 1200 is two. The lowest values become
// exactly zero, so the default of -12000 means no delay, attack or hold at all.
float timecents_a(std::int32_t tc) {
    return tc < -11999 ? 0.0f : std::exp2(static_cast<float>(tc) / 1200.0f);
}
// Has no step down to zero: -12000 gives about 0.00098 s. Long times are capped at 100 s.
float timecents_b(std::int32_t tc) { return std::min(std::exp2(static_cast<float>(tc) / 1200.0f), 100.0f); }
float abs_cents_hz(std::int32_t c) { return 8.176f * std::exp2(static_cast<float>(c) / 1200.0f); }

SfRegion region_from(const Values& v, std::uint64_t sample, const Ranges& r) {
    SfRegion g;
    g.sample = sample;
    g.pan = std::clamp(static_cast<float>(v[17]) / 500.0f, -1.0f, 1.0f);
    g.attenuation = std::max(static_cast<float>(v[48]) / 10.0f, 0.0f);
    // Semitones and cents become one figure in cents: 2 and -15 give 185.
    g.tune = static_cast<float>(v[51]) * 100.0f + static_cast<float>(v[52]);
    g.scale_tuning = static_cast<float>(v[56]);
    g.root_key = v[58];
    // Each offset is a fine part plus a coarse part in steps of 32768: fine 100 with coarse 1 is
    // 32868. Presets cannot add to these generators, so both parts stay in 16-bit range and the
    // sum fits 32 bits.
    g.offsets = {v[0] + 32768 * v[4], v[1] + 32768 * v[12], v[2] + 32768 * v[45], v[3] + 32768 * v[50]};
    g.delay = timecents_a(v[33]);
    g.attack = timecents_a(v[34]);
    g.hold = timecents_a(v[35]);
    g.decay = timecents_b(v[36]);
    g.sustain_db = std::clamp(static_cast<float>(v[37]) / 10.0f, 0.0f, 100.0f);
    g.release = std::max(timecents_b(v[38]), 0.0f);
    g.key_to_hold = static_cast<float>(v[39]);
    g.key_to_decay = static_cast<float>(v[40]);
    g.cutoff = static_cast<float>(v[8]);
    g.q_db = std::clamp(static_cast<float>(v[9]) / 10.0f, 0.0f, 96.0f);
    g.mod_lfo_delay = timecents_a(v[21]);
    g.mod_lfo_freq = abs_cents_hz(v[22]);
    g.vib_lfo_delay = timecents_a(v[23]);
    g.vib_lfo_freq = abs_cents_hz(v[24]);
    g.mod_lfo_to_pitch = static_cast<float>(v[5]);
    g.vib_lfo_to_pitch = static_cast<float>(v[6]);
    g.mod_lfo_to_cutoff = static_cast<float>(v[10]);
    g.mod_lfo_to_volume = static_cast<float>(v[13]) / 10.0f;
    g.fixed_key = v[46];
    g.fixed_velocity = v[47];
    // A negative class becomes 0, which the player takes as no class.
    g.exclusive_class = static_cast<std::uint16_t>(std::max(v[57], 0));
    g.key_lo = r.key_lo;
    g.key_hi = r.key_hi;
    g.vel_lo = r.vel_lo;
    g.vel_hi = r.vel_hi;
    g.sample_modes = static_cast<std::uint8_t>(v[54]);
    return g;
}

struct SfInst {
    Holder zones;
};

// One resolver serves the whole bank: `regions` and `work` keep counting across presets, so the
// limits apply to the total. Once `exceeded` is set, the output is incomplete and the caller must
// discard it.
struct Resolver {
    const Level& pl;
    const Level& il;
    const std::vector<SfInst>& instruments;
    std::size_t sample_count;
    std::size_t regions = 0;
    std::uint64_t work = 0;
    bool exceeded = false;

    // Amounts overwrite what is there, so the global zone must be applied before the zone's own
    // generators. Ids of 61 and above are ignored, which keeps the index in bounds.
    void apply_instrument(Values& v, Ranges& r, std::span<const Gen> zone) {
        work += zone.size();
        for (const Gen& g : zone) {
            if (g.op == 43) set_range(r.key_lo, r.key_hi, g);
            else if (g.op == 44) set_range(r.vel_lo, r.vel_hi, g);
            else if (g.op < 61) v[g.op] = g.amount;
        }
    }

    // Collects adjustments to be added later, not final values. Between a preset's global zone and
    // its own zone the amount is replaced, not summed: 50 in the global zone and 30 in the zone
    // give 30.
    void apply_preset(Values& v, Ranges& r, std::span<const Gen> zone) {
        work += zone.size();
        for (const Gen& g : zone) {
            if (g.op == 43) set_range(r.key_lo, r.key_hi, g);
            else if (g.op == 44) set_range(r.vel_lo, r.vel_hi, g);
            else if (preset_level_allowed(g.op)) v[g.op] = g.amount;
        }
    }

    void resolve(const Holder& preset, std::vector<SfRegion>& out) {
        static const Values kDefaults = instrument_defaults();
        for (const ZoneSpan& pz : preset.zones) {
            const std::span<const Gen> pgens = pl.zone(pz);
            const std::optional<Gen> inst_gen = first_gen(pgens, 41);
            // A zone with no instrument, or with one outside the table, makes no region.
            if (!inst_gen || inst_gen->amount < 0 || static_cast<std::size_t>(inst_gen->amount) >= instruments.size())
                continue;
            const SfInst& inst = instruments[static_cast<std::size_t>(inst_gen->amount)];
            // Starts from zeros, unlike the instrument values, because these are offsets: a
            // generator the preset never names must add nothing.
            Values pv{};
            Ranges pr;
            if (preset.global) apply_preset(pv, pr, pl.zone(*preset.global));
            apply_preset(pv, pr, pgens);
            for (const ZoneSpan& iz : inst.zones.zones) {
                const std::span<const Gen> igens = il.zone(iz);
                // The extra one makes empty zones count as well, so a huge number of them still
                // reaches the limit.
                work += igens.size() + 1;
                if (work > kSfMaxGeneratorWork) {
                    exceeded = true;
                    return;
                }
                const std::optional<Gen> sample_gen = first_gen(igens, 53);
                if (!sample_gen) continue;
                // Read as unsigned, so sample numbers above 32767 work: a stored amount of -1
                // means 65535.
                const std::uint16_t sample = static_cast<std::uint16_t>(sample_gen->amount);
                if (sample >= sample_count) continue;
                Values v = kDefaults;
                Ranges ir;
                if (inst.zones.global) apply_instrument(v, ir, il.zone(*inst.zones.global));
                apply_instrument(v, ir, igens);
                // The two levels are summed in 32 bits, where two 16-bit amounts cannot overflow.
                for (std::size_t op = 0; op < v.size(); ++op)
                    if (preset_level_allowed(static_cast<std::uint16_t>(op))) v[op] += pv[op];
                Ranges r;
                // The region answers only where both levels do: instrument keys 40 to 80 with
                // preset keys 60 to 127 leave 60 to 80. An empty overlap is dropped below and does
                // not count as a region.
                r.key_lo = std::max(ir.key_lo, pr.key_lo);
                r.key_hi = std::min(ir.key_hi, pr.key_hi);
                r.vel_lo = std::max(ir.vel_lo, pr.vel_lo);
                r.vel_hi = std::min(ir.vel_hi, pr.vel_hi);
                if (r.key_lo > r.key_hi || r.vel_lo > r.vel_hi) continue;
                if (++regions > kSfMaxRegions) {
                    exceeded = true;
                    return;
                }
                out.push_back(region_from(v, sample, r));
            }
        }
    }
};

std::variant<SoundFontBank, std::string> read_sf2_from(SfSource& src) {
    char magic[12];
    if (src.size() < 12) return std::string("not a SoundFont 2 file");
    src.read(0, magic);
    if (src.error()) return *src.error();
    const std::string_view head(magic, 12);
    if (head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "sfbk") return std::string("not a SoundFont 2 file");
    // Twelve header bytes and eight for a chunk header are the least that could hold anything.
    if (src.size() < 20) return std::string("no sample data");
    SoundFontBank bank;
    const SfChunks chunks = find_chunks(src);
    // Tested before the tables are looked at, so that a read failure is reported as itself and not
    // as a missing chunk.
    if (src.error()) return *src.error();
    bank.name = chunks.name;
    if (!chunks.smpl) return std::string("no sample data");
    const auto& pdta = chunks.pdta;
    for (std::string_view need : {"phdr", "pbag", "pgen", "inst", "ibag", "igen", "shdr"})
        if (!pdta.contains(need)) return "missing " + std::string(need);

    const std::string_view shdr = pdta.find("shdr")->second;
    // At least one whole 46-byte record is certain here, which the pop_back below relies on. The
    // last record is a terminator: 138 bytes hold three records and give two samples.
    if (shdr.size() > 45) {
        for (std::size_t at = 0; at + 46 <= shdr.size(); at += 46) {
            SfSampleHeader h;
            h.name = sf_name(shdr.substr(at, 20));
            h.start = rd32(shdr, at + 20);
            h.end = rd32(shdr, at + 24);
            h.loop_start = rd32(shdr, at + 28);
            h.loop_end = rd32(shdr, at + 32);
            // A rate of zero is raised to 1.
            h.sample_rate = std::max<std::uint32_t>(rd32(shdr, at + 36), 1);
            h.recorded_pitch = static_cast<std::uint8_t>(shdr[at + 40]);
            h.pitch_correction = static_cast<std::int8_t>(shdr[at + 41]);
            bank.samples.push_back(std::move(h));
        }
        bank.samples.pop_back();
    }

    // Instruments and holders keep spans into these two levels, so both must stay in place until
    // the last preset is resolved.
    const Level il = read_level(pdta.find("ibag")->second, pdta.find("igen")->second);
    const Level pl = read_level(pdta.find("pbag")->second, pdta.find("pgen")->second);
    std::vector<SfInst> instruments;
    const std::string_view inst = pdta.find("inst")->second;
    if (inst.size() > 43) {
        const std::size_t n = inst.size() / 22;
        // Each 22-byte record gives its first bag, and the next record's first bag ends it.
        // Instruments without zones are still stored, because presets refer to them by position.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const auto zones = zones_of(il, rd16(inst, i * 22 + 20), rd16(inst, (i + 1) * 22 + 20));
            instruments.push_back({split_global(il, zones, 53)});
        }
    }

    Resolver resolver{pl, il, instruments, bank.samples.size()};
    const std::string_view phdr = pdta.find("phdr")->second;
    if (phdr.size() > 75) {
        const std::size_t n = phdr.size() / 38;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const std::size_t at = i * 38;
            SfPreset p;
            p.name = sf_name(phdr.substr(at, 20));
            p.program = rd16(phdr, at + 20);
            p.bank = rd16(phdr, at + 22);
            const auto zones = zones_of(pl, rd16(phdr, at + 24), rd16(phdr, at + 38 + 24));
            resolver.resolve(split_global(pl, zones, 41), p.regions);
            if (resolver.exceeded) return std::string("too many regions");
            // A preset that ended up with no regions is left out of the bank.
            if (!p.regions.empty()) bank.presets.push_back(std::move(p));
        }
    }
    std::stable_sort(bank.presets.begin(), bank.presets.end(), [](const SfPreset& a, const SfPreset& b) {
        return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
    });

    // Left until now so that a bank refused for its tables never costs the reading of its samples.
    bank.pcm = std::make_shared<const SfSampleData>(read_samples(src, chunks.smpl->first, chunks.smpl->second));
    if (src.error()) return *src.error();
    return bank;
}

}  // namespace

std::variant<SoundFontBank, std::string> read_sf2(std::string_view bytes) {
    SfSource src(bytes);
    return read_sf2_from(src);
}

// The lock is not held during the read, so a slow file does not hold up other paths. Two threads
// may therefore load the same path at once; each gets a complete bank, and the later store stays
// in the cache. A cached path is not read again, even if the file changes.
std::variant<SoundFontPtr, std::string> load_soundfont_cached(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, SoundFontPtr, std::less<>> cache;
    {
        std::lock_guard g(lock);
        if (auto it = cache.find(path); it != cache.end()) return it->second;
    }
    // Read from the file piece by piece rather than whole: the sample chunk
    // then lands in the bank's storage without a copy of the file beside it.
    platform::RegularFile file = platform::open_regular_file(path);
    if (file.error) return path + ": " + *file.error;
    // Starts out as the too-large error, which stands unless the size test lets the parse replace
    // it.
    std::variant<SoundFontBank, std::string> parsed = path + ": " + std::strerror(EFBIG);
    if (file.size <= kSfMaxFileBytes) {
        SfSource src(file.fd, file.size);
        parsed = read_sf2_from(src);
        // A failed read names the file, as a file that cannot be opened does.
        if (src.error()) parsed = path + ": " + *src.error();
    }
    ::close(file.fd);
    // Returns before the cache is touched, so a later call tries the file again.
    if (auto* err = std::get_if<std::string>(&parsed)) return std::move(*err);
    auto bank = std::make_shared<const SoundFontBank>(std::move(std::get<SoundFontBank>(parsed)));
    std::lock_guard g(lock);
    // The cache's own reference keeps the bank alive after the last player has let go of it.
    cache[path] = bank;
    return SoundFontPtr(bank);
}

}  // namespace tovu::daw
