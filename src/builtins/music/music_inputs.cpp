/*
 * Resolves file names and note arguments for the built-ins. A relative name that doesn't exist as
 * written is joined to the interpreter's base folder, and unusable notes give the caller's
 * default.
 */
#include "builtins/music/music_inputs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "audioan/note_names.h"
#include "platform/number_cast.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

std::string music_asset_path(const Interpreter& in, const std::string& text) {
    // The error_code overload keeps exists() from throwing; a failed check counts as not found.
    std::error_code ec;
    if (std::filesystem::exists(text, ec) || !in.base_dir) return text;
    return (std::filesystem::path(*in.base_dir) / text).string();
}

std::int32_t arg_note_number(const Args& args, std::size_t i, std::int32_t def) {
    if (i >= args.size()) return def;
    const Value& v = args[i];
    if (v.is_number()) return platform::saturate_i32(std::trunc(v.as_number()));
    if (v.is_str()) return audioan::note_arg_parse(v.as_str()).value_or(def);
    return def;
}

}  // namespace tovu::runtime
