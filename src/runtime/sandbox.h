// Which program files an isolate may load. An isolate that was not granted
// "fs" loads modules and spawns files only from inside the program's own
// folder (tovu/ beside the executable), judged after `..` and symbolic links
// are resolved, so that loading cannot be used to read or probe other files.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace tovu::runtime {

struct Interpreter;

inline constexpr const char* kFsNotGranted = "capability \"fs\" not granted";

// The program's folder; until set, "tovu" in the working folder of the
// first check.
void set_program_folder(const std::filesystem::path& folder);

// True when `in` is an isolate without "fs".
bool confined_to_program_folder(const Interpreter& in);

// True when `path`, made absolute and resolved (`..`, links, as far as it
// exists), lies inside the program's folder.
bool inside_program_folder(const std::filesystem::path& path);

// The candidates a confined isolate may probe, in order; nullopt when none
// lies inside the program's folder (the caller answers kFsNotGranted before
// touching any file).
std::optional<std::vector<std::filesystem::path>> confined_candidates(const std::vector<std::filesystem::path>& all);

}  // namespace tovu::runtime
