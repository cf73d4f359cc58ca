// The converter's command: choose the conversion by the input's extension,
// write the module, report on standard error. Nothing in the executable's
// start-up offers it yet; it is reached from tests.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

namespace tovu::convert {

inline constexpr const char* kConvertUsage =
    "Usage: tovu convert <file.(gltf|glb|wav|ogg|flac|mid|svg|blend)> [-o out.tovu] [--no-compression]";

// The module's byte count once written, or why nothing was written.
std::variant<std::uint64_t, std::string> convert_file(const std::string& input, const std::string& output,
                                                      bool compress);

// words[0] is the command word, words[1] the input. 0 after a written
// module, 1 after the usage text or an error; all lines go to `err`.
int convert_main(const std::vector<std::string>& words, std::ostream& err);
int convert_main(const std::vector<std::string>& words);

}  // namespace tovu::convert
