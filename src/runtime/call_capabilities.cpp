#include "runtime/call_capabilities.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/capability.h"

namespace tovu::runtime {

namespace {

constexpr DawCapRow kDawRows[] = {
#define TOVU_DAW_CAP(n, first, second, when) DawCapRow{n, BuiltinCap::first, BuiltinCap::second, DawCapWhen::when},
#include "runtime/workstation_caps.inc"
#undef TOVU_DAW_CAP
};

const std::vector<const DawCapRow*>& sorted_daw_rows() {
    static const auto rows = [] {
        std::vector<const DawCapRow*> v;
        for (const DawCapRow& r : kDawRows) v.push_back(&r);
        std::sort(v.begin(), v.end(), [](const DawCapRow* a, const DawCapRow* b) { return a->name < b->name; });
        return v;
    }();
    return rows;
}

std::optional<std::string_view> cap_text(BuiltinCap c) {
    if (c == BuiltinCap::none) return std::nullopt;
    return builtin_cap_text(c);
}

bool is_empty_text(const Value& v) { return v.is_str() && v.as_str().empty(); }

bool text_is(const std::vector<Value>& args, std::size_t i, std::string_view want) {
    return i < args.size() && args[i].is_str() && args[i].as_str() == want;
}

// The track commands read a file only for some of their calls: a file
// argument (a patch or a SoundFont), or the SoundFont kind, which is
// always read from one. The song planner reads one only for a guide song.
bool row_applies(const DawCapRow& row, const std::vector<Value>& args) {
    switch (row.when) {
        case DawCapWhen::always: return true;
        case DawCapWhen::track_file: return text_is(args, 0, "sf2") || (args.size() > 1 && !is_empty_text(args[1]));
        case DawCapWhen::sf2_kind: return text_is(args, 1, "sf2");
        case DawCapWhen::guide_file: return args.size() > 6 && !is_empty_text(args[6]);
    }
    return true;
}

// Mirrors the locations image_fetch reads: a data: URL is in the text
// itself, an http(s) address is remote, anything else names a file.
CallNeeds image_fetch_needs(const std::vector<Value>& args) {
    if (args.empty() || !args[0].is_str()) return {"fs", std::nullopt};
    std::string_view source = args[0].as_str();
    if (source.starts_with("data:")) return {};
    if (source.starts_with("http://") || source.starts_with("https://")) return {"net", std::nullopt};
    return {"fs", std::nullopt};
}

bool has_nul(const Value& v) { return v.is_str() && std::memchr(v.as_str().data(), 0, v.as_str().size()) != nullptr; }

bool holds_nul(const Value& v) {
    if (has_nul(v)) return true;
    if (!v.is_list()) return false;
    for (const Value& item : v.as_list().items())
        if (has_nul(item)) return true;
    return false;
}

// Arguments that are contents, written as given, not paths.
bool is_contents_argument(std::string_view name, std::size_t index) {
    if (index != 1) return false;
    if (name == "append_file") return true;
    const auto id = find_core_builtin(name);
    return id && *id == BuiltinId::write_file;
}

}  // namespace

std::span<const DawCapRow> workstation_capability_rows() { return kDawRows; }

const DawCapRow* workstation_capability_row(std::string_view name) {
    const auto& rows = sorted_daw_rows();
    auto it = std::lower_bound(rows.begin(), rows.end(), name,
                               [](const DawCapRow* r, std::string_view n) { return r->name < n; });
    return it != rows.end() && (*it)->name == name ? *it : nullptr;
}

CallNeeds call_needs(std::string_view name, const std::vector<Value>& args) {
    if (name.starts_with("daw_")) {
        const DawCapRow* row = workstation_capability_row(name);
        // A command the table does not know yet is treated as touching
        // files (unless its prefix says more), so that forgetting its row
        // cannot open the sandbox.
        if (!row) return {capability_for(name).value_or("fs"), std::nullopt};
        if (!row_applies(*row, args)) return {};
        return {cap_text(row->first), cap_text(row->second)};
    }
    if (name == "image_fetch") return image_fetch_needs(args);
    return {capability_for(name), second_capability_for(name)};
}

std::optional<std::string> nul_path_refusal(std::string_view name, const std::vector<Value>& args) {
    // Only a call that touches files or runs programs is refused. Text
    // arguments are read first; the items of lists only for such a call:
    // a list grown one push at a time would otherwise be read whole at
    // every push.
    bool found = false, lists = false;
    for (std::size_t i = 0; i < args.size() && !found; ++i) {
        if (args[i].is_list()) lists = true;
        else found = has_nul(args[i]) && !is_contents_argument(name, i);
    }
    if (!found && !lists) return std::nullopt;
    const CallNeeds needs = call_needs(name, args);
    if (!needs.includes("fs") && !needs.includes("proc")) return std::nullopt;
    for (std::size_t i = 0; i < args.size() && !found; ++i)
        found = args[i].is_list() && holds_nul(args[i]) && !is_contents_argument(name, i);
    if (!found) return std::nullopt;
    return std::string(name) + ": " + std::strerror(EINVAL);
}

bool may_refuse_paths(std::string_view name) {
    // The workstation commands and image_fetch decide by their arguments.
    if (name.starts_with("daw_") || name == "image_fetch") return true;
    const CallNeeds needs{capability_for(name), second_capability_for(name)};
    return needs.includes("fs") || needs.includes("proc");
}

}  // namespace tovu::runtime
