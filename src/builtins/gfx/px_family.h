// The workstation's pixel-canvas family (`px_` names). The workstation's
// family dispatcher routes every name beginning with "px_" here; names of
// that prefix the family does not hold are declined (nullopt).
#pragma once

#include "runtime/families.h"

namespace tovu::runtime {

FamilyAnswer px_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);

}  // namespace tovu::runtime
