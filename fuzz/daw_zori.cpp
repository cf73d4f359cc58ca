// Zori patch files and preset texts from users: read as a preset text (the
// parser never fails, its presets carry one finite value per parameter)
// and as a patch applied to an instrument, which then plays a short note
// with every sample finite and within the soft clipper's bound.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "daw/inst/nova.h"
#include "daw/inst/nova_presets.h"
#include "daw/patch/patch_text.h"
#include "fuzz_input.h"

using namespace tovu::daw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> warnings;
    for (const NovaPreset& p : nova_factory_presets(text, warnings)) {
        FUZZ_CHECK(p.values.size() == 508);
        for (float v : p.values) FUZZ_CHECK(std::isfinite(v));
        FUZZ_CHECK(p.range_low <= p.range_high);
    }
    static TovuNova synth(48000.0f);
    const PatchText patch = parse_patch_text(text);
    OwnedParams pairs;
    for (const auto& [k, v] : patch.params) pairs.push_back({k, v});
    synth.set_params(pairs);
    for (const float v : synth.values()) FUZZ_CHECK(v >= 0.0f && v <= 1.0f);
    synth.note_on(static_cast<std::uint8_t>(size % 128), 0.9f);
    std::vector<float> block(2 * 256, 0.0f);
    synth.render(block);
    synth.note_off(static_cast<std::uint8_t>(size % 128));
    synth.render(block);
    for (const float s : block) FUZZ_CHECK(std::isfinite(s) && std::abs(s) <= 2.0f);
    synth.all_notes_off();
    return 0;
}
