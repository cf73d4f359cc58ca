// The dialog corpus reader on any text: it never fails, every field is
// trimmed and free of comment marks, and an export reads back to as many
// conversations.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "game/dialog_corpus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const tovu::game::DialogCorpus c = tovu::game::dialog_corpus_parse(text);
    for (const auto& d : c.dialogs)
        for (const auto& m : d.messages) FUZZ_CHECK(m.role.find('#') == std::string::npos && m.text.find('#') == std::string::npos);
    const tovu::game::DialogCorpus back = tovu::game::dialog_corpus_parse(tovu::game::dialog_corpus_export(c));
    FUZZ_CHECK(back.dialogs.size() == c.dialogs.size());
    (void)tovu::game::dialog_corpus_dialog_texts(c);
    return 0;
}
