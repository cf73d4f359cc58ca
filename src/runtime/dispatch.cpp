// The named-call dispatcher: user function, isolate capability check,
// built-in families (through the per-interpreter cache), the core built-ins,
// then the shape, struct and variant fallbacks.
#include <cmath>
#include <optional>
#include <string>

#include "runtime/builtin_fns.h"
#include "runtime/builtin_table.h"
#include "runtime/call_capabilities.h"
#include "runtime/capability.h"
#include "runtime/dispatch.h"

#include "platform/number_cast.h"
#include "platform/process_gate.h"
#include "runtime/dispatch_frame.h"
#include "runtime/fn_recycle.h"
#include "runtime/eval.h"
#include "runtime/families.h"
#include "runtime/interpreter.h"
#include "runtime/shapes.h"

namespace tovu::runtime {

namespace {

// Offers the call to the families; returns their answer, or nullopt when the
// name goes on to the core match.
std::optional<BuiltinResult> ask_families(Interpreter& interp, std::string_view name, std::vector<Value>& args) {
    auto cached = interp.family_cache.find(name);
    if (cached != interp.family_cache.end()) {
        const std::uint8_t idx = cached->second;
        // An index at or past kFamilyCount means that no family took the name before, so the
        // search ends here without asking them again.
        if (idx >= kFamilyCount) return std::nullopt;
        if (auto answer = family_at(idx)(interp, name, args)) return answer;
        // The family no longer takes this name: resolve it afresh, uncached.
        interp.family_cache.erase(cached);
        // This pass stores nothing. With the old entry gone, a later call of the name goes through
        // the caching loop below.
        for (std::size_t i = 0; i < kFamilyCount; ++i)
            if (auto answer = family_at(i)(interp, name, args)) return answer;
        return std::nullopt;
    }
    // The first family to answer wins, even when its answer is a failure, since only nullopt means
    // declined. A family that declines must leave args as they were: the same vector goes on to
    // the next family, then to the core built-in or the constructor.
    for (std::size_t i = 0; i < kFamilyCount; ++i) {
        if (auto answer = family_at(i)(interp, name, args)) {
            interp.family_cache.emplace(std::string(name), static_cast<std::uint8_t>(i));
            return answer;
        }
    }
    // The marker is stored for whatever the families decline, constructors and unknown names
    // included. It does not prove that a core built-in exists, so core_call_to_remember and
    // constructor_call_to_remember still look the name up.
    interp.family_cache.emplace(std::string(name), kCoreFamily);
    return std::nullopt;
}

std::optional<BuiltinResult> fallbacks(Interpreter& interp, std::string_view name, std::vector<Value>& args) {
    // A shape name wins over a struct or variant of the same name, and a struct over a variant;
    // constructor_call_to_remember has to keep the same order.
    if (auto kind = shape_kind_from_name(name)) {
        auto call = read_shape_args(args);
        if (!call) return BuiltinResult(call.take_flow());
        draw_named_shape(interp, *kind, call.value().transform, call.value().colour, call.value().params);
        return BuiltinResult(Value::unit());
    }
    if (auto s = interp.struct_defs.find(name); s != interp.struct_defs.end())
        return call_constructor(ConstructorCall{&s->second, nullptr}, name, args);
    if (auto v = interp.variant_defs.find(name); v != interp.variant_defs.end())
        return call_constructor(ConstructorCall{nullptr, &v->second}, name, args);
    return std::nullopt;
}

}  // namespace

// The caller sets either fields or variant: when fields is null, variant must not be. The argument
// count has to match exactly, and the arguments are moved out only after that check, so a refused
// call leaves them intact.
BuiltinResult call_constructor(const ConstructorCall& call, std::string_view name, std::vector<Value>& args) {
    if (call.fields) {
        const std::vector<std::string>& fields = *call.fields;
        if (args.size() != fields.size())
            return BuiltinResult(Flow::runtime(std::string(name) + " expects " + std::to_string(fields.size()) +
                                               " field(s), got " + std::to_string(args.size())));
        // A remembered call brings its names along; fallbacks leaves them null, and they are
        // looked up here.
        StructRef s = recycled_struct_value(call.names ? call.names : form_names(name, fields));
        for (std::size_t i = 0; i < fields.size(); ++i) s->value(i) = std::move(args[i]);
        return BuiltinResult(Value::make_struct(std::move(s)));
    }
    const auto& [enum_name, arity] = *call.variant;
    if (args.size() != arity)
        return BuiltinResult(Flow::runtime(std::string(name) + " expects " + std::to_string(arity) + " value(s), got " +
                                           std::to_string(args.size())));
    return BuiltinResult(Value::variant(enum_name, std::string(variant_name_of(name)), std::move(args)));
}

std::string_view variant_name_of(std::string_view name) {
    // For `A::B::C` the last `::` is at 4, so the result starts at 6 and is `C`. The result is a
    // view into name and lives no longer than its text.
    const std::size_t cut = name.rfind("::");
    return cut == std::string_view::npos ? name : name.substr(cut + 2);
}

std::optional<ConstructorCall> constructor_call_to_remember(const Interpreter& interp, std::string_view name) {
    if (interp.granted_caps) return std::nullopt;
    auto cached = interp.family_cache.find(name);
    if (cached == interp.family_cache.end() || cached->second != kCoreFamily) return std::nullopt;
    // call_builtin settles these names before it reaches a constructor, or checks their paths at
    // every call. A remembered constructor would skip those steps and change what the call means.
    if (find_core_builtin(name) || may_refuse_paths(name) || shape_kind_from_name(name)) return std::nullopt;
    // The pointers lead into the interpreter's own tables, so a site may use them only while
    // names_epoch is unchanged.
    if (auto s = interp.struct_defs.find(name); s != interp.struct_defs.end()) return ConstructorCall{&s->second, nullptr, form_names(name, s->second)};
    if (auto v = interp.variant_defs.find(name); v != interp.variant_defs.end()) return ConstructorCall{nullptr, &v->second};
    return std::nullopt;
}

std::optional<std::string> capability_denial(const Interpreter& interp, std::string_view name,
                                             std::optional<std::string_view> cap) {
    return capability_denial(interp, name, CallNeeds{cap, second_capability_for(name)});
}

std::optional<std::string> capability_denial(const Interpreter& interp, std::string_view name, const CallNeeds& needs) {
    if (!interp.granted_caps) return std::nullopt;
    // The first unmet need gives the message. "gui" is refused before the granted set is looked
    // at, so granting it makes no difference.
    for (const std::optional<std::string_view>& cap : {needs.first, needs.second}) {
        if (!cap) continue;
        if (*cap == "gui") return "'" + std::string(name) + "' is main-thread only (no GUI/input in isolates)";
        if (!interp.granted_caps->contains(std::string(*cap)))
            return "capability \"" + std::string(*cap) + "\" not granted";
    }
    return std::nullopt;
}

std::int32_t number_to_i32(double d) { return platform::saturate_i32(d); }

Result<ShapeCall> read_shape_args(const std::vector<Value>& args) {
    ShapeCall call;
    // Arguments past the thirteenth are never read, so a non-number there is no error, and missing
    // ones keep the defaults. With 11 arguments, indexes 0 to 8 fill the transform, 9 the colour
    // and 10 params[0].
    const std::size_t n = std::min<std::size_t>(args.size(), 13);
    for (std::size_t i = 0; i < n; ++i) {
        auto d = value_as_number(args[i]);
        if (!d) return d.take_flow();
        const double x = d.value();
        if (i < 9) call.transform[i] = static_cast<float>(x);
        else if (i == 9) call.colour = number_to_i32(x);
        else call.params[i - 10] = static_cast<float>(x);
    }
    return call;
}

BuiltinResult call_builtin(Interpreter& interp, std::string_view name, std::vector<Value>& args) {
    // This comes before the capability check: the call of a user function is not itself refused.
    if (auto f = interp.functions.find(name); f != interp.functions.end()) {
        auto def = f->second;  // keeps the definition alive whatever the call does to the map
        return call_user_function(interp, def, name, args);
    }
    // A worker not granted "proc" starts no program, whatever the built-in
    // does: the process runner refuses while the gate is closed, on this
    // thread and on the threads the call starts.
    std::optional<platform::ProcessGateScope> gate;
    if (interp.granted_caps) {
        if (auto denied = capability_denial(interp, name, call_needs(name, args))) return Flow::runtime(std::move(*denied));
        // The gate is declared outside this block so that it holds until the function returns,
        // through whichever call below answers.
        gate.emplace(interp.granted_caps->contains("proc"));
    }
    if (auto refused = nul_path_refusal(name, args)) return Flow::runtime(std::move(*refused));
    if (auto answer = ask_families(interp, name, args)) return std::move(*answer);
    if (auto id = find_core_builtin(name)) return builtin_fn(*id)(interp, args);
    if (auto answer = fallbacks(interp, name, args)) return std::move(*answer);
    return Flow::runtime("unknown function '" + std::string(name) + "'");
}

std::optional<CoreCall> core_call_to_remember(const Interpreter& interp, std::string_view name) {
    // An isolate gets nothing to remember, because call_core and the remembered roads check no
    // capability and set no process gate.
    if (interp.granted_caps) return std::nullopt;
    auto cached = interp.family_cache.find(name);
    if (cached == interp.family_cache.end() || cached->second != kCoreFamily) return std::nullopt;
    auto id = find_core_builtin(name);
    if (!id) return std::nullopt;
    return CoreCall{*id, may_refuse_paths(name)};
}

std::optional<std::uint8_t> family_call_to_remember(const Interpreter& interp, std::string_view name) {
    if (interp.granted_caps) return std::nullopt;
    auto cached = interp.family_cache.find(name);
    // A remembered family call goes straight to the family, past nul_path_refusal, so names that
    // may need that refusal are left out.
    if (cached == interp.family_cache.end() || cached->second >= kFamilyCount || may_refuse_paths(name))
        return std::nullopt;
    return cached->second;
}

BuiltinResult call_core(Interpreter& interp, CoreCall call, std::string_view name, std::vector<Value>& args) {
    if (call.checks_paths)
        if (auto refused = nul_path_refusal(name, args)) return Flow::runtime(std::move(*refused));
    return builtin_fn(call.id)(interp, args);
}

}  // namespace tovu::runtime
