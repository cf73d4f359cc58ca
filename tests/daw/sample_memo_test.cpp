// The decoded samples kept by file: a file gives its kept sample only while
// it holds the very bytes the sample was decoded from; any other state of
// the file is decoded as if nothing were kept.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <variant>

#include "daw/project/audio_load.h"
#include "daw/sampler/sample_decode.h"
#include "daw/sampler/sample_memo.h"
#include "daw/sampler/sampler.h"
#include "daw/sampler/sampler_config.h"
#include "test_files.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

// A 16-bit PCM WAV of `channels` at `rate` whose i-th code is seed + 37 i.
std::string memo_wav(std::uint16_t channels, std::uint32_t rate, std::uint32_t codes, int seed) {
    std::string wav = "RIFF";
    auto put = [&wav](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const std::uint32_t data = codes * 2;
    put(36 + data, 4);
    wav += "WAVEfmt ";
    put(16, 4), put(1, 2), put(channels, 2), put(rate, 4), put(rate * channels * 2, 4), put(channels * 2, 2), put(16, 2);
    wav += "data";
    put(data, 4);
    for (std::uint32_t i = 0; i < codes; ++i) put(static_cast<std::uint16_t>(seed + 37 * static_cast<int>(i)), 2);
    return wav;
}

void memo_write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What the file decodes to with nothing kept: its bytes through the reader.
std::variant<DecodedAudio, std::string> memo_plain(const std::string& path) {
    return decode_wav_bytes(test::slurp(path));
}

void expect_plain_values(const SamplePtr& got, const std::string& path) {
    auto plain = memo_plain(path);
    ASSERT_TRUE(std::holds_alternative<DecodedAudio>(plain));
    const DecodedAudio& want = std::get<DecodedAudio>(plain);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->rate, want.rate);
    ASSERT_EQ(got->values.size(), want.stereo.size());
    EXPECT_EQ(std::memcmp(got->values.data(), want.stereo.data(), want.stereo.size() * sizeof(float)), 0);
}

// Each row changes the file after its first decoding, with that sample
// still held, and says whether the file still holds the first bytes.
TEST(SampleMemo, AFileGivesItsKeptSampleOnlyWhileItHoldsItsBytes) {
    const std::string first = memo_wav(1, 22050, 40, 5);
    std::string one_code = first;
    one_code[60] = static_cast<char>(one_code[60] ^ 1);
    std::string rate = first;
    rate[24] = static_cast<char>(rate[24] + 1);
    std::string one_more = first;
    one_more += std::string("\x10\x20", 2);
    const struct {
        const char* what;
        const char* then;  // "write" in place, "rename" over it, "remove"
        std::string bytes;
        bool kept;
    } rows[] = {
        {"left alone", "", first, true},
        {"the same bytes written again in place", "write", first, true},
        {"the same bytes put in its place by a rename", "rename", first, true},
        {"one code changed in place, the same size", "write", one_code, false},
        {"one code changed by a rename, the same size", "rename", one_code, false},
        {"another rate, the same size", "write", rate, false},
        {"stereo of the same bytes' length", "write", memo_wav(2, 22050, 40, 5), false},
        {"other codes throughout, the same size", "write", memo_wav(1, 22050, 40, 6), false},
        {"a frame more", "write", one_more, false},
        {"a frame less", "write", memo_wav(1, 22050, 39, 5), false},
        {"removed", "remove", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDir dir;
        const std::string path = dir.file("s.wav");
        memo_write(path, first);
        auto decoded = decode_sample_file(path);
        ASSERT_TRUE(std::holds_alternative<SamplePtr>(decoded));
        const SamplePtr held = std::get<SamplePtr>(decoded);
        expect_plain_values(held, path);
        const std::string then = row.then;
        if (then == "write") {
            memo_write(path, row.bytes);
        } else if (then == "rename") {
            memo_write(dir.file("new.wav"), row.bytes);
            fs::rename(dir.file("new.wav"), path);
        } else if (then == "remove") {
            fs::remove(path);
        }
        auto again = decode_sample_file(path);
        if (then == "remove") {
            EXPECT_TRUE(std::holds_alternative<std::string>(again));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<SamplePtr>(again));
        const SamplePtr& got = std::get<SamplePtr>(again);
        expect_plain_values(got, path);
        EXPECT_EQ(got == held, row.kept);
        // The first sample is the first bytes' whatever the file became.
        EXPECT_EQ(held->frames(), 40u);
    }
}

// A plain file is read through one descriptor, its head and then the rest:
// files shorter than the head, ending on either side of it, of the sizes
// the text grows through, with a stray byte past the codes, cut short of
// their data chunk's length, and past the bound of kept files, each give
// the values their bytes decode to, read both times whole.
TEST(SampleMemo, PlainFilesOfEverySizeAreReadWhole) {
    const struct {
        const char* what;
        std::uint32_t codes;
        bool stray_byte;
        std::uint32_t cut;  // codes the data chunk claims that the file lacks
    } rows[] = {
        {"one code", 1, false, 0},
        {"one code and a stray byte", 1, true, 0},
        {"two bytes short of the head", 2026, false, 0},
        {"a byte short of the head", 2026, true, 0},
        {"a byte past the head", 2028, false, 0},
        {"two bytes past the head", 2028, true, 0},
        {"twice the head", 4076, true, 0},
        {"a frame past 64 KiB", 32747, true, 0},
        {"cut short of its data chunk", 3000, false, 700},
        {"past the bound of kept files", static_cast<std::uint32_t>(kSampleMemoFileBytes / 2), true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDir dir;
        const std::string path = dir.file("s.wav");
        std::string bytes = memo_wav(1, 44100, row.codes + row.cut, 7);
        bytes.resize(bytes.size() - 2 * row.cut);
        if (row.stray_byte) bytes.push_back('\x5a');
        memo_write(path, bytes);
        ASSERT_EQ(fs::file_size(path), bytes.size());
        for (int load = 0; load < 2; ++load) {
            auto d = decode_sample_file(path);
            ASSERT_TRUE(std::holds_alternative<SamplePtr>(d)) << std::get<std::string>(d);
            expect_plain_values(std::get<SamplePtr>(d), path);
            EXPECT_EQ(std::get<SamplePtr>(d)->frames(), row.codes);
        }
    }
}

// A kept sample is let go with the last sampler that holds it: the file is
// then decoded again, and the memo holds no path whose sample is gone.
TEST(SampleMemo, ASampleLetGoIsDecodedAgain) {
    test::TempDir dir;
    const std::string path = dir.file("s.wav");
    memo_write(path, memo_wav(2, 48000, 64, 9));
    const std::size_t before = sample_memo_size();
    std::weak_ptr<const DecodedSample> first;
    {
        auto d = decode_sample_file(path);
        ASSERT_TRUE(std::holds_alternative<SamplePtr>(d));
        first = std::get<SamplePtr>(d);
        EXPECT_EQ(sample_memo_size(), before + 1);
    }
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(sample_memo_size(), before);
    auto d = decode_sample_file(path);
    ASSERT_TRUE(std::holds_alternative<SamplePtr>(d));
    expect_plain_values(std::get<SamplePtr>(d), path);
}

// A file over the bound is decoded for each sampler, its bytes not held,
// and gives its values each time; one at the bound is kept.
TEST(SampleMemo, OnlyFilesWithinTheBoundAreKept) {
    test::TempDir dir;
    const std::uint32_t at_bound = static_cast<std::uint32_t>((kSampleMemoFileBytes - 44) / 2);
    const struct {
        std::uint32_t codes;
        bool kept;
    } rows[] = {{at_bound, true}, {at_bound + 1, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.codes);
        const std::string path = dir.file("long.wav");
        memo_write(path, memo_wav(1, 48000, row.codes, 11));
        ASSERT_EQ(fs::file_size(path) <= kSampleMemoFileBytes, row.kept);
        auto a = decode_sample_file(path), b = decode_sample_file(path);
        ASSERT_TRUE(std::holds_alternative<SamplePtr>(a));
        ASSERT_TRUE(std::holds_alternative<SamplePtr>(b));
        EXPECT_EQ(std::get<SamplePtr>(a) == std::get<SamplePtr>(b), row.kept);
        expect_plain_values(std::get<SamplePtr>(b), path);
    }
}

// Two patches of one file, as an import's sampler and a bounce's engine
// load them, share its sample; a patch loaded after the file changed has
// the new values while the first two keep theirs.
TEST(SampleMemo, PatchesOfOneFileShareItsSampleUntilItChanges) {
    test::TempDir dir;
    const std::string path = dir.file("drum.wav");
    memo_write(path, memo_wav(1, 44100, 300, 1));
    SamplerConfig cfg;
    Zone z;
    z.file = path;
    cfg.zones.push_back(z);
    const std::string patch = write_sampler_config(cfg);
    auto load = [&] {
        auto loaded = Sampler::load_patch(patch, 48000, std::nullopt);
        EXPECT_TRUE(std::holds_alternative<std::unique_ptr<Sampler>>(loaded));
        return std::move(std::get<std::unique_ptr<Sampler>>(loaded));
    };
    const std::unique_ptr<Sampler> a = load(), b = load();
    ASSERT_TRUE(a->samples()[0]);
    EXPECT_EQ(a->samples()[0], b->samples()[0]);
    expect_plain_values(a->samples()[0], path);
    const std::string old_path = dir.file("old.wav");
    fs::copy_file(path, old_path);
    memo_write(path, memo_wav(1, 44100, 300, 2));
    const std::unique_ptr<Sampler> c = load();
    ASSERT_TRUE(c->samples()[0]);
    EXPECT_NE(c->samples()[0], a->samples()[0]);
    expect_plain_values(c->samples()[0], path);
    expect_plain_values(a->samples()[0], old_path);
    expect_plain_values(b->samples()[0], old_path);
}

// Samplers built on several threads at once (a bounce's engine beside
// the live one's loads) each get the file's values, whether they decode it
// or take the sample another kept.
TEST(SampleMemo, ThreadsLoadingOneFileGetItsValues) {
    test::TempDir dir;
    const std::string path = dir.file("pad.wav");
    memo_write(path, memo_wav(2, 32000, 2000, 3));
    std::vector<SamplePtr> got(4 * 25);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < 25; ++i) {
                auto d = decode_sample_file(path);
                if (auto* s = std::get_if<SamplePtr>(&d)) got[t * 25 + i] = *s;
                // Every few loads the samples are let go, so that threads
                // also decode and keep the file while others look it up.
                if (i % 5 == 4)
                    for (std::size_t k = t * 25; k < t * 25 + i; ++k) got[k].reset();
            }
        });
    for (std::thread& th : threads) th.join();
    for (std::size_t k = 0; k < got.size(); ++k)
        if (k % 25 == 24 || got[k]) expect_plain_values(got[k], path);
}

}  // namespace
}  // namespace tovu::daw
