// The type checker on whatever the parser accepts.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "lang/parser.h"
#include "lang/typeck.h"

using namespace tovu::lang;

// Type-checks each input that parses, once through type_check and once through a fresh
// TypeChecker, and requires both to agree on whether the program has an error.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    ParseResult parsed = tokenize_and_parse(source);
    if (!parsed.ok()) return 0;
    TypeCheckReport report = type_check(parsed.items);
    // Bindings are printed even when the report holds an error.
    for (const auto& [name, scheme] : report.bindings) (void)debug_text(scheme.ty);
    TypeChecker checker;
    std::optional<CompileError> err = checker.check_program(parsed.items);
    FUZZ_CHECK(err.has_value() == !report.ok());
    return 0;
}
