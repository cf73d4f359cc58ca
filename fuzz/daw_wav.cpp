// RIFF WAVE decoding for audio clips: any bytes; what decodes is stereo
// frames at a rate that is not zero.
#include <cstddef>
#include <cstdint>
#include <string>

#include "daw/project/audio_load.h"
#include "fuzz_input.h"

using namespace tovu::daw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto r = decode_wav_bytes(bytes);
    if (auto* a = std::get_if<DecodedAudio>(&r)) {
        FUZZ_CHECK(a->rate != 0);
        FUZZ_CHECK(!a->stereo.empty() && a->stereo.size() % 2 == 0);
        FUZZ_CHECK(a->stereo.size() / 2 <= size);
    } else {
        FUZZ_CHECK(!std::get<std::string>(r).empty());
    }
    return 0;
}
