/*
 * Encodes pairs of float samples as Ogg Vorbis through the codec module's function table and
 * writes the pages to an atomic file. open_ogg_stream() opens the encoder and lets start() write
 * the pages that exist before any audio; write() then stages 16-bit codes and encode() hands them
 * over in full runs. finish() must come last, since it encodes the rest, ends the stream and
 * commits the file. Errors travel as text, and an empty optional means success.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <system_error>

#include "daw/audio_io/audio_writer.h"
#include "daw/audio_io/codec_module.h"
#include "daw/audio_io/sample_convert.h"
#include "platform/atomic_file.h"

namespace tovu::daw {

namespace {

// A Vorbis stream of the codec module, closed however the write ends.
struct StreamClose {
    const AudioCodecs* codecs;
    void operator()(VorbisStream* s) const { codecs->vorbis_close(s); }
};

std::uint32_t fresh_serial() {
    std::uint32_t s = 0;
    platform::os_random_fill(reinterpret_cast<std::uint8_t*>(&s), sizeof s);
    return s;
}

// Values go to the encoder in runs of kPiece, however the caller's blocks
// fall, so a stream encodes exactly as a whole buffer does.
class OggFileStream final : public AudioFileStream {
public:
    // Even, so a run never splits a pair: 32768 values are 16384 pairs.
    static constexpr std::size_t kPiece = 32768;

    // Takes ownership of enc, so a stream whose start() fails still closes it on destruction.
    OggFileStream(const AudioCodecs* codecs, VorbisStream* enc, const std::string& path)
        : codecs_(codecs), enc_(enc, StreamClose{codecs}), file_(path) {}

    std::optional<std::string> start() {
        if (file_.error()) return std::generic_category().message(file_.error());
        return flush();
    }

    std::optional<std::string> write(std::span<const float> samples) override {
        // An odd last value is dropped, not kept for the next call: 7 values count as 6.
        const std::size_t count = samples.size() - samples.size() % 2;
        for (std::size_t i = 0; i < count; ++i) {
            staged_.push_back(static_cast<std::int16_t>(sample_to_int(samples[i], 16)));
            // A partial run stays staged between calls: 40000 values encode one run and leave 7232
            // waiting.
            if (staged_.size() == kPiece)
                if (auto e = encode()) return e;
        }
        return std::nullopt;
    }

    std::optional<std::string> finish() override {
        if (!staged_.empty())
            if (auto e = encode()) return e;
        // Ending the stream can add pages, so the flush comes after it and the commit after both.
        if (int c = codecs_->vorbis_finish(enc_.get())) return "vorbis flush error " + std::to_string(c);
        if (auto e = flush()) return e;
        if (file_.commit()) return std::generic_category().message(file_.error());
        return std::nullopt;
    }

private:
    std::optional<std::string> flush() {
        std::vector<std::uint8_t>& pages = codecs_->vorbis_pages(enc_.get());
        if (file_.write(pages)) return std::generic_category().message(file_.error());
        // The vector belongs to the encoder; left uncleared, the same pages would be written again
        // by the next flush.
        pages.clear();
        return std::nullopt;
    }

    std::optional<std::string> encode() {
        if (int c = codecs_->vorbis_encode(enc_.get(), staged_)) return "vorbis encode error " + std::to_string(c);
        staged_.clear();
        return flush();
    }

    const AudioCodecs* codecs_;
    std::unique_ptr<VorbisStream, StreamClose> enc_;
    platform::AtomicFileWriter file_;
    std::vector<std::int16_t> staged_;
};

}  // namespace

std::unique_ptr<AudioFileStream> open_ogg_stream(const std::string& path, std::uint32_t rate, float quality,
                                                 std::string& error) {
    std::string why;
    const AudioCodecs* codecs = audio_codecs(why);
    if (!codecs) {
        error = "no Vorbis encoder: " + why;
        return nullptr;
    }
    // NaN would pass through clamp unchanged, so it is given the lowest quality instead; 3.0
    // becomes 1.0.
    const float q = std::isnan(quality) ? -0.1f : std::clamp(quality, -0.1f, 1.0f);
    int code = 0;
    VorbisStream* enc = codecs->vorbis_open(2, rate, q, fresh_serial(), code);
    if (!enc) {
        error = "vorbis init error " + std::to_string(code);
        return nullptr;
    }
    auto s = std::make_unique<OggFileStream>(codecs, enc, path);
    if (auto err = s->start()) {
        error = *err;
        return nullptr;
    }
    return s;
}

std::optional<std::string> write_ogg_file(const std::string& path, std::span<const float> samples,
                                          std::uint32_t rate, float quality) {
    std::string error;
    auto s = open_ogg_stream(path, rate, quality, error);
    if (!s) return error;
    if (auto err = s->write(samples)) return err;
    return s->finish();
}

}  // namespace tovu::daw
