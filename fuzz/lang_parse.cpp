// The front end on program sources: lexer, parser, entry-point search and
// `use` imports resolved from an in-memory folder (see program_files.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "fuzz_input.h"
#include "lang/entry_point.h"
#include "lang/imports.h"
#include "lang/lexer.h"
#include "lang/module_folder.h"
#include "lang/parser.h"
#include "program_files.h"

using namespace tovu::lang;

namespace {

// Walks the tree through its debug texts, as reports and tests print it.
std::size_t debug_size(const Program& items) {
    std::size_t n = 0;
    for (const Item& item : items) {
        if (const auto* b = std::get_if<BindItem>(&item.node)) n += debug_text(b->value).size();
        if (const auto* f = std::get_if<FnItem>(&item.node)) n += debug_text(f->body).size();
        // Module bodies hold items of the same kinds, so a bind inside two nested modules is
        // reached by two recursive calls and its size is added into both outer sums.
        if (const auto* m = std::get_if<ModItem>(&item.node)) n += debug_size(m->items);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    tovu::fuzz::ProgramFiles files = tovu::fuzz::split_program_files(all);

    std::vector<Token> tokens = tokenize(files.main);
    // Even an empty source must give one token, the closing Eof; the same list is parsed again
    // below.
    FUZZ_CHECK(!tokens.empty() && tokens.back().kind == TokenKind::Eof);
    ParseResult direct = tokenize_and_parse(files.main);
    ParseResult again = parse_program(tokens);
    // Only the verdicts are compared, not the two trees.
    FUZZ_CHECK(direct.ok() == again.ok());
    if (!direct.ok()) {
        // A failed parse must not hand back the items read before the error.
        FUZZ_CHECK(direct.items.empty());
        return 0;
    }
    (void)debug_size(direct.items);
    (void)find_entry_point(direct.items);

    MemoryModuleFolder folder;
    // Stored under "app", the base folder also given to parse_with_imports, so that a `use` can
    // find them.
    for (const auto& [path, text] : files.modules) folder.add(std::filesystem::path("app") / path, std::string(text));
    ProgramResult merged = parse_with_imports(files.main, "app", folder);
    if (merged.ok()) {
        (void)debug_size(merged.items);
        (void)find_entry_point(merged.items);
    } else {
        // The same rule holds when the failure comes from an import.
        FUZZ_CHECK(merged.items.empty());
    }
    return 0;
}
