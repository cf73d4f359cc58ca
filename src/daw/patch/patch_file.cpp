/*
 * Reads a patch file whole and refuses bytes that are not UTF-8, and writes one through an atomic
 * replace. Both take the platform layer's error results and turn them into text.
 */
#include "daw/patch/patch_file.h"

#include <cstdint>
#include <span>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "text/utf8.h"

namespace tovu::daw {
std::variant<std::string, std::string> read_patch_file(const std::string& path) {
    platform::FileReadResult r = platform::read_regular_file(path, kMaxPatchFileBytes);
    // Both alternatives are strings, so the index must be given here, and callers must tell text
    // (0) from error (1) by index, not by type.
    if (!r.ok()) return std::variant<std::string, std::string>(std::in_place_index<1>, path + ": " + *r.error);
    if (!text::utf8_valid(r.bytes))
        return std::variant<std::string, std::string>(std::in_place_index<1>,
                                                      path + ": stream did not contain valid UTF-8");
    return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(r.bytes));
}

std::optional<std::string> write_patch_file(const std::string& path, std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const int err = platform::write_file_atomic(path, std::span<const std::uint8_t>(bytes, text.size()));
    if (err == 0) return std::nullopt;
    return std::generic_category().message(err);
}

}  // namespace tovu::daw
