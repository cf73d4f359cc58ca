/*
 * Writes and reads RIFF/WAVE bytes in memory. Encoding scales the stereo signal to a wanted peak,
 * packs parameters and mesh as extra chunks and passes everything to the general writer. Decoding
 * goes over the same bytes twice: the audio decoder supplies the samples, then the chunk walk
 * finds the extra data. Failures while reading come back as a string in the variant.
 */
#include "body/wav_file.h"

#include <algorithm>
#include <cmath>

#include "body/mesh_chunk.h"
#include "daw/audio_io/audio_decoder.h"
#include "json/error.h"
#include "json/value.h"

namespace tovu::body {

// The size field counts the payload without the pad byte that keeps chunks at even offsets: 5
// bytes of data are stored as 8 + 5 + 1 = 14 bytes with size 5.
void wav_write_chunk(Bytes& out, std::string_view id, std::span<const std::uint8_t> data) {
    put_tag(out, id);
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

// The first channel sets the frame count; shorter channels are filled with silence and longer ones
// cut. An empty channel list still yields a valid header for one channel with no frames.
Bytes wav_write(std::uint32_t rate, const std::vector<std::vector<float>>& channels, std::uint32_t bits,
                const std::vector<WavChunk>& extra) {
    std::uint32_t nch = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(channels.size()));
    std::size_t frames = channels.empty() ? 0 : channels[0].size();
    if (bits != 24 && bits != 32) bits = 16;
    std::uint32_t bps = bits / 8;
    Bytes data;
    data.reserve(frames * nch * bps);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::uint32_t c = 0; c < nch; ++c) {
            float s = c < channels.size() && f < channels[c].size() ? channels[c][f] : 0.0f;
            // NaN has to be replaced before clamping, since clamp would let it through to the
            // integer casts.
            s = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
            if (bits == 32) {
                put_f32(data, s);
            } else if (bits == 24) {
                // The product is taken in double because a float cannot hold every 24-bit step
                // after scaling. The low three bytes of the two's complement value are stored: 1.0
                // becomes FF FF 7F and -1.0 becomes 01 00 80.
                auto v = static_cast<std::int32_t>(std::round(static_cast<double>(s) * 8388607.0));
                auto u = static_cast<std::uint32_t>(v);
                data.insert(data.end(), {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16)});
            } else {
                double r = std::clamp(std::round(static_cast<double>(s) * 32767.0), -32768.0, 32767.0);
                put_u16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(r)));
            }
        }
    Bytes body;
    put_tag(body, "WAVE");
    Bytes fmt;
    // Format tag 3 means IEEE float and 1 means integer PCM.
    put_u16(fmt, bits == 32 ? 3 : 1);
    put_u16(fmt, static_cast<std::uint16_t>(nch));
    put_u32(fmt, rate);
    // Bytes per second, for example 48000 * 2 * 3 = 288000 for 24-bit stereo.
    put_u32(fmt, rate * nch * bps);
    put_u16(fmt, static_cast<std::uint16_t>(bps * nch));
    put_u16(fmt, static_cast<std::uint16_t>(bits));
    wav_write_chunk(body, "fmt ", fmt);
    // Formats other than PCM carry a fact chunk with the number of frames per channel.
    if (bits == 32) {
        Bytes fact;
        put_u32(fact, static_cast<std::uint32_t>(frames));
        wav_write_chunk(body, "fact", fact);
    }
    wav_write_chunk(body, "data", data);
    for (const WavChunk& c : extra) wav_write_chunk(body, c.id, c.data);
    Bytes out;
    out.reserve(body.size() + 8);
    put_tag(out, "RIFF");
    // The RIFF size covers the WAVE tag and all chunks, but not the eight bytes of tag and size in
    // front.
    put_u32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The returned views point into f, so its bytes must outlive them.
std::variant<std::vector<WavChunkView>, std::string> wav_chunks_read(std::span<const std::uint8_t> f) {
    auto tag = [&](std::size_t at, std::string_view t) { return std::equal(t.begin(), t.end(), f.begin() + at); };
    if (f.size() < 12 || !tag(0, "RIFF") || !tag(8, "WAVE")) return std::string("not a RIFF/WAVE file");
    std::vector<WavChunkView> out;
    std::size_t off = 12;
    while (f.size() - off >= 8) {
        std::string id(reinterpret_cast<const char*>(f.data() + off), 4);
        // Held in 64 bits so that start + size cannot wrap for a huge size field.
        std::uint64_t size = get_u32(f.data() + off + 4);
        std::uint64_t start = off + 8;
        // A chunk that claims more than the file holds is cut at the end of the file instead of
        // being rejected.
        std::uint64_t end = std::min<std::uint64_t>(start + size, f.size());
        out.push_back({std::move(id), f.subspan(start, end - start)});
        std::uint64_t next = start + size + (size & 1);
        // Leaving here keeps off below f.size(), so the unsigned subtraction in the loop condition
        // cannot wrap.
        if (next >= f.size()) break;
        off = static_cast<std::size_t>(next);
    }
    return out;
}

// The chunk list dies on return, but the span refers to the caller's bytes and stays valid.
std::optional<std::span<const std::uint8_t>> wav_find_chunk(std::span<const std::uint8_t> file, std::string_view id) {
    auto walked = wav_chunks_read(file);
    if (auto* chunks = std::get_if<std::vector<WavChunkView>>(&walked))
        for (const WavChunkView& c : *chunks)
            if (c.id == id) return c.data;
    return std::nullopt;
}

// start lets a caller carry a running peak across several blocks; NaN samples are skipped.
float stereo_peak(const std::vector<float>& a, const std::vector<float>& b, float start) {
    float p = start;
    for (const auto* ch : {&a, &b})
        for (float s : *ch)
            if (!std::isnan(s)) p = std::max(p, std::fabs(s));
    return p;
}

// peak is the divisor and must not be zero. A peak of 0.45 gives a factor of 2, bringing the
// loudest sample to 0.9.
void stereo_scale_to_peak(std::vector<float>& a, std::vector<float>& b, float peak) {
    float k = 0.9f / peak;
    for (float& s : a) s *= k;
    for (float& s : b) s *= k;
}

// The louder channel sets one scale for both, which preserves the stereo balance: peak 0.5 and
// gain 0.9 give 1.8. A gain above 1 is clipped by wav_write. Without a mesh the TBMS chunk is left
// out.
Bytes body_wav_encode(const ParamMap& params, const std::vector<BodySource>& sources, const BodyMesh* mesh,
                      std::vector<float> left, std::vector<float> right, std::uint32_t rate, std::uint32_t bits,
                      float gain) {
    float peak = stereo_peak(left, right, 0.0f);
    // The floor keeps the scale finite for silence, which then stays zero.
    float scale = gain / std::max(peak, 1e-12f);
    for (float& s : left) s *= scale;
    for (float& s : right) s *= scale;
    std::vector<WavChunk> chunks;
    std::string js = body_params_json_text(params, sources);
    chunks.push_back({"TBDY", Bytes(js.begin(), js.end())});
    if (mesh) chunks.push_back({"TBMS", mesh_chunk_encode(*mesh)});
    std::vector<std::vector<float>> ch;
    ch.push_back(std::move(left));
    ch.push_back(std::move(right));
    return wav_write(rate, ch, bits, chunks);
}

std::variant<BodyWavContents, std::string> body_wav_decode(std::span<const std::uint8_t> file) {
    auto decoded = daw::decode_audio_bytes(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    if (auto* e = std::get_if<std::string>(&decoded)) return *e;
    daw::DecodedAudio& audio = std::get<daw::DecodedAudio>(decoded);
    BodyWavContents out;
    out.sample_rate = audio.rate;
    out.left.reserve(audio.stereo.size() / 2);
    out.right.reserve(audio.stereo.size() / 2);
    for (std::size_t i = 0; i + 1 < audio.stereo.size(); i += 2) {
        out.left.push_back(audio.stereo[i]);
        out.right.push_back(audio.stereo[i + 1]);
    }
    // An unsuccessful walk is not an error here: the sound is returned with params and mesh unset.
    auto walked = wav_chunks_read(file);
    if (auto* chunks = std::get_if<std::vector<WavChunkView>>(&walked)) {
        // A repeated chunk replaces the earlier one, whereas wav_find_chunk returns the first. One
        // unreadable TBMS or TBDY chunk fails the whole decode.
        for (const WavChunkView& c : *chunks) {
            if (c.id == "TBMS") {
                auto m = mesh_chunk_decode(c.data);
                if (auto* e = std::get_if<std::string>(&m)) return *e;
                out.mesh = std::move(std::get<BodyMesh>(m));
            } else if (c.id == "TBDY") {
                json::Value v;
                // The parser reports errors by throwing; they are turned into the string result
                // the caller expects.
                try {
                    v = json::parse(std::string_view(reinterpret_cast<const char*>(c.data.data()), c.data.size()));
                } catch (const json::ParseError& e) {
                    return "TBDY: " + std::string(e.what());
                }
                auto p = body_params_from_json(v);
                if (auto* e = std::get_if<std::string>(&p)) return *e;
                out.params = std::move(std::get<BodyParams>(p));
            }
        }
    }
    return out;
}

}  // namespace tovu::body
