// A form's field handed to list_set or list_push (`list_set(bk.stock, w,
// item)`) from a local that nothing reads whole again: the field may leave
// the form, so that the list changes in place instead of being copied
// while the form still holds it.
#pragma once

#include "lang/ast.h"
#include "runtime/value.h"

namespace tovu::runtime {

// Marks (lang::MethodCallExpr::take) each field read `t.f` of a resolved
// function body that is the first argument of a call of list_set or
// list_push where no path of the body reads `t` after it, but for fields
// other than `f` (their names go to `keeps`), before binding `t` anew or
// ending; `t` is bound by no do, for or match arm (which put their binds
// back), and no closure is made after it.
void mark_field_takes(lang::Block& body);

// The marked read `m` of `form`, the value of the local it reads: its
// field moved out to `dst` (unit left in its place) when one value holds
// the form, the field holds a list, and the form has every field read
// after it, so that no later read fails and shows the form. False, with
// nothing done, otherwise.
bool take_field(Value& form, const lang::MethodCallExpr& m, Value& dst);

}  // namespace tovu::runtime
