/*
 * Encodes float stereo to FLAC through the codec module and passes the finished bytes to an atomic
 * file writer. Samples become integer codes, the encoder gathers its output in its own buffer, and
 * that buffer is emptied into the file after each block and once more at the end. The whole-buffer
 * writer is a single block sent through the same stream.
 */
#include <memory>
#include <system_error>

#include "daw/audio_io/audio_writer.h"
#include "daw/audio_io/codec_module.h"
#include "daw/audio_io/sample_convert.h"
#include "platform/atomic_file.h"

namespace tovu::daw {

namespace {

class FlacFileStream final : public AudioFileStream {
public:
    FlacFileStream(const AudioCodecs* codecs, FlacStream* enc, const std::string& path, int bits)
        : codecs_(codecs), enc_(enc), file_(path), bits_(bits) {}
    // The stream owns the encoder and closes it on every path, finished or not.
    ~FlacFileStream() override { codecs_->flac_close(enc_); }

    std::optional<std::string> open_error() const {
        if (file_.error()) return std::generic_category().message(file_.error());
        return std::nullopt;
    }

    std::optional<std::string> write(std::span<const float> samples) override {
        // An odd trailing value is dropped so that the encoder gets whole frames: 7 samples give 6
        // codes.
        ints_.resize(samples.size() - samples.size() % 2);
        for (std::size_t i = 0; i < ints_.size(); ++i) ints_[i] = sample_to_int(samples[i], bits_);
        if (auto err = codecs_->flac_encode(enc_, ints_)) return err;
        return drain();
    }

    std::optional<std::string> finish() override {
        // Finishing the encoder can complete more bytes, so they are drained before the commit
        // puts the file in place.
        if (auto err = codecs_->flac_finish(enc_)) return err;
        if (auto err = drain()) return err;
        if (file_.commit()) return std::generic_category().message(file_.error());
        return std::nullopt;
    }

private:
    std::optional<std::string> drain() {
        std::vector<std::uint8_t>& bytes = codecs_->flac_bytes(enc_);
        if (file_.write(bytes)) return std::generic_category().message(file_.error());
        // The buffer belongs to the encoder and is reused; left uncleared, its bytes would be
        // written again by the next drain.
        bytes.clear();
        return std::nullopt;
    }

    const AudioCodecs* codecs_;
    FlacStream* enc_;
    platform::AtomicFileWriter file_;
    int bits_;
    std::vector<std::int32_t> ints_;
};

}  // namespace

std::unique_ptr<AudioFileStream> open_flac_stream(const std::string& path, std::uint32_t rate, int bits,
                                                  std::uint64_t frames, std::string& error) {
    std::string why;
    const AudioCodecs* codecs = audio_codecs(why);
    if (!codecs) {
        error = "no FLAC encoder: " + why;
        return nullptr;
    }
    // Any depth other than 24 becomes 16, and the encoder and the sample conversion must share
    // this value.
    if (bits != 24) bits = 16;
    FlacStream* enc = codecs->flac_open(rate, bits, frames, error);
    if (!enc) return nullptr;
    // Built before the file error is checked, so that the early return below still closes the
    // encoder.
    auto s = std::make_unique<FlacFileStream>(codecs, enc, path, bits);
    if (auto err = s->open_error()) {
        error = *err;
        return nullptr;
    }
    return s;
}

std::optional<std::string> write_flac_file(const std::string& path, std::span<const float> samples,
                                           std::uint32_t rate, int bits) {
    std::string error;
    auto s = open_flac_stream(path, rate, bits, samples.size() / 2, error);
    if (!s) return error;
    if (auto err = s->write(samples)) return err;
    return s->finish();
}

}  // namespace tovu::daw
