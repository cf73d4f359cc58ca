// Instrument patch texts and banks; a patch written back in the canonical
// form must read back to the same patch.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "daw/patch/patch_text.h"
#include "fuzz_input.h"

using namespace tovu::daw;

namespace {

bool same_number(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool same_params(const std::vector<std::pair<std::string, float>>& a,
                 const std::vector<std::pair<std::string, float>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].first != b[i].first || !same_number(a[i].second, b[i].second)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    PatchText p = parse_patch_text(text);
    std::string canon = write_patch_text(p.type, p.name, p.params, p.fx);
    PatchText back = parse_patch_text(canon);
    FUZZ_CHECK(back.type == p.type);
    FUZZ_CHECK(back.name == p.name);
    FUZZ_CHECK(same_params(back.params, p.params));
    FUZZ_CHECK(back.fx.size() == p.fx.size());
    for (std::size_t i = 0; i < p.fx.size(); ++i) {
        FUZZ_CHECK(back.fx[i].name == p.fx[i].name);
        FUZZ_CHECK(same_params(back.fx[i].params, p.fx[i].params));
    }
    (void)patch_type_label(p.type);
    (void)split_patch_bank(text);
    (void)split_named_patch_bank(text);
    float f = 0.0f;
    (void)parse_patch_number(text, f);
    return 0;
}
