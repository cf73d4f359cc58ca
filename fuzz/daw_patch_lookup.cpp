// Patch files as the preset lookup and the voice-mode answers read them:
// the type and quoted name lines, a file stem as a display name, and the
// voice mode of a Zori patch. Each gives an answer for any text; a name
// found lies inside the text, and a voice mode is one of three words.
#include <cstddef>
#include <cstdint>
#include <string>

#include "daw/patch/preset_lookup.h"
#include "daw/project/polyphony.h"
#include "fuzz_input.h"

using namespace tovu::daw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string type = preset_type_line(text);
    FUZZ_CHECK(type.size() <= size);
    FUZZ_CHECK(type.find(' ') == std::string::npos);
    if (const std::optional<std::string> name = preset_name_line(text)) {
        FUZZ_CHECK(name->find('"') == std::string::npos);
        FUZZ_CHECK(text.find(*name) != std::string_view::npos);
    }
    const std::string stem = preset_stem_name(text);
    FUZZ_CHECK(stem.size() <= size);
    FUZZ_CHECK(stem.find('_') == std::string::npos);
    if (const std::optional<std::string> mode = patch_text_voice_mode(text))
        FUZZ_CHECK(*mode == "poly" || *mode == "mono" || *mode == "legato");
    return 0;
}
