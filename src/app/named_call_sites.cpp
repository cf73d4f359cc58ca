#include "app/named_call_sites.h"

#include <memory>
#include <utility>

#include "app/mir_calls.h"
#include "builtins/families.h"
#include "mir/mir.h"
#include "runtime/call_capabilities.h"
#include "runtime/call_wrapper.h"
#include "runtime/ops.h"
#include "runtime/profiler.h"

namespace tovu::app {

using runtime::EvalResult;
using runtime::Flow;
using runtime::Interpreter;
using runtime::Value;

namespace {

NamedCallSite::Kind kind_of(std::string_view name) {
    if (name.starts_with("__tovu_")) return NamedCallSite::Kind::Runtime;
    if (name.find('.') != std::string_view::npos) return NamedCallSite::Kind::Method;
    return NamedCallSite::Kind::Named;
}

void remember_family(const Interpreter& in, NamedCallSite& site);

// call_by_name, noting on the way what the name means now.
EvalResult call_resolving(Interpreter& in, NamedCallSite& site, std::vector<Value>& args) {
    site.epoch = in.names_epoch;
    site.target = NamedCallSite::Target::None;
    site.direct = nullptr;
    if (auto it = in.functions.find(site.name); it != in.functions.end()) {
        auto def = it->second;
        site.target = NamedCallSite::Target::User;
        site.def = def.get();
        return runtime::call_user_function(in, def, site.name, args);
    }
    if (auto g = in.globals.find(site.name); g != in.globals.end() && g->second.kind() == Value::Fn) {
        Value f = g->second;
        return runtime::call_value(in, f, std::move(args));
    }
    auto r = runtime::call_builtin_profiled(in, site.name, args);
    if (site.epoch == in.names_epoch) {
        if (auto core = runtime::core_call_to_remember(in, site.name)) {
            site.target = NamedCallSite::Target::Core;
            site.core = *core;
            // The profiler is on or off for the whole run (TOVU_PROFILE).
            if (!core->checks_paths && !runtime::profile_settings().enabled) site.direct = runtime::builtin_fn(core->id);
        } else if (auto ctor = runtime::constructor_call_to_remember(in, site.name)) {
            site.target = NamedCallSite::Target::Constructor;
            site.constructor = *ctor;
        } else {
            remember_family(in, site);
        }
    }
    return r;
}

// A name a built-in family answered (the st_ store, the canvas, the
// workstation's commands...): the family is asked straight next time,
// while the names stay as they are, no isolate checks its capabilities
// and no profiler times the call.
void remember_family(const Interpreter& in, NamedCallSite& site) {
    if (in.granted_caps || runtime::profile_settings().enabled) return;
    auto cached = in.family_cache.find(site.name);
    if (cached == in.family_cache.end() || cached->second >= runtime::kFamilyCount) return;
    site.target = NamedCallSite::Target::Family;
    site.family = runtime::family_at(cached->second);
    site.family_checks_paths = runtime::may_refuse_paths(site.name);
    site.store = site.family == &runtime::daw_builtin ? runtime::store_call_of(site.name) : runtime::StoreCall::None;
    site.hex = site.family != &runtime::fs_builtin ? NamedCallSite::HexCall::None
               : site.name == "text_hex"          ? NamedCallSite::HexCall::TextHex
               : site.name == "hex_u8"            ? NamedCallSite::HexCall::HexU8
                                                  : NamedCallSite::HexCall::None;
}

// The family's answer; a family that no longer takes the name leaves the
// call to the whole path, which finds its meaning afresh.
EvalResult call_family(Interpreter& in, NamedCallSite& site, std::vector<Value>& args) {
    if (site.family_checks_paths)
        if (auto refused = runtime::nul_path_refusal(site.name, args)) return Flow::runtime(std::move(*refused));
    if (auto answer = site.family(in, site.name, args)) return std::move(*answer);
    return call_resolving(in, site, args);
}

}  // namespace

NamedCallSite& NamedCallSites::add(const char* text, std::uint64_t len) {
    if (2 * (sites_.size() + 1) > index_.size()) grow();
    NamedCallSite& site = sites_.emplace_back();
    site.key = text;
    site.name = std::string_view(text, len);
    site.kind = kind_of(site.name);
    if (site.name == "__tovu_pat_test") site.pattern = NamedCallSite::Pattern::Test;
    if (site.name == "__tovu_pat_part") site.pattern = NamedCallSite::Pattern::Part;
    site.global_read = site.name == "__tovu_global_read";
    site.joined_key = site.name.starts_with(mir::kJoinedKeyCall) || site.name.starts_with(mir::kStoreBumpCall);
    site.pop_last = site.name == mir::kPopLast;
    site.swap_items = site.name == mir::kSwapItems;
    site.filled_list = site.name == mir::kFilledList;
    site.map_count = site.name == mir::kMapCount;
    using Step = NamedCallSite::LoopStep;
    site.loop_step = site.name == "__tovu_range_start"    ? Step::RangeStart
                     : site.name == "__tovu_range_rounds" ? Step::RangeRounds
                     : site.name == mir::kIterate          ? Step::Iterate
                     : site.name == mir::kIterationRounds  ? Step::Rounds
                     : site.name == mir::kIterationCounts  ? Step::Counts
                                                           : Step::None;
    if (site.kind == NamedCallSite::Kind::Method) {
        site.method = site.name.substr(site.name.find('.') + 1);
        site.method_id = runtime::method_id(site.method);
    }
    const std::size_t mask = index_.size() - 1;
    std::size_t i = slot_of(text, mask);
    while (index_[i]) i = (i + 1) & mask;
    index_[i] = &site;
    return site;
}

void NamedCallSites::grow() {
    std::vector<NamedCallSite*> bigger(index_.empty() ? 64 : 2 * index_.size(), nullptr);
    const std::size_t mask = bigger.size() - 1;
    for (NamedCallSite* s : index_) {
        if (!s) continue;
        std::size_t i = slot_of(s->key, mask);
        while (bigger[i]) i = (i + 1) & mask;
        bigger[i] = s;
    }
    index_ = std::move(bigger);
}

void NamedCallSites::clear() {
    sites_.clear();
    index_.clear();
}

EvalResult call_at_site_fully(Interpreter& in, NamedCallSite& site, std::vector<Value>& args) {
    switch (site.kind) {
        case NamedCallSite::Kind::Runtime: return mir_calls::call_named(in, site.name, args);
        case NamedCallSite::Kind::Method:
            if (args.empty()) return mir_calls::call_by_name(in, site.name, args);
            {
                Value receiver = std::move(args[0]);
                args.erase(args.begin());
                return runtime::value_get_field(std::move(receiver), site.method, args);
            }
        case NamedCallSite::Kind::Named: break;
    }
    // An isolate checks its capabilities at every call.
    if (site.epoch == in.names_epoch && !in.granted_caps) {
        if (site.target == NamedCallSite::Target::User)
            return runtime::call_user_function(
                in, std::shared_ptr<const runtime::FnDef>(std::shared_ptr<const runtime::FnDef>(), site.def), site.name,
                args);
        if (site.target == NamedCallSite::Target::Core && !runtime::profile_settings().enabled)
            return runtime::call_core(in, site.core, site.name, args);
        if (site.target == NamedCallSite::Target::Constructor && !runtime::profile_settings().enabled)
            return runtime::call_constructor(site.constructor, site.name, args);
        if (site.target == NamedCallSite::Target::Family) return call_family(in, site, args);
    }
    return call_resolving(in, site, args);
}

}  // namespace tovu::app
