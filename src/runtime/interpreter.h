// The run-time state of one running tovu program: its functions, types and
// top-level values, the dispatcher's caches, and the tables and settings the
// built-ins share. One per thread that runs tovu code; no lock of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lang/ast.h"
#include "runtime/slot_stack.h"
#include "runtime/value.h"

namespace tovu::runtime {

// The frame layout of a user function's body, worked out the first time
// it is asked for: a program registers its functions by the thousand at
// start, and most of a large program's are never called. Asking resolves
// the body in place, once. Like the function it belongs to, it is used by
// its interpreter's thread only. Reads like the pointer it stands for;
// null: the body runs by name.
class FnLayout {
public:
    FnLayout() = default;
    FnLayout(const FnLayout&) = delete;
    FnLayout& operator=(const FnLayout&) = delete;
    // A layout worked out already.
    FnLayout& operator=(std::shared_ptr<const lang::FrameLayout> layout) {
        held_ = std::move(layout);
        ready_ = held_.get();
        body_ = nullptr;
        return *this;
    }
    // Resolves `body` with `params` when first asked; both must outlive
    // this (they are the same FnDef's).
    void defer(lang::Block* body, const std::vector<std::string>* params) {
        body_ = body;
        params_ = params;
    }
    [[gnu::always_inline]] const lang::FrameLayout* get() const {
        if (ready_ != nullptr || body_ == nullptr) [[likely]]
            return ready_;
        return resolve_now();
    }
    explicit operator bool() const { return get() != nullptr; }
    const lang::FrameLayout& operator*() const { return *get(); }
    const lang::FrameLayout* operator->() const { return get(); }
    operator std::shared_ptr<const lang::FrameLayout>() const {
        get();
        return held_;
    }

private:
    [[gnu::noinline]] const lang::FrameLayout* resolve_now() const;

    mutable const lang::FrameLayout* ready_ = nullptr;
    mutable std::shared_ptr<const lang::FrameLayout> held_;
    mutable lang::Block* body_ = nullptr;  // still to resolve
    const std::vector<std::string>* params_ = nullptr;
};

// A user function as registered by name; replaced, never changed.
struct FnDef {
    std::string name;  // own name, without module prefix
    std::vector<std::string> params;
    std::shared_ptr<const lang::Block> body;
    bool is_async = false;
    FnLayout layout;
};

// Hash that lets maps keyed by std::string be searched with string_view.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

// Top-level bindings in source order (the entry search and the do-block
// fallback depend on it), with a name index.
class BindingTable {
public:
    void insert(std::string name, lang::Expr e);
    const lang::Expr* find(std::string_view name) const;
    const std::vector<std::pair<std::string, lang::Expr>>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<std::pair<std::string, lang::Expr>> entries_;
    NameMap<std::size_t> index_;
};

// A handle-table entry owned by a built-in family; released with the
// interpreter.
struct HandleEntry {
    virtual ~HandleEntry() = default;
};

// The window, canvas and input state of the graphics built-ins
// (builtins/gfx/graphics_state.h), created at their first use.
struct GraphicsState;

// The cryptography built-ins' key tables (Ed25519, ML-DSA-65, ML-DSA-87,
// hybrid knot keys) and the proof-of-work table, made on first use; defined
// with those built-ins (builtins/crypto/crypto_tables.h).
struct CryptoKeyTables;

// The functions script_load added and the script each came from
// (builtins/core/script_registry.h), made on first use.
struct ScriptRegistry;

// The workstation state (builtins/daw/daw_state.h) and the st_ key-value store
// (builtins/daw/daw_store.h), made on first use.
struct DawState;
struct DawStore;

// The game built-ins' meshes, textures and generators (game/game_state.h),
// made on first use.
}  // namespace tovu::runtime
namespace tovu::game {
struct GameState;
}  // namespace tovu::game
// The body sculpting session (body/kit.h), made at the first body_ call.
namespace tovu::body {
struct BodyKit;
}  // namespace tovu::body
// The physics built-ins' glTF model, soft-body and liquid tables and the
// rigid world (physics/physics_state.h), made on first use.
namespace tovu::physics {
struct PhysicsTables;
}  // namespace tovu::physics
namespace tovu::runtime {

// The interpreter's sound output (builtins/sound/sound_state.h), started at the
// first built-in that plays a sound.
struct SoundOutput;

struct Interpreter {
    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // ---- program and names ----
    NameMap<std::shared_ptr<const FnDef>> functions;
    NameMap<std::vector<std::string>> struct_defs;                      // form name -> fields
    NameMap<std::pair<std::string, std::uint64_t>> variant_defs;        // ctor -> (enum, payload count)
    BindingTable pending_globals;                                       // top-level bindings
    NameMap<Value> globals;
    NameMap<std::string> failed_globals;                                // name -> why its value failed
    NameMap<std::uint8_t> family_cache;                                 // built-in name -> family 0..8
    NameSet loaded_modules;
    std::optional<std::string> base_dir;                                // module folder; none means "."

    // ---- calls and errors ----
    // Names point into the running code, which outlives the call.
    std::vector<std::string_view> call_stack;               // outermost first
    std::optional<std::vector<std::string>> error_trace;    // frozen at the first runtime error
    std::uint32_t call_depth = 0;                           // active user and closure calls
    SlotStack slots;                                        // locals of the running frames

    // Call sites remember what a name meant while this number stays the
    // same; every change of functions or globals takes a new one (unique
    // across interpreters). Replaced functions are kept here, since a
    // remembered definition may still be running.
    std::uint64_t names_epoch;
    std::vector<std::shared_ptr<const FnDef>> retired_functions;
    void names_changed();
    // Whether some function or top-level bind of the program names
    // script_load: only then can the names change while the program runs.
    bool may_load_scripts = false;

    // ---- isolates ----
    std::optional<std::set<std::string>> granted_caps;      // none on the main interpreter
    std::shared_ptr<std::atomic<bool>> cancel_flag;         // null outside isolates
    std::optional<std::string> self_id;
    // Channel ends, isolates and key objects by their 32-hex-digit ids.
    std::unordered_map<std::string, std::shared_ptr<HandleEntry>> handles;
    std::shared_ptr<CryptoKeyTables> crypto_keys;  // secrets wiped when released

    // ---- settings and state shared by built-ins ----
    double start_time = 0;                                   // seconds since the Unix epoch
    std::uint64_t rng_state = 0x0123456789ABCDEFull;
    std::uint32_t dialog_colors[4] = {0xE6F2FF, 0xFFD24A, 0x4AD2FF, 0x6CFF8C};
    std::uint32_t ui_theme[6] = {0x00D2FF, 0x28FFB4, 0x2C3E64, 0xFF5A5A, 0xBEEBFF, 0x0A1018};
    std::uint64_t select_counter = 0;
    bool music_start_tried = false;
    std::shared_ptr<GraphicsState> graphics;
    std::shared_ptr<ScriptRegistry> scripts;
    std::shared_ptr<DawState> daw;
    std::shared_ptr<DawStore> store;
    std::shared_ptr<SoundOutput> sound;
    std::shared_ptr<game::GameState> game;
    std::shared_ptr<::tovu::body::BodyKit> body;
    std::string body_last_message;  // the body session's last message
    std::shared_ptr<physics::PhysicsTables> physics;

    bool cancelled() const { return cancel_flag && cancel_flag->load(std::memory_order_relaxed); }
    // Freezes the call-name stack as the trace unless one is already saved.
    void save_trace_once() {
        if (!error_trace) error_trace.emplace(call_stack.begin(), call_stack.end());
    }
};

// Builds the state with every table empty (no audio output here).
std::unique_ptr<Interpreter> interp_new();
// The state an isolate runs in: as interp_new, holding the given capabilities.
std::unique_ptr<Interpreter> interp_new_isolate(std::set<std::string> granted);

// Wall-clock seconds since the Unix epoch (0 before 1970).
double now_unix_secs();

}  // namespace tovu::runtime
