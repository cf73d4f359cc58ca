#include "runtime/sandbox.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/document_path.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace fs = std::filesystem;

namespace {

std::mutex g_mutex;
std::optional<fs::path> g_folder;

fs::path resolved(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) return {};
    fs::path r = fs::weakly_canonical(abs, ec);
    return ec ? abs.lexically_normal() : r;
}

fs::path program_folder() {
    std::lock_guard lock(g_mutex);
    if (!g_folder) g_folder = fs::path("tovu");
    return resolved(*g_folder);
}

}  // namespace

void set_program_folder(const fs::path& folder) {
    std::lock_guard lock(g_mutex);
    g_folder = folder;
}

bool confined_to_program_folder(const Interpreter& in) {
    return in.granted_caps && !in.granted_caps->contains("fs");
}

bool inside_program_folder(const fs::path& path) {
    const fs::path root = program_folder();
    const fs::path p = resolved(path);
    if (root.empty() || p.empty()) return false;
    return platform::lies_inside_folder(root, p);
}

std::optional<std::vector<fs::path>> confined_candidates(const std::vector<fs::path>& all) {
    std::vector<fs::path> inside;
    for (const fs::path& c : all)
        if (inside_program_folder(c)) inside.push_back(c);
    if (inside.empty()) return std::nullopt;
    return inside;
}

}  // namespace tovu::runtime
