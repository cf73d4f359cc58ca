/*
 * Finds and reads files of the instruments folder, and builds the General MIDI bank from its
 * embedded text. The chosen folder is shared state behind one mutex and steers only the file
 * reads; the bank does not look at it. The bank is built once, inside a static, and later calls
 * get views into it.
 */
#include "daw/patch/gm_bank.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daw/patch/bank_texts.h"
#include "music/gm_names.h"
#include "platform/executable.h"
#include "platform/file_read.h"

namespace tovu::daw {
namespace {

std::mutex& folder_mutex() {
    static std::mutex m;
    return m;
}

std::optional<std::filesystem::path>& chosen_folder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

}  // namespace

std::optional<std::string> read_instruments_file(std::string_view file_name, std::size_t max_bytes) {
    std::vector<std::filesystem::path> candidates;
    {
        std::lock_guard lock(folder_mutex());
        // A chosen folder is the only place searched. The path is copied under the lock, and the
        // disk is read after the lock is released.
        if (chosen_folder()) candidates.push_back(*chosen_folder() / file_name);
    }
    if (candidates.empty()) {
        candidates.push_back(std::filesystem::path("instruments") / file_name);
        if (auto exe = platform::executable_path(); exe && exe->has_parent_path())
            candidates.push_back(exe->parent_path() / "instruments" / file_name);
    }
    for (const auto& path : candidates) {
        auto r = platform::read_regular_file(path, max_bytes);
        if (r.ok()) return std::move(r.bytes);
    }
    return std::nullopt;
}

namespace {

std::vector<PatchText> build_bank() {
    std::vector<PatchText> bank = split_patch_bank(gm_bank_text());
    // Makes the bank as long as the name list: extra sections are dropped, missing ones become
    // default patches, which the loop then names.
    bank.resize(music::gm_program_names().size());
    for (std::size_t i = 0; i < bank.size(); ++i)
        if (bank[i].name.empty()) bank[i].name = std::string(music::gm_program_names()[i]);
    return bank;
}

}  // namespace

void set_instruments_folder(const std::filesystem::path& folder) {
    std::lock_guard lock(folder_mutex());
    chosen_folder() = folder;
}

std::span<const PatchText> synth_x_bank() {
    static const std::vector<PatchText> bank = build_bank();
    return bank;
}

std::span<const std::string_view> gm_program_names() { return music::gm_program_names(); }

const PatchText& gm_program_patch(unsigned program) { return synth_x_bank()[program % 128]; }

}  // namespace tovu::daw
