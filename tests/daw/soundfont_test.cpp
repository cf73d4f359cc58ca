// The SoundFont reader (combining preset and instrument levels, the unit
// conversions, refusing what is not a bank) and the player built on it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "daw/sampler/soundfont_bank.h"
#include "daw/sampler/soundfont_player.h"
#include "sf2_fixture.h"

namespace {

using namespace tovu::daw;
using sf2fix::Gens;
using sf2fix::range;

// A refusal is recorded as a failure without stopping the test, and the caller goes on with an
// empty bank.
SoundFontBank sf_read_ok(const sf2fix::Bank& b) {
    auto r = read_sf2(sf2fix::build(b));
    if (auto* e = std::get_if<std::string>(&r)) {
        ADD_FAILURE() << *e;
        return {};
    }
    return std::get<SoundFontBank>(std::move(r));
}

// "(read)" stands for a bank that was accepted, so an unexpected success shows up as a mismatch
// against the expected message.
std::string sf_read_error(std::string_view bytes) {
    auto r = read_sf2(bytes);
    auto* e = std::get_if<std::string>(&r);
    return e ? *e : "(read)";
}

// One 1000-frame sine sample at 44.1 kHz with a loop, one instrument whose
// zone holds `inst` (plus the sample), one preset whose zone holds `preset`
// (plus the instrument).
sf2fix::Bank sf_one(Gens inst, Gens preset, Gens preset_global = {}) {
    sf2fix::Bank b;
    b.samples.push_back({"sine", sf2fix::sine(1000, 100), 100, 900, 44100, 60, 0});
    // The sample link goes in last because a SoundFont zone ends with it: generators after it
    // would be ignored. The same holds for the instrument link in the preset zone. Both lists are
    // copies, so the caller's stay as they were.
    inst.push_back({53, 0});
    b.instruments.push_back({"inst", {inst}});
    preset.push_back({41, 0});
    sf2fix::Holder p{"one", {}, 0, 0};
    // A global zone has no instrument link and must be the first zone of its preset. It is left
    // out when empty, so that most tests see a single zone.
    if (!preset_global.empty()) p.zones.push_back(preset_global);
    p.zones.push_back(preset);
    b.presets.push_back(p);
    return b;
}

TEST(SoundFontReader, RefusesWhatIsNotABank) {
    sf2fix::Bank missing = sf_one({}, {});
    // All three lists are left out at once, and the expected message names only ibag.
    missing.with_ibag = missing.with_igen = missing.with_shdr = false;
    std::string no_smpl = sf2fix::build(sf_one({}, {}));
    // The new id has the same length, so the chunk sizes and every later offset still hold and
    // only the sample chunk goes unrecognised.
    no_smpl.replace(no_smpl.find("smpl"), 4, "smpX");
    // The explicit lengths keep the NUL bytes inside the literals, where a plain C string would
    // end after "RIFF". The first case is 11 bytes long, one short of the 12 that hold the id, the
    // size and the form type.
    const struct {
        std::string bytes;
        std::string error;
    } cases[] = {
        {std::string("RIFF\0\0\0\0sfb", 11), "not a SoundFont 2 file"},
        {std::string("RIFX\0\0\0\0sfbk", 12), "not a SoundFont 2 file"},
        {std::string("RIFF\0\0\0\0WAVE", 12), "not a SoundFont 2 file"},
        {std::string("RIFF\0\0\0\0sfbk", 12), "no sample data"},
        {std::string("RIFF\0\0\0\0sfbkLIST\0\0", 18), "no sample data"},
        {no_smpl, "no sample data"},
        {sf2fix::build(missing), "missing ibag"},
    };
    for (const auto& c : cases) EXPECT_EQ(sf_read_error(c.bytes), c.error) << c.bytes.size();
}

// The two levels intersect: 60-72 in the instrument with 70-80 in the preset leaves 70-72, and
// with 80-90 leaves nothing, so no region is made. An upper bound of 200 does not widen the
// instrument's range.
TEST(SoundFontReader, CombinesRangesOfBothLevels) {
    const struct {
        std::uint8_t plo, phi;
        int regions, lo, hi;
    } cases[] = {{70, 80, 1, 70, 72}, {80, 90, 0, 0, 0}, {0, 200, 1, 60, 72}};
    for (const auto& c : cases) {
        const SoundFontBank bank = sf_read_ok(sf_one({{43, range(60, 72)}}, {{43, range(c.plo, c.phi)}}));
        // With no region left the preset itself may be gone from the bank, so an empty list counts
        // as zero regions.
        const std::size_t n = bank.presets.empty() ? 0 : bank.presets[0].regions.size();
        ASSERT_EQ(n, static_cast<std::size_t>(c.regions)) << int(c.plo);
        if (n) {
            EXPECT_EQ(bank.presets[0].regions[0].key_lo, c.lo);
            EXPECT_EQ(bank.presets[0].regions[0].key_hi, c.hi);
        }
    }
    // Here neither level narrows the range, so the velocity bound of 200 has to be held to 127 by
    // the reader itself.
    const SoundFontBank wide = sf_read_ok(sf_one({{44, range(0, 200)}}, {}));
    EXPECT_EQ(wide.presets[0].regions[0].vel_hi, 127);
}

TEST(SoundFontReader, ConvertsGeneratorUnits) {
    // The instrument, preset and global preset lists set generator 51 to 1, 3 and 2. The preset
    // zone replaces its global zone and is then added to the instrument: 1 + 3 semitones are 400
    // cents.
    const SoundFontBank bank = sf_read_ok(sf_one(
        {{51, 1}, {34, -12000}, {38, -12000}, {36, 8000}, {37, 1440}, {9, 1000}, {17, 250}, {48, 60}, {57, -3}},
        {{51, 3}}, {{51, 2}}));
    const SfRegion& r = bank.presets.at(0).regions.at(0);
    EXPECT_FLOAT_EQ(r.tune, 400.0f);
    // The same amount of -12000 gives no attack at all, but a release of 2^-10 s, about 0.00098 s.
    EXPECT_FLOAT_EQ(r.attack, 0.0f);
    EXPECT_NEAR(r.release, 0.00098f, 0.00001f);
    // 8000 timecents would be about 101.6 s and 1440 tenths of a decibel 144 dB; both are held to
    // 100. The resonance of 100 dB is likewise held to 96.
    EXPECT_FLOAT_EQ(r.decay, 100.0f);
    EXPECT_FLOAT_EQ(r.sustain_db, 100.0f);
    EXPECT_FLOAT_EQ(r.q_db, 96.0f);
    // Pan runs from -1 to 1 over -500 to 500, so 250 is halfway to the right.
    EXPECT_FLOAT_EQ(r.pan, 0.5f);
    EXPECT_FLOAT_EQ(r.attenuation, 6.0f);
    // The negative class becomes 0. The values below it were set at neither level and show the
    // defaults, with -1 for a root key that the zone leaves to its sample.
    EXPECT_EQ(r.exclusive_class, 0);
    EXPECT_FLOAT_EQ(r.cutoff, 13500.0f);
    EXPECT_FLOAT_EQ(r.scale_tuning, 100.0f);
    EXPECT_EQ(r.root_key, -1);
    EXPECT_EQ(bank.name, "Fixture");
}

TEST(SoundFontReader, PresetLevelSkipsInstrumentOnlyGenerators) {
    // Sample modes and offsets are instrument-only: a preset cannot set them.
    const SoundFontBank bank = sf_read_ok(sf_one({{54, 1}}, {{54, 0}, {0, 50}, {8, -1000}}));
    const SfRegion& r = bank.presets.at(0).regions.at(0);
    EXPECT_EQ(r.sample_modes, 1);
    EXPECT_EQ(r.offsets[0], 0);
    // The cutoff, unlike the two generators above, does add from the preset level: the default
    // 13500 less 1000 cents.
    EXPECT_FLOAT_EQ(r.cutoff, 12500.0f);
}

TEST(SoundFontReader, DropsZonesThatPointNowhere) {
    sf2fix::Bank b = sf_one({}, {});
    // The bank has one instrument, so index 5 names nothing. The zone gives no region, and a
    // preset without regions is dropped while the sample headers stay.
    b.presets[0].zones[0] = {{41, 5}};
    b.samples[0].rate = 0;
    const SoundFontBank bank = sf_read_ok(b);
    EXPECT_TRUE(bank.presets.empty());
    ASSERT_EQ(bank.samples.size(), 1u);
    // A rate of 0 is raised to 1, which keeps later divisions by the rate finite.
    EXPECT_EQ(bank.samples[0].sample_rate, 1u);
    // Taken as -1 or as the unsigned 65535, this index names no instrument either.
    b.presets[0].zones[0] = {{41, -1}};
    EXPECT_TRUE(sf_read_ok(b).presets.empty());
}

TEST(SoundFontReader, SortsPresetsByBankThenProgramStably) {
    sf2fix::Bank b = sf_one({}, {});
    const auto zone = b.presets[0].zones;
    // The numbers after the zones are the program and then the bank, so D belongs to bank 128 and
    // sorts last. A and A2 share 0:0 and must keep their order in the file.
    b.presets = {{"B", zone, 5, 0}, {"A", zone, 0, 0}, {"D", zone, 0, 128}, {"A2", zone, 0, 0}};
    const SoundFontBank bank = sf_read_ok(b);
    ASSERT_EQ(bank.presets.size(), 4u);
    EXPECT_EQ(bank.presets[0].name, "A");
    EXPECT_EQ(bank.presets[1].name, "A2");
    EXPECT_EQ(bank.presets[2].name, "B");
    EXPECT_EQ(bank.presets[3].name, "D");
}

TEST(SoundFontReader, RefusesBanksThatMultiplyZonesOutOfProportion) {
    // 600 presets each over the same 600 preset zones, each naming an
    // instrument of 600 zones: 216 million regions if nothing stopped it.
    sf2fix::Bank b;
    b.samples.push_back({"s", sf2fix::sine(64, 16), 0, 0, 44100, 60, 0});
    b.instruments.push_back({"i", std::vector<Gens>(600, Gens{{53, 0}})});
    b.presets.push_back({"p", std::vector<Gens>(600, Gens{{41, 0}}), 0, 0});
    // The 599 repeats and the preset itself make the 600.
    b.repeat_first_preset = 599;
    const std::string bytes = sf2fix::build(b);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sf_read_error(bytes), "too many regions");
    // The time limit tells a count that stops early from one that first builds the regions and
    // refuses them afterwards.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST(SoundFontReader, TruncatedFilesNeverReadPastTheEnd) {
    const std::string whole = sf2fix::build(sf_one({{43, range(0, 127)}}, {}));
    // A step of 7 is odd and moves the cut through different places within the chunks' ids, sizes
    // and records.
    for (std::size_t n = 0; n < whole.size(); n += 7) {
        auto r = read_sf2(std::string_view(whole).substr(0, n));
        auto* bank = std::get_if<SoundFontBank>(&r);
        // A refusal is a fine answer to a cut file. Where a bank does come back, each region must
        // still name a sample that the bank holds.
        if (!bank) continue;
        for (const SfPreset& p : bank->presets)
            for (const SfRegion& g : p.regions) {
                EXPECT_LT(g.sample, bank->samples.size());
            }
    }
}

TEST(SoundFontReader, CacheSharesOneBankPerPathText) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tovu_sf_cache_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "one.sf2").string();
    std::ofstream(path, std::ios::binary) << sf2fix::build(sf_one({}, {}));
    auto a = load_soundfont_cached(path);
    auto b = load_soundfont_cached(path);
    // Joining paths does not remove the ".", so this text differs from the first while naming the
    // same file.
    auto c = load_soundfont_cached((dir / "." / "one.sf2").string());
    ASSERT_TRUE(std::holds_alternative<SoundFontPtr>(a));
    // All three results are still held here, so two different banks cannot happen to share an
    // address.
    EXPECT_EQ(std::get<SoundFontPtr>(a).get(), std::get<SoundFontPtr>(b).get());
    EXPECT_NE(std::get<SoundFontPtr>(a).get(), std::get<SoundFontPtr>(c).get());
    auto missing = load_soundfont_cached((dir / "none.sf2").string());
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing), (dir / "none.sf2").string() + ": No such file or directory");
    std::filesystem::remove_all(dir);
}

TEST(SoundFontReader, KeepsTheSamplesOfTheFileItWasReadFrom) {
    // The same samples whether the bank is read from a view, a string or a
    // path.
    const std::string bytes = sf2fix::build(sf_one({}, {}));
    // These are the arguments sf_one gives its sample, so the two must change together.
    const std::vector<std::int16_t> want = sf2fix::sine(1000, 100);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tovu_sf_samples_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "one.sf2").string();
    std::ofstream(path, std::ios::binary) << bytes;
    auto from_path = load_soundfont_cached(path);
    ASSERT_TRUE(std::holds_alternative<SoundFontPtr>(from_path));
    auto from_view = read_sf2(std::string_view(bytes));
    // The temporary string is gone after this statement, so the samples compared below cannot lean
    // on it.
    auto from_string = read_sf2(std::string(bytes));
    ASSERT_TRUE(std::holds_alternative<SoundFontBank>(from_view));
    ASSERT_TRUE(std::holds_alternative<SoundFontBank>(from_string));
    const SoundFontBank* banks[] = {std::get<SoundFontPtr>(from_path).get(), &std::get<SoundFontBank>(from_view),
                                    &std::get<SoundFontBank>(from_string)};
    for (const SoundFontBank* b : banks) {
        ASSERT_EQ(b->pcm->size(), want.size() + 46);  // each sample is followed by 46 zero frames
        for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ((*b->pcm)[i], want[i]) << i;
        // The end is one past the sample's last frame and leaves out the zero frames: 1000, where
        // the pool holds 1046.
        EXPECT_EQ(b->samples[0].end, want.size());
    }
    std::filesystem::remove_all(dir);
}

// Everything a read gives, as one text two reads can be compared by.
std::string sf_summary(const SoundFontBank* b, const std::string* error) {
    // Without a bank the error must be there, since it is read without a check.
    if (!b) return "refused: " + *error;
    std::string s = "bank " + b->name + "\n";
    for (const SfSampleHeader& h : b->samples)
        s += "sample " + h.name + " " + std::to_string(h.start) + "-" + std::to_string(h.end) + " loop " +
             std::to_string(h.loop_start) + "-" + std::to_string(h.loop_end) + "\n";
    for (const SfPreset& p : b->presets) {
        s += "preset " + p.name + " " + std::to_string(p.bank) + ":" + std::to_string(p.program) + "\n";
        for (const SfRegion& g : p.regions)
            s += "  zone " + std::to_string(g.sample) + " keys " + std::to_string(g.key_lo) + "-" +
                 std::to_string(g.key_hi) + "\n";
    }
    s += "pcm " + std::to_string(b->pcm->size()) + ":";
    // Every sample goes into the text, so two reads that differ in a single frame compare as
    // different.
    for (std::size_t i = 0; i < b->pcm->size(); ++i) s += " " + std::to_string((*b->pcm)[i]);
    return s;
}

std::string sf_summary_of_bytes(std::string_view bytes) {
    // The result holds either a bank or a message, so one of the two pointers passed on is set.
    // The text is built before the result goes out of scope.
    auto r = read_sf2(bytes);
    return sf_summary(std::get_if<SoundFontBank>(&r), std::get_if<std::string>(&r));
}

// The bank's file is read piece by piece, its sample chunk straight into the
// bank: a bank read from a path must hold what the same bytes read in memory
// hold, however the sample chunk is sized or cut.
TEST(SoundFontReader, AFileReadsAsItsBytesDo) {
    // A folder of its own: another run of the suite may be reading banks too.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovu_sf_file_test.XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own buffer,
    // and the path may be taken from it only afterwards.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path dir = tmpl;
    int files = 0;
    const auto from_file = [&](std::string_view bytes) {
        // A path of its own each time: the cache keeps banks by path text.
        const std::string path = (dir / (std::to_string(files++) + ".sf2")).string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it is loaded.
        std::ofstream(path, std::ios::binary) << bytes;
        auto r = load_soundfont_cached(path);
        const auto* bank = std::get_if<SoundFontPtr>(&r);
        return sf_summary(bank ? bank->get() : nullptr, std::get_if<std::string>(&r));
    };

    sf2fix::Bank odd = sf_one({}, {});
    // Three extra bytes make one more sample, 0x0201 in little-endian order, and an odd byte that
    // is dropped: 1046 samples become 1047.
    odd.smpl_tail = std::string("\x01\x02\x7f", 3);
    sf2fix::Bank last = sf_one({}, {});
    // With the samples at the end of the file, a cut inside them leaves the preset lists whole, so
    // the bank can still be read.
    last.samples_last = true;
    const std::string whole = sf2fix::build(sf_one({}, {}));
    const std::string odd_bytes = sf2fix::build(odd);
    const std::string last_bytes = sf2fix::build(last);
    // Eight bytes skip the chunk's id and size, so the offset points at the first sample. Cutting
    // 201 bytes further leaves 100 whole samples and one odd byte, and the last sample read is
    // frame 99 of the sine.
    const std::size_t last_smpl = last_bytes.find("smpl") + 8;
    const struct {
        const char* what;
        std::string bytes;
        int pcm;  // samples read; -1: refused
        std::int16_t last_sample;
    } cases[] = {
        {"whole", whole, 1046, 0},
        {"odd-sized sample chunk", odd_bytes, 1047, 0x0201},
        {"sample chunk cut by the end of the file", last_bytes.substr(0, last_smpl + 201), 100, -1004},
        {"sample chunk header only", last_bytes.substr(0, last_smpl), 0, 0},
        {"cut before the preset lists", whole.substr(0, whole.find("pdta")), -1, 0},
    };
    for (const auto& c : cases) {
        auto r = read_sf2(c.bytes);
        const auto* bank = std::get_if<SoundFontBank>(&r);
        if (c.pcm < 0) {
            EXPECT_EQ(bank, nullptr) << c.what;
        } else {
            ASSERT_NE(bank, nullptr) << c.what;
            ASSERT_EQ(bank->pcm->size(), static_cast<std::size_t>(c.pcm)) << c.what;
            // An empty pool has no last sample, and its size less one would wrap around.
            if (c.pcm > 0) { EXPECT_EQ((*bank->pcm)[bank->pcm->size() - 1], c.last_sample) << c.what; }
            ASSERT_EQ(bank->presets.size(), 1u) << c.what;
            // The preset and its region stay even where the cut leaves fewer samples than the
            // header claims, or none.
            EXPECT_EQ(bank->presets[0].regions.size(), 1u) << c.what;
        }
        // The file and the bytes must agree on refusals too: the summary then carries the message.
        EXPECT_EQ(from_file(c.bytes), sf_summary_of_bytes(c.bytes)) << c.what;
    }
    // The odd step cuts the 16-bit samples both between and inside their two bytes.
    for (const std::string* bytes : {&whole, &odd_bytes, &last_bytes})
        for (std::size_t n = 0; n <= bytes->size(); n += 5) {
            const std::string_view cut = std::string_view(*bytes).substr(0, n);
            ASSERT_EQ(from_file(cut), sf_summary_of_bytes(cut)) << n;
        }

    // A file past the bound is refused before anything is read (sparse: no
    // disk is used).
    const std::string big = (dir / "big.sf2").string();
    std::ofstream(big, std::ios::binary) << whole;
    // The file grows to one byte over 2 GiB with its front still a good bank, so the refusal rests
    // on the size alone.
    std::filesystem::resize_file(big, (std::uintmax_t{1} << 31) + 1);
    auto r = load_soundfont_cached(big);
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), big + ": File too large");
    std::filesystem::remove_all(dir);
}

// --- the player ---

std::unique_ptr<SoundFontPlayer> sf_player(const sf2fix::Bank& b) {
    // A refused bank makes std::get throw, which fails the calling test. The player runs at 48 kHz
    // over 44.1 kHz samples, so even the root key is resampled.
    auto r = read_sf2(sf2fix::build(b));
    auto bank = std::make_shared<const SoundFontBank>(std::get<SoundFontBank>(std::move(r)));
    return std::make_unique<SoundFontPlayer>(48000.0f, "fixture.sf2", bank);
}

std::vector<float> sf_render(SoundFontPlayer& p, std::size_t frames) {
    // The buffer holds left and right in turn and must start at zero, because the player adds to
    // what is there. The last block takes what remains: 2000 frames are seven blocks of 256 and
    // one of 208.
    std::vector<float> out(frames * 2, 0.0f);
    for (std::size_t at = 0; at < frames; at += 256)
        p.render(std::span<float>(out).subspan(at * 2, std::min<std::size_t>(256, frames - at) * 2));
    return out;
}

// State 6 marks a voice that has ended. A released voice still fading out is counted as sounding.
int sf_sounding(const SoundFontPlayer& p) {
    int n = 0;
    for (const SfVoice& v : p.voices()) n += v.state != 6;
    return n;
}

TEST(SoundFontPlayer, StartsOnBankZeroProgramZeroAndListsPresets) {
    sf2fix::Bank b = sf_one({}, {});
    const auto zone = b.presets[0].zones;
    // B comes first in the file, yet the player starts on A, which is 0:0 after sorting. Entries
    // show the bank and the program in three digits each.
    b.presets = {{"B", zone, 5, 0}, {"A", zone, 0, 0}};
    auto p = sf_player(b);
    EXPECT_EQ(p->sf_presets(), (std::vector<std::string>{"000:000  A", "000:005  B"}));
    EXPECT_EQ(p->sf_preset(), 0u);
    const ParamViews params = p->params();
    // The controls run from 0 to 1. Tune and bend rest at the middle, and a bend range of 1/23
    // stands for 1 + 23/23 = 2 semitones.
    const std::vector<std::pair<std::string, float>> want = {{"bank", 0},   {"program", 0},   {"gain", 0.7f},
                                                              {"tune", 0.5f}, {"attack", 0.5f}, {"release", 0.5f},
                                                              {"bend", 0.5f}, {"bend range", 1.0f / 23.0f}};
    ASSERT_EQ(params.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(params[i].name, want[i].first);
        EXPECT_FLOAT_EQ(params[i].value, want[i].second);
    }
    EXPECT_EQ(p->name(), "SoundFont");
    EXPECT_EQ(p->patch_name(), "fixture.sf2");
}

TEST(SoundFontPlayer, SelectsByNumbersWithDrumFallback) {
    sf2fix::Bank b = sf_one({}, {});
    const auto zone = b.presets[0].zones;
    // These are already in sorted order, so the indexes below follow this list: Piano 0, Organ 1,
    // Kit 2, Room 3.
    b.presets = {{"Piano", zone, 0, 0}, {"Organ", zone, 16, 0}, {"Kit", zone, 0, 128}, {"Room", zone, 8, 128}};
    auto p = sf_player(b);
    EXPECT_TRUE(p->sf_select(0, 16, false));
    EXPECT_EQ(p->sf_preset(), 1u);
    // With the drum flag set, the first number does not matter here: 9 still leads to bank 128.
    EXPECT_TRUE(p->sf_select(9, 8, true));  // bank 128, program 8
    EXPECT_EQ(p->sf_preset(), 3u);
    EXPECT_TRUE(p->sf_select(9, 40, true));  // bank 128, program 0
    EXPECT_EQ(p->sf_preset(), 2u);
    // Without the flag a miss has no fallback: the call reports false and the current preset
    // stays.
    EXPECT_FALSE(p->sf_select(3, 40, false));
    EXPECT_EQ(p->sf_preset(), 2u);
    p->set_param("bank", 0.0f);
    EXPECT_EQ(p->sf_preset(), 0u);  // the current program 0 in bank 0
    // The control value is the program number over 127.
    p->set_param("program", 16.0f / 127.0f);
    EXPECT_EQ(p->sf_preset(), 1u);
    p->set_param("bank", 1.0f);  // bank 128 has no program 16: its first preset
    EXPECT_EQ(p->sf_preset(), 2u);
    // Values that are not finite are ignored, so the preset and the gain keep what they had.
    p->set_param("bank", NAN);
    p->set_param("gain", INFINITY);
    EXPECT_EQ(p->sf_preset(), 2u);
    EXPECT_FLOAT_EQ(*p->get_param("gain"), 0.7f);
}

// Zero crossings going up over the rendered left channel.
int sf_rising(const std::vector<float>& out) {
    int n = 0;
    // The buffer is interleaved, so steps of two stay on the left channel. It starts at the second
    // frame because each frame is compared with the one before.
    for (std::size_t i = 2; i < out.size(); i += 2) n += out[i - 2] < 0 && out[i] >= 0;
    return n;
}

TEST(SoundFontPlayer, PlaysAtThePitchOfTheKey) {
    // A 100-frame period at 44.1 kHz is 441 Hz at the root (60).
    const struct {
        // With both controls at 1 the bend is 1 + 23 = 24 semitones up, which is two octaves or
        // four times the pitch.
        std::uint8_t key;
        float bend, range;
        double hz;
    } cases[] = {{60, 0.5f, 1.0f / 23.0f, 441.0}, {72, 0.5f, 1.0f / 23.0f, 882.0}, {48, 0.5f, 1.0f / 23.0f, 220.5},
                 {60, 1.0f, 1.0f, 441.0 * 4.0}};
    for (const auto& c : cases) {
        // The sample lasts only about 23 ms, so it has to loop to fill a second. The loop of 800
        // frames is eight whole periods and does not shift the pitch.
        auto p = sf_player(sf_one({{54, 1}, {38, 0}}, {}));
        p->set_param("bend", c.bend);
        p->set_param("bend range", c.range);
        p->note_on(c.key, 1.0f);
        const std::vector<float> out = sf_render(*p, 48000);
        // One second is rendered, so the number of crossings is the frequency. The 2 added to the
        // one percent allows for the crossings at both ends.
        EXPECT_NEAR(sf_rising(out), c.hz, c.hz * 0.01 + 2) << int(c.key);
    }
}

TEST(SoundFontPlayer, KeysOutsideEveryRegionStartNothing) {
    auto p = sf_player(sf_one({{43, range(60, 72)}}, {}));
    p->note_on(40, 1.0f);
    EXPECT_EQ(sf_sounding(*p), 0);
    p->note_on(65, 0.001f);
    EXPECT_EQ(sf_sounding(*p), 1);
    for (const SfVoice& v : p->voices()) {
        if (v.state != 6) {
            // The velocity is squared, so 0.001 becomes 0.000001 before the factor of the square
            // root of two.
            EXPECT_NEAR(v.voice_gain, 0.000001f * std::sqrt(2.0f), 1e-9f);
        }
    }
}

TEST(SoundFontPlayer, StealsReleasedVoicesFirstThenTheOldest) {
    // Looping at full sustain with a release of 4 s keeps both held and released voices sounding,
    // so each new note has to steal one.
    auto p = sf_player(sf_one({{54, 1}, {37, 0}, {38, 2400}}, {}));
    for (int k = 0; k < 64; ++k) p->note_on(static_cast<std::uint8_t>(k), 1.0f);
    ASSERT_EQ(sf_sounding(*p), 64);
    p->note_on(100, 1.0f);  // none released: the first started goes
    EXPECT_EQ(p->voices()[0].key, 100);
    // Key 10 is released before key 5, yet key 5 goes first: age counts from the start of the note
    // and not from its release.
    p->note_off(10);
    p->note_off(5);
    p->note_on(101, 1.0f);  // the older of the two released ones
    EXPECT_EQ(p->voices()[5].key, 101);
    EXPECT_EQ(p->voices()[10].key, 10);
}

TEST(SoundFontPlayer, ExclusiveClassCutsTheOtherVoice) {
    auto p = sf_player(sf_one({{54, 1}, {57, 1}}, {}));
    p->note_on(60, 1.0f);
    p->note_on(62, 1.0f);
    // State 5 is the release, so the earlier note fades out rather than stopping at once. The
    // second player has no class, and there both notes go on.
    EXPECT_EQ(p->voices()[0].state, 5);
    EXPECT_NE(p->voices()[1].state, 5);
    auto q = sf_player(sf_one({{54, 1}}, {}));
    q->note_on(60, 1.0f);
    q->note_on(62, 1.0f);
    EXPECT_NE(q->voices()[0].state, 5);
}

TEST(SoundFontPlayer, LoopsWhileHeldAndEndsAfterward) {
    // Modes 3: loops while held; after the release it plays through to the
    // sample's end and frees the voice there, long before a 2 s release.
    auto p = sf_player(sf_one({{54, 3}, {38, 1200}}, {}));
    p->note_on(60, 1.0f);
    // The 1000 sample frames last about 1088 output frames, so only a looping voice still sounds
    // after 24000.
    sf_render(*p, 24000);
    EXPECT_EQ(sf_sounding(*p), 1);
    p->note_off(60);
    // At most 900 sample frames lie between the loop's start and the end of the sample, about 980
    // output frames, so 2000 are enough.
    sf_render(*p, 2000);
    EXPECT_EQ(sf_sounding(*p), 0);
    // Without a loop the voice ends with the sample.
    auto q = sf_player(sf_one({{54, 0}}, {}));
    q->note_on(60, 1.0f);
    sf_render(*q, 2000);
    EXPECT_EQ(sf_sounding(*q), 0);
}

TEST(SoundFontPlayer, ShortLoopsNeverLoop) {
    sf2fix::Bank b = sf_one({{54, 1}}, {});
    b.samples[0].loop_start = 100;
    // A loop of 8 frames is too short and is not used; with 9 frames the voice loops.
    b.samples[0].loop_end = 108;
    auto p = sf_player(b);
    p->note_on(60, 1.0f);
    EXPECT_FALSE(p->voices()[0].looping);
    b.samples[0].loop_end = 109;
    auto q = sf_player(b);
    q->note_on(60, 1.0f);
    EXPECT_TRUE(q->voices()[0].looping);
}

}  // namespace

TEST(SoundFontPlayer, EveryLayerStartsAVoiceAndTheLastOnesSound) {
    // A bank that stacks 200 layers on every key: every layer starts a voice
    // in turn, each taking the oldest, so the last 64 are the ones sounding.
    sf2fix::Bank b = sf_one({}, {});
    // The zone is copied first because assign must not be given a reference to an element of the
    // vector it is replacing.
    const auto layer = b.instruments[0].zones[0];
    b.instruments[0].zones.assign(200, layer);
    auto p = sf_player(b);
    p->note_on(60, 1.0f);
    EXPECT_EQ(sf_sounding(*p), 64);
    std::uint64_t newest = 0;
    for (const SfVoice& v : p->voices()) newest = std::max<std::uint64_t>(newest, v.age);
    // Ages count the starts from 1, so the 64 voices left are 137 to 200.
    EXPECT_EQ(newest, 200u);
    std::uint64_t oldest = newest;
    for (const SfVoice& v : p->voices()) oldest = std::min<std::uint64_t>(oldest, v.age);
    EXPECT_EQ(oldest, 137u);
}

namespace {

// What moves between two blocks: nothing, the tune, the key's bend, its
// timbre (the filter's cutoff), or all three.
enum class SfMove { None, Tune, Bend, Timbre, All };

// Renders `frames` in blocks of `block` frames, making the move at frame `at`.
std::vector<float> sf_render_blocks(const sf2fix::Bank& b, std::size_t frames, std::size_t block, SfMove move,
                                    std::size_t at) {
    auto p = sf_player(b);
    p->note_on(60, 0.8f);
    std::vector<float> out(frames * 2, 0.0f);
    for (std::size_t done = 0; done < frames;) {
        // The move is tied to one exact frame, which the shortened block below makes sure to
        // reach.
        if (done == at) {
            if (move == SfMove::Tune || move == SfMove::All) p->set_param("tune", 0.6f);
            if (move == SfMove::Bend || move == SfMove::All) p->note_bend(60, 1.0f);
            if (move == SfMove::Timbre || move == SfMove::All) p->note_timbre(60, 0.9f);
        }
        std::size_t n = std::min(block, frames - done);
        // Without this cut, blocks of 256 would go from frame 768 to 1024 and pass over a move at
        // 1000.
        if (done < at) n = std::min(n, at - done);
        p->render(std::span<float>(out).subspan(done * 2, n * 2));
        done += n;
    }
    return out;
}

}  // namespace

TEST(SoundFontPlayer, BlockSizesNeverChangeTheSoundAndMovesBetweenBlocksAreHeard) {
    // Filter with resonance, tremolo, vibrato and the filter LFO: the values
    // that follow the control steps are carried from block to block. A
    // plain filtered voice holds its pitch and cutoff: a move of the tune,
    // the bend or the timbre between blocks must still reach the sound.
    const struct {
        const char* what;
        Gens inst;
    } cases[] = {
        {"modulated", {{54, 1}, {8, 9000}, {9, 120}, {13, 60}, {10, 1200}, {6, 40}, {5, 20}, {22, -600}}},
        {"held", {{54, 1}, {8, 8000}, {9, 60}}},
    };
    // Frame 1000 is not a multiple of 16, so the move falls between two control steps, where a
    // value carried over wrongly would show.
    constexpr std::size_t kFrames = 3000, kAt = 1000;
    for (const auto& c : cases) {
        const sf2fix::Bank b = sf_one(c.inst, {});
        const std::vector<float> whole = sf_render_blocks(b, kFrames, 256, SfMove::All, kAt);
        // The values are compared exactly: where the blocks are split may not change even the last
        // bit.
        for (std::size_t block : {1, 7, 16, 64, 129, 3000})
            EXPECT_EQ(sf_render_blocks(b, kFrames, block, SfMove::All, kAt), whole)
                << c.what << " in blocks of " << block;
        const std::vector<float> still = sf_render_blocks(b, kFrames, 256, SfMove::None, kAt);
        for (SfMove move : {SfMove::Tune, SfMove::Bend, SfMove::Timbre}) {
            const std::vector<float> moved = sf_render_blocks(b, kFrames, 256, move, kAt);
            // Up to the move both runs must be the same, so any later difference comes from the
            // move alone.
            EXPECT_TRUE(std::equal(moved.begin(), moved.begin() + 2 * kAt, still.begin())) << c.what;
            // After the move the sound differs in most frames.
            std::size_t differ = 0;
            // The index counts values and not frames: 128 values are 64 frames, time for the move
            // to reach a control step and be heard.
            for (std::size_t i = 2 * kAt + 128; i < moved.size(); ++i) differ += moved[i] != still[i];
            // Of the 4000 values after the move, more than 3600 must differ, so a change that dies
            // away soon does not pass.
            EXPECT_GT(differ, (moved.size() - 2 * kAt) * 9 / 10) << c.what << ", move " << static_cast<int>(move);
        }
    }
}
