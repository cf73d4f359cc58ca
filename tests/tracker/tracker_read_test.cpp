/*
 * Feeds module bytes to the tracker reader and checks what comes out. Whole modules, built by hand
 * or loaded as fixtures, go through parse_tracker_module: trk_parse hands back the module for
 * checks on its content, trk_error the refusal text. The decoders for effects, volume columns,
 * text fields and compressed IT samples are also called directly, the last on bit streams packed
 * by ItBits. Fixture samples are compared with waves that trk_sine computes anew, so its rounding
 * has to match the stored data. The hand-built headers are zero-filled strings with a few bytes
 * set at fixed offsets, multi-byte values low byte first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tracker/tracker_module.h"
#include "tracker/tracker_read.h"
#include "tracker_fixture.h"

namespace tovu::daw::tracker {
namespace {

using test_data::trk_fixture;
using test_data::trk_span;

// A refusal is recorded with ADD_FAILURE because the ASSERT macros need a function that returns
// void. The caller then goes on with an empty module, so sizes need an ASSERT before anything is
// indexed.
TrackerModule trk_parse(const std::string& bytes) {
    ParseOutcome o = parse_tracker_module(trk_span(bytes));
    if (auto* e = std::get_if<std::string>(&o)) {
        ADD_FAILURE() << *e;
        return {};
    }
    return std::get<TrackerModule>(o);
}

// Success comes back as the marker "(parsed)", so one string comparison covers both outcomes.
std::string trk_error(const std::string& bytes) {
    ParseOutcome o = parse_tracker_module(trk_span(bytes));
    if (auto* e = std::get_if<std::string>(&o)) return *e;
    return "(parsed)";
}

// Rounds before it scales, as 8-bit data widened to 16 bits does: with amp 100, period 16 and
// scale 256, frame 2 is 70.7, rounded to 71, then 18176. Rounding last would give 18102 and no
// longer match. For 16-bit data the scale is 1.
std::vector<std::int16_t> trk_sine(int n, int period, int amp, int scale) {
    std::vector<std::int16_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(static_cast<std::int16_t>(std::lround(amp * std::sin(2 * M_PI * i / period)) * scale));
    return v;
}

TEST(TrackerRead, DetectionAndRefusals) {
    // The tag fills bytes 1080 to 1083, so this is a MOD header with nothing behind it. One byte
    // less, in the table below, is no module.
    std::string mod(1084, '\0');
    mod.replace(1080, 4, "M.K.");
    // The tag ends exactly at the last byte. It is refused all the same: the tag alone does not
    // make an S3M, the header must also be long enough.
    std::string s3m48(48, '\0');
    s3m48.replace(44, 4, "SCRM");
    // 63 bytes that match two formats at once. The case must parse, so the SCRM tag has to win
    // over the MO3 prefix, which on its own leads to a refusal.
    std::string mo3_with_scrm = "MO3" + std::string(60, '\0');
    mo3_with_scrm.replace(44, 4, "SCRM");
    struct Case {
        const char* what;
        std::string bytes;
        std::string error;  // empty: parses
    };
    const Case cases[] = {
        {"empty", "", std::string(kNotAModule)},
        {"three bytes", "abc", std::string(kNotAModule)},
        {"MO3 alone", "MO3", std::string(kMo3Refused)},
        {"MO3 and more", "MO3\x05xyz", std::string(kMo3Refused)},
        {"MO3 with SCRM", mo3_with_scrm, ""},
        {"XM tag without its space", "Extended Module:", std::string(kNotAModule)},
        {"XM tag alone", "Extended Module: ", std::string(kBadXmChannels)},
        {"IMPM alone", "IMPM", ""},
        {"48 bytes with SCRM", s3m48, std::string(kNotAModule)},
        {"MOD tag one byte short", mod.substr(0, 1083), std::string(kNotAModule)},
        {"MOD tag", mod, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trk_error(c.bytes), c.error.empty() ? "(parsed)" : c.error);
        // Recognising and parsing part ways in one case: an XM with a bad channel count is still a
        // tracker module although it does not parse. MO3 files and unknown data must give false.
        EXPECT_EQ(is_tracker_module(trk_span(c.bytes)), c.error.empty() || c.error == kBadXmChannels);
    }
    // Header counts the file has no room for are no refusal: the pointers
    // past the data read as 0 and give empty patterns, only as many cells
    // as the file's size allows.
    std::string s3m(42000, '\0');
    s3m.replace(44, 4, "SCRM");
    // Sets the pattern count at offset 36 to 0xFFFF, or 65,535. Their two-byte pointers alone
    // would take 131,070 bytes, far more than the 42,000 here.
    s3m[36] = s3m[37] = static_cast<char>(0xFF);
    std::string it_many(4000, '\0');
    it_many.replace(0, 4, "IMPM");
    it_many[38] = static_cast<char>(0xE8);  // 1,000 patterns
    it_many[39] = 0x03;
    for (const auto& [bytes, patterns] : {std::pair{s3m, 65535u}, std::pair{it_many, 1000u}}) {
        EXPECT_EQ(trk_error(bytes), "(parsed)");
        const TrackerModule many = trk_parse(bytes);
        EXPECT_EQ(many.patterns.size(), patterns);
        std::size_t cells = 0;
        for (const auto& pat : many.patterns)
            for (const auto& r : pat) cells += r.size();
        // For the S3M the limit is 65,536 + 42,000 * 64 = 2,753,536 cells. Giving all 65,535
        // patterns their 64 rows would take 4,194,240 cells even with one channel, so a reader
        // that fills in the missing patterns fails here.
        EXPECT_LE(cells, (std::size_t{1} << 16) + bytes.size() * 64);
    }
    // Instrument and sample counts past the pointers in the file keep their
    // entries, empty, so that the numbering stays the file's.
    std::string s3m_short(100, '\0');
    s3m_short.replace(44, 4, "SCRM");
    // The instrument count; the file ends at byte 100, before the data these three entries would
    // need.
    s3m_short[34] = 3;
    std::string it_short(100, '\0');
    it_short.replace(0, 4, "IMPM");
    it_short[36] = 3;  // samples, in sample mode one instrument each
    for (const std::string& bytes : {s3m_short, it_short}) {
        const TrackerModule few = trk_parse(bytes);
        ASSERT_EQ(few.instruments.size(), 3u);
        for (const ModuleInstrument& in : few.instruments) EXPECT_TRUE(in.samples.empty());
    }

    // Four bytes of tag and no header: the fields past the end read as 0 and are then raised to
    // the lowest allowed values, 1 channel, speed 1 and tempo 32. The gain has no such floor and
    // stays 0.
    TrackerModule it = trk_parse("IMPM");
    EXPECT_EQ(it.channels, 1u);
    EXPECT_EQ(it.initial_speed, 1);
    EXPECT_EQ(it.initial_tempo, 32);
    EXPECT_EQ(it.mix_gain, 0.0f);
    EXPECT_TRUE(it.orders.empty() && it.patterns.empty() && it.instruments.empty());

    TrackerModule m = trk_parse(mod);
    EXPECT_EQ(m.format_name, "ProTracker MOD");
    // The song length in this header is 0, yet one order is expected, and its pattern has all 64
    // rows although no cell data follows the header.
    EXPECT_EQ(m.orders, std::vector<std::uint32_t>{0});
    ASSERT_EQ(m.patterns.size(), 1u);
    EXPECT_EQ(m.patterns[0].size(), 64u);
    EXPECT_EQ(m.instruments.size(), 31u);
    // The usual MOD placing of left, right, right, left, at half width.
    EXPECT_EQ(m.channel_pan, (std::vector<float>{-0.5f, 0.5f, 0.5f, -0.5f}));
}

TEST(TrackerRead, ModChannelTagsAndPeriods) {
    struct Tag {
        const char* tag;
        int channels;  // 0: no module
    };
    // The two-digit tags test both ends of the range: 02 and 32 are taken, 01 and 33 are not. 1ACH
    // has a letter where a digit belongs, and 5CHN shows that the one-digit form does not take
    // just any number.
    for (Tag t : {Tag{"M.K.", 4}, Tag{"6CHN", 6}, Tag{"OCTA", 8}, Tag{"10CH", 10}, Tag{"02CH", 2}, Tag{"32CN", 32},
                  Tag{"01CH", 0}, Tag{"33CH", 0}, Tag{"1ACH", 0}, Tag{"5CHN", 0}}) {
        std::string mod(1084, '\0');
        mod.replace(1080, 4, t.tag);
        auto n = detect_mod_channels(trk_span(mod));
        // No result counts as 0 channels, which is how the table marks a refused tag.
        EXPECT_EQ(n.value_or(0), static_cast<std::uint32_t>(t.channels)) << t.tag;
    }
    struct Period {
        std::uint32_t period;
        int key;
    };
    // Halving the period raises the key by an octave: 856 is key 48 and 428 is key 60. Periods
    // outside the table go to its nearest end, 1000 to key 48 and 50 to key 83, while 0 means no
    // note and gives -1.
    for (Period p : {Period{428, 60}, Period{856, 48}, Period{113, 83}, Period{1000, 48}, Period{50, 83},
                     Period{0, -1}})
        EXPECT_EQ(mod_period_key(p.period), p.key) << p.period;
}

TEST(TrackerRead, TextFields) {
    // The literal is split because \x01 followed by "c" would be read as one hex escape. The
    // length of 10 keeps the zero byte and one z behind it: the text must stop at the zero, turn
    // the control byte into a space and lose its outer spaces.
    const std::string b = std::string("  Ab\x01" "c  \0zz", 10);
    EXPECT_EQ(module_text_field(trk_span(b), 0, 10), "Ab c");
    EXPECT_EQ(module_text_field(trk_span(b), 0, 3), "A");
    // A field that starts past the end of the data is empty, not an error.
    EXPECT_EQ(module_text_field(trk_span(b), 20, 3), "");
}

TEST(TrackerRead, EffectDecoding) {
    using K = EffectKind;
    // Shared by all decodes in the first table. They run while the table is being built, so the
    // count is final before the loop starts.
    std::uint32_t dropped = 0;
    struct Case {
        const char* what;
        ModuleEffect got;
        K kind;
        int x, y;
    };
    // For volume slides the low digit slides down and the high digit up: D0F is -15, DF0 is +15.
    // An F beside another non-zero digit makes the slide fine, so D1F is +1 and DF1 is -1; DFF
    // counts as up. D12 has two digits and no F, and slides by 0. Break rows are decimal in MOD
    // and S3M, where D1A gives 1 * 10 + 10 = 20 and C12 gives 12, but hexadecimal in IT, where C12
    // gives 18. MOD command F changes from speed to tempo at 32.
    const Case cases[] = {
        {"MOD 000", decode_protracker_effect(0, 0, dropped), K::None, 0, 0},
        {"IT J00", decode_it_effect(10, 0, true, dropped), K::Arpeggio, 0, 0},
        {"MOD D1A", decode_protracker_effect(13, 0x1A, dropped), K::PatternBreak, 20, 0},
        {"MOD F1F", decode_protracker_effect(15, 31, dropped), K::SetSpeed, 31, 0},
        {"MOD F20", decode_protracker_effect(15, 32, dropped), K::SetTempo, 32, 0},
        {"D0F", decode_it_effect(4, 0x0F, true, dropped), K::VolumeSlide, -15, 0},
        {"DF0", decode_it_effect(4, 0xF0, true, dropped), K::VolumeSlide, 15, 0},
        {"DFF", decode_it_effect(4, 0xFF, true, dropped), K::FineVolumeSlide, 15, 0},
        {"D1F", decode_it_effect(4, 0x1F, true, dropped), K::FineVolumeSlide, 1, 0},
        {"DF1", decode_it_effect(4, 0xF1, true, dropped), K::FineVolumeSlide, -1, 0},
        {"D12", decode_it_effect(4, 0x12, true, dropped), K::VolumeSlide, 0, 0},
        {"S3M C12", decode_it_effect(3, 0x12, false, dropped), K::PatternBreak, 12, 0},
        {"IT C12", decode_it_effect(3, 0x12, true, dropped), K::PatternBreak, 18, 0},
        {"IT Z10", decode_it_effect(26, 0x10, true, dropped), K::Macro, 16, 0},
        {"EF3", decode_it_effect(5, 0xF3, true, dropped), K::FinePortamento, 0, -3},
        {"FE3", decode_it_effect(6, 0xE3, true, dropped), K::ExtraFinePortamento, 0, 3},
        {"F20", decode_it_effect(6, 0x20, true, dropped), K::Portamento, 0, 32},
        {"L0F", decode_it_effect(12, 0x0F, true, dropped), K::TonePortaVolumeSlide, -15, 0},
        {"XM X13", decode_xm_extra_effect(33, 0x13, dropped), K::ExtraFinePortamento, 0, 3},
        {"XM R32", decode_xm_extra_effect(27, 0x32, dropped), K::Retrigger, 2, 3},
        {"IT T05", decode_it_effect(20, 0x05, true, dropped), K::TempoSlide, 0, -5},
        {"IT T1F", decode_it_effect(20, 0x1F, true, dropped), K::TempoSlide, 0, 15},
        {"IT T00", decode_it_effect(20, 0x00, true, dropped), K::TempoSlide, 0, 0},
        {"IT T20", decode_it_effect(20, 0x20, true, dropped), K::SetTempo, 32, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.kind, c.kind) << c.what;
        const bool signed_x =
            c.kind == K::VolumeSlide || c.kind == K::FineVolumeSlide || c.kind == K::TonePortaVolumeSlide;
        // Volume slides keep a signed amount in x and must be read through sx() to give -15 for
        // D0F. Other kinds are compared by the plain x; pitch and tempo amounts sit in y, which
        // carries its own sign.
        EXPECT_EQ(signed_x ? static_cast<int>(c.got.sx()) : static_cast<int>(c.got.x), c.x) << c.what;
        EXPECT_EQ(c.got.y, c.y) << c.what;
    }
    // Also holds for commands that decode to no effect or to a slide of 0, such as MOD 000 and
    // D12: these are understood, not dropped.
    EXPECT_EQ(dropped, 0u);
    // Dropped and counted, or nothing and not counted.
    struct Count {
        const char* what;
        // A function and not a finished effect, so that each case runs with a counter of its own.
        std::function<ModuleEffect(std::uint32_t&)> decode;
        std::uint32_t counted;
    };
    // The flag for IT matters here: T1F is a tempo slide of 15 in the table above, but nothing in
    // S3M, and is not counted. Z10 is a macro in IT and a counted drop in S3M. A zero parameter is
    // no guarantee against counting: E00 is ignored silently, G00 is counted.
    const Count counts[] = {
        {"XM E30", [](std::uint32_t& d) { return decode_protracker_effect(14, 0x30, d); }, 1},
        {"XM E00", [](std::uint32_t& d) { return decode_protracker_effect(14, 0x00, d); }, 0},
        {"XM G00", [](std::uint32_t& d) { return decode_xm_extra_effect(16, 0, d); }, 1},
        {"XM X30", [](std::uint32_t& d) { return decode_xm_extra_effect(33, 0x30, d); }, 0},
        {"S3M X80", [](std::uint32_t& d) { return decode_it_effect(24, 0x80, false, d); }, 1},
        {"S3M Z10", [](std::uint32_t& d) { return decode_it_effect(26, 0x10, false, d); }, 1},
        {"S3M T1F", [](std::uint32_t& d) { return decode_it_effect(20, 0x1F, false, d); }, 0},
        {"S00", [](std::uint32_t& d) { return decode_it_effect(19, 0x00, true, d); }, 0},
        {"S10", [](std::uint32_t& d) { return decode_it_effect(19, 0x10, true, d); }, 1},
        {"letter 30", [](std::uint32_t& d) { return decode_it_effect(30, 0x10, true, d); }, 1},
    };
    for (const Count& c : counts) {
        std::uint32_t d = 0;
        EXPECT_EQ(c.decode(d).kind, K::None) << c.what;
        EXPECT_EQ(d, c.counted) << c.what;
    }
    // The same X80 that S3M drops is a centre position in IT.
    EXPECT_FLOAT_EQ(decode_it_effect(24, 0x80, true, dropped).z, 0.0f);
    // The IT volume column packs several commands into ranges of one byte: 192 is the last pan
    // value, full right; 200 is the eighth of ten portamento speeds, 96; 212 is the last vibrato
    // depth, 9; 126 lies in a gap and has no effect.
    EXPECT_EQ(decode_it_volume_column(200).effect.x, 96);
    EXPECT_EQ(decode_it_volume_column(212).effect.y, 9);
    EXPECT_EQ(decode_it_volume_column(126).effect.kind, K::None);
    EXPECT_FLOAT_EQ(*decode_it_volume_column(192).pan, 1.0f);
    // XM volumes start at 0x10, so 0x50 is 0x50 - 0x10 = 64, the maximum. 0xC0 is the lowest pan
    // value, full left.
    EXPECT_EQ(decode_xm_volume_column(0x50).volume, 64);
    EXPECT_FLOAT_EQ(*decode_xm_volume_column(0xC0).pan, -1.0f);
    // A set-volume command is folded into the volume of the cell: it replaces the 10 already
    // there, 0x50 (80) is held to 64, and the effect slot stays free.
    ModuleCell cell;
    cell.volume = 10;
    apply_cell_effect(cell, decode_protracker_effect(12, 0x50, dropped));
    EXPECT_EQ(cell.volume, 64);
    EXPECT_EQ(cell.effect.kind, K::None);
}

// One channel of IT 2.14/2.15 data, written bit by bit for the cases.
struct ItBits {
    std::vector<std::uint8_t> bytes;
    // Bits written so far; modulo 8 it is the next free position in the last byte.
    int nbits = 0;
    // Packs the lowest bit first and lets values run across byte borders: 0x103 at width 9 leaves
    // 0x03 in the first byte and a single 1 in the second.
    void put(std::uint32_t v, int width) {
        for (int i = 0; i < width; ++i, ++nbits) {
            if (nbits % 8 == 0) bytes.push_back(0);
            bytes.back() |= static_cast<std::uint8_t>(((v >> i) & 1) << (nbits % 8));
        }
    }
    // Puts the 16-bit byte count, low byte first, before the packed bits, as each compressed IT
    // block has it.
    std::vector<std::uint8_t> block() const {
        std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(bytes.size()),
                                         static_cast<std::uint8_t>(bytes.size() >> 8)};
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    }
};

TEST(TrackerRead, ItDecompression) {
    {
        // Zero bits are deltas of 0.
        ItBits z;
        // Blocks start at width 9 for 8-bit data. Four frames are 36 bits, packed into 5 bytes, so
        // the end is at 7: the two length bytes count, and the spare bits of the last byte are
        // skipped.
        z.put(0, 9 * 4);
        auto out = decompress_it_sample(z.block(), 0, 4, false, false);
        EXPECT_EQ(out.frames, (std::vector<std::int16_t>{0, 0, 0, 0}));
        EXPECT_EQ(out.end, z.block().size());
    }
    for (bool twice : {false, true}) {
        ItBits b;
        // Three deltas of +1. Summed once they give 1, 2, 3, summed twice 1, 3, 6; 8-bit results
        // are then multiplied by 256.
        for (int i = 0; i < 3; ++i) b.put(1, 9);
        auto out = decompress_it_sample(b.block(), 0, 3, false, twice);
        EXPECT_EQ(out.frames, twice ? (std::vector<std::int16_t>{256, 768, 1536})
                                    : (std::vector<std::int16_t>{256, 512, 768}));
    }
    {
        // Width 9 -> 4 (0x103), a delta of -1 in four bits, 4 -> 3 (8 then
        // the three bits 010 at width 4 mean n = 2: 3), a delta of +2, then
        // 3 -> 9 (4 then n = 7).
        ItBits b;
        b.put(0x103, 9);
        b.put(0xF, 4);
        b.put(8, 4);
        b.put(2, 3);
        b.put(2, 3);
        b.put(4, 3);
        // A width code skips the current width, which would be pointless to name: 7 stands for 8,
        // and since that is not below the current 3 it becomes 9. The earlier code 2 stands for 3,
        // below the width of 4, and is used as it is.
        b.put(7, 3);
        b.put(5, 9);
        auto out = decompress_it_sample(b.block(), 0, 3, false, false);
        // The deltas -1, +2 and +5 add up to -1, 1 and 6, times 256. Width changes produce no
        // frame.
        EXPECT_EQ(out.frames, (std::vector<std::int16_t>{-256, 256, 1536}));
    }
    {
        // Width 8 (8-bit): 0x7D is the border 0x7B + 2: width 2.
        ItBits b;
        // 7 + 1 sets width 8. At this width a change is one of the eight values just above the
        // border, 0x7C to 0x83, and no longer the top bit alone.
        b.put(0x107, 9);
        b.put(0x7D, 8);
        b.put(1, 2);  // +1 at width 2
        auto out = decompress_it_sample(b.block(), 0, 1, false, false);
        EXPECT_EQ(out.frames, (std::vector<std::int16_t>{256}));
    }
    {
        // 16-bit: 0x5000 frames take two blocks; the second channel starts
        // where they end.
        std::vector<std::uint8_t> data;
        // A 16-bit block holds at most 0x4000 frames, hence the split. At the starting width of 17
        // bits the first block is 34,816 bytes long, which still fits its 16-bit length.
        for (std::uint32_t n : {0x4000u, 0x1000u}) {
            ItBits b;
            b.put(0, 17 * n);
            auto blk = b.block();
            data.insert(data.end(), blk.begin(), blk.end());
        }
        // Taken before the second channel is appended, since this is where decoding of the first
        // must stop.
        const std::size_t first_end = data.size();
        ItBits tail;
        tail.put(3, 17);
        auto blk = tail.block();
        data.insert(data.end(), blk.begin(), blk.end());
        auto out = decompress_it_sample(data, 0, 0x5000, true, false);
        EXPECT_EQ(out.frames.size(), 0x5000u);
        EXPECT_EQ(out.end, first_end);
        // A channel starts afresh, at width 17 and with a sum of 0. 16-bit values are not scaled,
        // so the delta of 3 is the frame itself.
        auto second = decompress_it_sample(data, out.end, 1, true, false);
        EXPECT_EQ(second.frames, (std::vector<std::int16_t>{3}));
    }
    {
        // A block length beyond the data: the missing bits read as zeros,
        // and output stops where the block's bytes (and the few allowed
        // beyond them) describe no more frames.
        std::vector<std::uint8_t> data = {0xFF, 0x7F, 0x01, 0x00};
        auto out = decompress_it_sample(data, 0, 0x8000, false, false);
        // A frame takes at least one bit, so seven bytes can describe no more than 56 frames,
        // however many are asked for.
        EXPECT_LE(out.frames.size(), 8u * 7);
        ASSERT_FALSE(out.frames.empty());
        // The first nine bits are 1, a delta of +1, which is 256 after scaling.
        EXPECT_EQ(out.frames[0], 256);
        // A sample of a quarter billion frames with two bytes of data.
        auto huge = decompress_it_sample(data, 0, (1u << 28) - 1, true, true);
        // 0x4000 frames is one 16-bit block. Output has to grow with the data, as making room for
        // the declared length would take half a gigabyte.
        EXPECT_LE(huge.frames.size(), 0x4000u);
    }
}

TEST(TrackerRead, XmFixture) {
    TrackerModule m = trk_parse(trk_fixture("fixture.xm"));
    EXPECT_EQ(m.title, "Fixture XM");
    EXPECT_EQ(m.format_name, "FastTracker XM");
    EXPECT_EQ(m.channels, 2u);
    EXPECT_EQ(m.orders, (std::vector<std::uint32_t>{0, 1}));
    ASSERT_EQ(m.patterns.size(), 2u);
    ASSERT_EQ(m.patterns[0].size(), 16u);
    // The indices are pattern, row and channel, in that order.
    EXPECT_EQ(m.patterns[0][0][0].note, 60);
    EXPECT_EQ(m.patterns[0][0][0].volume, 48);
    EXPECT_EQ(m.patterns[0][4][0].note, 64);
    EXPECT_EQ(m.patterns[0][12][0].note, kNoteOff);
    EXPECT_EQ(m.patterns[0][0][1].note, 48);
    EXPECT_EQ(m.patterns[0][0][1].instrument, 2);
    EXPECT_EQ(m.patterns[1][0][0].effect.kind, EffectKind::PatternBreak);
    ASSERT_EQ(m.instruments.size(), 2u);
    const ModuleInstrument& lead = m.instruments[0];
    EXPECT_EQ(lead.name, "Lead");
    // The lowest XM note is key 12, so the keys below it have no sample, which the map marks with
    // 0xFF.
    EXPECT_EQ(lead.sample_map[12], 0);
    EXPECT_EQ(lead.sample_map[11], 0xFF);
    ASSERT_EQ(lead.vol_env.size(), 2u);
    EXPECT_EQ(lead.vol_env[1].value, 32);
    EXPECT_EQ(lead.vol_sustain, std::optional<std::size_t>(1));
    EXPECT_NEAR(lead.release_s, 0.64f, 1e-5);
    ASSERT_EQ(lead.samples.size(), 1u);
    EXPECT_EQ(lead.samples[0].pcm, trk_sine(64, 16, 100, 256));
    EXPECT_EQ(lead.samples[0].loop_start, 32u);
    EXPECT_EQ(lead.samples[0].loop_end, 64u);
    EXPECT_TRUE(lead.samples[0].looped);
    // An eighth of a semitone.
    EXPECT_NEAR(lead.samples[0].finetune_cents, 12.5f, 1e-5);
    const ModuleSample& kick = m.instruments[1].samples.at(0);
    EXPECT_EQ(kick.pcm, trk_sine(64, 32, 20000, 1));
    EXPECT_EQ(kick.relative_note, 12);
    // XM gives loop points in bytes. This sample is 16-bit, so they are halved to become frames.
    EXPECT_EQ(kick.loop_start, 32u);
}

TEST(TrackerRead, XmEdges) {
    // A header with the given channels, speed and tempo, and orders.
    auto xm = [](int channels, int speed, int tempo, int song_len, int patterns) {
        // The tag is 17 characters long; with the zeros the string is 336 bytes, a 60-byte start
        // and the 276-byte header whose size is stored at offset 60.
        std::string b = "Extended Module: " + std::string(60 + 276 - 17, '\0');
        auto put16 = [&](std::size_t at, int v) {
            b[at] = static_cast<char>(v & 0xFF);
            b[at + 1] = static_cast<char>(v >> 8);
        };
        b[60] = static_cast<char>(276 & 0xFF);
        b[61] = static_cast<char>(276 >> 8);
        put16(64, song_len);
        put16(68, channels);
        put16(70, patterns);
        put16(76, speed);
        put16(78, tempo);
        // Fills the 256-byte order table with values that are 10 or more, then makes the first one
        // 3. With ten patterns, 0 to 9, that is the only order that can stay.
        for (int i = 0; i < 256; ++i) b[80 + i] = static_cast<char>(i % 2 ? 10 : 255 - i % 7);
        b[80] = 3;
        return b;
    };
    EXPECT_EQ(trk_error(xm(0, 6, 125, 1, 0)), kBadXmChannels);
    EXPECT_EQ(trk_error(xm(129, 6, 125, 1, 0)), kBadXmChannels);
    // 128 is the highest channel count taken. Speed 0 and tempo 20 are below their ranges and a
    // song length of 300 is longer than the order table.
    TrackerModule a = trk_parse(xm(128, 0, 20, 300, 10));
    EXPECT_EQ(a.channels, 128u);
    EXPECT_EQ(a.initial_speed, 1);
    EXPECT_EQ(a.initial_tempo, 32);
    // 256 order bytes read, values of 10 and above dropped.
    EXPECT_EQ(a.orders, std::vector<std::uint32_t>{3});
    // Ten patterns past the end of the data: no rows.
    ASSERT_EQ(a.patterns.size(), 10u);
    EXPECT_TRUE(a.patterns[9].empty());
    TrackerModule b = trk_parse(xm(1, 40, 300, 1, 0));
    EXPECT_EQ(b.initial_speed, 31);
    EXPECT_EQ(b.initial_tempo, 255);
    // With no patterns even order 3 points nowhere and is dropped.
    EXPECT_EQ(b.orders, std::vector<std::uint32_t>{});

    // A file cut short in its first instrument: the instrument keeps all
    // three samples it declares (empty where their headers are missing),
    // and the four instruments after it are empty but still numbered.
    std::string cut = xm(2, 6, 125, 1, 0);
    cut[72] = 5;
    const std::size_t i = cut.size();
    // Room for the 263-byte instrument header and 50 bytes more. Three sample headers of 40 bytes
    // would need 120, so the first is whole and the second breaks off after ten bytes.
    cut.resize(i + 263 + 50, '\0');
    cut[i] = static_cast<char>(263 & 0xFF);
    cut[i + 1] = static_cast<char>(263 >> 8);
    cut[i + 27] = 3;
    cut[i + 29] = 40;
    const TrackerModule c = trk_parse(cut);
    ASSERT_EQ(c.instruments.size(), 5u);
    EXPECT_EQ(c.instruments[0].samples.size(), 3u);
    for (std::size_t k = 1; k < 5; ++k) EXPECT_TRUE(c.instruments[k].samples.empty());
}

TEST(TrackerRead, ModFixture) {
    TrackerModule m = trk_parse(trk_fixture("fixture.mod"));
    EXPECT_EQ(m.title, "Fixture MOD");
    EXPECT_EQ(m.channels, 4u);
    EXPECT_EQ(m.orders, std::vector<std::uint32_t>{0});
    EXPECT_EQ(m.patterns[0][0][0].note, 60);
    EXPECT_EQ(m.patterns[0][4][0].note, 64);
    EXPECT_EQ(m.patterns[0][8][0].note, 67);
    EXPECT_EQ(m.patterns[0][0][1].note, 48);
    EXPECT_EQ(m.patterns[0][12][0].volume, 0);
    EXPECT_EQ(m.patterns[0][16][0].effect.kind, EffectKind::PositionJump);
    ASSERT_EQ(m.instruments.size(), 31u);
    const ModuleSample& s1 = m.instruments[0].samples[0];
    EXPECT_EQ(s1.pcm, trk_sine(64, 16, 100, 256));
    // MOD stores loop points in two-byte words, so frame 32 is word 16 in the file.
    EXPECT_EQ(s1.loop_start, 32u);
    EXPECT_EQ(s1.loop_end, 64u);
    EXPECT_NEAR(m.instruments[1].samples[0].finetune_cents, -12.5f, 1e-6);
    EXPECT_EQ(m.instruments[1].samples[0].volume, 40);
    // An unused MOD slot keeps its sample entry, only without frames, so samples[0] exists for it
    // too.
    EXPECT_TRUE(m.instruments[5].samples[0].pcm.empty());
}

TEST(TrackerRead, S3mFixture) {
    TrackerModule m = trk_parse(trk_fixture("fixture.s3m"));
    EXPECT_EQ(m.title, "Fixture S3M");
    EXPECT_EQ(m.format_name, "ScreamTracker S3M");
    EXPECT_EQ(m.channels, 2u);
    EXPECT_EQ(m.channel_pan, (std::vector<float>{-0.5f, 0.5f}));
    EXPECT_EQ(m.orders, std::vector<std::uint32_t>{0});
    EXPECT_NEAR(m.mix_gain, 0.45f, 1e-6);
    ASSERT_EQ(m.patterns.size(), 1u);
    EXPECT_EQ(m.patterns[0][0][0].note, 60);
    EXPECT_EQ(m.patterns[0][0][0].volume, 48);
    EXPECT_EQ(m.patterns[0][8][0].note, 67);
    // The S3M command on this row stops the sound at once, so it is read as kNoteCut, where the XM
    // and IT fixtures have kNoteOff on the same row.
    EXPECT_EQ(m.patterns[0][12][0].note, kNoteCut);
    EXPECT_EQ(m.patterns[0][0][1].note, 48);
    EXPECT_EQ(m.patterns[0][0][1].instrument, 2);
    ASSERT_EQ(m.instruments.size(), 2u);
    EXPECT_EQ(m.instruments[1].name, "Bass");
    // Unsigned data: byte 0x80 is silence.
    EXPECT_EQ(m.instruments[0].samples[0].pcm, trk_sine(64, 16, 100, 256));
    EXPECT_TRUE(m.instruments[0].samples[0].looped);
}

TEST(TrackerRead, ItFixtures) {
    TrackerModule m = trk_parse(trk_fixture("fixture_samples.it"));
    EXPECT_EQ(m.format_name, "Impulse Tracker IT");
    EXPECT_EQ(m.title, "Fixture IT samples");
    EXPECT_EQ(m.channels, 3u);
    EXPECT_EQ(m.channel_pan, (std::vector<float>{0.0f, -0.8f, 0.8f}));
    EXPECT_TRUE(m.linear_slides);
    EXPECT_EQ(m.orders, std::vector<std::uint32_t>{0});
    EXPECT_EQ(m.patterns[0][0][0].note, 60);
    EXPECT_EQ(m.patterns[0][12][0].note, kNoteOff);
    EXPECT_EQ(m.patterns[0][0][2].note, 48);
    ASSERT_EQ(m.instruments.size(), 2u);
    // Compressed 8-bit IT 2.14 and 16-bit IT 2.15 data decode to the frames
    // the generator compressed.
    EXPECT_EQ(m.instruments[0].samples[0].pcm, trk_sine(200, 50, 90, 256));
    EXPECT_EQ(m.instruments[1].samples[0].pcm, trk_sine(300, 60, 12000, 1));
    EXPECT_EQ(m.instruments[1].samples[0].c5_speed, 22050u);
    EXPECT_NEAR(*m.instruments[0].samples[0].pan, 0.5f, 1e-6);

    TrackerModule k = trk_parse(trk_fixture("fixture_instruments.it"));
    ASSERT_EQ(k.instruments.size(), 2u);
    const ModuleInstrument& keys = k.instruments[0];
    EXPECT_EQ(keys.name, "Keys");
    ASSERT_EQ(keys.samples.size(), 2u);
    // The keyboard is split between keys 63 and 64, and the values index the two samples of this
    // instrument. IT maps cover keys 0 to 119, so key 120 has none.
    EXPECT_EQ(keys.sample_map[63], 0);
    EXPECT_EQ(keys.sample_map[64], 1);
    EXPECT_EQ(keys.sample_map[120], 0xFF);
    EXPECT_EQ(keys.samples[1].pcm, trk_sine(64, 32, 20000, 1));
    // Half volume, about -6.02 dB.
    EXPECT_NEAR(keys.gain_db, 20 * std::log10(0.5f), 1e-4);
    EXPECT_EQ(keys.default_pan, std::optional<float>(0.0f));
    EXPECT_TRUE(keys.filter_cutoff_on);
    EXPECT_EQ(keys.filter_cutoff, 100);
    ASSERT_EQ(keys.vol_env.size(), 2u);
    EXPECT_EQ(keys.vol_env[1].tick, 10);
    // Point 0 is a real sustain point. Comparing with a filled optional tells it apart from an
    // envelope that has none.
    EXPECT_EQ(keys.vol_sustain, std::optional<std::size_t>(0));
    const ModuleInstrument& snare = k.instruments[1];
    ASSERT_EQ(snare.samples.size(), 1u);
    // The map holds shifts relative to the key played. Key 40 goes down an octave, while key 5
    // goes down by only 5, to key 0, as there is nothing lower.
    EXPECT_EQ(snare.note_map[40], -12);
    EXPECT_EQ(snare.note_map[5], -5);
}

TEST(TrackerRead, ReadersBoundWhatTheyBuild) {
    // An IT header naming 65535 patterns that all point at one small
    // pattern of 1024 rows, and 65535 samples that all name one sample
    // header: the module stays in proportion to the file.
    std::string b(4096, '\0');
    b.replace(0, 4, "IMPM");
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    // The count of samples and of patterns used below; large enough to pass both limits if each
    // pointer were expanded in full.
    const std::uint32_t n = 1000;
    put16(32, 1);
    put16(36, n);
    put16(38, n);
    // The 192-byte header and the single order byte end at 193. The sample pointers come next,
    // then the pattern pointers; the file has no instruments.
    const std::size_t smp_ptr = 193, pat_ptr = smp_ptr + 4 * n;
    b.resize(pat_ptr + 4 * n + 200, '\0');
    // Start of the shared data: an 80-byte sample header, then at s + 80 the pattern with its
    // 8-byte header and two packed bytes, and at s + 90 the sample data.
    const std::size_t s = pat_ptr + 4 * n;
    for (std::uint32_t i = 0; i < n; ++i) {
        put32(smp_ptr + 4 * i, static_cast<std::uint32_t>(s));
        put32(pat_ptr + 4 * i, static_cast<std::uint32_t>(s + 80));
    }
    b.replace(s, 4, "IMPS");
    b[s + 18] = 0x01 | 0x08;  // compressed 8-bit
    // Declares 268,435,455 frames with about a hundred bytes of data behind them.
    put32(s + 48, (1u << 28) - 1);
    put32(s + 72, static_cast<std::uint32_t>(s + 90));
    put16(s + 80, 2);     // pattern: 2 packed bytes
    put16(s + 82, 1024);  // of 1024 rows
    // Channel 1 with a mask byte to follow; the mask announces a note, but the two packed bytes
    // are then used up.
    b[s + 88] = static_cast<char>(0x81);
    b[s + 89] = 1;
    TrackerModule m = trk_parse(b);
    std::size_t cells = 0, frames = 0;
    for (const auto& p : m.patterns)
        for (const auto& r : p) cells += r.size();
    for (const auto& in : m.instruments)
        for (const auto& smp : in.samples) frames += smp.pcm.size();
    EXPECT_EQ(m.patterns.size(), n);
    // The file has 8,393 bytes, so the limit is 65,536 + 8,393 * 64 = 602,688 cells. Expanding
    // 1,000 patterns of 1,024 rows would give at least 1,024,000. The pattern count itself must
    // still be the declared one.
    EXPECT_LE(cells, (std::size_t{1} << 16) + b.size() * 64);
    EXPECT_LE(frames, (std::size_t{1} << 16) + b.size() * 8);
}

}  // namespace
}  // namespace tovu::daw::tracker
