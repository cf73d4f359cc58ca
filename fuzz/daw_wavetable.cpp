// Wavetable WAV files: any bytes through the reader with its size limit,
// then, for what reads and has a wavetable's length, the table builder.
// What builds holds 1..64 frames of 2048 finite samples peaking at 1.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "daw/wavetable/wavetable_file.h"
#include "fuzz_input.h"

using namespace tovu::daw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A small limit keeps each run short; the reader is the same.
    auto r = read_wav_mono_bytes(bytes, 16 * 2048);
    if (auto* err = std::get_if<std::string>(&r)) {
        FUZZ_CHECK(!err->empty());
        return 0;
    }
    const auto& samples = std::get<std::vector<float>>(r);
    FUZZ_CHECK(samples.size() <= size);
    const std::size_t frame = wavetable_frame_size_for(samples.size());
    if (frame == 0) return 0;
    const auto frames = split_into_frames(samples, frame);
    auto built = wavetable_from_samples(frames, "fuzz");
    if (auto* t = std::get_if<Wavetable>(&built)) {
        FUZZ_CHECK(!t->frames.empty() && t->frames.size() <= kWavetableMaxFrames);
        FUZZ_CHECK(t->mips.size() == t->frames.size() * kWavetableLevels);
        float peak = 0.0f;
        for (const auto& f : t->frames) {
            FUZZ_CHECK(f.size() == kWavetableFrameSize);
            for (float s : f) {
                FUZZ_CHECK(std::isfinite(s));
                peak = std::fmax(peak, std::fabs(s));
            }
        }
        FUZZ_CHECK(std::fabs(peak - 1.0f) < 1e-4f);
    }
    return 0;
}
