// The family dispatchers of the built-in library, in the order the
// dispatcher asks them (runtime/families.h). A family answers the names
// that are its own and declines every other name (nullopt).
#pragma once

#include "runtime/families.h"

namespace tovu::runtime {

FamilyAnswer daw_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);     // 0
FamilyAnswer video_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);   // 1
FamilyAnswer sleep_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);   // 2
FamilyAnswer fs_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);      // 3
FamilyAnswer keys_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);    // 4
FamilyAnswer p2p_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);     // 5
FamilyAnswer body_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);    // 6
FamilyAnswer game3d_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);  // 7

}  // namespace tovu::runtime
