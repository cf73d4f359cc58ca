#include <FLAC/stream_encoder.h>

#include <memory>
#include <system_error>

#include "daw/audio_io/audio_writer.h"
#include "daw/audio_io/sample_convert.h"
#include "platform/atomic_file.h"

namespace tovu::daw {

namespace {

struct EncoderFree {
    void operator()(FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete(e); }
};

FLAC__StreamEncoderWriteStatus to_memory(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                         uint32_t, uint32_t, void* client) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(client);
    try {
        out->insert(out->end(), buffer, buffer + bytes);
    } catch (...) {
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

std::string state_text(const FLAC__StreamEncoder* e) {
    return FLAC__stream_encoder_get_resolved_state_string(e);
}

}  // namespace

std::optional<std::string> write_flac_file(const std::string& path, std::span<const float> samples,
                                           std::uint32_t rate, int bits) {
    if (bits != 24) bits = 16;
    const std::size_t frames = samples.size() / 2;
    std::vector<FLAC__int32> ints(frames * 2);
    for (std::size_t i = 0; i < ints.size(); ++i) ints[i] = sample_to_int(samples[i], bits);

    std::unique_ptr<FLAC__StreamEncoder, EncoderFree> enc(FLAC__stream_encoder_new());
    if (!enc) return std::string("flac config: could not create the encoder");
    bool ok = FLAC__stream_encoder_set_channels(enc.get(), 2) &&
              FLAC__stream_encoder_set_bits_per_sample(enc.get(), static_cast<uint32_t>(bits)) &&
              FLAC__stream_encoder_set_sample_rate(enc.get(), rate) &&
              FLAC__stream_encoder_set_compression_level(enc.get(), 5) &&
              FLAC__stream_encoder_set_blocksize(enc.get(), 4096) &&
              FLAC__stream_encoder_set_total_samples_estimate(enc.get(), frames);
    if (!ok) return "flac config: " + state_text(enc.get());
    std::vector<std::uint8_t> bytes;
    const FLAC__StreamEncoderInitStatus init =
        FLAC__stream_encoder_init_stream(enc.get(), to_memory, nullptr, nullptr, nullptr, &bytes);
    if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        std::string why = FLAC__StreamEncoderInitStatusString[init];
        if (init == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR) why = state_text(enc.get());
        return "flac config: " + why;
    }
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < frames; at += kPiece) {
        const std::size_t n = std::min(kPiece, frames - at);
        if (!FLAC__stream_encoder_process_interleaved(enc.get(), ints.data() + 2 * at, static_cast<uint32_t>(n)))
            return "flac encode: " + state_text(enc.get());
    }
    if (!FLAC__stream_encoder_finish(enc.get())) return "flac write: " + state_text(enc.get());
    if (int err = platform::write_file_atomic(path, bytes)) return std::generic_category().message(err);
    return std::nullopt;
}

}  // namespace tovu::daw
