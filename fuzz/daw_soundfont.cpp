// SoundFont 2 banks: reading any bytes either fails with a reason or gives a
// bank whose regions name existing samples, within the region cap; a
// player over the bank plays a few notes without reading outside its data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "daw/sampler/soundfont_bank.h"
#include "daw/sampler/soundfont_player.h"
#include "fuzz_input.h"

using namespace tovu::daw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto r = read_sf2(bytes);
    if (auto* err = std::get_if<std::string>(&r)) {
        FUZZ_CHECK(!err->empty());
        return 0;
    }
    auto bank = std::make_shared<const SoundFontBank>(std::get<SoundFontBank>(std::move(r)));
    std::size_t regions = 0;
    for (const SfPreset& p : bank->presets) {
        FUZZ_CHECK(!p.regions.empty());
        for (const SfRegion& g : p.regions) {
            FUZZ_CHECK(g.sample < bank->samples.size());
            FUZZ_CHECK(g.key_lo <= g.key_hi && g.vel_lo <= g.vel_hi);
        }
        regions += p.regions.size();
    }
    FUZZ_CHECK(regions <= kSfMaxRegions);
    if (bank->presets.empty()) return 0;
    SoundFontPlayer player(48000.0f, "fuzz.sf2", bank);
    std::vector<float> block(2 * 256);
    for (std::uint8_t key : {36, 60, 84}) player.note_on(key, 0.8f);
    for (int i = 0; i < 8; ++i) player.render(block);
    player.all_notes_off();
    player.render(block);
    return 0;
}
