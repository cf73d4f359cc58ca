// The vocal tools' texts kept in project metadata: a vocal edit's settings
// and blob list, and a vocal take's settings. Reading never fails, blob
// lists round-trip through saving, and a loaded edit renders nothing
// unbounded.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "daw/vocal/vocal_edit.h"
#include "daw/vocal/vox_take.h"
#include "fuzz_input.h"

using namespace tovu::daw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    const auto pieces = tovu::fuzz::split_pieces(in.rest(), '\n', 3);
    Project p;
    p.meta.emplace_back("ved.1", pieces.size() > 0 ? std::string(pieces[0]) : std::string());
    p.meta.emplace_back("ved.1.blobs", pieces.size() > 1 ? std::string(pieces[1]) : std::string());
    const auto state = vocal::ved_state_load(p, "1");
    FUZZ_CHECK(state.has_value());
    vocal::ved_state_save(p, "2", *state);
    const auto again = vocal::ved_state_load(p, "2");
    FUZZ_CHECK(again.has_value() && again->blobs.size() == state->blobs.size());
    FUZZ_CHECK(again->rev == state->rev && again->bypass == state->bypass);

    auto blobs = state->blobs;
    vocal::normalise_blobs(blobs);
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        if (!std::isfinite(blobs[i].start) || !std::isfinite(blobs[i].end)) continue;
        FUZZ_CHECK(blobs[i].start >= 0.0);
    }
    // A short source and the loaded blobs: the render stays bounded.
    std::vector<float> src(2 * 441, 0.1f);
    const vocal::PitchCurve curve = vocal::track_vocal_pitch(vocal::downmix_to_mono(src), 44100.0f);
    vocal::VocalRenderParams prm;
    if (auto out = vocal::render_vocal_edit(src, 44100.0f, curve, blobs, prm))
        FUZZ_CHECK(out->size() <= 2 * static_cast<std::size_t>(44100.0 * (0.01 + vocal::kMaxRenderOverhang_s) + 2));

    const std::string take = pieces.size() > 2 ? std::string(pieces[2]) : std::string();
    const vocal::TuneParams tp = vocal::vox_tuning_params(take);
    FUZZ_CHECK(tp.strength >= 0.0 && tp.strength <= 1.0 && tp.max_shift_s >= 0.01 && tp.max_shift_s <= 0.4);
    const std::string changed = vocal::vox_settings_with(take, "fin", "4");
    FUZZ_CHECK(vocal::vox_setting_text(changed, "fin").has_value());
    return 0;
}
