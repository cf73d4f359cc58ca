// JavaScript-style regular expressions: the translation to the engine's
// syntax, compiling, matching and group names, for any pattern, flags and
// subject. Each input runs on its own thread, so the compile cache (which
// belongs to the calling thread) starts empty and is freed with it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "builtins/jsre.h"
#include "fuzz_input.h"

using namespace tovu::runtime;

namespace {

void run(std::string_view flags, std::string_view pattern, std::string_view subject, std::uint64_t start) {
    (void)jsre_inline_flags(flags);
    (void)jsre_translate_pattern(pattern);
    (void)jsre_engine_pattern(pattern, flags);
    double id = jsre_translate(pattern, flags);
    if (id < 0) {
        FUZZ_CHECK(!jsre_last_error().empty());
        return;
    }
    FUZZ_CHECK(jsre_translate(pattern, flags) == id);
    auto id_bits = static_cast<std::uint64_t>(id);
    if (auto names = jsre_group_names(id_bits)) FUZZ_CHECK(!names->empty());
    for (std::uint64_t at = start; at <= start + 2; ++at) {
        std::optional<std::vector<Value>> m = jsre_exec(id_bits, subject, at);
        if (m) FUZZ_CHECK(m->size() >= 2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    std::uint64_t start = in.byte() % 8;
    std::string_view flags = in.piece('\0');
    std::string_view pattern = in.piece('\0');
    std::string_view subject = in.rest();
    std::thread worker(run, flags, pattern, subject, start);
    worker.join();
    return 0;
}
