// The TLM1 dialog-model reader on any bytes: a model read back saves to
// bytes that read again into the same bytes, and it answers a prompt
// without failing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "game/dialog_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<tovu::game::DialogModel> m = tovu::game::DialogModel::load(bytes);
    if (!m) return 0;
    const std::string saved = m->save();
    std::optional<tovu::game::DialogModel> again = tovu::game::DialogModel::load(saved);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->save() == saved);
    (void)m->generate("hello there", 3, 0.0f);
    return 0;
}
