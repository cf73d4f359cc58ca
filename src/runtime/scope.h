// The local bindings visible to an expression. `do` blocks, `for`
// iterations, `match` arms and closures each work on a copy of the scope, so
// a copy must be cheap whatever the scope's size: a scope keeps a short list
// of its own recent bindings over a chain of frozen, shared frames. Copying
// freezes the own list into a frame (when it is not empty) and shares the
// chain; the chain is flattened when it grows deep.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

struct ScopeFrame;

class Scope {
public:
    Scope() = default;
    Scope(const Scope&) = delete;  // use snapshot(): copies freeze the source
    Scope& operator=(const Scope&) = delete;
    Scope(Scope&&) noexcept = default;
    Scope& operator=(Scope&&) noexcept = default;
    ~Scope();

    // A scope holding the given bindings (names unique) in one frame.
    static Scope from_bindings(std::vector<std::pair<std::string, Value>> bindings);

    // A copy that later changes of either side do not affect.
    Scope snapshot();
    // The same for a scope that cannot be frozen in place (costs a copy of
    // the own list, which is short).
    Scope snapshot_const() const;

    const Value* find(std::string_view name) const;
    Value* find_own(std::string_view name);
    void set(std::string_view name, Value v);
    // Room for `n` more own bindings, for a caller that sets several.
    void reserve(std::size_t n) { own_.reserve(own_.size() + n); }
    // Removes the binding from the own list and hands it out (the list
    // fast path takes the only reference this way); null when the binding
    // is not in the own list.
    bool take_own(std::string_view name, Value& out);

    bool empty() const;
    // False only when nothing at all is bound (cheap: no lookup).
    bool has_bindings() const { return parent_ || !own_.empty(); }
    // A scope made of the interpreter's top-level bindings as they were
    // while its names epoch was `epoch` (a program's entry runs in one) is
    // marked so until something is bound in it: while the epoch stays, a
    // name it finds is the top-level binding's, the same value. 0: none.
    void mark_top_level(std::uint64_t epoch) { top_level_epoch_ = epoch; }
    std::uint64_t top_level_epoch() const { return top_level_epoch_; }
    // Every visible binding once, innermost binding of a name winning.
    void for_each(const std::function<void(const std::string&, const Value&)>& fn) const;
    std::size_t own_size() const { return own_.size(); }

private:
    void freeze();
    std::shared_ptr<const ScopeFrame> parent_;
    std::vector<std::pair<std::string, Value>> own_;
    std::uint64_t top_level_epoch_ = 0;
};

}  // namespace tovu::runtime
