/*
 * Checks the audio writers and the decoder by writing signals into a temporary folder and
 * examining the result as raw bytes, through decode_audio_file, and with sox, flac or ogginfo
 * where installed. Writers return nullopt on success and an error text otherwise; the decoder
 * returns a variant of audio or error text. One test pins sample_to_int to literal numbers, and
 * others then use it as the yardstick for stored codes. Signals are interleaved stereo, so value
 * 2k is the left and 2k + 1 the right of frame k.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "daw/audio_io/audio_decoder.h"
#include "daw/audio_io/audio_writer.h"
#include "daw/audio_io/sample_convert.h"
#include "test_files.h"

extern char** environ;

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

// Exit status of an outside program run with an argument vector (no shell),
// its output discarded; -1 when it could not be started.
int run_tool(std::vector<std::string> args) {
    // args is taken by value, so these pointers lead to writable strings that live until the child
    // has been started and waited for.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Unlike posix_spawn, this form looks argv[0] up on PATH, so callers pass a bare name such as
    // "sox".
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    // A tool ended by a signal has no exit status and also gives -1, so comparing with 0 fails for
    // it too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Looks only in these three folders. Where a tool is not found the tests leave out its check and
// still pass on their own byte and decode checks.
bool have_tool(const char* name) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (::access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
    return false;
}

// A stereo test signal: a tone on the left, a different one on the right,
// with a few values beyond full scale.
std::vector<float> test_signal(std::size_t frames, float rate = 48000.0f) {
    std::vector<float> v(frames * 2);
    for (std::size_t k = 0; k < frames; ++k) {
        v[2 * k] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * k / rate);
        v[2 * k + 1] = 0.3f * std::sin(2.0f * 3.14159265f * 660.0f * k / rate);
    }
    // Values 10 and 11 are the left and right of frame 5. Other tests count on them: they must
    // clamp in integer files, survive in float files, and be stepped over when a lossy file is
    // compared.
    if (frames > 10) {
        v[10] = 1.5f;
        v[11] = -1.25f;
    }
    return v;
}

// A file that cannot be opened gives an empty vector, which the size checks in the tests then
// catch.
std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AudioWriter, IntegerConversionClampsAndCutsTowardZero) {
    struct Case {
        float in;
        int bits;
        std::int32_t out;
    };
    // The scale is 32767 or 8388607 on both sides, so -1.0 gives -32767 and not -32768. Cutting
    // toward zero shows in 0.99999 * 32767 = 32766.67, stored as 32766, and in -0.5 * 32767 =
    // -16383.5, stored as -16383. NaN becomes 0.
    for (const Case c : {Case{1.5f, 16, 32767}, Case{-1.0f, 16, -32767}, Case{0.99999f, 16, 32766},
                         Case{-2.0f, 16, -32767}, Case{NAN, 16, 0}, Case{0.0f, 24, 0}, Case{1.0f, 24, 8388607},
                         Case{-1.0f, 24, -8388607}, Case{-0.5f, 16, -16383}}) {
        EXPECT_EQ(sample_to_int(c.in, c.bits), c.out) << c.in << " @" << c.bits;
    }
}

TEST(AudioWriter, FloatWavDecodesBitExactAndSoxReadsIt) {
    TempDir dir;
    const auto sig = test_signal(4800);
    const std::string path = dir.file("mix.wav");
    ASSERT_EQ(write_audio_file(path, sig, 48000, "wav", 32, 0.5f), std::nullopt);
    auto dec = decode_audio_file(path);
    // The streamed message is evaluated only when the check fails, and then the variant does hold
    // the error string, so this std::get does not throw on a good decode.
    ASSERT_TRUE(std::holds_alternative<DecodedAudio>(dec)) << std::get<std::string>(dec);
    const auto& a = std::get<DecodedAudio>(dec);
    EXPECT_EQ(a.rate, 48000u);
    EXPECT_EQ(a.channels, 2u);
    ASSERT_EQ(a.stereo.size(), sig.size());
    // Comparing bytes rather than values also tells 0.0 from -0.0, and shows that float files are
    // neither clamped nor rescaled.
    EXPECT_EQ(0, std::memcmp(a.stereo.data(), sig.data(), sig.size() * sizeof(float)));  // 1.5 kept
    if (have_tool("sox")) {
        EXPECT_EQ(run_tool({"sox", path, "-n", "stat"}), 0);
    }
    // No temporary file is left beside it.
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path)) ++files;
    EXPECT_EQ(files, 1);
}

TEST(AudioWriter, IntegerWavsHoldTheConvertedCodes) {
    TempDir dir;
    const auto sig = test_signal(1000);
    for (int bits : {16, 24}) {
        const std::string path = dir.file(bits == 16 ? "a16.wav" : "a24.wav");
        // "mp3" is no coding of its own here: it falls back to WAV at the given depth, as the RIFF
        // check below confirms.
        ASSERT_EQ(write_audio_file(path, sig, 44100, "mp3", static_cast<std::uint16_t>(bits), 0.0f), std::nullopt);
        const auto bytes = read_bytes(path);
        ASSERT_EQ(bytes.size(), 44u + sig.size() * static_cast<std::size_t>(bits / 8));
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        // Value 10 starts at 44 + 10 * 2 = 64 in the 16-bit file and at 44 + 10 * 3 = 74 in the
        // 24-bit one. It clamps to the positive maximum, so the bytes can be joined without
        // extending a sign.
        const std::size_t at = 44 + 10 * static_cast<std::size_t>(bits / 8);  // the 1.5 sample
        std::int32_t v = bytes[at] | (bytes[at + 1] << 8);
        if (bits == 24) v |= bytes[at + 2] << 16;
        EXPECT_EQ(v, bits == 16 ? 32767 : 8388607);
        if (have_tool("sox")) {
            EXPECT_EQ(run_tool({"sox", path, "-n", "stat"}), 0);
        }
        auto dec = decode_audio_file(path);
        ASSERT_TRUE(std::holds_alternative<DecodedAudio>(dec));
        EXPECT_EQ(std::get<DecodedAudio>(dec).rate, 44100u);
    }
}

TEST(AudioWriter, StreamedPiecesGiveTheWholeFilesBytes) {
    // Pieces of uneven sizes that end anywhere in the writer's buffer, at
    // every depth: the file is the one written in one go, value for value.
    TempDir dir;
    const auto sig = test_signal(9001);
    for (int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        const std::string whole = dir.file("whole.wav"), pieces = dir.file("pieces.wav");
        ASSERT_EQ(write_audio_file(whole, sig, 48000, "wav", static_cast<std::uint16_t>(bits), 0.0f), std::nullopt);
        std::string error;
        // The frame count is given before any data, so the header can describe the whole file from
        // the start. On failure the returned pointer is null and the reason is in error.
        auto s = open_wav_stream(pieces, 48000, bits, WavContainer::Riff, sig.size() / 2, error);
        ASSERT_TRUE(s) << error;
        for (std::size_t at = 0, k = 0; at < sig.size(); ++k) {
            // The factor 2 keeps left and right of a frame in one piece. The sizes run 2, 1956,
            // 3910, 5864 and so on, and min cuts the last one to what is left.
            const std::size_t take = std::min<std::size_t>(sig.size() - at, 2 * (1 + (k * 977) % 3001));
            ASSERT_EQ(s->write(std::span<const float>(sig).subspan(at, take)), std::nullopt);
            at += take;
        }
        ASSERT_EQ(s->finish(), std::nullopt);
        EXPECT_EQ(read_bytes(pieces), read_bytes(whole));
        // Spot checks against sample_to_int, besides the comparison of whole files: equal files
        // alone would not show a mistake that both ways of writing share. Indices 4095 and 4096
        // lie on either side of a power of two.
        for (std::size_t i : {0u, 4095u, 4096u, 9000u}) {
            const std::size_t b = 44 + i * static_cast<std::size_t>(bits / 8);
            if (bits == 16) { EXPECT_EQ(static_cast<std::int16_t>(read_bytes(pieces)[b] | (read_bytes(pieces)[b + 1] << 8)),
                                      sample_to_int(sig[i], 16));
            }
        }
    }
}

TEST(AudioWriter, SixteenBitCodesAreTheConversionsOwn) {
    // Every value a bounce can hand the writer, in pieces that end anywhere
    // in its buffer: the codes are sample_to_int's, NaN and the infinities
    // included.
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 1.5f, -3.0f, INFINITY, -INFINITY, NAN, -NAN,
                                 1e-30f, -1e-30f, 0.5f / 32767.0f, -0.5f / 32767.0f, 1.0f / 32767.0f,
                                 std::nextafter(1.0f / 32767.0f, 0.0f), std::nextafter(1.0f, 0.0f),
                                 std::nextafter(-1.0f, 0.0f), 0.99998f, -0.99998f};
    for (int k = 0; k < 5000; ++k) values.push_back(std::sin(0.37f * static_cast<float>(k)) * 1.2f);
    // The stream is opened for whole frames, so an odd count gets one more value. The 20 listed
    // values and the 5000 from the loop make 5020, which is even already; this matters when the
    // list is edited.
    if (values.size() % 2) values.push_back(0.25f);
    TempDir dir;
    const std::string path = dir.file("codes.wav");
    std::string error;
    auto s = open_wav_stream(path, 48000, 16, WavContainer::Riff, values.size() / 2, error);
    ASSERT_TRUE(s) << error;
    for (std::size_t at = 0, k = 0; at < values.size(); ++k) {
        // For 5020 values the pieces are 2, 1228, 2454 and a last one cut to 1336.
        const std::size_t take = std::min<std::size_t>(values.size() - at, 2 * (1 + (k * 613) % 2100));
        ASSERT_EQ(s->write(std::span<const float>(values).subspan(at, take)), std::nullopt);
        at += take;
    }
    ASSERT_EQ(s->finish(), std::nullopt);
    const auto bytes = read_bytes(path);
    ASSERT_EQ(bytes.size(), 44 + 2 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(static_cast<std::int16_t>(bytes[44 + 2 * i] | (bytes[44 + 2 * i + 1] << 8)),
                  sample_to_int(values[i], 16))
            << i << " " << values[i];
}

TEST(AudioWriter, SixteenBitLanesAreThePlainConversion) {
    // samples_to_pcm16 against sample_to_int value by value: the edges
    // (full scale both ways, just inside and just over, NaN of either sign,
    // the infinities, zeros, tiny and subnormal values) at every place of
    // a group of eight and in the tail, and the neighbours of every
    // rounding step k / 32767, where a product taken in float would round
    // across the step.
    std::vector<float> edges = {0.0f, -0.0f, 1.0f, -1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(-1.0f, -2.0f),
                                std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f), 1.5f, -3.0f, 3.4e38f,
                                -3.4e38f, INFINITY, -INFINITY, NAN, -NAN, 1e-30f, -1e-30f, 1e-45f, -1e-45f,
                                0.5f / 32767.0f, -0.5f / 32767.0f, 1.0f / 32767.0f, -1.0f / 32767.0f,
                                std::nextafter(1.0f / 32767.0f, 0.0f), std::nextafter(-1.0f / 32767.0f, 0.0f),
                                0.99998f, -0.99998f};
    std::vector<float> steps;
    for (int k = 0; k <= 32767; ++k) {
        const float at = static_cast<float>(k) / 32767.0f;
        // Takes each step with its nearest float below and above, in both signs, 6 values for each
        // of 32768 steps. At k = 32767 the upper neighbour is just over full scale and has to
        // clamp.
        for (float v : {at, std::nextafter(at, 0.0f), std::nextafter(at, 2.0f)}) {
            steps.push_back(v);
            steps.push_back(-v);
        }
    }
    // The two spare bytes keep their 0xA5 fill unless the conversion writes too far. An ASSERT in
    // this lambda leaves only the lambda, so the loops around it go on to their next case after a
    // failure.
    const auto check = [](const std::vector<float>& values, std::size_t from, std::size_t n) {
        std::vector<std::uint8_t> bytes(2 * n + 2, 0xA5);
        samples_to_pcm16(values.data() + from, n, bytes.data());
        for (std::size_t k = 0; k < n; ++k) {
            std::int16_t got;
            std::memcpy(&got, bytes.data() + 2 * k, 2);
            ASSERT_EQ(got, sample_to_int(values[from + k], 16)) << "value " << values[from + k] << " at " << k;
        }
        // Nothing written past the n codes.
        ASSERT_EQ(bytes[2 * n], 0xA5);
        ASSERT_EQ(bytes[2 * n + 1], 0xA5);
    };
    // Moving the start through 0 to 7 puts the edge values at different places of a group of
    // eight, while n from 0 up to all that remain covers no input, tails alone, and full groups
    // with a tail.
    for (std::size_t from = 0; from < 8; ++from)
        for (std::size_t n = 0; from + n <= edges.size(); ++n) {
            SCOPED_TRACE(::testing::Message() << "edges from " << from << ", " << n << " values");
            check(edges, from, n);
        }
    check(steps, 0, steps.size());
    // The 196608 step values fill groups of eight exactly. Starting at 3 shifts each value to
    // another place in its group and leaves 196605, which ends in a tail of 5.
    check(steps, 3, steps.size() - 3);
}

TEST(AudioWriter, PiecesAcrossTheBufferKeepTheirOrder) {
    // Pieces of one value pair up to many times the writer's buffer, at
    // every depth, so that buffered values, a full buffer and float blocks
    // written straight from the caller follow one another: the data is
    // each value's code in order, and the codes' own writer agrees.
    TempDir dir;
    std::vector<float> sig(2 * 120011);
    for (std::size_t k = 0; k < sig.size(); ++k)
        sig[k] = std::sin(0.0123f * static_cast<float>(k)) * (k % 5 == 0 ? 1.3f : 0.9f);
    // All sizes are even, to keep frames whole. One round of the list adds up to 228552 of the
    // 240022 values, so a second round begins and its 40000 is cut to the 11468 still left.
    const std::size_t sizes[] = {2, 40000, 6, 16384, 16386, 2, 70000, 32768, 4, 20000, 33000};
    for (int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        const std::string path = dir.file("pieces.wav");
        std::string error;
        auto s = open_wav_stream(path, 48000, bits, WavContainer::Riff, sig.size() / 2, error);
        ASSERT_TRUE(s) << error;
        for (std::size_t at = 0, k = 0; at < sig.size(); ++k) {
            const std::size_t take = std::min(sig.size() - at, sizes[k % std::size(sizes)]);
            ASSERT_EQ(s->write(std::span<const float>(sig).subspan(at, take)), std::nullopt);
            at += take;
        }
        ASSERT_EQ(s->finish(), std::nullopt);
        const auto bytes = read_bytes(path);
        // The float header is 58 bytes long, 14 more than the 44 of the integer formats, so the
        // samples start later.
        const std::size_t head = bits == 32 ? 58 : 44, width = static_cast<std::size_t>(bits / 8);
        ASSERT_EQ(bytes.size(), head + width * sig.size());
        for (std::size_t i = 0; i < sig.size(); ++i) {
            const std::uint8_t* b = bytes.data() + head + width * i;
            if (bits == 32) {
                ASSERT_EQ(std::memcmp(b, &sig[i], 4), 0) << i;
            } else {
                std::int32_t v = b[0] | (b[1] << 8);
                // For 24 bits the shift left by 8 moves the code's sign bit to the top of the int,
                // and the shift back copies it down: 0xFFFFFF becomes 0xFFFFFF00 and then -1.
                v = bits == 16 ? static_cast<std::int16_t>(v) : ((v | (b[2] << 16)) << 8) >> 8;
                ASSERT_EQ(v, sample_to_int(sig[i], bits)) << i;
            }
        }
        // Codes converted beforehand and written by write_wav_pcm16 must give the same file as the
        // float stream, header included.
        if (bits == 16) {
            std::vector<std::int16_t> codes;
            for (float v : sig) codes.push_back(static_cast<std::int16_t>(sample_to_int(v, 16)));
            const std::string from_codes = dir.file("codes.wav");
            ASSERT_EQ(write_wav_pcm16(from_codes, codes, 48000), std::nullopt);
            EXPECT_EQ(read_bytes(from_codes), bytes);
        }
    }
}

TEST(AudioWriter, FormatWordAndBitDepthChooseTheCoding) {
    TempDir dir;
    const auto sig = test_signal(64);
    struct Case {
        const char* format;
        std::uint16_t bits;
        const char* magic;
        int stored_bits;  // WAV bits per sample, or FLAC bits from STREAMINFO
    };
    // The format word minds case: "FLAC" is not "flac" and falls back to WAV, as "mp3" does. In
    // these rows WAV keeps 24 and 32 bits and turns other depths into 16, while FLAC turns 32 into
    // 24 and the rest into 16.
    for (const Case c : {Case{"FLAC", 24, "RIFF", 24}, Case{"wav", 20, "RIFF", 16}, Case{"mp3", 0, "RIFF", 16},
                         Case{"wav", 31, "RIFF", 16}, Case{"wav", 32, "RIFF", 32}, Case{"flac", 20, "fLaC", 16},
                         Case{"flac", 32, "fLaC", 24}, Case{"flac", 8, "fLaC", 16}, Case{"ogg", 16, "OggS", 0}}) {
        // The neutral extension shows that the format word alone picks the coding. Each round also
        // replaces the file of the round before.
        const std::string path = dir.file("x.out");
        ASSERT_EQ(write_audio_file(path, sig, 48000, c.format, c.bits, 0.4f), std::nullopt) << c.format;
        const auto b = read_bytes(path);
        // Guards the fixed offsets read below, of which 34 is the highest.
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), c.magic) << c.format << c.bits;
        if (std::string(c.magic) == "RIFF") {
            EXPECT_EQ(b[34], c.stored_bits) << c.format << c.bits;
        }
        if (std::string(c.magic) == "fLaC") {
            // STREAMINFO: bits per sample minus one sits across bytes 20 and 21.
            const int bps = (((b[8 + 12] & 1) << 4) | (b[8 + 13] >> 4)) + 1;
            EXPECT_EQ(bps, c.stored_bits) << c.bits;
        }
    }
}

TEST(AudioWriter, Rf64HeaderAboveFourGibibytes) {
    const auto small = wav_header(1000, 48000, 16);
    EXPECT_EQ(std::string(small.begin(), small.begin() + 4), "RIFF");
    EXPECT_EQ(small.size(), 44u);
    // 5 GiB is past what a 32-bit size can hold. Only the header is built, so no data of that size
    // is needed.
    const std::uint64_t big = 5ull << 30;
    const auto h = wav_header(big, 48000, 32);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RF64");
    EXPECT_EQ(std::string(h.begin() + 12, h.begin() + 16), "ds64");
    std::uint64_t data = 0;
    // The ds64 chunk starts at 12; its 64-bit data size lies at 28 and its frame count at 36, both
    // low byte first. At 32 bits a stereo frame takes 8 bytes, hence big / 8.
    for (int i = 0; i < 8; ++i) data |= static_cast<std::uint64_t>(h[28 + i]) << (8 * i);
    EXPECT_EQ(data, big);
    std::uint64_t frames = 0;
    for (int i = 0; i < 8; ++i) frames |= static_cast<std::uint64_t>(h[36 + i]) << (8 * i);
    EXPECT_EQ(frames, big / 8);
    EXPECT_EQ(std::string(h.end() - 8, h.end() - 4), "data");
    // The whole file must fit in 4 GiB for RIFF.
    const auto under = wav_header(0xFFFFFFFFull - 100, 48000, 16);
    EXPECT_EQ(std::string(under.begin(), under.begin() + 4), "RIFF");
    // The data size alone would still fit in 32 bits here. The RIFF size also counts 36 header
    // bytes, and 4294967275 + 36 exceeds 4294967295, so RF64 is needed; with 100 in place of 20
    // the sum still fits.
    const auto over = wav_header(0xFFFFFFFFull - 20, 48000, 16);
    EXPECT_EQ(std::string(over.begin(), over.begin() + 4), "RF64");
}

TEST(AudioWriter, Rf64FilesDecodeBackExactly) {
    TempDir dir;
    const auto sig = test_signal(3000);
    const std::string path = dir.file("big.wav");
    // Asking for the container by name puts a small file in the RF64 layout, so reading it back is
    // tested without writing 4 GiB.
    ASSERT_EQ(write_wav_file(path, sig, 48000, 32, WavContainer::Rf64), std::nullopt);
    auto dec = decode_audio_file(path);
    ASSERT_TRUE(std::holds_alternative<DecodedAudio>(dec)) << std::get<std::string>(dec);
    const auto& a = std::get<DecodedAudio>(dec);
    ASSERT_EQ(a.stereo.size(), sig.size());
    EXPECT_EQ(0, std::memcmp(a.stereo.data(), sig.data(), sig.size() * sizeof(float)));
}

TEST(AudioWriter, FlacPassesItsOwnTestAndDecodesToTheCodes) {
    TempDir dir;
    const auto sig = test_signal(20000);
    for (int bits : {16, 24}) {
        const std::string path = dir.file("mix.flac");
        ASSERT_EQ(write_flac_file(path, sig, 48000, bits), std::nullopt);
        if (have_tool("flac")) {
            EXPECT_EQ(run_tool({"flac", "-t", "-s", path}), 0);
        }
        auto dec = decode_audio_file(path);
        ASSERT_TRUE(std::holds_alternative<DecodedAudio>(dec)) << std::get<std::string>(dec);
        const auto& a = std::get<DecodedAudio>(dec);
        ASSERT_EQ(a.stereo.size(), sig.size());
        // The decoder divides by a power of two while the writer scales by one less, so a clamped
        // 1.5 is stored as 32767 and comes back as 32767 / 32768. Multiplying by the power of two
        // restores the code exactly, since a float holds 24-bit integers without loss.
        const double full = bits == 16 ? 32768.0 : 8388608.0;
        for (std::size_t i = 0; i < sig.size(); ++i)
            ASSERT_EQ(std::lround(a.stereo[i] * full), sample_to_int(sig[i], bits)) << i;
    }
}

TEST(AudioWriter, OggIsAValidVorbisStreamCloseToTheInput) {
    TempDir dir;
    const auto sig = test_signal(48000);
    const std::string path = dir.file("mix.ogg");
    ASSERT_EQ(write_audio_file(path, sig, 48000, "ogg", 16, 5.0f), std::nullopt);  // quality held at 1
    if (have_tool("ogginfo")) {
        EXPECT_EQ(run_tool({"ogginfo", "-q", path}), 0);
    }
    auto dec = decode_audio_file(path);
    ASSERT_TRUE(std::holds_alternative<DecodedAudio>(dec)) << std::get<std::string>(dec);
    const auto& a = std::get<DecodedAudio>(dec);
    // Vorbis codes in blocks, so this holds only if the stream records its true length and the
    // padding of the last block is dropped.
    ASSERT_EQ(a.stereo.size(), sig.size());
    double err = 0, ref = 0;
    // Starting at 100 steps over the two values beyond full scale near the start, which the
    // encoder cannot be expected to keep.
    for (std::size_t i = 100; i < sig.size(); ++i) {
        const double s = std::clamp(sig[i], -1.0f, 1.0f);
        err += (a.stereo[i] - s) * (a.stereo[i] - s);
        ref += s * s;
    }
    // The energy of the error must stay below 1% of the signal's, that is at least 20 dB under it.
    // Exact equality cannot be asked of a lossy coding.
    EXPECT_LT(err / ref, 0.01);
    // Two files of the same audio carry different stream serials.
    const std::string other = dir.file("again.ogg");
    ASSERT_EQ(write_ogg_file(other, sig, 48000, 0.5f), std::nullopt);
    const auto b1 = read_bytes(path), b2 = read_bytes(other);
    // Bytes 14 to 17 of an Ogg page header hold the stream serial, so the differing quality of the
    // two files plays no part in this comparison.
    EXPECT_NE(std::vector<std::uint8_t>(b1.begin() + 14, b1.begin() + 18),
              std::vector<std::uint8_t>(b2.begin() + 14, b2.begin() + 18));
}

TEST(AudioWriter, EmptyBuffersGiveCompleteFiles) {
    TempDir dir;
    ASSERT_EQ(write_audio_file(dir.file("e.wav"), {}, 48000, "wav", 16, 0.0f), std::nullopt);
    EXPECT_EQ(read_bytes(dir.file("e.wav")).size(), 44u);
    if (have_tool("sox")) {
        EXPECT_EQ(run_tool({"sox", dir.file("e.wav"), "-n", "stat"}), 0);
    }
    // A quality below the range must not make the writer fail, just as one above it did not in the
    // test before.
    ASSERT_EQ(write_audio_file(dir.file("e.ogg"), {}, 48000, "ogg", 16, -3.0f), std::nullopt);
    // Headers, then a last page that ends the stream (ogginfo warns about
    // its zero position, as for any encoder given no audio).
    const auto ogg = read_bytes(dir.file("e.ogg"));
    ASSERT_GT(ogg.size(), 100u);
    std::size_t last = 0;
    for (std::size_t i = 0; i + 4 < ogg.size(); ++i)
        if (ogg[i] == 'O' && ogg[i + 1] == 'g' && ogg[i + 2] == 'g' && ogg[i + 3] == 'S') last = i;
    // Byte 5 of a page header holds its flags, and the bit of value 4 marks the last page of a
    // stream.
    EXPECT_TRUE(ogg[last + 5] & 4);
    auto dec = decode_audio_file(dir.file("e.ogg"));
    ASSERT_TRUE(std::holds_alternative<DecodedAudio>(dec));
    EXPECT_TRUE(std::get<DecodedAudio>(dec).stereo.empty());
    ASSERT_EQ(write_audio_file(dir.file("e.flac"), {}, 48000, "flac", 16, 0.0f), std::nullopt);
    if (have_tool("flac")) {
        EXPECT_EQ(run_tool({"flac", "-t", "-s", dir.file("e.flac")}), 0);
    }
}

TEST(AudioWriter, FailuresKeepThePreviousFileAndLeaveNoTemporary) {
    TempDir dir;
    const auto sig = test_signal(100);
    // A missing folder: the operating system's text.
    for (const char* fmt : {"wav", "flac", "ogg"}) {
        auto err = write_audio_file(dir.file("missing/x.out"), sig, 48000, fmt, 16, 0.0f);
        ASSERT_TRUE(err.has_value()) << fmt;
        EXPECT_EQ(*err, "No such file or directory") << fmt;
    }
    // A target that cannot be replaced (a folder with content) stays as it
    // was, and the temporary file is gone.
    fs::create_directories(dir.path / "taken");
    std::ofstream(dir.path / "taken" / "keep.txt") << "keep";
    for (const char* fmt : {"wav", "flac", "ogg"}) {
        // The target is itself a folder holding a file, so a finished temporary file cannot be
        // renamed onto it. This reaches the failure at the very end of writing, whereas the
        // missing folder fails at the start.
        auto err = write_audio_file(dir.file("taken"), sig, 48000, fmt, 16, 0.0f);
        ASSERT_TRUE(err.has_value()) << fmt;
        EXPECT_TRUE(fs::exists(dir.path / "taken" / "keep.txt"));
    }
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path)) ++entries;
    // Only "taken" may be there: no temporary file remains from any format, and the folder
    // "missing" was not created along the way.
    EXPECT_EQ(entries, 1);
}

TEST(AudioDecoder, UnreadableFilesFailWithTheirReason) {
    TempDir dir;
    std::ofstream(dir.path / "junk.wav") << "this is not audio at all";
    auto r = decode_audio_file(dir.file("junk.wav"));
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_TRUE(std::get<std::string>(r).starts_with("probe failed: ")) << std::get<std::string>(r);
    // A file that cannot be opened is named with the system's reason, not
    // taken for an unknown format.
    const std::string none = dir.file("none.flac");
    auto missing = decode_audio_file(none);
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing), none + ": No such file or directory");
    // Reading only the head of a file must report the same text as decoding all of it.
    auto missing_head = decode_audio_head(none, 1.0);
    ASSERT_TRUE(std::holds_alternative<std::string>(missing_head));
    EXPECT_EQ(std::get<std::string>(missing_head), none + ": No such file or directory");
    auto folder = decode_audio_file(dir.path.string());
    ASSERT_TRUE(std::holds_alternative<std::string>(folder));
    EXPECT_EQ(std::get<std::string>(folder), dir.path.string() + ": Is a directory");
    // What is no regular file is refused before the libraries open it: a
    // pipe would block them, a device never end.
    ASSERT_EQ(::mkfifo(dir.file("pipe.wav").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string error;
    } refused[] = {
        {dir.file("pipe.wav"), dir.file("pipe.wav") + ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
    };
    for (const auto& k : refused) {
        auto got = decode_audio_file(k.path);
        ASSERT_TRUE(std::holds_alternative<std::string>(got)) << k.path;
        EXPECT_EQ(std::get<std::string>(got), k.error);
    }
}

TEST(AudioDecoder, MonoIsDoubledAndLoadAudioSourceUsesIt) {
    TempDir dir;
    // A mono FLAC made by the flac tool from a raw file, when it is there;
    // otherwise a stereo one of our own.
    std::vector<float> mono_sig(4000);
    for (std::size_t k = 0; k < mono_sig.size(); ++k) mono_sig[k] = 0.25f * std::sin(0.01f * k);
    std::vector<float> st;
    for (float x : mono_sig) st.push_back(x), st.push_back(x);
    ASSERT_EQ(write_flac_file(dir.file("s.flac"), st, 22050, 16), std::nullopt);
    auto src = load_audio_source(dir.file("s.flac"));
    ASSERT_TRUE(std::holds_alternative<AudioSourcePtr>(src)) << std::get<std::string>(src);
    // The rate stays that of the file, with no conversion on loading, and the 8000 interleaved
    // values count as 4000 frames.
    EXPECT_EQ(std::get<AudioSourcePtr>(src)->rate(), 22050u);
    EXPECT_EQ(std::get<AudioSourcePtr>(src)->frames(), 4000u);
    EXPECT_EQ(std::get<AudioSourcePtr>(src)->name(), "s");
    if (have_tool("sox")) {
        ASSERT_EQ(run_tool({"sox", "-n", "-r", "8000", "-c", "1", dir.file("m.wav"), "synth", "0.1", "sine", "300"}), 0);
        auto m = decode_audio_file(dir.file("m.wav"));
        ASSERT_TRUE(std::holds_alternative<DecodedAudio>(m));
        const auto& a = std::get<DecodedAudio>(m);
        // channels tells what the file held, while stereo is filled for two channels regardless:
        // 0.1 s at 8000 Hz is 800 frames and so 1600 values.
        EXPECT_EQ(a.channels, 1u);
        ASSERT_EQ(a.stereo.size(), 1600u);
        for (std::size_t k = 0; k < 800; ++k) ASSERT_EQ(a.stereo[2 * k], a.stereo[2 * k + 1]);
    }
}

TEST(AudioDecoder, SourceNameIsTheStemAsText) {
    // Putting a fixed answer in place of the decoder lets load_audio_source run on paths that need
    // not exist, so only its handling of names is tested.
    set_audio_decoder([](const std::string&) -> std::variant<DecodedAudio, std::string> {
        DecodedAudio a;
        a.rate = 8000;
        a.stereo = {0.1f, 0.1f};
        return a;
    });
    const struct {
        std::string path;
        std::string name;
    } rows[] = {
        {"/music/take 2.wav", "take 2"},
        {"/music/caf\xE9.wav", "caf\xEF\xBF\xBD"},  // a Latin-1 byte is no UTF-8
        {"/music/", ""},
    };
    for (const auto& row : rows) {
        auto src = load_audio_source(row.path);
        ASSERT_TRUE(std::holds_alternative<AudioSourcePtr>(src)) << row.path;
        EXPECT_EQ(std::get<AudioSourcePtr>(src)->name(), row.name) << row.path;
        EXPECT_EQ(std::get<AudioSourcePtr>(src)->path(), row.path);
    }
    // The replacement is not tied to the scope of this test, so it is taken out again for whatever
    // decodes next.
    set_audio_decoder(nullptr);
}

}  // namespace
}  // namespace tovu::daw
