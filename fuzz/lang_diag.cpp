// The diagnostics renderer on outside texts: report languages picked from
// TOVU_LANG values, parse and runtime reports of any message, file name and
// call trace, in every report language, with and without colour.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "lang/diag.h"

using namespace tovu::lang;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    std::uint8_t choice = in.byte();
    auto lang = static_cast<DiagLang>(choice % kDiagLangCount);
    bool colour = (choice & 0x80) != 0;
    std::string_view lang_text = in.piece('\0');
    std::string_view message = in.piece('\0');
    std::string_view file_text = in.piece('\0');
    std::optional<std::string> file;
    if (!file_text.empty()) file = std::string(file_text);
    std::vector<std::string> trace;
    for (std::string_view frame : tovu::fuzz::split_pieces(in.rest(), '\0', 64)) trace.emplace_back(frame);

    (void)diag_lang_from_text(lang_text);
    FUZZ_CHECK(!report_parse_error(message, file, lang, colour).empty());
    FUZZ_CHECK(!report_runtime_error(message, file, trace, lang, colour).empty());
    (void)translate_runtime_message(message, lang);
    (void)diag_header(colour, lang, lang_text, message);
    return 0;
}
