// A form's field handed to list_set or list_push (`list_set(bk.stock, w,
// item)`) from a local that nothing reads whole again: once the call's
// arguments are worked out, the form lets go of the field, so that the
// argument is the list's one holder and the list changes in place instead
// of being copied while the form still holds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lang/ast.h"
#include "runtime/value.h"

namespace tovu::runtime {

// Marks (lang::MethodCallExpr::take) each field read `t.f` of a resolved
// function body that is the first argument of a call of list_set or
// list_push where no path of the body reads `t` after the call's arguments,
// but for fields other than `f` (their names go to `keeps`), before binding
// `t` anew or ending; `t` is bound by no do, for or match arm (which put
// their binds back), and no closure is made after it.
void mark_field_takes(lang::Block& body);

// Marks (lang::BindStmt::take) each bind of a resolved body whose value is
// another local's name `t` (`bind a = xs`) where no path of the body reads
// `t` after the bind before binding it anew or ending, with the same limits
// on `t` as the field reads above (and no captured name): the value then
// moves to the bound name, which holds it alone.
void mark_moved_binds(lang::Block& body, const lang::FrameLayout& layout);

// After the arguments of a call whose first one is the marked read `m` of
// `form` (the value of the local it reads), `arg` that argument: the field
// is left unit when one value holds the form, the field still holds the
// list `arg` holds, and the form has every field read after the call, so
// that no later read fails and shows the form. False, with nothing done,
// otherwise.
bool let_go_of_field(Value& form, const lang::MethodCallExpr& m, const Value& arg);

// The same for the field named `field`, with `keeps` the fields read
// after the call (compiled code's take, which finds them in its own code).
bool let_go_of_field(Value& form, std::string_view field, const std::vector<std::string>& keeps, const Value& arg);

// The same, where `found` holds what the last such let go found for these
// fields, or 0: the names of the form it let go (low 48 bits, every form
// of which has the field and `keeps`) and the field's place among its
// values (top 16). A form of those names is let go at that place with no
// name compared; any other is looked at as above and, let go, remembered.
bool let_go_of_field(Value& form, std::string_view field, const std::vector<std::string>& keeps, const Value& arg,
                     std::atomic<std::uint64_t>& found);

}  // namespace tovu::runtime
