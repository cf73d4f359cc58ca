// An a-cappella as the medley reads it: any bytes as a WAV file (else as
// raw 16-bit stereo at 8 kHz), through the tempo, the audio fit, the chop
// analysis, the key, the bar phase, the hook phrases and the line segmenter;
// and the option text of file paths.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "daw/chops/chop_slicing.h"
#include "daw/project/audio_load.h"
#include "fuzz_input.h"
#include "medley/acap_harmony.h"
#include "medley/acap_record.h"

using namespace tovu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 17)) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& path : medley::acapella_paths(bytes)) {
        FUZZ_CHECK(!path.empty());
        (void)medley::acapella_name_of_path(path);
    }

    std::vector<float> stereo;
    std::uint32_t rate = 8000;
    auto decoded = daw::decode_wav_bytes(bytes);
    if (auto* a = std::get_if<daw::DecodedAudio>(&decoded)) {
        if (a->rate > 192000 || a->stereo.size() > (1u << 18)) return 0;
        stereo = a->stereo;
        rate = a->rate;
    } else {
        for (std::size_t i = 0; i + 1 < size; i += 2)
            stereo.push_back(static_cast<float>(static_cast<std::int16_t>(data[i] | (data[i + 1] << 8))) / 32768.0f);
        stereo.resize(stereo.size() / 2 * 2);
    }
    const double ratio = size > 0 ? 0.5 + (data[0] % 16) / 10.0 : 1.0;

    const medley::AcapellaTempo t = medley::acapella_tempo("take", stereo, rate);
    FUZZ_CHECK(t.bpm == 0 || (t.bpm > 0 && std::isfinite(t.bpm)));
    const std::vector<float> fitted = medley::prepare_acapella_audio(stereo, ratio, 0);
    FUZZ_CHECK(fitted.size() % 2 == 0);
    daw::chops::ChopSet set = daw::chops::build_vocal_chops(fitted, rate, 120, 0, {});
    if (const auto key = medley::key_from_chops(set)) FUZZ_CHECK(key->tonic < 12);
    const double phase = medley::find_bar_phase(set);
    FUZZ_CHECK(phase >= 0 && phase < 4);
    for (std::size_t h : medley::hook_phrase_list(set)) FUZZ_CHECK(h < set.phrases.size());
    const auto segments = medley::segment_vocal_lines(fitted, rate, 0, fitted.size() / 2);
    for (const medley::VocalSegment& s : segments) FUZZ_CHECK(s.start_frame <= s.end_frame && s.end_frame <= fitted.size() / 2);
    return 0;
}
